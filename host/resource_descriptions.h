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

namespace maridex {

struct TerminologyReference {
    std::uint32_t version;
    MxFourCC classId;
    MxFourCC eventId;
    std::int32_t resourceId;
    const char* scope;
};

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

struct TerminologyParameter {
    const char* name;
    MxFourCC key;
    MxFourCC type;
    const char* description;
    std::uint16_t flags;
};

struct TerminologyEnumeratedValue {
    const char* name;
    MxFourCC code;
    const char* description;
};

struct TerminologyEnumeration {
    MxFourCC id;
    std::span<const TerminologyEnumeratedValue> values;
};

struct TerminologyEvent {
    const char* name;
    const char* description;
    MxFourCC classId;
    MxFourCC eventId;
    MxFourCC replyType;
    MxFourCC directParameterType;
    std::uint16_t directParameterFlags;
    std::span<const TerminologyParameter> parameters;
};

struct TerminologySuite {
    const char* name;
    const char* description;
    MxFourCC id;
    std::uint32_t level;
    std::uint32_t version;
    std::span<const TerminologyEvent> events;
    std::span<const TerminologyEnumeration> enumerations;
};

struct Terminology {
    std::uint16_t majorVersion;
    std::uint16_t minorVersion;
    std::uint32_t language;
    std::uint32_t script;
    std::span<const TerminologySuite> suites;
};

std::vector<std::uint8_t> buildPluginResource(const PluginDescription& description);
std::vector<std::uint8_t> buildTerminologyResource(const Terminology& terminology);

}  // namespace maridex
