// The automation plug-in's scripting terminology, id 16000: the one description of it in the
// tree and the builder that turns it into the bytes of the resource encoding
// (host/api/mx_resources.h) that the editor reads.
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
// The recorded keys 'caXR', 'caYR' and 'caPS' are not published here.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/api/mx_resources.h"

namespace maridex::automation {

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

const Terminology& automationTerminology();

std::vector<std::uint8_t> buildTerminologyResource(const Terminology& terminology);

// The terminology's bytes, built at first use. Safe to call from any thread; they live as long
// as the module.
std::span<const std::uint8_t> automationTerminologyResource();

}  // namespace maridex::automation
