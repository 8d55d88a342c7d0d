// The automation plug-in's terminology table and its builder. The keys and codes come from the
// parameter block's header, so the terminology and the descriptor cannot drift apart.

#include "automation/automation_resources.h"

#include "automation/automation_parameters.h"
#include "host/api/mx_descriptors.h"
#include "host/resource_writer.h"

namespace maridex::automation {

namespace {

constexpr MxFourCC typeImageReference = MX_FOURCC('#', 'I', 'm', 'R');
constexpr MxFourCC typeNone = MX_FOURCC('n', 'u', 'l', 'l');

constexpr const char* toolDescription = "Tool for correction of lens distortion";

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

constexpr TerminologyEnumeration enumerations[] = {
    {typeInterpolation, interpolationValues},
    {typeExpandMode, expandModeValues},
};

constexpr TerminologyEvent events[] = {
    {"Orvik Maridex", toolDescription, automationEvent, automationEvent, typeNone, typeImageReference,
     flagsDirectParameter, eventParameters},
};

constexpr TerminologySuite suites[] = {
    {"Orvik", toolDescription, automationEvent, 1, 1, events, enumerations},
};

constexpr Terminology terminologyDescription = {1, 0, 0, 0, suites};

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

}  // namespace

const Terminology& automationTerminology()
{
    return terminologyDescription;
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

std::span<const std::uint8_t> automationTerminologyResource()
{
    // Built on whichever thread asks first; the others wait for it.
    static const std::vector<std::uint8_t> bytes = buildTerminologyResource(terminologyDescription);
    return bytes;
}

}  // namespace maridex::automation
