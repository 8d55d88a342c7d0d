// The image file entry points: picking the format, checking that it can hold the document, and
// writing through the atomic writer's temporary beside the target.
#include "editor/image_files.h"

#include "editor/image_formats.h"
#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>

#ifdef _WIN32
#include "editor/windows_files.h"

#include <io.h>
#else
#include <unistd.h>
#endif

namespace maridex::editor {
namespace {

#ifdef _WIN32
constexpr const char* folderSeparators = "/\\";
#else
constexpr const char* folderSeparators = "/";
#endif

std::string lowerExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of(folderSeparators);
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = path.substr(dot + 1);
    for (char& letter : extension)
        if (letter >= 'A' && letter <= 'Z')
            letter = static_cast<char>(letter - 'A' + 'a');
    return extension;
}

// Library messages may span lines; the caller gets one.
std::string oneLine(std::string text)
{
    for (char& letter : text)
        if (letter == '\n' || letter == '\r' || letter == '\t')
            letter = ' ';
    while (!text.empty() && (text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text.empty() ? std::string("unknown failure") : text;
}

struct Descriptor {
    int value = -1;
    ~Descriptor()
    {
        if (value >= 0)
            ::close(value);
    }
};

#ifdef _WIN32

// Binary, and not passed on to programs the editor starts.
int openForReading(const std::string& path)
{
    const std::wstring wide = detail::widePath(path);
    if (wide.empty()) {
        errno = ENOENT;
        return -1;
    }
    return ::_wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

using FileStatus = struct _stati64;
int statusOf(int descriptor, FileStatus& status) { return ::_fstati64(descriptor, &status); }

#else

int openForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

using FileStatus = struct stat;
int statusOf(int descriptor, FileStatus& status) { return ::fstat(descriptor, &status); }

#endif

bool readInto(const std::string& path, Document& loaded, FileFormat& format, std::string& problem)
{
    Descriptor file{openForReading(path)};
    if (file.value < 0) {
        problem = std::strerror(errno);
#ifdef _WIN32
        // Windows does not open folders as files at all.
        const std::wstring wide = detail::widePath(path);
        const DWORD attributes = wide.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            problem = "it is a folder";
#endif
        return false;
    }
    FileStatus status {};
    if (statusOf(file.value, status) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        problem = "it is a folder";
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        problem = "it is not a regular file";
        return false;
    }
    if (status.st_size == 0) {
        problem = "the file is empty";
        return false;
    }
    std::uint8_t magic[8] = {};
    const detail::ByteSource source{nullptr, file.value, static_cast<std::uint64_t>(status.st_size)};
    if (!source.read(0, sizeof magic, magic)) {
        problem = "the file is too short to be an image";
        return false;
    }
    static constexpr std::uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF)
        format = FileFormat::jpeg;
    else if (std::memcmp(magic, pngSignature, sizeof pngSignature) == 0)
        format = FileFormat::png;
    else if ((magic[0] == 'I' && magic[1] == 'I' && (magic[2] == 42 || magic[2] == 43) && magic[3] == 0) ||
             (magic[0] == 'M' && magic[1] == 'M' && magic[2] == 0 && (magic[3] == 42 || magic[3] == 43)))
        format = FileFormat::tiff;
    else {
        problem = "the file is not a JPEG, PNG or TIFF image";
        return false;
    }
    switch (format) {
    case FileFormat::jpeg:
        return detail::readJpeg(file.value, loaded, problem);
    case FileFormat::png:
        return detail::readPng(file.value, loaded, problem);
    default:
        return detail::readTiff(file.value, path, loaded, problem);
    }
}

std::string writeProblem(const std::string& path, const Document& document, const WriteOptions& options,
                         FileFormat& format)
{
    format = formatFromExtension(path);
    if (format == FileFormat::none)
        return "the name needs one of the extensions .jpg, .jpeg, .png, .tif or .tiff";
    std::string problem = documentProblem(document);
    if (!problem.empty())
        return problem;
    switch (format) {
    case FileFormat::jpeg:
        return detail::jpegWriteProblem(document, options);
    case FileFormat::png:
        return detail::pngWriteProblem(document);
    default:
        return detail::tiffWriteProblem(document);
    }
}

bool writeFormat(FileFormat format, int descriptor, const Document& document, const WriteOptions& options,
                 std::string& problem)
{
    switch (format) {
    case FileFormat::jpeg:
        return detail::writeJpeg(descriptor, document, options, problem);
    case FileFormat::png:
        return detail::writePng(descriptor, document, problem);
    default:
        return detail::writeTiff(descriptor, document, options, problem);
    }
}

} // namespace

namespace detail {

Stream::~Stream()
{
    if (file != nullptr)
        std::fclose(file);
}

bool Stream::open(int descriptor, const char* mode, std::string& problem)
{
    const int copy = ::dup(descriptor);
    if (copy < 0 || ::lseek(copy, 0, SEEK_SET) != 0 || (file = ::fdopen(copy, mode)) == nullptr) {
        problem = std::strerror(errno);
        if (copy >= 0)
            ::close(copy);
        return false;
    }
    return true;
}

bool Stream::close(std::string& problem)
{
    std::FILE* closing = file;
    file = nullptr;
    const bool flushed = std::fflush(closing) == 0 && std::ferror(closing) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(closing) == 0;
    if (flushed && closed)
        return true;
    problem = std::string("cannot write the file: ") + std::strerror(flushed ? errno : flushError);
    return false;
}

} // namespace detail

FileFormat formatFromExtension(const std::string& path)
{
    const std::string extension = lowerExtension(path);
    if (extension == "jpg" || extension == "jpeg")
        return FileFormat::jpeg;
    if (extension == "png")
        return FileFormat::png;
    if (extension == "tif" || extension == "tiff")
        return FileFormat::tiff;
    return FileFormat::none;
}

const char* formatName(FileFormat format)
{
    switch (format) {
    case FileFormat::jpeg: return "JPEG";
    case FileFormat::png: return "PNG";
    case FileFormat::tiff: return "TIFF";
    case FileFormat::none: break;
    }
    return "unknown";
}

bool readImageFile(const std::string& path, Document& document, std::string& error)
{
    error.clear();
    std::string problem;
    Document loaded;
    FileFormat format = FileFormat::none;
    bool read = false;
    try {
        read = readInto(path, loaded, format, problem);
    } catch (const std::bad_alloc&) {
        problem = "not enough memory";
    } catch (const std::exception& failure) {
        problem = failure.what();
    }
    if (!read) {
        error = "cannot read '" + path + "': " + oneLine(problem);
        return false;
    }
    loaded.sourceFormat = format;
    document = std::move(loaded);
    return true;
}

bool checkWritable(const std::string& path, const Document& document, std::string& error,
                   const WriteOptions& options)
{
    error.clear();
    FileFormat format = FileFormat::none;
    const std::string problem = writeProblem(path, document, options, format);
    if (problem.empty())
        return true;
    error = "cannot write '" + path + "': " + oneLine(problem);
    return false;
}

bool prepareOutput(const std::string& path, platform::AtomicFile& output, std::string& error)
{
    error.clear();
    std::string problem;
    try {
        if (platform::createAtomicFile(path, output, problem))
            return true;
    } catch (const std::bad_alloc&) {
        problem = "not enough memory";
    }
    error = "cannot write '" + path + "': " + oneLine(problem);
    return false;
}

bool writePreparedImage(platform::AtomicFile& output, const Document& document, std::string& error,
                        const WriteOptions& options)
{
    error.clear();
    const std::string path = output.target;
    FileFormat format = FileFormat::none;
    std::string problem = writeProblem(path, document, options, format);
    if (problem.empty() && output.descriptor < 0)
        problem = "no temporary file was made for it";
    if (problem.empty()) {
        try {
            if (writeFormat(format, output.descriptor, document, options, problem))
                return true;
        } catch (const std::bad_alloc&) {
            problem = "not enough memory";
        } catch (const std::exception& failure) {
            problem = failure.what();
        }
    }
    platform::discardAtomicFile(output);
    error = "cannot write '" + path + "': " + oneLine(problem);
    return false;
}

bool finishOutput(platform::AtomicFile& output, std::string& error)
{
    error.clear();
    const std::string path = output.target;
    std::string problem;
    if (platform::commitAtomicFile(output, problem))
        return true;
    error = "cannot write '" + path + "': " + oneLine(problem);
    return false;
}

bool writeImageFile(const std::string& path, const Document& document, std::string& error,
                    const WriteOptions& options)
{
    error.clear();
    FileFormat format = FileFormat::none;
    const std::string problem = writeProblem(path, document, options, format);
    if (!problem.empty()) {
        error = "cannot write '" + path + "': " + oneLine(problem);
        return false;
    }
    platform::AtomicFile output;
    return prepareOutput(path, output, error) && writePreparedImage(output, document, error, options) &&
           finishOutput(output, error);
}

} // namespace maridex::editor
