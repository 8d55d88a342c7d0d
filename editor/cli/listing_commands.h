// The commands that say what there is: `maridex plugins` lists the plug-ins found and whether each
// is enabled for a document of the mode and depth given, `maridex about PLUGIN` shows a plug-in's
// about box, `maridex --version [-v]` names the program's version (with -v each plug-in's too),
// and `maridex help [COMMAND]` prints the help pages (help_text.h).
#pragma once

namespace maridex::editor {

struct CommandLine;

int runPluginsVerb(const CommandLine& commandLine);
int runAboutVerb(const CommandLine& commandLine);
int runVersionVerb(const CommandLine& commandLine);
int runHelpVerb(const CommandLine& commandLine);

}  // namespace maridex::editor
