// The commands around the lens library: `maridex lens PHOTO...` (which coefficients each photo
// gets and why), `maridex profile import` (a zoom profile (.mrd) from all the entries of one lens
// of the published lens database) and the batch form of `maridex correct` (each photo corrected
// with the coefficients for its own focal length and lens). Their pages are in the help tables.
#pragma once

#include <string>
#include <vector>

namespace maridex::editor {

// Whether the arguments (after the program name) are one of the commands here.
bool isLensCommand(const std::vector<std::string>& arguments);

// Reads such a command line as running it would, without running anything: false with the message
// for a line that is refused. `helpTopic` is the command whose page --help or -h asks for, else empty.
bool parseLensCommandLine(const std::vector<std::string>& arguments, std::string& helpTopic, std::string& error);

// Runs it: the exit code, with one line on standard error for a failure. --help or -h prints the
// command's page.
int runLensCommand(const std::vector<std::string>& arguments);

}  // namespace maridex::editor
