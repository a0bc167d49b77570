// The printed report's pictures, written as GIF files with their resource list.

#include <QDir>
#include <QFile>
#include <QTextStream>

#include "art.h"

namespace nv::art {
namespace {

// GIF files for the printed report. The LZW stream sends every pixel as its own code and clears
// the table before the code width would grow: larger files, but a writer of a few lines.
QByteArray GifBytes(const QImage& picture) {
    QImage img = picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QVector<QRgb> table = img.colorTable();
    // The header can state a colour table size only as a power of two, so bits grows until the
    // table fits: 200 colours give bits 8 and 256 entries, 2 colours stay at bits 1.
    int bits = 1;
    while ((1 << bits) < table.size()) ++bits;
    // Entries added here are zero, so black; no pixel index refers to them.
    table.resize(1 << bits);
    QByteArray out("GIF89a");
    auto put16 = [&out](int v) {
        out += char(v & 0xFF);
        out += char((v >> 8) & 0xFF);
    };
    put16(img.width());
    put16(img.height());
    // The top bit announces a global colour table and the low three bits give its size as bits -
    // 1. With bits 8 the byte is 0xF7.
    out += char(0x80 | ((bits - 1) << 4) | (bits - 1));
    out += char(0);
    out += char(0);
    for (QRgb c : table) {
        out += char(qRed(c));
        out += char(qGreen(c));
        out += char(qBlue(c));
    }
    out += ',';
    put16(0);
    put16(0);
    put16(img.width());
    put16(img.height());
    out += char(0);
    const int minCode = 8;
    out += char(minCode);
    QByteArray data;
    quint32 acc = 0;
    int accBits = 0;
    // Packs nine-bit codes low bit first. At most 7 bits wait between calls, so acc holds 16 at
    // its fullest. The opening clear code 256 gives byte 0x00 and leaves one bit set; a pixel
    // index 5 then gives 0x0B and leaves two bits.
    auto put = [&](int code) {
        acc |= quint32(code) << accBits;
        accBits += 9;
        while (accBits >= 8) {
            data += char(acc & 0xFF);
            acc >>= 8;
            accBits -= 8;
        }
    };
    const int clear = 1 << minCode;
    int sinceClear = 0;
    put(clear);
    for (int y = 0; y < img.height(); ++y) {
        const uchar* line = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x) {
            // After a clear the decoder adds one entry per pixel code from the second on, starting
            // at 258. 250 pixels therefore reach entry 506, short of the 512 at which codes would
            // become ten bits wide.
            if (sinceClear == 250) {
                put(clear);
                sinceClear = 0;
            }
            put(line[x]);
            ++sinceClear;
        }
    }
    put(clear + 1);
    if (accBits > 0) data += char(acc & 0xFF);
    // Image data travels in sub-blocks of a length byte and up to 255 bytes: 600 bytes become 255,
    // 255 and 90. The zero byte after the loop ends the chain.
    for (int i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        out += char(block.size());
        out += block;
    }
    out += char(0);
    out += ';';
    return out;
}

// A rounded light panel with a soft border, the background of a box of the report.
QImage ReportPanel(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(170, 170, 170), 1));
    p.setBrush(QColor(247, 247, 247));
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1.0, h - 1.0), 8, 8);
    p.setPen(QPen(kOrange, 2));
    p.drawLine(QPointF(10, 3), QPointF(w - 10, 3));
    return img;
}

// The six report pictures, by file name.
std::map<QString, QImage> ReportPictures() {
    std::map<QString, QImage> out;
    QImage blank(5, 5, QImage::Format_RGB32);
    blank.fill(Qt::white);
    out["_blank.gif"] = blank;
    QImage dot(9, 9, QImage::Format_RGB32);
    dot.fill(Qt::white);
    {
        QPainter p(&dot);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(kOrange);
        p.drawEllipse(QRectF(1, 1, 7, 7));
    }
    out["_dot.gif"] = dot;
    QImage footer(615, 23, QImage::Format_RGB32);
    {
        QPainter p(&footer);
        VerticalGradient(p, footer.rect(), QColor(70, 70, 74), QColor(30, 30, 32));
        HLine(p, 0, 614, 0, kOrange);
    }
    out["_footer.gif"] = footer;
    out["_info_bg.gif"] = ReportPanel(286, 166);
    out["_memo_bg.gif"] = ReportPanel(286, 266);
    QImage top(615, 42, QImage::Format_RGB32);
    {
        QPainter p(&top);
        VerticalGradient(p, top.rect(), QColor(70, 70, 74), QColor(30, 30, 32));
        HLine(p, 0, 614, 41, kOrange);
        Wordmark(p, QPointF(12, 28), 18);
    }
    out["_top_bg.gif"] = top;
    return out;
}

}  // namespace

// Makes the report directory first, since opening a file does not create it. A file that cannot be
// opened ends the run with false, and what was written before it stays on disk.
bool WriteReportPictureFiles(const QString& resourcesDir) {
    QDir().mkpath(resourcesDir + "/report");
    QFile qrc(resourcesDir + "/report.qrc");
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QTextStream list(&qrc);
    list << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/report\">\n";
    // The map iterates by name, so the list has the same order on each run.
    for (const auto& [name, image] : ReportPictures()) {
        QFile f(resourcesDir + "/report/" + name);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        f.write(GifBytes(image));
        list << "    <file alias=\"" << name << "\">report/" << name << "</file>\n";
    }
    list << "</qresource>\n</RCC>\n";
    return true;
}

}  // namespace nv::art
