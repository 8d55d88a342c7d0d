// maridex-demo: renders a test chart, distorts it through a known lens, corrects it back with the
// engine, writes the three pictures as PNG files and prints how straight their grid lines are.
//
// The distortion runs the engine's kernel through the numerical inverse of the lens mapping, so
// the distorted picture is what that lens would have photographed; the correction runs the same
// kernel through the lens mapping itself, as the plug-ins do. Both passes run on the worker pool.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "demo/lens_inversion.h"
#include "demo/line_straightness.h"
#include "demo/png_writer.h"
#include "demo/rgb_image.h"
#include "demo/test_chart.h"
#include "engine/lens_model.h"
#include "engine/resampling.h"
#include "engine/worker_pool.h"

namespace maridex::demo {

namespace {

// Control runs from main through parseArguments into run, which does the work in a fixed order:
// folder, kernel lookup, chart, two passes, PNG files, measurements. The second pass reads the
// picture the first one wrote, so the passes cannot be swapped or run side by side. Nothing is
// written until both passes have succeeded, and the report is printed only after the three files
// are in place. Arguments that cannot be parsed end with status 2, and failures reported after
// that end with status 1.
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;
constexpr std::int32_t smallestSide = 256;
constexpr std::int32_t largestSide = 10000;

void printUsage(std::FILE* stream) {
    std::fprintf(stream,
                 "usage: maridex-demo OUTPUT_FOLDER [--width W] [--height H]\n"
                 "\n"
                 "Renders a test chart, distorts it through a known lens, corrects it back with the engine,\n"
                 "writes chart.png, distorted.png and corrected.png into OUTPUT_FOLDER (created if missing)\n"
                 "and prints how straight the grid lines are in each picture.\n"
                 "W and H are the picture size in pixels, %d to %d; the default is 3000 x 2000.\n",
                 smallestSide, largestSide);
}

struct Arguments {
    std::filesystem::path folder;
    std::int32_t width = 3000;
    std::int32_t height = 2000;
    bool help = false;
};

// from_chars skips no white space and takes no plus sign, and the end test demands that it used
// the whole text, so "300px" and an empty text both fail. A number too large for 32 bits comes
// back as an error. `side` is written only on success, so a refused value leaves the default in
// place.
bool parseSide(std::string_view text, std::int32_t& side) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < smallestSide || value > largestSide) {
        return false;
    }
    side = value;
    return true;
}

// Fills `arguments` from left to right and stops at the first problem, with its text in `problem`.
// Options may stand before or after the folder, and a repeated option overrides the earlier value.
bool parseArguments(int argc, char** argv, Arguments& arguments, std::string& problem) {
    bool haveFolder = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Help ends the parse at once, so no folder is needed and later arguments are not looked
        // at. A mistake further left has already been reported by then.
        if (argument == "-h" || argument == "--help") {
            arguments.help = true;
            return true;
        }
        if (argument == "--width" || argument == "--height") {
            if (i + 1 >= argc) {
                problem = std::string(argument) + " needs a value";
                return false;
            }
            std::int32_t& side = argument == "--width" ? arguments.width : arguments.height;
            // The increment consumes the value, so it is never examined as an option itself:
            // "--width -5" is refused as a bad number, not as an unknown option. The message below
            // relies on `i` already pointing at the value.
            if (!parseSide(argv[++i], side)) {
                problem = std::string(argument) + " must be a whole number from " + std::to_string(smallestSide) +
                          " to " + std::to_string(largestSide) + ", not '" + argv[i] + "'";
                return false;
            }
        } else if (argument.starts_with("-") && argument.size() > 1) {
            // A single "-" is too short to count as an option and is taken as a folder name.
            problem = "unknown option '" + std::string(argument) + "'";
            return false;
        } else if (haveFolder) {
            problem = "more than one output folder given";
            return false;
        } else if (argument.empty()) {
            problem = "the output folder name is empty";
            return false;
        } else {
            arguments.folder = argument;
            haveFolder = true;
        }
    }
    if (!haveFolder) {
        problem = "no output folder given";
        return false;
    }
    return true;
}

// Starts from the engine's defaults, so the fields not set here, such as k3, scale and
// widthInUnits, keep their default values. The width and height must match the pictures of both
// passes.
LensParameters demonstrationLens(std::int32_t width, std::int32_t height) {
    LensParameters lens = defaultLensParameters();
    lens.k1 = -0.08;
    lens.k2 = 0.01;
    lens.p1 = 0.002;
    lens.p2 = -0.001;
    lens.xc = 0.02;
    lens.yc = -0.01;
    lens.width = width;
    lens.height = height;
    return lens;
}

