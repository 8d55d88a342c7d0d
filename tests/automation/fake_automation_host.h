// A small host for the automation plug-in's run flow: the basic suite and the property, UI hooks,
// action descriptor, reference and control suites over one document of a given size and
// resolution. Every play is logged with a copy of its descriptor; 'CnvS' resizes the document as
// the editor does, and the filter's event either serves preview requests (clearing the flags of
// the records it is given, answering -128) or answers as a correction. Failures can be injected
// per operation, and descriptors, references and suites are counted so leaks show.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "editor/actions/descriptors.h"
#include "host/api/mx_automation.h"
#include "host/api/mx_events.h"
#include "host/records.h"
#include "tests/support/four_cc.h"

namespace maridex::automation::testing {

using editor::Descriptor;
using editor::DescriptorItem;

using maridex::test_support::fourCC;

// One record per call of play(), failed calls included. The descriptor is held by value, so a test
// can still read it after the plug-in has freed the one it played.
struct PlayedEvent {
    MxFourCC event;
    std::int32_t dialogOptions;
    Descriptor descriptor;
    std::int32_t width;   // the document after the play
    std::int32_t height;
};

struct FakeAutomationHost {
    // The document.
    std::int32_t width = 200;
    std::int32_t height = 100;
    // get() reports this value and play() converts 'CnvS' sizes with it. At 72 a size equals its
    // pixel count; at 144 a size of 100 becomes 200 pixels.
    double resolution = 72.0;
    // When false, get() still succeeds and hands back a descriptor, but one without the 'Rslt'
    // item.
    bool hasResolution = true;

    // Answers of operations, by name ("make", "putFloat", "get", "stringIdToTypeId", "CnvS",
    // "MdxF", "getPluginName", "referenceMake", ...): a code other than 0 makes it fail.
    std::map<std::string, std::int32_t> failures;
    std::int32_t correctionResult = 0;   // the filter's answer to a correction play
    std::set<std::string> missingSuites;
    // Only stringIdToTypeId looks at this; play() would still answer 'MdxF' for a caller that had
    // the code already.
    bool filterInstalled = true;

    std::vector<PlayedEvent> plays;
    // The name is added before the step's procedure runs and the result after it, so inside a
    // running step this list is longer than historyResults.
    std::vector<std::string> historySteps;
    std::vector<std::int32_t> historyResults;
    // Counts every descriptor made through create(): the plug-in's own, those returned by get()
    // and play(), and the one from giveDescriptor.
    std::int64_t liveDescriptors = 0;
    std::int64_t liveReferences = 0;
    // Goes up on each acquire and down on each release, for all suites together, so it shows that
    // one is still held but not which. suitesAcquired never goes down.
    std::int64_t heldSuites = 0;
    std::int64_t suitesAcquired = 0;

    MxBasicSuite basicSuite{};
    MxAutomationMessage message{};
    MxActionParameters actionParameters{};

    FakeAutomationHost()
    {
        // The suite functions are plain callbacks without a host argument and find their host
        // through this pointer, so only one host may be alive at a time.
        current() = this;
        initialiseRecord(basicSuite, MX_BASIC_SUITE_VERSION);
        basicSuite.acquireSuite = &acquireSuite;
        basicSuite.releaseSuite = &releaseSuite;
        basicSuite.isEqual = &isEqual;
        initialiseRecord(actionParameters, MX_ACTION_PARAMETERS_VERSION);
        initialiseRecord(message, MX_AUTOMATION_MESSAGE_VERSION);
        // The host's own address serves as the plug-in reference; getPluginName refuses any other.
        message.self = reinterpret_cast<MxPluginRef>(this);
        // The message points at members of this same object, so a copy would still refer to the
        // first host. That is why copying is deleted below.
        message.basicSuite = &basicSuite;
        message.actionParameters = &actionParameters;
    }
    ~FakeAutomationHost()
    {
        // The recorded descriptor belongs to the host until the end. Code that frees it earlier
        // must also clear or replace this pointer, otherwise it would be deleted twice.
        if (actionParameters.descriptor != nullptr)
            destroy(actionParameters.descriptor);
        // From here on host() has nothing to refer to, so no suite function may be called once the
        // host is gone.
        current() = nullptr;
    }
    FakeAutomationHost(const FakeAutomationHost&) = delete;
    FakeAutomationHost& operator=(const FakeAutomationHost&) = delete;

