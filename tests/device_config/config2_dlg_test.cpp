// The configuration window: opening and folder choice, what it shows for a folder, sliders,
// option groups, the clock check, the key filter, saving with its questions, failed writes, and
// what it saves as the command-line tool reads it.

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <cstring>
#include <filesystem>
#include <memory>

#include "base/ini_file.h"
#include "recgen.h"
#include "skin/msg_box_dlg.h"
#include "skin/skin_button.h"
#include "skin/skin_edit.h"
#include "skin/skin_slider.h"
#include "skin/skin_static.h"
#include "support/temp_dir.h"
#include "ui/device_config/config2_dlg.h"

namespace nv {

namespace {

using D = CConfig2Dlg;
// The ids name button places, not meanings: notices such as "Input Valid Date" are answered with
// the middle button, questions such as "Set to Default ?" with left for yes and right for no.
// Queue the id that fits the kind of box the test expects.
constexpr int kOk = CMsgBoxDlg::kMiddleId;
constexpr int kYes = CMsgBoxDlg::kLeftId;
constexpr int kNo = CMsgBoxDlg::kRightId;

// The folder is made on each call, so a first run can save straight away. With NV_BINARY_DIR set
// to /build, "a.png" becomes /build/screenshots/a.png; without the variable the system's temporary
// folder takes its place.
QString ShotPath(const QString& name) {
    const QString dir = qEnvironmentVariable("NV_BINARY_DIR", QDir::tempPath()) + "/screenshots";
    QDir().mkpath(dir);
    return dir + "/" + name;
}

// Answers every skinned message box that comes up, in order, and keeps their texts. A box with
// no answer left gets "No" / closes, so a test that did not expect it fails instead of hanging.
class BoxAnswers {
  public:
    // With a name, each box is also saved as a picture "NAME_N.png".
    explicit BoxAnswers(QList<int> buttons = {}, QString shotName = {})
        : buttons_(std::move(buttons)), shotName_(std::move(shotName)) {
        // While a box is up the test is still inside the click() or RunConfigDialog() that raised
        // it, so the answer has to come from a timer served by the event loop running there. The
        // timer is a member, so the answering ends when this object goes out of scope.
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(5);
    }
    // Filled in order of appearance and compared after the action. An empty list is a check too:
    // it shows that no question was asked.
    QStringList texts;

  private:
    // Looks for boxes among the application's top-level windows, since the test has no pointer to
    // a box that the window under test creates for itself.
    void Tick() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<CMsgBoxDlg*>(w);
            if (!box || !box->isVisible() || box->property("answered").toBool()) continue;
            // Marked before the picture and the click, so that another tick reaching the same box
            // while it is still visible does not spend the next queued answer on it.
            box->setProperty("answered", true);
            texts << box->message;
            if (!shotName_.isEmpty()) {
                // The text has already been added, so numbering starts at 1: the pulled-card test
                // gets config_pulled_card_1.png for the question and config_pulled_card_2.png for
                // the error.
                box->grab().save(ShotPath(QString("%1_%2.png").arg(shotName_).arg(texts.size())));
            }
            box->button(buttons_.isEmpty() ? kNo : buttons_.takeFirst())->click();
        }
    }
    // Used up from the front, one id per box, so the order given to the constructor is the order
    // in which the boxes must come.
    QList<int> buttons_;
    QString shotName_;
    QTimer timer_;
};

// Runs `act` on the configuration window once it shows (for the runs through exec()).
void WhenWindowShown(std::function<void(CConfig2Dlg*)> act) {
    // Lives on the heap because this function returns before the window exists. Call it first and
    // the blocking RunConfigDialog() after it; whatever `act` captures by reference must still be
    // alive while that call runs.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dlg = qobject_cast<CConfig2Dlg*>(w);
            // A disabled window is passed over until a later tick, so `act` meets a window that
            // can take its clicks and keys.
            if (!dlg || !dlg->isVisible() || !dlg->isEnabled()) continue;
            // Stopped before `act` runs, because `act` may itself process events and a further
            // tick would start it a second time. The timer is in the middle of its own signal
            // here, hence deleteLater() and not a plain delete.
            timer->stop();
            timer->deleteLater();
            act(dlg);
            return;
        }
    });
    timer->start(5);
}

// Each number differs from its default, so a test can tell a value read from the file from one
// that was filled in. Resolution, frame rate and bitrate count from 1 in the file and from 0 in
// the record: "REC Video FPS : 2" is FRAME_RATE 1, shown as 15. Tests also compare a whole file
// with this text to prove that nothing was rewritten, so spacing and line ends count.
const char kCustomFile[] =
    "Product Name            : Other\r\n"
    "H/W Version             : HW2\r\n"
    "S/W Version             : 3.1\r\n"
    "Acc Trigger Level X     : 7\r\n"
    "Acc Trigger Level Y     : 0\r\n"
    "Acc Trigger Level Z     : 10\r\n"
    "REC Video Resolution    : 2\r\n"
    "REC Video FPS           : 2\r\n"
    "REC Video Bitrate       : 1\r\n"
    "Display                 : 1\r\n"
    "REC Audio Enable        : 0\r\n"
    "SPK Vol                 : 5\r\n"
    "Event Beep              : 0\r\n"
    "\r\n";

// The main window's side: owner, configuration folder, settings file and a folder browser
// that gives prepared answers.
struct Harness {
    // Language 1 gives the English texts and 0 the Korean ones. The main window gets a fixed place
    // and no frame, so that the position of the configuration window over it can be checked
    // exactly.
    explicit Harness(int language = 1) {
        main.setProperty("languageIndex", language);
        main.setProperty("layoutIndex", 0);
        main.setWindowFlags(Qt::FramelessWindowHint);
        main.setGeometry(40, 30, 1024, 600);
        main.show();
        ctx.languageIndex = language;
        ctx.settingsFile = dir / "nuvoviewer.ini";
        // The context points at the harness's own string. A folder chosen in the window comes back
        // through it, which lets a test see the choice kept from one opening to the next.
        ctx.configFolder = &configFolder;
        ctx.browseStart = QString::fromStdString(dir.path());
        ctx.chooseFolder = [this](QWidget*, const QString& title, const QString& start) {
            browserTitles << title;
            browserStarts << start;
            // With no prepared answer left the browser returns an empty string, which stands for a
            // cancelled choice. A test that wants a cancel just queues nothing.
            return browserAnswers.isEmpty() ? QString() : browserAnswers.takeFirst();
        };
    }
    // A folder of the test with "/" at the end, holding `setup` as "setup.cfg" unless empty.
    std::string Folder(const std::string& name, const std::string& setup = {}) {
        // Calling it again for an existing folder is fine, and an empty `setup` leaves a setup.cfg
        // that is already there in place. The result ends with "/" because tests append file names
        // to it directly.
        std::filesystem::create_directories(dir / name);
        if (!setup.empty()) test::WriteFile(dir / name + "/setup.cfg", setup);
        return dir / name + "/";
    }
    // The window prepared on a folder and shown, as exec() would show it.
    std::unique_ptr<CConfig2Dlg> Open(const std::string& folder) {
        // Setting the folder beforehand skips the question for a path. The result is null when
        // prepare() refuses or the window does not appear in time, so callers check it first.
        // Declare the Harness before the window: locals are destroyed in reverse order, and the
        // window must go before the main window and context it was given.
        configFolder = folder;
        auto d = std::make_unique<CConfig2Dlg>(&main, ctx);
        if (!d->prepare()) return nullptr;
        d->show();
        if (!QTest::qWaitForWindowExposed(d.get())) return nullptr;
        return d;
    }

