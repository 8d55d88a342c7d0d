// The editor's canvas size event 'CnvS': a new width and height, each a unit float ('Wdth',
// 'Hght'), and where the old picture stays, by the enumerated anchors 'Hrzn' ('HrzL': 'Left',
// 'Cntr', 'Rght') and 'Vrtc' ('VrtL': 'Top ', 'Cntr', 'Bttm'). Sizes come in points ('#Rlt' or
// '#Pnt', 72 to the inch, turned into pixels with the document's resolution), pixels ('#Pxl') or
// percent of the present side ('#Prc'), rounded to the nearest pixel. A missing size keeps that
// side and a missing anchor centres. Rows and columns that the canvas gains are zeros, the
// background of this editor; those it loses are cut off.
#pragma once

#include <cstdint>
#include <string>

#include "editor/actions/descriptors.h"
#include "editor/files/document.h"

namespace maridex::editor {


enum class CanvasAnchor { start, centre, end };   // left or top, centre, right or bottom

struct CanvasSizeRequest {
    std::int32_t width = 0;
    std::int32_t height = 0;
    CanvasAnchor horizontal = CanvasAnchor::centre;
    CanvasAnchor vertical = CanvasAnchor::centre;
};

// Reads the event's descriptor (null: no change) against the document. Answers 0, or
// mxBadParameters with the problem for a value of the wrong type, an unknown unit or anchor, a
// resolution that is not positive, or a side that is not positive or does not fit a document.
std::int32_t readCanvasSize(const Descriptor* descriptor, const Document& document, CanvasSizeRequest& request,
                            std::string& problem);

// Gives the document the new canvas. Answers 0, mxBadParameters when the shape cannot be a
// document, or mxOutOfMemory; the document is unchanged on failure.
std::int32_t changeCanvasSize(Document& document, const CanvasSizeRequest& request, std::string& problem);

}  // namespace maridex::editor
