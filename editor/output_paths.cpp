// Paths compared by the files they name.

#include "editor/output_paths.h"

#include <cwctype>

#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <filesystem>
#include <system_error>

namespace maridex::editor {

// Converts between path text and file system paths, and tells whether different spellings reach
// one file. Existing files are compared through the file system and missing ones by their resolved
// spelling; sameFile answers for a pair, while fileIdentity gives a key that can be compared or
// stored. No result is remembered, so an answer holds for the moment of the call and can change
// once a file is created or removed.
std::filesystem::path fileSystemPath(const std::string& path)
{
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string pathText(const std::filesystem::path& path)
{
    const std::u8string bytes = path.u8string();
    return std::string(bytes.begin(), bytes.end());
}

namespace {

namespace fs = std::filesystem;


fs::path resolved(const fs::path& path)
{
    std::error_code status;
    // Made absolute first, because weakly_canonical leaves a relative path relative when no
    // leading part of it exists; "new/out.tif" and its absolute spelling would then compare as
    // different.
    const fs::path absolute = fs::absolute(path, status);
    if (status)
        return path.lexically_normal();
    const fs::path canonical = fs::weakly_canonical(absolute, status);
    // The fallback is purely textual: dot folders are folded away but links are not followed.
    return status ? absolute.lexically_normal() : canonical;
}

#ifdef _WIN32
std::wstring folded(const fs::path& path)
{
    std::wstring text = path.native();
    for (wchar_t& unit : text)
        unit = static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(unit)));
    return text;
}
#endif

}  // namespace

bool sameFile(const std::string& first, const std::string& second)
{
    const fs::path a = fileSystemPath(first);
    const fs::path b = fileSystemPath(second);
    std::error_code status;
    const bool aExists = fs::exists(a, status);
    const bool bExists = fs::exists(b, status);
    if (aExists != bExists)
        return false;
    // equivalent reports an error for missing files, so it is asked only once both are known to
    // exist.
    if (aExists) {
        const bool equivalent = fs::equivalent(a, b, status);
        return equivalent && !status;
    }
#ifdef _WIN32
    return folded(resolved(a)) == folded(resolved(b));
#else
    return resolved(a) == resolved(b);
#endif
}

std::string fileIdentity(const std::string& path)
{
    const fs::path file = fileSystemPath(path);
#ifdef _WIN32
    return "path:" + std::string(reinterpret_cast<const char*>(fs::path(folded(resolved(file))).u8string().c_str()));
#else
    // "missing/../photo.jpg" names the photo once "missing" is made: the resolved path is asked too.
    const fs::path normal = resolved(file);
    struct stat status {};
    // The prefixes keep the two kinds of key apart: device 5 and file number 77 give "file:5:77",
    // which no "path:" key can equal.
    if (::stat(file.c_str(), &status) == 0 || ::stat(normal.c_str(), &status) == 0)
        return "file:" + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    return "path:" + normal.string();
#endif
}

bool checkDistinctOutputs(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs,
                          std::string& error)
{
    for (std::size_t index = 0; index < outputs.size(); ++index) {
        const NamedFile& output = outputs[index];
        for (const NamedFile& input : inputs) {
            if (sameFile(output.path, input.path)) {
                error = output.role + " " + output.path + " is the same file as " + input.role + " " + input.path +
                        "; an input is never overwritten";
                return false;
            }
        }
        // Looking back at earlier outputs covers each pair once: three outputs need 0 + 1 + 2
        // comparisons.
        for (std::size_t earlier = 0; earlier < index; ++earlier) {
            if (sameFile(output.path, outputs[earlier].path)) {
                error = output.role + " " + output.path + " is the same file as " + outputs[earlier].role + " " +
                        outputs[earlier].path + "; every output needs a file of its own";
                return false;
            }
        }
    }
    return true;
}

}  // namespace maridex::editor
