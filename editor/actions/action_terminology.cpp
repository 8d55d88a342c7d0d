// The event is looked up by its code in every suite; its parameters give each key's type, and a
// parameter whose type names one of the suite's enumerations takes that enumeration's codes.

#include "editor/actions/action_terminology.h"
#include "host/api/mx_events.h"

#include <string>

namespace maridex::editor {
namespace {


// What the correction plug-ins record and read beyond their published parameters: the unit data
// of a millimetre profile in the automation step, the width in units and the crosshair switch in
// the filter's.
struct UnpublishedKey {
    MxFourCC event;
    MxFourCC key;
    MxFourCC type;
};

constexpr UnpublishedKey unpublishedKeys[] = {
    {MX_EVENT_AUTOMATION, MX_KEY_UNIT_RESOLUTION_X, MX_TYPE_INTEGER},
    {MX_EVENT_AUTOMATION, MX_KEY_UNIT_RESOLUTION_Y, MX_TYPE_INTEGER},
    {MX_EVENT_AUTOMATION, MX_KEY_UNIT_PIXEL_SIZE, MX_TYPE_FLOAT},
    {MX_EVENT_FILTER, MX_KEY_WIDTH_IN_UNITS, MX_TYPE_FLOAT},
    {MX_EVENT_FILTER, MX_KEY_CROSSHAIR, MX_TYPE_INTEGER},
};

// The filter's phase pattern is chosen only by a script, so its terminology leaves it out.
struct UnpublishedValue {
    MxFourCC event;
    MxFourCC key;
    MxFourCC value;
};

constexpr UnpublishedValue unpublishedValues[] = {
    {MX_EVENT_FILTER, MX_KEY_INTERPOLATION, MX_INTERPOLATION_PHASE_PATTERN},
};

std::string quoted(MxFourCC code)
{
    std::string text(1, '\'');
    text += fourCCText(code);
    text += '\'';
    return text;
}

std::string typeName(MxFourCC type)
{
    switch (type) {
    case MX_TYPE_INTEGER: return "an integer";
    case MX_TYPE_FLOAT: return "a float";
    case MX_TYPE_UNIT_FLOAT: return "a unitFloat";
    case MX_TYPE_ENUMERATED: return "enumerated";
    case MX_TYPE_TEXT: return "a string";
    default: return "of type " + quoted(type);
    }
}

struct EventTerms {
    const TerminologyEvent* event = nullptr;
    const TerminologySuite* suite = nullptr;
};

EventTerms findEvent(const Terminology& terminology, MxFourCC eventId)
{
    for (const TerminologySuite& suite : terminology.suites)
        for (const TerminologyEvent& event : suite.events)
            if (event.eventId == eventId)
                return {&event, &suite};
    return {};
}

const TerminologyEnumeration* findEnumeration(const TerminologySuite& suite, MxFourCC type)
{
    for (const TerminologyEnumeration& enumeration : suite.enumerations)
        if (enumeration.id == type)
            return &enumeration;
    return nullptr;
}

// The type a key has for the event, or 0 when the event has no such key.
MxFourCC keyType(const EventTerms& terms, MxFourCC eventId, MxFourCC key)
{
    for (const TerminologyParameter& parameter : terms.event->parameters)
        if (parameter.key == key)
            return parameter.type;
    for (const UnpublishedKey& unpublished : unpublishedKeys)
        if (unpublished.event == eventId && unpublished.key == key)
            return unpublished.type;
    return 0;
}

std::string knownKeys(const EventTerms& terms, MxFourCC eventId)
{
    std::string list;
    for (const TerminologyParameter& parameter : terms.event->parameters)
        list += (list.empty() ? "" : ", ") + fourCCText(parameter.key);
    for (const UnpublishedKey& unpublished : unpublishedKeys)
        if (unpublished.event == eventId)
            list += (list.empty() ? "" : ", ") + fourCCText(unpublished.key);
    return list;
}

// Checks the value of one enumerated item against its enumeration.
bool knownValue(const TerminologyEnumeration& enumeration, MxFourCC eventId, const DescriptorItem& item,
                std::string& values)
{
    for (const TerminologyEnumeratedValue& value : enumeration.values) {
        if (value.code == item.enumValue)
            return true;
        values += (values.empty() ? "" : ", ") + fourCCText(value.code);
    }
    for (const UnpublishedValue& unpublished : unpublishedValues)
        if (unpublished.event == eventId && unpublished.key == item.key && unpublished.value == item.enumValue)
            return true;
    return false;
}

}  // namespace

bool checkActionTerminology(const ActionStep& step, const PluginResources& resources, ActionFileError& error)
{
    if (!resources.hasTerminology)
        return true;
    const EventTerms terms = findEvent(resources.terminology, step.event);
    if (terms.event == nullptr)
        return true;
    const std::string eventText = quoted(step.event);
    const auto& items = step.descriptor.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const DescriptorItem& item = items[i];
        const std::int64_t line = i < step.itemLines.size() ? step.itemLines[i] : 0;
        const auto fail = [&](std::string reason) {
            error = ActionFileError{line, std::move(reason)};
            return false;
        };
        const MxFourCC type = keyType(terms, step.event, item.key);
        const std::string key = quoted(item.key);
        if (type == 0)
            return fail("the event " + eventText + " has no parameter " + key + " (its keys are " +
                        knownKeys(terms, step.event) + ")");
        if (const TerminologyEnumeration* enumeration = findEnumeration(*terms.suite, type)) {
            if (item.type != MX_TYPE_ENUMERATED || item.enumType != type)
                return fail(key + " of the event " + eventText + " must be enumerated with \"enumType\" " +
                            quoted(type));
            std::string values;
            if (!knownValue(*enumeration, step.event, item, values))
                return fail(quoted(item.enumValue) + " is not a value of " + key + " (its values are " + values +
                            ")");
            continue;
        }
        // Other types (object references and the like) are not held by action files.
        const bool plain = type == MX_TYPE_FLOAT || type == MX_TYPE_INTEGER || type == MX_TYPE_TEXT ||
                           type == MX_TYPE_UNIT_FLOAT;
        if (plain && item.type != type)
            return fail(key + " of the event " + eventText + " must be " + typeName(type) + ", not " +
                        typeName(item.type));
    }
    return true;
}

}  // namespace maridex::editor
