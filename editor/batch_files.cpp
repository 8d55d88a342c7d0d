// Listing a batch's inputs and naming its outputs.

#include "editor/batch_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "editor/image_files.h"
#include "editor/output_paths.h"

namespace maridex::editor {

namespace {

namespace fs = std::filesystem;

std::string lowered(std::string word)
{
    for (char& c : word)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return word;
}

// A result of an earlier run with this suffix: its name ends in the suffix before the extension.
bool endsInSuffix(const fs::path& file, const std::string& suffix)
{
    if (suffix.empty())
        return false;
    const std::string stem = pathText(file.stem());
    return stem.size() > suffix.size() && stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The image files of one folder given, each with its path relative to it.
void listFolder(const fs::path& folder, const BatchListing& listing, const std::string& outputIdentity,
                std::vector<BatchInput>& inputs)
{
    std::vector<BatchInput> found;
    std::error_code status;
    std::vector<fs::path> pending;
    const auto fail = [&](const fs::path& where, const std::error_code& problem) {
        BatchInput input;
        input.path = pathText(where);
        input.relative = pathText(where.lexically_relative(folder));
        input.problem = "cannot list the folder " + pathText(where) + ": " + problem.message();
        found.push_back(input);
    };
    pending.push_back(folder);
    while (!pending.empty()) {
        const fs::path current = pending.back();
        pending.pop_back();
        fs::directory_iterator iterator(current, status);
        if (status) {
            fail(current, status);
            continue;
        }
        for (const fs::directory_iterator end; iterator != end; iterator.increment(status)) {
            const fs::directory_entry& entry = *iterator;
            const std::string name = pathText(entry.path().filename());
            if (name.empty() || name[0] == '.')
                continue;
            std::error_code ignored;
            if (entry.is_directory(ignored)) {
                if (listing.recursive && !entry.is_symlink(ignored) &&
                    (outputIdentity.empty() || fileIdentity(pathText(entry.path())) != outputIdentity))
                    pending.push_back(entry.path());
                continue;
            }
            if (!isImageFileName(name) || endsInSuffix(entry.path(), listing.suffix))
                continue;
            BatchInput input;
            input.path = pathText(entry.path());
            input.relative = pathText(entry.path().lexically_relative(folder));
            found.push_back(input);
        }
        if (status)
            fail(current, status);
    }
    std::sort(found.begin(), found.end(), [](const BatchInput& a, const BatchInput& b) {
        return fileSystemPath(a.relative).generic_u8string() < fileSystemPath(b.relative).generic_u8string();
    });
    inputs.insert(inputs.end(), found.begin(), found.end());
}

}  // namespace

bool isImageFileName(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    const std::string extension = lowered(name.substr(dot));
    return extension == ".jpg" || extension == ".jpeg" || extension == ".png" || extension == ".tif" ||
           extension == ".tiff";
}

std::vector<BatchInput> listBatchInputs(const std::vector<std::string>& given, const BatchListing& listing)
{
    std::vector<BatchInput> inputs;
    const std::string outputIdentity = listing.outputFolder.empty() ? std::string() : fileIdentity(listing.outputFolder);
    for (const std::string& path : given) {
        const fs::path file = fileSystemPath(path);
        std::error_code status;
        if (fs::is_directory(file, status)) {
            listFolder(file, listing, outputIdentity, inputs);
            continue;
        }
        BatchInput input;
        input.path = path;
        input.relative = pathText(file.filename());
        inputs.push_back(input);
    }
    return inputs;
}

std::string batchOutputPath(const BatchInput& input, const std::string& outputFolder, const std::string& suffix,
                            FileFormat format)
{
    const fs::path relative = fileSystemPath(input.relative);
    fs::path folder = outputFolder.empty() ? fileSystemPath(input.path).parent_path()
                                           : fileSystemPath(outputFolder) / relative.parent_path();
    fs::path name = relative.filename();
    if (!suffix.empty())
        name = fs::path(name.stem().u8string() + fileSystemPath(suffix).u8string() + name.extension().u8string());
    name = fileSystemPath(nameForFormat(pathText(name), format));
    return pathText(folder.empty() ? name : folder / name);
}

}  // namespace maridex::editor
