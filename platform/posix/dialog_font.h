// The headless dialog font: advance widths of the 8-point dialog font as the Windows build draws
// it under Wine, whose dialog base unit is 7 pixels across. Text is measured in those pixels and
// scaled to the base unit of the caller, so that a text fills the same share of a control in
// dialog units as it does there.
#pragma once

#include <cstdint>
#include <string_view>

namespace maridex::platform {

struct DialogFontExtent {
    std::int32_t width;  // pixels at the caller's base unit, rounded up
    std::int32_t lines;
};

// Lines end at '\n' and, when wrapWidth (pixels at `baseUnit`) is above 0, before a word that
// would cross it; a word wider than that stands on a line of its own. UTF-8; characters beyond
// Latin-1 count as the widest. Empty text has no lines.
DialogFontExtent dialogFontExtent(std::string_view text, std::int32_t wrapWidth, std::int32_t baseUnit);

}  // namespace maridex::platform