    test::TempDir dir;
    QWidget main;
    std::string configFolder;
    ConfigDialogContext ctx;
    // Answers are taken from the front, while titles and start folders gain one entry per call,
    // cancelled calls included. The size of browserTitles therefore tells how often the browser
    // came up.
    QStringList browserAnswers, browserTitles, browserStarts;
};

// Drags a slider's thumb from x to x (slider coordinates).
void Drag(CMySliderCtrl* s, int fromX, int toX) {
    // Height 7 is the middle of the 14 pixel high slider. The tests reckon the thumb's place as 4
    // + value * 162 / steps, so a volume of 3 out of 5 stands at 4 + 97 = 101. The move event is
    // built by hand so that it carries the left button as held down.
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(fromX, 7));
    QMouseEvent move(QEvent::MouseMove, QPointF(toX, 7), s->mapToGlobal(QPointF(toX, 7)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(s, &move);
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(toX, 7));
}

// Fields go in the order year, month, day, hour, minute, second. A list that is too short leaves
// the remaining fields empty, since value() gives an empty string past the end.
void SetClock(CConfig2Dlg* d, const QStringList& fields) {
    const int ids[] = {D::kIdYear, D::kIdMonth, D::kIdDay, D::kIdHour, D::kIdMinute, D::kIdSecond};
    for (int i = 0; i < 6; ++i) d->timeField(ids[i])->setText(fields.value(i));
}

// The selected button of a group is disabled and amber; the others enabled and grey.
QString GroupLook(CConfig2Dlg* d, std::initializer_list<int> ids) {
    // Gives one letter per id in the order passed: S for selected, - for not selected, ? for a mix
    // such as a disabled button that is still grey. A button updated halfway thus fails the
    // comparison. "--S" means that the last of three is chosen.
    QString look;
    for (int id : ids) {
        CxSkinButton* b = d->button(id);
        const bool selected = !b->isEnabled() && b->textColour() == QColor(254, 198, 3);
        const bool plain = b->isEnabled() && b->textColour() == QColor(153, 153, 153);
        look += selected ? 'S' : plain ? '-' : '?';
    }
    return look;
}

// Filesystem checks as an unprivileged user for as long as it lives (root ignores a folder's
// write bits).
class Unprivileged {
  public:
    // On Linux setfsuid() changes the identity for file access alone and for the calling thread
    // alone, so the process can switch back. A run that is not root is bound by the folder's bits
    // already and changes nothing.
    Unprivileged() : root_(::geteuid() == 0) {
        if (root_) ::setfsuid(65534);
    }
    ~Unprivileged() {
        if (root_) ::setfsuid(0);
    }

  private:
    bool root_;
};

}  // namespace

// Qt Test runs the private slots in the order of declaration and passes over the one ending in
// _data, which supplies the rows for the slot of the same name. Every test builds a Harness of its
// own, so neither folders nor settings carry over from one to the next.
class Config2DlgTest : public QObject {
    Q_OBJECT
  private slots:
    void firstOpeningAsksForTheFolder();
    void folderWithoutSetupShowsDefaults();
    void folderFileIsShownAndVersionsBelongToIt();
    void controlsStandAtTheirPlaces();
    void slidersSetTheRecord();
    void optionGroupsAndTimeButton();
    void outOfRangeValuesAreShownAndKept();
    void defaultsAskFirst();
    void clockIsCheckedBeforeAnythingIsWritten_data();
    void clockIsCheckedBeforeAnythingIsWritten();
    void okWithTheFlagOffLeavesTimeAlone();
    void clockFollowsTheComputerUntilEdited();
    void readOnlySavesNothing();
    void newFileNeedsAYes();
    void keyFilter();
    void failedWritesAreReportedAndTheWindowStays();
    void savedFileReadsBackThroughTheCli();
    void draggedByBackgroundAndLabels();
    void screenshotOnTheDemoCard();
};

// Goes through RunConfigDialog(), which blocks until the window is closed, and so covers the
// question for a path, the disabling of the main window and the saving of the choice. The later
// part uses Open() to reach the folder button directly.
void Config2DlgTest::firstOpeningAsksForTheFolder() {
    Harness h;
    // Cancelled browser: the window closes without showing; the main window is usable again.
    {
        BoxAnswers boxes({kOk});
        QCOMPARE(RunConfigDialog(&h.main, h.ctx), int(QDialog::Rejected));
        QCOMPARE(boxes.texts, QStringList{"Select Configuration Path"});
        QCOMPARE(h.browserTitles, QStringList{"Select Drive"});
        QCOMPARE(h.browserStarts, QStringList{QString::fromStdString(h.dir.path())});
        QVERIFY(h.main.isEnabled());
        QVERIFY(h.configFolder.empty());
    }
    // A chosen folder: "/" appended, kept for the run and written under "CONFIG".
    const std::string card = h.Folder("card");
    // Given without a closing "/", unlike `card`, so the comparisons with `card` below prove that
    // the window adds it.
    h.browserAnswers = {QString::fromStdString(h.dir / "card")};
    {
        BoxAnswers boxes({kOk});
        bool mainDisabled = false;
        QString path;
        // Values are noted here and compared after the run, because a failing QVERIFY or QCOMPARE
        // returns from the function it stands in, which would be this lambda and not the test.
        WhenWindowShown([&](CConfig2Dlg* d) {
            mainDisabled = !h.main.isEnabled();
            path = d->pathField()->text();
            d->button(D::kIdCancel)->click();
        });
        QCOMPARE(RunConfigDialog(&h.main, h.ctx), int(QDialog::Rejected));
        QCOMPARE(boxes.texts, QStringList{"Select Configuration Path"});
        QVERIFY(mainDisabled);
        QVERIFY(h.main.isEnabled());
        QCOMPARE(path, QString::fromStdString(card + "setup.cfg"));
        QCOMPARE(h.configFolder, card);
        QCOMPARE(IniFile::Load(h.ctx.settingsFile).value("SYSTEM", "CONFIG").value_or(""), card);
    }
    // Later openings go straight to it; the browser then starts there.
    {
        BoxAnswers boxes;
        WhenWindowShown([](CConfig2Dlg* d) { QTest::keyClick(d, Qt::Key_Escape); });
        QCOMPARE(RunConfigDialog(&h.main, h.ctx), int(QDialog::Rejected));
        QVERIFY(boxes.texts.isEmpty());
        // Two calls in all: the cancelled one and the one that chose the card. The third opening
        // has added none.
        QCOMPARE(h.browserTitles.size(), 2);
    }
    auto d = h.Open(card);
    QVERIFY(d);
    const std::string other = h.Folder("other");
    h.browserAnswers = {QString::fromStdString(other)};  // already ending with "/"
    d->button(D::kIdFolder)->click();
    QCOMPARE(h.browserStarts.last(), QString::fromStdString(card));
    QCOMPARE(d->configFolder(), other);
    QCOMPARE(h.configFolder, other);
    QCOMPARE(d->pathField()->text(), QString::fromStdString(other + "setup.cfg"));
    d->button(D::kIdFolder)->click();  // cancelled: nothing changes
    QCOMPARE(d->configFolder(), other);
}