    // A descriptor the plug-in is given as its step's recorded one.
    void giveDescriptor(std::vector<DescriptorItem> items)
    {
        // Made through create(), so liveDescriptors already stands one higher before the plug-in
        // has run.
        actionParameters.descriptor = create();
        descriptorOf(actionParameters.descriptor)->items = std::move(items);
    }

    // Returns the live descriptor, not a copy: later changes to it show through the pointer, which
    // is valid only until the descriptor is freed. Null when the message carries none.
    const Descriptor* recorded() const
    {
        return actionParameters.descriptor ? descriptorOf(actionParameters.descriptor) : nullptr;
    }

    // Returns copies in the order of play, so the result stays valid when further plays make the
    // log grow.
    std::vector<PlayedEvent> playsOf(MxFourCC event) const
    {
        std::vector<PlayedEvent> found;
        for (const PlayedEvent& play : plays)
            if (play.event == event)
                found.push_back(play);
        return found;
    }

    // A static inside the function gives one slot for the whole program without a definition in a
    // source file. It is returned by reference so that the constructor and destructor can assign
    // it.
    static FakeAutomationHost*& current()
    {
        static FakeAutomationHost* host = nullptr;
        return host;
    }

    // A handle is simply the address of the Descriptor, so only handles that came from create()
    // may be passed here.
    static Descriptor* descriptorOf(MxDescriptor descriptor) { return reinterpret_cast<Descriptor*>(descriptor); }

    MxDescriptor create()
    {
        ++liveDescriptors;
        return reinterpret_cast<MxDescriptor>(new Descriptor);
    }

    void destroy(MxDescriptor descriptor)
    {
        --liveDescriptors;
        delete descriptorOf(descriptor);
    }

private:
    static FakeAutomationHost& host() { return *current(); }

    // Looks up the code injected for an operation; no entry and an entry of 0 both mean success.
    // Callers differ in when they ask: those that create or put do so before any work, while most
    // getters do so after filling their output.
    static std::int32_t failure(const char* operation)
    {
        const auto found = host().failures.find(operation);
        return found == host().failures.end() ? 0 : found->second;
    }

    // An item of another type counts as absent, so reading a float as an integer gives
    // mxMissingParameter, not a converted value.
    static const DescriptorItem* item(MxDescriptor descriptor, MxFourCC key, MxFourCC type)
    {
        const DescriptorItem* found = editor::findItem(*descriptorOf(descriptor), key);
        return found != nullptr && found->type == type ? found : nullptr;
    }

    // Shared by all the put functions. An injected failure returns before the descriptor is
    // touched, so the key keeps whatever it had.
    static std::int32_t put(MxDescriptor descriptor, const char* operation, DescriptorItem value)
    {
        if (const std::int32_t code = failure(operation))
            return code;
        editor::putItem(*descriptorOf(descriptor), std::move(value));
        return 0;
    }

