#pragma once
// CPrintDlg: the tiny browser that loads the written report and opens the print preview on it,
// from which the user prints or saves a PDF. RenderReportPdf renders the same report straight to
// a PDF file.

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

class QWebEngineView;

namespace nv {

class CPrintDlg : public QWidget {
    Q_OBJECT
  public:
    explicit CPrintDlg(QWidget* mainWindow);

    // Loads the report; half a second after it finished loading, the preview opens.
    void ShowReport(const QString& htmlPath);
    QWebEngineView* view() const { return view_; }
    // Opens the print preview of the loaded report (a QPrintPreviewDialog by default; tests
    // replace it).
    std::function<void(QWebEngineView* view)> preview;
    // The preview's own entry for an evidence package of the moment; none when empty. Called
    // once the preview has closed.
    std::function<void()> makeEvidence;
    QString evidenceText;

  signals:
    void previewShown();

  private:
    QWebEngineView* view_;
    QPointer<QWidget> mainWindow_;
    QTimer previewTimer_;
};

// Resolution the report is printed and previewed at.
inline constexpr int kReportPrintDpi = 300;

// Opens the print preview on a loaded report view. With `extra`, its tool bar has one more
// entry (`extraText`) that closes the preview and then calls `extra`.
void RunPrintPreview(QWebEngineView* view, QWidget* parent, const std::function<void()>& extra = {},
                     const QString& extraText = {});

// Renders a report file to PDF through the browser engine (A4 portrait). Waits at most
// timeoutMs. Returns false with a reason.
bool RenderReportPdf(const QString& htmlPath, const QString& pdfPath, QString* error,
                     int timeoutMs = 30000);

}  // namespace nv
