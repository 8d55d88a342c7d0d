#include "platform/posix/dialog_font.h"

#include <algorithm>
#include <vector>

namespace maridex::platform {

namespace {

// The base unit the widths below were measured at.
constexpr std::int32_t fontBaseUnit = 7;

// Advance widths in pixels of U+0020 to U+00FF (U+0080 to U+009F as the code page draws them).
constexpr std::uint8_t advanceWidths[224] = {
    4, 4, 5, 9, 7, 10, 9, 3, 4, 4, 6, 9, 4, 4, 4, 4,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 4, 4, 9, 9, 9, 6,
    11, 8, 8, 8, 8, 7, 6, 9, 8, 3, 3, 7, 6, 9, 8, 9,
    7, 9, 8, 7, 7, 8, 8, 11, 8, 7, 8, 4, 4, 4, 9, 6,
    6, 7, 7, 6, 7, 7, 4, 7, 7, 3, 3, 6, 3, 11, 7, 7,
    7, 7, 5, 6, 4, 7, 7, 9, 7, 7, 6, 7, 4, 7, 9, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    4, 4, 7, 7, 7, 7, 4, 6, 6, 11, 5, 7, 9, 4, 11, 6,
    6, 9, 4, 4, 6, 7, 7, 4, 6, 4, 5, 7, 11, 11, 11, 6,
    8, 8, 8, 8, 8, 8, 11, 8, 7, 7, 7, 7, 3, 3, 3, 3,
    9, 8, 9, 9, 9, 9, 9, 9, 9, 8, 8, 8, 8, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 11, 6, 7, 7, 7, 7, 3, 3, 3, 3,
    7, 7, 7, 7, 7, 7, 7, 9, 7, 7, 7, 7, 7, 7, 7, 7,
};
constexpr std::int32_t widestAdvance = 11;

// The next code point of UTF-8 text; a malformed byte counts as one character of its own.
char32_t nextCharacter(std::string_view text, std::size_t& at)
{
    const auto lead = static_cast<unsigned char>(text[at++]);
    std::size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t value = extra == 3 ? lead & 0x07u : extra == 2 ? lead & 0x0Fu : extra == 1 ? lead & 0x1Fu : lead;
    while (extra-- > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        value = (value << 6) | (static_cast<unsigned char>(text[at++]) & 0x3Fu);
    return value;
}

std::int32_t advance(char32_t character)
{
    if (character >= 0x20 && character <= 0xFF)
        return advanceWidths[character - 0x20];
    return character < 0x20 ? 0 : widestAdvance;
}

// Width in font pixels of a text without line ends.
std::int32_t runWidth(std::string_view text)
{
    std::int32_t width = 0;
    for (std::size_t at = 0; at < text.size();)
        width += advance(nextCharacter(text, at));
    return width;
}

}  // namespace

DialogFontExtent dialogFontExtent(std::string_view text, std::int32_t wrapWidth, std::int32_t baseUnit)
{
    if (text.empty() || baseUnit <= 0)
        return {0, 0};
    // The wrap width in font pixels: as wide as the caller's pixels reach.
    const std::int64_t wrap = wrapWidth > 0 ? std::int64_t{wrapWidth} * fontBaseUnit / baseUnit : 0;
    const std::int32_t space = advance(U' ');
    std::int64_t widest = 0;
    std::int32_t lines = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        ++lines;
        // Words are laid out one after the other; one that would cross the wrap width starts
        // the next line. Spaces at a break take no room.
        std::int64_t lineWidth = 0;
        bool lineEmpty = true;
        std::size_t at = 0;
        while (at < line.size()) {
            const std::size_t wordStart = line.find_first_not_of(' ', at);
            if (wordStart == std::string_view::npos)
                break;
            const std::size_t wordEnd = std::min(line.find(' ', wordStart), line.size());
            const std::int64_t gap = static_cast<std::int64_t>(wordStart - at) * space;
            const std::int64_t word = runWidth(line.substr(wordStart, wordEnd - wordStart));
            if (!lineEmpty && wrap > 0 && lineWidth + gap + word > wrap) {
                widest = std::max(widest, lineWidth);
                ++lines;
                lineWidth = word;
            } else {
                lineWidth += gap + word;
            }
            lineEmpty = false;
            at = wordEnd;
        }
        widest = std::max(widest, lineWidth);
        if (end >= text.size())
            break;
        start = end + 1;
    }
    const std::int64_t scaled = (widest * baseUnit + fontBaseUnit - 1) / fontBaseUnit;
    return {static_cast<std::int32_t>(scaled), lines};
}

}  // namespace maridex::platform
