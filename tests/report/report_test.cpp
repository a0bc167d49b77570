// The report as written for the print preview, its BMP pictures and the capture names.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QImage>
#include <cstring>

#include "report/report_writer.h"
#include "support/decimal_comma_locale.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

ReportValues TwoCameras() {
    ReportValues v;
    v.recordingName = "20100715_143015_N1.mp4";
    v.positionSec = 83;
    v.hasGSensor = true;
    v.gx = 3;
    v.gy = -2;
    v.gz = 17;
    v.hasGps = true;
    v.latitude = 37.5016902;
    v.longitude = 126.789332;
    v.speed = 54;
    v.memo = "a <b> & c\nsecond line";
    v.languageIndex = 1;
    v.videoCount = 2;
    return v;
}

std::string Golden(const std::string& name) {
    return test::ReadFile(std::string(NV_TEST_DIR) + "/golden/" + name);
}

TEST(Report, TwoCamerasEnglishIsExact) {
    EXPECT_EQ(ReportHtml(TwoCameras()), Golden("two_cameras_en.html"));
}

// The user's locale never reaches the numbers: a decimal comma would not be the recorder's.
TEST(Report, NumbersWithoutTheUsersLocale) {
    if (!test::UseDecimalCommaLocale()) GTEST_SKIP() << "no de_DE.UTF-8 locale (package locales)";
    ReportValues v = TwoCameras();
    v.latitude = 48.137;
    v.longitude = 11.575;
    const std::string html = ReportHtml(v);
    test::UseCLocale();
    EXPECT_NE(html.find("<td>48.137000</td>\n"), std::string::npos) << html;
    EXPECT_NE(html.find("<td bgcolor=\"#E7E7E7\">11.575000</td>\n"), std::string::npos);
    EXPECT_EQ(html.find("48,137"), std::string::npos);
}

// Notes under the title (the camera clock's offset) are escaped like every other text.
TEST(Report, NotesUnderTheTitle) {
    ReportValues v = TwoCameras();
    EXPECT_EQ(ReportHtml(v), Golden("two_cameras_en.html"));  // none: the page as it was
    v.notes = {"Camera clock: UTC+00:03:00", "<b>&"};
    const std::string html = ReportHtml(v);
    const std::size_t title = html.find("</strong>");
    const std::size_t clock = html.find("Camera clock: UTC+00:03:00</span>");
    ASSERT_NE(clock, std::string::npos) << html;
    EXPECT_LT(title, clock);
    EXPECT_NE(html.find("&lt;b&gt;&amp;</span>"), std::string::npos);
}

