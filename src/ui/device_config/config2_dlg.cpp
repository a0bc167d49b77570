#include "ui/device_config/config2_dlg.h"

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <filesystem>

#include "base/app_paths.h"
#include "base/layout_table.h"
#include "base/settings.h"
#include "base/ui_text.h"
#include "skin/msg_box_dlg.h"
#include "skin/skin_button.h"
#include "skin/skin_edit.h"
#include "skin/skin_image.h"
#include "skin/skin_slider.h"
#include "skin/skin_static.h"
#include "skin/skin_window.h"

namespace nv {

namespace {

constexpr int kBackground = 2291;
constexpr int kChannel = 2290;
constexpr int kSliderWidth = 170;
constexpr int kThumbWidth = 8;
constexpr int kFieldFontHeight = 15;
constexpr const char* kConfigKey = "CONFIG";

// Layout entries.
constexpr int kWindowEntry = 55;
constexpr int kTitleEntry = 56;
constexpr int kLabelEntry = 57;
constexpr int kTextButtonEntry = 58;
constexpr int kOptionEntry = 59;
constexpr int kPathEntry = 60;
constexpr int kFolderEntry = 61;
constexpr int kSliderEntry = 32;

// The window is its layout entry less the height of a caption it does not have.
constexpr int kCaptionHeight = 42;
constexpr int kRowGap = 22;
constexpr int kRightColumn = 368;  // offset of the right column from the left one
constexpr int kButtonGap = 6;
constexpr int kDefaultMargin = 12;

const QColor kTitleText(153, 153, 153);
const QColor kTitleBack(47, 47, 47);
const QColor kLabelText(204, 204, 204);
const QColor kBody(25, 25, 25);
const QColor kFieldText(128, 128, 128);
const QColor kTimeBack(16, 16, 16);
const QColor kGrey(153, 153, 153);
const QColor kOrange(236, 88, 0);
const QColor kAmber(254, 198, 3);
const QColor kWhite(255, 255, 255);

constexpr Qt::Alignment kLeftCentre = Qt::AlignLeft | Qt::AlignVCenter;

QRect Layout(int entry, int layout) {
    const LayoutRect r = LayoutTable(entry, layout);
    return QRect(r.x, r.y, r.width, r.height);
}

QString Option(const char* caption) {
    return QStringLiteral("\u3000 ") + QString::fromUtf8(caption);
}

bool PathExists(const std::string& path) {
    std::error_code ec;
    // A dangling link counts: the new file replaces the link, never what it pointed at.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace

int RunConfigDialog(QWidget* owner, const ConfigDialogContext& context) {
    CConfig2Dlg dialog(owner, context);
    return dialog.exec();
}

CConfig2Dlg::CConfig2Dlg(QWidget* owner, const ConfigDialogContext& context)
    // A window of its own, kept above the owner, like the message box.
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      owner_(owner),
      context_(context),
      languageIndex_(context.languageIndex),
      layoutIndex_(context.layoutIndex) {
    setWindowTitle(Text(kTextConfig));
    setModal(true);
    KeepAboveOwner(this, owner);
    EnsureSkinResources();
    normalFont_ = context_.normalFont.value_or(MakeSharedFont(SharedFont::kNormal));
    if (context_.configFolder) folder_ = *context_.configFolder;
    background_ = LoadSkinImage(kBackground);
    // Message boxes read these from their owner when there is no main window to read them from.
    setProperty("languageIndex", languageIndex_);
    setProperty("layoutIndex", layoutIndex_);
    setProperty("normalFont", normalFont_);
    mover_ = new WindowMover(this);
    BuildControls();
}

CConfig2Dlg::~CConfig2Dlg() {
    if (ownerDisabled_ && owner_) owner_->window()->setEnabled(ownerWasEnabled_);
}

QString CConfig2Dlg::Text(int row) const {
    const std::string_view t = UiText(row, languageIndex_);
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

CSkinStatic* CConfig2Dlg::MakeLabel(const QRect& r, const QString& text) {
    auto* s = new CSkinStatic(this);
    s->setGeometry(r);
    s->setFont(normalFont_);
    s->setTextColour(kLabelText);
    s->setBackgroundColour(kBody);
    s->setTextFormat(kLeftCentre);
    s->setText(text);
    connect(s, &CSkinStatic::dragRequested, mover_, &WindowMover::begin);
    labels_.push_back(s);
    return s;
}

CxSkinButton* CConfig2Dlg::MakeTextButton(int id, const QRect& r, const QString& text) {
    auto* b = new CxSkinButton(this, id);
    b->SetSkin(2231, 2232, 2233, 2231);
    b->setGeometry(r);
    b->setFont(normalFont_);
    b->setTextColour(kGrey);
    b->setActiveTextColour(kOrange);
    b->setText(text);
    buttons_[id] = b;
    return b;
}

CxSkinButton* CConfig2Dlg::MakeOption(int id, const QRect& r, const QString& text) {
    auto* b = new CxSkinButton(this, id);
    b->SetSkin(2261, 2262, 2263, 2260);
    b->setGeometry(r);
    b->setFont(normalFont_);
    b->setTextColour(kGrey);
    b->setActiveTextColour(kWhite);
    b->setTextFormat(kLeftCentre);
    b->setText(text);
    connect(b, &QAbstractButton::clicked, this, [this, id] { OnOption(id); });
    buttons_[id] = b;
    return b;
}

CSkinEdit* CConfig2Dlg::MakeField(int id, const QRect& r, unsigned style,
                                  const QColor& background) {
    auto* e = new CSkinEdit(this, id);
    e->SetEditStyle(style);
    e->SetEditFont(kFieldFontHeight, false);
    e->SetEditColours(kFieldText, background);
    e->setGeometry(r);
    return e;
}

CMySliderCtrl* CConfig2Dlg::MakeSlider(int id, const QRect& slider, const QRect& field) {
    const int range = id == kIdVolume ? 5 : id == kIdFrameRate ? 4 : 10;
    auto* s = new CMySliderCtrl(this, id);
    s->move(slider.topLeft());
    s->SetSliderImages(kChannel, slider.width(), slider.height(), kThumbWidth, slider.height());
    s->SetSliderRange(range);
    s->SetSliderLimit(range);
    connect(s, &CMySliderCtrl::pressed, this, &CConfig2Dlg::OnSlider);
    connect(s, &CMySliderCtrl::dragged, this, &CConfig2Dlg::OnSlider);
    sliders_[id] = s;
    valueFields_[id] =
        MakeField(0, field, CSkinEdit::kEditReadOnly | CSkinEdit::kEditCentre, kBody);
    return s;
}

void CConfig2Dlg::BuildControls() {
    const int L = layoutIndex_;
    const QRect window = Layout(kWindowEntry, L);
    setFixedSize(window.width(), window.height() - kCaptionHeight);

    // Rows: the label's place gives each row's top; the right column is a fixed step over.
    const QRect label = Layout(kLabelEntry, L);
    const int left = label.x();
    const int right = left + kRightColumn;
    auto rowTop = [&](int k) { return label.y() + k * (label.height() + kRowGap); };
    auto labelAt = [&](int x, int k) { return QRect(x, rowTop(k), label.width(), label.height()); };
    const QSize option = Layout(kOptionEntry, L).size();
    auto optionAt = [&](int x, int k) { return QRect(QPoint(x, rowTop(k)), option); };
    const int sliderHeight = Layout(kSliderEntry, L).height();
    // Every slider centred on its row, level with its label and value field.
    auto sliderTop = [&](int k) { return rowTop(k) + (label.height() - sliderHeight) / 2; };
    const QSize valueSize(20, 20);

    title_ = new CSkinStatic(this);
    title_->setGeometry(Layout(kTitleEntry, L).translated(6, 0));
    title_->setFont(normalFont_);
    title_->setTextColour(kTitleText);
    title_->setBackgroundColour(kTitleBack);
    title_->setTextFormat(kLeftCentre);
    title_->setText(Text(kTextConfig));
    connect(title_, &CSkinStatic::dragRequested, mover_, &WindowMover::begin);

    // Ok and Cancel centred side by side at the bottom; Default at the top right.
    const QRect textButton = Layout(kTextButtonEntry, L);
    const int bw = textButton.width(), bh = textButton.height();
    const int by = textButton.y() - kCaptionHeight;
    MakeTextButton(kIdOk, QRect(width() / 2 - bw - kButtonGap / 2, by, bw, bh), Text(kTextOk));
    MakeTextButton(kIdCancel, QRect(width() / 2 + kButtonGap / 2, by, bw, bh), Text(kTextCancel));
    MakeTextButton(kIdDefault, QRect(width() - kDefaultMargin - bw, 3, bw, bh), Text(kTextDefault));
    connect(button(kIdOk), &QAbstractButton::clicked, this, &CConfig2Dlg::Save);
    connect(button(kIdCancel), &QAbstractButton::clicked, this, &QDialog::reject);
    connect(button(kIdDefault), &QAbstractButton::clicked, this, &CConfig2Dlg::AskApplyDefaults);

    // Left column.
    MakeLabel(labelAt(left, 0), Text(kTextConfigConfigFolder));
    pathField_ = MakeField(0, QRect(QPoint(left + 100, rowTop(0)), Layout(kPathEntry, L).size()),
                           CSkinEdit::kEditReadOnly | CSkinEdit::kEditAutoHScroll, kBody);
    auto* folder = new CxSkinButton(this, kIdFolder);
    folder->SetSkin(2264, 2265, 2266, 2264);
    folder->setGeometry(QRect(QPoint(316, rowTop(0) - 2), Layout(kFolderEntry, L).size()));
    connect(folder, &QAbstractButton::clicked, this, &CConfig2Dlg::ChooseFolder);
    buttons_[kIdFolder] = folder;

    const int shockLabels[] = {kTextConfigShockX, kTextConfigShockY, kTextConfigShockZ};
    const int shockIds[] = {kIdShockX, kIdShockY, kIdShockZ};
    for (int i = 0; i < 3; ++i) {
        const int k = i + 1;
        MakeLabel(labelAt(left, k), Text(shockLabels[i]));
        MakeSlider(shockIds[i], QRect(left + 100, sliderTop(k), kSliderWidth, sliderHeight),
                   QRect(QPoint(left + 280, rowTop(k)), valueSize));
    }
    MakeLabel(labelAt(left, 4), Text(kTextConfigBeep));
    MakeOption(kIdBeepOff, optionAt(left + 120, 4), Option("OFF"));
    MakeOption(kIdBeepOn, optionAt(left + 190, 4), Option("ON"));
    MakeLabel(labelAt(left, 5), Text(kTextConfigSpeakerVolume));
    MakeSlider(kIdVolume, QRect(left + 100, sliderTop(5), kSliderWidth, sliderHeight),
               QRect(QPoint(left + 280, rowTop(5)), valueSize));

    // Right column.
    MakeLabel(labelAt(right, 0), Text(kTextConfigFrameRate));
    MakeSlider(kIdFrameRate, QRect(right + 100, sliderTop(0), kSliderWidth, sliderHeight),
               QRect(QPoint(right + 280, rowTop(0)), valueSize));
    // Resolution and quality stand with the highest index on the left.
    MakeLabel(labelAt(right, 1), Text(kTextConfigResolution));
    MakeOption(kIdResolution720p, optionAt(right + 100, 1), Option("720p"));
    MakeOption(kIdResolutionD1, optionAt(right + 166, 1), Option("D1"));
    MakeOption(kIdResolutionVga, optionAt(right + 232, 1), Option("VGA"));
    MakeLabel(labelAt(right, 2), Text(kTextConfigQuality));
    MakeOption(kIdBitrateHigh, optionAt(right + 100, 2),
               QStringLiteral("\u3000 ") + Text(kTextConfigQualityHigh));
    MakeOption(kIdBitrateMiddle, optionAt(right + 166, 2),
               QStringLiteral("\u3000 ") + Text(kTextConfigQualityMiddle));
    MakeOption(kIdBitrateLow, optionAt(right + 232, 2),
               QStringLiteral("\u3000 ") + Text(kTextConfigQualityLow));
    MakeLabel(labelAt(right, 3), Text(kTextConfigDisplayOut));
    MakeOption(kIdDisplayLcd, optionAt(right + 120, 3), Option("LCD"));
    MakeOption(kIdDisplayTv, optionAt(right + 190, 3), Option("TV Out"));
    MakeLabel(labelAt(right, 4), Text(kTextConfigVoiceRecord));
    MakeOption(kIdVoiceOff, optionAt(right + 120, 4), Option("OFF"));
    MakeOption(kIdVoiceOn, optionAt(right + 190, 4), Option("ON"));

    MakeLabel(labelAt(right, 5), Text(kTextConfigSystemTime));
    const QRect timeButton(right + 96, rowTop(5), 50, 20);
    auto* on = new CxSkinButton(this, kIdTimeSetOn);
    on->SetSkin(2277, 2278, 2279, 2277);
    on->setTextColour(kAmber);
    on->setActiveTextColour(kAmber);
    auto* off = new CxSkinButton(this, kIdTimeSetOff);
    off->SetSkin(2280, 2281, 2282, 2280);
    off->setTextColour(kGrey);
    off->setActiveTextColour(kWhite);
    for (CxSkinButton* b : {on, off}) {
        b->setGeometry(timeButton);
        b->setFont(normalFont_);
        b->setTextFormat(kLeftCentre);
        b->setText(QStringLiteral("\u3000 ") + Text(kTextConfigTimeSet));
        connect(b, &QAbstractButton::clicked, this, &CConfig2Dlg::ToggleTimeSet);
        buttons_[b->controlId()] = b;
    }
    const struct {
        int id;
        int x;
        int width;
    } timeFields[] = {{kIdYear, 148, 36}, {kIdMonth, 191, 20},  {kIdDay, 218, 20},
                      {kIdHour, 247, 20}, {kIdMinute, 273, 20}, {kIdSecond, 299, 20}};
    for (const auto& f : timeFields) {
        CSkinEdit* e = MakeField(f.id, QRect(right + f.x, rowTop(5), f.width, 20),
                                 CSkinEdit::kEditCentre, kTimeBack);
        if (auto* line = qobject_cast<QLineEdit*>(e->field())) {
            // Digits only, whatever way the text arrives (paste, an input method).
            line->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]*")), line));
            line->setAttribute(Qt::WA_InputMethodEnabled, false);
        }
        timeFields_[f.id] = e;
    }

    MakeLabel(labelAt(right, 6), Text(kTextConfigVersion));
    versionLine_ = new CSkinStatic(this);
    versionLine_->setGeometry(right + 96, rowTop(6), 180, 20);
    versionLine_->setFont(normalFont_);
    versionLine_->setTextColour(kGrey);
    versionLine_->setBackgroundColour(kBody);
    versionLine_->setTextFormat(kLeftCentre);
    connect(versionLine_, &CSkinStatic::dragRequested, mover_, &WindowMover::begin);

    groups_ = {
        {&DeviceSettings::BEEP, {kIdBeepOff, kIdBeepOn}},
        {&DeviceSettings::RESOLUTION, {kIdResolutionVga, kIdResolutionD1, kIdResolution720p}},
        {&DeviceSettings::BITRATE, {kIdBitrateLow, kIdBitrateMiddle, kIdBitrateHigh}},
        {&DeviceSettings::DISPLAY, {kIdDisplayLcd, kIdDisplayTv}},
        {&DeviceSettings::VOICE_RECORD, {kIdVoiceOff, kIdVoiceOn}},
    };

    // The look before anything is read.
    for (int id : {kIdShockX, kIdShockY, kIdShockZ, kIdVolume}) ShowSlider(id, 3);
    ShowSlider(kIdFrameRate, 4);
    ShowTimeSet(false);

    // Until the user edits them, the clock fields follow the computer's clock.
    clockTimer_.setInterval(250);
    connect(&clockTimer_, &QTimer::timeout, this, [this] {
        if (!ClockEdited()) FillTime();
    });
}

CxSkinButton* CConfig2Dlg::button(int id) const {
    auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

CMySliderCtrl* CConfig2Dlg::slider(int id) const {
    auto it = sliders_.find(id);
    return it == sliders_.end() ? nullptr : it->second;
}

CSkinEdit* CConfig2Dlg::valueField(int sliderId) const {
    auto it = valueFields_.find(sliderId);
    return it == valueFields_.end() ? nullptr : it->second;
}

CSkinEdit* CConfig2Dlg::timeField(int id) const {
    auto it = timeFields_.find(id);
    return it == timeFields_.end() ? nullptr : it->second;
}

int CConfig2Dlg::exec() {
    // The main window takes no input until this window is gone.
    if (owner_) {
        ownerWasEnabled_ = owner_->window()->isEnabled();
        owner_->window()->setEnabled(false);
        ownerDisabled_ = true;
    }
    int result = QDialog::Rejected;
    if (prepare()) result = QDialog::exec();
    if (ownerDisabled_ && owner_) owner_->window()->setEnabled(ownerWasEnabled_);
    ownerDisabled_ = false;
    return result;
}

bool CConfig2Dlg::prepare() {
    CentreOnOwner();  // where a browser opened before the first showing is placed
    FillTime();
    clockTimer_.start();
    return Load();
}

void CConfig2Dlg::FillTime() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    filledClock_ = {QString::asprintf("%04d", d.year()),   QString::asprintf("%02d", d.month()),
                    QString::asprintf("%02d", d.day()),    QString::asprintf("%02d", t.hour()),
                    QString::asprintf("%02d", t.minute()), QString::asprintf("%02d", t.second())};
    for (int i = 0; i < 6; ++i) {
        CSkinEdit* field = timeField(kClockFieldIds[i]);
        if (field->text() != filledClock_[i]) field->setText(filledClock_[i]);
    }
}

bool CConfig2Dlg::ClockEdited() const {
    for (int i = 0; i < 6; ++i) {
        if (timeField(kClockFieldIds[i])->text() != filledClock_.value(i)) return true;
    }
    return false;
}

QString CConfig2Dlg::SetupPath() const {
    return QString::fromStdString(ConfigFilePath(folder_, kSetupFileName));
}

bool CConfig2Dlg::Load() {
    if (folder_.empty()) {
        Message(kMsgWarning, Text(kTextSelectConfigPath));
        ChooseFolder();
        if (folder_.empty()) {
            done(QDialog::Rejected);
            return false;
        }
        return true;  // choosing loaded it
    }
    // The texts belong to the folder's own file: a folder without one shows and saves none,
    // rather than those of the folder read before.
    settings_.PRODUCT_NAME.clear();
    settings_.HW_VERSION.clear();
    settings_.SW_VERSION.clear();
    versionLine_->setText(QString());

    ResetControls();
    // A file that breaks off while being read (a pulled card) counts as not read.
    DeviceSettings read = settings_;
    if (ReadSetupFile(folder_, read)) {
        settings_ = read;
        ShowRecord();
        versionLine_->setText(settings_.HW_VERSION.empty()
                                  ? QStringLiteral("● H/W : -----        ● S/W : -----")
                                  : QStringLiteral("● H/W : %1        ● S/W : %2")
                                        .arg(QString::fromStdString(settings_.HW_VERSION),
                                             QString::fromStdString(settings_.SW_VERSION)));
    }
    pathField_->setText(SetupPath());
    return true;
}

void CConfig2Dlg::ResetControls() {
    ApplyDefaults(settings_);
    ShowRecord();
    ShowTimeSet(false);
}

void CConfig2Dlg::ShowRecord() {
    ShowSlider(kIdShockX, settings_.SHOCK_SENSITIVITY_X);
    ShowSlider(kIdShockY, settings_.SHOCK_SENSITIVITY_Y);
    ShowSlider(kIdShockZ, settings_.SHOCK_SENSITIVITY_Z);
    ShowSlider(kIdVolume, settings_.SPK_VOLUME);
    ShowSlider(kIdFrameRate, settings_.FRAME_RATE);
    for (const OptionGroup& g : groups_) ShowGroup(g);
}

void CConfig2Dlg::ShowSlider(int id, int value) {
    CMySliderCtrl* s = slider(id);
    // The slider stops at its ends; the field shows the value as it is.
    s->SetSliderPosition(std::clamp(value, s->model().minimum, s->model().maximum));
    s->SetSliderMark(s->GetSliderPosition());
    s->update();
    const long long shown = id == kIdFrameRate ? 10 + 5LL * value : value;
    valueField(id)->setText(QString::number(shown));
}

void CConfig2Dlg::ShowGroup(const OptionGroup& group) {
    const int value = settings_.*(group.field);
    for (int k = 0; k < int(group.ids.size()); ++k) {
        CxSkinButton* b = button(group.ids[size_t(k)]);
        b->setEnabled(k != value);
        b->setTextColour(k == value ? kAmber : kGrey);
    }
}

void CConfig2Dlg::OnOption(int id) {
    for (const OptionGroup& g : groups_) {
        const auto it = std::find(g.ids.begin(), g.ids.end(), id);
        if (it == g.ids.end()) continue;
        settings_.*(g.field) = int(it - g.ids.begin());
        ShowGroup(g);
        return;
    }
}

void CConfig2Dlg::OnSlider(int id) {
    CMySliderCtrl* s = slider(id);
    const int v = s->GetSliderPosition();
    s->SetSliderMark(v);
    s->update();
    valueField(id)->setText(QString::number(id == kIdFrameRate ? 10 + 5 * v : v));
    switch (id) {
        case kIdShockX:
            settings_.SHOCK_SENSITIVITY_X = v;
            break;
        case kIdShockY:
            settings_.SHOCK_SENSITIVITY_Y = v;
            break;
        case kIdShockZ:
            settings_.SHOCK_SENSITIVITY_Z = v;
            break;
        case kIdVolume:
            settings_.SPK_VOLUME = v;
            break;
        case kIdFrameRate:
            settings_.FRAME_RATE = v;
            break;
        default:
            break;
    }
}

void CConfig2Dlg::ShowTimeSet(bool on) {
    timeSet_ = on;
    button(kIdTimeSetOn)->setVisible(on);
    button(kIdTimeSetOff)->setVisible(!on);
}

void CConfig2Dlg::ToggleTimeSet() {
    ShowTimeSet(!timeSet_);
}

void CConfig2Dlg::AskApplyDefaults() {
    if (Message(kMsgYesNo, Text(kTextSetToDefault)) != 1) return;
    ResetControls();
}

void CConfig2Dlg::ChooseFolder() {
    const QString start = folder_.empty() ? context_.browseStart : QString::fromStdString(folder_);
    // The browser belongs to this window, also on the first opening before it shows (it is
    // placed over the window's place then).
    const QString title = Text(kTextSelectDrive);
    const QString chosen =
        context_.chooseFolder
            ? context_.chooseFolder(this, title, start)
            : QFileDialog::getExistingDirectory(this, title, start, QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty()) return;
    folder_ = WithTrailingSlash(chosen.toStdString());
    if (context_.configFolder) *context_.configFolder = folder_;
    // A settings file that cannot be written is not the user's concern here.
    if (!context_.settingsFile.empty()) {
        WriteSettingsValue(context_.settingsFile, kConfigKey, folder_);
    }
    Load();
}

int CConfig2Dlg::FieldNumber(const QString& text) {
    // The usual text-to-integer rule, saturating instead of overflowing.
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    long long value = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        value = std::min<long long>(value * 10 + (t[i].unicode() - '0'), 1LL << 32);
    }
    if (negative) value = -value;
    return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

void CConfig2Dlg::Save() {
    if (context_.readOnly) {
        Message(kMsgWarning, Text(kTextCardReadOnly));
        return;
    }
    if (folder_.empty()) {
        Message(kMsgWarning, Text(kTextSelectConfigPath));
        return;
    }
    auto failed = [this](const std::string& fileName, const std::string& error) {
        // The reason without the folder: the box has room for one short line.
        const std::string full = ConfigFilePath(folder_, fileName.c_str());
        std::string reason = error;
        if (reason.rfind(full, 0) == 0) reason = fileName + reason.substr(full.size());
        Message(kMsgWarning, QString::fromStdString(reason));
    };
    // Everything is checked and confirmed before either file is written, so a refusal or a No
    // leaves the folder as it was.
    int clock[6] = {};
    if (timeSet_) {
        // Fields the user left alone say the time of this press, not of the last tick.
        if (!ClockEdited()) FillTime();
        for (int i = 0; i < 6; ++i) clock[i] = FieldNumber(timeField(kClockFieldIds[i])->text());
        // The file keeps two digits of the year, which the recorder reads as 20YY.
        const bool yearFits = clock[0] >= kFirstClockYear && clock[0] <= kLastClockYear;
        if (!yearFits ||
            !IsValidClock(clock[0], clock[1], clock[2], clock[3], clock[4], clock[5])) {
            if (!yearFits) timeField(kIdYear)->field()->setFocus();
            Message(kMsgWarning, Text(kTextInputValidDate));
            return;
        }
    }
    // An existing file is replaced in one step by the writer, so a failed write leaves it whole.
    if (!PathExists(ConfigFilePath(folder_, kSetupFileName)) &&
        Message(kMsgYesNo, Text(kTextCreateConfigFile)) != 1) {
        return;
    }
    if (timeSet_) {
        std::string error;
        if (!WriteTimeFile(folder_, clock[0], clock[1], clock[2], clock[3], clock[4], clock[5],
                           &error)) {
            failed(kTimeFileName, error);
            return;
        }
    }
    std::string error;
    if (!WriteSetupFile(folder_, settings_, &error)) {
        failed(kSetupFileName, error);
        return;
    }
    accept();
}

int CConfig2Dlg::Message(int kind, const QString& text) {
    // The main window owns the box and stays disabled under it; this window is disabled while
    // the box is up and takes its focus back afterwards.
    QPointer<QWidget> focus = focusWidget();
    setEnabled(false);
    const int answer = owner_ ? ShowMessageBox(owner_, kind, text, false, false)
                              : ShowMessageBox(this, kind, text, false, true);
    setEnabled(true);
    if (focus) focus->setFocus();
    return answer;
}

bool CConfig2Dlg::IsKeyDelivered(const QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Escape:
        case Qt::Key_Delete:
        case Qt::Key_Left:
        case Qt::Key_Right:
            return true;
        default:
            // Digits of the main keyboard only, not of the keypad.
            return event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9 &&
                   !(event->modifiers() & Qt::KeypadModifier);
    }
}

bool CConfig2Dlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this &&
        !IsKeyDelivered(static_cast<QKeyEvent*>(event))) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CConfig2Dlg::CentreOnOwner() {
    if (!owner_) return;
    const QRect mainSize = Layout(0, layoutIndex_);
    move(owner_->window()->geometry().topLeft() +
         QPoint(mainSize.width() / 2 - width() / 2, mainSize.height() / 2 - height() / 2));
}

void CConfig2Dlg::showEvent(QShowEvent* event) {
    qApp->installEventFilter(this);
    CentreOnOwner();
    QDialog::showEvent(event);
}

void CConfig2Dlg::hideEvent(QHideEvent* event) {
    qApp->removeEventFilter(this);
    clockTimer_.stop();
    QDialog::hideEvent(event);
}

void CConfig2Dlg::paintEvent(QPaintEvent*) {
    PaintSkinBackground(this, background_);
}

}  // namespace nv
