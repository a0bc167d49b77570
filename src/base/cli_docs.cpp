/*
 * Turns the command table into three texts: the help, a manual page in roff and a bash completion
 * script. All three walk commands() in its order, and the strings in each Command are their
 * source, so the layout of usage and options matters: OptionItems reads it by indentation and
 * double spaces, WordsOf by brackets, bars and letter case. HelpText prints the option lines as
 * they stand, ManPage reshapes them through OptionItems, and BashCompletion builds its case
 * branches from WordsOf.
 */
#include "base/cli_docs.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/roff.h"

namespace nv::cli {

namespace {

// The manual's title and NAME section take the name from here; the usage lines and the bash script
// spell it out, so a rename has to reach those too.
constexpr const char* kProgram = "nuvoviewer-cli";

// How names are written in the output; the help's last lines and the manual's.
constexpr const char* kOutputNote =
    "Output is UTF-8 on stdout; errors go to stderr with a non-zero status.\n"
    "In names, a backslash is written \\\\, a line feed \\n, a tab \\t, a carriage\n"
    "return \\r, and any other control byte or byte that is not UTF-8 \\xHH.\n";

// Each character of separators splits on its own, and empty words are dropped: "a||b" split at "|"
// gives a and b. LiteralWords relies on that when it calls front() on a word, and OptionItems gets
// no blank lines.
std::vector<std::string> Split(std::string_view text, std::string_view separators) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
        if (separators.find(c) != std::string_view::npos) {
            if (!word.empty()) out.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) out.push_back(word);
    return out;
}

std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// Words a shell script can hold unquoted.
bool IsPlainWord(std::string_view word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    });
}

// The size test turns down a bare "--". A joined form such as "--a|--b" fails too, as "|" is not
// part of a plain word, so it has to be split first.
bool IsOption(std::string_view word) {
    return word.size() > 2 && word.substr(0, 2) == "--" && IsPlainWord(word);
}

// "get|set" and "read": literal words, not placeholders ("FILE") or options.
std::vector<std::string> LiteralWords(std::string_view token) {
    std::vector<std::string> words = Split(token, "|");
    // One unfit word rejects the whole token: "get|set" gives both words, "get|FILE" gives none.
    const bool literal = !words.empty() && std::all_of(words.begin(), words.end(), [](auto& w) {
        return std::all_of(w.begin(), w.end(),
                           [](char c) {
                               return std::islower(static_cast<unsigned char>(c)) ||
                                      std::isdigit(static_cast<unsigned char>(c)) || c == '-';
                           }) &&
               w.front() != '-';
    });
    return literal ? words : std::vector<std::string>{};
}

// The search through the list keeps words in order of first appearance, which a set would lose.
void AddOnce(std::vector<std::string>& list, const std::string& word) {
    if (std::find(list.begin(), list.end(), word) == list.end()) list.push_back(word);
}

// One line of a command's option list: a term ("--out OUT") with its text, or (no term) a
// paragraph after the list.
struct OptionItem {
    std::string term;
    std::string text;
};

// The option lines' layout: an entry indented two spaces, its term ended by two spaces, its
// text running on in lines indented further; lines at the margin are notes.
std::vector<OptionItem> OptionItems(const char* options) {
    std::vector<OptionItem> items;
    bool inNote = false;
    // A command without option lines has a null pointer here and ends up with an empty list.
    for (const std::string& line : Split(options ? options : "", "\n")) {
        const std::size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos) continue;
        const std::string rest = line.substr(indent);
        if (indent == 0) {
            // Neighbouring lines at the margin form one paragraph; an indented line between them
            // makes the next margin line start a new one.
            if (inNote) {
                items.back().text += " " + rest;
            } else {
                items.push_back({"", rest});
            }
            inNote = true;
            continue;
        }
        inNote = false;
        // A deeper line continues the latest item, be it an entry or a note. When there is no item
        // yet, back() would have nothing to return, so the line opens an entry whatever its
        // indent.
        if (indent <= 2 || items.empty()) {
            // In "--out OUT  file to write" the first double space is at 9, so the term is "--out
            // OUT" and the text "file to write". Without a double space the whole line is the
            // term, and deeper lines below may still supply the text.
            const std::size_t gap = rest.find("  ");
            items.push_back({Trim(rest.substr(0, gap)),
                             gap == std::string::npos ? "" : Trim(rest.substr(gap))});
        } else {
            std::string& text = items.back().text;
            if (!text.empty()) text += ' ';
            text += rest;
        }
    }
    return items;
}

