// nuvoviewer-skinart: draws every skin picture of the viewer from code and writes one PNG per
// picture number, plus the resource list that compiles them in, and the map page's buttons.
//
//   nuvoviewer-skinart OUT_DIR

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "art.h"
#include "skin/skin_pictures.h"

using namespace nv::art;

namespace {

// Draws the skin's pictures in memory, keyed by number, checks them against the sizes the viewer
// lists, and then writes them out. DrawAll expands a table of these families into one picture per
// button state, with StateOf turning an offset into a state, and then adds the strips, backgrounds
// and gauges. main compares the map with the skin's tables before it writes a picture, so a wrong
// size or number stops the run early; after that come the PNGs with their resource list, the
// icons, the report pictures and the map buttons. WriteSheet is a separate path that lays the same
// map out on one image for viewing.
struct GlyphFamily {
    // Number of the family's first picture; the other states take the numbers right after it, so
    // families must leave room for one another.
    int first;
    int count;  // 4: disabled, normal, pressed, hover; 3: normal, pressed, hover
    int w, h;
    // Background colour handed to GlyphButton; it should match the panel the button sits on.
    QColor under;
    // Size of the box the glyph is drawn in, smaller than the w by h button.
    double gw, gh;
    Glyph glyph;
};

// Maps a picture's offset in its family to a state. Families of three have no disabled picture, so
// the same offset means different things: 1 is Normal out of four but Pressed out of three. Any
// count other than 4 is taken as 3, and index must be below count, as nothing checks it.
State StateOf(int index, int count) {
    if (count == 4) {
        static const State order[4] = {State::Disabled, State::Normal, State::Pressed,
                                       State::Hover};
        return order[index];
    }
    static const State order[3] = {State::Normal, State::Pressed, State::Hover};
    return order[index];
}

// Returns the pictures by number. Assigning a number twice silently keeps the later picture, which
// can show up in main as a wrong size or a wrong total.
std::map<int, QImage> DrawAll() {
    std::map<int, QImage> out;
    // Glyphs with an extra flag are wrapped in lambdas that fix it, so the table holds one
    // signature. A number added here also needs its entry in the viewer's size list, or main
    // refuses to write.
    const std::vector<GlyphFamily> families = {
        {2011, 4, 52, 25, kTopBarFace, 17, 13, FolderGlyph},
        {2015, 4, 52, 25, kTopBarFace, 17, 13, MapGlyph},
        {2021, 4, 52, 25, kTopBarFace, 17, 13, CameraGlyph},
        {2025, 4, 52, 25, kTopBarFace, 14, 14, GearGlyph},
        {2063, 4, 52, 25, kTopBarFace, 16, 14, PrinterGlyph},
        {2267, 4, 52, 25, kTopBarFace, 16, 13, FullScreenGlyph},
        {2271, 3, 52, 25, kTopBarFace, 15, 15, InfoGlyph},
        {2031, 4, 24, 16, kTopBarFace, 9, 8, MinimiseGlyph},
        {2036, 3, 24, 16, kTopBarFace, 7, 7, CloseGlyph},
        {2041, 4, 23, 16, kTransportPanel, 10, 8,
         [](QPainter& p, const QRectF& g, const QColor& c) { SeekGlyph(p, g, c, false, true); }},
        {2045, 4, 23, 16, kTransportPanel, 11, 9,
         [](QPainter& p, const QRectF& g, const QColor& c) { BookmarkJumpGlyph(p, g, c, false); }},
        {2051, 4, 23, 16, kTransportPanel, 11, 8,
         [](QPainter& p, const QRectF& g, const QColor& c) { SeekGlyph(p, g, c, false, false); }},
        {2155, 4, 23, 16, kTransportPanel, 8, 9, PlayGlyph},
        {2161, 4, 23, 16, kTransportPanel, 8, 9, PauseGlyph},
        {2165, 4, 23, 16, kTransportPanel, 11, 8,
         [](QPainter& p, const QRectF& g, const QColor& c) { SeekGlyph(p, g, c, true, false); }},
        {2171, 4, 23, 16, kTransportPanel, 11, 9,
         [](QPainter& p, const QRectF& g, const QColor& c) { BookmarkJumpGlyph(p, g, c, true); }},
        {2175, 4, 23, 16, kTransportPanel, 10, 8,
         [](QPainter& p, const QRectF& g, const QColor& c) { SeekGlyph(p, g, c, true, true); }},
        {2181, 4, 23, 16, kTransportPanel, 12, 9,
         [](QPainter& p, const QRectF& g, const QColor& c) { SpeakerGlyph(p, g, c, false); }},
        {2191, 4, 24, 22, kMemoCaption, 13, 12, MemoGlyph},
        {2238, 4, 24, 22, kFilterPanel, 12, 12,
         [](QPainter& p, const QRectF& g, const QColor& c) { SortGlyph(p, g, c, true); }},
        {2242, 4, 24, 22, kFilterPanel, 12, 12,
         [](QPainter& p, const QRectF& g, const QColor& c) { SortGlyph(p, g, c, false); }},
        {2480, 4, 24, 22, kFilterPanel, 12, 12,
         [](QPainter& p, const QRectF& g, const QColor& c) { TripsGlyph(p, g, c, true); }},
        {2484, 4, 24, 22, kFilterPanel, 12, 12,
         [](QPainter& p, const QRectF& g, const QColor& c) { TripsGlyph(p, g, c, false); }},
        {2246, 4, 23, 16, kSeekPanel, 8, 8,
         [](QPainter& p, const QRectF& g, const QColor& c) { PlusMinusGlyph(p, g, c, false); }},
        {2254, 4, 23, 16, kSeekPanel, 8, 8,
         [](QPainter& p, const QRectF& g, const QColor& c) { PlusMinusGlyph(p, g, c, true); }},
        {2213, 3, 52, 25, kWindowBody, 11, 14,
         [](QPainter& p, const QRectF& g, const QColor& c) { LockGlyph(p, g, c, false); }},
        {2216, 3, 52, 25, kWindowBody, 11, 14,
         [](QPainter& p, const QRectF& g, const QColor& c) { LockGlyph(p, g, c, true); }},
        {2234, 4, 24, 16, kWindowBody, 11, 11, ZoomGlyph},
        {2287, 3, 24, 16, kWindowBody, 10, 8, ExpandGlyph},
        {2264, 3, 32, 25, kWindowBody, 15, 12, FolderGlyph},
        {2490, 4, 52, 25, kTopBarFace, 10, 12,
         [](QPainter& p, const QRectF& g, const QColor& c) { ClipPointGlyph(p, g, c, false); }},
        {2494, 4, 52, 25, kTopBarFace, 10, 12,
         [](QPainter& p, const QRectF& g, const QColor& c) { ClipPointGlyph(p, g, c, true); }},
        {2498, 4, 52, 25, kTopBarFace, 15, 13, ExportGlyph},
        {2502, 4, 52, 25, kTopBarFace, 13, 15, EvidenceGlyph},
    };
    for (const GlyphFamily& f : families) {
        for (int i = 0; i < f.count; ++i) {
            // The family at 2011 with a count of 4 fills 2011 to 2014, disabled first. The last
            // argument is 2.5 for faces up to 16 high and 3.0 above; the plain faces below follow
            // the same split by hand.
            out[f.first + i] = GlyphButton(f.w, f.h, StateOf(i, f.count), f.under, f.gw, f.gh,
                                           f.glyph, f.h <= 16 ? 2.5 : 3.0);
        }
    }
    // Muted: the speaker with a cross, the same face in every state.
    out[2186] = GlyphButton(
        23, 16, State::Normal, kTransportPanel, 12, 9,
        [](QPainter& p, const QRectF& g, const QColor& c) { SpeakerGlyph(p, g, c, true); });
    // Plain faces with captions drawn by the buttons.
    for (int i = 0; i < 4; ++i) {
        // A zero glyph size and an empty function leave the face without a glyph.
        out[2250 + i] = GlyphButton(
            30, 16, StateOf(i, 4), kSeekPanel, 0, 0, [](QPainter&, const QRectF&, const QColor&) {},
            2.5);
    }
    for (int i = 0; i < 3; ++i) {
        out[2231 + i] = GlyphButton(
            60, 22, StateOf(i, 3), kDialogBody, 0, 0,
            [](QPainter&, const QRectF&, const QColor&) {}, 3.0);
    }
    // Kind filters and the time-set switch.
    for (int i = 0; i < 3; ++i) {
        const State s = StateOf(i, 3);
        // Each row fills three consecutive numbers, with true and false in neighbouring triples:
        // for i = 1, the pressed state, the first two rows write 2199 and 2202.
        out[2198 + i] = CheckFace(54, 23, s, true, kNormalKind, kFilterPanel);
        out[2201 + i] = CheckFace(54, 23, s, false, kNormalKind, kFilterPanel);
        out[2219 + i] = CheckFace(54, 23, s, true, kEventKind, kFilterPanel);
        out[2222 + i] = CheckFace(54, 23, s, false, kEventKind, kFilterPanel);
        out[2277 + i] = CheckFace(54, 23, s, true, kOrange, kWindowBody);
        out[2280 + i] = CheckFace(54, 23, s, false, kOrange, kWindowBody);
    }
    // Options have a disabled picture and so take four numbers, unlike the check faces with three.
    for (int i = 0; i < 4; ++i) out[2260 + i] = OptionFace(60, 20, StateOf(i, 4));
    // The export and evidence windows' wider options and check boxes.
    for (int i = 0; i < 4; ++i) out[2510 + i] = OptionFace(130, 20, StateOf(i, 4));
    for (int i = 0; i < 3; ++i) {
        // With the options just above, this fills 2510 to 2519 without a gap.
        out[2514 + i] = CheckFace(130, 20, StateOf(i, 3), true, kOrange, kWindowBody);
        out[2517 + i] = CheckFace(130, 20, StateOf(i, 3), false, kOrange, kWindowBody);
    }

    // Message icons.
    for (int i = 0; i < 4; ++i) out[2227 + i] = MessageIcon(i);

    // Strips.
    out[2002] = ScrollStrip();
    out[2003] = ThumbStrip();
    out[2004] = ChannelStrip(kSeekPanel, kOrange);
    out[2005] = ChannelStrip(kTransportPanel, kAmber);
    out[2290] = ChannelStrip(QColor(34, 34, 36), kAmber);
    out[2010] = ListIconStrip(kNormalKind);
    out[2019] = ListIconStrip(kEventKind);
    out[2020] = ListIconStrip(kUserKind);
    // Indexing the map creates empty images whose addresses are passed on to be filled. That works
    // because a std::map never moves its entries when others are added; a vector could not replace
    // it here.
    PinPictures(true, &out[2195], &out[2196], &out[2197]);
    PinPictures(false, &out[2204], &out[2205], &out[2206]);

    // Window backgrounds.
    out[2001] = MainBackground();
    out[2006] = MapBackground(300, 150, false);
    out[2007] = MapBackground(500, 600, true);
    out[2008] = DialogBackground(364, 150, false);
    out[2276] = DialogBackground(364, 121, false);
    out[2274] = AboutBackground();
    out[2275] = LinkFace();
    out[2009] = MemoBackground();
    out[2291] = ConfigBackground(746, 354);
    out[2258] = ConfigBackground(746, 396);
    // The sizes come from the viewer's shared constants, so a resized window gets a matching
    // background on the next run.
    out[2506] =
        TitledBackground(nv::kExportWindowWidth, nv::kExportWindowHeight, ExportGlyph, 12, 11);
    out[2507] = TitledBackground(nv::kEvidenceWindowWidth, nv::kEvidenceWindowHeight, EvidenceGlyph,
                                 10, 12);
    out[2259] = NewImage(10, 2, kOrange);
    out[2284] = SecondCameraBackground(224, 186);
    out[2285] = SecondCameraBackground(664, 537);
    {
        // Title plate above the video: a tab whose text sits low, like the camera title's.
        QImage plate = NewImage(228, 22, QColor(30, 30, 32));
        // Declared after the image it paints on, so it is destroyed first; a painter must not
        // outlive its image.
        QPainter p(&plate);
        p.setRenderHint(QPainter::Antialiasing, true);
        QLinearGradient g(0, 3, 0, 22);
        g.setColorAt(0, QColor(58, 58, 62));
        g.setColorAt(1, QColor(34, 34, 36));
        p.setPen(QPen(QColor(84, 84, 88), 1));
        p.setBrush(g);
        // The shape ends at 27.5 on an image 22 high, so its lower corners and edge are cut off
        // and it reads as a tab. The half-pixel offsets put the 1 wide outline on whole pixels.
        p.drawRoundedRect(QRectF(0.5, 3.5, 227, 24), 4, 4);
        p.setPen(QPen(kOrange, 1));
        // Centred by hand: 40 free on the left and 228 - 188 = 40 on the right.
        p.drawLine(QPointF(40, 4.5), QPointF(188, 4.5));
        // The map keeps the picture as it is now, so all drawing on the plate has to come before
        // this.
        out[2283] = plate;
        QImage small = NewImage(104, 18, QColor(30, 30, 32));
        QPainter q(&small);
        q.setRenderHint(QPainter::Antialiasing, true);
        q.setPen(QPen(QColor(84, 84, 88), 1));
        // Reuses the larger plate's gradient, which runs from y = 3 to 22; at 18 high, this
        // picture ends before the darkest shade.
        q.setBrush(g);
        q.drawRoundedRect(QRectF(0.5, 0.5, 103, 22), 4, 4);
        out[2286] = small;
    }

    // Gauge needles over the dial of the background.
    for (int k = 0; k < nv::kGaugeImages; ++k) {
        // A gauge image takes two consecutive numbers: k = 0 gives the first number and the one
        // after it, k = 1 the next two. Both are made from the main background drawn earlier.
        GaugePictures(out[2001], k, &out[nv::kGaugeFirstPicture + 2 * k],
                      &out[nv::kGaugeFirstPicture + 2 * k + 1]);
    }
    return out;
}

}  // namespace

