// The image file entry points: picking the format, checking that it can hold the document, and the
// temporary file beside the target that a write goes to before it is renamed over the target.
#include "editor/image_files.h"

#include "editor/image_formats.h"
#include "platform/regular_file.h"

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
#include <random>
#else
#include <unistd.h>
#endif

namespace maridex::editor {
namespace {

#ifdef _WIN32
// Windows accepts either slash between folders, so both end the folder part of a path there.
constexpr const char* folderSeparators = "/\\";
#else
constexpr const char* folderSeparators = "/";
#endif

// Returns the text after the last dot in ASCII lower case, or nothing when that dot belongs to a
// folder: "scans.v2/page" gives "", "Page.TIFF" gives "tiff". Letters beyond A to Z stay as they
// are, so the result does not depend on the locale.
std::string lowerExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of(folderSeparators);
    const std::size_t dot = path.find_last_of('.');
    // The dot has to come after the last separator; in "scans.v2/page" it is at 5 and the
    // separator at 8, so the name has no extension.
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
    // Trailing dots and blanks go as well, including those just made from line ends: "Bad
    // marker.\r\n" becomes "Bad marker". The result is never empty, so a message built from it
    // always ends in a reason.
    while (!text.empty() && (text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text.empty() ? std::string("unknown failure") : text;
}

// Closes the descriptor on every way out of readInto, exceptions included. A copy would close the
// same number a second time, so hand on the value and not the record.
struct Descriptor {
    int value = -1;
    ~Descriptor()
    {
        if (value >= 0)
            ::close(value);
    }
};

#ifdef _WIN32

// The file a write goes to. Unless it was renamed over the target it is removed when the record goes.
struct TemporaryFile {
    // Stays empty until the file exists, which keeps the destructor from deleting anything after a
    // failed creation.
    std::wstring path;
    int descriptor = -1;
    bool renamed = false;

    // Closes first and deletes second: the file was opened with no sharing, so Windows would
    // refuse to delete it while the handle is open.
    ~TemporaryFile()
    {
        if (descriptor >= 0)
            ::_close(descriptor);
        if (!path.empty() && !renamed)
            DeleteFileW(path.c_str());
    }
};

// Beside the target, so that the rename stays within one volume and replaces it in one step.
bool createTemporary(const std::string& target, TemporaryFile& temporary, std::string& problem)
{
    const std::size_t slash = target.find_last_of(folderSeparators);
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // Leaves room for the leading dot and the nine characters of the suffix: at most 1 + 200 + 9 =
    // 210 characters before conversion.
    if (name.size() > 200)
        name.resize(200);
    const std::string where = folder.empty() ? std::string("the current folder") : "'" + folder + "'";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned int>(random()));
        const std::wstring wide = detail::widePath(folder + "." + name + suffix);
        if (wide.empty()) {
            problem = "cannot create a temporary file in " + where + ": the name is not valid UTF-8";
            return false;
        }
        // CREATE_NEW fails when the name exists, so two writers cannot end up with the same file.
        // A share mode of 0 keeps other opens out until the handle is closed.
        const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            // Only a name collision is worth another random suffix; any other error would come
            // back on each attempt, so it ends the loop at once.
            if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
                continue;
            problem = "cannot create a temporary file in " + where + ": " + detail::systemMessage(code);
            return false;
        }
        // The path is recorded before the handle is converted, so that the destructor removes the
        // file if the conversion fails.
        temporary.path = wide;
        // On success the descriptor owns the handle, and closing the descriptor closes both. On
        // failure the handle is still separate and has to be closed here, or the file could not be
        // deleted.
        temporary.descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
        if (temporary.descriptor < 0) {
            CloseHandle(file);
            problem = "cannot create a temporary file in " + where + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
    problem = "cannot create a temporary file in " + where + ": every name tried is taken";
    return false;
}

// Flushes, closes and renames, in that order. After a false return the target has not been
// replaced, and the temporary file is left to the destructor.
bool commitTemporary(TemporaryFile& temporary, const std::string& target, std::string& problem)
{
    const HANDLE file = reinterpret_cast<HANDLE>(::_get_osfhandle(temporary.descriptor));
    if (file == INVALID_HANDLE_VALUE || !FlushFileBuffers(file)) {
        problem = "cannot finish the temporary file: " + detail::systemMessage(GetLastError());
        return false;
    }
    // The file must be closed before the move, since its handle shares nothing. The descriptor is
    // reset even when closing fails, so the destructor does not close it again.
    const int closed = ::_close(temporary.descriptor);
    temporary.descriptor = -1;
    if (closed != 0) {
        problem = std::string("cannot finish the temporary file: ") + std::strerror(errno);
        return false;
    }
    const std::wstring wideTarget = detail::widePath(target);
    if (wideTarget.empty()) {
        problem = "cannot put the new file in place: the name is not valid UTF-8";
        return false;
    }
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy.
    // The write-through flag makes the call wait until the move has reached the disk.
    if (!MoveFileExW(temporary.path.c_str(), wideTarget.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        problem = "cannot put the new file in place: " + detail::systemMessage(GetLastError());
        return false;
    }
    // From here on the destructor has nothing to remove.
    temporary.renamed = true;
    return true;
}

using FileStatus = struct _stati64;
int statusOf(int descriptor, FileStatus& status) { return ::_fstati64(descriptor, &status); }

#else

// The process's umask, read without changing it (umask(2) can only set it, which would race).
mode_t processUmask()
{
    // Used when /proc cannot be opened or has no such line; a new file then gets 0666 & ~022 =
    // 0644.
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            unsigned int value = 0;
            // The value is octal text: "0027" is read as octal 27, which turns 0666 into 0640 for
            // a new file. Lines with another label do not match and are passed over.
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value & 0777u);
                break;
            }
        }
        std::fclose(status);
    }
    return mask;
}

