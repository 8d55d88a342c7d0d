// What the editor learns of a plug-in from its resources: the plug-in resource (kind, name,
// category, entry point, version, modes, enable expression, maximum size, terminology reference)
// and the scripting terminology (suites, events with their parameters, enumerations).
//
// Both arrive as bytes of the encoding of host/api/mx_resources.h, from a module the editor does
// not trust: the codec's reader (host/resource_codec.h) checks every count and length against
// the bytes that remain before it is used, and a resource that does not decode is reported with
// what is wrong in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/api/mx_resources.h"
#include "host/resource_codec.h"
#include "host/terminology_records.h"

namespace maridex::editor {

using TerminologyReference = DecodedTerminology::Reference;
using TerminologyParameter = DecodedTerminology::Parameter;
using TerminologyEnumeratedValue = DecodedTerminology::EnumeratedValue;
using TerminologyEnumeration = DecodedTerminology::Enumeration;
using TerminologyEvent = DecodedTerminology::Event;
using TerminologySuite = DecodedTerminology::Suite;
using Terminology = DecodedTerminology::Terminology;

struct PluginResources {
    MxFourCC kind;
    std::string name;
    std::string category;
    std::string entryPoint;
    std::uint32_t version;         // major << 16 | minor
    bool hasModes;
    std::uint32_t modes;           // bit (1 << mxMode) per supported mode
    bool hasEnableExpression;
    std::string enableExpression;
    bool hasMaximumSize;
    std::int32_t maximumWidth;
    std::int32_t maximumHeight;
    std::vector<std::uint8_t> flags;             // as stored
    std::vector<MxFilterCaseInfo> caseInfo;      // empty, or mxFilterCaseCount entries
    bool hasTerminologyReference;
    TerminologyReference terminologyReference;
    bool hasTerminology;
    Terminology terminology;
};

// The category that keeps a plug-in out of every list of runnable commands.
inline constexpr const char* hiddenCategory = "**Hidden**";

// Decodes a plug-in resource. Kind, name and entry point must be present.
bool decodePluginResource(std::span<const std::uint8_t> bytes, PluginResources& resources, std::string& error);

// Decodes a scripting terminology resource.
bool decodeTerminology(std::span<const std::uint8_t> bytes, Terminology& terminology, std::string& error);

// Reads a module's resource directory: checks its header, finds the plug-in resource (id 16000,
// else the first) and the terminology its reference names, and decodes both. A directory that
// has no terminology resource leaves hasTerminology false.
bool readResourceDirectory(const MxResourceDirectory* directory, PluginResources& resources, std::string& error);

}  // namespace maridex::editor