// Pins down what a user sees for a folder with no setup.cfg: default values, no versions and the
// clock switched off. Opening asks nothing here; the question about a new file comes with Ok.
void Config2DlgTest::folderWithoutSetupShowsDefaults() {
    Harness h;
    auto d = h.Open(h.Folder("empty"));
    QVERIFY(d);
    QCOMPARE(d->size(), QSize(746, 354));
    QCOMPARE(d->titleLine()->text(), QString("Config"));
    // These are slider positions. For the frame rate the position differs from the text beside it:
    // position 4 is shown as 30, as checked below.
    const std::pair<int, int> sliders[] = {{D::kIdShockX, 3},
                                           {D::kIdShockY, 3},
                                           {D::kIdShockZ, 3},
                                           {D::kIdVolume, 3},
                                           {D::kIdFrameRate, 4}};
    for (auto [id, value] : sliders) {
        QCOMPARE(d->slider(id)->GetSliderPosition(), value);
        QCOMPARE(d->slider(id)->model().markValue, value);
    }
    QCOMPARE(d->valueField(D::kIdShockX)->text(), QString("3"));
    QCOMPARE(d->valueField(D::kIdVolume)->text(), QString("3"));
    QCOMPARE(d->valueField(D::kIdFrameRate)->text(), QString("30"));
    QCOMPARE(GroupLook(d.get(), {D::kIdResolutionVga, D::kIdResolutionD1, D::kIdResolution720p}),
             QString("--S"));
    QCOMPARE(GroupLook(d.get(), {D::kIdBitrateLow, D::kIdBitrateMiddle, D::kIdBitrateHigh}),
             QString("--S"));
    QCOMPARE(GroupLook(d.get(), {D::kIdDisplayLcd, D::kIdDisplayTv}), QString("S-"));
    QCOMPARE(GroupLook(d.get(), {D::kIdVoiceOff, D::kIdVoiceOn}), QString("-S"));
    QCOMPARE(GroupLook(d.get(), {D::kIdBeepOff, D::kIdBeepOn}), QString("-S"));
    QVERIFY(!d->timeSetFlag());
    QVERIFY(d->button(D::kIdTimeSetOff)->isVisible());
    QVERIFY(!d->button(D::kIdTimeSetOn)->isVisible());
    QVERIFY(d->versionLine()->text().isEmpty());
    // The clock fields start at the computer's time.
    const QDate today = QDate::currentDate();
    QCOMPARE(d->timeField(D::kIdYear)->text(), QString::asprintf("%04d", today.year()));
    QCOMPARE(d->timeField(D::kIdMonth)->text(), QString::asprintf("%02d", today.month()));
    // The second moves on between opening and checking, so its two-digit form is tested and not
    // its value.
    QCOMPARE(d->timeField(D::kIdSecond)->text().size(), 2);
}

// Steps through folders in one window, so that anything left over from the folder before would
// show. A file without versions gives dashes, while no file at all gives an empty line.
void Config2DlgTest::folderFileIsShownAndVersionsBelongToIt() {
    Harness h;
    auto d = h.Open(h.Folder("a", kCustomFile));
    QVERIFY(d);
    QCOMPARE(d->slider(D::kIdShockX)->GetSliderPosition(), 7);
    QCOMPARE(d->valueField(D::kIdShockY)->text(), QString("0"));
    QCOMPARE(d->valueField(D::kIdShockZ)->text(), QString("10"));
    QCOMPARE(d->valueField(D::kIdVolume)->text(), QString("5"));
    QCOMPARE(d->valueField(D::kIdFrameRate)->text(), QString("15"));
    // Ids are listed in the order of the stored values 0, 1, 2, which is the reverse of their
    // order on screen. The file's 2 is stored as 1 and selects the middle one.
    QCOMPARE(GroupLook(d.get(), {D::kIdResolutionVga, D::kIdResolutionD1, D::kIdResolution720p}),
             QString("-S-"));
    QCOMPARE(GroupLook(d.get(), {D::kIdBitrateLow, D::kIdBitrateMiddle, D::kIdBitrateHigh}),
             QString("S--"));
    QCOMPARE(GroupLook(d.get(), {D::kIdDisplayLcd, D::kIdDisplayTv}), QString("-S"));
    QCOMPARE(GroupLook(d.get(), {D::kIdVoiceOff, D::kIdVoiceOn}), QString("S-"));
    QCOMPARE(GroupLook(d.get(), {D::kIdBeepOff, D::kIdBeepOn}), QString("S-"));
    QCOMPARE(d->versionLine()->text(), QString("● H/W : HW2        ● S/W : 3.1"));

    // A file without versions shows dashes.
    h.browserAnswers = {QString::fromStdString(h.Folder("b", "Acc Trigger Level X : 1\n"))};
    d->button(D::kIdFolder)->click();
    QCOMPARE(d->versionLine()->text(), QString("● H/W : -----        ● S/W : -----"));
    QCOMPARE(d->valueField(D::kIdShockX)->text(), QString("1"));

    // A folder without a file shows the defaults and no versions: those of the folder read
    // before are not carried into its new file.
    h.Folder("a2", kCustomFile);
    // Two answers for two presses of the folder button: first a folder with versions, then one
    // without a file.
    h.browserAnswers = {QString::fromStdString(h.dir / "a2"), QString::fromStdString(h.dir / "c")};
    d->button(D::kIdFolder)->click();
    QVERIFY(d->versionLine()->text().contains("HW2"));
    h.Folder("c");
    d->button(D::kIdFolder)->click();
    QVERIFY(d->versionLine()->text().isEmpty());
    QCOMPARE(d->valueField(D::kIdShockX)->text(), QString("3"));
    // Folder "c" has no setup.cfg, so Ok asks before creating one. Reading that new file back
    // shows that HW2 and 3.1 did not slip into it.
    BoxAnswers boxes({kYes});
    d->button(D::kIdOk)->click();
    QCOMPARE(boxes.texts, QStringList{"Create New Configuration File ?"});
    DeviceSettings saved;
    QVERIFY(ReadSetupFile(h.dir / "c", saved));
    QCOMPARE(saved.HW_VERSION, std::string());
    QCOMPARE(saved.SW_VERSION, std::string());
}

