// The action reference suite's procedures over the active host services' reference store.

#include "editor/suites/action_reference_suite.h"

#include <new>

#include "editor/host/host_services.h"
#include "host/api/mx_events.h"

namespace maridex::editor {

namespace {

std::int32_t MX_CALL procMake(MxReference* reference)
{
    HostServices* services = activeHostServices();
    if (services == nullptr || reference == nullptr)
        return mxBadParameters;
    ActionReferenceStore& store = services->actionReferences;
    if (store.lastToken == UINTPTR_MAX)
        return mxOutOfMemory;
    try {
        const auto token = reinterpret_cast<MxReference>(store.lastToken + 1);
        store.live.emplace(token, ActionReference{});
        ++store.lastToken;
        ++store.made;
        *reference = token;
    } catch (const std::bad_alloc&) {
        return mxOutOfMemory;
    }
    return mxNoError;
}

std::int32_t MX_CALL procFree(MxReference reference)
{
    HostServices* services = activeHostServices();
    if (services == nullptr)
        return mxBadParameters;
    ActionReferenceStore& store = services->actionReferences;
    if (store.live.erase(reference) == 0) {
        ++store.unknownReferences;
        return mxBadParameters;
    }
    ++store.freed;
    return mxNoError;
}

std::int32_t MX_CALL procPutEnumerated(MxReference reference, MxFourCC desiredClass, MxFourCC type, MxFourCC value)
{
    HostServices* services = activeHostServices();
    if (services == nullptr)
        return mxBadParameters;
    ActionReferenceStore& store = services->actionReferences;
    const auto found = store.live.find(reference);
    if (found == store.live.end()) {
        ++store.unknownReferences;
        return mxBadParameters;
    }
    std::vector<ReferenceForm>& forms = found->second.forms;
    if (forms.size() >= actionReferenceFormLimit)
        return mxBadParameters;
    try {
        forms.push_back(ReferenceForm{desiredClass, type, value});
    } catch (const std::bad_alloc&) {
        return mxOutOfMemory;
    }
    return mxNoError;
}

constexpr MxActionReferenceSuite2 suite = {procMake, procFree, procPutEnumerated};

}  // namespace

const ActionReference* findActionReference(ActionReferenceStore& store, MxReference token)
{
    const auto found = store.live.find(token);
    if (found == store.live.end()) {
        ++store.unknownReferences;
        return nullptr;
    }
    return &found->second;
}

bool isTargetDocumentReference(const ActionReference& reference)
{
    return reference.forms.size() == 1 && reference.forms[0].desiredClass == MX_CLASS_DOCUMENT &&
           reference.forms[0].type == MX_REFERENCE_ORDINAL && reference.forms[0].value == MX_ORDINAL_TARGET;
}

const MxActionReferenceSuite2& actionReferenceSuite()
{
    return suite;
}

}  // namespace maridex::editor