TEST(Report, OneCameraWithoutSensorOrGps) {
    ReportValues v = TwoCameras();
    v.videoCount = 1;
    v.hasGSensor = false;
    v.hasGps = false;
    v.memo.clear();
    const std::string html = ReportHtml(v);
    // The caption spacer and the front picture alone, 600 px wide.
    EXPECT_NE(html.find("align=\"center\">\n<caption><br><br><br></caption>\n<tr><td"),
              std::string::npos);
    EXPECT_NE(html.find("<img src=\"./_screen_front.bmp\" style=\"width: 600px\">\n"),
              std::string::npos);
    EXPECT_EQ(html.find("_screen_rear.bmp"), std::string::npos);
    EXPECT_NE(html.find("<td width=\"167\" bgcolor=\"#E7E7E7\"> No Sensor Info</span></td>\n"),
              std::string::npos);
    // The three GPS rows and the map.
    size_t count = 0;
    for (size_t at = html.find("<td>No GPS Info</td>\n"); at != std::string::npos;
         at = html.find("<td>No GPS Info</td>\n", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 3u);
    EXPECT_NE(html.find("text-align: center\">\nNo Map\n</td>"), std::string::npos);
    EXPECT_NE(html.find("valign=\"top\">\n</td>\n</tr>\n</table>\n</div>"), std::string::npos);

    // Everything else is the two-camera report's text.
    std::string expected = Golden("two_cameras_en.html");
    auto replace = [&expected](const std::string& from, const std::string& to) {
        const size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    replace("align=\"center\">\n<tr><td",
            "align=\"center\">\n<caption><br><br><br></caption>\n<tr><td");
    replace(
        "<tr>\n<td align=\"center\" colspan=\"2\">\n<img src=\"./_screen_front.bmp\" "
        "style=\"width: "
        "450px\">\n</td>\n</tr>\n<tr>\n<td align=\"center\" colspan=\"2\">\n<img "
        "src=\"./_screen_rear.bmp\" style=\"width: 300px\">\n</td>\n</tr>\n",
        "<tr>\n<td align=\"center\" colspan=\"2\">\n<img src=\"./_screen_front.bmp\" "
        "style=\"width: "
        "600px\">\n</td>\n</tr>\n");
    replace(
        "<td width=\"167\" bgcolor=\"#E7E7E7\"> X (3),&nbsp;&nbsp;Y (-2),&nbsp;&nbsp;Z (17)</td>\n",
        "<td width=\"167\" bgcolor=\"#E7E7E7\"> No Sensor Info</span></td>\n");
    replace("<td>37.501690</td>\n", "<td>No GPS Info</td>\n");
    replace("<td bgcolor=\"#E7E7E7\">126.789332</td>\n", "<td>No GPS Info</td>\n");
    replace("<td>54 km/h</td>\n", "<td>No GPS Info</td>\n");
    replace("a&nbsp;&lt;b&gt;&nbsp;&amp;&nbsp;c<br>second&nbsp;line", "");
    replace("<img src=\"./_map.bmp\">\n", "No Map\n");
    EXPECT_EQ(html, expected);
}

TEST(Report, PositionsAnywhereOnTheGlobeSignedDecimalDegrees) {
    Telemetry t;
    t.durationSec = 3;
    t.gSensorSamples.assign(4, {});
    t.speeds = {30, 40, 50, 0};
    t.positions = {{-34.5, -58.3833333}, {0.0, 32.5}, {0.0, 0.0}, {}};
    const struct {
        int second;
        const char* latitude;
        const char* longitude;
    } cases[] = {
        {0, "<td>-34.500000</td>\n", "<td bgcolor=\"#E7E7E7\">-58.383333</td>\n"},
        {1, "<td>0.000000</td>\n", "<td bgcolor=\"#E7E7E7\">32.500000</td>\n"},
        {2, "<td>No GPS Info</td>\n", "<td>No GPS Info</td>\n"},  // 0, 0: no fix
    };
    for (const auto& c : cases) {
        const ReportValues v = ReportValuesAt(t, c.second, "drive.mp4", "", 1, 1);
        const std::string html = ReportHtml(v);
        EXPECT_NE(html.find(std::string(" Latitude</td>\n") + c.latitude), std::string::npos)
            << c.second;
        EXPECT_NE(html.find(std::string(" Longitude</td>\n") + c.longitude), std::string::npos)
            << c.second;
    }
}

TEST(Report, TitlesInBothLanguages) {
    ReportValues v = TwoCameras();
    EXPECT_NE(ReportHtml(v).find("<strong>&nbsp;2010 / 07 / 15&nbsp;-&nbsp;14h&nbsp;30m&nbsp;15s&"
                                 "nbsp;(01:23)&nbsp;</strong>\n"),
              std::string::npos);
    v.languageIndex = 0;
    const std::string korean = ReportHtml(v);
    EXPECT_NE(
        korean.find("<strong>&nbsp;2010년 07월 15일&nbsp;-&nbsp;14시&nbsp;30분&nbsp;15초&nbsp;"
                    "(01:23)&nbsp;</strong>\n"),
        std::string::npos);
    for (const char* label : {" 충격값</td>", " 위도</td>", " 경도</td>", " 속도</td>"}) {
        EXPECT_NE(korean.find(label), std::string::npos) << label;
    }
    // A name from the card is text, never markup.
    v.recordingName = "<b>0715_1&3015_N1.mp4";
    EXPECT_NE(ReportHtml(v).find("&lt;b&gt;0년 71월 5_일&nbsp;-&nbsp;&amp;3시"), std::string::npos);
}

// Any other camera's name: the date and time come from the listed start, never from the name.
TEST(Report, HeaderFromTheListedStart) {
    for (const char* name : {"karma.mp4", "2024_0315_173951_0012F.MP4", "20100715_143015_N1.mp4"}) {
        SCOPED_TRACE(name);
        ReportValues v = TwoCameras();
        v.recordingName = name;
        v.recId = 240315173951.0;
        EXPECT_NE(ReportHtml(v).find("<strong>&nbsp;2024 / 03 / 15&nbsp;-&nbsp;17h&nbsp;39m&nbsp;"
                                     "51s&nbsp;(01:23)&nbsp;</strong>"),
                  std::string::npos);
    }
}

TEST(Report, FileIsUtf16WithByteOrderMark) {
    test::TempDir dir;
    ReportValues v = TwoCameras();
    v.languageIndex = 0;
    ASSERT_TRUE(WriteReport(dir / "_report.html", v));
    const std::string bytes = test::ReadFile(dir / "_report.html");
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE<\0", 4));
    const std::string html = ReportHtml(v);
    const QString back = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data() + 2),
                                            qsizetype((bytes.size() - 2) / 2));
    EXPECT_EQ(back.toStdString(), html);
    // A folder that cannot be written leaves no half report behind.
    EXPECT_FALSE(WriteReport(dir / "missing/_report.html", v));
}

