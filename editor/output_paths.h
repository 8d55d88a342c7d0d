// Keeping a command's outputs apart from its inputs and from each other: two paths are compared
// as the files they name, not as they are spelled, so that "./out.tif", "sub/../out.tif", a link
// and a second hard link to a file all count as that file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace maridex::editor {

// Paths are UTF-8 text on every system: as the file system's paths and back.
std::filesystem::path fileSystemPath(const std::string& path);
std::string pathText(const std::filesystem::path& path);

// Whether the two paths name one file: where both exist, the same device and file number; where
// neither does, the same absolute path once the links and dot folders of the part that exists are
// resolved (on Windows without regard to case). A path that exists and one that does not name
// different files.
bool sameFile(const std::string& first, const std::string& second);

// What a path names, so that many paths are told apart without comparing each pair: the device
// and file number of a file that exists, else the absolute path with the links and dot folders of
// the part that exists resolved (on Windows, where a file that exists is also taken by its
// resolved path, without regard to case). Two paths name one file when their identities are equal.
std::string fileIdentity(const std::string& path);

// A file a command reads or writes, with what it is to the command ("the input", "the preview").
struct NamedFile {
    std::string role;
    std::string path;
};

// False, with one line naming both, when an output is the same file as an input or as another
// output.
bool checkDistinctOutputs(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs,
                          std::string& error);

}  // namespace maridex::editor