// The file a write goes to. Unless it was renamed over the target it is removed when the record goes.
struct TemporaryFile {
    std::string path;
    int descriptor = -1;
    bool renamed = false;

    ~TemporaryFile()
    {
        // Still open here only if the commit never reached its close; the file is then unlinked
        // below.
        if (descriptor >= 0)
            ::close(descriptor);
        if (!path.empty() && !renamed)
            ::unlink(path.c_str());
    }
};

// Beside the target, so that the rename stays within one file system and replaces it in one step.
bool createTemporary(const std::string& target, TemporaryFile& temporary, std::string& problem)
{
    const std::size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // The full temporary name is at most 1 + 200 + 7 = 208 bytes, below the usual limit of 255 for
    // one name, even if the target's own name is near that limit.
    if (name.size() > 200)
        name.resize(200);
    const std::string pattern = folder + "." + name + ".XXXXXX";
    // mkostemp writes the chosen letters over the X's, so it needs a writable buffer that ends in
    // NUL, not the string's constant text.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // Creates and opens the file in one step, so the name cannot be taken in between. The file
    // starts with mode 0600, which commitTemporary replaces. O_CLOEXEC keeps the descriptor out of
    // programs started meanwhile.
    const int descriptor = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (descriptor < 0) {
        problem = "cannot create a temporary file in " +
                  (folder.empty() ? std::string("the current folder") : "'" + folder + "'") + ": " +
                  std::strerror(errno);
        return false;
    }
    temporary.path = buffer.data();
    temporary.descriptor = descriptor;
    return true;
}

bool commitTemporary(TemporaryFile& temporary, const std::string& target, std::string& problem)
{
    // A file that is replaced keeps its permissions; a new one gets what the umask allows.
    struct stat existing {};
    // An existing 0600 file stays 0600 after the write; a new one under umask 022 gets 0644. A
    // target that is missing or not a regular file counts as new.
    const mode_t mode = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)
                            ? static_cast<mode_t>(existing.st_mode & 07777)
                            : static_cast<mode_t>(0666 & ~processUmask());
    // Both calls need the open descriptor, so they come before the close. The sync comes before
    // the rename so that a crash does not leave the target's name on data that never reached the
    // disk.
    if (::fchmod(temporary.descriptor, mode) != 0 || ::fsync(temporary.descriptor) != 0) {
        problem = std::string("cannot finish the temporary file: ") + std::strerror(errno);
        return false;
    }
    const int closed = ::close(temporary.descriptor);
    // Reset whether or not the close worked: the number may already belong to another file, which
    // the destructor must not close.
    temporary.descriptor = -1;
    if (closed != 0) {
        problem = std::string("cannot finish the temporary file: ") + std::strerror(errno);
        return false;
    }
    // Replaces the target in one step: other programs see the old file or the complete new one,
    // never a part.
    if (::rename(temporary.path.c_str(), target.c_str()) != 0) {
        problem = std::string("cannot put the new file in place: ") + std::strerror(errno);
        return false;
    }
    temporary.renamed = true;
    return true;
}

using FileStatus = struct stat;
int statusOf(int descriptor, FileStatus& status) { return ::fstat(descriptor, &status); }

#endif

