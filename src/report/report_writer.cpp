#include "report/report_writer.h"

#include "base/geo_position.h"
#include "base/ini_file.h"
#include "maps/map_state.h"

#include <unistd.h>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <fstream>

// The report pictures live in a static library: register them before the first look-up.
static void InitReportResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(report);
        return true;
    }();
    (void)done;
}

namespace nv {

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Characters [from, from + count) of a UTF-8 name.
std::string Chars(const std::string& text, int from, int count) {
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    return s.mid(from, count).toStdString();
}

void Put16(std::string& s, std::uint16_t v) {
    s += char(v & 0xFF);
    s += char(v >> 8);
}

void Put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}

}  // namespace

ReportValues ReportValuesAt(const Telemetry& t, int s, const std::string& recordingName,
                            const std::string& memo, int languageIndex, int videoCount,
                            double recId) {
    ReportValues v;
    v.recordingName = recordingName;
    v.recId = recId;
    v.positionSec = s;
    v.memo = memo;
    v.languageIndex = languageIndex;
    v.videoCount = videoCount;
    if (s >= 0 && s < int(t.gSensorSamples.size())) {
        const GSensorSample& g = t.gSensorSamples[size_t(s)];
        v.hasGSensor = true;
        v.gx = g.x;
        v.gy = g.y;
        v.gz = g.z;
    }
    if (s >= 0 && s < int(t.positions.size())) {
        const GpsPosition& p = t.positions[size_t(s)];
        v.hasGps = IsFixPosition(p.latitude, p.longitude);
        v.latitude = p.latitude;
        v.longitude = p.longitude;
        v.speed = s < int(t.speeds.size()) ? t.speeds[size_t(s)] : 0;
    }
    return v;
}

bool WriteReportFiles(const std::string& folder, const ReportValues& values, const QImage& front,
                      const QImage& rear, const QImage& map, std::string* error) {
    if (!front.isNull() && !WriteBmp(folder + "_screen_front.bmp", front, error)) return false;
    if (values.videoCount > 1 && !rear.isNull() &&
        !WriteBmp(folder + "_screen_rear.bmp", rear, error)) {
        return false;
    }
    if (!map.isNull() && !WriteBmp(folder + "_map.bmp", map, error)) return false;
    if (!WriteReportPictures(folder)) {
        if (error) *error = "cannot write the report pictures into " + folder;
        return false;
    }
    return WriteReport(folder + "_report.html", values, error);
}

