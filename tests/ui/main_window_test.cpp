// The main window as built: controls at their places with their faces, texts and states, the
// initial look in both languages, the window's own behaviour and the screenshot option.

#include <QListWidget>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "skin/color_tool_tip.h"
#include "skin/msg_box_dlg.h"
#include "skin/skin_button.h"
#include "skin/skin_edit.h"
#include "skin/skin_slider.h"
#include "skin/skin_static.h"
#include "support/temp_dir.h"
#include "ui/main_window/nuvo_viewer_dlg.h"

namespace nv {

namespace {

// Pictures go below NV_BINARY_DIR, or the temporary folder when that is not set. The names are
// fixed, so a new run replaces the pictures of the last one.
QString ShotPath(const QString& name) {
    const QString dir = qEnvironmentVariable("NV_BINARY_DIR", QDir::tempPath()) + "/screenshots";
    QDir().mkpath(dir);
    return dir + "/" + name;
}

// The settings file lies in the test's own folder. A test that wants start values writes that file
// before it builds the window. Language 0 is Korean and 1 is English.
MainWindowOptions Options(const test::TempDir& dir, int language) {
    MainWindowOptions o;
    o.paths = AppPaths::InFolder(dir.path());
    o.languageIndex = language;
    o.screenSize = QSize(1920, 1080);
    return o;
}

}  // namespace

// Each test builds its own window on an empty temporary folder, so the starting state is the same
// whatever ran before. No recording is opened in these tests: modes, gauge and sliders are set
// directly, which keeps the checks to the window itself.
class MainWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void initialStates();
    void placesAndFaces();
    void textsInBothLanguages_data();
    void textsInBothLanguages();
    void settingsGiveTheStartValues();
    void everyScreenGetsTheSameWindow();
    void cursorsAndGauge();
    void sliderToolTipsLook();
    void draggedByFreePointsAndLabels();
    void keysDoNotCloseAndExitAsks();
    void screenshotOption();
};

void MainWindowTest::initialStates() {
    test::TempDir dir;
    CNuvoViewerDlg w(Options(dir, 1));
    w.show();
    // isVisible() is true only when the parents are visible too, so the window has to be shown
    // before the table is compared.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    struct State {
        int id;
        bool visible;
        bool enabled;
    };
    // Visible and enabled are separate: Play is hidden but enabled, while Pause is visible but
    // disabled. Of the Play and Pause, Mute and Unmute, and two sort buttons, one of each pair
    // shows. Both User buttons are hidden at the start.
    const State states[] = {
        {kIdFolder, true, true},        {kIdMap, true, false},
        {kIdCapture, true, false},      {kIdPrint, true, false},
        {kIdFullScreen, true, false},   {kIdSettings, true, true},
        {kIdAbout, true, true},         {kIdMinimise, true, true},
        {kIdExit, true, true},          {kIdPrevFile, true, false},
        {kIdPrevBookmark, true, false}, {kIdStepBack, true, false},
        {kIdPlay, false, true},         {kIdPause, true, false},
        {kIdStepForward, true, false},  {kIdNextBookmark, true, false},
        {kIdNextFile, true, false},     {kIdMute, true, true},
        {kIdUnmute, false, true},       {kIdMemo, true, false},
        {kIdNormalShown, true, false},  {kIdNormalHidden, false, false},
        {kIdEventShown, true, false},   {kIdEventHidden, false, false},
        {kIdUserShown, false, false},   {kIdUserHidden, false, false},
        {kIdSortNewest, true, false},   {kIdSortOldest, false, false},
        {kIdSlower, true, false},       {kIdNormalSpeed, true, false},
        {kIdFaster, true, false},       {kIdTitle, true, true},
    };
    for (const State& s : states) {
        CxSkinButton* b = w.button(s.id);
        // A missing button ends the test here with its id, before the pointer is used. The
        // messages below name the id as well, since a failure inside a loop would not tell which
        // row it was.
        QVERIFY2(b, qPrintable(QString::number(s.id)));
        QVERIFY2(b->isVisible() == s.visible, qPrintable(QString("visible %1").arg(s.id)));
        QVERIFY2(b->isEnabled() == s.enabled, qPrintable(QString("enabled %1").arg(s.id)));
    }
    QCOMPARE(w.controlMode(), ControlMode::kEmpty);
    QVERIFY(!w.rowMap()->isVisible());
    for (int id : {kIdSeekBar, kIdVolume, kIdBrightness}) QVERIFY(w.slider(id)->isVisible());
    // Of these three timers only the map wait runs from the start. The other two stay idle while
    // nothing is open.
    QVERIFY(w.mapWaitTimer.isActive());
    QVERIFY(!w.positionTimer.isActive());
    QVERIFY(!w.mapTimer.isActive());

    // The map button comes alive with the first listed folder.
    w.SetControlMode(ControlMode::kListed);
    QVERIFY(w.button(kIdMap)->isEnabled());
    QVERIFY(w.button(kIdNormalShown)->isEnabled());
    QVERIFY(!w.button(kIdCapture)->isEnabled());
    // Set without a recording, so this shows what the mode alone enables. The bookmark button
    // needs flags besides the mode and stays disabled.
    w.SetControlMode(ControlMode::kPlaying);
    for (int id : {kIdCapture, kIdPrint, kIdFullScreen, kIdPause, kIdSlower, kIdNextFile}) {
        QVERIFY2(w.button(id)->isEnabled(), qPrintable(QString::number(id)));
    }
    QVERIFY(!w.button(kIdNextBookmark)->isEnabled());  // no bookmark flags yet
    // The picture is for looking at. The test checks only that it could be saved.
    QVERIFY(w.grab().save(ShotPath("main_playing_controls.png")));
}

