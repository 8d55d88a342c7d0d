// Writes the manual page and the shell completions from the editor's help tables:
//   maridex_help_files VERSION DATE MANPAGE BASH ZSH

#include <cstdio>
#include <fstream>
#include <string>

#include "editor/cli/help_text.h"

namespace {

bool writeFile(const char* path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) {
        std::fprintf(stderr, "maridex_help_files: cannot write %s\n", path);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fputs("usage: maridex_help_files VERSION DATE MANPAGE BASH ZSH\n", stderr);
        return 2;
    }
    using namespace maridex::editor;
    const bool written = writeFile(argv[3], manPageText(argv[1], argv[2])) &&
                         writeFile(argv[4], bashCompletionText()) && writeFile(argv[5], zshCompletionText());
    return written ? 0 : 1;
}
