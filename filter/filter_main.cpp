// The filter's entry point: sets up the parameter block and the data record in the editor's
// handles, dispatches the selectors, and turns every failure into the 16-bit result word (and a
// 32-bit host code, whole, into the record's result code).
//
// Per call the entry keeps the record, the data slot, the result pointer and the basic suite;
// nothing else is global. The filter is hidden: the automation plug-in or a recorded action
// plays its event with a descriptor.

#include <cstddef>
#include <cstdint>
#include <new>

#include "engine/correction_driver.h"
#include "filter/filter_data.h"
#include "filter/filter_messages.h"
#include "filter/filter_parameters.h"
#include "filter/filter_resources.h"
#include "filter/filter_services.h"
#include "host/api/mx_filter.h"
#include "host/api/mx_resources.h"
#include "host/records.h"
#include "host/suite_cache.h"
#include "platform/platform.h"

namespace maridex {

namespace {

// Receives the editor's selector calls and turns them into filter work. PluginMain fills the
// global call state, answers the about selector itself and passes the others to filterCall, which
// locks the parameter block and the data record, dispatches, and unlocks both. The start selector
// does the main work: it reads the parameters, hands out camera facts if asked, and then serves
// previews or runs the correction. Both blocks live in handles between calls, while pointers to
// them are good only within one call.
struct CallState {
    MxFilterRecord* record = nullptr;
    intptr_t* data = nullptr;
    std::int16_t* result = nullptr;
    SuiteCache suites;
};

CallState call;

constexpr const char* menuMessage = "This plugin shall be executed from the FILE/Automation menu.";

void showAboutBox()
{
    filterMessages.show("Orvik Maridex Filter 1.3.7\n\nCorrects the geometric distortion of photographic lenses.\n"
                        "Start it from File > Automate > Orvik Maridex...");
}

void startSelector(FilterParameters& parameters, FilterData& data)
{
    MxFilterRecord* record = call.record;
    resetParameters(parameters);
    data.showMenuMessage = 1;
    data.exifData = nullptr;

    bool showMenu = true;
    readParameters(record, parameters, showMenu, call.result);
    data.showMenuMessage = showMenu ? 1 : 0;
    if (*call.result != 0)
        return;

    // Camera facts first; a play that carries only camera pointers goes on to correct.
    if (parameters.exifMake) {
        serveExifFacts(record, parameters, data, call.suites, call.result);
        if (*call.result != 0)
            return;
    }

    if (data.showMenuMessage) {
        filterMessages.show("%s", menuMessage);
        data.showMenuMessage = 0;
    }

    if (parameters.correctedPreview || parameters.uncorrectedPreview) {
        servePreviewRequests(record, parameters, call.suites, call.result);
        if (*call.result == 0)
            *call.result = mxUserCancelled;
        return;
    }

    CorrectionRun run{};
    run.record = record;
    run.result = call.result;
    run.interpolation = parameters.interpolation;
    run.expandTop = parameters.expandTop;
    run.expandBottom = parameters.expandBottom;
    run.expandLeft = parameters.expandLeft;
    run.expandRight = parameters.expandRight;
    run.lens = &parameters.lens;
    run.resampler = &data.resampler;
    run.processorCount = platform::processorCount();
    runCorrection(run);
    if (run.reachesNoSource) {
        const LensParameters& lens = parameters.lens;
        filterMessages.show("No pixel of the corrected image comes from the photograph with these parameters "
                            "(k1=%g k2=%g k3=%g p1=%g p2=%g xc=%g yc=%g scale=%g fisheye radius=%g); "
                            "the image would be black, so nothing was changed.",
                            lens.k1, lens.k2, lens.k3, lens.p1, lens.p2, lens.xc, lens.yc, lens.scale,
                            lens.fisheyeRadius);
    }
}

void clearRectangles(MxFilterRecord* record)
{
    record->inRect = {};
    record->outRect = {};
    record->maskRect = {};
    // filterCall announced 32-bit coordinates under the same condition, so these rectangles have
    // to be emptied as well.
    if (recordUsable(record->bigDocument, MX_BIG_DOCUMENT_VERSION)) {
        record->bigDocument->inRect32 = {};
        record->bigDocument->outRect32 = {};
        record->bigDocument->maskRect32 = {};
    }
}

void dispatch(std::int16_t selector, FilterParameters& parameters, FilterData& data)
{
    MxFilterRecord* record = call.record;
    switch (selector) {
    case mxFilterSelectorParameters:
        data.showMenuMessage = 1;
        break;
    case mxFilterSelectorPrepare:
        record->bufferSpace = 0;
        record->maxSpace = 0;
        break;
    case mxFilterSelectorStart:
        startSelector(parameters, data);
        break;
    case mxFilterSelectorContinue:
        clearRectangles(record);
        break;
    case mxFilterSelectorFinish:
        writeParameters(record, parameters, call.result);
        break;
    default:
        break;
    }
}

// Locks a persistent block, allocating it first when the slot holds none. Null on failure.
void* lockBlock(const MxHandleProcs* procs, MxHandle& handle, std::int32_t size)
{
    // handle is a reference to the caller's variable: a new block is stored there at once and
    // stays there even when the lock below fails.
    if (!handle)
        handle = procs->newHandle(size);
    if (!handle)
        return nullptr;
    // Only grows a block; a larger one keeps its size.
    if (procs->getSize(handle) < size && procs->setSize(handle, size) != 0)
        return nullptr;
    return procs->lock(handle, 1);
}

void filterCall(std::int16_t selector)
{
    MxFilterRecord* record = call.record;
    // A host whose record ends before resultCode is served; the wide code then stays in its word.
    if (!recordUsableUpTo(record, MX_FILTER_RECORD_VERSION, offsetof(MxFilterRecord, resultCode)) ||
        !recordUsable(record->handleProcs, MX_HANDLE_PROCS_VERSION)) {
        *call.result = mxBadParameters;
        return;
    }
    const bool takesWideCode = recordCovers(record, offsetof(MxFilterRecord, resultCode) + sizeof record->resultCode);
    if (takesWideCode)
        record->resultCode = 0;
    filterMessages.setOwner(record->platformData);
    setBasicSuite(call.suites, record->basicSuite);
    if (recordUsable(record->bigDocument, MX_BIG_DOCUMENT_VERSION))
        record->bigDocument->pluginUsing32BitCoordinates = 1;

    const MxHandleProcs* procs = record->handleProcs;
    MxHandle dataHandle = reinterpret_cast<MxHandle>(*call.data);
    void* parameterBlock = lockBlock(procs, record->parameters, sizeof(FilterParameters));
    void* dataBlock = parameterBlock ? lockBlock(procs, dataHandle, sizeof(FilterData)) : nullptr;
    *call.data = reinterpret_cast<intptr_t>(dataHandle);
    if (!parameterBlock || !dataBlock) {
        *call.result = mxOutOfMemory;
        if (parameterBlock)
            procs->unlock(record->parameters);
        return;
    }

    try {
        dispatch(selector, *static_cast<FilterParameters*>(parameterBlock), *static_cast<FilterData*>(dataBlock));
    } catch (const HostCode& code) {
        *call.result = resultWordOf(code.code);
        if (codeIsWide(code.code) && takesWideCode)
            record->resultCode = code.code;
    } catch (const std::bad_alloc&) {
        *call.result = mxOutOfMemory;
    } catch (...) {
        *call.result = mxBadParameters;
    }
    // Whatever happened, nothing acquired in this call stays held or cached for the next.
    releaseSuites(call.suites);

    procs->unlock(dataHandle);
    procs->unlock(record->parameters);
}

}  // namespace

}  // namespace maridex

MX_EXPORT void MX_CALL PluginMain(std::int16_t selector, void* record, intptr_t* data, std::int16_t* result)
{
    using namespace maridex;
    if (!result)
        return;
    call.result = result;
    call.data = data;
    call.record = nullptr;

    if (selector == mxFilterSelectorAbout) {
        auto* about = static_cast<MxAboutRecord*>(record);
        if (!recordUsable(about, MX_ABOUT_RECORD_VERSION))
            return;
        filterMessages.setOwner(about->platformData);
        setBasicSuite(call.suites, about->basicSuite);
        showAboutBox();
        return;
    }
    if (!data) {
        *result = mxBadParameters;
        return;
    }
    call.record = static_cast<MxFilterRecord*>(record);
    filterCall(selector);
}

MX_EXPORT const MxResourceDirectory* MX_CALL MaridexPluginResources(void)
{
    return maridex::filterResources();
}
