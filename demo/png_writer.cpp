// libpng reports errors by longjmp, so the encoding runs in a function whose frame holds nothing
// with a destructor, and every write goes through our own callback that keeps errno for the
// message. Flushing, syncing, closing and renaming are checked around it.
#include "demo/png_writer.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <system_error>

namespace maridex::demo {

namespace {

// Encodes a picture into a temporary file and moves it to its final name once the data has reached
// the disk. writePng owns the FILE and an EncodeState, and encode gives that state to libpng as
// both its error pointer and its output pointer. The callbacks leave their findings there, so
// writePng can still read them after the jump out of libpng. A nonzero writeErrno means that a
// write failed, and it takes precedence over `message`.
struct EncodeState {
    std::FILE* file;
    int writeErrno;
    char message[256];
};

// libpng requires that an error handler never returns. The text is copied into the state before
// the jump, cut to 255 characters and a terminator if longer.
[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<EncodeState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

// Replaces libpng's default handler, which would print warnings to stderr.
void onPngWarning(png_structp, png_const_charp) {}

void onPngWrite(png_structp png, png_bytep data, std::size_t length) {
    auto* state = static_cast<EncodeState*>(png_get_io_ptr(png));
    // errno is cleared so that a stale value is not taken for the cause; if a short write sets
    // none, EIO stands in and writeErrno is still nonzero.
    errno = 0;
    if (std::fwrite(data, 1, length, state->file) != length) {
        state->writeErrno = errno != 0 ? errno : EIO;
        // Does not return: it goes through onPngError back to the setjmp in encode.
        png_error(png, "cannot write");
    }
}

// Given explicitly because libpng's default would treat the output pointer as a FILE, and here it
// is an EncodeState. writePng does the flushing.
void onPngFlush(png_structp) {}

bool encode(const RgbImage& image, EncodeState* state) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state, onPngError, onPngWarning);
    if (png == nullptr) {
        std::snprintf(state->message, sizeof state->message, "cannot set up the PNG encoder");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(state->message, sizeof state->message, "cannot set up the PNG encoder");
        return false;
    }
    // Must come before the first call that can raise an error through the jump. It answers 0 when
    // set and nonzero when onPngError jumps back. `png` and `info` are not changed in between, so
    // their values are still defined for the cleanup.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, state, onPngWrite, onPngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Level 3 packs these finely textured pictures as tightly as the default does, in half the time.
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
    for (std::int32_t j = 0; j < image.height; ++j) {
        // The offset is computed in size_t, so it cannot overflow 32 bits: at a width of 3000, row
        // 2 starts at byte 18000.
        png_write_row(png, image.pixels.data() + static_cast<std::size_t>(j) * rowBytes);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::string describe(int code) {
    return std::generic_category().message(code);
}

}  // namespace

bool writePng(const std::filesystem::path& path, const RgbImage& image, std::string& error) {
    // The rows are read straight from the buffer, so its size must match exactly or encode would
    // run past its end.
    const auto expectedBytes = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3;
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() != expectedBytes) {
        error = path.string() + ": the picture has no pixels or a wrong buffer size";
        return false;
    }

    // For "chart.png" and process 4321 the name is ".chart.png.partial-4321". Staying in the same
    // folder keeps the rename within one file system, and the process number keeps concurrent runs
    // apart.
    std::string temporaryName = path.filename().string();
    temporaryName.insert(0, 1, '.');
    temporaryName += ".partial-" + std::to_string(::getpid());
    std::filesystem::path temporary = path;
    temporary.replace_filename(temporaryName);
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot create " + temporary.string() + ": " + describe(errno);
        return false;
    }

    EncodeState state{file, 0, {}};
    std::string cause;
    if (!encode(image, &state)) {
        cause = state.writeErrno != 0 ? describe(state.writeErrno) : std::string("PNG encoder: ") + state.message;
    } else if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0) {
        cause = describe(errno);
    }
    // The file is closed whatever happened before, but a close error is reported only when no
    // earlier cause exists.
    if (std::fclose(file) != 0 && cause.empty()) {
        cause = describe(errno);
    }
    if (!cause.empty()) {
        std::remove(temporary.c_str());
        error = "cannot write " + temporary.string() + ": " + cause;
        return false;
    }

    std::error_code renameError;
    // Replaces a file that already has the final name.
    std::filesystem::rename(temporary, path, renameError);
    if (renameError) {
        std::remove(temporary.c_str());
        error = "cannot rename " + temporary.string() + " to " + path.string() + ": " + renameError.message();
        return false;
    }
    return true;
}

}  // namespace maridex::demo
