// The help pages against the parser: every command's page lists exactly the options that the
// command accepts, `help COMMAND` and `COMMAND --help` give that page, `--version` names the
// build's version, and the manual page and completions hold what the tables hold.

#include "editor/help_text.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "editor/command_line.h"

namespace maridex::editor {
namespace {

// Arguments that each command accepts before any option is added.
const std::map<std::string, std::vector<std::string>> baseArguments = {
    {"filter", {"filter", "in.png", "-o", "out.png"}},
    {"correct", {"correct", "in.png", "-o", "out.png"}},
    {"replay", {"replay", "step.json", "in.png", "-o", "out"}},
    {"plugins", {"plugins"}},
    {"about", {"about", "OrvikMaridexFilter"}},
    {"info", {"info", "in.png"}},
    {"demo", {"demo", "out"}},
    {"--version", {"--version"}},
};

// A value that the option itself accepts, different from its default.
std::vector<std::string> optionWithValue(const OptionHelp& option)
{
    // An option that takes a value but has no entry here is given 0.5. A new option whose parser
    // refuses 0.5 therefore needs an entry, or the test below sees it listed on a page yet not
    // accepted.
    const std::map<std::string, std::string> values = {
        {"--output", "other.png"}, {"--plugins", "plugins"}, {"--tile", "64x64"}, {"--input-tile", "32x32"},
        {"--width-in-units", "3"}, {"--interp", "lanczos8"}, {"--orientation", "left-normal"},
        {"--channels", "red"},     {"--expand", "outer"},    {"--size-limit", "9000"},
        {"--save-action", "s.json"}, {"--profile", "p.mrd"}, {"--focal", "35"},
        {"--preview", "p.png"},    {"--dialog-script", "d.txt"}, {"--mode", "cmyk"},
        {"--depth", "16"},         {"--size", "300x300"},    {"--inject-fault", "abort:3"},
        {"--expand-top", "4"},     {"--expand-bottom", "4"}, {"--expand-left", "4"}, {"--expand-right", "4"},
        {"--max-pixels", "5000"},
        {"--format", "png"},       {"--quality", "80"},      {"--subsampling", "420"},
        {"--compression", "9"},    {"--tiff-compression", "zstd"},
    };
    std::vector<std::string> words{option.name};
    if (option.value != nullptr) {
        const auto found = values.find(option.name);
        words.push_back(found != values.end() ? found->second : "0.5");
    }
    return words;
}

TEST(HelpText, EveryCommandAcceptsExactlyTheOptionsItsPageLists)
{
    // A command is checked here once it has a row in baseArguments. That row must parse without
    // any added option, because otherwise a refusal would say nothing about the option under test.
    for (const auto& [command, base] : baseArguments) {
        const CommandHelp* help = findHelpCommand(command);
        ASSERT_NE(help, nullptr) << command;
        const std::string page = commandHelpText(*help);
        for (const OptionHelp& option : helpOptions()) {
            // A line holding --help is parsed as a request for a page whatever else stands in it,
            // so its acceptance tells nothing about the command.
            if (std::string_view(option.name) == "--help")
                continue;
            std::vector<std::string> arguments = base;
            const std::vector<std::string> added = optionWithValue(option);
            // The option goes after a line that is already complete, for example filter in.png -o
            // out.png --tile 64x64. With --output the line names two outputs, -o out.png and
            // --output other.png, and a command that lists the option has to accept that too.
            arguments.insert(arguments.end(), added.begin(), added.end());
            // Options that only make sense beside another are given with it.
            if (command == "correct") {
                const std::string name = option.name;
                // The closing hyphen keeps --expand itself out of this branch. It has its own
                // value, outer, and would otherwise be given a second time as custom.
                if (name.starts_with("--expand-"))
                    arguments.insert(arguments.end(), {"--expand", "custom"});
                if (name == "--focal" || name == "--crosshair")
                    arguments.insert(arguments.end(), {"--profile", "p.mrd"});
            }
            CommandLine line;
            std::string error;
            const bool accepted = parseCommandLine(arguments, line, error);
            const bool listed = commandTakesOption(*help, option.name);
            // Comparing the two flags catches both kinds of drift: an option that parses but is
            // missing from the page, and one that the page promises but the parser refuses.
            EXPECT_EQ(accepted, listed) << command << " " << option.name << ": " << error;
            // This rebuilds the start of the option's entry on the page. A short name -o, the name
            // --output and a value give "  -o, --output ". The space after an option with a value
            // keeps --expand from matching the entry of --expand-top.
            const std::string head = std::string("  ") + (option.shortName ? std::string(option.shortName) + ", " : "") +
                                     option.name + (option.value ? " " : "");
            // The newline ties the match to the start of a line, so an option merely mentioned in
            // another option's description does not count as listed.
            EXPECT_EQ(page.find("\n" + head) != std::string::npos, listed) << command << " " << option.name;
            // Refused as not belonging, never for its value.
            if (!accepted && !listed) {
                // --version stands where a command would, so its refusals may use a wording of
                // their own. A complaint about the value would mean that the parser looked at the
                // value before checking that the option belongs.
                EXPECT_TRUE(error.find("belong") != std::string::npos ||
                            error.find("--version takes no command") != std::string::npos)
                    << error;
            }
        }
    }
}

TEST(HelpText, CorrectRefusesWhatOnlyFilterTakes)
{
    const CommandHelp* correct = findHelpCommand("correct");
    ASSERT_NE(correct, nullptr);
    const std::string page = commandHelpText(*correct);
    // The space that ends each name matters: "--size " does not match an entry for --size-limit.
    for (const char* option : {"--channels ", "--width-in-units ", "--orientation ", "--json ", "--size "})
        EXPECT_EQ(page.find(option), std::string::npos) << option;
    CommandLine line;
    std::string error;
    EXPECT_FALSE(parseCommandLine({"correct", "in.png", "-o", "out.png", "--width-in-units", "2"}, line, error));
    EXPECT_NE(error.find("--width-in-units does not belong to maridex correct"), std::string::npos) << error;
}

TEST(HelpText, HelpAsksForOneCommandsPage)
{
    // An empty topic stands for the general help. The replay and info rows leave out arguments
    // that those commands otherwise need, and the info row even holds an unknown option after
    // --help, so a help request has to win over both kinds of error.
    const struct {
        std::vector<std::string> arguments;
        const char* topic;
    } cases[] = {
        {{"help"}, ""},
        {{"--help"}, ""},
        {{"help", "correct"}, "correct"},
        {{"correct", "--help"}, "correct"},
        {{"replay", "a.json", "-h"}, "replay"},
        {{"info", "--json", "--help", "--bogus"}, "info"},
        {{"--version", "--help"}, "--version"},
    };
    for (const auto& c : cases) {
        CommandLine line;
        std::string error;
        ASSERT_TRUE(parseCommandLine(c.arguments, line, error)) << error;
        EXPECT_EQ(line.verb, Verb::help);
        EXPECT_EQ(line.helpTopic, c.topic);
    }
    // Each message is a fragment to be found within the error, not the whole text. The one for
    // paint also fixes that the known commands are named, starting with filter and correct.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } refusals[] = {
        {{"help", "paint"}, "no command 'paint' (filter, correct"},
        {{"help", "filter", "correct"}, "usage: maridex help [COMMAND]"},
        {{"--version", "filter"}, "--version takes no command"},
        {{"-v"}, "-v needs a command"},
        {{"info", "in.png", "-v"}, "-v does not belong to maridex info"},
        {{"plugins", "-o", "x.png"}, "-o does not belong to maridex plugins"},
        {{"demo", "out", "--k1", "0.1"}, "--k1 does not belong to maridex demo"},
        {{"replay", "a.json", "in.png", "-o", "out", "--k1", "0.1"}, "--k1 does not belong to maridex replay"},
    };
    for (const auto& c : refusals) {
        CommandLine line;
        std::string error;
        EXPECT_FALSE(parseCommandLine(c.arguments, line, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // The page of one command says nothing of the others.
    const std::string page = commandHelpText(*findHelpCommand("info"));
    EXPECT_NE(page.find("maridex info IN"), std::string::npos);
    EXPECT_EQ(page.find("maridex filter"), std::string::npos);
    EXPECT_EQ(page.find("--k1"), std::string::npos);
    EXPECT_NE(helpText().find("maridex filter IN -o OUT"), std::string::npos);
    EXPECT_NE(helpText().find("maridex info IN"), std::string::npos);
}

TEST(HelpText, VersionIsTheBuildsAndVerboseIsItsOwnOption)
{
    EXPECT_EQ(programVersionText(), std::string("maridex ") + MARIDEX_EXPECTED_VERSION);
    CommandLine line;
    std::string error;
    // -v is accepted here because --version follows it; alone it is refused with "-v needs a
    // command", as the test above checks.
    ASSERT_TRUE(parseCommandLine({"-v", "--version", "--plugins", "somewhere"}, line, error)) << error;
    EXPECT_EQ(line.verb, Verb::version);
    EXPECT_TRUE(line.verbose);
    EXPECT_EQ(line.pluginFolder, "somewhere");
    // The same CommandLine is parsed into again on purpose: verbose is still true from the call
    // before, so this passes only if the parser clears old results first.
    ASSERT_TRUE(parseCommandLine({"--version"}, line, error)) << error;
    EXPECT_FALSE(line.verbose);
}

TEST(HelpText, ManualPageAndCompletionsHoldEveryCommandAndOption)
{
    const std::string page = manPageText("1.2.3", "2026-01-02");
    // rfind with position 0 can match nowhere but at the very start, so the page has to open with
    // its .TH request. The hyphens of the date are expected as \-, the roff form of a plain minus
    // sign.
    EXPECT_EQ(page.rfind(".TH MARIDEX 1 \"2026\\-01\\-02\" \"maridex 1.2.3\"", 0), 0u) << page.substr(0, 80);
    const std::string bash = bashCompletionText();
    const std::string zsh = zshCompletionText();
    for (const OptionHelp& option : helpOptions()) {
        std::string escaped;
        // The manual page writes each hyphen as \-, so --tile has to be looked up as \-\-tile,
        // here between the marks for bold and roman type. The bash completions hold the name as it
        // is.
        for (const char c : std::string(option.name))
            escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(page.find("\\fB" + escaped + "\\fR"), std::string::npos) << option.name;
        EXPECT_NE(bash.find(option.name), std::string::npos) << option.name;
    }
    for (const CommandHelp& command : helpCommands()) {
        // A name followed by a closing parenthesis is how a shell case branch starts, so this
        // looks for a branch per command and not just for the word.
        EXPECT_NE(zsh.find(std::string(command.name) + ")"), std::string::npos) << command.name;
        EXPECT_NE(bash.find(std::string(command.name) + ")"), std::string::npos) << command.name;
    }
    // A line of text that starts with a dot would be read as a request.
    std::size_t start = 0;
    while (start < page.size()) {
        // On a last line without a newline, end is npos and the count becomes huge; substr cuts it
        // to what is left.
        const std::size_t end = page.find('\n', start);
        const std::string line = page.substr(start, end - start);
        if (line.starts_with(".")) {
            // For ".TH MARIDEX" the space is at 3, so two characters, TH, are taken. A request
            // without arguments, such as ".PP", has no space, and the huge count again takes the
            // rest of the line.
            const std::string request = line.substr(1, line.find(' ') - 1);
            // A page that starts to use another roff request needs it added to this set.
            EXPECT_TRUE(std::set<std::string>({"TH", "SH", "SS", "TP", "PP", "B", "I", "nf", "fi", "br", "nh"}).count(request))
                << line;
        }
        start = end == std::string::npos ? page.size() : end + 1;
    }
}

}  // namespace
}  // namespace maridex::editor
