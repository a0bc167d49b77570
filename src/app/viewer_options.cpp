/*
 * Derives three things from static tables: the options the Qt parser accepts, the plain text of
 * --help and the troff source of the manual page. A row added to the option table reaches the
 * parser and, unless hidden, both texts. The help wraps its paragraphs and lists to 79 columns
 * itself; the manual leaves line breaking to troff and escapes the texts instead. Nothing here
 * needs an application object, so main can print either text without a display.
 */
#include "app/viewer_options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <algorithm>
#include <vector>

#include "base/roff.h"

namespace nv {

namespace {

// Columns are short name, long name, value name, description and, where given, the hidden mark. A
// null short name means there is only the long form; a null value name makes a plain switch. Rows
// are printed in this order, and names must be unique, since the parser refuses an option whose
// name is taken.
constexpr ViewerOption kOptions[] = {
    {"h", "help", nullptr, "Show this help and exit."},
    {"v", "version", nullptr, "Show the version and exit."},
    {nullptr, "play", "BASENAME",
     "After loading FOLDER, open the listed recording with this base name (for example "
     "20240101_120000_N1)."},
    {nullptr, "start", "SECONDS", "With --play or a FILE, seek to this second and keep playing."},
    {nullptr, "large-map", nullptr, "Show the large map window instead of the small one."},
    {nullptr, "read-only", nullptr,
     "Write nothing to any card: read marks stay in memory, bookmarks, memos and the recorder's "
     "settings are not saved."},
    {nullptr, "screenshot", "FILE",
     "When the start-up work is done (with --play, once the start second is shown, and once the "
     "shown map has its tiles, at most 10 s), save every shown window of the viewer at its place "
     "into FILE (PNG) and exit."},
    {nullptr, "report", "FILE",
     "Write the printed report of second SECOND of recording FILE into OUTDIR (the same files the "
     "print command writes) without showing a window, and exit. Usage: --report FILE SECOND "
     "OUTDIR."},
    {nullptr, "memo", "TEXT",
     "With --report: the memo to print instead of the stored one (line feeds break lines)."},
    {nullptr, "language", "LANG", "With --report: en or ko (default: the viewer's language)."},
    {nullptr, "pdf", "PDFFILE", "With --report: also render the report to this PDF file."},
    // The build writes the manual page with it.
    {nullptr, "manpage", nullptr, "Print the manual page (troff) and exit.", true},
};

// Written by hand and printed unwrapped: a changed --report option has to be changed here as well
// as in the table.
constexpr const char* kUsages[] = {
    "[OPTION...] [FOLDER|FILE]",
    "--report FILE SECOND OUTDIR [--memo TEXT] [--language en|ko] [--pdf PDFFILE]",
};

constexpr const char* kArgument = "FOLDER|FILE";
constexpr const char* kArgumentText =
    "Recordings folder to load, or video file to play, at start (optional).";

// Each element is one paragraph. Adjacent literals join, so a lost comma would merge two
// paragraphs.
constexpr const char* kDescription[] = {
    "Viewer for two-camera car recorder recordings.",
    "With FOLDER, the viewer loads that recordings folder at start, as if it had been chosen with "
    "the folder button. With FILE, a video file of any name, it plays that file by itself: its "
    "folder is not scanned, and nothing is written there unless a bookmark or memo is stored.",
    "One viewer runs per user: a later start hands its FOLDER or FILE, with --play, --start and "
    "--large-map, to the running viewer, which comes to the front.",
};

// Where the viewer keeps its files, for the manual.
constexpr const char* kFiles[][2] = {
    {"$XDG_CONFIG_HOME/nuvoviewer/nuvoviewer.ini",
     "The settings (normally ~/.config/nuvoviewer/nuvoviewer.ini): the last folder, volume, "
     "brightness, the map (section MAP), READ_ONLY=1 and LANGUAGE=auto|en|ko in section SYSTEM."},
    {"$XDG_RUNTIME_DIR/nuvoviewer/",
     "Work files (map page, report), the lock that keeps a second viewer from starting and the "
     "socket through which a later start hands over its folder or file; "
     "/tmp/nuvoviewer-UID/ without XDG_RUNTIME_DIR. Private to the user (mode 0700)."},
    {"$XDG_DATA_HOME/nuvoviewer/trip-edits.tsv",
     "Trips split or merged by hand (normally ~/.local/share/nuvoviewer/)."},
    {"PICTURES/NuvoViewer/capture/", "Saved frames, in the user's pictures folder."},
    {"info", "Bookmarks and memos, an SQLite file in each recordings folder on the card."},
};

// The play row gives "--play <BASENAME>" when angled, for the help, and "--play BASENAME"
// otherwise, for the manual; the help row gives "-h, --help" in both.
std::string Term(const ViewerOption& o, bool angled) {
    std::string term = o.shortName ? std::string("-") + o.shortName + ", " : std::string();
    term += std::string("--") + o.name;
    if (o.valueName)
        term += angled ? std::string(" <") + o.valueName + ">" : std::string(" ") + o.valueName;
    return term;
}

// The words of text in lines of at most width columns; a longer word stands alone.
std::vector<std::string> Wrap(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        // The last word has no space after it: find returns npos, which min turns into the end of
        // the text.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string_view word = text.substr(start, end - start);
        // The 1 is the space that would join the word to the line. An overlong word on an empty
        // line skips this, so no blank line comes before it.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        at = end;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// A two-column list: the term, then its text wrapped beside it (under it when the term is wide).
void AppendEntry(std::string& out, const std::string& term, std::string_view text,
                 std::size_t column) {
    constexpr std::size_t kWidth = 79;
    std::string head = "  " + term;
    // The subtraction is unsigned, so column must stay below 79. Widths count bytes, which equal
    // columns only for ASCII text.
    const std::vector<std::string> lines = Wrap(text, kWidth - column);
    // Two spaces must remain between term and text. At column 23, "--screenshot <FILE>" makes a
    // head of 21 and just fits; one character more would put the text underneath.
    if (head.size() + 2 > column) {
        out += head + "\n";
        head.clear();
    }
    for (const std::string& line : lines) {
        // Pads the term on the first line and an emptied head on the later ones, so every line of
        // text starts at the same column.
        head.resize(column, ' ');
        out += head + line + "\n";
        head.clear();
    }
}

}  // namespace

// The span covers static storage, so it stays valid for the whole run. It includes hidden rows,
// which a caller listing options has to skip itself.
std::span<const ViewerOption> ViewerOptions() {
    return kOptions;
}

// Help and version are added as ordinary options, so process() does not answer them by itself;
// main does, with the texts built below.
void AddViewerOptions(QCommandLineParser& parser) {
    for (const ViewerOption& o : kOptions) {
        QStringList names;
        if (o.shortName) names << QString::fromLatin1(o.shortName);
        names << QString::fromLatin1(o.name);
        QCommandLineOption option(names, QString::fromUtf8(o.description));
        // The value name is what makes Qt expect a value after the option; without one it is a
        // switch.
        if (o.valueName) option.setValueName(QString::fromLatin1(o.valueName));
        if (o.hidden) option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    // This only describes the argument; the parser accepts any number of them, and main checks the
    // count.
    parser.addPositionalArgument(QString::fromLatin1(kArgument), QString::fromUtf8(kArgumentText),
                                 QString("[%1]").arg(QString::fromLatin1(kArgument)));
}

std::string ViewerHelp() {
    std::string out;
    for (const char* usage : kUsages) {
        // Seven spaces match the width of "Usage: ", so the later usages line up under the first.
        out += (out.empty() ? "Usage: " : "       ") + std::string("nuvoviewer ") + usage + "\n";
    }
    for (const char* paragraph : kDescription) {
        out += "\n";
        for (const std::string& line : Wrap(paragraph, 79)) out += line + "\n";
    }
    std::size_t column = 0;
    // The 4 is the indent of two plus the gap of two. The widest term now is "--screenshot <FILE>"
    // with 19, giving column 23 and 56 columns of text; the cap of 28 keeps a longer term from
    // squeezing all the descriptions.
    for (const ViewerOption& o : kOptions) column = std::max(column, Term(o, true).size() + 4);
    column = std::min<std::size_t>(column, 28);
    out += "\nOptions:\n";
    for (const ViewerOption& o : kOptions) {
        if (!o.hidden) AppendEntry(out, Term(o, true), o.description, column);
    }
    out += "\nArguments:\n";
    AppendEntry(out, kArgument, kArgumentText, column);
    return out;
}

std::string ViewerManPage(std::string_view version) {
    using roff::Escape;
    std::string out =
        roff::Title("nuvoviewer", "nuvoviewer " + std::string(version), "User Commands");
    // The "\\-" is already troff and stays outside Escape. Manual indexes such as whatis read this
    // "name \- description" line.
    out += ".SH NAME\nnuvoviewer \\- " +
           Escape("viewer for a two-camera car recorder's (dash camera's) recordings") +
           "\n.SH SYNOPSIS\n";
    for (const char* usage : kUsages) {
        // Compares pointers, so only the first element goes without a break. Without .br troff
        // would fill the usages into one paragraph.
        if (usage != kUsages[0]) out += ".br\n";
        out += roff::Term(std::string("nuvoviewer ") + usage) + "\n";
    }
    out += ".SH DESCRIPTION\n";
    bool first = true;
    for (const char* paragraph : kDescription) {
        // The section heading already starts a paragraph, so .PP goes only between paragraphs.
        if (!first) out += ".PP\n";
        out += Escape(paragraph) + "\n";
        first = false;
    }
    out += ".SH OPTIONS\n";
    for (const ViewerOption& o : kOptions) {
        // .TP takes the next input line as the tag and what follows as the indented text, so the
        // term has to stay on a line of its own.
        if (!o.hidden)
            out += ".TP\n" + roff::Term(Term(o, false)) + "\n" + Escape(o.description) + "\n";
    }
    out += ".SH ARGUMENTS\n.TP\n" + roff::Term(kArgument) + "\n" + Escape(kArgumentText) + "\n";
    out += ".SH FILES\n";
    for (const auto& [path, text] : kFiles) {
        out += ".TP\n.I " + Escape(path) + "\n" + Escape(text) + "\n";
    }
    out += ".SH SEE ALSO\n.BR nuvoviewer\\-cli (1)\n";
    return out;
}

}  // namespace nv
