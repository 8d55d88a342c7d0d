// The records of a scripting terminology and of a plug-in's reference to it, declared once for
// both sides: a plug-in describes its tables with them over constant texts and spans, and the
// editor decodes the bytes back into them over strings and vectors of its own.
//
// Codes are four character codes; version words are major << 16 | minor.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/api/mx_base.h"

namespace maridex {

template <class Text, template <class> class List>
struct TerminologyRecords {
    struct Reference {
        std::uint32_t version;
        MxFourCC classId;
        MxFourCC eventId;
        std::int32_t resourceId;
        Text scope;
    };

    struct Parameter {
        Text name;
        MxFourCC key;
        MxFourCC type;
        Text description;
        std::uint32_t flags;
    };

    struct EnumeratedValue {
        Text name;
        MxFourCC code;
        Text description;
    };

    struct Enumeration {
        MxFourCC id;
        List<EnumeratedValue> values;
    };

    struct Event {
        Text name;
        Text description;
        MxFourCC classId;
        MxFourCC eventId;
        MxFourCC replyType;
        MxFourCC directParameterType;
        std::uint32_t directParameterFlags;
        List<Parameter> parameters;
    };

    struct Suite {
        Text name;
        Text description;
        MxFourCC id;
        std::uint32_t level;
        std::uint32_t version;
        List<Event> events;
        List<Enumeration> enumerations;
    };

    struct Terminology {
        std::uint32_t version;
        std::uint32_t language;
        std::uint32_t script;
        List<Suite> suites;
    };
};

template <class T>
using ConstantList = std::span<const T>;
template <class T>
using OwnedList = std::vector<T>;

// What a plug-in writes: constant tables.
using DescribedTerminology = TerminologyRecords<const char*, ConstantList>;
// What the editor reads back.
using DecodedTerminology = TerminologyRecords<std::string, OwnedList>;

constexpr std::uint32_t versionWord(std::uint16_t major, std::uint16_t minor)
{
    return std::uint32_t{major} << 16 | minor;
}

}  // namespace maridex
