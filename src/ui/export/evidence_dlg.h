#pragma once
// CEvidenceDlg: the window that asks for an evidence package: the case text, how many minutes of
// recordings around the one under the playhead (or its whole trip), and the folder the package
// is made in. The main window makes the package with its progress box.

#include <optional>
#include <string>

#include "ui/export/form_window.h"

namespace nv {

class CSkinEdit;

struct EvidenceChoices {
    std::string caseText;
    int beforeMinutes = 2;
    int afterMinutes = 2;
    bool wholeTrip = false;
    std::string folder;  // the package's own folder is made inside
};

struct EvidenceContext {
    bool tripKnown = false;  // "Whole trip" is offered
    QString clip;            // the clip the package carries, when one is set ("0:04-0:09")
    std::string cardRoot;
    std::string settingsFile;  // [EVIDENCE] FOLDER is remembered
};

class CEvidenceDlg : public CFormWindow {
    Q_OBJECT
  public:
    enum Control : int { kIdCase = 10, kIdBefore, kIdAfter, kIdWholeTrip };
    CEvidenceDlg(QWidget* owner, const EvidenceContext& context);
    EvidenceChoices choices() const;
    CSkinEdit* field(int id) const;

  protected:
    bool Accept() override;

  private:
    EvidenceContext context_;
    CSkinEdit* caseText_ = nullptr;
    CSkinEdit* before_ = nullptr;
    CSkinEdit* after_ = nullptr;
};

std::optional<EvidenceChoices> RunEvidenceDialog(QWidget* owner, const EvidenceContext& context);

// A new folder for the package inside `folder`: "evidence_<recording>", with " (2)" and on
// when that exists.
std::string NewPackageFolder(const std::string& folder, const std::string& recordingName);

}  // namespace nv
