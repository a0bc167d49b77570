/*
 * Turns a filled-in EvidenceReport into a PDF held in memory. EvidenceReportHtml first writes the
 * whole report as one HTML string, with small helpers for escaping, table rows and lengths;
 * EvidenceReportPdf then lays that string out with QTextDocument and prints it through QPdfWriter
 * into a byte buffer. The PDF bytes go back to the caller, and no file is written here. The
 * functions share no state beyond the report passed in, but the PDF step needs a running
 * QGuiApplication.
 */
#include "evidence/evidence_report.h"

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QString>
#include <QTextDocument>

namespace nv {

namespace {

// Every report string that goes into the HTML passes through here, directly or by way of
// Paragraphs, so a file name or case text holding "<" or "&" is shown as typed and cannot become
// markup.
QString Text(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toHtmlEscaped();
}

// Line breaks kept; the rest escaped.
QString Paragraphs(const std::string& text) {
    // Escaping has to come first: done after the replacements, it would turn the inserted <br>
    // tags into visible text.
    QString escaped = Text(text);
    // CRLF is folded to LF before the breaks are made, so "a\r\nb" ends as "a<br>b" with no stray
    // carriage return.
    escaped.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return escaped;
}

// Both arguments go in as HTML, so callers escape them first. The two-argument arg() fills both
// places in one pass; a card path that contains "%2" is therefore not mistaken for a place marker.
QString Row(const QString& name, const QString& value) {
    return QStringLiteral("<tr><td class=\"k\">%1</td><td>%2</td></tr>").arg(name, value);
}

QString Length(double seconds) {
    // Rounds to the nearest second before splitting, so 59.6 becomes 60 and prints as 1:00, not
    // 0:60. Minutes are not carried into hours: 3725 seconds print as 62:05.
    const long long whole = static_cast<long long>(seconds + 0.5);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

// An empty string in an optional field means "not known": the part is left out, or a dash or a
// short explanation stands in for it. The result is UTF-8.
std::string EvidenceReportHtml(const EvidenceReport& r) {
    QString h;
    // The classes are used further down: "k" by the name cells of Row, "list" by the recordings
    // and files tables, "small" by the notes.
    h += QStringLiteral(
        "<html><head><style>"
        "body { font-family: 'Liberation Sans', Arial, sans-serif; font-size: 9pt; }"
        "h1 { font-size: 15pt; margin-bottom: 2px; }"
        "h2 { font-size: 11pt; margin-top: 10px; margin-bottom: 3px; }"
        "td { padding: 1px 6px 1px 0; vertical-align: top; }"
        "td.k { color: #444444; white-space: nowrap; }"
        "th { text-align: left; padding: 1px 6px 1px 0; background: #e8e8e8; font-size: 8pt; "
        "white-space: nowrap; }"
        "table.list td { font-size: 8pt; }"
        ".small { font-size: 8pt; color: #444444; }"
        "</style></head><body>");
    h += QStringLiteral("<h1>Evidence package: report</h1>");
    h += QStringLiteral(
             "<p class=\"small\">A working copy, made by %1. The files the camera wrote are in "
             "the folder <b>originals/</b>, copied byte for byte and unchanged, with their "
             "folders and modification times. <b>SHA256SUMS</b> holds the SHA-256 of every file "
             "of the package: run <tt>sha256sum -c SHA256SUMS</tt> in the package folder, or "
             "<tt>nuvoviewer-cli verify FOLDER</tt>, to show that nothing changed. Files under "
             "<b>derived/</b> are working copies made from the originals.</p>")
             .arg(Text(r.program));

    h += QStringLiteral("<table>");
    h += Row(QStringLiteral("Made"), r.createdLocal.empty()
                                         ? Text(r.createdUtc)
                                         : Text(r.createdUtc) + QStringLiteral(" (") +
                                               Text(r.createdLocal) + QStringLiteral(")"));
    h += Row(QStringLiteral("Computer's time zone"), Text(r.timeZone));
    h += Row(QStringLiteral("By"), Text(r.user) + QStringLiteral(" on ") + Text(r.host));
    // The path is always shown; label and UUID are added only when they were found.
    QString card = Text(r.cardPath);
    if (!r.volumeLabel.empty()) card += QStringLiteral(", volume label ") + Text(r.volumeLabel);
    if (!r.volumeUuid.empty()) card += QStringLiteral(", UUID ") + Text(r.volumeUuid);
    h += Row(QStringLiteral("Card"), card);
    QString camera;
    if (!r.cameraModel.empty()) camera += Text(r.cameraModel);
    if (!r.firmware.empty()) {
        // The comma is added only when something stands before it, so a card that gives only the
        // firmware does not start the row with ", ".
        camera += (camera.isEmpty() ? QString() : QStringLiteral(", ")) +
                  QStringLiteral("firmware ") + Text(r.firmware);
    }
    if (!r.hardware.empty()) {
        camera += (camera.isEmpty() ? QString() : QStringLiteral(", ")) +
                  QStringLiteral("hardware ") + Text(r.hardware);
    }
    h += Row(QStringLiteral("Camera"),
             camera.isEmpty() ? QStringLiteral("not known (no setup.cfg on the card)") : camera);
    h += Row(QStringLiteral("Camera clock"),
             r.clockOffset.empty()
                 ? QStringLiteral("offset not known: no GPS fix gave a date and time")
                 : Text(r.clockOffset) +
                       QStringLiteral(" (the camera's clock minus UTC, from the GPS fixes' times; "
                                      "corrected times are the camera's times less this)"));
    h += QStringLiteral("</table>");

    h +=
        QStringLiteral("<h2>Case</h2><p>%1</p>")
            .arg(r.caseText.empty() ? QStringLiteral("<i>none given</i>") : Paragraphs(r.caseText));

    // A cell kept on one line: names and times read badly broken at a "/" or a space.
    const QString cell = QStringLiteral("<td style=\"white-space: nowrap\">");
    // The zone column is optional. Its heading here and its cell in the loop below hang on the
    // same localDiffers flag; changing one alone would shift the Length column.
    h += QStringLiteral(
             "<h2>Recordings</h2><table class=\"list\" width=\"100%\" cellspacing=\"0\">"
             "<tr><th>Recording</th><th>Start, camera clock</th><th>Corrected, UTC</th>"
             "%1<th align=\"right\">Length</th></tr>")
             .arg(r.localDiffers ? QStringLiteral("<th>Corrected, computer's zone</th>")
                                 : QString());
    for (const auto& rec : r.recordings) {
        h += QStringLiteral("<tr>") + cell + Text(rec.name) + QStringLiteral("</td>") + cell +
             Text(rec.cameraStart) + QStringLiteral("</td>") + cell +
             (rec.correctedUtc.empty() ? QStringLiteral("-") : Text(rec.correctedUtc)) +
             QStringLiteral("</td>");
        if (r.localDiffers) {
            h += cell +
                 (rec.correctedLocal.empty() ? QStringLiteral("-") : Text(rec.correctedLocal)) +
                 QStringLiteral("</td>");
        }
        // A length of zero or less counts as unknown and shows a dash, which also keeps negative
        // values out of Length.
        h += QStringLiteral("<td align=\"right\" style=\"white-space: nowrap\">%1</td></tr>")
                 .arg(rec.lengthSec > 0 ? Length(rec.lengthSec) : QStringLiteral("-"));
    }
    h += QStringLiteral("</table>");

    h += QStringLiteral("<h2>Distance and speed</h2>");
    if (r.hasTrack) {
        // Chained arg() calls fill the lowest marker left, so the order is distance, average,
        // maximum. Metres become kilometres with two decimals: 12340 gives 12.34.
        h += QStringLiteral(
                 "<p>Distance %1 km. Speed from GPS, not calibrated: average %2 km/h, "
                 "maximum %3 km/h.</p>")
                 .arg(QString::number(r.metres / 1000.0, 'f', 2))
                 .arg(r.averageKmh)
                 .arg(r.maxKmh);
    } else {
        h += QStringLiteral("<p>No GPS fixes in these recordings.</p>");
    }

    h += QStringLiteral(
        "<h2>Original files</h2><table class=\"list\" width=\"100%\" cellspacing=\"0\">"
        "<tr><th>File, in originals/</th><th align=\"right\">Bytes</th><th>SHA-256</th></tr>");
    for (const auto& f : r.originals) {
        // The path is joined on with + and the arg() applies only to the size cell's literal, so a
        // "%1" in a file name is left alone.
        h += QStringLiteral("<tr>") + cell + Text(f.path) +
             QStringLiteral("</td><td align=\"right\" style=\"white-space: nowrap\">%1</td>")
                 .arg(f.size) +
             cell +
             QStringLiteral(
                 "<span style=\"font-family: 'Liberation Mono', 'DejaVu Sans Mono', "
                 "monospace; font-size: 6.5pt\">") +
             Text(f.sha256) + QStringLiteral("</span></td></tr>");
    }
    h += QStringLiteral("</table>");
    if (!r.skipped.empty()) {
        h += QStringLiteral("<p class=\"small\">Not copied:");
        for (const std::string& s : r.skipped) h += QStringLiteral("<br>") + Text(s);
        h += QStringLiteral("</p>");
    }
    h += QStringLiteral("</body></html>");
    return h.toStdString();
}

// Returns the PDF's bytes, or an empty string on failure, with the reason in *error when error is
// not null.
std::string EvidenceReportPdf(const EvidenceReport& report, std::string* error) {
    // The cast also fails for a plain QCoreApplication or none at all, so a command-line caller
    // gets an error here before any font or drawing code runs.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (error) *error = "the report needs a QGuiApplication";
        return {};
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer keeps a pointer to the buffer, which in turn fills bytes. The inner scope
        // destroys the writer before the buffer is closed and the bytes are read.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setTitle(QStringLiteral("Evidence package report"));
        writer.setCreator(QString::fromStdString(report.program));
        QTextDocument doc;
        // The same family and size as the body rule in the HTML's style, for text that rule does
        // not reach.
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSizeF(9);
        doc.setDefaultFont(font);
        doc.setHtml(QString::fromStdString(EvidenceReportHtml(report)));
        // The document has no page size of its own, so print() splits it into pages to fit the
        // writer's A4 page and margins.
        doc.print(&writer);
    }
    buffer.close();
    if (bytes.isEmpty()) {
        if (error) *error = "the report could not be drawn";
        return {};
    }
    // The length is passed because PDF data is binary: built from the pointer alone, the string
    // would stop at the first zero byte.
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

}  // namespace nv
