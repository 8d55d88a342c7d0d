// Decoding of plug-in resources. One routine reads 32-bit little-endian words; every length is
// compared with the bytes that remain, as 64-bit unsigned values, before a span is cut. Nested
// lists are decoded by the same list reader, with the nesting of the terminology fixed by its keys.

#include "editor/plugin_resources.h"

#include <cstring>

namespace maridex::editor {

namespace {

// A property takes these 12 bytes, then its data, then padding up to a multiple of 4.
constexpr std::uint64_t propertyHeaderBytes = 12;   // key, id, length
constexpr std::uint32_t maximumResources = 256;
// 16 MiB, or 16777216 bytes; a resource of exactly this size is still accepted.
constexpr std::uint32_t maximumResourceBytes = 16u << 20;

// Assembles the word byte by byte, so neither alignment nor the byte order of the machine matters:
// 01 02 00 00 gives 513. The caller must already have made sure that four bytes are there.
std::uint32_t readWord(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::string propertyName(MxFourCC key)
{
    std::string name(1, '\'');
    name += fourCCText(key);
    name += '\'';
    return name;
}

// Demands exactly four bytes, so a longer value is refused rather than cut. On failure the value
// keeps what it held before.
bool readWordProperty(const ResourceProperty& property, std::uint32_t& value, std::string& error)
{
    if (property.data.size() != 4) {
        error = "property " + propertyName(property.key) + " has " + std::to_string(property.data.size()) +
                " bytes instead of 4";
        return false;
    }
    value = readWord(property.data.data());
    return true;
}

bool readIntegerProperty(const ResourceProperty& property, std::int32_t& value, std::string& error)
{
    std::uint32_t word = 0;
    if (!readWordProperty(property, word, error))
        return false;
    // Keeps the bit pattern, so FF FF FF FF becomes -1.
    value = static_cast<std::int32_t>(word);
    return true;
}

// Texts are UTF-8 without a terminator; an embedded zero would cut them short elsewhere.
bool readTextProperty(const ResourceProperty& property, std::string& value, std::string& error)
{
    if (std::memchr(property.data.data(), 0, property.data.size()) != nullptr) {
        error = "text of property " + propertyName(property.key) + " holds a zero byte";
        return false;
    }
    // Copies the text out of the resource. The property only points into the module's bytes, and
    // the decoded strings must remain usable without them.
    value.assign(reinterpret_cast<const char*>(property.data.data()), property.data.size());
    return true;
}

// Decodes the data of one property as a list of its own and, on failure, puts the enclosing key in
// front of the message.
bool decodeNestedList(const ResourceProperty& property, std::vector<ResourceProperty>& properties,
                      std::string& error)
{
    if (decodePropertyList(property.data, properties, error))
        return true;
    error = "in " + propertyName(property.key) + ": " + error;
    return false;
}

// Serves for ordinary parameters, replies and direct parameters alike, as all three use the same
// keys. Fields that do not occur keep their defaults, unknown keys are passed over, and when a key
// is repeated the later value wins.
bool decodeParameter(const ResourceProperty& list, TerminologyParameter& parameter, std::string& error)
{
    std::vector<ResourceProperty> properties;
    if (!decodeNestedList(list, properties, error))
        return false;
    parameter = TerminologyParameter{};
    for (const ResourceProperty& property : properties) {
        bool ok = true;
        switch (property.key) {
        case MX_AETE_NAME: ok = readTextProperty(property, parameter.name, error); break;
        case MX_AETE_DESCRIPTION: ok = readTextProperty(property, parameter.description, error); break;
        case MX_AETE_KEY: ok = readWordProperty(property, parameter.key, error); break;
        case MX_AETE_TYPE: ok = readWordProperty(property, parameter.type, error); break;
        case MX_AETE_FLAGS: ok = readIntegerProperty(property, parameter.flags, error); break;
        default: break;
        }
        if (!ok)
            return false;
    }
    return true;
}

// Collects one event of a suite. Parameters are appended in resource order, whereas a repeated
// single field such as the name is overwritten by the later one.
bool decodeEvent(const ResourceProperty& list, TerminologyEvent& event, std::string& error)
{
    std::vector<ResourceProperty> properties;
    if (!decodeNestedList(list, properties, error))
        return false;
    event = TerminologyEvent{};
    for (const ResourceProperty& property : properties) {
        bool ok = true;
        switch (property.key) {
        case MX_AETE_NAME: ok = readTextProperty(property, event.name, error); break;
        case MX_AETE_DESCRIPTION: ok = readTextProperty(property, event.description, error); break;
        case MX_AETE_CLASS: ok = readWordProperty(property, event.classId, error); break;
        case MX_AETE_ID: ok = readWordProperty(property, event.eventId, error); break;
        // A reply is decoded and checked as a full parameter, but only its type is kept.
        case MX_AETE_REPLY: {
            TerminologyParameter reply;
            ok = decodeParameter(property, reply, error);
            event.replyType = reply.type;
            break;
        }
        case MX_AETE_DIRECT_PARAMETER: {
            TerminologyParameter direct;
            ok = decodeParameter(property, direct, error);
            // Records that the property occurred, so an event without a direct parameter can be
            // told from one whose type happens to be zero.
            event.hasDirectParameter = ok;
            event.directParameterType = direct.type;
            event.directParameterFlags = direct.flags;
            break;
        }
        case MX_AETE_PARAMETER: {
            TerminologyParameter parameter;
            ok = decodeParameter(property, parameter, error);
            if (ok)
                event.parameters.push_back(std::move(parameter));
            break;
        }
        default: break;
        }
        if (!ok) {
            // Each level puts its own place in front of the message as the failure travels
            // outwards, so a bad length within an event reads "in suite: in event: property ...".
            error = "in event: " + error;
            return false;
        }
    }
    return true;
}

// Reads an id and any number of values, each of which is a nested list with a name, a description
// and a code. Values keep the order of the resource.
bool decodeEnumeration(const ResourceProperty& list, TerminologyEnumeration& enumeration, std::string& error)
{
    std::vector<ResourceProperty> properties;
    if (!decodeNestedList(list, properties, error))
        return false;
    enumeration = TerminologyEnumeration{};
    for (const ResourceProperty& property : properties) {
        bool ok = true;
        if (property.key == MX_AETE_ID) {
            ok = readWordProperty(property, enumeration.id, error);
        } else if (property.key == MX_AETE_ENUMERATED_VALUE) {
            std::vector<ResourceProperty> fields;
            ok = decodeNestedList(property, fields, error);
            TerminologyEnumeratedValue value{};
            for (const ResourceProperty& field : fields) {
                // Tested before each field for two reasons: a nested list that failed to decode
                // may still hold the properties read before the fault, and the first bad field
                // must not have its error overwritten by a later one.
                if (!ok)
                    break;
                if (field.key == MX_AETE_NAME)
                    ok = readTextProperty(field, value.name, error);
                else if (field.key == MX_AETE_DESCRIPTION)
                    ok = readTextProperty(field, value.description, error);
                else if (field.key == MX_AETE_CODE)
                    ok = readWordProperty(field, value.code, error);
            }
            if (ok)
                enumeration.values.push_back(std::move(value));
        }
        if (!ok) {
            error = "in enumeration: " + error;
            return false;
        }
    }
    return true;
}

// Decodes a suite with its events and enumerations. An event or enumeration joins the suite only
// once it has decoded completely; one that fails makes the whole suite fail.
bool decodeSuite(const ResourceProperty& list, TerminologySuite& suite, std::string& error)
{
    std::vector<ResourceProperty> properties;
    if (!decodeNestedList(list, properties, error))
        return false;
    suite = TerminologySuite{};
    for (const ResourceProperty& property : properties) {
        bool ok = true;
        switch (property.key) {
        case MX_AETE_NAME: ok = readTextProperty(property, suite.name, error); break;
        case MX_AETE_DESCRIPTION: ok = readTextProperty(property, suite.description, error); break;
        case MX_AETE_ID: ok = readWordProperty(property, suite.id, error); break;
        case MX_AETE_LEVEL: ok = readIntegerProperty(property, suite.level, error); break;
        case MX_AETE_VERSION: ok = readIntegerProperty(property, suite.version, error); break;
        case MX_AETE_EVENT: {
            TerminologyEvent event;
            ok = decodeEvent(property, event, error);
            if (ok)
                suite.events.push_back(std::move(event));
            break;
        }
        case MX_AETE_ENUMERATION: {
            TerminologyEnumeration enumeration;
            ok = decodeEnumeration(property, enumeration, error);
            if (ok)
                suite.enumerations.push_back(std::move(enumeration));
            break;
        }
        default: break;
        }
        if (!ok) {
            error = "in suite: " + error;
            return false;
        }
    }
    return true;
}

// Decodes the property by which a plug-in resource points to its terminology.
// readResourceDirectory later uses the resource id from here to pick the terminology resource.
bool decodeTerminologyReference(const ResourceProperty& list, TerminologyReference& reference, std::string& error)
{
    std::vector<ResourceProperty> properties;
    if (!decodeNestedList(list, properties, error))
        return false;
    reference = TerminologyReference{};
    // Set before the fields are read, so even a list with no properties counts as a reference. The
    // id starts at the usual one and changes only if the list names another.
    reference.present = true;
    reference.resourceId = MX_RESOURCE_ID;
    for (const ResourceProperty& property : properties) {
        bool ok = true;
        switch (property.key) {
        case MX_TERMS_VERSION: ok = readIntegerProperty(property, reference.version, error); break;
        case MX_TERMS_CLASS: ok = readWordProperty(property, reference.classId, error); break;
        case MX_TERMS_EVENT: ok = readWordProperty(property, reference.eventId, error); break;
        case MX_TERMS_RESOURCE: ok = readIntegerProperty(property, reference.resourceId, error); break;
        case MX_TERMS_SCOPE: ok = readTextProperty(property, reference.scope, error); break;
        default: break;
        }
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace

// Writes the four characters starting with the highest byte. Anything outside printable ASCII
// becomes a hexadecimal escape: 0x38424600 gives "8BF\x00". The backslash is escaped as well, as
// "\x5C", so an escape cannot be confused with literal characters.
std::string fourCCText(MxFourCC code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned c = (code >> shift) & 0xFFu;
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            text += static_cast<char>(c);
        } else {
            static const char digits[] = "0123456789ABCDEF";
            text += "\\x";
            text += digits[c >> 4];
            text += digits[c & 0xF];
        }
    }
    return text;
}

// The reader that every level of both resource types goes through: a count, then that many
// properties one after another. The properties returned hold spans into the given bytes, which
// must therefore outlive them. On failure the vector may still contain the properties read so far,
// so callers must go by the return value.
bool decodePropertyList(std::span<const std::uint8_t> bytes, std::vector<ResourceProperty>& properties,
                        std::string& error)
{
    properties.clear();
    std::uint64_t offset = 0;
    const std::uint64_t size = bytes.size();
    if (size < 4) {
        error = "list of " + std::to_string(size) + " bytes has no count";
        return false;
    }
    // Held in 64 bits, as are the size, offset and lengths, so that sums and differences of 32-bit
    // words cannot wrap.
    const std::uint64_t count = readWord(bytes.data());
    offset = 4;
    // Bounds the count before memory is reserved for it. A list of 100 bytes has 96 after the
    // count, room for 8 headers, so a claim of 9 is refused at once however large the reservation
    // would have been.
    if (count > (size - offset) / propertyHeaderBytes) {
        error = "list claims " + std::to_string(count) + " properties but holds only " +
                std::to_string(size - offset) + " bytes";
        return false;
    }
    properties.reserve(static_cast<std::size_t>(count));
    // The offset never passes the size at any step of this loop, which is what keeps the unsigned
    // subtractions below from wrapping round.
    for (std::uint64_t index = 0; index < count; ++index) {
        // Still needed after the check on the count, because that one assumed properties without
        // data; the data of earlier ones may have used up the room for this header.
        if (size - offset < propertyHeaderBytes) {
            error = "property " + std::to_string(index + 1) + " of " + std::to_string(count) +
                    " is cut short";
            return false;
        }
        const std::uint8_t* header = bytes.data() + offset;
        ResourceProperty property{readWord(header), static_cast<std::int32_t>(readWord(header + 4)), {}};
        const std::uint64_t length = readWord(header + 8);
        offset += propertyHeaderBytes;
        // Compared with what remains rather than by adding to the offset. A length of zero is
        // allowed and gives an empty span.
        if (length > size - offset) {
            error = "property " + propertyName(property.key) + " claims " + std::to_string(length) +
                    " bytes but only " + std::to_string(size - offset) + " remain";
            return false;
        }
        property.data = bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
        offset += length;
        // The padding after the last property may be left out; it carries nothing.
        const std::uint64_t padding = (4 - length % 4) % 4;
        // A value of 5 bytes is followed by 3 of padding, one of 8 by none. A list with a single
        // 5-byte value may thus be 24 bytes long or end at 21. If padding is cut short before a
        // further property, the header check of the next round catches it.
        offset += padding < size - offset ? padding : size - offset;
        properties.push_back(property);
    }
    // The count and the size have to agree exactly; extra bytes mean that one of them is wrong, so
    // the properties already read are dropped too.
    if (offset != size) {
        error = std::to_string(size - offset) + " bytes left over after the last property";
        properties.clear();
        return false;
    }
    return true;
}

// Decodes a whole terminology resource: three numbers and its suites. The result is reset only
// once the outer list has been read, and a fault inside a suite can leave it partly filled, so it
// counts only when true is returned.
bool decodeTerminology(std::span<const std::uint8_t> bytes, Terminology& terminology, std::string& error)
{
    std::vector<ResourceProperty> properties;
    if (!decodePropertyList(bytes, properties, error))
        return false;
    terminology = Terminology{};
    for (const ResourceProperty& property : properties) {
        bool ok = true;
        switch (property.key) {
        case MX_AETE_VERSION: ok = readIntegerProperty(property, terminology.version, error); break;
        case MX_AETE_LANGUAGE: ok = readIntegerProperty(property, terminology.language, error); break;
        case MX_AETE_SCRIPT: ok = readIntegerProperty(property, terminology.script, error); break;
        case MX_AETE_SUITE: {
            TerminologySuite suite;
            ok = decodeSuite(property, suite, error);
            if (ok)
                terminology.suites.push_back(std::move(suite));
            break;
        }
        default: break;
        }
        if (!ok)
            return false;
    }
    return true;
}

// Decodes the plug-in's main resource. Properties may come in any order, so the required ones are
// checked after the loop. Unknown keys are skipped, which lets a resource carry properties this
// decoder does not know.
bool decodePluginResource(std::span<const std::uint8_t> bytes, PluginResources& resources, std::string& error)
{
    std::vector<ResourceProperty> properties;
    if (!decodePropertyList(bytes, properties, error))
        return false;
    resources = PluginResources{};
    // Presence is tracked separately because any word is accepted as a kind here; whether it is
    // one that can be run is decided by loadPlugin.
    bool hasKind = false;
    bool hasName = false;
    for (const ResourceProperty& property : properties) {
        bool ok = true;
        switch (property.key) {
        case MX_PROPERTY_KIND:
            ok = readWordProperty(property, resources.kind, error);
            hasKind = ok;
            break;
        case MX_PROPERTY_NAME:
            ok = readTextProperty(property, resources.name, error);
            hasName = ok;
            break;
        case MX_PROPERTY_CATEGORY: ok = readTextProperty(property, resources.category, error); break;
        case MX_PROPERTY_VERSION: ok = readWordProperty(property, resources.version, error); break;
        case MX_PROPERTY_ENTRY_X86: ok = readTextProperty(property, resources.entryPoint, error); break;
        case MX_PROPERTY_MODES:
            ok = readWordProperty(property, resources.modes, error);
            // The flag lets later code tell a resource that names no modes from one whose mode
            // word is zero.
            resources.hasModes = ok;
            break;
        case MX_PROPERTY_ENABLE:
            ok = readTextProperty(property, resources.enableExpression, error);
            resources.hasEnableExpression = ok;
            break;
        case MX_PROPERTY_MAX_SIZE:
            // Width and height are two words in one property, so the length must be 8 before the
            // second is read at offset 4.
            if (property.data.size() != 8) {
                error = "property 'fxms' has " + std::to_string(property.data.size()) + " bytes instead of 8";
                ok = false;
                break;
            }
            resources.maximumWidth = static_cast<std::int32_t>(readWord(property.data.data()));
            resources.maximumHeight = static_cast<std::int32_t>(readWord(property.data.data() + 4));
            resources.hasMaximumSize = true;
            break;
        // Kept as raw bytes of whatever length, copied so that they do not depend on the module.
        case MX_PROPERTY_FLAGS: resources.flags.assign(property.data.begin(), property.data.end()); break;
        case MX_PROPERTY_CASE_INFO:
            // The table must be complete: an entry for each case, neither fewer nor more. This
            // check is what allows the loop below to index the data without further tests.
            if (property.data.size() != mxFilterCaseCount * sizeof(MxFilterCaseInfo)) {
                error = "property 'fici' has " + std::to_string(property.data.size()) + " bytes instead of " +
                        std::to_string(mxFilterCaseCount * sizeof(MxFilterCaseInfo));
                ok = false;
                break;
            }
            resources.caseInfo.resize(mxFilterCaseCount);
            for (std::size_t i = 0; i < mxFilterCaseCount; ++i) {
                // Entries are read at a fixed stride of 4 bytes, entry 2 starting at byte 8. The
                // stride and the four members must stay in step with sizeof(MxFilterCaseInfo),
                // which the length check uses.
                const std::uint8_t* entry = property.data.data() + 4 * i;
                resources.caseInfo[i] = MxFilterCaseInfo{entry[0], entry[1], entry[2], entry[3]};
            }
            break;
        case MX_PROPERTY_TERMINOLOGY:
            ok = decodeTerminologyReference(property, resources.terminologyReference, error);
            break;
        default: break;
        }
        if (!ok)
            return false;
    }
    if (!hasKind) {
        error = "the plug-in resource has no kind";
        return false;
    }
    // A name that is present but empty is refused like a missing one.
    if (!hasName || resources.name.empty()) {
        error = "the plug-in resource has no name";
        return false;
    }
    // No separate flag is needed: an absent entry point and an empty one both leave nothing to
    // look up in the module.
    if (resources.entryPoint.empty()) {
        error = "the plug-in resource has no entry point";
        return false;
    }
    return true;
}

// Checks the directory itself first, then every resource in its table, and only then decodes. What
// it produces is copied, so the directory and its bytes are not needed after it returns.
bool readResourceDirectory(const MxResourceDirectory* directory, PluginResources& resources, std::string& error)
{
    if (directory == nullptr) {
        error = "the resource directory is missing";
        return false;
    }
    if (directory->header.version != MX_RESOURCE_DIRECTORY_VERSION) {
        error = "the resource directory has version " + std::to_string(directory->header.version) +
                " instead of " + std::to_string(MX_RESOURCE_DIRECTORY_VERSION);
        return false;
    }
    // Only a smaller size is refused. A directory that says it is larger passes, and just the
    // members known here are read.
    if (directory->header.size < sizeof(MxResourceDirectory)) {
        error = "the resource directory is " + std::to_string(directory->header.size) + " bytes, less than its layout";
        return false;
    }
    // Has to come before the table is walked, since the count is the only thing that says how far
    // the table reaches. Exactly 256 resources are still accepted.
    if (directory->count > maximumResources) {
        error = "the resource directory claims " + std::to_string(directory->count) + " resources";
        return false;
    }
    if (directory->count > 0 && directory->resources == nullptr) {
        error = "the resource directory has no resource table";
        return false;
    }
    const std::span<const MxResource> table(directory->resources, directory->count);
    // Covers resources of all types, including those that are not decoded afterwards, so one bad
    // entry rejects the module. An empty resource may have a null pointer.
    for (const MxResource& resource : table) {
        if (resource.length > maximumResourceBytes || (resource.length > 0 && resource.bytes == nullptr)) {
            error = "resource " + propertyName(resource.type) + " " + std::to_string(resource.id) +
                    " has no bytes or too many";
            return false;
        }
    }
    // Looks for an exact match of type and id over the whole table before falling back, if
    // allowed, to the first resource of that type. A match on the id therefore wins even when it
    // stands last. The pointer returned points into the table.
    const auto find = [&](MxFourCC type, std::int32_t id, bool anyId) -> const MxResource* {
        for (const MxResource& resource : table)
            if (resource.type == type && resource.id == id)
                return &resource;
        if (anyId)
            for (const MxResource& resource : table)
                if (resource.type == type)
                    return &resource;
        return nullptr;
    };
    // Any id will do for the plug-in resource, but the usual one is preferred.
    const MxResource* plugin = find(MX_RESOURCE_PLUGIN, MX_RESOURCE_ID, true);
    if (plugin == nullptr) {
        error = "the module has no plug-in resource";
        return false;
    }
    // Must precede the search for terminology, because the id to search for comes out of this
    // resource.
    if (!decodePluginResource(std::span<const std::uint8_t>(plugin->bytes, plugin->length), resources, error)) {
        error = "plug-in resource: " + error;
        return false;
    }
    const std::int32_t terminologyId =
        resources.terminologyReference.present ? resources.terminologyReference.resourceId : MX_RESOURCE_ID;
    // Here the id must match exactly, since another terminology would describe something else.
    // Finding none is not an error: the plug-in still loads, without terminology. One that is
    // found but does not decode does fail the plug-in.
    if (const MxResource* terms = find(MX_RESOURCE_TERMINOLOGY, terminologyId, false)) {
        if (!decodeTerminology(std::span<const std::uint8_t>(terms->bytes, terms->length), resources.terminology,
                               error)) {
            error = "terminology: " + error;
            return false;
        }
        // Set only after the decoding succeeded, so it vouches for a complete terminology.
        resources.hasTerminology = true;
    }
    return true;
}

}  // namespace maridex::editor
