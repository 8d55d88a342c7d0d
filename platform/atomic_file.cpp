// The one writer that replaces files: temporaries created exclusively beside their targets, the
// list of unfinished ones that a signal handler empties, and the system calls of each platform.
//
// The list is a fixed table of atomic pointers to copies of the temporaries' names, so that a
// handler on any thread can walk it without locks. A name is freed when it leaves the list,
// unless a handler has begun to remove files: it may still be reading it then, and the process
// ends anyway.

#include "platform/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include "platform/win32/win32_text.h"

#include <io.h>
#include <random>
#else
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <unistd.h>
#endif

namespace maridex::platform {

namespace {

#ifdef _WIN32
using NativeChar = wchar_t;
#else
using NativeChar = char;
#endif

constexpr int listSize = 64;
std::atomic<NativeChar*> unfinished[listSize];
std::atomic<bool> removing{false};
// Temporaries created but not yet listed; the handler waits a moment for them.
std::atomic<int> creating{0};

static_assert(std::atomic<NativeChar*>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the list of unfinished files is read from signal handlers");

// Its place in the list, or -1 when the list is full (the file is then still removed by its
// record, only not by a signal handler).
int list(const NativeChar* path, std::size_t length)
{
    NativeChar* copy = new (std::nothrow) NativeChar[length + 1];
    if (copy == nullptr)
        return -1;
    std::memcpy(copy, path, length * sizeof(NativeChar));
    copy[length] = 0;
    for (int place = 0; place < listSize; ++place) {
        NativeChar* empty = nullptr;
        if (unfinished[place].compare_exchange_strong(empty, copy))
            return place;
    }
    delete[] copy;
    return -1;
}

void unlist(AtomicFile& file)
{
    if (file.listed < 0)
        return;
    NativeChar* name = unfinished[file.listed].exchange(nullptr);
    file.listed = -1;
    if (!removing.load())
        delete[] name;
}

// The folder part of `target` with its last separator ("" for the current folder), and the name.
void splitTarget(const std::string& target, std::string& folder, std::string& name)
{
#ifdef _WIN32
    const std::size_t slash = target.find_last_of("/\\:");
#else
    const std::size_t slash = target.find_last_of('/');
#endif
    folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    name = slash == std::string::npos ? target : target.substr(slash + 1);
    // Room for the dot and the suffix within the usual 255-byte name limit.
    if (name.size() > 200)
        name.resize(200);
}

std::string folderText(const std::string& folder)
{
    return folder.empty() ? std::string("the current folder") : "'" + folder + "'";
}

#ifdef _WIN32

using win32::systemMessage;

std::wstring widePath(const std::string& path)
{
    const std::optional<std::wstring> wide = path.find('\0') == std::string::npos ? win32::widen(path) : std::nullopt;
    return wide ? *wide : std::wstring();
}

void removeNative(const wchar_t* path) { DeleteFileW(path); }

void waitAMoment() { Sleep(1); }

#else

void removeNative(const char* path) { ::unlink(path); }

void waitAMoment()
{
    const timespec moment{0, 1000000};
    ::nanosleep(&moment, nullptr);
}

// The process's umask, read without changing it (umask(2) can only set it, which would race).
mode_t processUmask()
{
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            unsigned int value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value & 0777u);
                break;
            }
        }
        std::fclose(status);
    }
    return mask;
}

// Holds back the stop signals on this thread while a temporary is created and listed, so that
// a handler running here cannot miss it; a handler on another thread waits for `creating`.
class StopSignalsHeld {
public:
    StopSignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaddset(&held, signal);
        pthread_sigmask(SIG_BLOCK, &held, &previous_);
        creating.fetch_add(1);
    }
    ~StopSignalsHeld()
    {
        creating.fetch_sub(1);
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

private:
    sigset_t previous_{};
};

#endif

}  // namespace

AtomicFile::~AtomicFile() { discardAtomicFile(*this); }

#ifdef _WIN32

bool createAtomicFile(const std::string& target, AtomicFile& file, std::string& problem)
{
    discardAtomicFile(file);
    std::string folder;
    std::string name;
    splitTarget(target, folder, name);
    const std::wstring wideTarget = widePath(target);
    if (name.empty() || wideTarget.empty()) {
        problem = name.empty() ? "it is a folder" : "the name is not valid UTF-8";
        return false;
    }
    const DWORD attributes = GetFileAttributesW(wideTarget.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        problem = "it is a folder";
        return false;
    }
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%06x", static_cast<unsigned int>(random()) & 0xFFFFFFu);
        const std::string temporary = folder + "." + name + suffix;
        const std::wstring wide = widePath(temporary);
        if (wide.empty()) {
            problem = "cannot create a temporary file in " + folderText(folder) + ": the name is not valid UTF-8";
            return false;
        }
        // CREATE_NEW fails on any name that exists, and a reparse point at it is not followed.
        creating.fetch_add(1);
        const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        const DWORD code = GetLastError();
        if (handle != INVALID_HANDLE_VALUE)
            file.listed = list(wide.c_str(), wide.size());
        creating.fetch_sub(1);
        if (handle == INVALID_HANDLE_VALUE) {
            if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
                continue;
            problem = "cannot create a temporary file in " + folderText(folder) + ": " + systemMessage(code);
            return false;
        }
        file.target = target;
        file.temporary = temporary;
        file.descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
        if (file.descriptor < 0) {
            CloseHandle(handle);
            problem = "cannot create a temporary file in " + folderText(folder) + ": " + std::strerror(errno);
            discardAtomicFile(file);
            return false;
        }
        return true;
    }
    problem = "cannot create a temporary file in " + folderText(folder) + ": every name tried is taken";
    return false;
}