// Opens the file, recognises it by its first bytes and hands it to the matching reader. The format
// is set before decoding starts; on failure `loaded` may be half filled, so the caller has to drop
// it.
bool readInto(const std::string& path, const ReadOptions& options, Document& loaded, FileFormat& format,
              std::string& problem)
{
    Descriptor file{platform::openRegularFile(path.c_str(), problem)};
    if (file.value < 0)
        return false;
    FileStatus status {};
    if (statusOf(file.value, status) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    // Tested apart from the short file below, so that an empty file gets its own message.
    if (status.st_size == 0) {
        problem = "the file is empty";
        return false;
    }
    std::uint8_t magic[8] = {};
    // A null data pointer makes the source read from the descriptor. Files of 1 to 7 bytes fail
    // the size check of the read that follows, so the signature tests always see eight real bytes.
    const detail::ByteSource source{nullptr, file.value, static_cast<std::uint64_t>(status.st_size)};
    if (!source.read(0, sizeof magic, magic)) {
        problem = "the file is too short to be an image";
        return false;
    }
    static constexpr std::uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The format comes from the content alone: a PNG named "photo.jpg" is read as PNG.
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
    // The size taken here goes along with the descriptor, so readers can compare what a header
    // declares with what the file has.
    const detail::ReadSource read{file.value, static_cast<std::uint64_t>(status.st_size), options};
    switch (format) {
    case FileFormat::jpeg:
        return detail::readJpeg(read, loaded, problem);
    case FileFormat::png:
        return detail::readPng(read, loaded, problem);
    // Only TIFF can arrive here, as an unrecognised file has already returned.
    default:
        return detail::readTiff(read, path, loaded, problem);
    }
}

// Gives the reason the write must be refused, or an empty string. The checks run from the name to
// the document to the format's own limits, and the first that fails is reported. `format` is set
// by the first step, so it is valid when the result is empty.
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

// Expects a format that writeProblem has accepted: the default branch writes TIFF for whatever is
// neither JPEG nor PNG.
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

bool shapeForReading(Document& document, ImageMode mode, std::int32_t depth, std::int64_t width,
                     std::int64_t height, std::int32_t extraChannels, const ReadOptions& options,
                     std::string& problem, bool allocate)
{
    // Runs on the 64-bit sizes from the file header, before they are multiplied or narrowed to 32
    // bits below.
    problem = shapeProblem(mode, depth, width, height, 0, extraChannels);
    if (!problem.empty())
        return false;
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    // An image exactly at the limit passes: with a limit of 1000000, 1000 x 1000 is accepted and
    // 1001 x 1000 refused. When no pixels are asked for the limit is not applied, so the details
    // of a larger image can still be read.
    if (options.pixels && pixels > options.maximumPixels) {
        problem = "the image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is larger " +
                  "than the limit of " + std::to_string(options.maximumPixels) + " pixels; --max-pixels raises it";
        return false;
    }
    if (options.pixels && allocate)
        return shapeDocument(document, mode, depth, static_cast<std::int32_t>(width),
                             static_cast<std::int32_t>(height), extraChannels, problem);
    // The shape as shapeDocument gives it, without the pixels.
    Document shaped;
    // A 1 x 1 document yields the channel counts and the other derived fields at almost no cost in
    // memory. They are then copied one by one, so whatever else the caller's document already
    // holds is kept.
    if (!shapeDocument(shaped, mode, depth, 1, 1, extraChannels, problem))
        return false;
    document.mode = shaped.mode;
    document.depth = shaped.depth;
    document.width = static_cast<std::int32_t>(width);
    document.height = static_cast<std::int32_t>(height);
    document.colourChannels = shaped.colourChannels;
    document.extraChannels = shaped.extraChannels;
    document.targeted = shaped.targeted;
    // The pixels are empty although width and height are set; code that takes such a document must
    // not index them by its size.
    document.pixels.clear();
    return true;
}

std::string tooSmallProblem(std::uint64_t fileBytes, std::int64_t width, std::int64_t height)
{
    return "the file of " + std::to_string(fileBytes) + " bytes is too small for the " + std::to_string(width) +
           " x " + std::to_string(height) + " pixels its header declares (damaged or truncated)";
}

Stream::~Stream()
{
    // Null after close(), so a stream that was closed explicitly is not closed twice.
    if (file != nullptr)
        std::fclose(file);
}

// Call it on a stream that holds no file, since the pointer is overwritten. The duplicate lets
// fclose close its own descriptor while the caller's stays open.
bool Stream::open(int descriptor, const char* mode, std::string& problem)
{
    const int copy = ::dup(descriptor);
    // A duplicate shares its file position with the original, so the seek undoes earlier reads or
    // writes and also moves the caller's position. If fdopen fails, `file` is null and the copy
    // still has to be closed by hand.
    if (copy < 0 || ::lseek(copy, 0, SEEK_SET) != 0 || (file = ::fdopen(copy, mode)) == nullptr) {
        problem = std::strerror(errno);
        if (copy >= 0)
            ::close(copy);
        return false;
    }
    return true;
}

// Needs an open stream. A writer should call this rather than rely on the destructor, which drops
// the errors that a full disk may show only at the flush or the close.
bool Stream::close(std::string& problem)
{
    std::FILE* closing = file;
    // Cleared first, because fclose releases the stream even when it reports a failure, and the
    // destructor must not touch it again.
    file = nullptr;
    const bool flushed = std::fflush(closing) == 0 && std::ferror(closing) == 0;
    // Kept because fclose may change errno; the message then names the first failure rather than a
    // later one.
    const int flushError = errno;
    const bool closed = std::fclose(closing) == 0;
    if (flushed && closed)
        return true;
    problem = std::string("cannot write the file: ") + std::strerror(flushed ? errno : flushError);
    return false;
}

} // namespace detail