void Config2DlgTest::controlsStandAtTheirPlaces() {
    Harness h;
    auto d = h.Open(h.Folder("cfg"));
    QVERIFY(d);
    // The two clock buttons share one rectangle on purpose: one of them is visible at a time, and
    // they swap when the flag changes.
    const std::pair<int, QRect> buttons[] = {
        {D::kIdDefault, {674, 3, 60, 22}},         {D::kIdOk, {310, 325, 60, 22}},
        {D::kIdCancel, {376, 325, 60, 22}},        {D::kIdFolder, {316, 36, 32, 25}},
        {D::kIdBeepOff, {164, 206, 60, 20}},       {D::kIdBeepOn, {234, 206, 60, 20}},
        {D::kIdResolution720p, {512, 80, 60, 20}}, {D::kIdResolutionD1, {578, 80, 60, 20}},
        {D::kIdResolutionVga, {644, 80, 60, 20}},  {D::kIdBitrateHigh, {512, 122, 60, 20}},
        {D::kIdBitrateLow, {644, 122, 60, 20}},    {D::kIdDisplayLcd, {532, 164, 60, 20}},
        {D::kIdDisplayTv, {602, 164, 60, 20}},     {D::kIdVoiceOff, {532, 206, 60, 20}},
        {D::kIdVoiceOn, {602, 206, 60, 20}},       {D::kIdTimeSetOn, {508, 248, 50, 20}},
        {D::kIdTimeSetOff, {508, 248, 50, 20}},
    };
    for (const auto& [id, rect] : buttons) QCOMPARE(d->button(id)->geometry(), rect);
    const std::pair<int, QRect> sliders[] = {
        {D::kIdShockX, {144, 83, 170, 14}},
        {D::kIdShockZ, {144, 167, 170, 14}},
        {D::kIdVolume, {144, 251, 170, 14}},
        {D::kIdFrameRate, {512, 41, 170, 14}},
    };
    for (const auto& [id, rect] : sliders) QCOMPARE(d->slider(id)->geometry(), rect);
    QCOMPARE(d->valueField(D::kIdShockY)->geometry(), QRect(324, 122, 20, 20));
    QCOMPARE(d->valueField(D::kIdFrameRate)->geometry(), QRect(692, 38, 20, 20));
    QCOMPARE(d->pathField()->geometry(), QRect(144, 38, 167, 20));
    const std::pair<int, QRect> clock[] = {
        {D::kIdYear, {560, 248, 36, 20}},   {D::kIdMonth, {603, 248, 20, 20}},
        {D::kIdDay, {630, 248, 20, 20}},    {D::kIdHour, {659, 248, 20, 20}},
        {D::kIdMinute, {685, 248, 20, 20}}, {D::kIdSecond, {711, 248, 20, 20}},
    };
    for (const auto& [id, rect] : clock) QCOMPARE(d->timeField(id)->geometry(), rect);
    QCOMPARE(d->titleLine()->geometry(), QRect(26, 4, 310, 20));
    QCOMPARE(d->versionLine()->geometry(), QRect(508, 290, 180, 20));
    const QStringList labelTexts = {
        "Config folder", "Shock X", "Shock Y", "Shock Z", "Beep",        "Volume", "Frame rate",
        "Resolution",    "Quality", "Display", "Voice",   "System time", "Version"};
    QCOMPARE(int(d->labels().size()), labelTexts.size());
    // The first six labels fill the left column and the other seven the right one, 42 pixels
    // apart. "Resolution" is number 7, so it stands in column 1, row 1, at (412, 80). The order
    // matters elsewhere too: the dragging test picks a label by its index.
    for (int i = 0; i < labelTexts.size(); ++i) {
        CSkinStatic* label = d->labels()[size_t(i)];
        QCOMPARE(label->text(), labelTexts[i]);
        const int column = i < 6 ? 0 : 1;
        const int row = i < 6 ? i : i - 6;
        QCOMPARE(label->geometry(), QRect(44 + 368 * column, 38 + 42 * row, 96, 20));
    }
    QCOMPARE(d->button(D::kIdBitrateHigh)->text(), QString("\u3000 High"));
    QCOMPARE(d->button(D::kIdTimeSetOn)->text(), QString("\u3000 Set"));
    QCOMPARE(d->button(D::kIdDisplayTv)->text(), QString("\u3000 TV Out"));
    // The Korean interface keeps the recorder's own labels.
    Harness korean(0);
    auto k = korean.Open(korean.Folder("cfg"));
    QVERIFY(k);
    const QStringList koreanTexts = {
        "설정파일 경로", "주행시 충격량 X", "주행시 충격량 Y", "주행시 충격량 Z", "알림음",
        "스피커 음량",   "초당 프레임수",   "녹화 해상도",     "녹화 화질",       "화면출력",
        "음성 녹음",     "시스템시간",      "버전정보"};
    for (int i = 0; i < koreanTexts.size(); ++i) {
        QCOMPARE(k->labels()[size_t(i)]->text(), koreanTexts[i]);
    }
    QCOMPARE(k->button(D::kIdBitrateHigh)->text(), QString("\u3000 상"));
    QCOMPARE(k->button(D::kIdTimeSetOff)->text(), QString("\u3000 설정"));
    // Centred on the main window.
    QCOMPARE(d->geometry().center(), h.main.geometry().center());
}

void Config2DlgTest::slidersSetTheRecord() {
    Harness h;
    auto d = h.Open(h.Folder("cfg"));
    QVERIFY(d);
    // Frame rate: the thumb dragged to the left end.
    CMySliderCtrl* fps = d->slider(D::kIdFrameRate);
    // 166 is where the thumb stands for the default, position 4 of 4 (4 + 162). The target 0 lies
    // left of the lowest stop at 4 and is held to position 0.
    Drag(fps, 166, 0);
    QCOMPARE(fps->GetSliderPosition(), 0);
    QCOMPARE(fps->model().markValue, 0);
    QCOMPARE(d->valueField(D::kIdFrameRate)->text(), QString("10"));
    QCOMPARE(d->settings().FRAME_RATE, 0);
    // A click on the channel moves the value at once; each slider has its own field.
    QTest::mouseClick(d->slider(D::kIdShockY), Qt::LeftButton, {}, QPoint(165, 7));
    QCOMPARE(d->settings().SHOCK_SENSITIVITY_Y, 10);
    QCOMPARE(d->valueField(D::kIdShockY)->text(), QString("10"));
    QCOMPARE(d->settings().SHOCK_SENSITIVITY_X, 3);
    // 3 * 162 / 5 + 4 is 101, the thumb's place for the default volume of 3. The press has to land
    // on the thumb for this to be a drag.
    Drag(d->slider(D::kIdVolume), 3 * 162 / 5 + 4, 0);
    QCOMPARE(d->settings().SPK_VOLUME, 0);
    QCOMPARE(d->valueField(D::kIdVolume)->text(), QString("0"));

    // The folder holds no setup.cfg yet, so saving needs a yes. Without it the default "No" would
    // keep the window open and write nothing.
    BoxAnswers boxes({kYes});
    d->button(D::kIdOk)->click();
    QVERIFY(!d->isVisible());
    QCOMPARE(d->result(), int(QDialog::Accepted));
    const std::string file = test::ReadFile(h.dir / "cfg/setup.cfg");
    // The record holds 0 for the lowest frame rate, and the file counts from 1.
    QVERIFY2(file.find("REC Video FPS           : 1\r\n") != std::string::npos, file.c_str());
    QVERIFY(file.find("Acc Trigger Level Y     : 10\r\n") != std::string::npos);
    QVERIFY(file.find("SPK Vol                 : 0\r\n") != std::string::npos);
}

