// Terminology that both plug-ins publish in the same words: the lens and canvas parameters of
// the filter event's keys, the interpolation parameter and its values, and the description and
// enable expression the two resources share. Each plug-in joins these rows with its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/api/mx_events.h"
#include "host/resource_descriptions.h"

namespace maridex {

inline constexpr const char* lensToolDescription = "Tool for correction of lens distortion";

// Offered for documents of these modes, or of 16 bits per channel.
inline constexpr const char* lensToolEnableExpression =
    "in (PSHOP_ImageMode, RGBMode, GrayScaleMode,CMYKMode, HSLMode, HSBMode, MultichannelMode,DuotoneMode, "
    "LabMode, RGB48Mode, Gray16Mode) ||PSHOP_ImageDepth == 16";

inline constexpr std::uint16_t terminologyFlagsNone = 0x0000;
inline constexpr std::uint16_t terminologyFlagsEnumerated = 0x2000;

inline constexpr std::array<TerminologyParameter, 13> lensAndCanvasParameters = {{
    {"k1", MX_KEY_K1, MX_TYPE_FLOAT, "Lens parameter k1", terminologyFlagsNone},
    {"k2", MX_KEY_K2, MX_TYPE_FLOAT, "Lens parameter k2", terminologyFlagsNone},
    {"k3", MX_KEY_K3, MX_TYPE_FLOAT, "Lens parameter k3", terminologyFlagsNone},
    {"p1", MX_KEY_P1, MX_TYPE_FLOAT, "Lens parameter p1", terminologyFlagsNone},
    {"p2", MX_KEY_P2, MX_TYPE_FLOAT, "Lens parameter p2", terminologyFlagsNone},
    {"X center", MX_KEY_CENTRE_X, MX_TYPE_FLOAT, "X coordinate of lens center", terminologyFlagsNone},
    {"Y center", MX_KEY_CENTRE_Y, MX_TYPE_FLOAT, "Y coordinate of lens center", terminologyFlagsNone},
    {"Fisheye radius", MX_KEY_FISHEYE_RADIUS, MX_TYPE_FLOAT, "Radius for fisheye correction (0.0 means off)",
     terminologyFlagsNone},
    {"Scale", MX_KEY_SCALE, MX_TYPE_FLOAT, "Rescaling after correction", terminologyFlagsNone},
    {"Canvas top expansion", MX_KEY_EXPAND_TOP, MX_TYPE_INTEGER, "Expanding canvas to the top", terminologyFlagsNone},
    {"Canvas bottom expansion", MX_KEY_EXPAND_BOTTOM, MX_TYPE_INTEGER, "Expanding canvas to the bottom",
     terminologyFlagsNone},
    {"Canvas left expansion", MX_KEY_EXPAND_LEFT, MX_TYPE_INTEGER, "Expanding canvas to the left",
     terminologyFlagsNone},
    {"Canvas right expansion", MX_KEY_EXPAND_RIGHT, MX_TYPE_INTEGER, "Expanding canvas to the right",
     terminologyFlagsNone},
}};

inline constexpr TerminologyParameter interpolationParameter = {
    "Interpolation", MX_KEY_INTERPOLATION, MX_ENUM_INTERPOLATION, "Interpolation Method", terminologyFlagsEnumerated};

inline constexpr TerminologyEnumeratedValue interpolationValues[] = {
    {"Bilinear", MX_INTERPOLATION_BILINEAR, "Bilinear interpolation"},
    {"Bicubic", MX_INTERPOLATION_BICUBIC, "Bicubic interpolation"},
    {"Lanczos 6x6", MX_INTERPOLATION_LANCZOS6, "Lanczos interpolation 6x6"},
    {"Lanczos 8x8", MX_INTERPOLATION_LANCZOS8, "Lanczos interpolation 8x8"},
    {"Lanczos 12x12", MX_INTERPOLATION_LANCZOS12, "Lanczos interpolation 12x12"},
};

// The rows of `first` followed by those of `second`, as one constant table.
template <std::size_t N, std::size_t M>
constexpr std::array<TerminologyParameter, N + M> joinParameters(const std::array<TerminologyParameter, N>& first,
                                                                 const std::array<TerminologyParameter, M>& second)
{
    std::array<TerminologyParameter, N + M> joined{};
    for (std::size_t i = 0; i < N; ++i)
        joined[i] = first[i];
    for (std::size_t i = 0; i < M; ++i)
        joined[N + i] = second[i];
    return joined;
}

}  // namespace maridex