// Upper and lower case count the same, and only the last extension matters: "SCAN.TIF" gives TIFF,
// "photo.jpg.bak" gives none.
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

bool readImageFile(const std::string& path, Document& document, std::string& error, const ReadOptions& options)
{
    error.clear();
    std::string problem;
    // Everything is read into a local document, so a failure or an exception halfway leaves the
    // caller's document untouched.
    Document loaded;
    FileFormat format = FileFormat::none;
    bool read = false;
    try {
        read = readInto(path, options, loaded, format, problem);
    } catch (const std::bad_alloc&) {
        problem = "not enough memory";
    } catch (const std::exception& failure) {
        problem = failure.what();
    }
    // Still false after an exception, so both kinds of failure share this message.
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
    // The same check that writeImageFile starts with. Passing it does not promise a successful
    // write: the folder may still refuse a new file or the disk may be full.
    const std::string problem = writeProblem(path, document, options, format);
    if (problem.empty())
        return true;
    error = "cannot write '" + path + "': " + oneLine(problem);
    return false;
}

// Tells the user what becomes of the pages after the first, or returns nothing when there are
// none. For "scan.tif" with 2 further pages kept and 1 unreadable, written to TIFF, it says that
// the file has 1 + 2 + 1 = 4 pages, that the other 2 are written unchanged and that 1 page is left
// out, with the reason.
std::string pagesNote(const std::string& input, const Document& document, const std::string& output)
{
    if (document.otherPages == nullptr)
        return {};
    const OtherPages& others = *document.otherPages;
    const std::size_t kept = others.pages.size();
    const std::size_t left = static_cast<std::size_t>(others.unreadable);
    if (kept + left == 0)
        return {};
    const auto count = [](std::size_t pages) { return std::to_string(pages) + (pages == 1 ? " page" : " pages"); };
    std::string note = "'" + input + "' has " + count(1 + kept + left) + ": only the first is corrected";
    const FileFormat format = formatFromExtension(output);
    // Formats other than TIFF drop the further pages, readable or not, so the note ends here
    // without counting them apart.
    if (format != FileFormat::tiff) {
        note += " and written, for a " + std::string(formatName(format)) + " file holds one page";
        return note;
    }
    if (kept > 0)
        note += "; " + std::string(kept == 1 ? "the other 1 is" : "the other " + std::to_string(kept) + " are") +
                " written after it unchanged";
    if (left > 0)
        note += "; " + count(left) + " that cannot be read " + (left == 1 ? "is" : "are") + " left out (" +
                others.unreadableProblem + ")";
    // The reason quoted for unreadable pages may span lines.
    return oneLine(note);
}

bool writeImageFile(const std::string& path, const Document& document, std::string& error,
                    const WriteOptions& options)
{
    error.clear();
    FileFormat format = FileFormat::none;
    // Runs before the temporary file is created, so a refused document leaves the folder
    // untouched.
    std::string problem = writeProblem(path, document, options, format);
    if (problem.empty()) {
        try {
            // Declared inside the try block, so its destructor has closed and removed the file
            // before a handler runs, and likewise before the error below is built.
            TemporaryFile temporary;
            // Each step runs only if the one before it succeeded; the rename therefore happens
            // only after the writer has reported a complete file.
            if (createTemporary(path, temporary, problem) &&
                writeFormat(format, temporary.descriptor, document, options, problem) &&
                commitTemporary(temporary, path, problem))
                return true;
        } catch (const std::bad_alloc&) {
            problem = "not enough memory";
        } catch (const std::exception& failure) {
            problem = failure.what();
        }
    }
    error = "cannot write '" + path + "': " + oneLine(problem);
    return false;
}

} // namespace maridex::editor