void Config2DlgTest::optionGroupsAndTimeButton() {
    Harness h;
    auto d = h.Open(h.Folder("cfg"));
    QVERIFY(d);
    d->button(D::kIdResolutionVga)->click();
    QCOMPARE(d->settings().RESOLUTION, 0);
    QCOMPARE(GroupLook(d.get(), {D::kIdResolutionVga, D::kIdResolutionD1, D::kIdResolution720p}),
             QString("S--"));
    d->button(D::kIdBitrateMiddle)->click();
    d->button(D::kIdDisplayTv)->click();
    d->button(D::kIdVoiceOff)->click();
    d->button(D::kIdBeepOff)->click();
    QCOMPARE(d->settings().BITRATE, 1);
    QCOMPARE(d->settings().DISPLAY, 1);
    QCOMPARE(d->settings().VOICE_RECORD, 0);
    QCOMPARE(d->settings().BEEP, 0);
    QCOMPARE(GroupLook(d.get(), {D::kIdBeepOff, D::kIdBeepOn}), QString("S-"));
    // The selected button takes no click.
    QTest::mouseClick(d->button(D::kIdBeepOff), Qt::LeftButton);
    QCOMPARE(d->settings().BEEP, 0);

    // The id tells the state that the button shows, not what a click does: the "off" button is
    // visible while the flag is off, and pressing it turns the flag on.
    d->button(D::kIdTimeSetOff)->click();
    QVERIFY(d->timeSetFlag());
    QVERIFY(d->button(D::kIdTimeSetOn)->isVisible());
    QVERIFY(!d->button(D::kIdTimeSetOff)->isVisible());
    QCOMPARE(d->button(D::kIdTimeSetOn)->textColour(), QColor(254, 198, 3));
    d->button(D::kIdTimeSetOn)->click();
    QVERIFY(!d->timeSetFlag());
    QVERIFY(d->button(D::kIdTimeSetOff)->isVisible());
}

// Values outside the window's choices must survive a plain Ok. They select no button, sliders show
// the nearest end, and the record keeps the original number, so a setting that the window cannot
// offer is not changed behind the user's back.
void Config2DlgTest::outOfRangeValuesAreShownAndKept() {
    Harness h;
    const std::string odd =
        "REC Video Resolution : 6\r\nREC Video Bitrate : 0\r\nDisplay : 7\r\n"
        "SPK Vol : 9\r\nREC Video FPS : 9\r\nEvent Beep : -1\r\n";
    auto d = h.Open(h.Folder("cfg", odd));
    QVERIFY(d);
    QCOMPARE(GroupLook(d.get(), {D::kIdResolutionVga, D::kIdResolutionD1, D::kIdResolution720p}),
             QString("---"));
    QCOMPARE(GroupLook(d.get(), {D::kIdBitrateLow, D::kIdBitrateMiddle, D::kIdBitrateHigh}),
             QString("---"));
    QCOMPARE(GroupLook(d.get(), {D::kIdDisplayLcd, D::kIdDisplayTv}), QString("--"));
    QCOMPARE(GroupLook(d.get(), {D::kIdBeepOff, D::kIdBeepOn}), QString("--"));
    // Sliders stop at their ends; the fields show the values as they are.
    QCOMPARE(d->slider(D::kIdVolume)->GetSliderPosition(), 5);
    QCOMPARE(d->valueField(D::kIdVolume)->text(), QString("9"));
    QCOMPARE(d->slider(D::kIdFrameRate)->GetSliderPosition(), 4);
    // The file's 9 is 8 in the record. Shown rates rise by 5 from 10, so 0 gives 10, 4 gives 30
    // and 8 gives 50, although the slider stops at 4.
    QCOMPARE(d->valueField(D::kIdFrameRate)->text(), QString("50"));

    BoxAnswers boxes;
    d->button(D::kIdOk)->click();
    QVERIFY(boxes.texts.isEmpty());
    const std::string file = test::ReadFile(h.dir / "cfg/setup.cfg");
    // The input had one space before each colon and these lines are padded, so finding them proves
    // that the file was written anew with the odd values and not merely left alone.
    for (const char* line :
         {"REC Video Resolution    : 6\r\n", "REC Video Bitrate       : 0\r\n",
          "Display                 : 7\r\n", "SPK Vol                 : 9\r\n",
          "REC Video FPS           : 9\r\n", "Event Beep              : -1\r\n"}) {
        QVERIFY2(file.find(line) != std::string::npos, line);
    }
}

void Config2DlgTest::defaultsAskFirst() {
    Harness h;
    auto d = h.Open(h.Folder("cfg", kCustomFile));
    QVERIFY(d);
    d->button(D::kIdTimeSetOff)->click();
    {
        // Kept in a block of its own so that its timer is gone before the next BoxAnswers starts.
        // Two at once would compete for the same box.
        BoxAnswers boxes({kNo});
        d->button(D::kIdDefault)->click();
        QCOMPARE(boxes.texts, QStringList{"Set to Default ?"});
        QCOMPARE(d->settings().SHOCK_SENSITIVITY_X, 7);
        QVERIFY(d->timeSetFlag());
    }
    BoxAnswers boxes({kYes});
    d->button(D::kIdDefault)->click();
    QVERIFY(d->isVisible());
    QVERIFY(d->isEnabled());
    DeviceSettings defaults;
    ApplyDefaults(defaults);
    defaults.PRODUCT_NAME = "Other";  // the texts are the device's own and stay
    defaults.HW_VERSION = "HW2";
    defaults.SW_VERSION = "3.1";
    QCOMPARE(d->settings(), defaults);
    QCOMPARE(d->valueField(D::kIdShockX)->text(), QString("3"));
    QCOMPARE(d->valueField(D::kIdFrameRate)->text(), QString("30"));
    QCOMPARE(GroupLook(d.get(), {D::kIdBeepOff, D::kIdBeepOn}), QString("-S"));
    QVERIFY(!d->timeSetFlag());
    QVERIFY(d->versionLine()->text().contains("HW2"));
    // Taking the defaults changes the window alone; the file stays as it was until Ok.
    QCOMPARE(test::ReadFile(h.dir / "cfg/setup.cfg"), std::string(kCustomFile));
}

