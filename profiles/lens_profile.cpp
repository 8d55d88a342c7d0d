// Reading `.mrd` profiles.
//
// After the magic first line, every line is taken in pieces of at most 1023 bytes (a longer line
// goes on as a line of its own). A piece's content ends at its first "#", CR, LF or NUL, and is
// matched against the keys by prefix, in table order. Coefficient lines fill one entry under
// construction; each "focallength: " line and the end of the file store it when its focal length
// is a finite value of 0 or more, and otherwise let its values carry over into the next one.
// Stored entries are gathered in file order and sorted once at the end, so that a profile with
// many focal lengths reads in n log n time.
#include "profiles/lens_profile.h"

#include "platform/regular_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>

namespace maridex {

namespace {

inline constexpr std::size_t profilePieceLimit = 1023;

bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a decimal number that from_chars found out of range was too large rather than too
// small: its first significant digit lies at or above the units place once the exponent is applied.
bool decimalOverflows(std::string_view text)
{
    std::size_t i = 0;
    long long integerDigits = 0;
    long long leadingFractionZeros = 0;
    bool significant = false;
    for (; i < text.size() && isDecimalDigit(text[i]); ++i) {
        if (significant || text[i] != '0') {
            significant = true;
            ++integerDigits;
        }
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDecimalDigit(text[i]); ++i) {
            if (significant) continue;
            if (text[i] == '0') {
                ++leadingFractionZeros;
            } else {
                significant = true;
            }
        }
    }
    long long order = integerDigits > 0 ? integerDigits - 1 : -(leadingFractionZeros + 1);
    long long exponent = 0;
    if (i + 1 < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        bool negativeExponent = text[i + 1] == '-';
        std::size_t digit = i + 1 + (text[i + 1] == '+' || text[i + 1] == '-' ? 1 : 0);
        for (; digit < text.size() && isDecimalDigit(text[digit]); ++digit) {
            exponent = std::min<long long>(exponent * 10 + (text[digit] - '0'), 1000000000);
        }
        if (negativeExponent) exponent = -exponent;
    }
    return order + exponent >= 0;
}

// Like the C library's atof in the "C" locale: leading white space skipped, the longest prefix
// that forms a number taken, 0 when there is none. Out-of-range values give infinity or zero.
double parseDecimal(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isCSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    double value = 0.0;
    bool hex = last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X');
    std::from_chars_result parsed{};
    if (hex) {
        // "0x" without hex digits after it reads as the 0 in front of it
        if (first[2] == '-') return negative ? -0.0 : 0.0;
        parsed = std::from_chars(first + 2, last, value, std::chars_format::hex);
        if (parsed.ec == std::errc::invalid_argument) return negative ? -0.0 : 0.0;
    } else {
        if (first == last || *first == '-') return 0.0;
        parsed = std::from_chars(first, last, value, std::chars_format::general);
        if (parsed.ec == std::errc::invalid_argument) return 0.0;
    }
    if (parsed.ec == std::errc::result_out_of_range) {
        bool overflow = false;
        if (hex) {
            // a hex significand overflows unless its binary exponent is negative
            const char* exponent = std::find_if(first + 2, parsed.ptr, [](char c) { return c == 'p' || c == 'P'; });
            overflow = exponent + 1 >= parsed.ptr || exponent[1] != '-';
        } else {
            overflow = decimalOverflows(std::string_view(first, static_cast<std::size_t>(last - first)));
        }
        value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

// Like atoi: white space, an optional sign, digits; 0 when there are none. Values beyond the
// 32-bit range are clamped to it.
std::int32_t parseInteger(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isCSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    for (; i < text.size() && isDecimalDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > std::int64_t{1} << 32) value = std::int64_t{1} << 32;
    }
    if (negative) value = -value;
    value = std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(value);
}

void copyText(char (&field)[profileTextLimit + 1], std::string_view value)
{
    std::size_t length = std::min(value.size(), profileTextLimit);
    std::memcpy(field, value.data(), length);
    field[length] = '\0';
}

std::int32_t modelFromWord(std::string_view word)
{
    if (word == "distortion") return profileModelDistortion;
    if (word == "correction") return profileModelCorrection;
    return profileModelUnknown;
}

std::int32_t unitFromWord(std::string_view word)
{
    if (word == "halflongestside") return profileUnitHalfLongestSide;
    if (word == "mm") return profileUnitMillimetre;
    if (word == "pixel") return profileUnitPixel;
    return profileUnitUnknown;
}

LensProfileEntry freshEntry()
{
    LensProfileEntry entry{};
    entry.focallength = -1.0;
    return entry;
}

class ProfileBuilder {
public:
    explicit ProfileBuilder(LensProfile& profile) : profile_(profile), entry_(freshEntry()) {}

    // `line` is the file line the piece belongs to; a continuation piece shares its line.
    void takePiece(std::string_view piece, std::int64_t line)
    {
        std::size_t end = piece.find_first_of(std::string_view("#\r\n\0", 4));
        std::string_view content = piece.substr(0, end);
        std::string_view value;
        std::string_view name;
        auto key = [&](std::string_view prefix) {
            if (content.substr(0, prefix.size()) != prefix) return false;
            value = content.substr(prefix.size());
            name = prefix.substr(0, prefix.size() - 2);
            return true;
        };
        auto decimal = [&](double& field) {
            field = parseDecimal(value);
            if (!std::isfinite(field) && profile_.nonFiniteLine == 0) {
                profile_.nonFiniteLine = line;
                profile_.nonFiniteKey.assign(name);
            }
        };
        if (key("camera: ")) {
            copyText(profile_.camera, value);
        } else if (key("lens: "))
        {
            copyText(profile_.lens, value);
        } else if (key("date: "))
        {
            copyText(profile_.date, value);
        } else if (key("author: "))
        {
            copyText(profile_.author, value);
        } else if (key("model: "))
        {
            profile_.model = modelFromWord(value);
        } else if (key("unit: "))
        {
            profile_.unit = unitFromWord(value);
        } else if (key("pixelsize: "))
        {
            decimal(profile_.pixelsize);
        } else if (key("xresolution: "))
        {
            profile_.xresolution = parseInteger(value);
        } else if (key("yresolution: "))
        {
            profile_.yresolution = parseInteger(value);
        } else if (key("focallength: "))
        {
            endEntry();
            decimal(entry_.focallength);
        } else if (key("xc: "))
        {
            decimal(entry_.xc);
        } else if (key("yc: "))
        {
            decimal(entry_.yc);
        } else if (key("k1: "))
        {
            decimal(entry_.k1);
        } else if (key("k2: "))
        {
            decimal(entry_.k2);
        } else if (key("k3: "))
        {
            decimal(entry_.k3);
        } else if (key("p1: "))
        {
            decimal(entry_.p1);
        } else if (key("p2: "))
        {
            decimal(entry_.p2);
        } else if (key("fish_r: "))
        {
            decimal(entry_.fish_r);
        }
    }

    // An infinite focal length is refused like a negative one: it would turn every value
    // interpolated towards it into NaN. An entry that finds no memory is lost.
    void endEntry()
    {
        if (entry_.focallength >= 0.0 && std::isfinite(entry_.focallength)) {
            try {
                stored_.push_back(entry_);
            } catch (const std::bad_alloc&) {
            }
            entry_ = freshEntry();
        }
    }

    // Sorts the stored entries by focal length; of several at the same focal length the last in
    // the file stays.
    void finish()
    {
        endEntry();
        std::stable_sort(stored_.begin(), stored_.end(),
                         [](const LensProfileEntry& a, const LensProfileEntry& b) { return a.focallength < b.focallength; });
        std::size_t kept = 0;
        for (std::size_t i = 0; i < stored_.size(); ++i) {
            if (i + 1 < stored_.size() && stored_[i + 1].focallength == stored_[i].focallength) continue;
            stored_[kept++] = stored_[i];
        }
        stored_.resize(kept);
        profile_.entries.swap(stored_);
    }

private:
    LensProfile& profile_;
    LensProfileEntry entry_;
    std::vector<LensProfileEntry> stored_;
};

LensProfile* newProfile()
{
    LensProfile* profile = new (std::nothrow) LensProfile{};
    if (profile == nullptr) return nullptr;
    profile->model = profileModelDistortion;
    profile->unit = profileUnitHalfLongestSide;
    return profile;
}

// Reads a profile from a byte source: `next` returns the next byte as 0 to 255, or -1 at the end.
template <class NextByte>
LensProfile* readProfile(NextByte next)
{
    static constexpr char magic[] = "# MRD";
    std::size_t matched = 0;
    int c = next();
    for (; c >= 0 && c != '\n'; c = next()) {
        if (matched < 5) {
            if (c != static_cast<unsigned char>(magic[matched])) return nullptr;
            ++matched;
        }
    }
    if (matched < 5) return nullptr;

    LensProfile* profile = newProfile();
    if (profile == nullptr) return nullptr;
    ProfileBuilder builder(*profile);
    char piece[profilePieceLimit + 1];
    bool more = c >= 0;
    std::int64_t line = 2;
    while (more) {
        std::size_t length = 0;
        while (length < profilePieceLimit) {
            c = next();
            if (c < 0) {
                more = false;
                break;
            }
            piece[length++] = static_cast<char>(c);
            if (c == '\n') break;
        }
        if (length == 0) break;
        builder.takePiece(std::string_view(piece, length), line);
        if (piece[length - 1] == '\n') ++line;
    }
    builder.finish();
    return profile;
}

#if defined(_WIN32)
inline constexpr std::size_t pathUnitLimit = 259;

// UTF-8 to UTF-16; false on malformed input.
bool widenPath(const char* text, std::wstring& wide)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        std::uint32_t code = 0;
        int follow = 0;
        if (*p < 0x80) {
            code = *p;
        } else if ((*p & 0xE0) == 0xC0) {
            code = *p & 0x1Fu;
            follow = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            code = *p & 0x0Fu;
            follow = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            code = *p & 0x07u;
            follow = 3;
        } else {
            return false;
        }
        ++p;
        for (int i = 0; i < follow; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) return false;
            code = (code << 6) | (*p & 0x3Fu);
        }
        static constexpr std::uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < smallest[follow] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        if (code >= 0x10000) {
            code -= 0x10000;
            wide.push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
            wide.push_back(static_cast<wchar_t>(0xDC00 + (code & 0x3FF)));
        } else {
            wide.push_back(static_cast<wchar_t>(code));
        }
    }
    return true;
}

