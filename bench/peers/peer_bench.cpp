// Our correction beside OpenCV's on the same image, lens and thread count, in one process.
//
// Ours runs through runCorrection as the filter calls it: a filter record whose advance state
// hands out the requested rectangles of two whole images in place (no copies), the editor's
// default tiles (1024 x 1024 out, 256 x 256 in) and a worker pool started for the run. OpenCV's
// runs initUndistortRectifyMap and remap on every call, the maps included in the time, with the
// border replicated as our kernels clamp their taps. Both read the same three-plane image with
// moderate barrel distortion (k1 = -0.1, k2 = 0.01), whose every corrected pixel maps inside
// the source, so the two outputs can be compared sample by sample.
//
// Before timing, OpenCV's floating-point maps are checked against our mapping at every pixel,
// and after each pair the mean absolute sample difference of the two outputs is printed; a
// conversion fault shows as a position error or as a difference of a good part of the range,
// and makes the program exit with status 1. Ours and OpenCV's runs alternate, and the median of
// the repetitions is reported, so that a load change on the machine hits both sides alike.

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/engine/in_place_host.h"
#include "bench/peers/opencv_lens.h"
#include "engine/correction_driver.h"
#include "engine/lens_model.h"
#include "engine/resampling.h"
#include "host/api/mx_filter.h"

namespace {

using namespace maridex;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t planeCount = 3;
// Largest position error of OpenCV's maps against ours, in pixels (they are single floats).
constexpr double mapTolerance = 0.01;
// Largest mean sample difference, as a share of the sample range: fixed-point positions and
// weights normalised to 1 on OpenCV's side stay far below it, a wrong lens does not.
constexpr double differenceTolerance = 0.01;

struct Size {
    std::int32_t width;
    std::int32_t height;
};

struct Kernel {
    const char* ours;
    std::int32_t method;
    const char* theirs;
    int flag;
};

constexpr Kernel kernels[] = {
    {"Bilinear", interpolationBilinear, "linear", cv::INTER_LINEAR},
    {"Bicubic", interpolationBicubic, "cubic", cv::INTER_CUBIC},
    {"Lanczos 8x8", interpolationLanczos8, "lanczos4", cv::INTER_LANCZOS4},
};

struct Options {
    std::vector<Size> sizes;
    std::vector<int> bits;
    int repetitions = 5;
    int threads = 0;  // all processors
};

LensParameters benchLens(Size size)
{
    LensParameters lens = defaultLensParameters();
    lens.k1 = -0.1;
    lens.k2 = 0.01;
    lens.width = size.width;
    lens.height = size.height;
    return lens;
}

// Gradients with noise, 0 to maxValue, as a photograph's samples spread.
template <class Sample>
void fill(cv::Mat& image, int maxValue)
{
    std::mt19937 generator(20261224u);
    std::normal_distribution<double> noise(0.0, 0.04 * maxValue);
    for (int j = 0; j < image.rows; ++j) {
        auto* row = image.ptr<Sample>(j);
        const double v = j / double(image.rows - 1);
        for (int i = 0; i < image.cols; ++i) {
            const double u = i / double(image.cols - 1);
            const double base[planeCount] = {0.1 + 0.8 * u, 0.1 + 0.8 * v, 0.5 + 0.4 * (u - v)};
            for (int p = 0; p < planeCount; ++p) {
                const double value = std::clamp(base[p] * maxValue + noise(generator), 0.0, double(maxValue));
                row[i * planeCount + p] = static_cast<Sample>(std::lround(value));
            }
        }
    }
}

bool runOurs(const cv::Mat& source, cv::Mat& destination, int depth, std::int32_t method, int threads)
{
    bench::InPlaceHost host({const_cast<std::uint8_t*>(source.data), source.cols, source.rows,
                             static_cast<std::int32_t>(source.step[0])},
                            {destination.data, destination.cols, destination.rows,
                             static_cast<std::int32_t>(destination.step[0])},
                            planeCount, depth);
    LensParameters lens = benchLens({source.cols, source.rows});
    const ResamplerEntry* resampler = nullptr;
    std::int16_t result = 0;
    CorrectionRun run{&host.record, &result, method, 0, 0, 0, 0, &lens, &resampler, threads, false};
    runCorrection(run);
    return result == 0;
}

struct TheirMaps {
    cv::Mat first;
    cv::Mat second;
};

constexpr int theirMapType = CV_32FC1;

void runTheirs(const cv::Mat& source, cv::Mat& destination, const bench::OpenCvLens& lens, int flag, TheirMaps& maps)
{
    cv::initUndistortRectifyMap(lens.camera, lens.distortion, cv::noArray(), lens.correctedCamera, source.size(),
                                theirMapType, maps.first, maps.second);
    cv::remap(source, destination, maps.first, maps.second, flag, cv::BORDER_REPLICATE);
}

// Largest distance between OpenCV's floating-point map and our mapping, over every pixel.
double mapDeviation(Size size, const bench::OpenCvLens& theirLens)
{
    cv::Mat mapX;
    cv::Mat mapY;
    cv::initUndistortRectifyMap(theirLens.camera, theirLens.distortion, cv::noArray(), theirLens.correctedCamera,
                                cv::Size(size.width, size.height), CV_32FC1, mapX, mapY);
    const LensParameters lens = benchLens(size);
    double worst = 0.0;
    for (int j = 0; j < size.height; ++j) {
        for (int i = 0; i < size.width; ++i) {
            double x = 0.0;
            double y = 0.0;
            mapCorrectedToSource(i, j, &x, &y, &lens);
            const double d = std::hypot(x - mapX.at<float>(j, i), y - mapY.at<float>(j, i));
            worst = std::isfinite(d) ? std::max(worst, d) : INFINITY;
        }
    }
    return worst;
}

double meanDifference(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    const cv::Scalar sums = cv::sum(difference);
    return (sums[0] + sums[1] + sums[2]) / (double(a.total()) * planeCount);
}

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

std::string firstLine(const char* path, const char* key)
{
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line))
        if (line.rfind(key, 0) == 0 && line.find(':') != std::string::npos) {
            line.erase(0, line.find(':') + 1);
            line.erase(0, line.find_first_not_of(' '));
            return line;
        }
    return "unknown";
}