bool commitAtomicFile(AtomicFile& file, std::string& problem)
{
    if (file.descriptor < 0) {
        problem = "cannot put the new file in place: it was not written";
        return false;
    }
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(file.descriptor));
    if (handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(handle)) {
        problem = "cannot finish the temporary file: " + systemMessage(GetLastError());
        discardAtomicFile(file);
        return false;
    }
    const int closed = ::_close(file.descriptor);
    file.descriptor = -1;
    if (closed != 0) {
        problem = std::string("cannot finish the temporary file: ") + std::strerror(errno);
        discardAtomicFile(file);
        return false;
    }
    const std::wstring wideTemporary = widePath(file.temporary);
    const std::wstring wideTarget = widePath(file.target);
    if (!MoveFileExW(wideTemporary.c_str(), wideTarget.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        problem = "cannot put the new file in place: " + systemMessage(GetLastError());
        discardAtomicFile(file);
        return false;
    }
    unlist(file);
    file.temporary.clear();
    return true;
}

void discardAtomicFile(AtomicFile& file)
{
    if (file.descriptor >= 0)
        ::_close(file.descriptor);
    file.descriptor = -1;
    if (!file.temporary.empty())
        DeleteFileW(widePath(file.temporary).c_str());
    unlist(file);
    file.temporary.clear();
    file.target.clear();
    file.ownerOnly = false;
}

bool writeAtomicFile(AtomicFile& file, std::string_view bytes, std::string& problem)
{
    while (!bytes.empty()) {
        const unsigned int chunk = bytes.size() > 0x10000000u ? 0x10000000u : static_cast<unsigned int>(bytes.size());
        const int written = ::_write(file.descriptor, bytes.data(), chunk);
        if (written <= 0) {
            problem = std::strerror(written < 0 ? errno : ENOSPC);
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

#else

bool createAtomicFile(const std::string& target, AtomicFile& file, std::string& problem)
{
    discardAtomicFile(file);
    std::string folder;
    std::string name;
    splitTarget(target, folder, name);
    struct stat existing {};
    if (name.empty() || (::stat(target.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))) {
        problem = "it is a folder";
        return false;
    }
    // mkostemp creates with O_EXCL, which refuses any name that exists, a link among them.
    std::string pattern = folder + "." + name + ".XXXXXX";
    int descriptor = -1;
    {
        StopSignalsHeld held;
        descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (descriptor >= 0)
            file.listed = list(pattern.c_str(), pattern.size());
    }
    if (descriptor < 0) {
        problem = "cannot create a temporary file in " + folderText(folder) + ": " + std::strerror(errno);
        return false;
    }
    file.target = target;
    file.temporary = pattern;
    file.descriptor = descriptor;
    return true;
}

bool commitAtomicFile(AtomicFile& file, std::string& problem)
{
    if (file.descriptor < 0) {
        problem = "cannot put the new file in place: it was not written";
        return false;
    }
    struct stat existing {};
    mode_t mode = file.ownerOnly ? static_cast<mode_t>(0600) : static_cast<mode_t>(0666 & ~processUmask());
    if (::stat(file.target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        mode = static_cast<mode_t>(existing.st_mode & 07777);
    if (::fchmod(file.descriptor, mode) != 0 || ::fsync(file.descriptor) != 0) {
        problem = std::string("cannot finish the temporary file: ") + std::strerror(errno);
        discardAtomicFile(file);
        return false;
    }
    const int closed = ::close(file.descriptor);
    file.descriptor = -1;
    if (closed != 0) {
        problem = std::string("cannot finish the temporary file: ") + std::strerror(errno);
        discardAtomicFile(file);
        return false;
    }
    if (::rename(file.temporary.c_str(), file.target.c_str()) != 0) {
        problem = std::string("cannot put the new file in place: ") + std::strerror(errno);
        discardAtomicFile(file);
        return false;
    }
    unlist(file);
    // The rename lasts once the folder is on the disk too; not every file system syncs folders.
    std::string folder;
    std::string name;
    splitTarget(file.target, folder, name);
    const int directory = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    file.temporary.clear();
    return true;
}

void discardAtomicFile(AtomicFile& file)
{
    if (file.descriptor >= 0)
        ::close(file.descriptor);
    file.descriptor = -1;
    if (!file.temporary.empty())
        ::unlink(file.temporary.c_str());
    unlist(file);
    file.temporary.clear();
    file.target.clear();
    file.ownerOnly = false;
}

bool writeAtomicFile(AtomicFile& file, std::string_view bytes, std::string& problem)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(file.descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            problem = std::strerror(written < 0 ? errno : ENOSPC);
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

#endif

bool replaceFile(const std::string& target, std::string_view content, std::string& problem, bool ownerOnly)
{
    AtomicFile file;
    if (!createAtomicFile(target, file, problem))
        return false;
    file.ownerOnly = ownerOnly;
    return writeAtomicFile(file, content, problem) &&
           commitAtomicFile(file, problem);
}

void removeUnfinishedFiles() noexcept
{
    removing.store(true);
    for (int wait = 0; wait < 200 && creating.load() > 0; ++wait)
        waitAMoment();
    for (auto& entry : unfinished) {
        const NativeChar* name = entry.load();
        if (name != nullptr)
            removeNative(name);
    }
}

}  // namespace maridex::platform
