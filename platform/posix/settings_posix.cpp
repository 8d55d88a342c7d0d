// The headless settings store: the settings file under the user's configuration folder. A write
// reads the file, changes one value and replaces the file through the atomic writer, under an
// advisory lock, so that readers see either the old or the new file and writers in
// other processes do not lose each other's values.

#include "platform/atomic_file.h"
#include "platform/common/settings_file.h"
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace maridex::platform {

namespace {

using Entries = detail::SettingsEntries;

// A settings file larger than this is not ours.
constexpr off_t settingsSizeLimit = 16 * 1024 * 1024;

std::mutex storeLock;

std::string configurationFolder()
{
    // A relative $XDG_CONFIG_HOME is to be ignored.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome && configHome[0] == '/')
        return configHome;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.config";
    return {};
}

std::string storeFolder()
{
    const std::string folder = configurationFolder();
    return folder.empty() ? folder : folder + "/orvik-maridex";
}

enum class ReadOutcome { read, missing, failed };

ReadOutcome readStore(const std::string& path, Entries& entries)
{
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return errno == ENOENT ? ReadOutcome::missing : ReadOutcome::failed;
    struct stat info {};
    if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > settingsSizeLimit) {
        close(file);
        return ReadOutcome::failed;
    }
    std::string content;
    char buffer[8192];
    for (;;) {
        const ssize_t got = read(file, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            close(file);
            return ReadOutcome::failed;
        }
        if (got == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(got));
        if (content.size() > static_cast<std::size_t>(settingsSizeLimit)) {
            close(file);
            return ReadOutcome::failed;
        }
    }
    close(file);
    entries = detail::parseSettings(content);
    return ReadOutcome::read;
}

bool makeFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
        struct stat info {};
        return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    return false;
}

// Creates the folder and the missing folders above it.
bool makeFolders(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        if (!makeFolder(path.substr(0, slash)))
            return false;
    return makeFolder(path);
}

bool replaceStore(const std::string& path, const Entries& entries)
{
    std::string problem;
    return replaceFile(path, detail::formatSettings(entries), problem, true);
}

}  // namespace

std::string settingsFilePath()
{
    const std::string folder = storeFolder();
    return folder.empty() ? folder : folder + "/settings";
}

std::optional<std::string> readSetting(std::string_view keyPath)
{
    const std::string path = settingsFilePath();
    if (path.empty() || keyPath.empty())
        return std::nullopt;
    std::lock_guard<std::mutex> hold(storeLock);
    Entries entries;
    if (readStore(path, entries) != ReadOutcome::read)
        return std::nullopt;
    for (auto& entry : entries)
        if (entry.first == keyPath)
            return std::move(entry.second);
    return std::nullopt;
}

bool writeSetting(std::string_view keyPath, std::string_view value)
{
    const std::string folder = storeFolder();
    if (folder.empty() || keyPath.empty())
        return false;
    const std::string path = folder + "/settings";
    std::lock_guard<std::mutex> hold(storeLock);
    if (!makeFolders(folder))
        return false;

    // Writers in other processes wait here; readers never need to.
    const std::string lockPath = folder + "/settings.lock";
    const int lockFile = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFile < 0)
        return false;
    while (flock(lockFile, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(lockFile);
            return false;
        }
    }

    Entries entries;
    bool stored = false;
    // A store that exists but cannot be read is left alone rather than replaced.
    if (readStore(path, entries) != ReadOutcome::failed) {
        detail::setEntry(entries, keyPath, std::string(value));
        stored = replaceStore(path, entries);
    }
    flock(lockFile, LOCK_UN);
    close(lockFile);
    return stored;
}

}  // namespace maridex::platform
