// The help pages against the parser: every command's page lists exactly the options that the
// command accepts, `help COMMAND` and `COMMAND --help` give that page, `--version` names the
// build's version, and the manual page and completions hold what the tables hold.

#include "editor/cli/help_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "editor/cli/command_line.h"
#include "editor/cli/lens_commands.h"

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
    {"lens", {"lens", "a.jpg"}},
    {"profile", {"profile", "import", "--lens", "Zoom", "-o", "p.mrd"}},
};

// The command line read as the program reads it: the lens commands by their own parser.
bool accepts(const std::vector<std::string>& arguments, std::string& error, std::string* helpTopic = nullptr)
{
    // Stays empty unless help was asked for, and is handed out even when the arguments are
    // refused.
    std::string topic;
    bool accepted = false;
    // The choice depends on all the arguments, not just the first word: correct with several
    // inputs goes to the lens parser, while a plain single correct goes to parseCommandLine.
    if (isLensCommand(arguments)) {
        accepted = parseLensCommandLine(arguments, topic, error);
    } else {
        CommandLine line;
        accepted = parseCommandLine(arguments, line, error);
        if (line.verb == Verb::help)
            topic = line.helpTopic;
    }
    // The topic is optional, since most callers want only the verdict and the error.
    if (helpTopic != nullptr)
        *helpTopic = topic;
    return accepted;
}

// A value that the option itself accepts, different from its default.
std::vector<std::string> optionWithValue(const OptionHelp& option)
{
    // Options that take a value but have no entry here get "0.5" below. A new option that would
    // refuse 0.5, such as one that takes a word or a whole number, needs an entry, or the tests
    // that use this function see it refused for its value and not for its command.
    const std::map<std::string, std::string> values = {
        {"--output", "other.png"}, {"--plugins", "plugins"}, {"--tile", "64x64"}, {"--input-tile", "32x32"},
        {"--width-in-units", "3"}, {"--interp", "lanczos8"}, {"--orientation", "left-normal"},
        {"--channels", "red"},     {"--expand", "outer"},    {"--size-limit", "9000"},
        {"--save-action", "s.json"}, {"--profile", "p.mrd"}, {"--focal", "35"},
        {"--preview", "p.png"},    {"--dialog-script", "d.txt"}, {"--mode", "cmyk"},
        {"--depth", "16"},         {"--size", "300x300"},    {"--inject-fault", "abort:3"},
        {"--expand-top", "4"},     {"--expand-bottom", "4"}, {"--expand-left", "4"}, {"--expand-right", "4"},
        {"--max-pixels", "5000"}, {"--profiles", "library"}, {"--database", "db"}, {"--maker", "Testa"},
        {"--lens", "Other"},       {"--crop", "1.5"},
        {"--output-dir", "outdir"}, {"--suffix", "_corr"}, {"--jobs", "3"},
        {"--format", "png"},       {"--quality", "80"},      {"--subsampling", "420"},
        {"--compression", "9"},    {"--tiff-compression", "zstd"},
    };
    std::vector<std::string> words{option.name};
    // An option without a value is passed as its bare name; a value after it would count as a
    // separate argument.
    if (option.value != nullptr) {
        const auto found = values.find(option.name);
        words.push_back(found != values.end() ? found->second : "0.5");
    }
    return words;
}