    // Descriptor suite.
    static std::int32_t MX_CALL make(MxDescriptor* descriptor)
    {
        // On failure the output is left unwritten and nothing is counted, so the caller has no
        // descriptor to free.
        if (const std::int32_t code = failure("make"))
            return code;
        *descriptor = host().create();
        return 0;
    }
    static std::int32_t MX_CALL freeDescriptor(MxDescriptor descriptor)
    {
        host().destroy(descriptor);
        return 0;
    }
    static std::int32_t MX_CALL hasKey(MxDescriptor descriptor, MxFourCC key, std::uint8_t* has)
    {
        *has = editor::findItem(*descriptorOf(descriptor), key) != nullptr;
        // The answer is already written when a failure is reported, so a caller that ignores the
        // code still sees the true value.
        return failure("hasKey");
    }
    static std::int32_t MX_CALL putInteger(MxDescriptor d, MxFourCC key, std::int32_t value)
    {
        return put(d, "putInteger", editor::integerItem(key, value));
    }
    static std::int32_t MX_CALL putFloat(MxDescriptor d, MxFourCC key, double value)
    {
        return put(d, "putFloat", editor::floatItem(key, value));
    }
    static std::int32_t MX_CALL putUnitFloat(MxDescriptor d, MxFourCC key, MxFourCC unit, double value)
    {
        return put(d, "putUnitFloat", editor::unitFloatItem(key, unit, value));
    }
    static std::int32_t MX_CALL putString(MxDescriptor d, MxFourCC key, const char* value)
    {
        return put(d, "putString", editor::textItem(key, value));
    }
    static std::int32_t MX_CALL putEnumerated(MxDescriptor d, MxFourCC key, MxFourCC type, MxFourCC value)
    {
        return put(d, "putEnumerated", editor::enumeratedItem(key, type, value));
    }
    static std::int32_t MX_CALL getInteger(MxDescriptor d, MxFourCC key, std::int32_t* value)
    {
        // A missing item wins over an injected code: failures["getInteger"] shows only when the
        // key is present with the right type.
        const DescriptorItem* found = item(d, key, MX_TYPE_INTEGER);
        if (found == nullptr)
            return mxMissingParameter;
        *value = found->integer;
        return failure("getInteger");
    }
    static std::int32_t MX_CALL getFloat(MxDescriptor d, MxFourCC key, double* value)
    {
        const DescriptorItem* found = item(d, key, MX_TYPE_FLOAT);
        if (found == nullptr)
            return mxMissingParameter;
        *value = found->number;
        return failure("getFloat");
    }
    static std::int32_t MX_CALL getUnitFloat(MxDescriptor d, MxFourCC key, MxFourCC* unit, double* value)
    {
        const DescriptorItem* found = item(d, key, MX_TYPE_UNIT_FLOAT);
        if (found == nullptr)
            return mxMissingParameter;
        *unit = found->unit;
        *value = found->number;
        // Failures are not consulted here, so an entry for "getUnitFloat" has no effect.
        return 0;
    }
    static std::int32_t MX_CALL getString(MxDescriptor d, MxFourCC key, char* value, std::uint32_t capacity)
    {
        const DescriptorItem* found = item(d, key, MX_TYPE_TEXT);
        // With a capacity of 0 there is no room even for the terminator, so the call is refused.
        if (found == nullptr || capacity == 0)
            return mxMissingParameter;
        // Longer text is cut to capacity - 1 characters and always terminated: "abcdef" with a
        // capacity of 4 arrives as "abc", and the answer is still 0.
        std::snprintf(value, capacity, "%s", found->text.c_str());
        return 0;
    }
    static std::int32_t MX_CALL getEnumerated(MxDescriptor d, MxFourCC key, MxFourCC* type, MxFourCC* value)
    {
        const DescriptorItem* found = item(d, key, MX_TYPE_ENUMERATED);
        if (found == nullptr)
            return mxMissingParameter;
        *type = found->enumType;
        *value = found->enumValue;
        return failure("getEnumerated");
    }

    // Reference suite: a reference is a counted token.
    static std::int32_t MX_CALL referenceMake(MxReference* reference)
    {
        if (const std::int32_t code = failure("referenceMake"))
            return code;
        ++host().liveReferences;
        *reference = reinterpret_cast<MxReference>(new int(0));
        return 0;
    }
    static std::int32_t MX_CALL referenceFree(MxReference reference)
    {
        // The token is freed and the count lowered even when a failure is injected, so a failing
        // free does not look like a leak.
        --host().liveReferences;
        delete reinterpret_cast<int*>(reference);
        return failure("referenceFree");
    }
    static std::int32_t MX_CALL referencePutEnumerated(MxReference, MxFourCC desiredClass, MxFourCC type,
                                                       MxFourCC value)
    {
        // Only this one target is accepted. The reference does not store it and get() ignores the
        // reference it receives, so a wrong target can show up only here.
        if (desiredClass != fourCC("Dcmn") || type != fourCC("Ordn") || value != fourCC("Trgt"))
            return mxBadParameters;
        return failure("referencePutEnumerated");
    }

