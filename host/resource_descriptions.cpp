// The builders of the two resources, property by property in the order the layout gives.

#include "host/resource_descriptions.h"

#include <array>

#include "host/resource_codec.h"

namespace maridex {

namespace {

// Writes one event as a property of the list open in `writer`, normally a suite. Every beginList
// needs its endList here, or the properties that follow would land inside the wrong list.
void addEvent(ResourceWriter& writer, const TerminologyEvent& event)
{
    beginList(writer, MX_AETE_EVENT);
    addText(writer, MX_AETE_NAME, event.name);
    addText(writer, MX_AETE_DESCRIPTION, event.description);
    addFourCC(writer, MX_AETE_CLASS, event.classId);
    addFourCC(writer, MX_AETE_ID, event.eventId);
    // The reply is a list of its own even though it holds a single type, so its type cannot be
    // taken for the direct parameter's.
    beginList(writer, MX_AETE_REPLY);
    addFourCC(writer, MX_AETE_TYPE, event.replyType);
    endList(writer);
    beginList(writer, MX_AETE_DIRECT_PARAMETER);
    addFourCC(writer, MX_AETE_TYPE, event.directParameterType);
    addValue(writer, MX_AETE_FLAGS, event.directParameterFlags);
    endList(writer);
    // Each parameter becomes a separate property with the same key, directly in the event's list;
    // an event without parameters simply has none. A reader finds them by repeated search, in
    // table order.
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

// The values sit beside the enumeration's id in the same list, one nested list per value, so the
// number of values is not written separately: the list's count is the values plus one.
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

// Writes the shared properties first and then branches on the kind. The texts are read up to their
// terminator, so every text pointer in the description must be non-null.
std::vector<std::uint8_t> buildPluginResource(const PluginDescription& description)
{
    ResourceWriter writer;
    addFourCC(writer, MX_PROPERTY_KIND, description.kind);
    addText(writer, MX_PROPERTY_NAME, description.name);
    addText(writer, MX_PROPERTY_CATEGORY, description.category);
    // Major goes in the high half: version 3.2 is written as 0x00030002.
    addValue(writer, MX_PROPERTY_VERSION, versionWord(description.majorVersion, description.minorVersion));
    addText(writer, MX_PROPERTY_ENTRY_X86, description.entryPoint);
    // An automation plug-in has no modes, size limit or filter cases; its flags come first.
    const bool automation = description.kind == MX_KIND_AUTOMATION;
    // The flags go out as four bytes in their stored order, not as a word, so no byte order
    // applies to them. The modes are a 32-bit mask and go out as a word.
    if (automation)
        addBytes(writer, MX_PROPERTY_FLAGS, description.expandedFlags);
    else
        addValue(writer, MX_PROPERTY_MODES, description.modes);
    beginList(writer, MX_PROPERTY_TERMINOLOGY);
    addValue(writer, MX_TERMS_VERSION, description.terminology.version);
    addFourCC(writer, MX_TERMS_CLASS, description.terminology.classId);
    addFourCC(writer, MX_TERMS_EVENT, description.terminology.eventId);
    // The cast keeps the bits of the signed id; the encoding has only unsigned words.
    addValue(writer, MX_TERMS_RESOURCE, static_cast<std::uint32_t>(description.terminology.resourceId));
    addText(writer, MX_TERMS_SCOPE, description.terminology.scope);
    endList(writer);
    addText(writer, MX_PROPERTY_ENABLE, description.enableExpression);
    // Returning here keeps the filter-only properties out; the flags were already written above,
    // so they appear once for either kind.
    if (automation)
        return finishResource(writer);
    // Width first, then height, as the 8 bytes of a single property.
    const std::uint32_t maximumSize[] = {description.maximumWidth, description.maximumHeight};
    addValues(writer, MX_PROPERTY_MAX_SIZE, maximumSize);
    addBytes(writer, MX_PROPERTY_FLAGS, description.expandedFlags);
    // Packed byte by byte, so the result does not depend on how the compiler lays out
    // MxFilterCaseInfo. Case 2, for example, fills bytes 8 to 11.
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

// Three header values come first, then one list per suite. Within a suite all events precede all
// enumerations, and each helper leaves the suite's list open as it found it, so the final endList
// closes the suite.
std::vector<std::uint8_t> buildTerminologyResource(const Terminology& description)
{
    ResourceWriter writer;
    addValue(writer, MX_AETE_VERSION, description.version);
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

// The entries take sizes and addresses from the finished vectors, and the directory takes the
// address of `resources`, so initialisation must follow this order and neither vector may be
// changed afterwards. The 2 is the number of entries and must match the array.
BuiltResources::BuiltResources(const PluginDescription& pluginDescription, const Terminology& terminologyDescription)
    : plugin(buildPluginResource(pluginDescription)),
      terminology(buildTerminologyResource(terminologyDescription)),
      resources{
          {MX_RESOURCE_PLUGIN, MX_RESOURCE_ID, static_cast<std::uint32_t>(plugin.size()), plugin.data()},
          {MX_RESOURCE_TERMINOLOGY, MX_RESOURCE_ID, static_cast<std::uint32_t>(terminology.size()),
           terminology.data()},
      },
      directory{{sizeof(MxResourceDirectory), MX_RESOURCE_DIRECTORY_VERSION}, 2, resources}
{
}

}  // namespace maridex