// Kernels only read the source, but PixelRegion has a single, writable pointer type.
PixelRegion regionOf(const RgbImage& image) {
    // The region borrows the pixels: the image must outlive it and its vector must not be resized
    // meanwhile. Writing through the pointer is defined only for an image that is not itself
    // const, which holds for the destinations run passes in. A row is width * 3 bytes, 9000 for a
    // width of 3000.
    return PixelRegion{const_cast<std::uint8_t*>(image.pixels.data()), 0.0, 0.0, image.width, image.height,
                       image.width * 3, 3, 3, 255};
}

// partlyOnCaller is set only when a pool is used; without one, the whole pass runs on the calling
// thread and the flag stays false.
struct PassResult {
    bool ran = false;
    bool partlyOnCaller = false;
    double seconds = 0.0;
};

// `context` must be of the type `map` expects: an InverseMapping for mapByInverse, LensParameters
// for mapCorrectedToSource. Both travel as void pointers, so the compiler cannot catch a mix-up.
PassResult runPass(WorkerPool* pool, const ResamplerEntry& entry, const RgbImage& source, RgbImage& destination,
                   MapFunction map, const void* context) {
    const PixelRegion sourceRegion = regionOf(source);
    const PixelRegion destinationRegion = regionOf(destination);
    PassResult result;
    // The steady clock cannot jump when the system time is adjusted, so the difference is a true
    // duration.
    const auto start = std::chrono::steady_clock::now();
    if (pool == nullptr) {
        result.ran = entry.kernel(&sourceRegion, &destinationRegion, map, context) == 0;
    } else {
        // Aims at about 32 jobs per thread, so threads that finish early find more work. With 8
        // threads and 2000 rows this gives 2000 / 256 = 7 rows per job; with 16 threads and 256
        // rows the division gives 0, which the maximum raises to 1.
        const std::int32_t rowsPerJob = std::max(1, destination.height / (poolThreadCount(pool) * 32));
        result.partlyOnCaller = runBands(pool, rowsPerJob, &sourceRegion, &destinationRegion, &entry, map,
                                         context) == bandsRanOnCaller;
        result.ran = true;
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

// Throughput counts output pixels: 3000 x 2000 is 6 megapixels, so a pass of 0.5 seconds prints
// 12.0.
void printPass(const char* name, const PassResult& pass, const RgbImage& image) {
    const double megapixels = static_cast<double>(image.width) * static_cast<double>(image.height) / 1e6;
    std::printf("  %-26s %8.3f %10.1f%s\n", name, pass.seconds, megapixels / pass.seconds,
                pass.partlyOnCaller ? "   (partly on the calling thread)" : "");
}

void printStraightness(const char* name, const StraightnessReport& report) {
    // Without points, deviations of zero would read as perfectly straight lines, so the row says
    // that nothing was found.
    if (report.points == 0) {
        std::printf("  %-15s   no lines found\n", name);
        return;
    }
    std::printf("  %-15s %5d + %-5d %7d %11.3f %11.3f\n", name, report.horizontalLines, report.verticalLines,
                report.points, report.maximumDeviation, report.rmsDeviation);
}

int run(const Arguments& arguments) {
    std::error_code folderError;
    std::filesystem::create_directories(arguments.folder, folderError);
    // When creation fails, the short circuit keeps its error for the message. When the path exists
    // but is no folder, folderError stays clear, and that selects the "in the way" text.
    if (folderError || !std::filesystem::is_directory(arguments.folder, folderError)) {
        std::fprintf(stderr, "maridex-demo: cannot create the folder %s: %s\n", arguments.folder.c_str(),
                     folderError ? folderError.message().c_str() : "a file of that name is in the way");
        return exitFailure;
    }

    const ResamplerEntry* entry = findResampler(interpolationLanczos6, 1);
    if (entry == nullptr) {
        std::fprintf(stderr, "maridex-demo: the engine has no 8-bit Lanczos6 kernel\n");
        return exitFailure;
    }

    const LensParameters lens = demonstrationLens(arguments.width, arguments.height);
    // Holds a pointer to `lens`, which must therefore stay alive and unchanged until the
    // distorting pass is over.
    const InverseMapping inverseLens{mapCorrectedToSource, &lens};

    const RgbImage chart = renderTestChart(arguments.width, arguments.height);
    RgbImage distorted = makeRgbImage(arguments.width, arguments.height);
    RgbImage corrected = makeRgbImage(arguments.width, arguments.height);

    // The standard lets hardware_concurrency answer 0 when the count is unknown. The cap also
    // keeps the unsigned count within the signed type.
    const auto hardwareThreads = static_cast<std::int32_t>(std::min(std::thread::hardware_concurrency(), 1024u));
    // A null pool is no failure here: runPass then calls the kernel directly and the report names
    // the calling thread.
    WorkerPool* pool = createPool(hardwareThreads, 2);
    const PassResult distortPass = runPass(pool, *entry, chart, distorted, mapByInverse, &inverseLens);
    const PassResult correctPass = runPass(pool, *entry, distorted, corrected, mapCorrectedToSource, &lens);
    // The thread count is needed for the report, so it is read before the pool is destroyed.
    const std::int32_t workers = pool != nullptr ? poolThreadCount(pool) : 0;
    destroyPool(pool);
    if (!distortPass.ran || !correctPass.ran) {
        std::fprintf(stderr, "maridex-demo: the resampling kernel refused the regions\n");
        return exitFailure;
    }

    const struct {
        const char* name;
        const RgbImage* image;
    } pictures[] = {{"chart.png", &chart}, {"distorted.png", &distorted}, {"corrected.png", &corrected}};
    // The first failure stops the loop; pictures written before it stay in the folder.
    for (const auto& picture : pictures) {
        std::string error;
        if (!writePng(arguments.folder / picture.name, *picture.image, error)) {
            std::fprintf(stderr, "maridex-demo: %s\n", error.c_str());
            return exitFailure;
        }
    }

    std::printf("Test chart %d x %d, 8-bit RGB\n", arguments.width, arguments.height);
    std::printf("Lens: k1 %g  k2 %g  k3 %g  p1 %g  p2 %g  centre (%g, %g)  scale %g\n", lens.k1, lens.k2, lens.k3,
                lens.p1, lens.p2, lens.xc, lens.yc, lens.scale);
    // Subtracting 1 turns a count of pixels into the distance between the outermost pixel centres:
    // 3000 centres span 2999 steps.
    std::printf("      %g units across, 1 unit = %.1f px\n", lens.widthInUnits,
                (cameraWidth(lens) - 1.0) / lens.widthInUnits);
    if (workers > 0) {
        std::printf("Resampling: Lanczos6, %d x %d taps, %d worker threads\n\n", entry->taps, entry->taps, workers);
    } else {
        std::printf("Resampling: Lanczos6, %d x %d taps, on the calling thread\n\n", entry->taps, entry->taps);
    }

    std::printf("  %-26s %8s %10s\n", "pass", "seconds", "Mpixel/s");
    printPass("distort (Newton inverse)", distortPass, chart);
    printPass("correct (engine mapping)", correctPass, chart);

    std::printf("\n  %-15s %13s %7s %11s %11s\n", "picture", "lines h + v", "points", "max dev px", "rms dev px");
    // The chart is measured as well, giving the figures of the lines as drawn to compare the other
    // two rows with.
    printStraightness("chart.png", measureStraightness(chart));
    printStraightness("distorted.png", measureStraightness(distorted));
    printStraightness("corrected.png", measureStraightness(corrected));

    std::printf("\nWrote chart.png, distorted.png and corrected.png to %s\n", arguments.folder.c_str());
    return 0;
}

}  // namespace

}  // namespace maridex::demo

int main(int argc, char** argv) {
    using namespace maridex::demo;
    Arguments arguments;
    std::string problem;
    if (!parseArguments(argc, argv, arguments, problem)) {
        std::fprintf(stderr, "maridex-demo: %s\n\n", problem.c_str());
        printUsage(stderr);
        return exitUsage;
    }
    if (arguments.help) {
        printUsage(stdout);
        return 0;
    }
    // bad_alloc is caught first because it derives from std::exception; in the other order the
    // general handler would take it and the picture size would be missing from the message.
    try {
        return run(arguments);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "maridex-demo: not enough memory for %d x %d pictures\n", arguments.width,
                     arguments.height);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "maridex-demo: %s\n", failure.what());
    }
    return exitFailure;
}
