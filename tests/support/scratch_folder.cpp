/*
 * Makes a randomly named folder under the system's temporary folder and reads back what a test
 * left in it. The constructor settles path_ first, since text_ is derived from it. The listing
 * methods look at the disk on each call, and the destructor removes the whole tree.
 */
#include "tests/support/scratch_folder.h"

#include "tests/support/files.h"

#include <algorithm>
#include <random>
#include <system_error>

namespace maridex::test_support {

// A name no other folder has: made with create_directory, which fails on one that exists.
ScratchFolder::ScratchFolder()
{
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0;; ++attempt) {
        const std::filesystem::path candidate =
            base / ("maridex-test-" + std::to_string(random()) + "-" + std::to_string(random()));
        // The last try uses the throwing overload, so an unwritable temporary folder ends in an
        // exception instead of an endless loop.
        if (attempt == 99) {
            std::filesystem::create_directory(candidate);  // throws with the system's reason
            path_ = candidate;
            break;
        }
        std::error_code status;
        // An existing folder gives false with no error, so only true means this object made it.
        if (std::filesystem::create_directory(candidate, status) && !status) {
            path_ = candidate;
            break;
        }
    }
    text_ = path_.generic_string();
}

ScratchFolder::~ScratchFolder()
{
    // The error code keeps remove_all from throwing out of a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchFolder::names() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::map<std::string, std::string> ScratchFolder::files(const std::string& under) const
{
    std::map<std::string, std::string> found;
    const std::filesystem::path root = under.empty() ? path_ : path_ / under;
    if (!std::filesystem::exists(root))
        return found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        // is_regular_file follows links, so links are ruled out first.
        if (entry.is_symlink() || !entry.is_regular_file())
            continue;
        found[entry.path().lexically_relative(root).generic_string()] = fileText(entry.path());
    }
    return found;
}

} // namespace maridex::test_support