// A contact sheet of the small pictures, enlarged, to look at them side by side.
bool WriteSheet(const std::map<int, QImage>& pictures, const QString& file, int scale) {
    QImage sheet(1600, 1200, QImage::Format_RGB32);
    sheet.fill(QColor(90, 90, 90));
    QPainter p(&sheet);
    p.setFont(ArtFont(10));
    int x = 4, y = 4, rowHeight = 0;
    for (const auto& [number, image] : pictures) {
        // Leaves out pictures wider than 140 before scaling, and keeps just the gauge pictures
        // whose number divides by 8, as they would otherwise crowd the sheet.
        if (image.width() > 140 || (nv::IsGaugePicture(number) && number % 8 != 0)) continue;
        const QSize size = image.size() * scale;
        // Wraps before drawing, once the picture would cross the right edge. At scale 4 a 52x25
        // button takes 208x100 and the next starts 214 further on, so seven fit in a row. The
        // sheet's height is fixed, so rows beyond 1200 are not seen.
        if (x + size.width() > sheet.width()) {
            x = 4;
            y += rowHeight + 16;
            rowHeight = 0;
        }
        p.drawImage(QRect(QPoint(x, y), size), image);
        p.setPen(Qt::white);
        // The number's baseline is 11 below the picture, inside the 16 kept free between rows.
        p.drawText(QPointF(x, y + size.height() + 11), QString::number(number));
        x += size.width() + 6;
        rowHeight = std::max(rowHeight, size.height());
    }
    return sheet.save(file);
}

