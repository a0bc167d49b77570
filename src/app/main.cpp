// nuvoviewer: the desktop viewer.

#include <QApplication>
#include <QLabel>
#include <cstdio>

#include "app/app_paths.h"
#include "app/instance_guard.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("NuvoViewer");
    QApplication::setApplicationVersion(NV_VERSION);

    const nv::AppPaths paths = nv::AppPaths::FromEnvironment();
    std::string error;
    if (!nv::EnsurePrivateFolder(paths.workFolder, &error)) {
        std::fprintf(stderr, "nuvoviewer: cannot use the work folder %s\n", error.c_str());
        return 1;
    }
    // A second viewer leaves at once, without a window or a message.
    nv::InstanceGuard guard(paths.workFolder);
    if (!guard.tryAcquire()) return 0;

    QLabel placeholder("NuvoViewer " NV_VERSION);
    placeholder.setWindowTitle("NuvoViewer");
    placeholder.resize(1024, 600);
    placeholder.setAlignment(Qt::AlignCenter);
    placeholder.show();
    return QApplication::exec();
}
