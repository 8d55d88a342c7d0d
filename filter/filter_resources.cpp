// The filter's resource tables. The descriptor keys and value codes come from the parameter
// block's header, so the terminology and the reader of the descriptor cannot drift apart.

#include "filter/filter_resources.h"

#include "filter/filter_parameters.h"
#include "host/api/mx_descriptors.h"
#include "host/api/mx_events.h"
#include "host/event_terminology.h"

namespace maridex {

namespace {

// Constant tables describe the filter twice: as a plug-in description and as a scripting
// terminology nested from parameters and value lists through an event to a suite. The two
// descriptions share the name and event code defined once and used in both. filterResources()
// builds a directory from both at its first call, while filterTerminology() hands out the
// terminology table alone and builds nothing.
constexpr const char* filterName = MX_FILTER_SCOPE;

constexpr std::uint32_t modeBit(std::int32_t mode)
{
    // A mode numbered 3 would give 8. Modes must lie in 0 to 31, as a shift outside the word's
    // width is undefined and is rejected in a constant expression. The unsigned one keeps bit 31
    // usable.
    return std::uint32_t{1} << mode;
}

constexpr MxFilterCaseInfo filterCase = {
    mxCaseHandlingAsIs, mxCaseHandlingAsIs,
    MX_CASE_FLAG_DONT_COPY_TO_DESTINATION | MX_CASE_FLAG_FILTERS_LAYER_MASK | MX_CASE_FLAG_WRITES_OUTSIDE_SELECTION,
    0,
};

// Entries are matched to fields by position, so swapping two neighbours of the same type still
// compiles. A further image mode needs its own bit in the mask.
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
    lensToolEnableExpression,
    2000000,
    2000000,
    {0x80, 0x00, 0x00, 0x00},
    {filterCase, filterCase, filterCase, filterCase, filterCase, filterCase, filterCase},
};

constexpr std::uint16_t flagsEnumerated = terminologyFlagsEnumerated;

constexpr auto filterParameters = joinParameters(
    lensAndCanvasParameters,
    std::array<TerminologyParameter, 2>{{
        {"Image orientation", MX_KEY_ORIENTATION, MX_ENUM_ORIENTATION, "The orientation of the image", flagsEnumerated},
        interpolationParameter,
    }});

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

// The orientation parameter names its value list by MX_ENUM_ORIENTATION, so that code must match
// in both places.
constexpr TerminologyEnumeration filterEnumerations[] = {
    {MX_ENUM_INTERPOLATION, interpolationValues},
    {MX_ENUM_ORIENTATION, orientationValues},
};

// The event code must stay equal to the one in pluginDescription, which refers to this event.
constexpr TerminologyEvent filterEvents[] = {
    {filterName, lensToolDescription, MX_EVENT_FILTER, MX_EVENT_FILTER, MX_TYPE_NONE, MX_TYPE_IMAGE_REFERENCE, 0xB000,
     filterParameters},
};

constexpr TerminologySuite filterSuites[] = {
    {"Orvik", lensToolDescription, MX_EVENT_FILTER, 1, 1, filterEvents, filterEnumerations},
};

constexpr Terminology terminologyDescription = {versionWord(1, 0), 0, 0, filterSuites};

}  // namespace

// The table is a compile-time constant, so the reference stays valid and needs no earlier call.
const Terminology& filterTerminology()
{
    return terminologyDescription;
}

const MxResourceDirectory* filterResources()
{
    // Built on whichever thread asks first; the others wait for it.
    static const BuiltResources built{pluginDescription, terminologyDescription};
    // The pointer leads into the static object, so callers get the same address each time and must
    // not free it. If building throws, the next call tries again.
    return &built.directory;
}

}  // namespace maridex