void Config2DlgTest::clockIsCheckedBeforeAnythingIsWritten_data() {
    // Rows give the fields in the order SetClock() takes them. The last column tells where the
    // focus must be after a refusal: on the year when the year itself is outside 2000 to 2099,
    // otherwise where it was.
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QByteArray>("timeFile");  // empty: refused
    QTest::addColumn<bool>("yearFocused");
    const QByteArray refused;
    QTest::newRow("31 April") << QStringList{"2026", "04", "31", "10", "00", "00"} << refused
                              << false;
    QTest::newRow("29 February 2025")
        << QStringList{"2025", "02", "29", "10", "00", "00"} << refused << false;
    QTest::newRow("hour 24") << QStringList{"2026", "01", "01", "24", "00", "00"} << refused
                             << false;
    QTest::newRow("empty month") << QStringList{"2026", "", "01", "10", "00", "00"} << refused
                                 << false;
    QTest::newRow("year 0") << QStringList{"0000", "01", "01", "10", "00", "00"} << refused << true;
    QTest::newRow("29 February 2024") << QStringList{"2024", "02", "29", "23", "59", "59"}
                                      << QByteArray("24/02/29\r\n23:59:59") << false;
    // Fields typed without leading zeros are accepted and padded on writing: 3 becomes 03 and 9
    // becomes 09.
    QTest::newRow("short fields") << QStringList{"2005", "3", "7", "9", "8", "1"}
                                  << QByteArray("05/03/07\r\n09:08:01") << false;
    // Two digits of the year reach the file, read by the recorder as 20YY.
    QTest::newRow("1999") << QStringList{"1999", "12", "31", "10", "00", "00"} << refused << true;
    QTest::newRow("2100") << QStringList{"2100", "01", "01", "10", "00", "00"} << refused << true;
    QTest::newRow("5") << QStringList{"5", "03", "07", "10", "00", "00"} << refused << true;
    // This row and the next are the two ends of the accepted range, written as 00 and 99.
    QTest::newRow("2000") << QStringList{"2000", "01", "01", "00", "00", "00"}
                          << QByteArray("00/01/01\r\n00:00:00") << false;
    QTest::newRow("2099") << QStringList{"2099", "12", "31", "23", "59", "59"}
                          << QByteArray("99/12/31\r\n23:59:59") << false;
}

// The folder already has a setup.cfg, so no question about a new file gets in the way. A refused
// clock must leave both files untouched, which shows that the check comes before the first write.
void Config2DlgTest::clockIsCheckedBeforeAnythingIsWritten() {
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, timeFile);
    QFETCH(bool, yearFocused);
    Harness h;
    auto d = h.Open(h.Folder("cfg", kCustomFile));
    QVERIFY(d);
    d->button(D::kIdTimeSetOff)->click();
    SetClock(d.get(), fields);
    QWidget* day = d->timeField(D::kIdDay)->field();
    // The focus starts on the day, so a jump to the year can be told from a focus that stayed
    // where it was.
    day->setFocus();
    BoxAnswers boxes({kOk});
    d->button(D::kIdOk)->click();
    const std::string timePath = h.dir / "cfg/time.cfg";
    if (timeFile.isEmpty()) {
        QCOMPARE(boxes.texts, QStringList{"Input Valid Date"});
        QVERIFY(d->isVisible());
        QVERIFY(d->isEnabled());
        QVERIFY(!std::filesystem::exists(timePath));
        QCOMPARE(test::ReadFile(h.dir / "cfg/setup.cfg"), std::string(kCustomFile));
        QCOMPARE(d->focusWidget(), yearFocused ? d->timeField(D::kIdYear)->field() : day);
    } else {
        QVERIFY(boxes.texts.isEmpty());
        QVERIFY(!d->isVisible());
        QCOMPARE(QByteArray::fromStdString(test::ReadFile(timePath)), timeFile);
    }
}

// The time written is the time of the Ok press, however long the window stood open; a field the
// user edited stops the following.
void Config2DlgTest::clockFollowsTheComputerUntilEdited() {
    Harness h;
    const std::string folder = h.Folder("cfg", kCustomFile);
    auto d = h.Open(folder);
    QVERIFY(d);
    d->button(D::kIdTimeSetOff)->click();
    const QString opened = d->timeField(D::kIdSecond)->text();
    // Waits for the first change of the second, then a little over a second more, so the time at
    // the press differs clearly from the one at opening. A clock frozen at opening, or one that
    // moved a single time, would miss the tolerance of one second.
    QTRY_VERIFY_WITH_TIMEOUT(d->timeField(D::kIdSecond)->text() != opened, 3000);
    QTest::qWait(1200);
    const QDateTime pressed = QDateTime::currentDateTime();
    d->button(D::kIdOk)->click();
    QVERIFY(!d->isVisible());
    // Qt reads a two-digit year as 19YY, so "26" comes back as 1926 and the added hundred years
    // make it 2026.
    const QDateTime written =
        QDateTime::fromString(QString::fromStdString(test::ReadFile(folder + "time.cfg")),
                              QStringLiteral("yy/MM/dd\r\nhh:mm:ss"))
            .addYears(100);
    QVERIFY2(std::abs(written.secsTo(pressed)) <= 1, qPrintable(written.toString()));

    // Edited: the typed clock stays and is written.
    auto e = h.Open(folder);
    QVERIFY(e);
    e->button(D::kIdTimeSetOff)->click();
    auto* minute = qobject_cast<QLineEdit*>(e->timeField(D::kIdMinute)->field());
    QVERIFY(minute);
    // Typed with key presses and not with setText(), so the window sees the edit as it would a
    // user's.
    minute->setFocus();
    minute->selectAll();
    QTest::keyClicks(minute, "07");
    QTest::qWait(1300);
    QCOMPARE(e->timeField(D::kIdMinute)->text(), QString("07"));
    // Editing the minute stops the whole clock: the second, which was not touched, must also stand
    // still for longer than a second.
    const QString second = e->timeField(D::kIdSecond)->text();
    QTest::qWait(1100);
    QCOMPARE(e->timeField(D::kIdSecond)->text(), second);
    e->button(D::kIdOk)->click();
    QVERIFY(test::ReadFile(folder + "time.cfg").find(":07:" + second.toStdString()) !=
            std::string::npos);
}

// The viewer writes to no card: the window shows the files, and Ok says so and saves nothing.
void Config2DlgTest::readOnlySavesNothing() {
    Harness h;
    h.ctx.readOnly = true;
    const std::string folder = h.Folder("cfg", kCustomFile);
    auto d = h.Open(folder);
    QVERIFY(d);
    QCOMPARE(d->valueField(D::kIdVolume)->text(), QString("5"));
    // With the flag on, Ok would normally write time.cfg as well, so the absence of that file
    // below means something.
    d->button(D::kIdTimeSetOff)->click();
    d->button(D::kIdDefault)->setEnabled(true);
    BoxAnswers boxes({kOk});
    d->button(D::kIdOk)->click();
    QCOMPARE(boxes.texts, QStringList{"Card is read-only."});
    QVERIFY(d->isVisible());
    QCOMPARE(test::ReadFile(folder + "setup.cfg"), std::string(kCustomFile));
    QVERIFY(!std::filesystem::exists(folder + "time.cfg"));
}

