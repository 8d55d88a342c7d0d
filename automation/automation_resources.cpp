// The automation plug-in's resource tables and their builders. The keys and codes come from the
// parameter block's header, so the terminology and the descriptor cannot drift apart.

#include "automation/automation_resources.h"

#include "automation/automation_parameters.h"
#include "host/api/mx_automation.h"
#include "host/api/mx_descriptors.h"
#include "host/api/mx_events.h"

namespace maridex::automation {

namespace {


constexpr const char* toolDescription = "Tool for correction of lens distortion";

// Offered for documents of these modes, or of 16 bits per channel.
constexpr PluginDescription pluginDescription = {
    MX_KIND_AUTOMATION,
    "Orvik Maridex...",
    "Orvik",
    1,
    0,
    MX_AUTOMATION_ENTRY_NAME,
    0,
    {0, MX_EVENT_AUTOMATION, MX_EVENT_AUTOMATION, MX_RESOURCE_ID, "Orvik Maridex"},
    "in (PSHOP_ImageMode, RGBMode, GrayScaleMode,CMYKMode, HSLMode, HSBMode, MultichannelMode,DuotoneMode, "
    "LabMode, RGB48Mode, Gray16Mode) ||PSHOP_ImageDepth == 16",
    0,
    0,
    {0x80, 0x00, 0x00, 0x00},
    {},
};

constexpr std::uint16_t flagsNone = 0x0000;
constexpr std::uint16_t flagsEnumerated = 0x2000;
constexpr std::uint16_t flagsDirectParameter = 0xB000;

constexpr TerminologyParameter eventParameters[] = {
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
    {"Canvas expand mode", MX_KEY_EXPAND_MODE, MX_ENUM_EXPAND_MODE, "Method for expanding canvas", flagsEnumerated},
    {"Interpolation", MX_KEY_INTERPOLATION, MX_ENUM_INTERPOLATION, "Interpolation Method", flagsEnumerated},
    {"Image size limit", MX_KEY_SIZE_LIMIT, MX_TYPE_INTEGER, "Limit for image size after automatic canvas expansion",
     flagsNone},
    {"Camera orientation", MX_KEY_ORIENTATION, MX_ENUM_ORIENTATION, "How the camera was held", flagsEnumerated},
};

constexpr TerminologyEnumeratedValue interpolationValues[] = {
    {"Bilinear", MX_INTERPOLATION_BILINEAR, "Bilinear interpolation"},
    {"Bicubic", MX_INTERPOLATION_BICUBIC, "Bicubic interpolation"},
    {"Lanczos 6x6", MX_INTERPOLATION_LANCZOS6, "Lanczos interpolation 6x6"},
    {"Lanczos 8x8", MX_INTERPOLATION_LANCZOS8, "Lanczos interpolation 8x8"},
    {"Lanczos 12x12", MX_INTERPOLATION_LANCZOS12, "Lanczos interpolation 12x12"},
};

constexpr TerminologyEnumeratedValue expandModeValues[] = {
    {"None", MX_EXPAND_NONE, "No expansion"},
    {"Fit inner", MX_EXPAND_FIT_INNER, "Fit to inner rectangle"},
    {"Fit outer", MX_EXPAND_FIT_OUTER, "Fit to outer rectangle"},
    {"Custom", MX_EXPAND_CUSTOM, "Custom expansion"},
};

// The orientations the dialog can set: the document's own and the same turned by half a turn.
constexpr TerminologyEnumeratedValue orientationValues[] = {
    {"Top normal", MX_ORIENTATION_TOP_NORMAL, "Camera held upright"},
    {"Left normal", MX_ORIENTATION_LEFT_NORMAL, "Camera top to the left"},
    {"Bottom normal", MX_ORIENTATION_BOTTOM_NORMAL, "Camera held upside down"},
    {"Right normal", MX_ORIENTATION_RIGHT_NORMAL, "Camera top to the right"},
};

constexpr TerminologyEnumeration enumerations[] = {
    {MX_ENUM_INTERPOLATION, interpolationValues},
    {MX_ENUM_EXPAND_MODE, expandModeValues},
    {MX_ENUM_ORIENTATION, orientationValues},
};

constexpr TerminologyEvent events[] = {
    {"Orvik Maridex", toolDescription, MX_EVENT_AUTOMATION, MX_EVENT_AUTOMATION, MX_TYPE_NONE, MX_TYPE_IMAGE_REFERENCE,
     flagsDirectParameter, eventParameters},
};

constexpr TerminologySuite suites[] = {
    {"Orvik", toolDescription, MX_EVENT_AUTOMATION, 1, 1, events, enumerations},
};

constexpr Terminology terminologyDescription = {versionWord(1, 0), 0, 0, suites};

// Members are built in order: the bytes first, then the entries that point into them.
struct BuiltResources {
    std::vector<std::uint8_t> plugin = buildPluginResource(pluginDescription);
    std::span<const std::uint8_t> terminology = automationTerminologyResource();
    MxResource resources[2] = {
        {MX_RESOURCE_PLUGIN, MX_RESOURCE_ID, static_cast<std::uint32_t>(plugin.size()), plugin.data()},
        {MX_RESOURCE_TERMINOLOGY, MX_RESOURCE_ID, static_cast<std::uint32_t>(terminology.size()),
         terminology.data()},
    };
    MxResourceDirectory directory = {
        {sizeof(MxResourceDirectory), MX_RESOURCE_DIRECTORY_VERSION},
        2,
        resources,
    };
};

}  // namespace

const MxResourceDirectory* automationResources()
{
    // Built on whichever thread asks first; the others wait for it.
    static const BuiltResources built;
    return &built.directory;
}

const Terminology& automationTerminology()
{
    return terminologyDescription;
}

std::span<const std::uint8_t> automationTerminologyResource()
{
    // Built on whichever thread asks first; the others wait for it.
    static const std::vector<std::uint8_t> bytes = buildTerminologyResource(terminologyDescription);
    return bytes;
}

}  // namespace maridex::automation
