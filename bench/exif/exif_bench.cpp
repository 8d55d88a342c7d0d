// Cost of parsing an EXIF block as the filter does for every camera facts request: a camera-like
// block of 60 IFD0 and 60 EXIF entries found inside a JPEG stream by the segment scan, the same
// TIFF structure on its own, and a block without any header, which the byte scan reads to its end.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "exif/exif_parser.h"

namespace {

using namespace maridex;
using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(Bytes& out, std::uint32_t value)
{
    put16(out, value & 0xFFFFu);
    put16(out, value >> 16);
}

// Little-endian TIFF: IFD0 with Make, Model and ASCII fillers, then the EXIF directory with
// rationals, FocalLength among them; every value lies in the data area at the end.
Bytes cameraTiff()
{
    constexpr std::uint32_t entries = 60;
    const std::uint32_t directoryBytes = 2 + 12 * entries + 4;
    const std::uint32_t exifAt = 8 + directoryBytes;
    std::uint32_t dataAt = exifAt + directoryBytes;
    Bytes head{'I', 'I', 42, 0};
    put32(head, 8);
    Bytes data;
    const auto directory = [&](bool main) {
        put16(head, entries);
        for (std::uint32_t i = 0; i < entries; ++i) {
            std::uint32_t tag = (main ? 0x100u : 0x8200u) + i;
            if (main && i == 0)
                tag = exifTagMake;
            else if (main && i == 1)
                tag = exifTagModel;
            else if (main && i == entries - 1)
                tag = exifTagExifIfdPointer;
            else if (!main && i == 7)
                tag = exifTagFocalLength;
            put16(head, tag);
            if (main && tag == exifTagExifIfdPointer) {
                put16(head, exifTypeLong);
                put32(head, 1);
                put32(head, exifAt);
                continue;
            }
            const std::uint32_t offset = dataAt + static_cast<std::uint32_t>(data.size());
            if (main) {
                put16(head, exifTypeAscii);
                put32(head, 24);
                for (int c = 0; c < 23; ++c)
                    data.push_back(static_cast<std::uint8_t>('A' + (c + i) % 26));
                data.push_back(0);
            } else {
                put16(head, exifTypeRational);
                put32(head, 1);
                put32(data, 240 + i);
                put32(data, 10);
            }
            put32(head, offset);
        }
        put32(head, 0);
    };
    directory(true);
    directory(false);
    head.insert(head.end(), data.begin(), data.end());
    return head;
}

Bytes jpegStream(const Bytes& tiff)
{
    Bytes out{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    const std::size_t length = tiff.size() + 8;
    out.insert(out.end(), {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
    out.insert(out.end(), {'E', 'x', 'i', 'f', 0, 0});
    out.insert(out.end(), tiff.begin(), tiff.end());
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

constexpr std::uint16_t mainFilter[] = {exifTagMake, exifTagModel, 0};
constexpr std::uint16_t exifFilter[] = {exifTagFocalLength, 0};
constexpr const std::uint16_t* cameraFilters[2] = {mainFilter, exifFilter};

void parseBlock(benchmark::State& state, const Bytes& block, const std::uint16_t* const* filters)
{
    for (auto _ : state) {
        ExifParser* parser = createExifParser(block.data(), static_cast<std::int32_t>(block.size()), filters);
        benchmark::DoNotOptimize(parser->mainTags);
        freeExifParser(parser);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(block.size()));
}

void BM_CameraFactsFromJpegStream(benchmark::State& state)
{
    parseBlock(state, jpegStream(cameraTiff()), cameraFilters);
}

void BM_EveryTagFromTiffStructure(benchmark::State& state)
{
    parseBlock(state, cameraTiff(), nullptr);
}

void BM_ByteScanWithoutHeader(benchmark::State& state)
{
    parseBlock(state, Bytes(static_cast<std::size_t>(state.range(0)), 'x'), cameraFilters);
}

BENCHMARK(BM_CameraFactsFromJpegStream);
BENCHMARK(BM_EveryTagFromTiffStructure);
BENCHMARK(BM_ByteScanWithoutHeader)->Arg(64 << 10)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