// Tries each option of the tables on each command and compares three things: whether the parser
// accepts it, whether the table assigns it to the command, and whether the printed page shows it.
TEST(HelpText, EveryCommandAcceptsExactlyTheOptionsItsPageLists)
{
    for (const auto& [command, base] : baseArguments) {
        const CommandHelp* help = findHelpCommand(command);
        ASSERT_NE(help, nullptr) << command;
        const std::string page = commandHelpText(*help);
        for (const OptionHelp& option : helpOptions()) {
            // --help turns a line into a help request, even with an unknown option after it, so
            // acceptance would say nothing about the command's own options.
            if (std::string_view(option.name) == "--help")
                continue;
            // A copy of the base for each option, so that a refusal can be traced to that option
            // and not to one added earlier.
            std::vector<std::string> arguments = base;
            const std::vector<std::string> added = optionWithValue(option);
            // The option goes after a base that is already complete. For --output-dir the base's
            // "-o" and the value after it are then taken out together; leaving the value behind
            // would turn it into another input.
            arguments.insert(arguments.end(), added.begin(), added.end());
            // --output-dir is the output folder that -o names otherwise.
            if (std::string_view(option.name) == "--output-dir" && (command == "correct" || command == "replay"))
                arguments.erase(std::find(arguments.begin(), arguments.end(), "-o"),
                                std::find(arguments.begin(), arguments.end(), "-o") + 2);
            // Options that only make sense beside another are given with it.
            if (command == "correct") {
                // Only correct gets these companions.
                const std::string name = option.name;
                if (name.starts_with("--expand-"))
                    arguments.insert(arguments.end(), {"--expand", "custom"});
                if (name == "--focal" || name == "--crosshair")
                    arguments.insert(arguments.end(), {"--profile", "p.mrd"});
                // parseCommandLine refuses --auto-lens itself, so these lines can pass only when
                // isLensCommand sends them to the other parser.
                if (name == "--profiles" || name == "--database" || name == "--json")
                    arguments.insert(arguments.end(), {"--auto-lens"});
            }
            std::string error;
            const bool accepted = accepts(arguments, error);
            const bool listed = commandTakesOption(*help, option.name);
            // Equality catches both directions: an option that works but is not on the page, and
            // one that is on the page but refused.
            EXPECT_EQ(accepted, listed) << command << " " << option.name << ": " << error;
            // Rebuilds the start of the option's row on the page. The newline put before it in the
            // search ties the match to the start of a line, so a mention in running text does not
            // count. The space after an option with a value ends its name: "--size " is not found
            // in "--size-limit ".
            const std::string head = std::string("  ") + (option.shortName ? std::string(option.shortName) + ", " : "") +
                                     option.name + (option.value ? " " : "");
            EXPECT_EQ(page.find("\n" + head) != std::string::npos, listed) << command << " " << option.name;
            // Refused as not belonging, never for its value.
            if (!accepted && !listed) {
                EXPECT_TRUE(error.find("belong") != std::string::npos ||
                            error.find("--version takes no command") != std::string::npos)
                    << error;
            }
        }
    }
}

// The parser's rows are keyed by the help tables' names: an option of the tables without a row
// would be refused as unknown, a row without an option could never be reached.
TEST(HelpText, TheParserHasOneRowForEachOptionOfTheTables)
{
    std::map<std::string, int> rows;
    for (const std::string_view name : parsedOptionNames()) {
        // Counting instead of collecting a set makes a duplicate row show up as 2 in the last
        // check.
        ++rows[std::string(name)];
        const OptionHelp* option = findHelpOption(name);
        ASSERT_NE(option, nullptr) << name;
        EXPECT_EQ(option->name, name);
    }
    // Indexing the map creates a zero for a name that was never counted, so an option without a
    // row fails as 0 against 1.
    for (const OptionHelp& option : helpOptions())
        EXPECT_EQ(rows[option.name], 1) << option.name;
}

TEST(HelpText, CorrectRefusesWhatOnlyFilterTakes)
{
    const CommandHelp* correct = findHelpCommand("correct");
    ASSERT_NE(correct, nullptr);
    const std::string page = commandHelpText(*correct);
    // The space after each name matters: correct does take --size-limit, and a search for "--size"
    // alone would find it.
    for (const char* option : {"--channels ", "--width-in-units ", "--orientation ", "--size "})
        EXPECT_EQ(page.find(option), std::string::npos) << option;
    CommandLine line;
    std::string error;
    EXPECT_FALSE(parseCommandLine({"correct", "in.png", "-o", "out.png", "--width-in-units", "2"}, line, error));
    EXPECT_NE(error.find("--width-in-units does not belong to maridex correct"), std::string::npos) << error;
}

