// The filter's resource tables. The descriptor keys and value codes come from the parameter
// block's header, so the terminology and the reader of the descriptor cannot drift apart.

#include "filter/filter_resources.h"

#include "filter/filter_parameters.h"
#include "host/api/mx_descriptors.h"
#include "host/api/mx_events.h"

namespace maridex {

namespace {


constexpr const char* filterName = MX_FILTER_SCOPE;
constexpr const char* toolDescription = "Tool for correction of lens distortion";

constexpr std::uint32_t modeBit(std::int32_t mode)
{
    return std::uint32_t{1} << mode;
}

constexpr MxFilterCaseInfo filterCase = {
    mxCaseHandlingAsIs, mxCaseHandlingAsIs,
    MX_CASE_FLAG_DONT_COPY_TO_DESTINATION | MX_CASE_FLAG_FILTERS_LAYER_MASK | MX_CASE_FLAG_WRITES_OUTSIDE_SELECTION,
    0,
};

constexpr PluginDescription pluginDescription = {
    MX_KIND_FILTER,
    "Orvik Maridex Filter...",
    "**Hidden**",
    4,
    0,
    MX_FILTER_ENTRY_NAME,
    modeBit(mxModeGrayScale) | modeBit(mxModeRGB) | modeBit(mxModeCMYK) | modeBit(mxModeHSL) | modeBit(mxModeHSB) |
        modeBit(mxModeMultichannel) | modeBit(mxModeDuotone) | modeBit(mxModeLab),
    {0, MX_EVENT_FILTER, MX_EVENT_FILTER, MX_RESOURCE_ID, filterName},
    "in (PSHOP_ImageMode, RGBMode, GrayScaleMode,CMYKMode, HSLMode, HSBMode, MultichannelMode,DuotoneMode, "
    "LabMode, RGB48Mode, Gray16Mode) ||PSHOP_ImageDepth == 16",
    2000000,
    2000000,
    {0x80, 0x00, 0x00, 0x00},
    {filterCase, filterCase, filterCase, filterCase, filterCase, filterCase, filterCase},
};

constexpr std::uint16_t flagsNone = 0x0000;
constexpr std::uint16_t flagsEnumerated = 0x2000;

constexpr TerminologyParameter filterParameters[] = {
    {"k1", MX_KEY_K1, MX_TYPE_FLOAT, "Lens parameter k1", flagsNone},
    {"k2", MX_KEY_K2, MX_TYPE_FLOAT, "Lens parameter k2", flagsNone},
    {"k3", MX_KEY_K3, MX_TYPE_FLOAT, "Lens parameter k3", flagsNone},
    {"p1", MX_KEY_P1, MX_TYPE_FLOAT, "Lens parameter p1", flagsNone},
    {"p2", MX_KEY_P2, MX_TYPE_FLOAT, "Lens parameter p2", flagsNone},
    {"X center", MX_KEY_CENTRE_X, MX_TYPE_FLOAT, "X coordinate of lens center", flagsNone},
    {"Y center", MX_KEY_CENTRE_Y, MX_TYPE_FLOAT, "Y coordinate of lens center", flagsNone},
    {"Fisheye radius", MX_KEY_FISHEYE_RADIUS, MX_TYPE_FLOAT, "Radius for fisheye correction (0.0 means off)", flagsNone},
    {"Scale", MX_KEY_SCALE, MX_TYPE_FLOAT, "Rescaling after correction", flagsNone},
    {"Canvas top expansion", MX_KEY_EXPAND_TOP, MX_TYPE_INTEGER, "Expanding canvas to the top", flagsNone},
    {"Canvas bottom expansion", MX_KEY_EXPAND_BOTTOM, MX_TYPE_INTEGER, "Expanding canvas to the bottom", flagsNone},
    {"Canvas left expansion", MX_KEY_EXPAND_LEFT, MX_TYPE_INTEGER, "Expanding canvas to the left", flagsNone},
    {"Canvas right expansion", MX_KEY_EXPAND_RIGHT, MX_TYPE_INTEGER, "Expanding canvas to the right", flagsNone},
    {"Image orientation", MX_KEY_ORIENTATION, MX_ENUM_ORIENTATION, "The orientation of the image", flagsEnumerated},
    {"Interpolation", MX_KEY_INTERPOLATION, MX_ENUM_INTERPOLATION, "Interpolation Method", flagsEnumerated},
};

constexpr TerminologyEnumeratedValue interpolationValues[] = {
    {"Bilinear", MX_INTERPOLATION_BILINEAR, "Bilinear interpolation"},
    {"Bicubic", MX_INTERPOLATION_BICUBIC, "Bicubic interpolation"},
    {"Lanczos 6x6", MX_INTERPOLATION_LANCZOS6, "Lanczos interpolation 6x6"},
    {"Lanczos 8x8", MX_INTERPOLATION_LANCZOS8, "Lanczos interpolation 8x8"},
    {"Lanczos 12x12", MX_INTERPOLATION_LANCZOS12, "Lanczos interpolation 12x12"},
};

constexpr TerminologyEnumeratedValue orientationValues[] = {
    {"Top normal", MX_ORIENTATION_TOP_NORMAL, "Top up normal image orienation"},
    {"Left normal", MX_ORIENTATION_LEFT_NORMAL, "Left up normal image orienation"},
    {"Bottom normal", MX_ORIENTATION_BOTTOM_NORMAL, "Bottom up normal image orienation"},
    {"Right normal", MX_ORIENTATION_RIGHT_NORMAL, "Right up normal image orienation"},
    {"Top mirrored", MX_ORIENTATION_TOP_MIRRORED, "Top up mirrored image orienation"},
    {"Left mirrored", MX_ORIENTATION_LEFT_MIRRORED, "Left up mirrored image orienation"},
    {"Bottom mirrored", MX_ORIENTATION_BOTTOM_MIRRORED, "Bottom up mirrored image orienation"},
    {"Right mirrored", MX_ORIENTATION_RIGHT_MIRRORED, "Right up mirrored image orienation"},
};

constexpr TerminologyEnumeration filterEnumerations[] = {
    {MX_ENUM_INTERPOLATION, interpolationValues},
    {MX_ENUM_ORIENTATION, orientationValues},
};

constexpr TerminologyEvent filterEvents[] = {
    {filterName, toolDescription, MX_EVENT_FILTER, MX_EVENT_FILTER, MX_TYPE_NONE, MX_TYPE_IMAGE_REFERENCE, 0xB000, filterParameters},
};

constexpr TerminologySuite filterSuites[] = {
    {"Orvik", toolDescription, MX_EVENT_FILTER, 1, 1, filterEvents, filterEnumerations},
};

constexpr Terminology terminologyDescription = {versionWord(1, 0), 0, 0, filterSuites};

// Members are built in order: the bytes first, then the entries that point into them.
struct BuiltResources {
    std::vector<std::uint8_t> plugin = buildPluginResource(pluginDescription);
    std::vector<std::uint8_t> terminology = buildTerminologyResource(terminologyDescription);
    MxResource resources[2] = {
        {MX_RESOURCE_PLUGIN, MX_RESOURCE_ID, static_cast<std::uint32_t>(plugin.size()), plugin.data()},
        {MX_RESOURCE_TERMINOLOGY, MX_RESOURCE_ID, static_cast<std::uint32_t>(terminology.size()), terminology.data()},
    };
    MxResourceDirectory directory = {
        {sizeof(MxResourceDirectory), MX_RESOURCE_DIRECTORY_VERSION},
        2,
        resources,
    };
};

}  // namespace

const Terminology& filterTerminology()
{
    return terminologyDescription;
}

const MxResourceDirectory* filterResources()
{
    // Built on whichever thread asks first; the others wait for it.
    static const BuiltResources built;
    return &built.directory;
}

}  // namespace maridex
