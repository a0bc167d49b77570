// nuvoviewer: the desktop viewer. Its options are in viewer_options.cpp, with their help and
// manual page.

#include <unistd.h>
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "app/viewer_options.h"
#include "base/app_paths.h"
#include "base/instance_channel.h"
#include "base/instance_guard.h"
#include "base/startup.h"
#include "report/report_job.h"
#include "skin/msg_box_dlg.h"
#include "ui/fullscreen/video2_dlg.h"
#include "ui/main_window/nuvo_viewer_dlg.h"
#include "ui/maps/web_page.h"
#include "ui/recordings/load_rec_dlg.h"
#include "ui/report/capture_map_dlg.h"
#include "ui/report/print_dlg.h"
#include "ui/video/vst_video_view.h"

namespace {

Q_LOGGING_CATEGORY(lcStall, "nuvoviewer.ui.stall", QtWarningMsg)

// Logs each time the window thread was held over 50 ms (a 10 ms tick that came that much late),
// when the category's info messages are on; costs nothing otherwise.
void WatchWindowThread(QObject* owner) {
    if (!lcStall().isInfoEnabled()) return;
    auto* tick = new QTimer(owner);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    tick->setTimerType(Qt::PreciseTimer);
    QObject::connect(tick, &QTimer::timeout, owner, [since] {
        const qint64 held = since->restart() - 10;
        if (held > 50) qCInfo(lcStall, "window thread held %lld ms", static_cast<long long>(held));
    });
    tick->start(10);
}

// Every shown window of the viewer at its place, over black, on one picture; `extra` is a
// message or loading window shown over them.
bool SaveScreenshot(const nv::CNuvoViewerDlg& window, const QString& file,
                    QWidget* extra = nullptr) {
    QList<QWidget*> windows = window.VisibleWindows();
    if (extra) windows << extra;
    QRect box;
    for (QWidget* w : windows) box |= QRect(w->pos(), w->size());
    QImage shot(box.size(), QImage::Format_RGB32);
    shot.fill(Qt::black);
    QPainter p(&shot);
    for (QWidget* w : windows) p.drawPixmap(w->pos() - box.topLeft(), w->grab());
    p.end();
    return shot.save(file, "PNG");
}

// Waits, handling events, until done() holds or the time is up.
bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// A run that only writes files keeps stderr to the program's own lines: Qt's notes about the
// environment (a missing XDG_RUNTIME_DIR, fonts) mean nothing to its caller.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
}

bool HasArgument(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) return true;
    }
    return false;
}

int FindRow(nv::PlaybackController& c, const QString& baseName) {
    const auto& rows = c.rowMap();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (QString::fromStdString(c.catalogue()[size_t(rows[i])].baseName) == baseName) {
            return int(i);
        }
    }
    return -1;
}

// A later start's request: the viewer comes to the front, and opens what it names once no
// window of its own waits for the user (a message box, the configuration window).
void HandOver(nv::CNuvoViewerDlg& window, const nv::OpenRequest& r);

// Opens what a command line names, at start or handed over by a later start: a file plays by
// itself, a folder loads, --play opens its row and --start seeks. True when a recording plays.
bool OpenRequested(nv::CNuvoViewerDlg& window, const nv::OpenRequest& r) {
    nv::PlaybackController& c = window.controller();
    if (r.largeMap) c.setMapSize("1");
    const bool singleFile = !r.target.isEmpty() && QFileInfo(r.target).isFile();
    bool playing = false;
    if (singleFile) {
        if (!c.OpenFile(r.target.toStdString())) {
            std::fprintf(stderr, "nuvoviewer: cannot play %s\n", qPrintable(r.target));
        }
        playing = c.recordingOpen();
        if (!r.play.isEmpty() && FindRow(c, r.play) < 0) {
            std::fprintf(stderr, "nuvoviewer: %s is not listed\n", qPrintable(r.play));
        }
        if (playing && r.start >= 0) c.SeekFromBar(r.start);
        return playing;
    }
    if (!r.target.isEmpty()) {
        const QFileInfo target(r.target);
        if (!target.isDir()) {
            std::fprintf(
                stderr, "nuvoviewer: %s: %s\n", qPrintable(r.target),
                target.exists() ? "not a folder or a regular file" : "no such file or folder");
        }
        c.LoadFolder(r.target.toStdString());
    }
    if (!r.play.isEmpty()) {
        // With trips listed the recording plays as part of its trip, from its start.
        int entry = -1;
        for (std::size_t i = 0; i < c.catalogue().size() && entry < 0; ++i) {
            if (QString::fromStdString(c.catalogue()[i].baseName) == r.play) entry = int(i);
        }
        if (entry < 0 || !c.OpenEntry(entry)) {
            std::fprintf(stderr, "nuvoviewer: %s is not listed\n", qPrintable(r.play));
        } else {
            playing = c.recordingOpen();
            if (playing && r.start >= 0) c.SeekFromBar(c.PlayingSecondOfRecording(r.start));
        }
    }
    return playing;
}