void Config2DlgTest::okWithTheFlagOffLeavesTimeAlone() {
    Harness h;
    const std::string folder = h.Folder("cfg", kCustomFile);
    // Both the text and the modification time are kept for comparison. The time would give away a
    // rewrite even if the bytes were the same.
    test::WriteFile(folder + "time.cfg", "old");
    const auto before = std::filesystem::last_write_time(folder + "time.cfg");
    auto d = h.Open(folder);
    QVERIFY(d);
    // The clock is a valid one, so if time.cfg stays as it is, that is due to the flag and not to
    // a refused date.
    SetClock(d.get(), {"2024", "02", "29", "10", "00", "00"});
    d->button(D::kIdTimeSetOff)->click();
    d->button(D::kIdTimeSetOn)->click();  // on and off again
    d->button(D::kIdOk)->click();
    QVERIFY(!d->isVisible());
    QCOMPARE(test::ReadFile(folder + "time.cfg"), std::string("old"));
    QCOMPARE(std::filesystem::last_write_time(folder + "time.cfg"), before);
    QVERIFY(test::ReadFile(folder + "setup.cfg").find("H/W Version             : HW2\r\n") !=
            std::string::npos);
}

// The question about a new file comes before either write, so a no leaves no time.cfg behind on
// its own. After a yes both files are written in the same press.
void Config2DlgTest::newFileNeedsAYes() {
    Harness h;
    const std::string folder = h.Folder("cfg");
    auto d = h.Open(folder);
    QVERIFY(d);
    d->button(D::kIdTimeSetOff)->click();
    SetClock(d.get(), {"2026", "12", "15", "09", "30", "00"});
    {
        BoxAnswers boxes({kNo});
        d->button(D::kIdOk)->click();
        QCOMPARE(boxes.texts, QStringList{"Create New Configuration File ?"});
        QVERIFY(d->isVisible());
        QVERIFY(d->isEnabled());
        // A No writes neither file.
        QVERIFY(!std::filesystem::exists(folder + "setup.cfg"));
        QVERIFY(!std::filesystem::exists(folder + "time.cfg"));
    }
    BoxAnswers boxes({kYes});
    d->button(D::kIdOk)->click();
    QCOMPARE(boxes.texts, QStringList{"Create New Configuration File ?"});
    QVERIFY(!d->isVisible());
    DeviceSettings defaults, saved;
    ApplyDefaults(defaults);
    QCOMPARE(test::ReadFile(folder + "setup.cfg"), SetupFileText(defaults));
    QVERIFY(ReadSetupFile(folder, saved));
    QCOMPARE(saved.SHOCK_SENSITIVITY_X, defaults.SHOCK_SENSITIVITY_X);
    QCOMPARE(test::ReadFile(folder + "time.cfg"), std::string("26/12/15\r\n09:30:00"));
}

void Config2DlgTest::keyFilter() {
    Harness h;
    const std::string folder = h.Folder("cfg", kCustomFile);
    auto d = h.Open(folder);
    QVERIFY(d);
    // QApplication::focusWidget(), used below, reports the field only while its window is the
    // active one.
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    QWidget* month = d->timeField(D::kIdMonth)->field();
    auto* line = qobject_cast<QLineEdit*>(month);
    QVERIFY(line);
    month->setFocus();
    line->clear();
    QTest::keyClicks(month, "1a2B");
    QCOMPARE(line->text(), QString("12"));
    QTest::keyClick(month, Qt::Key_5, Qt::KeypadModifier);  // keypad digits are refused
    QTest::keyClick(month, Qt::Key_Space);
    QCOMPARE(line->text(), QString("12"));
    // The cursor moves between 1 and 2, so Backspace takes the 1 and Delete the 2. Both editing
    // keys have to pass the filter although they are not digits.
    QTest::keyClick(month, Qt::Key_Left);
    QTest::keyClick(month, Qt::Key_Backspace);
    QCOMPARE(line->text(), QString("2"));
    QTest::keyClick(month, Qt::Key_Delete);
    QCOMPARE(line->text(), QString());
    // Text that arrives another way (a paste) is held to digits as well.
    line->insert("x7");
    // A text with any wrong character is refused as a whole; the 7 is not picked out of "x7".
    QCOMPARE(line->text(), QString());
    // Enter and Tab do nothing: no save, no question, focus stays.
    BoxAnswers boxes;
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab}) QTest::keyClick(month, key);
    QTest::keyClick(d.get(), Qt::Key_Return);
    QVERIFY(boxes.texts.isEmpty());
    QVERIFY(d->isVisible());
    QCOMPARE(QApplication::focusWidget(), month);
    QCOMPARE(test::ReadFile(folder + "setup.cfg"), std::string(kCustomFile));
    // Escape closes like "Cancel".
    QTest::keyClick(month, Qt::Key_Escape);
    QVERIFY(!d->isVisible());
    QCOMPARE(d->result(), int(QDialog::Rejected));
    QCOMPARE(test::ReadFile(folder + "setup.cfg"), std::string(kCustomFile));
    // Other windows keep their keys.
    QLineEdit other;
    other.show();
    // Letters are refused in the clock fields, so their arrival here shows that the filter is
    // limited to the configuration window.
    QTest::keyClicks(&other, "ab");
    QCOMPARE(other.text(), QString("ab"));
}

// Saving goes in steps: time.cfg if the clock is on, then setup.cfg, and a failure ends it with
// one message naming the file and the system's reason. The window stays open so that the user can
// try again with the values as entered.
void Config2DlgTest::failedWritesAreReportedAndTheWindowStays() {
    Harness h;
    // A read-only folder.
    const std::string folder = h.Folder("ro", kCustomFile);
    ::chmod(h.dir.path().c_str(), 0755);
    auto d = h.Open(folder);
    QVERIFY(d);
    d->button(D::kIdTimeSetOff)->click();
    SetClock(d.get(), {"2026", "12", "15", "09", "30", "00"});
    ::chmod(folder.c_str(), 0555);
    {
        BoxAnswers boxes({kOk});
        {
            // The inner block ends right after the click, so the checks that follow run with the
            // usual rights again. The message box is raised and answered within the click.
            Unprivileged nobody;
            d->button(D::kIdOk)->click();
        }
        // One message alone: once time.cfg has failed, writing setup.cfg is not tried.
        QCOMPARE(boxes.texts, QStringList{QString("time.cfg: ") + std::strerror(EACCES)});
    }
    QVERIFY(d->isVisible());
    QVERIFY(d->isEnabled());
    QVERIFY(!std::filesystem::exists(folder + "time.cfg"));
    // With the clock off, setup.cfg fails the same way and keeps its old bytes.
    d->button(D::kIdTimeSetOn)->click();
    {
        BoxAnswers boxes({kOk});
        {
            Unprivileged nobody;
            d->button(D::kIdOk)->click();
        }
        QCOMPARE(boxes.texts, QStringList{QString("setup.cfg: ") + std::strerror(EACCES)});
    }
    QVERIFY(d->isVisible());
    QCOMPARE(test::ReadFile(folder + "setup.cfg"), std::string(kCustomFile));
    // A single entry in the folder means that the failed save left no temporary file beside
    // setup.cfg.
    QCOMPARE(int(std::distance(std::filesystem::directory_iterator(folder),
                               std::filesystem::directory_iterator())),
             1);

    // The card pulled out after loading: the file is gone, so the viewer asks to create it, then
    // reports why it cannot; no folder is made again.
    const std::string pulled = h.Folder("card", kCustomFile);
    auto e = h.Open(pulled);
    QVERIFY(e);
    std::filesystem::remove_all(h.dir / "card");
    BoxAnswers boxes({kYes, kOk}, "config_pulled_card");
    e->button(D::kIdOk)->click();
    QCOMPARE(boxes.texts, (QStringList{"Create New Configuration File ?",
                                       QString("setup.cfg: ") + std::strerror(ENOENT)}));
    QVERIFY(e->isVisible());
    QVERIFY(!std::filesystem::exists(h.dir / "card"));

    // A FIFO in place of setup.cfg is not read (defaults shown) and is replaced on save.
    const std::string fifo = h.Folder("fifo");
    // Opening a FIFO for reading normally waits for a writer, so a window that read it like a
    // plain file would hang here.
    QCOMPARE(::mkfifo((fifo + "setup.cfg").c_str(), 0600), 0);
    auto f = h.Open(fifo);
    QVERIFY(f);
    QCOMPARE(f->valueField(D::kIdShockX)->text(), QString("3"));
    BoxAnswers none;
    f->button(D::kIdOk)->click();
    // The name is already taken, so this does not count as a new file and no question comes.
    QVERIFY(none.texts.isEmpty());
    QVERIFY(std::filesystem::is_regular_file(fifo + "setup.cfg"));
}