// Joins hard-wrapped lines with spaces, so the help's line breaks do not reach the manual's
// source.
std::string Lines(std::string_view text) {
    std::string out(text);
    std::replace(out.begin(), out.end(), '\n', ' ');
    return Trim(out);
}

std::string Join(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) {
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

}  // namespace

std::string HelpText() {
    std::string out =
        "usage: nuvoviewer-cli COMMAND [ARGS...]\n"
        "       nuvoviewer-cli --help | --version\n\n"
        "Commands:\n";
    // A first pass finds the widest "name usage" pair, so the second can pad the others and line
    // up the summaries. A command "get" with usage "FILE" counts 3 + 1 + 4 = 8.
    std::size_t width = 0;
    for (const auto& c : commands()) {
        width = std::max(width, std::strlen(c.name) + 1 + std::strlen(c.usage));
    }
    for (const auto& c : commands()) {
        std::string head = std::string(c.name) + " " + c.usage;
        head.resize(std::max(head.size(), width), ' ');
        out += "  " + head + "  " + c.summary + "\n";
    }
    for (const auto& c : commands()) {
        // The option lines go out unchanged and bring their own line ends, so the last one needs
        // its newline as well.
        if (c.options) out += std::string("\nOptions of ") + c.name + ":\n" + c.options;
    }
    return out + "\n" + kOutputNote;
}

std::string ManPage(std::string_view version) {
    using roff::Escape;
    using roff::Term;
    std::string out =
        roff::Title(kProgram, std::string("nuvoviewer ") + std::string(version), "User Commands");
    out += ".SH NAME\n" + Escape(kProgram) +
           " \\- the dash camera viewer's work without windows\n"
           ".SH SYNOPSIS\n" +
           Term("nuvoviewer-cli COMMAND [ARGS...]") + "\n.br\n" +
           Term("nuvoviewer-cli --help | --version") +
           "\n"
           ".SH DESCRIPTION\n" +
           Escape(
               "nuvoviewer-cli does what the viewer nuvoviewer does, without windows: it lists a "
               "card's recordings and trips, reads a recording's telemetry, keeps its memo and "
               "bookmarks, reads and writes the recorder's settings, exports clips, recovers "
               "recordings cut short and builds evidence packages. It never changes a recording; "
               "only the commands that say so write to the card.") +
           "\n.SH COMMANDS\n";
    for (const auto& c : commands()) {
        out += ".TP\n" + Term(c.name) + " " + Term(c.usage) + "\n" + Escape(c.summary) + "\n";
        const std::vector<OptionItem> items = OptionItems(c.options);
        if (items.empty()) continue;
        // .RS and .RE indent the options below their command. They must stay paired, or the
        // following commands would be indented too; the continue above skips both.
        out += ".RS\n";
        for (const OptionItem& item : items) {
            if (item.term.empty()) {
                out += ".PP\n" + Escape(item.text) + "\n";
            } else {
                out += ".TP\n" + Term(item.term) + "\n" + Escape(item.text) + "\n";
            }
        }
        out += ".RE\n";
    }
    // The status numbers come from the registry's constants, but their meanings are written here
    // and have to follow any change to them.
    out +=
        ".SH OPTIONS\n"
        ".TP\n" +
        Term("--help, -h") + "\nList the commands, their usage and their options.\n" + ".TP\n" +
        Term("--version") + "\nPrint the version.\n" + ".SH OUTPUT\n" + Escape(Lines(kOutputNote)) +
        "\n" + ".SH EXIT STATUS\n" + ".TP\n" + std::to_string(kExitOk) +
        "\nThe command did its work.\n" + ".TP\n" + std::to_string(kExitFailure) +
        "\nThe command failed; the reason is on stderr.\n"
        ".TP\n" +
        std::to_string(kExitUsage) +
        "\nThe command line was wrong; the usage is on stderr.\n"
        ".SH SEE ALSO\n"
        ".BR nuvoviewer (1)\n";
    return out;
}

