// The camera is drawn upright in a small grid of rectangles and turned for the other three
// orientations: body, prism hump and shutter button on top, the screen and a dial on the back.

#include "ui/bitmaps.h"

#include <array>

namespace maridex::ui {

namespace {

constexpr int side = cameraBitmapSide;

struct Shade {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

constexpr Shade face = {192, 192, 192};     // the button's own grey
constexpr Shade body = {48, 48, 52};
constexpr Shade edge = {16, 16, 16};
constexpr Shade screen = {96, 150, 200};
constexpr Shade screenGlare = {170, 205, 235};
constexpr Shade control = {150, 150, 150};
constexpr Shade shutter = {200, 40, 40};

struct Block {
    int left;
    int top;
    int right;   // exclusive
    int bottom;  // exclusive
    Shade shade;
};

// Later blocks cover earlier ones.
constexpr Block uprightCamera[] = {
    {2, 9, 30, 28, edge},       // outline of the body
    {3, 10, 29, 27, body},
    {11, 4, 21, 10, edge},      // the prism hump
    {12, 5, 20, 10, body},
    {23, 6, 27, 9, shutter},    // shutter button, on the right seen from behind
    {5, 13, 20, 24, edge},      // the screen
    {6, 14, 19, 23, screen},
    {7, 15, 11, 17, screenGlare},
    {22, 14, 27, 19, control},  // dial
    {23, 21, 26, 24, control},  // button
};

using Picture = std::array<Shade, side * side>;

Picture drawUpright()
{
    Picture picture;
    picture.fill(face);
    for (const Block& block : uprightCamera)
        for (int y = block.top; y < block.bottom; ++y)
            for (int x = block.left; x < block.right; ++x)
                picture[static_cast<std::size_t>(y * side + x)] = block.shade;
    return picture;
}

// Quarter turns clockwise of the upright picture: 0 upright, 1 top to the right, 2 upside down,
// 3 top to the left.
Picture turned(const Picture& upright, int quarterTurns)
{
    Picture picture;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            int sourceX = x;
            int sourceY = y;
            switch (quarterTurns) {
            case 1:  // (x, y) shows what was at (y, side - 1 - x)
                sourceX = y;
                sourceY = side - 1 - x;
                break;
            case 2:
                sourceX = side - 1 - x;
                sourceY = side - 1 - y;
                break;
            case 3:
                sourceX = side - 1 - y;
                sourceY = x;
                break;
            default:
                break;
            }
            picture[static_cast<std::size_t>(y * side + x)] =
                upright[static_cast<std::size_t>(sourceY * side + sourceX)];
        }
    }
    return picture;
}

int quarterTurnsOf(std::int32_t bitmapId)
{
    switch (bitmapId) {
    case cameraTopNormalBitmap:
        return 0;
    case cameraRightNormalBitmap:
        return 1;
    case cameraBottomNormalBitmap:
        return 2;
    case cameraLeftNormalBitmap:
        return 3;
    default:
        return -1;
    }
}

}  // namespace

std::vector<std::uint8_t> cameraBitmapPixels(std::int32_t bitmapId)
{
    const int quarterTurns = quarterTurnsOf(bitmapId);
    if (quarterTurns < 0)
        return {};
    const Picture picture = turned(drawUpright(), quarterTurns);
    std::vector<std::uint8_t> pixels;
    pixels.reserve(picture.size() * 3);
    for (const Shade& shade : picture) {
        pixels.push_back(shade.blue);
        pixels.push_back(shade.green);
        pixels.push_back(shade.red);
    }
    return pixels;
}

platform::Bitmap loadBitmap(std::int32_t bitmapId)
{
    const std::vector<std::uint8_t> pixels = cameraBitmapPixels(bitmapId);
    if (pixels.empty())
        return nullptr;
    return platform::createBitmap(side, side, pixels.data(), static_cast<std::size_t>(side) * 3);
}

}  // namespace maridex::ui
