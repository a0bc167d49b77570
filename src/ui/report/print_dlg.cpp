#include "ui/report/print_dlg.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "maps/local_scheme.h"
#include "report/report_writer.h"
#include "skin/skin_window.h"
#include "ui/maps/web_page.h"

namespace nv {

namespace {

// The report and its pictures through the program's scheme, with local file access off.
QUrl ServeReport(QWebEnginePage* page, const QString& htmlPath) {
    UseLocalScheme(page);
    const QFileInfo file(htmlPath);
    ServeLocalFolder(LocalHost::kReport, file.absolutePath().toStdString(), LocalFiles::kNamed,
                     ReportFileNames());
    return LocalUrl(LocalHost::kReport, file.absoluteFilePath());
}

}  // namespace

// A tiny top-level window without a Qt parent, as the map windows (maps/map_dlg.cpp): a browser
// inside the main window would make it draw through OpenGL and wipe the map windows on X.
CPrintDlg::CPrintDlg(QWidget* mainWindow)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::WindowTransparentForInput),
      mainWindow_(mainWindow) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    KeepAboveOwner(this, mainWindow);
    setGeometry(0, 0, 1, 1);
    view_ = new QWebEngineView(this);
    view_->setGeometry(0, 0, 1, 1);
    previewTimer_.setSingleShot(true);
    // The page's load ends after its pictures have loaded: the preview can start at once.
    previewTimer_.setInterval(0);
    connect(view_, &QWebEngineView::loadFinished, this, [this](bool) { previewTimer_.start(); });
    connect(&previewTimer_, &QTimer::timeout, this, [this] {
        if (preview) {
            preview(view_);
        } else {
            RunPrintPreview(view_, mainWindow_, makeEvidence, evidenceText);
        }
        emit previewShown();
    });
}

void CPrintDlg::ShowReport(const QString& htmlPath) {
    show();
    view_->load(ServeReport(view_->page(), htmlPath));
}

void RunPrintPreview(QWebEngineView* view, QWidget* parent, const std::function<void()>& extra,
                     const QString& extraText) {
    QPrinter printer(QPrinter::HighResolution);
    // The page reaches the printer as pictures at its resolution: at 1200 dpi the preview took
    // seven seconds to show; 300 dpi prints the report's pictures and text as sharply.
    printer.setResolution(kReportPrintDpi);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPrintPreviewDialog dialog(&printer, parent);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, view, [view](QPrinter* p) {
        // The page prints asynchronously; the preview needs its pages now.
        QEventLoop loop;
        QObject::connect(view, &QWebEngineView::printFinished, &loop, &QEventLoop::quit);
        view->print(p);
        loop.exec();
    });
    bool extraChosen = false;
    if (extra) {
        if (auto* bar = dialog.findChild<QToolBar*>()) {
            bar->addSeparator();
            QAction* action = bar->addAction(extraText);
            QObject::connect(action, &QAction::triggered, &dialog, [&] {
                extraChosen = true;
                dialog.reject();
            });
        }
    }
    dialog.exec();
    if (extraChosen) extra();
}

bool RenderReportPdf(const QString& htmlPath, const QString& pdfPath, QString* error,
                     int timeoutMs) {
    QWebEnginePage page;
    QEventLoop loop;
    bool loaded = false;
    QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, [&](bool ok) {
        loaded = ok;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    page.load(ServeReport(&page, htmlPath));
    loop.exec();
    if (!loaded) {
        if (error) *error = QStringLiteral("the report did not load");
        return false;
    }
    bool printed = false;
    const QString temp = pdfPath + QStringLiteral(".part");
    QObject::connect(&page, &QWebEnginePage::pdfPrintingFinished, &loop,
                     [&](const QString&, bool ok) {
                         printed = ok;
                         loop.quit();
                     });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    page.printToPdf(temp, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(10, 10, 10, 10)));
    loop.exec();
    if (!printed) {
        QFile::remove(temp);
        if (error) *error = QStringLiteral("cannot write %1").arg(pdfPath);
        return false;
    }
    QFile::remove(pdfPath);
    if (!QFile::rename(temp, pdfPath)) {
        QFile::remove(temp);
        if (error) *error = QStringLiteral("cannot write %1").arg(pdfPath);
        return false;
    }
    QFile::setPermissions(pdfPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return true;
}

}  // namespace nv
