// The size limit of a replayed correction step. A step records a limit only when the user set
// one; older files hold the limit of the photograph they were recorded on. A replay without
// --size-limit keeps a recorded limit unless it would cut the photograph below its own size: the
// photograph then gets its own limit, as a direct run would, and a note says so.
#pragma once

#include <cstdint>
#include <string>

#include "editor/actions/descriptors.h"

namespace maridex::editor {

enum class SizeLimitChoice {
    recorded,   // as the step holds it
    automatic,  // --size-limit auto: the photograph's own
    given,      // --size-limit N
};

struct StepSizeLimit {
    SizeLimitChoice choice = SizeLimitChoice::recorded;
    std::int32_t value = 0;  // given: the limit in pixels
};

// The step's descriptor for a photograph of width x height. `note` receives a line for
// standard error when a limit below the photograph's longer side was dropped or is applied;
// otherwise it is emptied. Only the fit modes (and a step without a mode, which fits inside)
// look at the limit.
Descriptor stepDescriptorFor(const Descriptor& step, const StepSizeLimit& limit, std::int32_t width,
                             std::int32_t height, std::string& note);

}  // namespace maridex::editor
