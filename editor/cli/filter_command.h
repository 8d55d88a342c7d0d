// `maridex filter IN -o OUT [options]`: plays the correction filter's event on an image file with
// a descriptor built from the options, without a dialog, exactly as the automation plug-in plays
// it, and writes the result only when the filter succeeded. Ctrl-C while it runs cancels it.
#pragma once

namespace maridex::editor {

struct CommandLine;

int runFilterVerb(const CommandLine& commandLine);

}  // namespace maridex::editor
