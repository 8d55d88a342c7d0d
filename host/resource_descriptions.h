// Descriptions of a plug-in's resources, the plug-in resource and the scripting terminology (both
// id 16000), and the builders that turn a description into the bytes of the resource encoding
// (host/api/mx_resources.h). Each plug-in writes its tables once as such a description; the
// editor reads the bytes back, and a build for Windows makes the module's resource script from
// the same descriptions with the same builders.
//
// Plug-in resource properties, in this order: kind, name, category, version (major << 16 |
// minor), entry point, modes, terminology reference (a list: version, class, event, resource id,
// scope), enable expression, maximum size (width and height, two values), expanded flags (four
// bytes as stored), filter case info (seven cases of four bytes). An automation plug-in's resource
// holds kind, name, category, version, entry point, expanded flags, terminology reference and
// enable expression, in this order.
//
// Terminology layout, each list in this order:
//   resource    := 'vers' (major << 16 | minor), 'lang', 'scrp', 'suit' list per suite
//   suite       := 'name', 'desc', 'id  ', 'levl', 'vers', 'evnt' list per event,
//                  'enum' list per enumeration
//   event       := 'name', 'desc', 'clas', 'id  ', 'rply' list ('type'),
//                  'dprm' list ('type', 'flag'), 'parm' list per parameter
//   parameter   := 'name', 'key ', 'type', 'desc', 'flag'
//   enumeration := 'id  ', 'enmv' list per value
//   value       := 'name', 'code', 'desc'
// Names and descriptions are texts, codes four character codes, the rest 32-bit values; every
// property id is 0.
//
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/api/mx_resources.h"
#include "host/terminology_records.h"

namespace maridex {

using TerminologyReference = DescribedTerminology::Reference;
using TerminologyParameter = DescribedTerminology::Parameter;
using TerminologyEnumeratedValue = DescribedTerminology::EnumeratedValue;
using TerminologyEnumeration = DescribedTerminology::Enumeration;
using TerminologyEvent = DescribedTerminology::Event;
using TerminologySuite = DescribedTerminology::Suite;
using Terminology = DescribedTerminology::Terminology;

struct PluginDescription {
    MxFourCC kind;
    const char* name;
    const char* category;
    std::uint16_t majorVersion;
    std::uint16_t minorVersion;
    const char* entryPoint;
    std::uint32_t modes;  // bit (1 << mxMode) for every supported mode
    TerminologyReference terminology;
    const char* enableExpression;
    std::uint32_t maximumWidth;
    std::uint32_t maximumHeight;
    std::uint8_t expandedFlags[4];
    MxFilterCaseInfo cases[mxFilterCaseCount];
};

std::vector<std::uint8_t> buildPluginResource(const PluginDescription& description);
std::vector<std::uint8_t> buildTerminologyResource(const Terminology& terminology);

// A plug-in's two resources, its plug-in resource and its terminology (id 16000), built from
// their descriptions into the directory the module exports. The entries point into the bytes,
// so the record stays where it was built.
struct BuiltResources {
    BuiltResources(const PluginDescription& plugin, const Terminology& terminology);
    BuiltResources(const BuiltResources&) = delete;
    BuiltResources& operator=(const BuiltResources&) = delete;

    // Members are built in order: the bytes first, then the entries that point into them.
    std::vector<std::uint8_t> plugin;
    std::vector<std::uint8_t> terminology;
    MxResource resources[2];
    MxResourceDirectory directory;
};

}  // namespace maridex