void HandOver(nv::CNuvoViewerDlg& window, const nv::OpenRequest& r) {
    if (window.isMinimized()) window.showNormal();
    window.raise();
    window.activateWindow();
    if (r.target.isEmpty() && r.play.isEmpty()) return;
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(500, &window, [&window, r] { HandOver(window, r); });
        return;
    }
    OpenRequested(window, r);
}

}  // namespace

int main(int argc, char** argv) {
    QCommandLineParser parser;
    nv::AddViewerOptions(parser);
    {
        // Help, version and the manual page need no display: answered before the application
        // starts. Errors in the command line wait for process() below.
        QStringList arguments;
        for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
        parser.parse(arguments);
        std::string text;
        if (parser.isSet("help")) {
            text = nv::ViewerHelp();
        } else if (parser.isSet("version")) {
            text = "nuvoviewer " NV_VERSION "\n";
        } else if (parser.isSet("manpage")) {
            text = nv::ViewerManPage(NV_VERSION);
        }
        if (!text.empty()) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
    }
    // FFmpeg's own log lines mean nothing to a user; failures reach the windows.
    av_log_set_level(AV_LOG_QUIET);
    // The browser engine refuses to start its sandbox for root and would end the process; run as
    // root (a test machine, a kiosk) it goes without.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    if (nv::PreferX11(
            qgetenv("WAYLAND_DISPLAY").toStdString(), qgetenv("DISPLAY").toStdString(),
            qgetenv("QT_QPA_PLATFORM").toStdString(),
            HasArgument(argc, argv, "-platform") || HasArgument(argc, argv, "--platform"))) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    if (HasArgument(argc, argv, "--report") || HasArgument(argc, argv, "-report")) {
        qInstallMessageHandler(QuietQtMessages);
    }
    // Drawn in software unless the user chose otherwise: an OpenGL-composed window costs a
    // rasteriser thread pool and a shader compiler in memory on a machine without a graphics
    // card, and the pages need none of it. With OpenGL, the browser engine shares its drawing
    // contexts with the windows.
    const nv::DrawingSetup drawing = nv::ChooseDrawingSetup(
        [](const char* name) { return qEnvironmentVariable(name).toStdString(); });
    for (const auto& [name, value] : drawing.set) qputenv(name.c_str(), value.c_str());
    if (drawing.shareOpenGl) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The map and report pages come through the program's own scheme, known before the app.
    nv::RegisterLocalScheme();
    QApplication app(argc, argv);
    QApplication::setApplicationName("NuvoViewer");
    QApplication::setApplicationVersion(NV_VERSION);
    // The desktop entry's name: how a Wayland session ties the windows to the entry's icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.nuvoviewer.NuvoViewer"));

    parser.process(app);

    if (parser.isSet("report")) {
        const QStringList rest = parser.positionalArguments();
        bool ok = false;
        const int second = rest.value(0).toInt(&ok);
        if (rest.size() != 2 || !ok) {
            std::fprintf(stderr, "nuvoviewer: usage: --report FILE SECOND OUTDIR\n");
            return 2;
        }
        const QString lang = parser.value("language");
        if (!lang.isEmpty() && lang != "en" && lang != "ko") {
            std::fprintf(stderr, "nuvoviewer: --language takes en or ko\n");
            return 2;
        }
        nv::ReportJob job;
        job.recording = parser.value("report");
        job.second = second;
        job.outFolder = rest.value(1);
        if (parser.isSet("memo")) job.memo = parser.value("memo");
        const std::string settingsFile = nv::AppPaths::FromEnvironment().settingsFile;
        // The viewer's own language unless one is asked for.
        job.languageIndex = lang == "ko"   ? 0
                            : lang == "en" ? 1
                                           : (nv::SystemLanguageIndex(settingsFile) == 0 ? 0 : 1);
        job.pdf = parser.value("pdf");
        job.mapPicture = [&job, settingsFile](double latitude, double longitude,
                                              const std::vector<nv::TrackPoint>& track) {
            return nv::MapPictureAt(nv::MapState{}, job.languageIndex, settingsFile, latitude,
                                    longitude, track);
        };
        job.renderPdf = [](const QString& html, const QString& pdf, QString* error) {
            return nv::RenderReportPdf(html, pdf, error);
        };
        return nv::RunReportJob(job);
    }

    const QStringList args = parser.positionalArguments();
    if (args.size() > 1) {
        std::fprintf(stderr, "nuvoviewer: one folder or file at most\n");
        return 2;
    }
    const QString folder = args.value(0);
    // A file given by a file manager or a desktop entry plays by itself at once.
    const bool singleFile = !folder.isEmpty() && QFileInfo(folder).isFile();
    if (parser.isSet("play") && folder.isEmpty()) {
        std::fprintf(stderr, "nuvoviewer: --play needs a FOLDER\n");
        return 2;
    }
    int startSecond = 0;
    if (parser.isSet("start")) {
        bool ok = false;
        startSecond = parser.value("start").toInt(&ok);
        if (!ok || startSecond < 0 || !(parser.isSet("play") || singleFile)) {
            std::fprintf(stderr,
                         "nuvoviewer: --start takes a second (0 or more) with --play or a FILE\n");
            return 2;
        }
    }
    const bool shooting = parser.isSet("screenshot");

    const nv::AppPaths paths = nv::AppPaths::FromEnvironment();
    std::string error;
    // A screenshot run writes the map files there too: the same refusal.
    if (!nv::EnsurePrivateFolder(paths.workFolder, &error)) {
        std::fprintf(stderr, "nuvoviewer: cannot use the work folder %s\n", error.c_str());
        return 1;
    }
    nv::OpenRequest request;
    if (!folder.isEmpty()) request.target = QFileInfo(folder).absoluteFilePath();
    request.play = parser.value("play");
    request.start = parser.isSet("start") ? startSecond : -1;
    request.largeMap = parser.isSet("large-map");
    // A second viewer hands what it was given to the running one, which opens it and comes to
    // the front, and leaves without a window. A screenshot run only draws: no guard.
    nv::InstanceGuard guard(paths.workFolder);
    if (!shooting && !guard.tryAcquire()) {
        if (!nv::InstanceChannel::Send(paths.workFolder, request)) {
            std::fprintf(stderr, "nuvoviewer: another viewer is running but did not answer\n");
            return 1;
        }
        return 0;
    }

    nv::MainWindowOptions options;
    options.paths = paths;
    nv::CNuvoViewerDlg window(options);
    if (parser.isSet("read-only")) window.controller().SetReadOnly(true);
    window.show();
    WatchWindowThread(&window);
    QObject::connect(&window, &QDialog::finished, &app, &QApplication::quit);

    int status = 0;
    // A start-up that ends in a message ("Loading Error.", "No Record") waits for the user; the
    // screenshot takes the message with the viewer behind it and answers it.
    bool shot = false;
    QTimer answerer;
    if (shooting) {
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<nv::CMsgBoxDlg*>(top);
                auto* loading = qobject_cast<nv::CLoadRecDlg*>(top);
                if (!top->isVisible() || !(box || (loading && loading->keysEnabled()))) continue;
                if (!shot && !SaveScreenshot(window, parser.value("screenshot"), top)) status = 1;
                shot = true;
                static_cast<QDialog*>(top)->done(2);
                return;
            }
        });
        answerer.start(200);
    }
    nv::InstanceChannel channel(paths.workFolder);
    if (!shooting) {
        if (!channel.Listen()) {
            std::fprintf(stderr, "nuvoviewer: later starts cannot reach this viewer: %s\n",
                         qPrintable(channel.socketPath()));
        }
        QObject::connect(&channel, &nv::InstanceChannel::requested, &window,
                         [&window](const nv::OpenRequest& r) { HandOver(window, r); });
    }
    auto startUp = [&] {
        nv::PlaybackController& c = window.controller();
        const bool playing = OpenRequested(window, request);
        if (!shooting) return;
        if (playing) {
            // Every shown camera has drawn a picture of the start second: camera 1 one handed over
            // after the seek, camera 2 one since its window came up (it decodes nothing before).
            const std::int64_t target = std::int64_t(c.currentSec()) * 10'000'000;
            const std::int64_t end = window.mainEngine().GetDurationMs() * 10'000;
            const int firstBefore = window.videoView()->PresentedFrames();
            // The engine holds the start second: on a loaded machine the wait could outlast a
            // short recording, and the shot would show the next one. The controller still
            // plays, so the windows look as they do while playing.
            window.mainEngine().Pause();
            window.mainEngine().SeekTo(target);
            nv::CVstVideoView* second = window.secondCameraWindow()->videoView();
            WaitFor(
                [&] {
                    const std::int64_t at = window.mainEngine().GetPosition();
                    return at >= target &&
                           (window.videoView()->PresentedFrames() > firstBefore || at >= end) &&
                           !window.videoView()->CurrentImage().isNull() &&
                           (c.videoCount() < 2 || (window.secondCameraWindow()->isVisible() &&
                                                   second->PresentedFrames() > 0));
                },
                20000);
            WaitFor([] { return false; }, 300);  // the last pictures reach the screen
            // One position update, so the speed and the gauge show the second too.
            c.Timer(nv::kTimerPosition);
            // The maps stay at that second while their pages finish.
            window.mapTimer.stop();
            c.Timer(nv::kTimerMap);
        } else {
            QApplication::processEvents();
        }
        // Shown map pages ready with their visible tiles loaded (or failed), at most 10 s.
        if (WaitFor([&] { return window.MapPagesSettled(); }, 10000)) {
            WaitFor([] { return false; }, 300);  // the tiles reach the screen
        }
        if (!shot && !SaveScreenshot(window, parser.value("screenshot"))) status = 1;
        if (status != 0) {
            std::fprintf(stderr, "nuvoviewer: cannot write %s\n",
                         qPrintable(parser.value("screenshot")));
        }
        window.mainEngine().Stop();
        QApplication::exit(status);
    };
    QTimer::singleShot(0, &window, startUp);
    const int result = QApplication::exec();
    return shooting ? status : result;
}