// Checks the saved file through a separate program. The edited values must arrive as chosen, and
// the rest, such as volume 5 and display 1, as they stood in kCustomFile.
void Config2DlgTest::savedFileReadsBackThroughTheCli() {
    Harness h;
    const std::string folder = h.Folder("cfg", kCustomFile);
    auto d = h.Open(folder);
    QVERIFY(d);
    d->button(D::kIdResolutionVga)->click();
    d->button(D::kIdBitrateHigh)->click();
    d->button(D::kIdVoiceOn)->click();
    // The file's frame rate is 1 in the record, so the thumb stands at 162 / 4 + 4 = 44. The drag
    // ends past the last stop at 166, which gives 4.
    Drag(d->slider(D::kIdFrameRate), 162 / 4 + 4, 170);
    QTest::mouseClick(d->slider(D::kIdShockX), Qt::LeftButton, {}, QPoint(3 * 162 / 10 + 4, 7));
    d->button(D::kIdOk)->click();
    QVERIFY(!d->isVisible());

    QProcess cli;
    cli.start(QStringLiteral(NV_CLI), {"setup", "read", QString::fromStdString(folder)});
    QVERIFY(cli.waitForFinished(10000));
    QCOMPARE(cli.exitCode(), 0);
    const QStringList expected = {"PRODUCT_NAME=Dodod Odi Vuzeri",
                                  "HW_VERSION=HW2",
                                  "SW_VERSION=3.1",
                                  "SHOCK_SENSITIVITY_X=2",
                                  "SHOCK_SENSITIVITY_Y=0",
                                  "SHOCK_SENSITIVITY_Z=10",
                                  "RESOLUTION=0",
                                  "FRAME_RATE=4",
                                  "BITRATE=2",
                                  "DISPLAY=1",
                                  "VOICE_RECORD=1",
                                  "SPK_VOLUME=5",
                                  "BEEP=0"};
    // The split would leave an empty piece after the final line end, and SkipEmptyParts drops it.
    // No line carries "(default)", so the saved file holds every key.
    QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
             expected);
}

void Config2DlgTest::draggedByBackgroundAndLabels() {
    Harness h;
    auto d = h.Open(h.Folder("cfg"));
    QVERIFY(d);
    // Returns how far the window moved. The real cursor is moved along with the events because the
    // hand-made move event gives local + by as its global position, which is no true place on the
    // screen. Move and release go to the window itself, even when the press was on a label.
    auto dragFrom = [&](QWidget* target, QPoint local, QPoint by) {
        const QPoint start = d->pos();
        QCursor::setPos(target->mapToGlobal(local));
        QTest::mousePress(target, Qt::LeftButton, {}, local);
        QCursor::setPos(target->mapToGlobal(local) + by);
        QMouseEvent move(QEvent::MouseMove, QPointF(local + by), QPointF(local + by), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(d.get(), &move);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(local + by), QPointF(local + by),
                       Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(d.get(), &up);
        return d->pos() - start;
    };
    // (370, 300) is bare background, clear of the labels, sliders and buttons.
    QCOMPARE(dragFrom(d.get(), QPoint(370, 300), QPoint(25, -10)), QPoint(25, -10));
    QCOMPARE(dragFrom(d->labels()[3], QPoint(5, 5), QPoint(-8, 12)), QPoint(-8, 12));
    QCOMPARE(dragFrom(d->titleLine(), QPoint(5, 5), QPoint(3, 4)), QPoint(3, 4));
    QCOMPARE(dragFrom(d->versionLine(), QPoint(5, 5), QPoint(6, 1)), QPoint(6, 1));
}

void Config2DlgTest::screenshotOnTheDemoCard() {
    // Covers both interface languages, each with a Harness and a demo folder of its own. The
    // number ends up in the picture's name, so the two do not overwrite each other.
    for (int language : {1, 0}) {
        Harness h(language);
        std::string error;
        QVERIFY2(recgen::WriteDemoConfigFolder(h.dir.path(), &error), error.c_str());
        auto d = h.Open(h.dir / "CONFIG/");
        QVERIFY(d);
        QCOMPARE(d->valueField(D::kIdShockZ)->text(), QString("5"));
        QCOMPARE(d->valueField(D::kIdFrameRate)->text(), QString("25"));
        QCOMPARE(d->versionLine()->text(), QString("● H/W : 1.0        ● S/W : 2.4.1"));
        // A fixed time keeps the picture independent of the day on which the test runs.
        SetClock(d.get(), {"2026", "12", "15", "09", "30", "00"});
        d->button(D::kIdTimeSetOff)->click();
        QVERIFY(d->grab().save(ShotPath(QString("config_demo_card_%1.png").arg(language))));
        // The demo folder is the user's once there: a second call leaves it as it is.
        test::WriteFile(h.dir / "CONFIG/setup.cfg", "edited");
        QVERIFY(recgen::WriteDemoConfigFolder(h.dir.path(), &error));
        QCOMPARE(test::ReadFile(h.dir / "CONFIG/setup.cfg"), std::string("edited"));
    }
}

}  // namespace nv

// Creates the QApplication and runs the slots. The class is declared in a .cpp file, so the
// generated .moc has to be included at the end, after the full declaration.
QTEST_MAIN(nv::Config2DlgTest)
#include "config2_dlg_test.moc"
