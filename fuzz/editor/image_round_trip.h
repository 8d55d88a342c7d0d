// One image reader run on the input as a file, and whatever it reads written in the same format
// and read back. A read that succeeds must give a document that holds together; a document that
// the writer accepts must be written, and what is written must read again with the same shape,
// profile and, for lossless formats, pixels. Anything else aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <system_error>

#include "editor/files/image_files.h"
#include "editor/files/image_formats.h"
#include "platform/regular_file.h"

#ifdef _WIN32
#include <io.h>
#include <process.h>
#define MARIDEX_CLOSE _close
#define MARIDEX_PROCESS_ID _getpid
#else
#include <unistd.h>
#define MARIDEX_CLOSE close
#define MARIDEX_PROCESS_ID getpid
#endif

namespace maridex::fuzz {

// Small enough that every input stays well inside the fuzzer's memory limit.
inline constexpr std::uint64_t fuzzPixelLimit = std::uint64_t{1} << 22;

// A folder of this process's own for the input and the written file, removed at exit.
struct ScratchFiles {
    std::filesystem::path folder;

    ScratchFiles()
    {
        std::error_code status;
        // Named by the process: replays of several formats run side by side, and on Windows the
        // address of a static is the same in each of them.
        folder = std::filesystem::temp_directory_path(status) /
                 ("maridex-fuzz-" + std::to_string(static_cast<long>(MARIDEX_PROCESS_ID())) + "-" +
                  std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(folder, status);
    }
    ~ScratchFiles()
    {
        std::error_code status;
        std::filesystem::remove_all(folder, status);
    }
};

[[noreturn]] inline void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

inline int roundTrip(const std::uint8_t* data, std::size_t size, editor::FileFormat format, const char* extension)
{
    using namespace editor;
    static ScratchFiles scratch;
    const std::string input = (scratch.folder / "input").string();
    const std::string output = (scratch.folder / (std::string("written.") + extension)).string();
    {
        std::ofstream file(input, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!file)
            fail("cannot write the input", input);
    }

    std::string problem;
    const int descriptor = platform::openRegularFile(input.c_str(), problem);
    if (descriptor < 0)
        fail("cannot open the input", problem);
    detail::ReadSource source;
    source.descriptor = descriptor;
    source.size = size;
    source.options.maximumPixels = fuzzPixelLimit;
    Document document;
    bool read = false;
    try {
        switch (format) {
        case FileFormat::jpeg: read = detail::readJpeg(source, document, problem); break;
        case FileFormat::png: read = detail::readPng(source, document, problem); break;
        default: read = detail::readTiff(source, input, document, problem); break;
        }
    } catch (const std::bad_alloc&) {
        read = false;
    }
    MARIDEX_CLOSE(descriptor);
    if (!read)
        return 0;
    if (const std::string broken = documentProblem(document); !broken.empty())
        fail("the reader gave a broken document", broken);

    std::string error;
    if (!checkWritable(output, document, error))
        return 0;
    if (!writeImageFile(output, document, error))
        fail("a writable document was not written", error);
    Document again;
    if (!readImageFile(output, again, error, {fuzzPixelLimit * 2}))
        fail("the written file does not read", error);
    if (again.width != document.width || again.height != document.height || again.mode != document.mode ||
        again.depth != document.depth || again.planes() != document.planes())
        fail("the written file has another shape", output);
    if (again.icc != document.icc)
        fail("the ICC profile changed", output);
    if (format != FileFormat::jpeg && again.pixels != document.pixels)
        fail("the pixels changed", output);
    const std::size_t pages = document.otherPages != nullptr ? document.otherPages->pages.size() : 0;
    const std::size_t pagesAgain = again.otherPages != nullptr ? again.otherPages->pages.size() : 0;
    if (format == FileFormat::tiff && pages != pagesAgain)
        fail("pages were lost", output);
    return 0;
}

}  // namespace maridex::fuzz
