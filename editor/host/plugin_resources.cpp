// Decoding of plug-in resources with the codec's checked reader; the nesting of the terminology
// is fixed by its keys.

#include "editor/host/plugin_resources.h"


namespace maridex::editor {

namespace {

constexpr std::uint32_t maximumResources = 256;
constexpr std::uint32_t maximumResourceBytes = 16u << 20;

bool readIntegerProperty(const ResourceProperty& property, std::int32_t& value, std::string& error)
{
    std::uint32_t word = 0;
    if (!readValue(property, word, error))
        return false;
    value = static_cast<std::int32_t>(word);
    return true;
}

bool readTextProperty(const ResourceProperty& property, std::string& value, std::string& error)
{
    std::string_view text;
    if (!readText(property, text, error))
        return false;
    value.assign(text);
    return true;
}

bool decodeParameter(const ResourceProperty& list, TerminologyParameter& parameter, std::string& error)
{
    std::vector<ResourceProperty> properties;
    if (!readNestedList(list, properties, error))
        return false;
    parameter = TerminologyParameter{};
    for (const ResourceProperty& property : properties) {
        bool ok = true;
        switch (property.key) {
        case MX_AETE_NAME: ok = readTextProperty(property, parameter.name, error); break;
        case MX_AETE_DESCRIPTION: ok = readTextProperty(property, parameter.description, error); break;
        case MX_AETE_KEY: ok = readValue(property, parameter.key, error); break;
        case MX_AETE_TYPE: ok = readValue(property, parameter.type, error); break;
        case MX_AETE_FLAGS: ok = readValue(property, parameter.flags, error); break;
        default: break;
        }
        if (!ok)
            return false;
    }
    return true;
}

bool decodeEvent(const ResourceProperty& list, TerminologyEvent& event, std::string& error)
{
    std::vector<ResourceProperty> properties;
    if (!readNestedList(list, properties, error))
        return false;
    event = TerminologyEvent{};
    for (const ResourceProperty& property : properties) {
        bool ok = true;
        switch (property.key) {
        case MX_AETE_NAME: ok = readTextProperty(property, event.name, error); break;
        case MX_AETE_DESCRIPTION: ok = readTextProperty(property, event.description, error); break;
        case MX_AETE_CLASS: ok = readValue(property, event.classId, error); break;
        case MX_AETE_ID: ok = readValue(property, event.eventId, error); break;
        case MX_AETE_REPLY: {
            TerminologyParameter reply;
            ok = decodeParameter(property, reply, error);
            event.replyType = reply.type;
            break;
        }
        case MX_AETE_DIRECT_PARAMETER: {
            TerminologyParameter direct;
            ok = decodeParameter(property, direct, error);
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
            error = "in event: " + error;
            return false;
        }
    }
    return true;
}

bool decodeEnumeration(const ResourceProperty& list, TerminologyEnumeration& enumeration, std::string& error)
{
    std::vector<ResourceProperty> properties;
    if (!readNestedList(list, properties, error))
        return false;
    enumeration = TerminologyEnumeration{};
    for (const ResourceProperty& property : properties) {
        bool ok = true;
        if (property.key == MX_AETE_ID) {
            ok = readValue(property, enumeration.id, error);
        } else if (property.key == MX_AETE_ENUMERATED_VALUE) {
            std::vector<ResourceProperty> fields;
            ok = readNestedList(property, fields, error);
            TerminologyEnumeratedValue value{};
            for (const ResourceProperty& field : fields) {
                if (!ok)
                    break;
                if (field.key == MX_AETE_NAME)
                    ok = readTextProperty(field, value.name, error);
                else if (field.key == MX_AETE_DESCRIPTION)
                    ok = readTextProperty(field, value.description, error);
                else if (field.key == MX_AETE_CODE)
                    ok = readValue(field, value.code, error);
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

bool decodeSuite(const ResourceProperty& list, TerminologySuite& suite, std::string& error)
{
    std::vector<ResourceProperty> properties;
    if (!readNestedList(list, properties, error))
        return false;
    suite = TerminologySuite{};
    for (const ResourceProperty& property : properties) {
        bool ok = true;
        switch (property.key) {
        case MX_AETE_NAME: ok = readTextProperty(property, suite.name, error); break;
        case MX_AETE_DESCRIPTION: ok = readTextProperty(property, suite.description, error); break;
        case MX_AETE_ID: ok = readValue(property, suite.id, error); break;
        case MX_AETE_LEVEL: ok = readValue(property, suite.level, error); break;
        case MX_AETE_VERSION: ok = readValue(property, suite.version, error); break;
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

bool decodeTerminologyReference(const ResourceProperty& list, TerminologyReference& reference, std::string& error)
{
    std::vector<ResourceProperty> properties;
    if (!readNestedList(list, properties, error))
        return false;
    reference = TerminologyReference{};
    reference.resourceId = MX_RESOURCE_ID;
    for (const ResourceProperty& property : properties) {
        bool ok = true;
        switch (property.key) {
        case MX_TERMS_VERSION: ok = readValue(property, reference.version, error); break;
        case MX_TERMS_CLASS: ok = readValue(property, reference.classId, error); break;
        case MX_TERMS_EVENT: ok = readValue(property, reference.eventId, error); break;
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

bool decodeTerminology(std::span<const std::uint8_t> bytes, Terminology& terminology, std::string& error)
{
    std::vector<ResourceProperty> properties;
    if (!readPropertyList(bytes, properties, error))
        return false;
    terminology = Terminology{};
    for (const ResourceProperty& property : properties) {
        bool ok = true;
        switch (property.key) {
        case MX_AETE_VERSION: ok = readValue(property, terminology.version, error); break;
        case MX_AETE_LANGUAGE: ok = readValue(property, terminology.language, error); break;
        case MX_AETE_SCRIPT: ok = readValue(property, terminology.script, error); break;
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

bool decodePluginResource(std::span<const std::uint8_t> bytes, PluginResources& resources, std::string& error)
{
    std::vector<ResourceProperty> properties;
    if (!readPropertyList(bytes, properties, error))
        return false;
    resources = PluginResources{};
    bool hasKind = false;
    bool hasName = false;
    for (const ResourceProperty& property : properties) {
        bool ok = true;
        switch (property.key) {
        case MX_PROPERTY_KIND:
            ok = readValue(property, resources.kind, error);
            hasKind = ok;
            break;
        case MX_PROPERTY_NAME:
            ok = readTextProperty(property, resources.name, error);
            hasName = ok;
            break;
        case MX_PROPERTY_CATEGORY: ok = readTextProperty(property, resources.category, error); break;
        case MX_PROPERTY_VERSION: ok = readValue(property, resources.version, error); break;
        case MX_PROPERTY_ENTRY_X86: ok = readTextProperty(property, resources.entryPoint, error); break;
        case MX_PROPERTY_MODES:
            ok = readValue(property, resources.modes, error);
            resources.hasModes = ok;
            break;
        case MX_PROPERTY_ENABLE:
            ok = readTextProperty(property, resources.enableExpression, error);
            resources.hasEnableExpression = ok;
            break;
        case MX_PROPERTY_MAX_SIZE:
            if (property.data.size() != 8) {
                error = "property 'fxms' has " + std::to_string(property.data.size()) + " bytes instead of 8";
                ok = false;
                break;
            }
            if (std::vector<std::uint32_t> size; readValues(property, size)) {
                resources.maximumWidth = static_cast<std::int32_t>(size[0]);
                resources.maximumHeight = static_cast<std::int32_t>(size[1]);
                resources.hasMaximumSize = true;
            }
            break;
        case MX_PROPERTY_FLAGS: resources.flags.assign(property.data.begin(), property.data.end()); break;
        case MX_PROPERTY_CASE_INFO:
            if (property.data.size() != mxFilterCaseCount * sizeof(MxFilterCaseInfo)) {
                error = "property 'fici' has " + std::to_string(property.data.size()) + " bytes instead of " +
                        std::to_string(mxFilterCaseCount * sizeof(MxFilterCaseInfo));
                ok = false;
                break;
            }
            resources.caseInfo.resize(mxFilterCaseCount);
            for (std::size_t i = 0; i < mxFilterCaseCount; ++i) {
                const std::uint8_t* entry = property.data.data() + 4 * i;
                resources.caseInfo[i] = MxFilterCaseInfo{entry[0], entry[1], entry[2], entry[3]};
            }
            break;
        case MX_PROPERTY_TERMINOLOGY:
            ok = decodeTerminologyReference(property, resources.terminologyReference, error);
            resources.hasTerminologyReference = ok;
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
    if (!hasName || resources.name.empty()) {
        error = "the plug-in resource has no name";
        return false;
    }
    if (resources.entryPoint.empty()) {
        error = "the plug-in resource has no entry point";
        return false;
    }
    return true;
}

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
    if (directory->header.size < sizeof(MxResourceDirectory)) {
        error = "the resource directory is " + std::to_string(directory->header.size) + " bytes, less than its layout";
        return false;
    }
    if (directory->count > maximumResources) {
        error = "the resource directory claims " + std::to_string(directory->count) + " resources";
        return false;
    }
    if (directory->count > 0 && directory->resources == nullptr) {
        error = "the resource directory has no resource table";
        return false;
    }
    const std::span<const MxResource> table(directory->resources, directory->count);
    for (const MxResource& resource : table) {
        if (resource.length > maximumResourceBytes || (resource.length > 0 && resource.bytes == nullptr)) {
            error = "resource " + quotedFourCC(resource.type) + " " + std::to_string(resource.id) +
                    " has no bytes or too many";
            return false;
        }
    }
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
    const MxResource* plugin = find(MX_RESOURCE_PLUGIN, MX_RESOURCE_ID, true);
    if (plugin == nullptr) {
        error = "the module has no plug-in resource";
        return false;
    }
    if (!decodePluginResource(std::span<const std::uint8_t>(plugin->bytes, plugin->length), resources, error)) {
        error = "plug-in resource: " + error;
        return false;
    }
    const std::int32_t terminologyId =
        resources.hasTerminologyReference ? resources.terminologyReference.resourceId : MX_RESOURCE_ID;
    if (const MxResource* terms = find(MX_RESOURCE_TERMINOLOGY, terminologyId, false)) {
        if (!decodeTerminology(std::span<const std::uint8_t>(terms->bytes, terms->length), resources.terminology,
                               error)) {
            error = "terminology: " + error;
            return false;
        }
        resources.hasTerminology = true;
    }
    return true;
}

}  // namespace maridex::editor