// The batch form of correct takes correct's options but those its page names as the single run's.
TEST(HelpText, CorrectsBatchFormTakesWhatThePageSaysOfIt)
{
    const CommandHelp* correct = findHelpCommand("correct");
    ASSERT_NE(correct, nullptr);
    const std::string text = correct->text;
    const std::size_t start = text.find("The batch form");
    ASSERT_NE(start, std::string::npos);
    // Cuts from the phrase to the end of its line. If no newline follows, find gives npos, and the
    // count is still large enough for substr to take the rest of the text.
    const std::string paragraph = text.substr(start, text.find('\n', start) - start);
    // Counts the options that the page lists but the batch refuses. If there were none, the branch
    // that checks the paragraph would never run and the test would pass without having tested it.
    int refused = 0;
    for (const OptionHelp& option : helpOptions()) {
        const std::string name = option.name;
        if (name == "--help")
            continue;
        // Two inputs are what make this the batch form.
        std::vector<std::string> arguments = {"correct", "a.png", "b.png"};
        if (name != "--output-dir")   // the output folder once
            arguments.insert(arguments.end(), {"-o", "out/"});
        // Each line has a source for the lens, either the option under test or --auto-lens, so
        // that a missing source is not what gets refused.
        if (name != "--profile" && name != "--auto-lens")
            arguments.push_back("--auto-lens");
        if (name.starts_with("--expand-"))
            arguments.insert(arguments.end(), {"--expand", "custom"});
        const std::vector<std::string> added = optionWithValue(option);
        arguments.insert(arguments.end(), added.begin(), added.end());
        // Guards the premise of the test: if this were false, accepts would ask the single run's
        // parser and the results would say nothing about the batch.
        ASSERT_TRUE(isLensCommand(arguments)) << name;
        std::string error;
        const bool accepted = accepts(arguments, error);
        const bool listed = commandTakesOption(*correct, name);
        // There are three outcomes. An accepted option must be listed for correct. A listed but
        // refused one must be refused as belonging to the single run, and the paragraph must name
        // it, as with --focal. One that is neither must be refused as not belonging.
        if (accepted) {
            EXPECT_TRUE(listed) << name;
        } else if (listed) {
            ++refused;
            EXPECT_NE(error.find(name + " is for a single correct"), std::string::npos) << error;
            EXPECT_NE(paragraph.find(name), std::string::npos) << name << " is refused but the page does not say so";
        } else {
            EXPECT_TRUE(error.find("belong") != std::string::npos ||
                        error.find("--version takes no command") != std::string::npos)
                << name << ": " << error;
        }
    }
    EXPECT_GT(refused, 0);
}