TEST(Report, BmpOfOddWidths) {
    for (int w : {1, 2, 3, 5, 300, 301}) {
        QImage picture(w, 3, QImage::Format_RGB32);
        picture.fill(QColor(10, 20, 30));
        picture.setPixel(0, 0, qRgb(200, 100, 50));  // top-left
        const std::string b = BmpBytes(picture);
        const int row = (w * 3 + 3) / 4 * 4;
        ASSERT_EQ(b.size(), size_t(54 + row * 3)) << w;
        auto u32 = [&b](size_t at) {
            std::uint32_t v = 0;
            std::memcpy(&v, b.data() + at, 4);
            return v;
        };
        EXPECT_EQ(b.substr(0, 2), "BM");
        EXPECT_EQ(u32(2), b.size());
        EXPECT_EQ(u32(10), 54u);
        EXPECT_EQ(u32(14), 40u);
        EXPECT_EQ(u32(18), std::uint32_t(w));
        EXPECT_EQ(u32(22), 3u);
        EXPECT_EQ(std::uint8_t(b[28]), 24);
        // Rows are stored bottom-up in blue, green, red order.
        const size_t top = 54 + size_t(row) * 2;
        EXPECT_EQ(std::uint8_t(b[top]), 50);
        EXPECT_EQ(std::uint8_t(b[top + 2]), 200);
        // And the file reads back as the picture.
        QImage back;
        ASSERT_TRUE(
            back.loadFromData(reinterpret_cast<const uchar*>(b.data()), int(b.size()), "BMP"));
        EXPECT_EQ(back.size(), picture.size());
        EXPECT_EQ(back.pixel(0, 0), qRgb(200, 100, 50));
    }
}

TEST(Report, CaptureNamesAndPictures) {
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(CaptureFileName(at, false), "20260304_050607_front.jpg");
    EXPECT_EQ(CaptureFileName(at, true), "20260304_050607_rear.jpg");
    test::TempDir dir;
    ASSERT_TRUE(WriteReportPictures(dir.path() + "/"));
    const std::pair<const char*, QSize> sizes[] = {
        {"_blank.gif", {5, 5}},       {"_dot.gif", {9, 9}},         {"_footer.gif", {615, 23}},
        {"_info_bg.gif", {286, 166}}, {"_memo_bg.gif", {286, 266}}, {"_top_bg.gif", {615, 42}}};
    for (const auto& [name, size] : sizes) {
        const std::string bytes = test::ReadFile(dir / name);
        EXPECT_EQ(bytes.substr(0, 6), "GIF89a") << name;
        EXPECT_EQ(std::uint8_t(bytes[6]) | std::uint8_t(bytes[7]) << 8, size.width()) << name;
        EXPECT_EQ(std::uint8_t(bytes[8]) | std::uint8_t(bytes[9]) << 8, size.height()) << name;
    }
}

}  // namespace
}  // namespace nv
