// The preview inside the main dialog: a child window of class "Orvik Maridex Preview" over the
// dialog's hidden placeholder, the two picture buffers that the filter renders into, and
// refreshPreview, which every change in the dialog ends in. The pictures themselves come from
// the filter through requestPreview (automation/filter_invocation.h); this decides when to ask
// and turns the answer into the bitmap that the window paints, centred on a grey background.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dialogs.h"

namespace maridex::ui {

struct MainDialog;

inline constexpr const char* previewWindowClassName = "Orvik Maridex Preview";

// The largest picture leaves this many pixels of the preview area free on every side.
inline constexpr std::int32_t previewMargin = 8;

struct PreviewWindow {
    platform::Window window = nullptr;
    platform::Bitmap bitmap = nullptr;  // the current record's picture, when it was delivered
    std::int32_t areaWidth = 0;         // the placeholder's size, pixels
    std::int32_t areaHeight = 0;
    bool busy = false;                  // a refresh runs further down the call chain
    bool again = false;                 // a refresh was asked for meanwhile
    std::vector<std::uint8_t> uncorrectedPixels;
    std::vector<std::uint8_t> correctedPixels;
};

// Registers the window class, with this module as its instance. Returns whether it can be used.
bool registerPreviewWindowClass();

// Creates the visible bordered preview window at `place` of the dialog and takes its size as
// the preview area.
void createPreviewWindow(MainDialog& dialog, platform::Rect place);

// Takes the dialog's fields, renews the picture when needed and shows the canvas fields again.
// A call while a refresh runs is served by exactly one more refresh after it. Failures are told
// with "ERROR: Could not generate preview" and leave the dialog usable.
void refreshPreview(MainDialog& dialog);

// One refresh without the guard; throws what the host's suites throw.
void renderPreview(MainDialog& dialog);

// Frees the buffers and the bitmap and forgets the records' pictures; the dialog calls it once
// it has ended.
void freePreviewBuffers(MainDialog& dialog);

// Where the picture of `pictureWidth` x `pictureHeight` goes in an area of the given size:
// centred, both divisions rounding down.
platform::Rect centredPlace(std::int32_t areaWidth, std::int32_t areaHeight, std::int32_t pictureWidth,
                            std::int32_t pictureHeight);

}  // namespace maridex::ui
