// nuvoviewer: the desktop viewer.
//
//   nuvoviewer                    run the viewer
//   nuvoviewer --screenshot FILE  draw the main window in its initial look, save it as PNG, exit

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>
#include <cstdio>

#include "app/app_paths.h"
#include "app/instance_guard.h"
#include "ui/main_window/nuvo_viewer_dlg.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("NuvoViewer");
    QApplication::setApplicationVersion(NV_VERSION);

    QCommandLineParser parser;
    parser.setApplicationDescription("Viewer for two-camera car recorder recordings");
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption screenshot("screenshot",
                                  "Draw the main window in its initial look into FILE (PNG) "
                                  "and exit.",
                                  "FILE");
    parser.addOption(screenshot);
    parser.process(app);

    const nv::AppPaths paths = nv::AppPaths::FromEnvironment();

    if (parser.isSet(screenshot)) {
        // Needs no work folder and no guard: it only draws.
        nv::MainWindowOptions options;
        options.paths = paths;
        nv::CNuvoViewerDlg window(options);
        window.show();
        QApplication::processEvents();
        const QString file = parser.value(screenshot);
        if (!window.grab().save(file, "PNG")) {
            std::fprintf(stderr, "nuvoviewer: cannot write %s\n", qPrintable(file));
            return 1;
        }
        return 0;
    }

    std::string error;
    if (!nv::EnsurePrivateFolder(paths.workFolder, &error)) {
        std::fprintf(stderr, "nuvoviewer: cannot use the work folder %s\n", error.c_str());
        return 1;
    }
    // A second viewer leaves at once, without a window or a message.
    nv::InstanceGuard guard(paths.workFolder);
    if (!guard.tryAcquire()) return 0;

    nv::MainWindowOptions options;
    options.paths = paths;
    nv::CNuvoViewerDlg window(options);
    window.show();
    // The window closes itself through its exit command; the process ends with it.
    QObject::connect(&window, &QDialog::finished, &app, &QApplication::quit);
    return QApplication::exec();
}