std::string EscapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string ReportHtml(const ReportValues& v) {
    const bool korean = v.languageIndex == 0;
    std::string h;
    h += "<body scroll=\"no\" style=\"margin: 0px 0px 0px 0px\">\n";
    h += "<table style=\"width: 615px; height: 10px; word-break:break-all;border:1px solid #000\" "
         "border=\"0\" cellpadding=\"0\" cellspacing=\"0\" align=\"center\">\n";
    if (v.videoCount < 2) h += "<caption><br><br><br></caption>\n";
    h += "<tr><td style=\"font-size:14px;color:#000000\" align=\"center\" height=\"40\">\n";

    // The listed start, as "YYYYMMDD_hhmmss": other cameras' names do not hold it there.
    std::string n = v.recordingName;
    if (v.recId >= 0 && v.recId < 1e12) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%012.0f", v.recId);
        n = "20" + std::string(digits, 6) + "_" + std::string(digits + 6, 6);
    }
    const std::string year = EscapeHtml(Chars(n, 0, 4)), month = EscapeHtml(Chars(n, 4, 2)),
                      day = EscapeHtml(Chars(n, 6, 2)), hour = EscapeHtml(Chars(n, 9, 2)),
                      minute = EscapeHtml(Chars(n, 11, 2)), second = EscapeHtml(Chars(n, 13, 2));
    const char* hu = korean ? "시" : "h";
    const char* mu = korean ? "분" : "m";
    const char* su = korean ? "초" : "s";
    const int p = std::max(v.positionSec, 0);
    const char* title =
        korean
            ? "<strong>&nbsp;%s년 %s월 %s일&nbsp;-&nbsp;%s%s&nbsp;%s%s&nbsp;%s%s&nbsp;(%02d:%02d)"
              "&nbsp;</strong>\n"
            : "<strong>&nbsp;%s / %s / %s&nbsp;-&nbsp;%s%s&nbsp;%s%s&nbsp;%s%s&nbsp;(%02d:%02d)"
              "&nbsp;</strong>\n";
    h += Format(title, year.c_str(), month.c_str(), day.c_str(), hour.c_str(), hu, minute.c_str(),
                mu, second.c_str(), su, p / 60, p % 60);
    for (const std::string& note : v.notes) {
        h += "<br><span style=\"font-size:11px;color:#333333\">" + EscapeHtml(note) + "</span>\n";
    }

    h += "</td></tr>\n";
    h += "<tr>\n";
    h += "<td align=\"center\">\n";
    h += "<table border=\"0\" align=\"center\" cellpadding=\"3\" cellspacing=\"3\" "
         "style=\"padding:1px; border:1px solid #000\">\n";
    auto picture = [&h](const char* file, int width) {
        h += "<tr>\n";
        h += "<td align=\"center\" colspan=\"2\">\n";
        h += Format("<img src=\"./%s\" style=\"width: %dpx\">\n", file, width);
        h += "</td>\n";
        h += "</tr>\n";
    };
    if (v.videoCount >= 2) {
        picture("_screen_front.bmp", 450);
        picture("_screen_rear.bmp", 300);
    } else {
        picture("_screen_front.bmp", 600);
    }
    h += "<tr>\n";
    h += "<td width=\"292\" height=\"453\" align=\"center\" valign=\"top\">\n";
    h +=
        "<table width=\"287\" border=\"0\" align=\"center\" cellpadding=\"0\" cellspacing=\"0\">\n";
    h += "<tr>\n";
    h += "<td width=\"287\" height=\"175\" align=\"left\" valign=\"top\">\n";
    h += "<div style=\"position:relative;top:20;left:10;z-index:2\">\n";
    h += "<div style=\"position:absolute; height: 100px; left: 2px; top: 8px; width: 266px;\">\n";
    h += "<table width=\"257\" height=\"126\" border=\"0\" align=\"center\" valign=\"top\" "
         "style=\"font-size:12px;color:#000000;\">\n";

    const std::string dot = "<img src=\"./_dot.gif\" width=\"9\" height=\"9\" align=\"absmiddle\">";
    h += "<tr>\n";
    h += "<td width=\"80\" height=\"20\">" + dot + (korean ? " 충격값" : " G-Value") + "</td>\n";
    if (v.hasGSensor) {
        h += Format(
            "<td width=\"167\" bgcolor=\"#E7E7E7\"> X (%d),&nbsp;&nbsp;Y (%d),&nbsp;&nbsp;Z "
            "(%d)</td>\n",
            v.gx, v.gy, v.gz);
    } else {
        h += "<td width=\"167\" bgcolor=\"#E7E7E7\"> No Sensor Info</span></td>\n";
    }
    h += "</tr>\n";
    h += "<tr>\n";
    h += "<td height=\"30\">" + dot + (korean ? " 위도" : " Latitude") + "</td>\n";
    // "%f" without the user's locale: a decimal comma would not be the recorder's number.
    h += v.hasGps ? "<td>" + FormatCoordinate(v.latitude) + "</td>\n"
                  : std::string("<td>No GPS Info</td>\n");
    h += "</tr>\n";
    h += "<tr>\n";
    h += "<td height=\"30\">" + dot + (korean ? " 경도" : " Longitude") + "</td>\n";
    h += v.hasGps ? "<td bgcolor=\"#E7E7E7\">" + FormatCoordinate(v.longitude) + "</td>\n"
                  : std::string("<td>No GPS Info</td>\n");
    h += "</tr>\n";
    h += "<tr>\n";
    h += "<td height=\"30\">" + dot + (korean ? " 속도" : " Speed") + "</td>\n";
    h += v.hasGps ? Format("<td>%d km/h</td>\n", v.speed) : std::string("<td>No GPS Info</td>\n");
    h += "</tr>\n";
    h += "</table>\n";
    h += "</div>\n";
    h += "</div>\n";
    h += "<img src=\"./_info_bg.gif\" width=\"286\" height=\"166\">\n";
    h += "</td>\n";
    h += "</tr>\n";
    h += "<tr>\n";
    h += "<td height=\"4\" width=\"287\"><img src=\"./_blank.gif\" width=\"10\" "
         "height=\"4\"></td>\n";
    h += "</tr>\n";
    h += "<tr>\n";
    h += "<td width=\"287\" height=\"250\" align=\"left\" valign=\"top\">\n";
    h += "<div style=\"position:relative;top:20;left:10;z-index:3\">\n";
    h += "<div style=\"position:absolute; height: 100px; left: 2px; top: 10px; width: 266px;\">\n";
    h += "<table width=\"264\" border=\"0\" cellpadding=\"7\" cellspacing=\"2\" "
         "style=\"font-size:12px;color:#000000;\">\n";
    h += "<tr>\n";
    h += "<td height=\"250\" colspan=\"2\" align=\"left\" valign=\"top\">\n";
    if (!v.memo.empty()) {
        const std::string escaped = EscapeHtml(v.memo);
        std::string memo;
        for (std::size_t i = 0; i < escaped.size(); ++i) {
            const char c = escaped[i];
            if (c == '\r' && i + 1 < escaped.size() && escaped[i + 1] == '\n') {
                memo += "<br>";
                ++i;
            } else if (c == '\n') {
                memo += "<br>";
            } else if (c == ' ') {
                memo += "&nbsp;";
            } else {
                memo += c;
            }
        }
        h += memo;
    }
    h += "</td>\n";
    h += "</tr>\n";
    h += "</table>\n";
    h += "</div>\n";
    h += "</div>\n";
    h += "<img src=\"./_memo_bg.gif\" width=\"286\">\n";
    h += "</td>\n";
    h += "</tr>\n";
    h += "</table>\n";
    h += "</td>\n";
    h += "<td width=\"301\" align=\"left\" style=\"width: 300px; text-align: center\">\n";
    h += v.hasGps ? "<img src=\"./_map.bmp\">\n" : "No Map\n";
    h += "</td>\n";
    h += "</tr>\n";
    h += "</table>\n";
    h += "</td>\n";
    h += "</tr>\n";
    h += "</table>\n";
    h += "</body>\n";
    return h;
}

