// The filter's resource tables and the builders that encode them. The descriptor keys and value
// codes come from the parameter block's header, so the terminology and the reader of the
// descriptor cannot drift apart.

#include "filter/filter_resources.h"

#include <array>

#include "filter/filter_parameters.h"
#include "host/api/mx_descriptors.h"
#include "host/resource_writer.h"

namespace maridex {

namespace {

constexpr MxFourCC typeImageReference = MX_FOURCC('#', 'I', 'm', 'R');
constexpr MxFourCC typeNone = MX_FOURCC('n', 'u', 'l', 'l');

constexpr const char* filterName = "Orvik Maridex Filter";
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
    {0, filterEvent, filterEvent, MX_RESOURCE_ID, filterName},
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
    {"Image orientation", keyOrientation, typeOrientation, "The orientation of the image", flagsEnumerated},
    {"Interpolation", keyInterpolation, typeInterpolation, "Interpolation Method", flagsEnumerated},
};

constexpr TerminologyEnumeratedValue interpolationValues[] = {
    {"Bilinear", codeBilinear, "Bilinear interpolation"},
    {"Bicubic", codeBicubic, "Bicubic interpolation"},
    {"Lanczos 6x6", codeLanczos6, "Lanczos interpolation 6x6"},
    {"Lanczos 8x8", codeLanczos8, "Lanczos interpolation 8x8"},
    {"Lanczos 12x12", codeLanczos12, "Lanczos interpolation 12x12"},
};

constexpr TerminologyEnumeratedValue orientationValues[] = {
    {"Top normal", codeTopNormal, "Top up normal image orienation"},
    {"Left normal", codeLeftNormal, "Left up normal image orienation"},
    {"Bottom normal", codeBottomNormal, "Bottom up normal image orienation"},
    {"Right normal", codeRightNormal, "Right up normal image orienation"},
    {"Top mirrored", codeTopMirrored, "Top up mirrored image orienation"},
    {"Left mirrored", codeLeftMirrored, "Left up mirrored image orienation"},
    {"Bottom mirrored", codeBottomMirrored, "Bottom up mirrored image orienation"},
    {"Right mirrored", codeRightMirrored, "Right up mirrored image orienation"},
};

constexpr TerminologyEnumeration filterEnumerations[] = {
    {typeInterpolation, interpolationValues},
    {typeOrientation, orientationValues},
};

constexpr TerminologyEvent filterEvents[] = {
    {filterName, toolDescription, filterEvent, filterEvent, typeNone, typeImageReference, 0xB000, filterParameters},
};

constexpr TerminologySuite filterSuites[] = {
    {"Orvik", toolDescription, filterEvent, 1, 1, filterEvents, filterEnumerations},
};

constexpr Terminology terminologyDescription = {1, 0, 0, 0, filterSuites};

constexpr std::uint32_t versionWord(std::uint16_t major, std::uint16_t minor)
{
    return std::uint32_t{major} << 16 | minor;
}

void addEvent(ResourceWriter& writer, const TerminologyEvent& event)
{
    beginList(writer, MX_AETE_EVENT);
    addText(writer, MX_AETE_NAME, event.name);
    addText(writer, MX_AETE_DESCRIPTION, event.description);
    addFourCC(writer, MX_AETE_CLASS, event.classId);
    addFourCC(writer, MX_AETE_ID, event.eventId);
    beginList(writer, MX_AETE_REPLY);
    addFourCC(writer, MX_AETE_TYPE, event.replyType);
    endList(writer);
    beginList(writer, MX_AETE_DIRECT_PARAMETER);
    addFourCC(writer, MX_AETE_TYPE, event.directParameterType);
    addValue(writer, MX_AETE_FLAGS, event.directParameterFlags);
    endList(writer);
    for (const TerminologyParameter& parameter : event.parameters) {
        beginList(writer, MX_AETE_PARAMETER);
        addText(writer, MX_AETE_NAME, parameter.name);
        addFourCC(writer, MX_AETE_KEY, parameter.key);
        addFourCC(writer, MX_AETE_TYPE, parameter.type);
        addText(writer, MX_AETE_DESCRIPTION, parameter.description);
        addValue(writer, MX_AETE_FLAGS, parameter.flags);
        endList(writer);
    }
    endList(writer);
}

void addEnumeration(ResourceWriter& writer, const TerminologyEnumeration& enumeration)
{
    beginList(writer, MX_AETE_ENUMERATION);
    addFourCC(writer, MX_AETE_ID, enumeration.id);
    for (const TerminologyEnumeratedValue& value : enumeration.values) {
        beginList(writer, MX_AETE_ENUMERATED_VALUE);
        addText(writer, MX_AETE_NAME, value.name);
        addFourCC(writer, MX_AETE_CODE, value.code);
        addText(writer, MX_AETE_DESCRIPTION, value.description);
        endList(writer);
    }
    endList(writer);
}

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

const PluginDescription& filterPluginDescription()
{
    return pluginDescription;
}

const Terminology& filterTerminology()
{
    return terminologyDescription;
}

std::vector<std::uint8_t> buildPluginResource(const PluginDescription& description)
{
    ResourceWriter writer;
    addFourCC(writer, MX_PROPERTY_KIND, description.kind);
    addText(writer, MX_PROPERTY_NAME, description.name);
    addText(writer, MX_PROPERTY_CATEGORY, description.category);
    addValue(writer, MX_PROPERTY_VERSION, versionWord(description.majorVersion, description.minorVersion));
    addText(writer, MX_PROPERTY_ENTRY_X86, description.entryPoint);
    addValue(writer, MX_PROPERTY_MODES, description.modes);
    beginList(writer, MX_PROPERTY_TERMINOLOGY);
    addValue(writer, MX_TERMS_VERSION, description.terminology.version);
    addFourCC(writer, MX_TERMS_CLASS, description.terminology.classId);
    addFourCC(writer, MX_TERMS_EVENT, description.terminology.eventId);
    addValue(writer, MX_TERMS_RESOURCE, static_cast<std::uint32_t>(description.terminology.resourceId));
    addText(writer, MX_TERMS_SCOPE, description.terminology.scope);
    endList(writer);
    addText(writer, MX_PROPERTY_ENABLE, description.enableExpression);
    const std::uint32_t maximumSize[] = {description.maximumWidth, description.maximumHeight};
    addValues(writer, MX_PROPERTY_MAX_SIZE, maximumSize);
    addBytes(writer, MX_PROPERTY_FLAGS, description.expandedFlags);
    std::array<std::uint8_t, 4 * mxFilterCaseCount> cases{};
    for (std::size_t index = 0; index < mxFilterCaseCount; ++index) {
        const MxFilterCaseInfo& info = description.cases[index];
        cases[4 * index] = info.inputHandling;
        cases[4 * index + 1] = info.outputHandling;
        cases[4 * index + 2] = info.flags1;
        cases[4 * index + 3] = info.flags2;
    }
    addBytes(writer, MX_PROPERTY_CASE_INFO, cases);
    return finishResource(writer);
}

std::vector<std::uint8_t> buildTerminologyResource(const Terminology& description)
{
    ResourceWriter writer;
    addValue(writer, MX_AETE_VERSION, versionWord(description.majorVersion, description.minorVersion));
    addValue(writer, MX_AETE_LANGUAGE, description.language);
    addValue(writer, MX_AETE_SCRIPT, description.script);
    for (const TerminologySuite& suite : description.suites) {
        beginList(writer, MX_AETE_SUITE);
        addText(writer, MX_AETE_NAME, suite.name);
        addText(writer, MX_AETE_DESCRIPTION, suite.description);
        addFourCC(writer, MX_AETE_ID, suite.id);
        addValue(writer, MX_AETE_LEVEL, suite.level);
        addValue(writer, MX_AETE_VERSION, suite.version);
        for (const TerminologyEvent& event : suite.events)
            addEvent(writer, event);
        for (const TerminologyEnumeration& enumeration : suite.enumerations)
            addEnumeration(writer, enumeration);
        endList(writer);
    }
    return finishResource(writer);
}

const MxResourceDirectory* filterResources()
{
    // Built on whichever thread asks first; the others wait for it.
    static const BuiltResources built;
    return &built.directory;
}

}  // namespace maridex
