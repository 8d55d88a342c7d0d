// The automation plug-in's resource tables and their builders. The keys and codes come from the
// parameter block's header, so the terminology and the descriptor cannot drift apart.

#include "automation/automation_resources.h"

#include "automation/automation_parameters.h"
#include "host/api/mx_automation.h"
#include "host/api/mx_descriptors.h"

namespace maridex::automation {

namespace {

constexpr MxFourCC typeImageReference = MX_FOURCC('#', 'I', 'm', 'R');
constexpr MxFourCC typeNone = MX_FOURCC('n', 'u', 'l', 'l');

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
    {0, automationEvent, automationEvent, MX_RESOURCE_ID, "Orvik Maridex"},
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
    {"k1", keyK1, MX_TYPE_FLOAT, "Lens parameter k1", flagsNone},
    {"k2", keyK2, MX_TYPE_FLOAT, "Lens parameter k2", flagsNone},
    {"k3", keyK3, MX_TYPE_FLOAT, "Lens parameter k3", flagsNone},
    {"p1", keyP1, MX_TYPE_FLOAT, "Lens parameter p1", flagsNone},
    {"p2", keyP2, MX_TYPE_FLOAT, "Lens parameter p2", flagsNone},
    {"X center", keyCentreX, MX_TYPE_FLOAT, "X coordinate of lens center", flagsNone},
    {"Y center", keyCentreY, MX_TYPE_FLOAT, "Y coordinate of lens center", flagsNone},
    {"Fisheye radius", keyFisheyeRadius, MX_TYPE_FLOAT, "Radius for fisheye correction (0.0 means off)", flagsNone},
    {"Scale", keyScale, MX_TYPE_FLOAT, "Rescaling after correction", flagsNone},
    {"Canvas top expansion", keyExpandTop, MX_TYPE_INTEGER, "Expanding canvas to the top", flagsNone},
    {"Canvas bottom expansion", keyExpandBottom, MX_TYPE_INTEGER, "Expanding canvas to the bottom", flagsNone},
    {"Canvas left expansion", keyExpandLeft, MX_TYPE_INTEGER, "Expanding canvas to the left", flagsNone},
    {"Canvas right expansion", keyExpandRight, MX_TYPE_INTEGER, "Expanding canvas to the right", flagsNone},
    {"Canvas expand mode", keyExpandMode, typeExpandMode, "Method for expanding canvas", flagsEnumerated},
    {"Interpolation", keyInterpolation, typeInterpolation, "Interpolation Method", flagsEnumerated},
    {"Image size limit", keySizeLimit, MX_TYPE_INTEGER, "Limit for image size after automatic canvas expansion",
     flagsNone},
    {"Camera orientation", keyOrientation, typeOrientation, "How the camera was held", flagsEnumerated},
};

constexpr TerminologyEnumeratedValue interpolationValues[] = {
    {"Bilinear", codeBilinear, "Bilinear interpolation"},
    {"Bicubic", codeBicubic, "Bicubic interpolation"},
    {"Lanczos 6x6", codeLanczos6, "Lanczos interpolation 6x6"},
    {"Lanczos 8x8", codeLanczos8, "Lanczos interpolation 8x8"},
    {"Lanczos 12x12", codeLanczos12, "Lanczos interpolation 12x12"},
};

constexpr TerminologyEnumeratedValue expandModeValues[] = {
    {"None", codeExpandNone, "No expansion"},
    {"Fit inner", codeExpandFitInner, "Fit to inner rectangle"},
    {"Fit outer", codeExpandFitOuter, "Fit to outer rectangle"},
    {"Custom", codeExpandCustom, "Custom expansion"},
};

// The orientations the dialog can set: the document's own and the same turned by half a turn.
constexpr TerminologyEnumeratedValue orientationValues[] = {
    {"Top normal", codeTopNormal, "Camera held upright"},
    {"Left normal", codeLeftNormal, "Camera top to the left"},
    {"Bottom normal", codeBottomNormal, "Camera held upside down"},
    {"Right normal", codeRightNormal, "Camera top to the right"},
};

constexpr TerminologyEnumeration enumerations[] = {
    {typeInterpolation, interpolationValues},
    {typeExpandMode, expandModeValues},
    {typeOrientation, orientationValues},
};

constexpr TerminologyEvent events[] = {
    {"Orvik Maridex", toolDescription, automationEvent, automationEvent, typeNone, typeImageReference,
     flagsDirectParameter, eventParameters},
};

constexpr TerminologySuite suites[] = {
    {"Orvik", toolDescription, automationEvent, 1, 1, events, enumerations},
};

constexpr Terminology terminologyDescription = {1, 0, 0, 0, suites};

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
