// The image file entry points: picking the format, checking that it can hold the document, and
// writing through the atomic writer's temporary beside the target.
#include "editor/files/image_files.h"

#include "editor/files/image_formats.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace maridex::editor {
namespace {

#ifdef _WIN32
// Windows takes either character between folders.
constexpr const char* folderSeparators = "/\\";
#else
constexpr const char* folderSeparators = "/";
#endif

// The extension without its dot, in lower case, or empty. In "/a.b/photo" the last dot comes
// before the last separator and belongs to the folder, so there is none. Only A to Z are changed,
// whatever the locale.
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

// Closes its descriptor when it goes out of scope, on an exception too. A copy would close the
// same number twice, so it is built in place and not passed on.
struct Descriptor {
    int value = -1;
    ~Descriptor()
    {
        if (value >= 0)
            ::close(value);
    }
};

#ifdef _WIN32

using FileStatus = struct _stati64;
// The 64-bit variant, so that sizes of 2 GiB and more are reported whole on Windows.
int statusOf(int descriptor, FileStatus& status) { return ::_fstati64(descriptor, &status); }

#else

using FileStatus = struct stat;
int statusOf(int descriptor, FileStatus& status) { return ::fstat(descriptor, &status); }

#endif

// Picks the format by the file's first bytes and not by its name, then hands over to that format's
// reader. On failure `loaded` may be partly filled, and the caller drops it.
bool readInto(const std::string& path, const ReadOptions& options, Document& loaded, FileFormat& format,
              std::string& problem)
{
    // The readers below get only the number; the descriptor is closed when this function returns.
    Descriptor file{platform::openRegularFile(path.c_str(), problem)};
    if (file.value < 0)
        return false;
    FileStatus status {};
    // Asked of the open descriptor and not of the path, so the size is that of the file being read
    // even if the name has since come to mean another.
    if (statusOf(file.value, status) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    if (status.st_size == 0) {
        problem = "the file is empty";
        return false;
    }
    std::uint8_t magic[8] = {};
    const detail::ByteSource source{nullptr, file.value, static_cast<std::uint64_t>(status.st_size)};
    // The longest signature, PNG's, takes eight bytes, so that many are read before the formats
    // are told apart.
    if (!source.read(0, sizeof magic, magic)) {
        problem = "the file is too short to be an image";
        return false;
    }
    static constexpr std::uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // JPEG is known by its start marker and the 0xFF of the marker after it. For TIFF, "II" means
    // low byte first and "MM" high byte first, which is why the 42, or 43 for BigTIFF, changes
    // places with the zero.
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
    const detail::ReadSource read{file.value, static_cast<std::uint64_t>(status.st_size), options};
    switch (format) {
    case FileFormat::jpeg:
        return detail::readJpeg(read, loaded, problem);
    case FileFormat::png:
        return detail::readPng(read, loaded, problem);
    // Only TIFF can arrive here, as unknown files have returned above.
    default:
        return detail::readTiff(read, path, loaded, problem);
    }
}

// Empty when the document can be written. `format` is set in either case, and callers use it only
// after an empty result.
std::string writeProblem(const std::string& path, const Document& document, const WriteOptions& options,
                         FileFormat& format)
{
    format = outputFormat(path, options);
    if (format == FileFormat::none)
        return "the name needs one of the extensions .jpg, .jpeg, .png, .tif or .tiff";
    // The general check comes first, so the ones for a single format look only at documents that
    // passed it.
    std::string problem = documentProblem(document);
    if (!problem.empty())
        return problem;
    switch (format) {
    case FileFormat::jpeg:
        return detail::jpegWriteProblem(document, options);
    case FileFormat::png:
        return detail::pngWriteProblem(document, options);
    default:
        return detail::tiffWriteProblem(document, options);
    }
}

// The last branch takes whatever is neither JPEG nor PNG, so `format` must come from a
// writeProblem call that found nothing wrong.
bool writeFormat(FileFormat format, int descriptor, const Document& document, const WriteOptions& options,
                 std::string& problem)
{
    switch (format) {
    case FileFormat::jpeg:
        return detail::writeJpeg(descriptor, document, options, problem);
    case FileFormat::png:
        return detail::writePng(descriptor, document, options, problem);
    default:
        return detail::writeTiff(descriptor, document, options, problem);
    }
}

} // namespace

namespace detail {

// Gives the document the shape that a file's header declares. Pixels are set up only when they are
// wanted and `allocate` is true; otherwise just the describing fields are filled in.
bool shapeForReading(Document& document, ImageMode mode, std::int32_t depth, std::int64_t width,
                     std::int64_t height, std::int32_t extraChannels, const ReadOptions& options,
                     std::string& problem, bool allocate)
{
    // Has to come before the product and the narrowing casts below, which take the header's
    // numbers as acceptable.
    problem = shapeProblem(mode, depth, width, height, 0, extraChannels);
    if (!problem.empty())
        return false;
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    // The limit counts only when pixels are read, so the properties of a larger image can still be
    // had. With a limit of 100000000, 20000 x 10000 is refused and 10000 x 10000 just passes.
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
    // A document of one pixel yields the fields that follow from mode and depth without the memory
    // for the real size, which is filled in afterwards.
    if (!shapeDocument(shaped, mode, depth, 1, 1, extraChannels, problem))
        return false;
    document.mode = shaped.mode;
    document.depth = shaped.depth;
    document.width = static_cast<std::int32_t>(width);
    document.height = static_cast<std::int32_t>(height);
    document.colourChannels = shaped.colourChannels;
    document.extraChannels = shaped.extraChannels;
    document.targeted = shaped.targeted;
    // Width and height now describe pixels that are not there; code that goes by them must check
    // this first.
    document.pixels.clear();
    return true;
}

std::string tooSmallProblem(std::uint64_t fileBytes, std::int64_t width, std::int64_t height)
{
    return "the file of " + std::to_string(fileBytes) + " bytes is too small for the " + std::to_string(width) +
           " x " + std::to_string(height) + " pixels its header declares (damaged or truncated)";
}

// A failure to close goes unnoticed here, so a writer has to call close() to learn whether its
// data got out.
Stream::~Stream()
{
    if (file != nullptr)
        std::fclose(file);
}

// The stream works on a duplicate, so closing it leaves the caller's descriptor open. The two
// share one file position, however, and the seek to the start moves both.
bool Stream::open(int descriptor, const char* mode, std::string& problem)
{
    const int copy = ::dup(descriptor);
    if (copy < 0 || ::lseek(copy, 0, SEEK_SET) != 0 || (file = ::fdopen(copy, mode)) == nullptr) {
        // errno is read before the close below can change it. `file` is still null on this path,
        // so the destructor does nothing.
        problem = std::strerror(errno);
        if (copy >= 0)
            ::close(copy);
        return false;
    }
    return true;
}

// Needs a stream that open() has opened.
bool Stream::close(std::string& problem)
{
    std::FILE* closing = file;
    // Cleared first, so that the destructor does not close the stream a second time.
    file = nullptr;
    // ferror also reports a write that failed earlier, even when the last flush goes well.
    const bool flushed = std::fflush(closing) == 0 && std::ferror(closing) == 0;
    // Kept aside because fclose, which has to run in any case, may overwrite it; the message below
    // takes the first failure's number.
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

FileFormat outputFormat(const std::string& path, const WriteOptions& options)
{
    // A format asked for outright wins over the name: "out.dat" with PNG chosen becomes a PNG
    // file.
    return options.format != FileFormat::none ? options.format : formatFromExtension(path);
}

// Leaves a name alone when its extension already means the format, so "photo.jpeg" stays for JPEG;
// "photo.JPG" becomes "photo.tif" for TIFF, and "photo" gets ".png" for PNG.
std::string nameForFormat(const std::string& name, FileFormat format)
{
    if (format == FileFormat::none || formatFromExtension(name) == format)
        return name;
    const std::string extension = lowerExtension(name);
    // Lower-casing does not change the length, so the extension's size plus one for the dot is
    // what to take off the original name.
    const std::string stem = extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
    return stem + (format == FileFormat::jpeg ? ".jpg" : format == FileFormat::png ? ".png" : ".tif");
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
    // Reading fills this one, so the caller's document is untouched unless the whole file was
    // read.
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
    if (!read) {
        error = "cannot read '" + path + "': " + oneLine(problem);
        return false;
    }
    loaded.sourceFormat = format;
    document = std::move(loaded);
    return true;
}

// Makes the checks of a write without creating a file, so a caller can find out early that a name
// or format will not do.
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

// Empty when the input has a single page. With two pages kept and one unreadable, the count is 1 +
// 2 + 1 = 4, and a TIFF output names the two as written unchanged and the one as left out.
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
    // The reason quoted for the unreadable pages may span lines.
    return oneLine(note);
}

// The first of three steps, before writePreparedImage and finishOutput, which take the same
// `output`. Creating the temporary early shows that the place can be written to before the image
// is encoded.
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

// Fills the temporary and leaves it for finishOutput, so success here does not yet mean that the
// target holds the image. Any failure discards the temporary, and `output` is then finished with.
bool writePreparedImage(platform::AtomicFile& output, const Document& document, std::string& error,
                        const WriteOptions& options)
{
    error.clear();
    // Copied, because the message is put together after `output` has been discarded.
    const std::string path = output.target;
    FileFormat format = FileFormat::none;
    // Checked again here, as nothing makes the caller go through checkWritable first, and the
    // format is needed anyway.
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
    // Refusals, failed writes and caught exceptions all come through here, so none of them leaves
    // the temporary behind.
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
    // Done before the temporary is made, so a document that cannot be written touches nothing on
    // disk. The same check in writePreparedImage serves callers who take the steps one by one.
    const std::string problem = writeProblem(path, document, options, format);
    if (!problem.empty()) {
        error = "cannot write '" + path + "': " + oneLine(problem);
        return false;
    }
    platform::AtomicFile output;
    // Stops at the first step that fails, and `error` then holds that step's message.
    return prepareOutput(path, output, error) && writePreparedImage(output, document, error, options) &&
           finishOutput(output, error);
}

} // namespace maridex::editor