void MainWindowTest::placesAndFaces() {
    test::TempDir dir;
    CNuvoViewerDlg w(Options(dir, 1));
    // Places are fixed when the window is built, so this test never shows it.
    QCOMPARE(w.size(), QSize(1024, 600));
    QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(w.windowTitle(), QString("NuvoViewer"));
    QVERIFY(!w.windowIcon().isNull());
    struct Place {
        int id;
        QRect rect;
    };
    // Rectangles are x, y, width and height inside the window. Play and Pause have the same one:
    // they take turns in one place, and showing one means hiding the other.
    const Place places[] = {
        {kIdFolder, {337, 6, 52, 25}},       {kIdPrint, {679, 6, 52, 25}},
        {kIdClipIn, {508, 6, 52, 25}},       {kIdEvidence, {736, 6, 52, 25}},
        {kIdAbout, {907, 6, 52, 25}},        {kIdExit, {986, 10, 24, 16}},
        {kIdPlay, {89, 573, 23, 16}},        {kIdPause, {89, 573, 23, 16}},
        {kIdMute, {688, 574, 23, 16}},       {kIdMemo, {990, 317, 24, 22}},
        {kIdNormalShown, {824, 40, 54, 23}}, {kIdEventHidden, {888, 40, 54, 23}},
        {kIdUserShown, {932, 40, 54, 23}},   {kIdSortOldest, {985, 41, 24, 22}},
        {kIdNormalSpeed, {34, 496, 30, 16}}, {kIdTitle, {142, 17, 180, 22}},
    };
    for (const Place& p : places) QCOMPARE(w.button(p.id)->geometry(), p.rect);
    QCOMPARE(w.slider(kIdSeekBar)->geometry(), QRect(90, 497, 720, 14));
    QCOMPARE(w.slider(kIdVolume)->geometry(), QRect(712, 575, 100, 14));
    QCOMPARE(w.slider(kIdBrightness)->geometry(), QRect(580, 575, 100, 14));
    QCOMPARE(w.memoDisplay()->geometry(), QRect(824, 343, 188, 47));
    QCOMPARE(w.speedLabel()->geometry(), QRect(887, 526, 63, 15));
    QCOMPARE(w.gValueCaption()->geometry(), QRect(8, 524, 51, 18));
    QCOMPARE(w.speedCaption()->geometry(), QRect(8, 544, 51, 18));
    // The gauge images lie on top of each other in one rectangle. Which one is seen depends on
    // visibility alone, as the gauge test checks.
    for (int k = 0; k < kGaugeImageCount; ++k) {
        QCOMPARE(w.gaugeImage(k)->geometry(), QRect(851, 418, 135, 112));
        QVERIFY(!w.gaugeImage(k)->isEnabled());
    }
    // Colours from the tables (written 0xBBGGRR there).
    QCOMPARE(w.speedLabel()->textColour(), QColor(255, 204, 0));
    QCOMPARE(w.button(kIdNormalSpeed)->activeTextColour(), QColor(0xE0, 0x86, 0x00));
    QCOMPARE(w.memoCaption()->backgroundColour(), QColor(47, 47, 47));
    QCOMPARE(w.positionLabel()->backgroundColour(), QColor(51, 51, 51));
}

