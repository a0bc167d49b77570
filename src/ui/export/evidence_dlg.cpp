#include "ui/export/evidence_dlg.h"

#include <QDir>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStandardPaths>
#include <filesystem>

#include "base/ini_file.h"
#include "base/ui_text.h"
#include "evidence/card_volume.h"
#include "skin/msg_box_dlg.h"
#include "skin/skin_button.h"
#include "skin/skin_edit.h"
#include "skin/skin_window.h"

namespace nv {

namespace {

constexpr const char* kSection = "EVIDENCE";
constexpr int kBackground = 2507;
constexpr int kMaxMinutes = 600;
const QColor kFieldText(220, 220, 220);
const QColor kFieldBack(16, 16, 16);

int Minutes(const QString& text, int fallback) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::clamp(v, 0, kMaxMinutes) : fallback;
}

}  // namespace

CEvidenceDlg::CEvidenceDlg(QWidget* owner, const EvidenceContext& context)
    : CFormWindow(owner, kBackground, TextOf(kTextEvidence, OwnerLanguageIndex(owner)),
                  TextOf(kTextOk, OwnerLanguageIndex(owner))),
      context_(context) {
    const int x0 = kFieldsLeft;
    int y = 40;
    AddLabel(y, Text(kTextCase));
    caseText_ = new CSkinEdit(this, kIdCase);
    caseText_->SetEditStyle(CSkinEdit::kEditMultiLine | CSkinEdit::kEditWantReturn |
                            CSkinEdit::kEditAutoVScroll);
    caseText_->SetEditFont(15, false);
    caseText_->SetEditColours(kFieldText, kFieldBack);
    caseText_->setGeometry(x0, y, width() - x0 - kLeft, 64);

    y += 78;
    AddLabel(y, Text(kTextMinutesAround));
    auto minutesField = [&](int id, int x) {
        auto* e = new CSkinEdit(this, id);
        e->SetEditStyle(CSkinEdit::kEditCentre);
        e->SetEditFont(15, false);
        e->SetEditColours(kFieldText, kFieldBack);
        e->setGeometry(x, y, 40, 20);
        e->setText(QStringLiteral("2"));
        if (auto* line = qobject_cast<QLineEdit*>(e->field())) {
            line->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]{0,3}")), line));
        }
        return e;
    };
    before_ = minutesField(kIdBefore, x0);
    AddValue(y, x0 + 44, 14, QStringLiteral("/"));
    after_ = minutesField(kIdAfter, x0 + 58);
    AddCheck(kIdWholeTrip, x0 + 2 * 67 + 2, y, Text(kTextWholeTrip), false);
    button(kIdWholeTrip)->setVisible(context_.tripKnown);
    connect(button(kIdWholeTrip), &QAbstractButton::toggled, this, [this](bool on) {
        before_->setEnabled(!on);
        after_->setEnabled(!on);
    });

    y += 32;
    if (!context_.clip.isEmpty()) {
        AddLabel(y, Text(kTextClip));
        AddValue(y, x0, width() - x0 - kLeft, context_.clip);
    }

    y += 36;
    AddFolderRow(y, Text(kTextSaveIn));
    QString folder;
    if (!context_.settingsFile.empty()) {
        folder = QString::fromStdString(
            IniFile::Load(context_.settingsFile).value(kSection, "FOLDER").value_or(""));
    }
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    }
    setFolder(folder);
}

CSkinEdit* CEvidenceDlg::field(int id) const {
    return id == kIdCase     ? caseText_
           : id == kIdBefore ? before_
           : id == kIdAfter  ? after_
                             : nullptr;
}

EvidenceChoices CEvidenceDlg::choices() const {
    EvidenceChoices c;
    c.caseText = caseText_->text().toStdString();
    c.beforeMinutes = Minutes(before_->text(), 2);
    c.afterMinutes = Minutes(after_->text(), 2);
    c.wholeTrip = Checked(kIdWholeTrip);
    c.folder = folder().toStdString();
    return c;
}

bool CEvidenceDlg::Accept() {
    if (!FolderAllowed(context_.cardRoot)) return false;
    if (!context_.settingsFile.empty()) {
        if (std::optional<IniFile> ini = IniFile::LoadForUpdate(context_.settingsFile)) {
            ini->setValue(kSection, "FOLDER", folder().toStdString());
            ini->save(context_.settingsFile);
        }
    }
    return true;
}

std::optional<EvidenceChoices> RunEvidenceDialog(QWidget* owner, const EvidenceContext& context) {
    CEvidenceDlg dialog(owner, context);
    if (!dialog.run()) return std::nullopt;
    return dialog.choices();
}

std::string NewPackageFolder(const std::string& folder, const std::string& recordingName) {
    namespace fs = std::filesystem;
    const fs::path base = fs::path(folder) / ("evidence_" + recordingName);
    std::error_code ec;
    fs::path candidate = base;
    for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)) && n < 1000; ++n) {
        candidate = base.string() + " (" + std::to_string(n) + ")";
    }
    return candidate.string();
}

}  // namespace nv
