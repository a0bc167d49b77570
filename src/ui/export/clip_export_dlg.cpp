/*
 * Lets the user choose how a clip is exported and keeps those choices in an ini section between
 * runs. RunClipExportDialog builds the window, whose constructor reads the stored choices and
 * adapts them to the cameras and folders at hand. Clicks then update layout_ and size_, while the
 * check boxes and the folder row hold their own state until choices() gathers everything. Accept
 * stores that result, and the caller receives it only when run() succeeds.
 */
#include "ui/export/clip_export_dlg.h"

#include <QDir>
#include <QStandardPaths>
#include <cmath>

#include "base/ini_file.h"
#include "base/ui_text.h"
#include "evidence/card_volume.h"
#include "skin/msg_box_dlg.h"
#include "skin/skin_button.h"
#include "skin/skin_pictures.h"
#include "skin/skin_window.h"

namespace nv {

namespace {

constexpr const char* kSection = "EXPORT";
constexpr int kBackground = 2506;
constexpr int kColumn = 134;  // from one option to the next

// The order matters: the click handler casts a button's position in this list to ClipLayout, so it
// must follow the enumerator values. For example, kIdSide stands at index 2 and gives
// ClipLayout(2).
const std::vector<int> kLayoutIds = {CClipExportDlg::kIdFront, CClipExportDlg::kIdRear,
                                     CClipExportDlg::kIdSide, CClipExportDlg::kIdPip,
                                     CClipExportDlg::kIdGrid};
const std::vector<int> kSizeIds = {CClipExportDlg::kIdSizeSource, CClipExportDlg::kIdSize1080,
                                   CClipExportDlg::kIdSize720};

int LayoutId(ClipLayout layout) {
    switch (layout) {
        case ClipLayout::Front:
            return CClipExportDlg::kIdFront;
        case ClipLayout::Rear:
            return CClipExportDlg::kIdRear;
        case ClipLayout::Side:
            return CClipExportDlg::kIdSide;
        case ClipLayout::Pip:
            return CClipExportDlg::kIdPip;
        case ClipLayout::Grid:
            return CClipExportDlg::kIdGrid;
    }
    // Reached only by a value that matches none of the cases above.
    return CClipExportDlg::kIdSide;
}

int SizeId(ClipSize size) {
    return size == ClipSize::Source ? CClipExportDlg::kIdSizeSource
           : size == ClipSize::P720 ? CClipExportDlg::kIdSize720
                                    : CClipExportDlg::kIdSize1080;
}

// These words go into the settings file and are read back through ParseSize, so changing one
// affects files already stored.
const char* SizeName(ClipSize size) {
    return size == ClipSize::Source ? "source" : size == ClipSize::P720 ? "720" : "1080";
}

// Joins the names of the enabled overlays with commas: time and gsensor alone give "time,g". With
// nothing enabled it gives "none", so the stored value is never empty.
std::string OverlayList(const ClipOverlays& o) {
    std::string out;
    const std::pair<bool, const char*> parts[] = {{o.time, "time"},
                                                  {o.speed, "speed"},
                                                  {o.position, "position"},
                                                  {o.gsensor, "g"},
                                                  {o.map, "map"}};
    for (const auto& [on, name] : parts) {
        if (!on) continue;
        if (!out.empty()) out += ',';
        out += name;
    }
    return out.empty() ? "none" : out;
}

}  // namespace

// Starts from the defaults of ClipExportChoices and replaces a field only when its key is present
// and, for the parsed ones, understood. One bad value therefore leaves the other choices intact,
// and an empty path gives plain defaults.
ClipExportChoices ReadExportChoices(const std::string& settingsFile) {
    ClipExportChoices c;
    if (settingsFile.empty()) return c;
    const IniFile ini = IniFile::Load(settingsFile);
    if (const auto v = ini.value(kSection, "LAYOUT")) {
        if (const auto layout = ParseLayout(*v)) c.layout = *layout;
    }
    if (const auto v = ini.value(kSection, "SIZE")) {
        if (const auto size = ParseSize(*v)) c.size = *size;
    }
    if (const auto v = ini.value(kSection, "OVERLAYS")) {
        if (const auto overlays = ParseOverlays(*v)) c.overlays = *overlays;
    }
    // Any text other than "0" turns sound on. The folder is taken as it stands; the constructor
    // checks that it exists.
    if (const auto v = ini.value(kSection, "SOUND")) c.sound = *v != "0";
    if (const auto v = ini.value(kSection, "FOLDER")) c.folder = *v;
    return c;
}

// Returns false when there is no settings path, when the file can't be loaded for update, or when
// saving fails. In the first two cases nothing is written.
bool WriteExportChoices(const std::string& settingsFile, const ClipExportChoices& c) {
    if (settingsFile.empty()) return false;
    std::optional<IniFile> ini = IniFile::LoadForUpdate(settingsFile);
    if (!ini) return false;
    ini->setValue(kSection, "LAYOUT", LayoutName(c.layout));
    ini->setValue(kSection, "SIZE", SizeName(c.size));
    ini->setValue(kSection, "OVERLAYS", OverlayList(c.overlays));
    ini->setValue(kSection, "SOUND", c.sound ? "1" : "0");
    ini->setValue(kSection, "FOLDER", c.folder);
    return ini->save(settingsFile);
}

QString ClipLengthText(double seconds) {
    // Rounding to whole seconds comes before the choice of format, so 3599.5 becomes 3600 and
    // shows as "1:00:00", not as "60:00". 3725.4 gives "1:02:05", 59.6 gives "1:00", and negative
    // lengths show as "0:00".
    const int s = std::max(0, int(std::lround(seconds)));
    if (s >= 3600) return QString::asprintf("%d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    return QString::asprintf("%d:%02d", s / 60, s % 60);
}

// The language index is taken from the owner here because the base class needs both texts before
// it is constructed itself.
CClipExportDlg::CClipExportDlg(QWidget* owner, const ClipExportContext& context)
    : CFormWindow(owner, kBackground, TextOf(kTextExportClip, OwnerLanguageIndex(owner)),
                  TextOf(kTextExport, OwnerLanguageIndex(owner))),
      context_(context) {
    const ClipExportChoices saved = ReadExportChoices(context_.settingsFile);
    const int x0 = kFieldsLeft;
    int y = 40;
    AddLabel(y, Text(kTextLength));
    AddValue(y, x0, width() - x0 - kLeft,
             ClipLengthText(context_.lengthSec) +
                 (context_.span.isEmpty() ? QString() : QStringLiteral("   ") + context_.span));

    y += 32;
    AddLabel(y, Text(kTextLayout));
    AddOption(kIdFront, x0, y, Text(kTextCamera1));
    AddOption(kIdRear, x0 + kColumn, y, Text(kTextCamera2));
    AddOption(kIdSide, x0 + 2 * kColumn, y, Text(kTextSideBySide));
    AddOption(kIdPip, x0, y + 24, Text(kTextPictureInPicture));
    AddOption(kIdGrid, x0 + kColumn, y + 24, Text(kTextGrid));
    // A layout needs the cameras it shows.
    button(kIdRear)->setVisible(context_.channels >= 2);
    button(kIdSide)->setVisible(context_.channels >= 2);
    button(kIdPip)->setVisible(context_.channels >= 2);
    button(kIdGrid)->setVisible(context_.channels >= 3);
    for (int id : kLayoutIds) {
        // The id is captured by value, since the loop variable is gone by the time a click
        // arrives.
        connect(button(id), &QAbstractButton::clicked, this, [this, id] {
            layout_ = ClipLayout(std::find(kLayoutIds.begin(), kLayoutIds.end(), id) -
                                 kLayoutIds.begin());
            ChooseOption(kLayoutIds, id);
        });
    }
    // The window isn't shown yet, so isVisible() would be false for every button;
    // isVisibleTo(this) tells whether the button will appear with the window. A stored layout
    // whose button is hidden is replaced: Grid with two cameras becomes Side, and with one camera
    // Front.
    layout_ = button(LayoutId(saved.layout))->isVisibleTo(this) ? saved.layout
              : context_.channels >= 2                          ? ClipLayout::Side
                                                                : ClipLayout::Front;
    ChooseOption(kLayoutIds, LayoutId(layout_));

    // The options above fill two rows 24 apart, so the step is 24 plus the usual 32.
    y += 56;
    AddLabel(y, Text(kTextSize));
    AddOption(kIdSizeSource, x0, y, Text(kTextSourceSize));
    AddOption(kIdSize1080, x0 + kColumn, y, QStringLiteral("1080p"));
    AddOption(kIdSize720, x0 + 2 * kColumn, y, QStringLiteral("720p"));
    for (int id : kSizeIds) {
        connect(button(id), &QAbstractButton::clicked, this, [this, id] {
            size_ = id == kIdSizeSource ? ClipSize::Source
                    : id == kIdSize720  ? ClipSize::P720
                                        : ClipSize::P1080;
            ChooseOption(kSizeIds, id);
        });
    }
    size_ = saved.size;
    ChooseOption(kSizeIds, SizeId(size_));

    y += 32;
    AddLabel(y, Text(kTextOverlays));
    const ClipOverlays& o = saved.overlays;
    AddCheck(kIdTime, x0, y, Text(kTextDateTime), o.time);
    AddCheck(kIdSpeed, x0 + kColumn, y, Text(kTextSpeed), o.speed);
    AddCheck(kIdPosition, x0 + 2 * kColumn, y, Text(kTextCoordinates), o.position);
    AddCheck(kIdGSensor, x0, y + 24, Text(kTextGSensor), o.gsensor);
    AddCheck(kIdMap, x0 + kColumn, y + 24, Text(kTextMapOverlay), o.map);

    y += 56;
    AddLabel(y, Text(kTextSound));
    AddCheck(kIdSound, x0, y, Text(kTextInclude), saved.sound);

    y += 36;
    AddFolderRow(y, Text(kTextSaveIn));
    QString folder = QString::fromStdString(saved.folder);
    // The stored folder may have gone since the last run, so the movies folder and then the home
    // folder stand in for it. The empty test is needed because QDir treats an empty path as the
    // current directory, which would pass exists().
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    }
    setFolder(folder);
}

// Layout and size come from the members kept by the click handlers; the rest is read from the
// controls at the moment of the call.
ClipExportChoices CClipExportDlg::choices() const {
    ClipExportChoices c;
    c.layout = layout_;
    c.size = size_;
    c.overlays.time = Checked(kIdTime);
    c.overlays.speed = Checked(kIdSpeed);
    c.overlays.position = Checked(kIdPosition);
    c.overlays.gsensor = Checked(kIdGSensor);
    c.overlays.map = Checked(kIdMap);
    c.sound = Checked(kIdSound);
    c.folder = folder().toStdString();
    return c;
}

// A refused folder returns before anything is stored. The result of writing is not checked, so a
// settings file that can't be written doesn't block the export.
bool CClipExportDlg::Accept() {
    if (!FolderAllowed(context_.cardRoot)) return false;
    WriteExportChoices(context_.settingsFile, choices());
    return true;
}

std::optional<ClipExportChoices> RunClipExportDialog(QWidget* owner,
                                                     const ClipExportContext& context) {
    CClipExportDlg dialog(owner, context);
    if (!dialog.run()) return std::nullopt;
    // The choices are read while the dialog still exists, because they live partly in its
    // controls.
    return dialog.choices();
}

}  // namespace nv
