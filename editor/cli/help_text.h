// The command line's help, held once as tables: every option with its text, every command with
// its usage, its text and the options it takes. `maridex --help`, `maridex help COMMAND`, the
// parser's check that an option belongs to its command, the man page and the shell completions
// are all made from these tables, so that none of them can say something another does not.
//
// Adding an option is one entry in `options` (help_text.cpp), its name in the lists of the
// commands that take it and the row that reads it in the parser's table (command_line.cpp);
// adding a command is one entry in `commands`.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace maridex::editor {

struct OptionHelp {
    const char* name;        // "--k1"
    const char* shortName;   // "-o", or null
    const char* value;       // "N", "FILE", or null for a switch
    const char* group;       // the heading it is listed under
    const char* text;        // paragraphs separated by '\n'; one that starts with two blanks is kept as it is
};

// An option as one command takes it; `text`, when given, replaces the option's own for that command.
struct CommandOption {
    const char* name;
    const char* text = nullptr;
};

struct CommandHelp {
    const char* name;                      // "filter"; "--version" for the version
    const char* usage;                     // the forms after "maridex ", one a line
    const char* summary;                   // one line for lists
    const char* text;                      // paragraphs as in OptionHelp
    std::span<const CommandOption> options;
};

std::span<const OptionHelp> helpOptions();
std::span<const CommandHelp> helpCommands();

// The option spelled `name` (long or short), or null.
const OptionHelp* findHelpOption(std::string_view name);

// The command named `name`, or null.
const CommandHelp* findHelpCommand(std::string_view name);

// Whether the command takes the option (by its long name).
bool commandTakesOption(const CommandHelp& command, std::string_view option);

// The whole help page.
std::string helpText();

// One command's page: its usage, its text and exactly the options it takes.
std::string commandHelpText(const CommandHelp& command);

// The manual page maridex(1) in roff, dated with `date`; `version` is the program's.
std::string manPageText(const std::string& version, const std::string& date);

// Completion scripts for bash and zsh.
std::string bashCompletionText();
std::string zshCompletionText();

// "maridex 1.3.7".
std::string programVersionText();

}  // namespace maridex::editor
