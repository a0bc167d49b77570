/*
 * Checks the manual page and the bash completion that are generated from the registered commands.
 * The first tests compare the building blocks with exact strings: escaping for troff, styling of
 * usage terms, and the words drawn from usage and option texts. The later ones write the generated
 * output to a temporary folder and run the real man and bash on it, so mistakes in quoting show up
 * as these programs see them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/cli_docs.h"
#include "base/cli_registry.h"
#include "base/roff.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

// The commands are only described here and never run, so one empty handler serves them all.
int Nothing(const cli::Args&) {
    return 0;
}

// This test's own commands: the registry of this process holds only these.
NV_CLI_COMMAND("lists", "ROOT [--deep]", ".starts with a dot, holds a back\\slash and 'quotes'", 1,
               Nothing);
NV_CLI_COMMAND("note", "get|set FILE [TEXT]", "reads or writes a note — in UTF-8", 2, Nothing);
// The options text mixes indented option lines, a continuation line and a closing sentence without
// indent. The generators have to tell these apart by their layout alone.
NV_CLI_COMMAND_WITH_OPTIONS("shape", "FILE|--trip ROOT [--as plain|fancy] [...]", "shapes a file",
                            3, Nothing,
                            "  --trip ROOT          the trip under ROOT\n"
                            "  --as plain|fancy     the look\n"
                            "  --from S, --to S     the span,\n"
                            "                       in seconds\n"
                            "Progress goes to stderr.\n");

void WriteText(const std::string& path, const std::string& text) {
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before another program opens it.
    std::ofstream(path, std::ios::binary) << text;
}

TEST(Roff, EscapesWhatTroffWouldRead) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"plain words", "plain words"},
        {"--out", "\\-\\-out"},
        {"a\\b", "a\\eb"},
        {".start", "\\&.start"},
        {"'start", "\\&'start"},
        {"one\n.two\n'three", "one\n\\&.two\n\\&'three"},
        {"mid.dot's", "mid.dot's"},
        {"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80", "caf\\[u00E9] \\[u2014] \\[u1F600]"},
        {"\xFF", "?"},
        {"cut \xE2\x80", "cut ??"},    // a sequence cut short
        {"\xC0\xAF", "??"},            // overlong
        {"\xED\xA0\x80", "???"},       // a surrogate
        {"\xF4\x90\x80\x80", "????"},  // past U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(roff::Escape(c.text), c.expected) << c.text;
}

TEST(Roff, TermTypesLiteralsBoldAndPlaceholdersItalic) {
    EXPECT_EQ(roff::Term("--out DIR"), "\\fB\\-\\-out\\fR \\fIDIR\\fR");
    EXPECT_EQ(roff::Term("get|set FILE [TEXT...]"),
              "\\fBget\\fR|\\fBset\\fR \\fIFILE\\fR [\\fITEXT\\fR...]");
    EXPECT_EQ(roff::Term("--from S, -h"), "\\fB\\-\\-from\\fR \\fIS\\fR, \\fB\\-h\\fR");
    // A term that begins with dots needs the same guard as running text, or the line would be read
    // as a request.
    EXPECT_EQ(roff::Term("...x"), "\\&...\\fBx\\fR");
}

TEST(CliDocs, CompletionWordsFromUsageAndOptions) {
    const struct {
        cli::Command command;
        std::vector<std::string> actions;
        std::vector<std::string> options;
        std::vector<std::pair<std::string, std::vector<std::string>>> values;
    } cases[] = {
        {{"a", "ROOT", "", 0, Nothing}, {}, {}, {}},
        {{"a", "get|set FILE [TEXT]", "", 0, Nothing}, {"get", "set"}, {}, {}},
        {{"a", "read DIR | write DIR NAME=VALUE...", "", 0, Nothing}, {"read", "write"}, {}, {}},
        {{"a", "FILE|--trip ROOT FIRST [--format table|csv|gpx]", "", 0, Nothing},
         {},
         {"--trip", "--format"},
         {{"--format", {"table", "csv", "gpx"}}}},
        {{"a", "FILE --out DIR [--before MIN | --trip] [...]", "", 0, Nothing,
          "  --out DIR     where\n  --before MIN, --after MIN\n                the span\n"
          "  --no-sound    silent\nCtrl-C stops it.\n"},
         {},
         {"--out", "--before", "--trip", "--after", "--no-sound"},
         {}},
    };
    // Options appear once, in the order first seen: the last case takes --out, --before and --trip
    // from the usage and then adds --after and --no-sound from the option text. Values are offered
    // only where an option is followed by literal choices, so "MIN | --trip" yields none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.usage);
        const cli::CompletionWords words = cli::WordsOf(c.command);
        EXPECT_EQ(words.actions, c.actions);
        EXPECT_EQ(words.options, c.options);
        EXPECT_EQ(words.values, c.values);
    }
}

// The manual renders without a warning and shows every command's text as it is written.
TEST(CliDocs, ManualShowsTheCommandsAsWritten) {
    if (test::Run({"/bin/sh", "-c", "command -v man"}).status != 0) GTEST_SKIP() << "no man";
    test::TempDir dir;
    WriteText(dir / "page.1", cli::ManPage("9.8.7"));
    // The order of the redirections matters: stderr is first sent to the captured output and only
    // then is stdout discarded, so what remains is the warnings alone.
    const test::RunResult warnings =
        test::Run({"/bin/sh", "-c", "man --warnings -l '" + (dir / "page.1") + "' 2>&1 >/dev/null"},
                  {"MANWIDTH=200", "LC_ALL=C.UTF-8"});
    EXPECT_EQ(warnings.out, "");
    // A width of 200 columns keeps the phrases searched for below on one line; a line break inside
    // one would hide it from the search.
    const test::RunResult page = test::Run({"/usr/bin/env", "man", "-l", dir / "page.1"},
                                           {"MANWIDTH=200", "LC_ALL=C.UTF-8"});
    ASSERT_EQ(page.status, 0);
    for (const char* text :
         {"lists ROOT [--deep]", ".starts with a dot, holds a back\\slash and 'quotes'",
          "note get|set FILE [TEXT]", "reads or writes a note \xE2\x80\x94 in UTF-8",
          "--from S, --to S", "the span, in seconds", "Progress goes to stderr.",
          "nuvoviewer 9.8.7"}) {
        EXPECT_NE(page.out.find(text), std::string::npos) << text << "\n" << page.out;
    }
}

// What bash offers after each command line.
TEST(CliDocs, BashCompletesCommandsOptionsValuesAndFiles) {
    test::TempDir dir;
    WriteText(dir / "completion.bash", cli::BashCompletion());
    // The blank in this name shows whether file names stay whole. If it were split, "note get"
    // would list "a b.mp4 clip.mp4 completion.bash" after sorting.
    WriteText(dir / "a clip.mp4", "");
    WriteText(dir / "b.mp4", "");
    const struct {
        std::string line;  // the words; the last is the one being completed
        std::string offered;
    } cases[] = {
        {"''", "--help --version lists note shape"},
        {"n", "note"},
        {"lists x -", "--deep"},
        {"shape x --", "--as --from --to --trip"},
        {"shape x --as ''", "fancy plain"},
        {"shape x --as f", "fancy"},
        {"note ''", "get set"},
        {"note get ''", "a clip.mp4 b.mp4 completion.bash"},
        {"lists a", "a clip.mp4"},
        {"nothing ''", "a clip.mp4 b.mp4 completion.bash"},
    };
    // Without the helpers of the bash-completion package, and with them when it is installed.
    std::vector<std::string> setups = {""};
    const std::string helpers = "/usr/share/bash-completion/bash_completion";
    // The package is optional, so its setup is tried only where the file can be read.
    if (::access(helpers.c_str(), R_OK) == 0) setups.push_back("source " + helpers + " && ");
    for (const std::string& setup : setups) {
        for (const auto& c : cases) {
            SCOPED_TRACE(setup + c.line);
            // Imitates what bash does on a key press: it fills COMP_WORDS, points COMP_CWORD at
            // the last word and calls the completion function. The offers are then sorted bytewise
            // and joined into one line, so their original order does not matter.
            const std::string script =
                setup + "cd '" + dir.path() +
                "' && source ./completion.bash && COMP_WORDS=(nuvoviewer-cli " + c.line +
                ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _nuvoviewer_cli && "
                "printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort | paste -sd ' '";
            const test::RunResult result = test::Run({"/bin/bash", "--norc", "-c", script});
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.out, c.offered + "\n");
        }
    }
    // With -n bash only parses the script, which also catches syntax errors in branches that none
    // of the cases reach.
    EXPECT_EQ(test::Run({"/bin/bash", "-n", dir / "completion.bash"}).status, 0);
}

}  // namespace
}  // namespace nv