CompletionWords WordsOf(const Command& command) {
    CompletionWords words;
    // The first word of the usage and of each alternative in it ("read DIR | write DIR").
    const std::string usage = command.usage;
    std::size_t from = 0;
    while (from <= usage.size()) {
        std::size_t bar = usage.find(" | ", from);
        if (bar == std::string::npos) bar = usage.size();
        const std::vector<std::string> tokens = Split(usage.substr(from, bar - from), " ");
        if (!tokens.empty()) {
            for (const std::string& w : LiteralWords(tokens.front())) AddOnce(words.actions, w);
        }
        // Steps over the three characters of " | ". In "read DIR | write DIR" the bar is found at
        // 8 and the next search starts at 11. After the last alternative this goes past the end of
        // usage, which ends the loop; an empty usage passes through once and adds nothing.
        from = bar + 3;
    }
    // Options, and the words a value can be when an option is followed by "a|b|c".
    const std::vector<std::string> tokens =
        Split(usage + "\n" + (command.options ? command.options : ""), " \n[](),");
    // Usage and option lines were cut into one token list, with brackets, parentheses and commas
    // as separators, so "[--out FILE]" arrives as "--out" and "FILE".
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        bool any = false;
        for (const std::string& piece : Split(tokens[i], "|")) {
            if (!IsOption(piece)) continue;
            AddOnce(words.options, piece);
            any = true;
        }
        // Only a token right after an option and holding a bar can list values: "--format
        // table|csv" gives table and csv, while "--out FILE" stops here with just its name
        // recorded.
        if (!any || i + 1 >= tokens.size() || tokens[i + 1].find('|') == std::string::npos) {
            continue;
        }
        const std::vector<std::string> values = LiteralWords(tokens[i + 1]);
        const bool known = std::any_of(words.values.begin(), words.values.end(),
                                       [&](const auto& v) { return v.first == tokens[i]; });
        // The first list found for an option stays; a later one is ignored. Two options joined as
        // "--a|--b" are both offered as names but get no values, since the joined token is not an
        // option itself.
        if (!values.empty() && IsOption(tokens[i]) && !known) {
            words.values.emplace_back(tokens[i], values);
        }
    }
    return words;
}

std::string BashCompletion() {
    std::vector<std::string> names;
    for (const auto& c : commands()) {
        // Names go unquoted into the script's word list and case patterns, so one with a space or
        // a shell character is left out.
        if (IsPlainWord(c.name)) names.push_back(c.name);
    }
    std::string out =
        "# bash completion for nuvoviewer-cli: its commands, each command's options and first\n"
        "# words, and file names. Written by nuvoviewer-cli from its command table.\n"
        "_nuvoviewer_cli()\n"
        "{\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} words=\n"
        "    COMPREPLY=()\n"
        "    if ((COMP_CWORD == 1)); then\n"
        "        words=\"" +
        Join(names) +
        " --help --version\"\n"
        "    else\n"
        "        case ${COMP_WORDS[1]} in\n";
    for (const auto& c : commands()) {
        if (!IsPlainWord(c.name)) continue;
        const CompletionWords w = WordsOf(c);
        // A command with nothing to offer gets no branch; $words then stays empty and the script
        // completes file names.
        if (w.actions.empty() && w.options.empty()) continue;
        out += "        " + std::string(c.name) + ")\n";
        // The order of these three blocks sets the precedence. Values for the preceding option
        // come first, and the later tests for an empty $words keep options and first words from
        // replacing them.
        if (!w.values.empty()) {
            out += "            case $prev in\n";
            for (const auto& [option, values] : w.values) {
                out += "            " + option + ") words=\"" + Join(values) + "\" ;;\n";
            }
            out += "            esac\n";
        }
        if (!w.options.empty()) {
            out +=
                "            [[ -z $words && $cur == -* ]] && words=\"" + Join(w.options) + "\"\n";
        }
        // COMP_CWORD is 2 for the word right after the command, the one place where its actions
        // fit.
        if (!w.actions.empty()) {
            out += "            [[ -z $words ]] && ((COMP_CWORD == 2)) && words=\"" +
                   Join(w.actions) + "\"\n";
        }
        out += "            ;;\n";
    }
    // The common tail offers $words when a branch filled it, else file names: through _filedir
    // where bash-completion defines it, otherwise through compgen -f. That last way splits at line
    // feeds alone, so names with spaces stay whole.
    out +=
        "        esac\n"
        "    fi\n"
        "    if [[ -n $words ]]; then\n"
        "        local IFS=$' \\t\\n'\n"
        "        COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
        "    elif declare -F _filedir >/dev/null; then\n"
        "        _filedir\n"
        "    else\n"
        "        compopt -o filenames 2>/dev/null\n"
        "        local IFS=$'\\n'\n"
        "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
        "    fi\n"
        "    return 0\n"
        "}\n"
        "complete -F _nuvoviewer_cli nuvoviewer-cli\n";
    return out;
}

}  // namespace nv::cli
