#pragma once
// The shared drawing helpers of nuvoviewer-skinart, and what each picture family offers the
// others and the program.
//
// The look: a dark media player, greys with orange (236,88,0) and amber (254,198,3)
// highlights, crisp one-pixel edges. Shaped pictures are on magenta with a mask picture whose
// white pixels are outside.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <functional>
#include <map>

namespace nv::art {

// ---------------------------------------------------------------------------------------------
// Palette. Panel colours match the backgrounds the controls draw on, so rectangular faces blend.

inline const QColor kOrange(236, 88, 0);
inline const QColor kAmber(254, 198, 3);
inline const QColor kMagenta(255, 0, 255);
inline const QColor kWindowBase(22, 22, 22);
inline const QColor kTopBarTop(48, 48, 50);
inline const QColor kTopBarBottom(30, 30, 32);
inline const QColor kTopBarFace(26, 26, 28);      // under the top buttons
inline const QColor kSeekPanel(30, 30, 30);       // seek row: speed buttons and seek bar
inline const QColor kTransportPanel(34, 34, 34);  // transport row: buttons and sliders
inline const QColor kFilterPanel(30, 30, 30);     // right column header: kind filters and order
inline const QColor kMemoCaption(47, 47, 47);     // the memo caption's own colour
inline const QColor kGaugePanel(25, 25, 25);      // gauge and trip texts
inline const QColor kCaptionBlock(70, 70, 70);    // "G value" / "Speed" captions
inline const QColor kLabelPlate(51, 51, 51);      // position and file name
inline const QColor kDialogBody(25, 25, 25);      // message box, about
inline const QColor kWindowBody(25, 25, 25);      // memo, configuration, maps, second camera
inline const QColor kGlyph(196, 196, 196);
inline const QColor kGlyphDisabled(78, 78, 78);
inline const QColor kNormalKind(52, 140, 235);
inline const QColor kEventKind(230, 60, 50);
inline const QColor kUserKind(254, 198, 3);

enum class State { Disabled, Normal, Pressed, Hover };

using Glyph = std::function<void(QPainter&, const QRectF&, const QColor&)>;

// ---------------------------------------------------------------------------------------------
// Drawing helpers (art.cpp).

QFont ArtFont(double pixelSize, bool bold = false);
QImage NewImage(int w, int h, const QColor& fill);
void PixelRect(QPainter& p, const QRect& r, const QColor& c);
void HLine(QPainter& p, int x0, int x1, int y, const QColor& c);
void VLine(QPainter& p, int x, int y0, int y1, const QColor& c);
void VerticalGradient(QPainter& p, const QRect& r, const QColor& top, const QColor& bottom);
void Well(QPainter& p, const QRect& r, const QColor& inside);
QPen GlyphPen(const QColor& c, double w = 1.5);
void Wordmark(QPainter& p, QPointF at, double size);

// ---------------------------------------------------------------------------------------------
// Glyphs (glyphs.cpp), drawn in a box of the glyph's size.

void FolderGlyph(QPainter& p, const QRectF& g, const QColor& c);
void MapGlyph(QPainter& p, const QRectF& g, const QColor& c);
void CameraGlyph(QPainter& p, const QRectF& g, const QColor& c);
void PrinterGlyph(QPainter& p, const QRectF& g, const QColor& c);
void GearGlyph(QPainter& p, const QRectF& g, const QColor& c);
void FullScreenGlyph(QPainter& p, const QRectF& g, const QColor& c);
void InfoGlyph(QPainter& p, const QRectF& g, const QColor& c);
void MinimiseGlyph(QPainter& p, const QRectF& g, const QColor& c);
void CloseGlyph(QPainter& p, const QRectF& g, const QColor& c);
void PlayGlyph(QPainter& p, const QRectF& g, const QColor& c);
void PauseGlyph(QPainter& p, const QRectF& g, const QColor& c);
void SeekGlyph(QPainter& p, const QRectF& g, const QColor& c, bool forward, bool bar);
void BookmarkJumpGlyph(QPainter& p, const QRectF& g, const QColor& c, bool forward);
void SpeakerGlyph(QPainter& p, const QRectF& g, const QColor& c, bool muted);
void MemoGlyph(QPainter& p, const QRectF& g, const QColor& c);
void SortGlyph(QPainter& p, const QRectF& g, const QColor& c, bool down);
// The list's trips toggle: a route between two stops (trips), or a plain list (recordings).
void TripsGlyph(QPainter& p, const QRectF& g, const QColor& c, bool trips);
void PlusMinusGlyph(QPainter& p, const QRectF& g, const QColor& c, bool plus);
void LockGlyph(QPainter& p, const QRectF& g, const QColor& c, bool open);
void ZoomGlyph(QPainter& p, const QRectF& g, const QColor& c);
void ExpandGlyph(QPainter& p, const QRectF& g, const QColor& c);
// The clip's in point "[>" and out point "<]".
void ClipPointGlyph(QPainter& p, const QRectF& g, const QColor& c, bool out);
// A film frame with an arrow leaving it: the clip's export.
void ExportGlyph(QPainter& p, const QRectF& g, const QColor& c);
// A shield with a tick: the evidence package.
void EvidenceGlyph(QPainter& p, const QRectF& g, const QColor& c);

// ---------------------------------------------------------------------------------------------
// Button faces (buttons.cpp).

QImage GlyphButton(int w, int h, State s, const QColor& under, double gw, double gh,
                   const Glyph& glyph, double radius = 3.0);
QImage CheckFace(int w, int h, State s, bool ticked, const QColor& accent, const QColor& under);
QImage OptionFace(int w, int h, State s);

// ---------------------------------------------------------------------------------------------
// Strips (strips.cpp): slider thumbs and channels, the scroll bar, list icons, graph pins.

QImage ThumbStrip();
QImage ChannelStrip(const QColor& under, const QColor& fill);
QImage ScrollStrip();
QImage ListIconStrip(const QColor& kind);
void PinPictures(bool marked, QImage* normal, QImage* pressed, QImage* mask);

// ---------------------------------------------------------------------------------------------
// Windows (windows.cpp): message icons and window backgrounds.

QImage MessageIcon(int kind);
QImage DialogBackground(int w, int h, bool withIcon);
QImage AboutBackground();
QImage LinkFace();
QImage SecondCameraBackground(int w, int h);
QImage MapBackground(int w, int h, bool large);
QImage MemoBackground();
QImage ConfigBackground(int w, int h);
// The export and evidence windows: the configuration window's look with their own mark.
QImage TitledBackground(int w, int h, const Glyph& glyph, double gw, double gh);

// ---------------------------------------------------------------------------------------------
// The main window background and the gauge (main_background.cpp).

QImage MainBackground();
void GaugePictures(const QImage& background, int k, QImage* picture, QImage* mask);

// ---------------------------------------------------------------------------------------------
// Pictures written beside the skin: the report's (report.cpp), the map page's buttons
// (map_buttons.cpp) and the application icon (icons.cpp).

bool WriteReportPictureFiles(const QString& resourcesDir);
std::map<int, QImage> DrawMapButtons();
QImage AppIcon(int size);

}  // namespace nv::art
