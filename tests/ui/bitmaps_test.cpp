// The camera pictures: four different 32 x 32 pictures that are the upright one turned.

#include <gtest/gtest.h>

#include <vector>

#include "ui/bitmaps.h"

namespace maridex::ui {
namespace {

using Pixels = std::vector<std::uint8_t>;

// The picture turned a quarter clockwise.
Pixels turnedClockwise(const Pixels& pixels)
{
    constexpr int side = cameraBitmapSide;
    Pixels turned(pixels.size());
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int channel = 0; channel < 3; ++channel)
                turned[static_cast<std::size_t>((y * side + x) * 3 + channel)] =
                    pixels[static_cast<std::size_t>(((side - 1 - x) * side + y) * 3 + channel)];
    return turned;
}

TEST(CameraBitmaps, AreTheUprightCameraInFourTurns)
{
    const Pixels upright = cameraBitmapPixels(cameraTopNormalBitmap);
    ASSERT_EQ(upright.size(), 32u * 32u * 3u);
    const Pixels right = turnedClockwise(upright);
    const Pixels down = turnedClockwise(right);
    const Pixels left = turnedClockwise(down);
    EXPECT_EQ(cameraBitmapPixels(cameraRightNormalBitmap), right);
    EXPECT_EQ(cameraBitmapPixels(cameraBottomNormalBitmap), down);
    EXPECT_EQ(cameraBitmapPixels(cameraLeftNormalBitmap), left);
    // Four pictures that can be told apart.
    EXPECT_NE(upright, right);
    EXPECT_NE(upright, down);
    EXPECT_NE(upright, left);
    EXPECT_NE(right, left);

    // The top of the upright camera (prism hump) is in the upper half, the body fills the lower.
    const auto grey = [&](int x, int y) {
        const std::size_t at = static_cast<std::size_t>((y * 32 + x) * 3);
        return upright[at] == 192 && upright[at + 1] == 192 && upright[at + 2] == 192;
    };
    EXPECT_TRUE(grey(16, 1));
    EXPECT_FALSE(grey(16, 6));
    EXPECT_FALSE(grey(16, 26));
    EXPECT_TRUE(grey(16, 30));
}

TEST(CameraBitmaps, UnknownIdsHaveNoPicture)
{
    EXPECT_TRUE(cameraBitmapPixels(109).empty());
    EXPECT_TRUE(cameraBitmapPixels(114).empty());
    EXPECT_EQ(loadBitmap(114), nullptr);
}

TEST(CameraBitmaps, LoadGivesAPlatformBitmapOfThePicture)
{
    platform::Bitmap bitmap = loadBitmap(cameraLeftNormalBitmap);
    ASSERT_NE(bitmap, nullptr);
    const platform::BitmapPixels read = platform::bitmapPixels(bitmap);
    EXPECT_EQ(read.width, 32);
    EXPECT_EQ(read.height, 32);
    EXPECT_EQ(read.pixels, cameraBitmapPixels(cameraLeftNormalBitmap));
    platform::destroyBitmap(bitmap);
}

}  // namespace
}  // namespace maridex::ui