// Qt Test runs textsInBothLanguages once for each row here. The column names and types must match
// the QFETCH lines there, or the fetch fails at run time.
void MainWindowTest::textsInBothLanguages_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("normalKind");
    QTest::addColumn<QString>("folderTip");
    QTest::addColumn<QString>("shot");
    QTest::newRow("Korean") << 0 << QString::fromUtf8("메모") << QString::fromUtf8("\u3000카메라 1")
                            << QString::fromUtf8("\u3000 상시") << QString::fromUtf8("폴더선택")
                            << "main_ko.png";
    QTest::newRow("English") << 1 << "Memo" << QString::fromUtf8("\u3000Camera 1")
                             << QString::fromUtf8("\u3000 Nor.") << "Select Folder"
                             << "main_en.png";
}

void MainWindowTest::textsInBothLanguages() {
    QFETCH(int, language);
    QFETCH(QString, memo);
    QFETCH(QString, title);
    QFETCH(QString, normalKind);
    QFETCH(QString, folderTip);
    QFETCH(QString, shot);
    test::TempDir dir;
    CNuvoViewerDlg w(Options(dir, language));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.memoCaption()->text(), memo);
    QCOMPARE(w.button(kIdTitle)->text(), title);
    QCOMPARE(w.button(kIdNormalShown)->text(), normalKind);
    QCOMPARE(w.button(kIdFolder)->toolTip(), folderTip);
    // The About button has no tool tip in either language.
    QVERIFY(w.button(kIdAbout)->toolTip().isEmpty());
    // From here to the empty labels the expected texts are the same in both languages. The blank
    // at the end of the distance and average values is part of the text.
    QCOMPARE(w.button(kIdNormalSpeed)->text(), QString("1x"));
    QCOMPARE(w.speedLabel()->text(), QString("0 km/h"));
    QCOMPARE(w.distanceValue()->text(), QString("0 km "));
    QCOMPARE(w.averageMaxValue()->text(), QString("0 / 0 km/h "));
    QVERIFY(w.positionLabel()->text().isEmpty());
    QVERIFY(w.fileNameLabel()->text().isEmpty());
    QVERIFY(w.memoDisplay()->text().isEmpty());
    // Every caption fits its control in the window's fonts.
    for (CSkinStatic* s : {w.memoCaption(), w.distanceCaption(), w.averageMaxCaption(),
                           w.gValueCaption(), w.speedCaption()}) {
        // Measured with the control's own font, so a longer translation or a wider font that would
        // be cut off fails here, with the caption as the message.
        QVERIFY2(QFontMetrics(s->font()).horizontalAdvance(s->text()) <= s->width(),
                 qPrintable(s->text()));
    }
    QVERIFY(w.grab().save(ShotPath(shot)));
}

void MainWindowTest::settingsGiveTheStartValues() {
    test::TempDir dir;
    const AppPaths paths = AppPaths::InFolder(dir.path());
    // Has to be written before the window is built, because the window takes its start values from
    // it. The values compared below are in place without showing the window.
    test::WriteFile(paths.settingsFile,
                    "[SYSTEM]\nVOLUME=20\nBRIGHT=70\nMIRROR_CAM1=1\nWEB=maker.example\n");
    MainWindowOptions o = Options(dir, 1);
    CNuvoViewerDlg w(o);
    // Volume and brightness are checked in the controller and again on the sliders, since a slider
    // left at its default would show a value that is not in use.
    QCOMPARE(w.controller().volume(), 20);
    QCOMPARE(w.controller().brightness(), 70);
    QCOMPARE(w.slider(kIdVolume)->GetSliderPosition(), 20);
    QCOMPARE(w.slider(kIdBrightness)->GetSliderPosition(), 70);
    QCOMPARE(w.slider(kIdSeekBar)->GetSliderPosition(), 0);
    // MIRROR_CAM1=1 puts the half-filled circle in front. Without it the title is only the wide
    // space and the camera text.
    QCOMPARE(w.button(kIdTitle)->text(), QString::fromUtf8("\u25D1\u3000Camera 1"));
    QCOMPARE(w.webAddress(), QString("maker.example"));
}