std::string ReportFileBytes(const ReportValues& values) {
    const std::string html = ReportHtml(values);
    const QString text = QString::fromUtf8(html.data(), qsizetype(html.size()));
    std::string bytes = "\xFF\xFE";
    for (QChar c : text) Put16(bytes, c.unicode());
    return bytes;
}

bool WriteReport(const std::string& path, const ReportValues& values, std::string* error) {
    return WriteFileAtomically(path, ReportFileBytes(values), error);
}

std::string BmpBytes(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width(), h = rgb.height();
    const std::uint32_t row = std::uint32_t((w * 3 + 3) / 4 * 4);
    const std::uint32_t imageSize = row * std::uint32_t(h);
    std::string b;
    b.reserve(54 + imageSize);
    b += "BM";
    Put32(b, 54 + imageSize);
    Put16(b, 0);
    Put16(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, std::uint32_t(w));
    Put32(b, std::uint32_t(h));
    Put16(b, 1);
    Put16(b, 24);
    for (int i = 0; i < 6; ++i) Put32(b, 0);
    for (int y = h - 1; y >= 0; --y) {
        const uchar* line = rgb.constScanLine(y);
        std::string out(row, '\0');
        for (int x = 0; x < w; ++x) {
            out[size_t(3 * x)] = char(line[3 * x + 2]);
            out[size_t(3 * x + 1)] = char(line[3 * x + 1]);
            out[size_t(3 * x + 2)] = char(line[3 * x]);
        }
        b += out;
    }
    return b;
}

bool WriteBmp(const std::string& path, const QImage& picture, std::string* error) {
    return WriteFileAtomically(path, BmpBytes(picture), error);
}

std::string CaptureFileName(const QDateTime& at, bool rear) {
    const QDate d = at.date();
    const QTime t = at.time();
    return Format("%04d%02d%02d_%02d%02d%02d_%s.jpg", d.year(), d.month(), d.day(), t.hour(),
                  t.minute(), t.second(), rear ? "rear" : "front");
}

bool WriteReportPictures(const std::string& folder) {
    InitReportResources();
    bool ok = true;
    for (const char* name : kReportPictures) {
        QFile in(QStringLiteral(":/report/") + QString::fromLatin1(name));
        if (!in.open(QIODevice::ReadOnly)) {
            ok = false;
            continue;
        }
        const QByteArray data = in.readAll();
        ok = WriteFileAtomically(folder + name, std::string(data.constData(), size_t(data.size())),
                                 nullptr) &&
             ok;
    }
    return ok;
}

std::vector<std::string> ReportFileNames() {
    std::vector<std::string> names = {"_report.html", "_screen_front.bmp", "_screen_rear.bmp",
                                      "_map.bmp"};
    for (const char* p : kReportPictures) names.emplace_back(p);
    return names;
}

}  // namespace nv
