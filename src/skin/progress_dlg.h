#pragma once
// CProgressDlg: the skinned box of a long job (recovering a recording, exporting a clip, making
// an evidence package): what is being done, a bar, a line of detail (time or bytes left) and
// Cancel. RunWithProgress runs a job on a worker thread while the box shows.

#include <QDialog>
#include <QImage>
#include <atomic>
#include <functional>

namespace nv {

class CSkinStatic;
class CxSkinButton;
class WindowMover;

class CProgressDlg : public QDialog {
    Q_OBJECT
  public:
    CProgressDlg(QWidget* owner, const QString& title);
    // fraction 0 to 1 (below 0: not known yet); detail under the bar.
    void SetProgress(double fraction, const QString& detail);
    double fraction() const { return fraction_; }
    QString detail() const;
    // Set by Cancel (or Esc), read by the job's thread.
    const std::atomic<bool>& cancelFlag() const { return cancelled_; }
    bool cancelled() const { return cancelled_.load(); }
    CxSkinButton* cancelButton() const { return cancel_; }

  signals:
    void cancelRequested();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

  private:
    QWidget* owner_;
    QImage background_;
    CSkinStatic* title_;
    CSkinStatic* detail_;
    CxSkinButton* cancel_;
    WindowMover* mover_;
    QRect bar_;
    double fraction_ = -1;
    std::atomic<bool> cancelled_{false};
};

// What a job tells the box: fraction and detail; false when the user cancelled (the job then
// stops and cleans up as it would on an error).
using ProgressReport = std::function<bool(double fraction, const QString& detail)>;

// Shows a modal progress box over owner and runs job on a worker thread until it returns; the
// box closes then. Reports are passed to the box on the user-interface thread.
void RunWithProgress(QWidget* owner, const QString& title,
                     const std::function<void(const ProgressReport& report)>& job);

}  // namespace nv