// The 1-minute load average: other work on the machine lowers the all-threads figures.
std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string first;
    return file >> first ? first : "unknown";
}

std::string parallelFramework()
{
    const std::string info = cv::getBuildInformation();
    const std::size_t at = info.find("Parallel framework:");
    if (at == std::string::npos)
        return "unknown";
    std::string line = info.substr(at + 19, info.find('\n', at) - at - 19);
    line.erase(0, line.find_first_not_of(' '));
    return line;
}

bool parseArguments(int argc, char** argv, Options& options)
{
    // Every option takes a value.
    for (int i = 1; i < argc; i += 2) {
        const std::string argument = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (argument == "--size" && value) {
            Size size{};
            char x = 0;
            if (std::sscanf(value, "%d%c%d", &size.width, &x, &size.height) != 3 || x != 'x' || size.width < 2 ||
                size.height < 2 || size.width > 30000 || size.height > 30000)
                return false;
            options.sizes.push_back(size);
        } else if (argument == "--bits" && value) {
            const int bits = std::atoi(value);
            if (bits != 8 && bits != 16)
                return false;
            options.bits.push_back(bits);
        } else if (argument == "--repetitions" && value) {
            options.repetitions = std::atoi(value);
            if (options.repetitions < 1)
                return false;
        } else if (argument == "--threads" && value) {
            options.threads = std::atoi(value);
            if (options.threads < 2)
                return false;
        } else {
            return false;
        }
    }
    if (options.sizes.empty())
        options.sizes = {{2500, 1700}, {6000, 4000}};
    if (options.bits.empty())
        options.bits = {8, 16};
    if (options.threads == 0)
        options.threads = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseArguments(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: maridex-peer-bench [--size WxH]... [--bits 8|16]... [--repetitions N] [--threads N]\n"
                     "  defaults: --size 2500x1700 --size 6000x4000 --bits 8 --bits 16 --repetitions 5,\n"
                     "  all threads = one per processor\n");
        return 2;
    }

    std::printf("machine: %s, %u processors; OpenCV %s, parallel framework %s\n",
                firstLine("/proc/cpuinfo", "model name").c_str(), std::thread::hardware_concurrency(),
                CV_VERSION, parallelFramework().c_str());
    std::printf("OpenCV CPU features: %s\n", cv::getCPUFeaturesLine().c_str());
    std::printf("lens k1 = -0.1, k2 = 0.01; ours through runCorrection (tiles %d, input tiles %d); OpenCV "
                "initUndistortRectifyMap (32FC1 maps) + remap each call, border replicated\n",
                bench::InPlaceHost::outputTileSide, bench::InPlaceHost::inputTileSide);
    std::printf("median of %d alternating runs; MP/s of destination; ratio = ours / OpenCV; mean |diff| in "
                "sample units; load average %s\n\n",
                options.repetitions, loadAverage().c_str());

    bool agree = true;
    for (const Size size : options.sizes) {
        bench::OpenCvLens theirLens;
        std::string why;
        if (!toOpenCvLens(benchLens(size), theirLens, why)) {
            std::fprintf(stderr, "the lens cannot be given to OpenCV: %s\n", why.c_str());
            return 1;
        }
        const double deviation = mapDeviation(size, theirLens);
        std::printf("%d x %d: OpenCV's maps lie within %.2g px of ours\n", size.width, size.height, deviation);
        if (!(deviation <= mapTolerance)) {
            std::fprintf(stderr, "OpenCV's maps differ from ours by %g px\n", deviation);
            return 1;
        }
        const double megapixels = double(size.width) * size.height / 1e6;
        std::printf("%-12s %4s %7s %10s %10s %7s %11s\n", "kernel", "bits", "threads", "ours", "OpenCV", "ratio",
                    "mean |diff|");

        for (const int bits : options.bits) {
            const int type = bits == 8 ? CV_8UC3 : CV_16UC3;
            const int maxValue = bits == 8 ? 255 : 32768;
            cv::Mat source(size.height, size.width, type);
            if (bits == 8)
                fill<std::uint8_t>(source, maxValue);
            else
                fill<std::uint16_t>(source, maxValue);
            cv::Mat ours(source.size(), type, cv::Scalar::all(0));
            cv::Mat theirs(source.size(), type, cv::Scalar::all(0));
            TheirMaps maps;

            for (const Kernel& kernel : kernels) {
                for (const int threads : {1, options.threads}) {
                    cv::setNumThreads(threads);
                    std::vector<double> ourTimes;
                    std::vector<double> theirTimes;
                    // One unmeasured run each first: pages touched, maps allocated.
                    for (int r = 0; r <= options.repetitions; ++r) {
                        auto start = Clock::now();
                        if (!runOurs(source, ours, bits, kernel.method, threads)) {
                            std::fprintf(stderr, "runCorrection failed\n");
                            return 1;
                        }
                        const double ourTime = seconds(start);
                        start = Clock::now();
                        runTheirs(source, theirs, theirLens, kernel.flag, maps);
                        const double theirTime = seconds(start);
                        if (r > 0) {
                            ourTimes.push_back(ourTime);
                            theirTimes.push_back(theirTime);
                        }
                    }
                    const double ourRate = megapixels / median(ourTimes);
                    const double theirRate = megapixels / median(theirTimes);
                    const double difference = meanDifference(ours, theirs);
                    const bool close = difference <= differenceTolerance * maxValue;
                    agree = agree && close;
                    std::printf("%-12s %4d %7d %10.1f %10.1f %6.2fx %11.3f%s\n", kernel.ours, bits, threads, ourRate,
                                theirRate, ourRate / theirRate, difference, close ? "" : "  DIFFERENT");
                    std::fflush(stdout);
                }
            }
        }
        std::printf("load average %s\n\n", loadAverage().c_str());
    }
    if (!agree) {
        std::fprintf(stderr, "some outputs differ from OpenCV's by more than %g of the range\n", differenceTolerance);
        return 1;
    }
    return 0;
}