void MainWindowTest::everyScreenGetsTheSameWindow() {
    struct Screen {
        QSize size;
        int layout;
    };
    for (const Screen& s :
         {Screen{{800, 480}, 0}, Screen{{1024, 600}, 1}, Screen{{1920, 1080}, 2}}) {
        test::TempDir dir;
        MainWindowOptions o = Options(dir, 1);
        o.screenSize = s.size;
        CNuvoViewerDlg w(o);
        QCOMPARE(w.layoutIndex(), s.layout);
        // The screen size changes the layout index but not the window. It stays 1024 x 600 even on
        // the 800 x 480 screen, which is smaller than that.
        QCOMPARE(w.geometry(), QRect(0, 0, 1024, 600));
        QCOMPARE(w.button(kIdFolder)->geometry(), QRect(337, 6, 52, 25));
    }
}

void MainWindowTest::cursorsAndGauge() {
    test::TempDir dir;
    CNuvoViewerDlg w(Options(dir, 1));
    for (int id : {kIdNormalShown, kIdEventShown, kIdUserShown, kIdNormalHidden, kIdEventHidden,
                   kIdUserHidden}) {
        QCOMPARE(w.button(id)->cursor().shape(), Qt::PointingHandCursor);
    }
    for (int id : {kIdFolder, kIdMemo, kIdSortNewest, kIdPause, kIdTitle}) {
        // Asks whether the button has a cursor of its own. cursor() would not tell, because it
        // returns the parent's cursor when none is set.
        QVERIFY(!w.button(id)->testAttribute(Qt::WA_SetCursor));
    }
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Collects the index of every visible gauge image. Comparing the whole list shows that the
    // wanted image is visible and also that no other one is.
    auto shown = [&] {
        QList<int> v;
        for (int k = 0; k < kGaugeImageCount; ++k) {
            if (w.gaugeImage(k)->isVisible()) v << k;
        }
        return v;
    };
    QCOMPARE(shown(), QList<int>{0});
    w.ShowGaugeImage(3);
    QCOMPARE(shown(), QList<int>{3});
    QCOMPARE(w.gaugeIndex(), 3);
    // Going back to the empty mode also resets the gauge, here from image 3 to image 0.
    w.SetControlMode(ControlMode::kEmpty);
    QCOMPARE(shown(), QList<int>{0});
}

void MainWindowTest::sliderToolTipsLook() {
    test::TempDir dir;
    CNuvoViewerDlg w(Options(dir, 1));
    const struct {
        CColorToolTip* tip;
        QSize size;
    } tips[] = {{w.positionToolTip(), {46, 20}},
                {w.volumeToolTip(), {20, 20}},
                {w.brightnessToolTip(), {30, 20}}};
    for (const auto& t : tips) {
        QCOMPARE(t.tip->size(), t.size);
        QCOMPARE(t.tip->displayTime(), 500);
        // The text is empty so that the pixel in the middle is plain background and not part of a
        // letter.
        t.tip->ShowToolTip(QString(), 200, 200);
        const QImage look = t.tip->grab().toImage();
        // White text on 0x333333 in the tool tip's own (default) frame colour.
        QCOMPARE(QColor(look.pixel(0, 0)), QColor(155, 110, 53));
        // The last pixel is at size minus one: for the 46 x 20 tip the far corner is (45, 19) and
        // the middle is (23, 10). Two opposite corners touch all four sides of the frame.
        QCOMPARE(QColor(look.pixel(t.size.width() - 1, t.size.height() - 1)), QColor(155, 110, 53));
        QCOMPARE(QColor(look.pixel(t.size.width() / 2, t.size.height() / 2)), QColor(51, 51, 51));
        t.tip->HideToolTip();
    }
}