std::FILE* openForReading(const char* pathUtf8)
{
    std::wstring wide;
    try {
        if (!widenPath(pathUtf8, wide) || wide.size() > pathUnitLimit) return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::string problem;
    return platform::openRegularFileStream(pathUtf8, problem);
}
#else
std::FILE* openForReading(const char* pathUtf8)
{
    std::string problem;
    return platform::openRegularFileStream(pathUtf8, problem);
}
#endif

}  // namespace

LensProfile* readLensProfile(const char* pathUtf8)
{
    if (pathUtf8 == nullptr) return nullptr;
    std::FILE* file = openForReading(pathUtf8);
    if (file == nullptr) return nullptr;
    LensProfile* profile = readProfile([file] { return std::getc(file); });
    // A read error part-way is a file that could not be read, not a shorter profile.
    if (std::ferror(file) != 0) {
        releaseLensProfile(profile);
        profile = nullptr;
    }
    std::fclose(file);
    return profile;
}

LensProfile* readLensProfileFromMemory(const char* bytes, std::size_t size)
{
    if (bytes == nullptr && size != 0) return nullptr;
    std::size_t position = 0;
    return readProfile([bytes, size, &position]() -> int {
        if (position >= size) return -1;
        return static_cast<unsigned char>(bytes[position++]);
    });
}

void releaseLensProfile(LensProfile* profile) { delete profile; }

InsertEntryResult insertEntry(LensProfile& profile, const LensProfileEntry& entry)
{
    auto& entries = profile.entries;
    auto place = std::lower_bound(entries.begin(), entries.end(), entry.focallength,
                                  [](const LensProfileEntry& e, double f) { return e.focallength < f; });
    if (place != entries.end() && place->focallength == entry.focallength) {
        *place = entry;
        return entryReplaced;
    }
    try {
        entries.insert(place, entry);
    } catch (const std::bad_alloc&) {
        return entryNoMemory;
    }
    return entryAdded;
}

}  // namespace maridex
