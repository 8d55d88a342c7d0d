// Small TIFF structures and JPEG streams built in tests: IFD0 at offset 8, the EXIF directory
// after it, values longer than 4 bytes in a data area at the end.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace maridex::test_support {

using Bytes = std::vector<std::uint8_t>;

struct Field {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    Bytes data;                       // in file order; up to 4 bytes go into the entry
    bool rawValueField = false;       // data is the 4-byte value field itself (offsets made up)
    bool pointsToData = false;        // the value field holds the offset of data, whatever its size
};

inline void put16(Bytes& out, std::uint16_t value, bool big)
{
    if (big) {
        out.push_back(static_cast<std::uint8_t>(value >> 8));
        out.push_back(static_cast<std::uint8_t>(value));
    } else {
        out.push_back(static_cast<std::uint8_t>(value));
        out.push_back(static_cast<std::uint8_t>(value >> 8));
    }
}

inline void put32(Bytes& out, std::uint32_t value, bool big)
{
    if (big) {
        put16(out, static_cast<std::uint16_t>(value >> 16), true);
        put16(out, static_cast<std::uint16_t>(value), true);
    } else {
        put16(out, static_cast<std::uint16_t>(value), false);
        put16(out, static_cast<std::uint16_t>(value >> 16), false);
    }
}

inline Field ascii(std::uint16_t tag, const std::string& text)
{
    Bytes data(text.begin(), text.end());
    data.push_back(0);
    return Field{tag, 2, static_cast<std::uint32_t>(data.size()), data};
}

inline Field rational(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator, bool big)
{
    Bytes data;
    put32(data, numerator, big);
    put32(data, denominator, big);
    return Field{tag, 5, 1, data};
}

inline Field shortValue(std::uint16_t tag, std::uint16_t value, bool big)
{
    Bytes data;
    put16(data, value, big);
    return Field{tag, 3, 1, data};
}

inline Field longValue(std::uint16_t tag, std::uint32_t value, bool big)
{
    Bytes data;
    put32(data, value, big);
    return Field{tag, 4, 1, data};
}

// A LONG whose value is the offset of `data`, laid out with the other values: a thumbnail's
// JPEGInterchangeFormat.
inline Field dataPointer(std::uint16_t tag, const Bytes& data)
{
    return Field{tag, 4, 1, data, false, true};
}

// An entry whose value field holds `valueField` as it stands, such as an offset past the end.
inline Field pointing(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t valueField, bool big)
{
    Bytes data;
    put32(data, valueField, big);
    return Field{tag, type, count, data, true};
}

inline constexpr std::uint16_t exifPointerTag = 34665;
inline constexpr std::uint16_t gpsPointerTag = 34853;

struct TiffDirectories {
    std::vector<Field> ifd0{};
    std::vector<Field> exif{};  // written and pointed to from IFD0 when not empty, or when emptyExif
    bool emptyExif = false;
    std::vector<Field> gps{};   // written and pointed to from IFD0 when not empty
    std::vector<Field> ifd1{};  // the directory after IFD0, such as a thumbnail's, when not empty
};

// A TIFF structure: the directories one after the other from offset 8 (IFD0, EXIF, GPS, IFD1),
// then the values longer than 4 bytes and the data that entries point to, in entry order.
inline Bytes tiffStructure(bool big, const TiffDirectories& directories)
{
    const auto directoryBytes = [](std::size_t entries) { return static_cast<std::uint32_t>(2 + 12 * entries + 4); };
    const bool withExif = !directories.exif.empty() || directories.emptyExif;
    const bool withGps = !directories.gps.empty();
    const bool withIfd1 = !directories.ifd1.empty();
    std::vector<Field> ifd0 = directories.ifd0;
    if (withExif)
        ifd0.push_back(Field{exifPointerTag, 4, 1, {}, true});
    if (withGps)
        ifd0.push_back(Field{gpsPointerTag, 4, 1, {}, true});
    const std::uint32_t exifAt = 8 + directoryBytes(ifd0.size());
    const std::uint32_t gpsAt = exifAt + (withExif ? directoryBytes(directories.exif.size()) : 0);
    const std::uint32_t ifd1At = gpsAt + (withGps ? directoryBytes(directories.gps.size()) : 0);
    const std::uint32_t dataAt = ifd1At + (withIfd1 ? directoryBytes(directories.ifd1.size()) : 0);
    Bytes data;
    const auto directory = [&](Bytes& out, const std::vector<Field>& fields, std::uint32_t next) {
        put16(out, static_cast<std::uint16_t>(fields.size()), big);
        for (const Field& field : fields) {
            put16(out, field.tag, big);
            put16(out, field.type, big);
            put32(out, field.count, big);
            if (field.tag == exifPointerTag && field.data.empty()) {
                put32(out, exifAt, big);
            } else if (field.tag == gpsPointerTag && field.data.empty()) {
                put32(out, gpsAt, big);
            } else if (!field.pointsToData && (field.rawValueField || field.data.size() <= 4)) {
                Bytes value = field.data;
                value.resize(4, 0);
                out.insert(out.end(), value.begin(), value.end());
            } else {
                put32(out, dataAt + static_cast<std::uint32_t>(data.size()), big);
                data.insert(data.end(), field.data.begin(), field.data.end());
            }
        }
        put32(out, next, big);
    };
    Bytes out = big ? Bytes{'M', 'M', 0, 42} : Bytes{'I', 'I', 42, 0};
    put32(out, 8, big);
    directory(out, ifd0, withIfd1 ? ifd1At : 0);
    if (withExif)
        directory(out, directories.exif, 0);
    if (withGps)
        directory(out, directories.gps, 0);
    if (withIfd1)
        directory(out, directories.ifd1, 0);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// IFD0 and, when `exif` is not empty or `emptyExif` asks for one, an EXIF directory.
inline Bytes tiffBlock(bool big, std::vector<Field> ifd0, const std::vector<Field>& exif = {}, bool emptyExif = false)
{
    return tiffStructure(big, TiffDirectories{std::move(ifd0), exif, emptyExif, {}, {}});
}

// A JPEG segment: marker, big-endian length counting itself, payload.
inline Bytes segment(std::uint8_t marker, const Bytes& payload)
{
    Bytes out{0xFF, marker};
    put16(out, static_cast<std::uint16_t>(payload.size() + 2), true);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

inline Bytes exifPayload(const Bytes& tiff)
{
    Bytes out(6 + tiff.size(), 0);
    std::memcpy(out.data(), "Exif", 4);
    std::copy(tiff.begin(), tiff.end(), out.begin() + 6);
    return out;
}

inline Bytes concatenate(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

}  // namespace maridex::test_support
