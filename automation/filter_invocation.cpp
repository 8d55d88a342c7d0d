// The sending side of the filter's event. A play's descriptor carries, in this order: the three
// camera fact addresses, the interpolation, the two preview addresses, the crosshair switch, the
// lens, the orientation, the four expansions and the width in units.

#include "automation/filter_invocation.h"

#include <cstdio>

#include "automation/automation_messages.h"
#include "host/api/mx_events.h"

namespace maridex::automation {

namespace {

// Fills one descriptor and keeps the first failure: status refers to the caller's run status, and
// once that holds an error the remaining puts do nothing. The caller can thus write a long list
// without a check after each line.
struct FilterDescriptorWriter {
    const MxActionDescriptorSuite2& suite;
    MxDescriptor descriptor;
    std::int32_t& status;

    void address(MxFourCC key, const void* pointer)
    {
        // The address travels as text, which means something only to a receiver in the same
        // process. The form %p gives depends on the C library; 16 hex digits, a prefix and the
        // terminator fit in 32 characters.
        char text[32];
        std::snprintf(text, sizeof text, "%p", pointer);
        if (status == mxNoError)
            status = suite.putString(descriptor, key, text);
    }

    void floating(MxFourCC key, double value)
    {
        if (status == mxNoError)
            status = suite.putFloat(descriptor, key, value);
    }

    void integer(MxFourCC key, std::int32_t value)
    {
        if (status == mxNoError)
            status = suite.putInteger(descriptor, key, value);
    }