TEST(HelpText, LensCommandsGiveTheirPagesAndRefuseWhatTheyDoNotRead)
{
    // Help is asked for in both spellings, and also after other options, where the arguments
    // before it are incomplete: profile import lacks its output here. The batch form of correct
    // leads to the same topic as the single one.
    const struct {
        std::vector<std::string> arguments;
        const char* topic;
    } pages[] = {
        {{"help", "lens"}, "lens"},
        {{"help", "profile"}, "profile"},
        {{"lens", "--help"}, "lens"},
        {{"lens", "a.jpg", "--k1", "0.1", "-h"}, "lens"},
        {{"profile", "--help"}, "profile"},
        {{"profile", "import", "--lens", "L", "--help"}, "profile"},
        {{"correct", "a.png", "b.png", "--auto-lens", "--help"}, "correct"},
        {{"correct", "--help"}, "correct"},
    };
    for (const auto& c : pages) {
        std::string error;
        std::string topic;
        EXPECT_TRUE(accepts(c.arguments, error, &topic)) << error;
        EXPECT_EQ(topic, c.topic) << c.arguments[0];
    }
    // Covers missing arguments, options of other commands, options that exclude or need each
    // other, and values out of range. The --focal=35 row shows that a refusal names the option
    // without its value.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } refusals[] = {
        {{"lens"}, "usage: maridex lens PHOTO..."},
        {{"lens", "a.jpg", "--auto-lens"}, "--auto-lens does not belong to maridex lens"},
        {{"lens", "a.jpg", "-o", "out"}, "-o does not belong to maridex lens"},
        {{"lens", "a.jpg", "--profile", "p.mrd", "--database", "db"}, "with --profile the coefficients come"},
        {{"profile"}, "usage: maridex profile import"},
        {{"profile", "export", "--lens", "L", "-o", "p.mrd"}, "usage: maridex profile import"},
        {{"profile", "import", "--lens", "L", "-o", "p.mrd", "--json"}, "--json does not belong to maridex profile"},
        {{"profile", "import", "--lens", "L", "-o", "p.mrd", "--crop", "0"}, "--crop takes a crop factor above 0"},
        {{"profile", "import", "-o", "p.mrd"}, "needs --lens L"},
        {{"correct", "a.png", "-o", "out/", "--database", "db"}, "--profiles and --database are read with --auto-lens"},
        {{"correct", "a.png", "b.png", "--profile", "p.mrd", "-o", "out/", "--maker", "M"},
         "--maker does not belong to maridex correct"},
        {{"correct", "a.png", "b.png", "--auto-lens", "-o", "out/", "--focal=35"}, "--focal is for a single correct"},
        {{"correct", "a.png", "b.png", "--auto-lens"}, "usage: maridex correct"},
        {{"filter", "in.png", "-o", "out.png", "--lens", "L"}, "--lens does not belong to maridex filter"},
        {{"info", "in.png", "--auto-lens"}, "--auto-lens does not belong to maridex info"},
    };
    for (const auto& c : refusals) {
        std::string error;
        // The topic is left out here, as a refused line has none to check.
        EXPECT_FALSE(accepts(c.arguments, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // correct's own parser leaves the batch form's options to the batch.
    CommandLine line;
    std::string error;
    // Calls the parser directly, because accepts could send a line with --auto-lens to the lens
    // parser and this message would not be reached.
    EXPECT_FALSE(parseCommandLine({"correct", "in.png", "-o", "out.png", "--auto-lens"}, line, error));
    EXPECT_NE(error.find("--auto-lens is read by the batch form"), std::string::npos) << error;
    // "--name=value" is read as by the other commands.
    std::string topic;
    EXPECT_TRUE(accepts({"profile", "import", "--lens=L", "--output=p.mrd", "--size=300x200"}, error, &topic)) << error;
    EXPECT_TRUE(accepts({"correct", "a.png", "b.png", "--profile=p.mrd", "-o", "out/", "--interp=bilinear"}, error))
        << error;
#ifdef _WIN32
    // Compiled only on Windows, so the sentence is not looked for in other builds.
    for (const char* command : {"lens", "profile", "correct"})
        EXPECT_NE(commandHelpText(*findHelpCommand(command)).find("The Windows build leaves the lens database out"),
                  std::string::npos)
            << command;
#endif
}

TEST(HelpText, HelpAsksForOneCommandsPage)
{
    // An empty topic is what a bare help request gives. In the info row --help comes before an
    // unknown option and still wins, so the rest of the line is not held against the request.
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
        // ASSERT stops the test here, since the verb and topic of a line that did not parse would
        // mean nothing.
        ASSERT_TRUE(parseCommandLine(c.arguments, line, error)) << error;
        EXPECT_EQ(line.verb, Verb::help);
        EXPECT_EQ(line.helpTopic, c.topic);
    }
    // The same option can fail for different reasons: -v alone lacks a command, while after info
    // it is refused as not belonging to it.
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
    // The page must hold its own usage line and nothing of filter's, while the general help below
    // holds both. That tells a real single page from the full text returned under another name.
    EXPECT_NE(page.find("maridex info IN"), std::string::npos);
    EXPECT_EQ(page.find("maridex filter"), std::string::npos);
    EXPECT_EQ(page.find("--k1"), std::string::npos);
    EXPECT_NE(helpText().find("maridex filter IN -o OUT"), std::string::npos);
    EXPECT_NE(helpText().find("maridex info IN"), std::string::npos);
}

TEST(HelpText, VersionIsTheBuildsAndVerboseIsItsOwnOption)
{
    // MARIDEX_EXPECTED_VERSION has to be defined as a string when this test is compiled. The
    // comparison is of the whole text, so nothing may follow the number.
    EXPECT_EQ(programVersionText(), std::string("maridex ") + MARIDEX_EXPECTED_VERSION);
    CommandLine line;
    std::string error;
    // -v stands beside --version without being taken for it, and --plugins is accepted too, its
    // folder ending up in pluginFolder.
    ASSERT_TRUE(parseCommandLine({"-v", "--version", "--plugins", "somewhere"}, line, error)) << error;
    EXPECT_EQ(line.verb, Verb::version);
    EXPECT_TRUE(line.verbose);
    EXPECT_EQ(line.pluginFolder, "somewhere");
    // The same line is parsed into again while verbose is still true from the first call, so the
    // check below also requires that parsing resets what an earlier call set.
    ASSERT_TRUE(parseCommandLine({"--version"}, line, error)) << error;
    EXPECT_FALSE(line.verbose);
}

TEST(HelpText, ManualPageAndCompletionsHoldEveryCommandAndOption)
{
    // Version and date are passed in, so the heading can be compared with fixed text whatever the
    // build or the day.
    const std::string page = manPageText("1.2.3", "2026-01-02");
    // rfind with position 0 can match only at the very start, so a result of 0 means that the page
    // begins with this heading. The hyphens of the date are escaped because roff may otherwise
    // print them as typographic hyphens.
    EXPECT_EQ(page.rfind(".TH MARIDEX 1 \"2026\\-01\\-02\" \"maridex 1.2.3\"", 0), 0u) << page.substr(0, 80);
    const std::string bash = bashCompletionText();
    const std::string zsh = zshCompletionText();
    for (const OptionHelp& option : helpOptions()) {
        // Builds the name as the manual page writes it, with a backslash before each hyphen:
        // --size-limit becomes \-\-size\-limit.
        std::string escaped;
        for (const char c : std::string(option.name))
            escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        // The bold markers on both sides make this a match of the whole name, so --size is not
        // satisfied by the entry for --size-limit.
        EXPECT_NE(page.find("\\fB" + escaped + "\\fR"), std::string::npos) << option.name;
        EXPECT_NE(bash.find(option.name), std::string::npos) << option.name;
    }
    for (const CommandHelp& command : helpCommands()) {
        // The closing parenthesis looks for the command as a branch of a shell case statement; the
        // bare word could also turn up elsewhere in the script.
        EXPECT_NE(zsh.find(std::string(command.name) + ")"), std::string::npos) << command.name;
        EXPECT_NE(bash.find(std::string(command.name) + ")"), std::string::npos) << command.name;
    }
    // A line of text that starts with a dot would be read as a request.
    std::size_t start = 0;
    // Walks the page line by line. On a last line without a newline, end is npos: substr then
    // takes the rest, and start is set to the page's size, which ends the loop.
    while (start < page.size()) {
        const std::size_t end = page.find('\n', start);
        const std::string line = page.substr(start, end - start);
        if (line.starts_with(".")) {
            // Takes what lies between the dot and the first space: in ".TH MARIDEX" the space is
            // at 3, so two characters give "TH". Without a space the count is huge and the rest of
            // the line is taken, so ".nf" gives "nf".
            const std::string request = line.substr(1, line.find(' ') - 1);
            // These are the requests that the page may use. Text that begins with a dot by
            // accident, say ".5 or more", would give "5" and fail; a new request in the generator
            // has to be added here.
            EXPECT_TRUE(std::set<std::string>({"TH", "SH", "SS", "TP", "PP", "B", "I", "nf", "fi", "br", "nh"}).count(request))
                << line;
        }
        start = end == std::string::npos ? page.size() : end + 1;
    }
}

}  // namespace
}  // namespace maridex::editor
