// The automation plug-in's resource tables and their builders. The keys and codes come from the
// parameter block's header, so the terminology and the descriptor cannot drift apart.

#include "automation/automation_resources.h"

#include "automation/automation_parameters.h"
#include "host/api/mx_automation.h"
#include "host/api/mx_descriptors.h"
#include "host/api/mx_events.h"
#include "host/event_terminology.h"

namespace maridex::automation {

namespace {

// Filled by position, so the entries must follow the member order of PluginDescription. The event
// id given here is the one the terminology below describes, and the two have to stay equal.
constexpr PluginDescription pluginDescription = {
    MX_KIND_AUTOMATION,
    "Orvik Maridex...",
    "Orvik",
    1,
    0,
    MX_AUTOMATION_ENTRY_NAME,
    0,
    {0, MX_EVENT_AUTOMATION, MX_EVENT_AUTOMATION, MX_RESOURCE_ID, "Orvik Maridex"},
    lensToolEnableExpression,
    0,
    0,
    {0x80, 0x00, 0x00, 0x00},
    {},
};

constexpr std::uint16_t flagsNone = terminologyFlagsNone;
constexpr std::uint16_t flagsEnumerated = terminologyFlagsEnumerated;
constexpr std::uint16_t flagsDirectParameter = 0xB000;

// The count 4 has to match the entries: one entry more does not compile, one fewer leaves a blank
// parameter at the end.
constexpr auto eventParameters = joinParameters(
    lensAndCanvasParameters,
    std::array<TerminologyParameter, 4>{{
        {"Canvas expand mode", MX_KEY_EXPAND_MODE, MX_ENUM_EXPAND_MODE, "Method for expanding canvas", flagsEnumerated},
        interpolationParameter,
        {"Image size limit", MX_KEY_SIZE_LIMIT, MX_TYPE_INTEGER, "Limit for image size after automatic canvas expansion",
         flagsNone},
        {"Camera orientation", MX_KEY_ORIENTATION, MX_ENUM_ORIENTATION, "How the camera was held", flagsEnumerated},
    }});

// The codes are the ones expandModeCode answers, so a new mode needs an entry here as well as a
// case in both switches.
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

// The enumeration ids are those writeAutomationDescriptor passes with its enumerated values; they
// tie a recorded code to its list of names.
constexpr TerminologyEnumeration enumerations[] = {
    {MX_ENUM_INTERPOLATION, interpolationValues},
    {MX_ENUM_EXPAND_MODE, expandModeValues},
    {MX_ENUM_ORIENTATION, orientationValues},
};

constexpr TerminologyEvent events[] = {
    {"Orvik Maridex", lensToolDescription, MX_EVENT_AUTOMATION, MX_EVENT_AUTOMATION, MX_TYPE_NONE,
     MX_TYPE_IMAGE_REFERENCE, flagsDirectParameter, eventParameters},
};

constexpr TerminologySuite suites[] = {
    {"Orvik", lensToolDescription, MX_EVENT_AUTOMATION, 1, 1, events, enumerations},
};

// The nested tables are constants at namespace scope, so what the description refers to lasts as
// long as the module.
constexpr Terminology terminologyDescription = {versionWord(1, 0), 0, 0, suites};

// automationResources and automationTerminologyResource share this one object, so the directory
// and the terminology bytes come from the same build. If construction throws, the object counts as
// not built and the next call tries again.
const BuiltResources& builtResources()
{
    // Built on whichever thread asks first; the others wait for it.
    static const BuiltResources built{pluginDescription, terminologyDescription};
    return built;
}

}  // namespace

const MxResourceDirectory* automationResources()
{
    return &builtResources().directory;
}

// Gives the constant description, not the encoded bytes, and so does not trigger the build.
const Terminology& automationTerminology()
{
    return terminologyDescription;
}

std::span<const std::uint8_t> automationTerminologyResource()
{
    return builtResources().terminology;
}

}  // namespace maridex::automation
