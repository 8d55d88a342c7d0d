// Buffers, bitmap and painting of the preview. The records (automation/automation_state.h) point
// into the two buffers held here for the length of one dialog; the filter fills them during a
// play, and a delivered picture is copied into a bitmap that the window paints centred.

#include "ui/preview_window.h"

#include <algorithm>
#include <cstddef>

#include "automation/automation_messages.h"
#include "automation/filter_invocation.h"
#include "ui/main_dialog.h"
#include "host/api/mx_events.h"

namespace maridex::ui {

using automation::PreviewState;

namespace {

constexpr const char* previewFailedMessage = "ERROR: Could not generate preview";

// Any object of this module names it as the window class's instance.
const char moduleAnchor = 0;

std::int32_t halfRoundingDown(std::int64_t value)
{
    const std::int64_t half = value >= 0 ? value / 2 : -((-value + 1) / 2);
    return static_cast<std::int32_t>(half);
}

void paintPreview(void* context, platform::Window, platform::Painter& painter)
{
    const auto& dialog = *static_cast<const MainDialog*>(context);
    const PreviewWindow& preview = dialog.preview;
    const MxPreviewRequest* current = dialog.state.preview.current;
    if (preview.bitmap == nullptr || current == nullptr)
        return;
    const platform::Rect place = centredPlace(preview.areaWidth, preview.areaHeight, current->width, current->height);
    painter.drawBitmap(preview.bitmap, place.x, place.y, place.width, place.height);
}

// A new pair of buffers for the largest preview; both records want a picture, none is on screen,
// and the next request also fetches the camera facts.
void allocateBuffers(MainDialog& dialog)
{
    PreviewWindow& preview = dialog.preview;
    PreviewState& records = dialog.state.preview;
    const std::int32_t largestWidth = std::max(0, preview.areaWidth - 2 * previewMargin);
    const std::int32_t largestHeight = std::max(0, preview.areaHeight - 2 * previewMargin);
    const std::size_t bytes =
        static_cast<std::size_t>(automation::previewRowBytes(largestWidth)) * static_cast<std::size_t>(largestHeight);
    preview.uncorrectedPixels.assign(bytes, 0);
    preview.correctedPixels.assign(bytes, 0);

    records.largestWidth = largestWidth;
    records.largestHeight = largestHeight;
    for (MxPreviewRequest* record : {&records.uncorrected, &records.corrected}) {
        record->requested = 1;
        record->rowBytes = 0;
    }
    records.uncorrected.pixels = preview.uncorrectedPixels.data();
    records.corrected.pixels = preview.correctedPixels.data();
    records.current = nullptr;
    records.exifWanted = true;
    // The cache may hold the values of an earlier dialog on another document: the canvas fit and
    // the corrected picture are worked out afresh.
    records.cache.valid = false;
}

// Whether the record describes a picture that lies inside its own buffer.
bool pictureInBuffer(const MxPreviewRequest& record, const std::vector<std::uint8_t>& buffer)
{
    if (record.pixels != buffer.data() || record.width <= 0 || record.height <= 0)
        return false;
    const std::int64_t rowBytes = record.rowBytes;
    if (rowBytes < std::int64_t{record.width} * 3)
        return false;
    return static_cast<std::uint64_t>(rowBytes) * static_cast<std::uint64_t>(record.height) <= buffer.size();
}

void makeBitmap(MainDialog& dialog)
{
    PreviewWindow& preview = dialog.preview;
    const PreviewState& records = dialog.state.preview;
    const MxPreviewRequest* current = records.current;
    if (current == nullptr || current->requested)
        return;
    const std::vector<std::uint8_t>& buffer =
        current == &records.corrected ? preview.correctedPixels : preview.uncorrectedPixels;
    if (!pictureInBuffer(*current, buffer))
        return;
    preview.bitmap = platform::createBitmap(current->width, current->height, current->pixels,
                                            static_cast<std::size_t>(current->rowBytes));
}

void discardBitmap(PreviewWindow& preview)
{
    if (preview.bitmap != nullptr)
        platform::destroyBitmap(preview.bitmap);
    preview.bitmap = nullptr;
}

}  // namespace

platform::Rect centredPlace(std::int32_t areaWidth, std::int32_t areaHeight, std::int32_t pictureWidth,
                            std::int32_t pictureHeight)
{
    return {halfRoundingDown(std::int64_t{areaWidth} - pictureWidth),
            halfRoundingDown(std::int64_t{areaHeight} - pictureHeight), pictureWidth, pictureHeight};
}

bool registerPreviewWindowClass()
{
    const platform::WindowClass windowClass = {previewWindowClassName, platform::moduleContaining(&moduleAnchor),
                                               &paintPreview};
    return platform::registerWindowClass(windowClass);
}

void createPreviewWindow(MainDialog& dialog, platform::Rect place)
{
    PreviewWindow& preview = dialog.preview;
    preview.areaWidth = std::max(0, place.width);
    preview.areaHeight = std::max(0, place.height);
    preview.window = platform::createChildWindow(dialog.window, previewWindowClassName, place, true, &dialog);
}

void refreshPreview(MainDialog& dialog)
{
    PreviewWindow& preview = dialog.preview;
    if (preview.busy) {
        preview.again = true;
        return;
    }
    for (;;) {
        preview.busy = true;
        bool failed = false;
        try {
            renderPreview(dialog);
        } catch (...) {
            failed = true;
        }
        // One message for one failed refresh, whether it threw or the host answered with a code.
        if (failed || dialog.state.runStatus != 0)
            automation::automationMessages.show("%s", previewFailedMessage);
        dialog.state.runStatus = 0;
        preview.busy = false;
        if (!preview.again)
            return;
        preview.again = false;
    }
}

void renderPreview(MainDialog& dialog)
{
    automation::AutomationState& state = dialog.state;
    PreviewWindow& preview = dialog.preview;
    const bool showCorrected = platform::isControlChecked(dialog.window, control::corrected);
    if (state.preview.current == nullptr)
        allocateBuffers(dialog);
    readDialogFields(dialog);

    if (automation::requestPreview(state, showCorrected)) {
        discardBitmap(preview);
        makeBitmap(dialog);
        platform::invalidateWindow(preview.window, true);
    }

    const double limit = state.parameters->sizeLimit;
    dialog.widthOverLimit = !(state.fittedWidth > 0.0) || state.fittedWidth > limit;
    dialog.heightOverLimit = !(state.fittedHeight > 0.0) || state.fittedHeight > limit;
    showCanvasFields(dialog);
}

void freePreviewBuffers(MainDialog& dialog)
{
    PreviewWindow& preview = dialog.preview;
    PreviewState& records = dialog.state.preview;
    discardBitmap(preview);
    records.uncorrected.pixels = nullptr;
    records.corrected.pixels = nullptr;
    records.current = nullptr;
    preview.uncorrectedPixels = {};
    preview.correctedPixels = {};
}

}  // namespace maridex::ui
