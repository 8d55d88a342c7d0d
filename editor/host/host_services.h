// The services that the editor offers every plug-in call: handles, descriptors and the basic
// suite, with the fault plan that tests use to make them fail.
//
// The procedure tables of the interface carry no context, so a call reaches the services through
// the active host services of the calling thread, set for the length of each plug-in call by an
// ActiveHostServices scope. A call from any other thread (a plug-in's worker) finds none and
// fails safely.
#pragma once

#include "editor/suites/action_descriptor_suite.h"
#include "editor/suites/action_reference_suite.h"
#include "editor/suites/basic_suite.h"
#include "editor/suites/color_space_suite.h"
#include "editor/actions/descriptors.h"
#include "editor/host/faults.h"
#include "editor/host/handles.h"
#include "host/api/mx_basic_suite.h"
#include "host/api/mx_descriptors.h"
#include "host/api/mx_handles.h"

struct MxChannelPortRecord;

namespace maridex::editor {

struct Document;

struct HostServices {
    // The document that suites answer for (the target document); a filter run sets it to the
    // document it filters for its length.
    const Document* targetDocument = nullptr;
    // The ports of the target document's channels, one per plane, set with targetDocument: the
    // channel ports suite reads only through these.
    const MxChannelPortRecord* channelPorts = nullptr;
    std::size_t channelPortCount = 0;
    // Testing: the property suite hands out the EXIF block inside a JPEG stream instead of as the
    // source file gave it.
    bool exifAsJpegStream = false;
    HandleStore handles;
    DescriptorTokens descriptorTokens;
    ActionDescriptorStore actionDescriptors;
    ActionReferenceStore actionReferences;
    SuiteRegistry suites;
    FaultPlan faults;
    ColorConversionLog colorConversions;

    // Tables handed to plug-ins, filled by initialiseHostServices.
    MxHandleProcs handleProcs;
    MxReadDescriptorProcs readDescriptorProcs;
    MxWriteDescriptorProcs writeDescriptorProcs;
    MxBasicSuite basicSuite;
};

// Fills the procedure tables; call once before the services are handed out, and again to undo
// whatever a plug-in may have written into them.
void initialiseHostServices(HostServices& services);

// The services of the current plug-in call on this thread, or null.
HostServices* activeHostServices();

// Makes `services` active on this thread for its lifetime, restoring the previous ones after.
class ActiveHostServices {
public:
    explicit ActiveHostServices(HostServices& services);
    ~ActiveHostServices();
    ActiveHostServices(const ActiveHostServices&) = delete;
    ActiveHostServices& operator=(const ActiveHostServices&) = delete;

private:
    HostServices* previous_;
};

}  // namespace maridex::editor
