// The main window's part in recovering a recording cut short by a power loss: the question, the
// progress box while the copy is written, and why it could not be.

#include <QString>

#include "base/ui_text.h"
#include "recovery/recovery.h"
#include "skin/msg_box_dlg.h"
#include "skin/progress_dlg.h"
#include "ui/main_window/nuvo_viewer_dlg.h"

namespace nv {

// Asks, runs RecoverEntry under a progress box and reports the outcome. An entry outside the
// catalogue or any answer but 1 returns false before anything is written. A cancelled run shows no
// warning; otherwise a failure shows the first failed result's message.
bool CNuvoViewerDlg::OfferRecovery(int entry) {
    const PlaybackController& c = *controller_;
    if (entry < 0 || entry >= int(c.catalogue().size())) return false;
    if (Ask(kMsgYesNo, kTextRecoverAsk) != 1) return false;
    std::vector<RecoveryResult> results;
    const std::string root = c.recordingsRoot();
    const std::vector<RecordingEntry> catalogue = c.catalogue();
    bool cancelled = false;
    RunWithProgress(this, Text(kTextRecovering), [&](const ProgressReport& report) {
        results = RecoverEntry(
            root, catalogue, std::size_t(entry), {}, [&](std::int64_t done, std::int64_t total) {
                // An unknown total gives -1 instead of dividing by zero; 2,500,000 of 10,000,000
                // gives 0.25 and "2 / 10 MB".
                const double f = total > 0 ? double(done) / double(total) : -1;
                const QString detail =
                    QStringLiteral("%1 / %2 MB").arg(done / 1000000).arg(total / 1000000);
                if (!report(f, detail)) {
                    cancelled = true;
                    return false;
                }
                return true;
            });
    });
    // No results count as failure, and one failed result makes the whole answer false.
    bool ok = !results.empty();
    QString why;
    for (const RecoveryResult& r : results) {
        ok = ok && r.ok;
        if (!r.ok && why.isEmpty()) why = QString::fromStdString(r.message);
    }
    if (!ok && !cancelled) {
        ShowMessageBox(this, kMsgWarning,
                       why.isEmpty() ? Text(kTextRecoverFailed)
                                     : Text(kTextRecoverFailed) + QLatin1Char(' ') + why);
    }
    return ok;
}

}  // namespace nv
