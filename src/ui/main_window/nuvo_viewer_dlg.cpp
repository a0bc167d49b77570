#include "ui/main_window/nuvo_viewer_dlg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolTip>

#include "base/ini_file.h"
#include "base/layout_table.h"
#include "base/startup.h"
#include "base/ui_text.h"
#include "skin/about_dlg.h"
#include "skin/color_tool_tip.h"
#include "skin/msg_box_dlg.h"
#include "skin/skin_button.h"
#include "skin/skin_edit.h"
#include "skin/skin_image.h"
#include "skin/skin_slider.h"
#include "skin/skin_static.h"
#include "skin/skin_window.h"

namespace nv {

namespace {

constexpr int kBackground = 2001;
constexpr int kGaugeEntry = 18;
constexpr int kThumbWidth = 8;
constexpr const char* kProductTitle = "MERIVEX SOLTIS Viewer";
constexpr const char* kWebAddressKey = "WEB";

QRect Layout(int entry, int layout) {
    const LayoutRect r = LayoutTable(entry, layout);
    return QRect(r.x, r.y, r.width, r.height);
}

// Buttons of the main window: identifier, layout entry (-1: given rectangle), faces (normal,
// pressed, hover, disabled), tool tip row (-1: none).
struct ButtonSetup {
    int id;
    int entry;
    int normal, pressed, hover, disabled;
    int tipRow;
};

constexpr ButtonSetup kTopButtons[] = {
    {kIdFolder, 1, 2012, 2013, 2014, 2011, kTextTipSelectFolder},
    {kIdMap, 2, 2016, 2017, 2018, 2015, kTextTipMap},
    {kIdCapture, 3, 2022, 2023, 2024, 2021, kTextTipCapture},
    {kIdPrint, 62, 2064, 2065, 2066, 2063, kTextTipPrint},
    {kIdFullScreen, 63, 2268, 2269, 2270, 2267, kTextTipFullScreen},
    {kIdSettings, 4, 2026, 2027, 2028, 2025, kTextTipSetting},
    {kIdAbout, 64, 2271, 2272, 2273, 2271, -1},
    {kIdClipIn, 3, 2491, 2492, 2493, 2490, kTextTipClipIn},
    {kIdClipOut, 3, 2495, 2496, 2497, 2494, kTextTipClipOut},
    {kIdExportClip, 3, 2499, 2500, 2501, 2498, kTextExportClip},
    {kIdEvidence, 62, 2503, 2504, 2505, 2502, kTextEvidence},
    {kIdMinimise, 5, 2032, 2033, 2034, 2031, kTextTipMinimize},
    {kIdExit, 6, 2036, 2037, 2038, 2036, kTextTipExit},
    {kIdPrevFile, 7, 2042, 2043, 2044, 2041, kTextTipPrevFile},
    {kIdPrevBookmark, 8, 2046, 2047, 2048, 2045, kTextTipPrevBookmark},
    {kIdStepBack, 9, 2052, 2053, 2054, 2051, kTextTipPrevStep},
    {kIdPlay, 10, 2156, 2157, 2158, 2155, kTextTipPlay},
    {kIdPause, 10, 2162, 2163, 2164, 2161, kTextTipPause},
    {kIdStepForward, 11, 2166, 2167, 2168, 2165, kTextTipNextStep},
    {kIdNextBookmark, 12, 2172, 2173, 2174, 2171, kTextTipNextBookmark},
    {kIdNextFile, 13, 2176, 2177, 2178, 2175, kTextTipNextFile},
    {kIdMute, 14, 2182, 2183, 2184, 0, kTextTipMuteOn},
    {kIdUnmute, 14, 2186, 2186, 2186, 0, kTextTipMuteOff},
};

// The top bar grew to the left to take the clip's buttons and the evidence package: where each
// of its first buttons stands now, in the layout's row.
constexpr std::pair<int, int> kTopBarPlaces[] = {
    {kIdFolder, 337},  {kIdMap, 394},        {kIdCapture, 451}, {kIdClipIn, 508},
    {kIdClipOut, 565}, {kIdExportClip, 622}, {kIdPrint, 679},   {kIdEvidence, 736},
};

}  // namespace

QColor ColourFromBgr(unsigned bgr) {
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

QString CNuvoViewerDlg::CameraTitle(bool mirrored, int cameraRow, int languageIndex) {
    const std::string_view camera = UiText(cameraRow, languageIndex);
    return QStringLiteral("%1\u3000%2")
        .arg(mirrored ? QStringLiteral("\u25D1") : QString(),
             QString::fromUtf8(camera.data(), qsizetype(camera.size())));
}

QString CNuvoViewerDlg::Text(int row) const {
    const std::string_view t = UiText(row, languageIndex_);
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

CNuvoViewerDlg::CNuvoViewerDlg(const MainWindowOptions& options, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), paths_(options.paths) {
    // Construction: controller defaults; the recordings root and configuration folder start
    // empty in every run.
    settings_ = ViewerSettings{};

    // Initialisation, in its order.
    setWindowTitle(QStringLiteral("NuvoViewer"));
    EnsureSkinResources();
    setWindowIcon(QIcon(QStringLiteral(":/icon/128.png")));
    languageIndex_ =
        options.languageIndex ? *options.languageIndex : SystemLanguageIndex(paths_.settingsFile);
    QSize screen = options.screenSize.value_or(QSize());
    if (!screen.isValid()) {
        const QScreen* s = QGuiApplication::primaryScreen();
        screen = s ? s->size() : QSize(1024, 600);
    }
    screenWidth_ = screen.width();
    screenHeight_ = screen.height();
    layoutIndex_ = ChooseLayoutIndex(screenWidth_, screenHeight_);
    setGeometry(Layout(0, layoutIndex_));
    setFixedSize(Layout(0, layoutIndex_).size());
    background_ = LoadSkinImage(kBackground);

    settings_ = ReadSettings(paths_.settingsFile);
    const std::optional<std::string> web =
        IniFile::Load(paths_.settingsFile).value(kSettingsSection, kWebAddressKey);
    webAddress_ = web && !web->empty() ? QString::fromStdString(*web) : options.defaultWebAddress;

    // What the skinned windows copy from their owner.
    setProperty("languageIndex", languageIndex_);
    setProperty("layoutIndex", layoutIndex_);

    mover_ = new WindowMover(this);
    controller_ = std::make_unique<PlaybackController>(
        *this, mainEngine_, nullptr, paths_.settingsFile, languageIndex_, layoutIndex_);
    controller_->ApplySettings(settings_);
    BuildControls();
    controller_->SetTrips(
        ReadTripSettings(paths_.settingsFile),
        paths_.dataFolder.empty() ? std::string() : paths_.dataFolder + "trip-edits.tsv",
        paths_.cacheFolder.empty() ? std::string() : paths_.cacheFolder + "lengths.tsv");
}

CNuvoViewerDlg::~CNuvoViewerDlg() {
    // An export still running stops, leaving no file, before the window it reports to goes.
    if (exportJob_) exportJob_->Cancel();
    exportPool_.waitForDone();
    StopWatcher();
    // The engines stop before the views they paint into go.
    mainEngine_.Stop();
    mainEngine_.Close();
}

CxSkinButton* CNuvoViewerDlg::button(int id) const {
    auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

CMySliderCtrl* CNuvoViewerDlg::slider(int id) const {
    auto it = sliders_.find(id);
    return it == sliders_.end() ? nullptr : it->second;
}

CxSkinButton* CNuvoViewerDlg::MakeButton(int id, int entry, int normal, int pressed, int hover,
                                         int disabled, int tipRow) {
    auto* b = new CxSkinButton(this, id);
    b->SetSkin(normal, pressed, hover, disabled);
    if (entry >= 0) b->setGeometry(Layout(entry, layoutIndex_));
    if (tipRow >= 0) b->setToolTip(Text(tipRow));
    connect(b, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
    // The main window keeps the keyboard: buttons never take the focus from it.
    b->setFocusPolicy(Qt::NoFocus);
    buttons_[id] = b;
    return b;
}

CSkinStatic* CNuvoViewerDlg::MakeStatic(const QRect& r, const QString& text, const QFont& font,
                                        unsigned textBgr, unsigned backgroundBgr,
                                        Qt::Alignment format) {
    auto* s = new CSkinStatic(this);
    s->setGeometry(r);
    s->setFont(font);
    s->setTextColour(ColourFromBgr(textBgr));
    s->setBackgroundColour(ColourFromBgr(backgroundBgr));
    s->setTextFormat(format);
    s->setText(text);
    connect(s, &CSkinStatic::dragRequested, mover_, &WindowMover::begin);
    return s;
}

CSkinStatic* CNuvoViewerDlg::MakeStatic(int entry, const QString& text, const QFont& font,
                                        unsigned textBgr, unsigned backgroundBgr,
                                        Qt::Alignment format) {
    return MakeStatic(Layout(entry, layoutIndex_), text, font, textBgr, backgroundBgr, format);
}

CMySliderCtrl* CNuvoViewerDlg::MakeSlider(int id, const QRect& r, int picture, int range,
                                          int value) {
    auto* s = new CMySliderCtrl(this, id);
    s->move(r.topLeft());
    s->SetSliderImages(picture, r.width(), r.height(), kThumbWidth, r.height());
    s->SetSliderRange(range);
    s->SetSliderLimit(range);
    s->SetSliderPosition(value);
    s->SetSliderMark(s->GetSliderPosition());
    sliders_[id] = s;
    return s;
}

void CNuvoViewerDlg::BuildControls() {
    const int L = layoutIndex_;
    constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
    constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
    constexpr Qt::Alignment kCentre = Qt::AlignCenter;

    // 1. The three shared fonts, published for the windows this one owns.
    normalFont_ = MakeSharedFont(SharedFont::kNormal);
    boldFont_ = MakeSharedFont(SharedFont::kBold);
    largeBoldFont_ = MakeSharedFont(SharedFont::kLargeBold);
    setProperty("normalFont", normalFont_);
    setProperty("boldFont", boldFont_);
    setProperty("largeBoldFont", largeBoldFont_);

    // 2. Tool tips: dark, in the window's normal font.
    QPalette tipPalette = QToolTip::palette();
    tipPalette.setColor(QPalette::ToolTipBase, QColor(51, 51, 51));
    tipPalette.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
    QToolTip::setPalette(tipPalette);
    QToolTip::setFont(normalFont_);

    // 3. The three coloured tool tips of the sliders.
    auto makeTip = [this](int w, int h) {
        auto* tip = new CColorToolTip(this);
        tip->CreateToolTip(w, h);
        // Only text and background are chosen; the frame keeps the tool tip's own colour.
        tip->setColours(ColourFromBgr(0xFFFFFF), ColourFromBgr(0x333333),
                        CColorToolTip::kDefaultBorder);
        tip->setFont(normalFont_);
        tip->setDisplayTime(500);
        return tip;
    };
    positionTip_ = makeTip(46, 20);
    volumeTip_ = makeTip(20, 20);
    brightnessTip_ = makeTip(30, 20);

    // 4. Title above the video.
    {
        auto* title = new CxSkinButton(this, kIdTitle);
        title->setFont(normalFont_);
        title->setTextColour(ColourFromBgr(0xCCCCCC));
        title->setActiveTextColour(ColourFromBgr(0xCCCCCC));
        title->setText(CameraTitle(settings_.mirrorCam1 == 1, kTextCamera1, languageIndex_));
        title->SetSkin(2283, 2283, 2283, 2283);
        title->setTextOffset(6);
        title->setGeometry(142, 17, 180, 22);
        connect(title, &QAbstractButton::clicked, this, [this] { OnCommand(kIdTitle); });
        title->setFocusPolicy(Qt::NoFocus);
        buttons_[kIdTitle] = title;
    }

    // 5. Top-bar, transport and sound buttons.
    for (const ButtonSetup& b : kTopButtons) {
        MakeButton(b.id, b.entry, b.normal, b.pressed, b.hover, b.disabled, b.tipRow);
    }
    for (const auto& [id, x] : kTopBarPlaces) button(id)->move(x, button(id)->y());
    button(kIdMap)->setEnabled(false);
    for (int id : {kIdCapture, kIdClipIn, kIdClipOut, kIdExportClip, kIdPrint, kIdEvidence}) {
        button(id)->setEnabled(false);
    }
    button(kIdFullScreen)->setEnabled(false);
    button(kIdPlay)->hide();
    button(kIdUnmute)->hide();

    // 6. Memo caption, memo button and display; the gauge; the labels and trip texts.
    memoCaption_ = MakeStatic(15, Text(kTextMemo), normalFont_, 0x999999, 0x2F2F2F, kLeft);
    MakeButton(kIdMemo, 16, 2192, 2193, 2194, 2191, kTextTipMemo);
    memoDisplay_ = new CSkinEdit(this, kIdMemoDisplay);
    memoDisplay_->SetEditStyle(CSkinEdit::kEditMultiLine | CSkinEdit::kEditReadOnly |
                               CSkinEdit::kEditAutoVScroll | CSkinEdit::kEditWantReturn);
    memoDisplay_->SetEditFont(14, false);
    memoDisplay_->SetEditColours(ColourFromBgr(0x808080), ColourFromBgr(0x191919));
    memoDisplay_->setGeometry(Layout(17, L));
    for (int k = 0; k < kGaugeImageCount; ++k) {
        auto* needle = new CxSkinButton(this, 0);
        needle->move(Layout(kGaugeEntry, L).topLeft());
        needle->SetSkin(0, 0, 0, 2300 + 2 * k, 2301 + 2 * k);
        needle->setEnabled(false);
        // The needle never takes the mouse: a press there moves the window like the background.
        needle->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        needle->hide();
        gauge_[size_t(k)] = needle;
    }
    gauge_[0]->show();
    gaugeIndex_ = 0;
    speedLabel_ =
        MakeStatic(19, QStringLiteral("0 km/h"), largeBoldFont_, 0x00CCFF, 0x191919, kRight);
    positionLabel_ = MakeStatic(21, QString(), largeBoldFont_, 0x999999, 0x333333, kLeft);
    fileNameLabel_ = MakeStatic(22, QString(), largeBoldFont_, 0x999999, 0x333333, kCentre);
    distanceCaption_ = MakeStatic(23, Text(kTextDistance), normalFont_, 0x999999, 0x191919, kLeft);
    distanceValue_ = MakeStatic(24, QStringLiteral("0 km "), boldFont_, 0xFFFFFF, 0x191919, kRight);
    averageMaxCaption_ =
        MakeStatic(25, Text(kTextAverageMax), normalFont_, 0x999999, 0x191919, kLeft);
    averageMaxValue_ =
        MakeStatic(26, QStringLiteral("0 / 0 km/h "), boldFont_, 0xFFFFFF, 0x191919, kRight);

    // 7. Kind filters, list order, speed buttons, graph captions.
    struct Kind {
        int id;
        int entry;
        int dx;
        int n, p, h;
        int row;
    };
    const Kind kinds[] = {
        // Moved left of their layout places to make room for the trips toggle.
        {kIdNormalShown, 27, 4, 2198, 2199, 2200, kTextKindNormal},
        {kIdNormalHidden, 27, 4, 2201, 2202, 2203, kTextKindNormal},
        {kIdEventShown, 28, 12, 2219, 2220, 2221, kTextKindEvent},
        {kIdEventHidden, 28, 12, 2222, 2223, 2224, kTextKindEvent},
        {kIdUserShown, 29, 0, 2198, 2199, 2200, kTextKindUser},
        {kIdUserHidden, 29, 0, 2201, 2202, 2203, kTextKindUser},
    };
    for (const Kind& k : kinds) {
        CxSkinButton* b = MakeButton(k.id, -1, k.n, k.p, k.h, 0, -1);
        b->setGeometry(Layout(k.entry, L).translated(k.dx, 0));
        b->setFont(normalFont_);
        b->setTextColour(ColourFromBgr(0x999999));
        b->setActiveTextColour(ColourFromBgr(0xFFFFFF));
        b->setTextFormat(kLeft);
        b->setText(Text(k.row));
        b->setCursor(Qt::PointingHandCursor);
    }
    button(kIdNormalHidden)->hide();
    button(kIdEventHidden)->hide();
    button(kIdUserShown)->hide();
    button(kIdUserHidden)->hide();
    MakeButton(kIdSortNewest, 48, 2239, 2240, 2241, 2238, kTextTipSortNewest);
    MakeButton(kIdSortOldest, 48, 2243, 2244, 2245, 2242, kTextTipSortOldest)->hide();
    // The trips toggle, left of the list-order button; the one shown names what a click does.
    const QRect order = Layout(48, L);
    MakeButton(kIdTripsShown, -1, 2481, 2482, 2483, 2480, kTextTipShowTrips)
        ->setGeometry(order.translated(-order.width() - 2, 0));
    MakeButton(kIdTripsHidden, -1, 2485, 2486, 2487, 2484, kTextTipShowRecordings)
        ->setGeometry(order.translated(-order.width() - 2, 0));
    MakeButton(kIdSlower, 50, 2247, 2248, 2249, 2246, kTextTipSlower);
    CxSkinButton* normalSpeed =
        MakeButton(kIdNormalSpeed, 51, 2251, 2252, 2253, 2251, kTextTipNormalSpeed);
    normalSpeed->setFont(boldFont_);
    normalSpeed->setTextColour(ColourFromBgr(0x999999));
    normalSpeed->setActiveTextColour(ColourFromBgr(0x0086E0));
    normalSpeed->setText(QStringLiteral("1x"));
    normalSpeed->setEnabled(false);
    MakeButton(kIdFaster, 52, 2255, 2256, 2257, 2254, kTextTipFaster);
    const QRect e53 = Layout(53, L), e54 = Layout(54, L);
    gValueCaption_ = MakeStatic(QRect(e54.x(), e53.y(), e54.width(), e54.height()),
                                Text(kTextGValue), normalFont_, 0x999999, 0x464646, kCentre);
    speedCaption_ = MakeStatic(QRect(e53.x(), e54.y(), e53.width(), e53.height()), Text(kTextSpeed),
                               normalFont_, 0x999999, 0x464646, kCentre);

    // 8. The three sliders.
    const QRect seek = Layout(31, L);
    const QRect vol = Layout(32, L);
    MakeSlider(kIdSeekBar, seek, 2004, seek.width(), 0);
    MakeSlider(kIdVolume, vol, 2005, 99, settings_.volume)->setToolTip(Text(kTextTipVolume));
    MakeSlider(kIdBrightness, vol.translated(-132, 0), 2005, 99, settings_.brightness);

    // Hidden helpers: the row map list and the stop command.
    rowMap_ = new QListWidget(this);
    rowMap_->setObjectName(QStringLiteral("rowMap"));
    rowMap_->hide();
    stopButton_ = new QPushButton(this);
    stopButton_->setAutoDefault(false);
    stopButton_->hide();
    connect(stopButton_, &QPushButton::clicked, this, [this] { OnCommand(kIdStop); });

    // 9. Child windows; the main engine shows camera 1 in the video view and camera 2 in the
    // second-camera window.
    BuildChildWindows();

    // Timers.
    sliderRepaintTimer.setSingleShot(true);
    sliderRepaintTimer.setInterval(100);
    positionTimer.setInterval(1000);
    secondCameraTimer.setSingleShot(true);
    secondCameraTimer.setInterval(200);
    mapTimer.setInterval(1000);
    tripsTimer.setInterval(500);
    mapWaitTimer.setSingleShot(true);
    mapWaitTimer.setInterval(10000);
    connect(&mapWaitTimer, &QTimer::timeout, this, [this] { readyMapCount_ = 3; });
    printStepTimer.setSingleShot(true);
    printStepTimer.setInterval(100);
    printTimer.setSingleShot(true);
    // The frames are taken once playback is held; the map picture has its own wait for its
    // tiles in the next step, so a second here would only keep the user waiting.
    printTimer.setInterval(100);
    busyTimer.setSingleShot(true);
    connect(&busyTimer, &QTimer::timeout, this, [this] { controller_->setBusy(false); });
    WireController();

    // 10. Wait for the map pages at most 10 s.
    mapWaitTimer.start();

    // 11. Mode Empty.
    controller_->SetControlMode(ControlMode::kEmpty);
}

void CNuvoViewerDlg::ShowGaugeImage(int k) {
    k = std::clamp(k, 0, kGaugeImageCount - 1);
    gauge_[size_t(k)]->show();
    if (k != gaugeIndex_) gauge_[size_t(gaugeIndex_)]->hide();
    gaugeIndex_ = k;
}

void CNuvoViewerDlg::paintEvent(QPaintEvent*) {
    PaintSkinBackground(this, background_);
}

void CNuvoViewerDlg::focusInEvent(QFocusEvent* event) {
    QDialog::focusInEvent(event);
    rowMap_->setFocus();
}

void CNuvoViewerDlg::keyPressEvent(QKeyEvent* event) {
    // Enter, Escape and Space belong to playback; they never reach a default button or close
    // the window.
    if (controller_->Key(event->key())) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CNuvoViewerDlg::reject() {
    // Reached only by a close request from the desktop (Escape is taken above): the run ends
    // without saving the settings or removing the work files.
    QDialog::done(0);
}

}  // namespace nv
