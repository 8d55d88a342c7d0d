// maridex: the editor's command line. Everything happens in runCommandLine; this only turns the
// arguments into strings and keeps an unexpected exception from ending the process unexplained.

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "editor/cli/command_line.h"

int main(int argc, char** argv)
{
    try {
        const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
        return maridex::editor::runCommandLine(arguments);
    } catch (const std::bad_alloc&) {
        std::fputs("maridex: out of memory\n", stderr);
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "maridex: internal error: %s\n", exception.what());
    }
    return maridex::editor::exitFailure;
}
