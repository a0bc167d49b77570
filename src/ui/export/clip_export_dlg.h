#pragma once
// CClipExportDlg: the window that asks how a clip is exported (layout, size, overlays, sound,
// folder). The choices are remembered in the settings' [EXPORT] section. The main window starts
// the export itself and shows its progress.

#include <optional>
#include <string>

#include "export/clip_request.h"
#include "ui/export/form_window.h"

namespace nv {

struct ClipExportChoices {
    ClipLayout layout = ClipLayout::Side;
    ClipSize size = ClipSize::P1080;
    ClipOverlays overlays;
    bool sound = true;
    std::string folder;  // empty: the user's videos folder
};
ClipExportChoices ReadExportChoices(const std::string& settingsFile);
bool WriteExportChoices(const std::string& settingsFile, const ClipExportChoices& choices);

struct ClipExportContext {
    int channels = 2;      // of the recording: Camera 2 needs two, the grid three
    double lengthSec = 0;  // of the clip
    QString span;          // where it runs, for the length row ("12.14 09:30:05-09:30:20")
    std::string cardRoot;  // a folder inside it is refused
    std::string settingsFile;
};

class CClipExportDlg : public CFormWindow {
    Q_OBJECT
  public:
    enum Control : int {
        kIdFront = 10,
        kIdRear,
        kIdSide,
        kIdPip,
        kIdGrid,
        kIdSizeSource = 20,
        kIdSize1080,
        kIdSize720,
        kIdTime = 30,
        kIdSpeed,
        kIdPosition,
        kIdGSensor,
        kIdMap,
        kIdSound = 40,
    };
    CClipExportDlg(QWidget* owner, const ClipExportContext& context);
    // What the window shows now.
    ClipExportChoices choices() const;

  protected:
    bool Accept() override;

  private:
    ClipExportContext context_;
    ClipLayout layout_ = ClipLayout::Side;
    ClipSize size_ = ClipSize::P1080;
};

// The choices when the user pressed Export (and they were remembered), nothing when cancelled.
std::optional<ClipExportChoices> RunClipExportDialog(QWidget* owner,
                                                     const ClipExportContext& context);

// "m:ss" of a clip's length, "h:mm:ss" from an hour.
QString ClipLengthText(double seconds);

}  // namespace nv
