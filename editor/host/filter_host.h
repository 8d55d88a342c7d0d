// The filter protocol as the editor runs it: one application of a filter plug-in to a document.
//
// The editor checks that the plug-in is enabled for the document (its enable expression, else
// its modes, and its maximum size), then calls the plug-in's entry with the selectors in order:
// parameters (only when a dialog is wanted), prepare, start, continue until the plug-in answers
// empty rectangles, finish. The descriptor it is played with is handed in as a handle; the one it
// records at finish is taken back and returned.
//
// Pixels: the source document never changes during a run. The output goes to a copy of the
// document made at start, so samples that the plug-in does not write keep their values. Advance
// state hands out pointers straight into the document's interleaved buffer (input) and into the
// copy (output) when all planes are asked for; a subset of planes is copied into a buffer of its
// own and, for the output, copied back at the next advance state and at the end. The record says
// so (areasStayInPlace), and a plug-in may go on writing an all-plane output area while it asks
// for the next one. Colour channels that are not targeted keep their samples whatever the
// plug-in wrote. A rectangle that reaches outside the image is clipped to it, and the clipped
// rectangle is written back into the record; a rectangle whose bottom is above its top (or right
// left of its left) or a bad plane range is refused with mxBadParameters. On success the copy
// replaces the document's pixels; on any other result the document is left as it was.
//
// Coordinates: the editor offers the 32-bit fields (MxBigDocument) unless told not to; a plug-in
// that switches them on has every rectangle read and written there, otherwise in the 16-bit
// fields. Without the 32-bit fields a document above 32767 pixels on a side is refused.
//
// Image mode: the filter record and the document description give the deep mode for a 16-bit
// document (RGB48Mode for RGB), as the enable expression sees it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/actions/descriptors.h"
#include "editor/files/document.h"
#include "editor/host/host_services.h"
#include "editor/host/plugin_loader.h"

namespace maridex::editor {

struct TileSize {
    std::int32_t width;
    std::int32_t height;
};

// Suggested tiles: large output tiles keep the per-tile cost of the plug-in small; input tiles
// only align the source areas it asks for.
inline constexpr TileSize defaultOutputTile{1024, 1024};
inline constexpr TileSize defaultInputTile{256, 256};
inline constexpr std::int32_t largestTileSide = 32767;
inline constexpr std::int32_t largest16BitSide = 32767;

struct ProgressReport {
    std::int32_t done;
    std::int32_t total;
};

using ProgressCallback = void (*)(void* context, std::int32_t done, std::int32_t total);

struct FilterRunOptions {
    bool hasDescriptor = false;
    Descriptor descriptor;                          // played with, when hasDescriptor
    std::int16_t playInfo = mxDialogDontDisplay;    // mxDialogDisplay also runs the parameters selector
    TileSize outputTile = defaultOutputTile;        // each side 1 to 32767
    TileSize inputTile = defaultInputTile;
    bool offerBigDocument = true;
    bool offerWideResultCode = true;                // false: the record ends before resultCode, as an older host's
    const std::atomic<bool>* cancelRequested = nullptr;   // the abort test answers true once set
    ProgressCallback progress = nullptr;
    void* progressContext = nullptr;
    std::int64_t continueLimit = 100000;            // continue calls before the plug-in is taken as stuck
    void* platformData = nullptr;                   // the editor's window, handed to the plug-in
    // Zeroed pixels of the document's size made beforehand (while the document was read, say): the
    // output of a plug-in that writes whole areas, in place of a buffer made at its first output
    // area. When its areas hold every sample that goes into the document, the output becomes the
    // document's pixels and the pixels it replaces are left here, for the caller to give back when
    // it suits; otherwise the written areas are copied and this is left empty.
    std::vector<std::uint8_t>* spareOutput = nullptr;
};

struct FilterRunReport {
    std::int16_t result = 0;
    std::int32_t resultCode = 0;          // the plug-in's whole code, when its result word could not hold it
    std::string message;                  // the editor's own account of a refusal or failure
    std::vector<std::int16_t> selectors;  // in the order they were called
    std::vector<ProgressReport> progress;
    bool hasRecordedDescriptor = false;
    Descriptor recordedDescriptor;
    std::int16_t recordInfo = 0;
    std::int64_t advanceStateCalls = 0;
    std::int64_t abortTests = 0;
    std::int64_t continueCalls = 0;
    bool usedBigDocument = false;         // the plug-in switched the 32-bit fields on
    bool documentChanged = false;
    // Bookkeeping at the end of the run, beyond the plug-in's parameter block and data slot.
    std::size_t leakedHandles = 0;
    std::int64_t heldSuites = 0;          // acquired during the run and not released
    std::size_t openTokens = 0;           // descriptor tokens left open
};

// Why the plug-in cannot run on the document (enable expression, modes, maximum size), or empty.
std::string enableProblem(const LoadedPlugin& plugin, const Document& document);

// Whether the plug-in is enabled for a document of this mode and depth (expression or modes).
bool pluginEnabledFor(const LoadedPlugin& plugin, ImageMode mode, std::int32_t depth, std::string& problem);

// Applies a filter plug-in to the document. Returns the run's result (report.result): 0, the
// plug-in's code, or the editor's code when it refused the run or the run broke the protocol, in
// which case report.message says why.
std::int16_t runFilter(HostServices& services, LoadedPlugin& plugin, Document& document,
                       const FilterRunOptions& options, FilterRunReport& report);

// Runs the about selector of a filter or automation plug-in; what it shows goes through the
// platform's message sink. Returns the plug-in's result.
std::int32_t runAbout(HostServices& services, LoadedPlugin& plugin, void* platformData);

// Frees the parameter block and data slot that the editor keeps for a filter between runs.
void releasePluginState(HostServices& services, LoadedPlugin& plugin);

// A plug-in made from an entry point in this process, for tests: kind filter, the given name,
// category and event, no library.
LoadedPlugin makeFilterPlugin(MxFilterEntry entry, const std::string& name, MxFourCC event,
                              const std::string& category = {});

}  // namespace maridex::editor
