// A fresh folder under the system's temporary folder for one test, removed with everything in it.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace maridex::test_support {

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path with forward slashes, as text.
    const std::string& text() const { return text_; }
    // A file in the folder.
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string operator/(const std::string& name) const { return file(name); }
    // A file in the folder named with the system's separators, as the editor names what it lists.
    std::string native(const std::string& name) const
    {
        return (path_ / std::filesystem::path(name).make_preferred()).string();
    }
    // The names of what the folder holds, sorted.
    std::vector<std::string> names() const;
    // Every regular file below the folder, or below its folder `under`, with its bytes, by its
    // path from there with forward slashes; symbolic links are left out.
    std::map<std::string, std::string> files(const std::string& under = "") const;

private:
    std::filesystem::path path_;
    std::string text_;
};

} // namespace maridex::test_support