int main(int argc, char** argv) {
    // Qt needs a QGuiApplication before text is painted, so it must exist before anything is
    // drawn.
    QGuiApplication app(argc, argv);
    // Handled before the argument count is checked, and without the size checks, so a sheet can be
    // made while the lists still disagree. Exit codes are 0 for success, 1 for a failure and 2 for
    // wrong usage.
    if (argc == 4 && QString(argv[1]) == "--sheet") {
        return WriteSheet(DrawAll(), QString::fromLocal8Bit(argv[2]), QString(argv[3]).toInt()) ? 0
                                                                                                : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: nuvoviewer-skinart OUT_DIR | --sheet FILE SCALE\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    const std::map<int, QImage> pictures = DrawAll();

    // Every listed number must be drawn at its size, and nothing else.
    int failures = 0;
    // Counts failures instead of stopping, so one run reports all the pictures that are missing or
    // have the wrong size.
    auto check = [&](int number, int w, int h) {
        auto it = pictures.find(number);
        if (it == pictures.end() || it->second.width() != w || it->second.height() != h) {
            std::fprintf(stderr, "skinart: picture %d missing or not %dx%d\n", number, w, h);
            ++failures;
        }
    };
    for (const nv::SkinPictureSize& s : nv::kSkinPictures) check(s.number, s.width, s.height);
    for (int n = nv::kGaugeFirstPicture; n < nv::kGaugeFirstPicture + 2 * nv::kGaugeImages; ++n) {
        check(n, nv::kGaugeWidth, nv::kGaugeHeight);
    }
    // The loops above have shown that the listed numbers exist, so with distinct numbers in the
    // lists a differing total means extra pictures. The gauges count double because each has two.
    if (pictures.size() != std::size(nv::kSkinPictures) + 2 * nv::kGaugeImages) {
        std::fprintf(stderr, "skinart: pictures drawn that are not listed\n");
        ++failures;
    }
    if (failures) return 1;

    // The list goes in the parent of OUT_DIR, but its entries say skin/NAME relative to itself.
    // They resolve when OUT_DIR is a directory named skin: for a/skin the list is a/skin.qrc.
    QFile qrc(outDir + "/../skin.qrc");
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "skinart: cannot write skin.qrc\n");
        return 1;
    }
    // The stream buffers its text and flushes it when destroyed. Being declared after qrc, it goes
    // first, while the file is still open.
    QTextStream list(&qrc);
    list << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/skin\">\n";
    // The map runs in ascending order of number, so the list comes out in the same order on each
    // run.
    for (const auto& [number, image] : pictures) {
        const QString name = QString::number(number) + ".png";
        // Indexed pictures keep their palette; the rest become 24-bit RGB, which drops any alpha
        // channel.
        QImage out = image.format() == QImage::Format_Indexed8
                         ? image
                         : image.convertToFormat(QImage::Format_RGB888);
        if (!out.save(outDir + "/" + name, "PNG")) {
            std::fprintf(stderr, "skinart: cannot write %s\n", qPrintable(name));
            return 1;
        }
        // The alias makes the resource path independent of the directory: picture 2011 is found as
        // :/skin/2011.png.
        list << "    <file alias=\"" << name << "\">skin/" << name << "</file>\n";
    }
    list << "</qresource>\n<qresource prefix=\"/icon\">\n";
    list << "    <file alias=\"128.png\">icon/128.png</file>\n";
    list << "</qresource>\n</RCC>\n";
    QDir().mkpath(outDir + "/../icon");
    // The path has to match the icon entry just written to the list. The image behind it is 256
    // pixels wide, despite its file name.
    if (!AppIcon(256).save(outDir + "/../icon/128.png", "PNG")) {
        std::fprintf(stderr, "skinart: cannot write the application icon\n");
        return 1;
    }
    // The desktop's icon theme sizes, each drawn at its own size so small ones stay crisp.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        // arg() replaces both markers with the same number, so 16 gives hicolor/16x16.
        const QString dir = outDir + QStringLiteral("/../icon/hicolor/%1x%1").arg(size);
        QDir().mkpath(dir);
        if (!AppIcon(size).save(dir + "/nuvoviewer.png", "PNG")) {
            std::fprintf(stderr, "skinart: cannot write the %d px icon\n", size);
            return 1;
        }
    }
    // Gets the parent of OUT_DIR, next to the skin, icon and maps directories.
    if (!WriteReportPictureFiles(outDir + "/..")) {
        std::fprintf(stderr, "skinart: cannot write the report pictures\n");
        return 1;
    }
    // The map page's buttons keep their alpha; the page lists them itself.
    const QString mapDir = outDir + QStringLiteral("/../maps");
    QDir().mkpath(mapDir);
    // These pictures come from a separate map: they are neither checked against the skin's sizes
    // nor entered in skin.qrc.
    for (const auto& [number, image] : DrawMapButtons()) {
        if (!image.convertToFormat(QImage::Format_ARGB32)
                 .save(mapDir + QStringLiteral("/%1.png").arg(number), "PNG")) {
            std::fprintf(stderr, "skinart: cannot write map button %d\n", number);
            return 1;
        }
    }
    // Counts the skin pictures alone, without icons, report pictures or map buttons.
    std::printf("skinart: %zu pictures written to %s\n", pictures.size(), qPrintable(outDir));
    return 0;
}
