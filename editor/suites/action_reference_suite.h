// The action reference suite: references that say which object an event or a query is about,
// made, filled and freed by plug-ins through MxActionReferenceSuite2.
//
// A reference is a list of forms (class, type, value), the first naming the object itself. Like
// descriptors, references cross as numbers that are never handed out twice; the editor looks
// every token up and refuses (and counts) one that was never made or is already freed.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "host/api/mx_suites.h"

namespace maridex::editor {


// A reference holds at most this many forms.
inline constexpr std::size_t actionReferenceFormLimit = 16;

struct ReferenceForm {
    MxFourCC desiredClass;
    MxFourCC type;
    MxFourCC value;
};

struct ActionReference {
    std::vector<ReferenceForm> forms;
};

struct ActionReferenceStore {
    std::unordered_map<MxReference, ActionReference> live;
    std::uintptr_t lastToken = 0;
    std::int64_t made = 0;
    std::int64_t freed = 0;
    std::int64_t unknownReferences = 0;   // calls with a token that is not live
};

// The reference behind a live token, or null (counted as unknown).
const ActionReference* findActionReference(ActionReferenceStore& store, MxReference token);

// Whether the reference names the target document: one form ('Dcmn', 'Ordn', 'Trgt').
bool isTargetDocumentReference(const ActionReference& reference);

// The suite's table; its procedures work on the store of the active host services. A put on a
// reference that already holds actionReferenceFormLimit forms answers mxBadParameters.
const MxActionReferenceSuite2& actionReferenceSuite();

}  // namespace maridex::editor
