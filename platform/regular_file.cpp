// The file is opened without blocking (a FIFO without a writer would otherwise hang the open)
// and looked at through the descriptor, so that what is checked is what is read.
#include "platform/regular_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace maridex::platform {

#ifdef _WIN32

namespace {

std::wstring widened(const char* path)
{
    const int length = static_cast<int>(std::strlen(path));
    if (length == 0)
        return {};
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, length, nullptr, 0);
    if (units <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, length, wide.data(), units) != units)
        return {};
    return wide;
}

} // namespace

int openRegularFile(const char* pathUtf8, std::string& problem)
{
    const std::wstring wide = pathUtf8 == nullptr ? std::wstring() : widened(pathUtf8);
    if (wide.empty()) {
        problem = "the name is empty or not valid UTF-8";
        return -1;
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        problem = "it is a folder";
        return -1;
    }
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        problem = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? std::strerror(ENOENT)
                  : code == ERROR_ACCESS_DENIED                                 ? std::strerror(EACCES)
                                                        : "the system cannot open it (error " + std::to_string(code) + ")";
        return -1;
    }
    // Pipes and devices open at once on Windows; only disk files are read.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        problem = "it is not a regular file";
        return -1;
    }
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(file);
        problem = std::strerror(errno);
    }
    return descriptor;
}

#else

namespace {

const char* kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a file";
}

} // namespace

int openRegularFile(const char* pathUtf8, std::string& problem)
{
    if (pathUtf8 == nullptr || *pathUtf8 == '\0') {
        problem = std::strerror(ENOENT);
        return -1;
    }
    const int descriptor = ::open(pathUtf8, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) {
        problem = std::strerror(errno);
        return -1;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        problem = std::strerror(errno);
        ::close(descriptor);
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        problem = S_ISDIR(status.st_mode) ? std::string("it is a folder")
                                          : std::string("it is not a regular file (") + kindOf(status.st_mode) + ")";
        ::close(descriptor);
        return -1;
    }
    // Reads of a regular file never wait anyway; the flag goes so that none sees EAGAIN.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        problem = std::strerror(errno);
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

#endif

std::FILE* openRegularFileStream(const char* pathUtf8, std::string& problem)
{
    const int descriptor = openRegularFile(pathUtf8, problem);
    if (descriptor < 0)
        return nullptr;
#ifdef _WIN32
    std::FILE* stream = ::_fdopen(descriptor, "rb");
#else
    std::FILE* stream = ::fdopen(descriptor, "rb");
#endif
    if (stream == nullptr) {
        problem = std::strerror(errno);
#ifdef _WIN32
        ::_close(descriptor);
#else
        ::close(descriptor);
#endif
    }
    return stream;
}

}  // namespace maridex::platform