// Without the desktop's own window move (offscreen), the window follows the pointer itself.
void MainWindowTest::draggedByFreePointsAndLabels() {
    test::TempDir dir;
    CNuvoViewerDlg w(Options(dir, 1));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Drags from a point of the target and returns how far the window moved. The press goes to the
    // target, but the move and the release go to the window, which does the following even when
    // the drag began on a label.
    auto dragFrom = [&](QWidget* target, QPoint local, QPoint by) {
        const QPoint start = w.pos();
        QCursor::setPos(target->mapToGlobal(local));
        QTest::mousePress(target, Qt::LeftButton, {}, local);
        // The pointer itself has to move, because the window follows it and not only the event's
        // position. The target is mapped while the window is still at its old place, so the
        // distance is exactly the one asked for.
        QCursor::setPos(target->mapToGlobal(local) + by);
        QMouseEvent move(QEvent::MouseMove, QPointF(local + by), QPointF(local + by), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(&w, &move);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(local + by), QPointF(local + by),
                       Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(&w, &up);
        return w.pos() - start;
    };
    QCOMPARE(dragFrom(&w, QPoint(400, 250), QPoint(30, 20)), QPoint(30, 20));  // the video area
    // A press on the caption has to reach the window for this to move. The negative x also covers
    // a drag to the left.
    QCOMPARE(dragFrom(w.memoCaption(), QPoint(10, 10), QPoint(-12, 7)), QPoint(-12, 7));
    // A button takes its click instead (the folder browser is answered with a cancel).
    w.folderBrowser = [](const std::string&) { return std::optional<std::string>(); };
    const QPoint before = w.pos();
    QTest::mouseClick(w.button(kIdFolder), Qt::LeftButton);
    QCOMPARE(w.pos(), before);
}

void MainWindowTest::keysDoNotCloseAndExitAsks() {
    test::TempDir dir;
    const AppPaths paths = AppPaths::InFolder(dir.path());
    // Stands in for a map page left from the run, so that its removal on exit can be seen.
    test::WriteFile(paths.workFolder + "_map.html", "x");
    CNuvoViewerDlg w(Options(dir, 1));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Watches the first window through keys, No and Yes. The single count at the end therefore
    // also shows that the keys and the No did not finish it.
    QSignalSpy finished(&w, &QDialog::finished);
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Space}) QTest::keyClick(&w, key);
    QVERIFY(w.isVisible());

    // Has to be called before the exit click, which blocks while the box is open. The zero timer
    // fires once the box runs its event loop. The button id is captured by value because the
    // lambda runs after answer() has returned.
    auto answer = [](int which) {
        QTimer::singleShot(0, [which] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<CMsgBoxDlg*>(top);
                if (!box || !box->isVisible()) continue;
                QCOMPARE(box->message, QString("Exit NuvoViewer ?"));
                box->button(which)->click();
            }
        });
    };
    answer(CMsgBoxDlg::kRightId);  // No
    w.button(kIdExit)->click();
    QVERIFY(w.isVisible());
    // After a No the window must be usable again, and nothing may have been saved yet.
    QVERIFY(w.isEnabled());
    QVERIFY(!QFile::exists(QString::fromStdString(paths.settingsFile)));

    // The two steps of a drag done by hand: the slider is placed, then the controller is told that
    // it was released. The value 33 has to turn up in the saved file.
    w.slider(kIdVolume)->SetSliderPosition(33);
    w.controller().SliderReleased(kIdVolume);
    answer(CMsgBoxDlg::kLeftId);  // Yes
    w.button(kIdExit)->click();
    QCOMPARE(finished.count(), 1);
    QVERIFY(!QFile::exists(QString::fromStdString(paths.workFolder + "_map.html")));
    const ViewerSettings saved = ReadSettings(paths.settingsFile);
    QCOMPARE(saved.volume, 33);

    // The desktop's close request ends the run without saving.
    test::TempDir other;
    // A folder of its own is needed here, since the first one now holds a settings file and would
    // hide the difference.
    CNuvoViewerDlg second(Options(other, 1));
    second.show();
    QSignalSpy ended(&second, &QDialog::finished);
    // Changes a value first, so that there is something that saving would have written.
    second.slider(kIdVolume)->SetSliderPosition(12);
    second.controller().SliderReleased(kIdVolume);
    // No answer is prepared, because this way of closing asks no question.
    second.close();
    QCOMPARE(ended.count(), 1);
    QVERIFY(!QFile::exists(QString::fromStdString(AppPaths::InFolder(other.path()).settingsFile)));
}

void MainWindowTest::screenshotOption() {
    test::TempDir dir;
    const QString file = QString::fromStdString(dir / "shot.png");
    QProcess viewer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keeps the started program away from the settings of whoever runs the tests. The variable has
    // to be in the environment before the start.
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir / "config"));
    // Lets the program draw its window on a machine without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    viewer.setProcessEnvironment(env);
    viewer.start(NV_VIEWER, {"--screenshot", file});
    // The exit code and the picture mean something only after the program has ended. The long
    // limit is for slow machines.
    QVERIFY(viewer.waitForFinished(60000));
    QCOMPARE(viewer.exitCode(), 0);
    const QImage shot(file);
    // A missing or unreadable picture gives an empty QImage, which fails here before a pixel is
    // read.
    QCOMPARE(shot.size(), QSize(1024, 600));
    // The background is there: the top bar is not the video area's black.
    QVERIFY(shot.pixel(300, 5) != qRgb(0, 0, 0));
}

}  // namespace nv

// Supplies main() with a QApplication, which the widgets need, and runs the private slots as
// tests.
QTEST_MAIN(nv::MainWindowTest)
#include "main_window_test.moc"