    // Control suite.
    static std::int32_t MX_CALL suspendHistory(MxReference, MxSuspendedProc proc, void* data, const char* name)
    {
        // An injected failure returns before the procedure runs and before a step is logged.
        if (const std::int32_t code = failure("suspendHistory"))
            return code;
        host().historySteps.push_back(name);
        const std::int32_t result = proc(data);
        host().historyResults.push_back(result);
        return result;
    }
    // On success the caller owns the new descriptor and must free it, or liveDescriptors stays
    // above 0. On failure *result is not written.
    static std::int32_t MX_CALL get(MxDescriptor* result, MxReference)
    {
        if (const std::int32_t code = failure("get"))
            return code;
        *result = host().create();
        if (host().hasResolution)
            descriptorOf(*result)->items.push_back(
                editor::unitFloatItem(fourCC("Rslt"), fourCC("#Rsl"), host().resolution));
        return 0;
    }
    static std::int32_t MX_CALL stringIdToTypeId(const char* text, MxFourCC* typeId)
    {
        // An unknown text and a filter that is not installed get the same answer, which play()
        // also gives for an event it does not know.
        if (!host().filterInstalled || std::strcmp(text, "Orvik Maridex Filter") != 0)
            return -1708;
        *typeId = fourCC("MdxF");
        return 0;
    }
    // Addresses travel through descriptors as text and are read back with "%p", which works
    // because host and plug-in share one process. A missing key or unreadable text gives null.
    static void* address(const Descriptor& descriptor, MxFourCC key)
    {
        const DescriptorItem* found = editor::findItem(descriptor, key);
        void* pointer = nullptr;
        if (found != nullptr && std::sscanf(found->text.c_str(), "%p", &pointer) != 1)
            pointer = nullptr;
        return pointer;
    }
    static std::int32_t MX_CALL play(MxDescriptor* result, MxFourCC event, MxDescriptor descriptor,
                                     std::int32_t dialogOptions)
    {
        FakeAutomationHost& self = host();
        const Descriptor& played = *descriptorOf(descriptor);
        std::int32_t answer = 0;
        if (event == fourCC("CnvS")) {
            answer = failure("CnvS");
            const DescriptorItem* newWidth = item(descriptor, fourCC("Wdth"), MX_TYPE_UNIT_FLOAT);
            const DescriptorItem* newHeight = item(descriptor, fourCC("Hght"), MX_TYPE_UNIT_FLOAT);
            // Both sizes are needed; with one missing the document keeps its size and the play
            // still succeeds.
            if (answer == 0 && newWidth && newHeight) {
                // Sizes count 72 to the inch: 36 at a resolution of 300 gives 36 * 300 / 72 = 150
                // pixels.
                self.width = static_cast<std::int32_t>(std::lround(newWidth->number * self.resolution / 72.0));
                self.height = static_cast<std::int32_t>(std::lround(newHeight->number * self.resolution / 72.0));
            }
        } else if (event == fourCC("MdxF")) {
            auto* uncorrected = static_cast<MxPreviewRequest*>(address(played, fourCC("prUn")));
            auto* corrected = static_cast<MxPreviewRequest*>(address(played, fourCC("prCo")));
            // Read before the records are touched, so after an injected failure both requests stay
            // pending.
            answer = failure("MdxF");
            if (answer == 0 && (uncorrected || corrected)) {
                if (uncorrected)
                    uncorrected->requested = 0;
                if (corrected)
                    corrected->requested = 0;
                // Serving a preview ends in a cancellation code by design, so no result descriptor
                // is made below and the caller must not take the code for a failure.
                answer = mxUserCancelled;
            } else if (answer == 0) {
                answer = self.correctionResult;
            }
        } else {
            answer = -1708;
        }
        // Logged after the resize, so the entry holds the new size, and whatever the answer was,
        // so tests can count failed plays too.
        self.plays.push_back({event, dialogOptions, played, self.width, self.height});
        // A result exists only after success and then belongs to the caller, who may pass null
        // when it wants none.
        if (answer == 0 && result != nullptr)
            *result = self.create();
        return answer;
    }