    void enumerated(MxFourCC key, MxFourCC type, MxFourCC value)
    {
        if (status == mxNoError)
            status = suite.putEnumerated(descriptor, key, type, value);
    }
};

}  // namespace

// Both suites are acquired before a descriptor exists, so an exception there leaves nothing to
// free. Later failures fall through the status checks to the frees at the end. The canvas counts
// arrive as left, right, top, bottom but are stored as top, bottom, left, right; all are plain
// integers, so a mix-up would compile silently.
void playFilter(AutomationState& state, bool withCorrected, bool isRequest, std::int32_t left, std::int32_t right,
                std::int32_t top, std::int32_t bottom)
{
    const auto& descriptors = *acquire<MxActionDescriptorSuite2>(state.suites, MX_ACTION_DESCRIPTOR_SUITE_NAME,
                                                                 MX_ACTION_DESCRIPTOR_SUITE_VERSION);
    const auto& control = *acquire<MxActionControlSuite2>(state.suites, MX_ACTION_CONTROL_SUITE_NAME,
                                                          MX_ACTION_CONTROL_SUITE_VERSION);
    const AutomationParameters& parameters = *state.parameters;
    const LensParameters& lens = parameters.lens;
    PreviewState& preview = state.preview;
    std::int32_t& status = state.runStatus;

    MxDescriptor descriptor = nullptr;
    MxDescriptor result = nullptr;
    status = descriptors.make(&descriptor);
    // Success with a null descriptor counts as out of memory, so the steps below need to test only
    // the status.
    if (status == mxNoError && descriptor == nullptr)
        status = mxOutOfMemory;

    if (status == mxNoError) {
        FilterDescriptorWriter put{descriptors, descriptor, status};
        // The facts are asked for until one request succeeds; requestPreview then clears
        // exifWanted.
        const bool exif = isRequest && preview.exifWanted;
        put.address(MX_KEY_EXIF_MAKE, exif ? preview.exifFacts.make : nullptr);
        put.address(MX_KEY_EXIF_MODEL, exif ? preview.exifFacts.model : nullptr);
        put.address(MX_KEY_EXIF_FOCAL_LENGTH, exif ? &preview.exifFacts.focalLength : nullptr);
        put.enumerated(MX_KEY_INTERPOLATION, MX_ENUM_INTERPOLATION,
                       isRequest ? MX_INTERPOLATION_BICUBIC : interpolationCode(parameters.interpolation));
        put.address(MX_KEY_UNCORRECTED_PREVIEW, isRequest ? &preview.uncorrected : nullptr);
        put.address(MX_KEY_CORRECTED_PREVIEW, isRequest && withCorrected ? &preview.corrected : nullptr);
        put.integer(MX_KEY_CROSSHAIR, parameters.crosshair);
        put.floating(MX_KEY_K1, lens.k1);
        put.floating(MX_KEY_K2, lens.k2);
        put.floating(MX_KEY_K3, lens.k3);
        put.floating(MX_KEY_P1, lens.p1);
        put.floating(MX_KEY_P2, lens.p2);
        put.floating(MX_KEY_CENTRE_X, lens.xc);
        put.floating(MX_KEY_CENTRE_Y, lens.yc);
        put.floating(MX_KEY_FISHEYE_RADIUS, lens.fisheyeRadius);
        put.floating(MX_KEY_SCALE, lens.scale);
        put.enumerated(MX_KEY_ORIENTATION, MX_ENUM_ORIENTATION, orientationCode(lens.orientation));
        put.integer(MX_KEY_EXPAND_TOP, top);
        put.integer(MX_KEY_EXPAND_BOTTOM, bottom);
        put.integer(MX_KEY_EXPAND_LEFT, left);
        put.integer(MX_KEY_EXPAND_RIGHT, right);
        put.floating(MX_KEY_WIDTH_IN_UNITS, lens.widthInUnits);
    }

    MxFourCC event = 0;
    if (status == mxNoError) {
        status = control.stringIdToTypeId(MX_FILTER_SCOPE, &event);
        if (status != mxNoError)
            automationMessages.show("%s", filterNotFoundMessage);
    }

    if (status == mxNoError) {
        status = control.play(&result, event, descriptor, mxPlayDialogDontDisplay);
        // This test must come first: a cancel becomes success only for a request. For a correction
        // it stays in runStatus without a message, while other errors are also shown.
        if (isRequest && status == mxUserCancelled)
            status = mxNoError;  // the filter served the request and left the document alone
        else if (status != mxNoError && status != mxUserCancelled)
            automationMessages.show("%s", filterFailedMessage);
    }

    // Reached on success and failure alike. The frees leave status untouched, so the first error
    // survives them.
    if (result != nullptr)
        descriptors.free(result);
    if (descriptor != nullptr)
        descriptors.free(descriptor);
}

std::int32_t previewRowBytes(std::int32_t width)
{
    // Adding 31 bits and cutting down to whole groups of four bytes rounds up: width 5 gives 151 /
    // 8 = 18, then 16, for 15 bytes of pixels. Width 4 gives 127 / 8 = 15, then 12, with no
    // padding. The product is 64-bit because width * 24 can exceed 32 bits.
    const std::int64_t bytes = (std::int64_t{width} * 24 + 31) / 8;
    return static_cast<std::int32_t>(bytes / 4 * 4);
}

bool requestPreview(AutomationState& state, bool showCorrected)
{
    AutomationParameters& parameters = *state.parameters;
    PreviewState& preview = state.preview;
    // The check overwrites its cache, so a change is reported only once. The requested flag
    // carries it further: if the uncorrected picture is shown now, a later call for the corrected
    // one still asks the filter. The expansions are renewed here because the corrected size below
    // is built from them.
    if (!parametersUnchanged(state)) {
        preview.corrected.requested = 1;
        computeCanvasExpansion(state);
    }

    MxPreviewRequest& wanted = showCorrected ? preview.corrected : preview.uncorrected;
    std::int64_t width = parameters.lens.width;
    std::int64_t height = parameters.lens.height;
    if (showCorrected) {
        width += std::int64_t{parameters.expandLeft} + parameters.expandRight;
        height += std::int64_t{parameters.expandTop} + parameters.expandBottom;
    }

    // Compared before the pointer moves: switching records changes the screen even when the stored
    // picture can be reused.
    const bool changed = preview.current != &wanted;
    preview.current = &wanted;
    if (!wanted.requested)
        return changed;
    if (width <= 0 || height <= 0)
        return true;

    // Keeps the aspect ratio; a small document is enlarged.
    const double scaleX = static_cast<double>(preview.largestWidth) / static_cast<double>(width);
    const double scaleY = static_cast<double>(preview.largestHeight) / static_cast<double>(height);
    // The smaller ratio makes both sides fit: 6000 x 4000 within 300 x 300 gives 0.05 and 0.075,
    // so 0.05 and a picture of 300 x 200. The added 0.5 makes the later truncating cast round to
    // nearest.
    const double scale = scaleX < scaleY ? scaleX : scaleY;
    const double pictureWidth = static_cast<double>(width) * scale + 0.5;
    const double pictureHeight = static_cast<double>(height) * scale + 0.5;
    // The negated form also rejects NaN. A very flat document can end here: 10000 x 10 within 300
    // x 300 gives a height of 0.3 + 0.5, below one pixel. The upper bound keeps the casts within
    // 32 bits.
    if (!(pictureWidth >= 1.0 && pictureHeight >= 1.0 && pictureWidth < 2147483647.0 &&
          pictureHeight < 2147483647.0))
        return true;
    wanted.width = static_cast<std::int32_t>(pictureWidth);
    wanted.height = static_cast<std::int32_t>(pictureHeight);
    // Taken from the rounded width, and set before the play because the filter receives this
    // record's address.
    wanted.rowBytes = previewRowBytes(wanted.width);

    playFilter(state, showCorrected, true, parameters.expandLeft, parameters.expandRight, parameters.expandTop,
               parameters.expandBottom);
    if (state.runStatus == mxNoError)
        preview.exifWanted = false;
    // True even when the play failed; the caller learns of that from runStatus.
    return true;
}

bool parametersUnchanged(AutomationState& state)
{
    const AutomationParameters& parameters = *state.parameters;
    const LensParameters& lens = parameters.lens;
    ParameterCache& cache = state.preview.cache;
    const bool custom = parameters.expandMode == expandCustom;

    bool same = cache.valid;
    // Once a difference is found the comparison is skipped but the assignment is not. Returning
    // early instead would leave old values in the cache and report the same change again.
    const auto compare = [&same](auto& cached, auto present) {
        same = same && cached == present;
        cached = present;
    };
    compare(cache.scale, lens.scale);
    compare(cache.k1, lens.k1);
    compare(cache.k2, lens.k2);
    compare(cache.k3, lens.k3);
    compare(cache.p1, lens.p1);
    compare(cache.p2, lens.p2);
    compare(cache.xc, lens.xc);
    compare(cache.yc, lens.yc);
    compare(cache.fisheyeRadius, lens.fisheyeRadius);
    compare(cache.orientation, lens.orientation);
    // In the other modes requestPreview recomputes the expansions after this check, so comparing
    // them would report its own results as a change on the next call. Switching to Custom is still
    // noticed through expandMode.
    if (custom) {
        compare(cache.expandTop, parameters.expandTop);
        compare(cache.expandBottom, parameters.expandBottom);
        compare(cache.expandLeft, parameters.expandLeft);
        compare(cache.expandRight, parameters.expandRight);
    }
    compare(cache.expandMode, parameters.expandMode);
    compare(cache.sizeLimit, parameters.sizeLimit);
    compare(cache.crosshair, parameters.crosshair);
    cache.valid = true;
    return same;
}

}  // namespace maridex::automation
