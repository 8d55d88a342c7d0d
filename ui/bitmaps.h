// The pictures of the orientation button: a camera seen from behind, 32 x 32 pixels, drawn by
// code in the four ways it can be held. Bitmap ids are those of the dialog resources.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dialogs.h"

namespace maridex::ui {

inline constexpr std::int32_t cameraBottomNormalBitmap = 110;  // upside down
inline constexpr std::int32_t cameraLeftNormalBitmap = 111;    // top to the left
inline constexpr std::int32_t cameraRightNormalBitmap = 112;   // top to the right
inline constexpr std::int32_t cameraTopNormalBitmap = 113;     // top up
inline constexpr std::int32_t cameraBitmapSide = 32;

// The picture of bitmap `bitmapId`: rows top down, 3 bytes per pixel in blue, green, red order,
// no padding. Empty for an id that is not one of the four.
std::vector<std::uint8_t> cameraBitmapPixels(std::int32_t bitmapId);

// A platform bitmap of that picture, for the caller to destroy; null for an unknown id.
platform::Bitmap loadBitmap(std::int32_t bitmapId);

}  // namespace maridex::ui