    // UI hooks and property suites.
    static std::int32_t MX_CALL getPluginName(MxPluginRef plugin, char* name, std::uint32_t capacity)
    {
        if (plugin != reinterpret_cast<MxPluginRef>(&host()))
            return mxBadParameters;
        if (const std::int32_t code = failure("getPluginName"))
            return code;
        std::snprintf(name, capacity, "%s", "Orvik Maridex...");
        return 0;
    }
    static std::int32_t MX_CALL getProperty(MxFourCC signature, MxFourCC key, std::int32_t, intptr_t* simple,
                                            MxHandle*)
    {
        if (signature != MX_PROPERTY_SIGNATURE || simple == nullptr)
            return mxBadParameters;
        // Reads the current size, so after a 'CnvS' play the plug-in sees the new one.
        if (key == MX_PROPERTY_DOCUMENT_WIDTH)
            *simple = host().width;
        else if (key == MX_PROPERTY_DOCUMENT_HEIGHT)
            *simple = host().height;
        else
            return mxBadParameters;
        return failure("getProperty");
    }

    static std::int32_t MX_CALL acquireSuite(const char* name, std::int32_t version, const void** suite)
    {
        // These tables are static because the plug-in keeps the pointers after this call returns.
        // They are filled by position, so the order must follow the members of each suite.
        static const MxActionDescriptorSuite2 descriptors = {
            make, freeDescriptor, hasKey, putInteger, putFloat, putUnitFloat, putString, putEnumerated,
            getInteger, getFloat, getUnitFloat, getString, getEnumerated,
        };
        static const MxActionReferenceSuite2 references = {referenceMake, referenceFree, referencePutEnumerated};
        static const MxActionControlSuite2 control = {suspendHistory, get, stringIdToTypeId, play};
        static const MxUIHooksSuite1 hooks = {getPluginName};
        static const MxPropertySuite1 properties = {getProperty};
        struct Offered {
            const char* name;
            std::int32_t version;
            const void* suite;
        };
        const Offered offered[] = {
            {MX_ACTION_DESCRIPTOR_SUITE_NAME, MX_ACTION_DESCRIPTOR_SUITE_VERSION, &descriptors},
            {MX_ACTION_REFERENCE_SUITE_NAME, MX_ACTION_REFERENCE_SUITE_VERSION, &references},
            {MX_ACTION_CONTROL_SUITE_NAME, MX_ACTION_CONTROL_SUITE_VERSION, &control},
            {MX_UI_HOOKS_SUITE_NAME, MX_UI_HOOKS_SUITE_VERSION, &hooks},
            {MX_PROPERTY_SUITE_NAME, MX_PROPERTY_SUITE_VERSION, &properties},
        };
        *suite = nullptr;
        for (const Offered& entry : offered) {
            // Name and version must both match exactly. A suite listed as missing gets the same
            // code as an unknown one, and *suite is then null.
            if (std::strcmp(entry.name, name) == 0 && entry.version == version &&
                host().missingSuites.count(name) == 0) {
                *suite = entry.suite;
                ++host().heldSuites;
                ++host().suitesAcquired;
                return 0;
            }
        }
        return MX_CODE_SUITE_UNAVAILABLE;
    }
    static std::int32_t MX_CALL releaseSuite(const char*, std::int32_t)
    {
        // The name is not checked, so one release too many takes the count below 0 and shows up in
        // a test that expects 0.
        --host().heldSuites;
        return 0;
    }
    static std::uint8_t MX_CALL isEqual(const char* first, const char* second)
    {
        return std::strcmp(first, second) == 0;
    }
};

}  // namespace maridex::automation::testing
