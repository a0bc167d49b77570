#pragma once
// CConfig2Dlg: the modal window that edits the recorder's "setup.cfg" and writes "time.cfg" in a
// configuration folder of the card.
//
// The main window opens it with RunConfigDialog from its configuration command, after leaving
// full screen and pausing playback (and resumes afterwards); the window itself knows nothing of
// playback:
//
//     ConfigDialogContext ctx;
//     ctx.languageIndex = languageIndex();
//     ctx.layoutIndex = layoutIndex();
//     ctx.normalFont = normalFont();
//     ctx.settingsFile = paths().settingsFile;
//     ctx.configFolder = &configFolder_;  // empty at start of every run
//     ctx.browseStart = QString::fromStdString(settings().lastRecordingsFolder);
//     RunConfigDialog(this, ctx);

#include <QDialog>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "device_config/device_settings.h"

namespace nv {

class CxSkinButton;
class CMySliderCtrl;
class CSkinEdit;
class CSkinStatic;
class WindowMover;

// The system folder browser: returns the chosen folder, or an empty text when cancelled.
using FolderChooser =
    std::function<QString(QWidget* parent, const QString& title, const QString& startFolder)>;

// What the window takes from the main window.
struct ConfigDialogContext {
    int languageIndex = 0;
    int layoutIndex = 0;
    // The main window's normalFont; Arial 15 when not given.
    std::optional<QFont> normalFont;
    // The settings file: a chosen folder is written to section "SYSTEM", key "CONFIG". Empty:
    // not written.
    std::string settingsFile;
    // The main window's configuration folder for this run: read when the window opens and
    // replaced when the user chooses another one. Empty until chosen; ends with "/" when not.
    // May be null (the choice then lasts as long as the window).
    std::string* configFolder = nullptr;
    // Where the folder browser starts while no configuration folder has been chosen in this run
    // (for example the recordings folder).
    QString browseStart;
    // The folder browser; a directories-only file dialog when empty. Tests answer it here.
    FolderChooser chooseFolder;
    // The viewer writes to no card: the window shows the files but Ok saves nothing.
    bool readOnly = false;
};

// Opens the window modally over `owner` (the main window: message boxes belong to it, the window
// is centred on it and it is disabled meanwhile). Returns QDialog::Accepted when the files were
// saved, QDialog::Rejected when the window closed without saving (including a cancelled first
// folder choice).
int RunConfigDialog(QWidget* owner, const ConfigDialogContext& context);

class CConfig2Dlg : public QDialog {
    Q_OBJECT
  public:
    // Control identifiers.
    enum Control : int {
        kIdVoiceOff = 1048,
        kIdVoiceOn = 1049,
        kIdOk = 1043,
        kIdCancel = 1044,
        kIdDefault = 1046,
        kIdFolder = 1047,
        kIdTimeSetOn = 1057,
        kIdTimeSetOff = 1058,
        kIdResolutionVga = 1059,
        kIdResolutionD1 = 1060,
        kIdResolution720p = 1061,
        kIdBitrateLow = 1062,
        kIdBitrateMiddle = 1063,
        kIdBitrateHigh = 1064,
        kIdBeepOff = 1065,
        kIdBeepOn = 1066,
        kIdShockX = 1071,
        kIdShockY = 1072,
        kIdShockZ = 1073,
        kIdVolume = 1074,
        kIdFrameRate = 1075,
        kIdDisplayLcd = 1078,
        kIdDisplayTv = 1079,
        kIdYear = 18,
        kIdMonth = 19,
        kIdDay = 20,
        kIdHour = 21,
        kIdMinute = 22,
        kIdSecond = 23,
    };
    // The clock fields from the year to the second.
    static constexpr std::array<int, 6> kClockFieldIds = {kIdYear, kIdMonth,  kIdDay,
                                                          kIdHour, kIdMinute, kIdSecond};

    // Builds every control; nothing is read or asked until exec() (or prepare()).
    CConfig2Dlg(QWidget* owner, const ConfigDialogContext& context);
    ~CConfig2Dlg() override;

    // Fills the time fields and loads the folder (asking for one on the first opening), then
    // runs the window. Rejected at once when the user cancels that first folder choice.
    int exec() override;
    // The steps before the run: false when the window must close without being shown.
    bool prepare();

    // Commands, as the buttons run them.
    void Save();
    void AskApplyDefaults();
    void ChooseFolder();
    void ToggleTimeSet();

    const DeviceSettings& settings() const { return settings_; }
    bool timeSetFlag() const { return timeSet_; }
    const std::string& configFolder() const { return folder_; }

    CxSkinButton* button(int id) const;
    CMySliderCtrl* slider(int id) const;
    // The read-only field beside a slider.
    CSkinEdit* valueField(int sliderId) const;
    // Time fields by identifier (kIdYear to kIdSecond).
    CSkinEdit* timeField(int id) const;
    CSkinEdit* pathField() const { return pathField_; }
    CSkinStatic* titleLine() const { return title_; }
    CSkinStatic* versionLine() const { return versionLine_; }
    const std::vector<CSkinStatic*>& labels() const { return labels_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct OptionGroup {
        int DeviceSettings::*field;
        std::vector<int> ids;  // by index: ids[k] shows the value k
    };

    void BuildControls();
    CSkinStatic* MakeLabel(const QRect& r, const QString& text);
    CxSkinButton* MakeTextButton(int id, const QRect& r, const QString& text);
    CxSkinButton* MakeOption(int id, const QRect& r, const QString& text);
    CMySliderCtrl* MakeSlider(int id, const QRect& slider, const QRect& field);
    CSkinEdit* MakeField(int id, const QRect& r, unsigned style, const QColor& background);

    bool Load();
    void ResetControls();
    void ShowRecord();
    void ShowGroup(const OptionGroup& group);
    void ShowSlider(int id, int value);
    void OnOption(int id);
    void OnSlider(int id);
    void ShowTimeSet(bool on);
    void FillTime();
    // A clock field no longer shows what FillTime wrote.
    bool ClockEdited() const;
    void CentreOnOwner();
    QString SetupPath() const;
    // Runs a message box with this window disabled; returns its answer.
    int Message(int kind, const QString& text);
    QString Text(int row) const;
    static int FieldNumber(const QString& text);
    static bool IsKeyDelivered(const QKeyEvent* event);

    QPointer<QWidget> owner_;
    ConfigDialogContext context_;
    int languageIndex_ = 0;
    int layoutIndex_ = 0;
    QFont normalFont_;
    std::string folder_;
    DeviceSettings settings_;
    bool timeSet_ = false;
    QStringList filledClock_;
    QTimer clockTimer_;
    bool ownerWasEnabled_ = true;
    bool ownerDisabled_ = false;
    QImage background_;

    std::map<int, CxSkinButton*> buttons_;
    std::map<int, CMySliderCtrl*> sliders_;
    std::map<int, CSkinEdit*> valueFields_;
    std::map<int, CSkinEdit*> timeFields_;
    std::vector<OptionGroup> groups_;
    std::vector<CSkinStatic*> labels_;
    CSkinStatic* title_ = nullptr;
    CSkinStatic* versionLine_ = nullptr;
    CSkinEdit* pathField_ = nullptr;
    WindowMover* mover_ = nullptr;
};

}  // namespace nv
