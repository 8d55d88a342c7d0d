// The channels of a document as users and plug-ins name them, and choosing which of them are
// targeted: the channels a filter is to change and the preview is to show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "editor/files/document.h"

namespace maridex::editor {

// "Red", "Cyan", "Lightness", "Gray", ... for colour channels of the modes that name them,
// "Channel N" for the others (multichannel), and "Alpha N" for extra channels; N counts from 1.
std::string channelName(const Document& document, std::int32_t channel);

// Whether the mode has a composite image made of its colour channels (all but multichannel).
bool hasComposite(ImageMode mode);

// Targets exactly the colour channels that `list` names, comma-separated: a channel's name in any
// case ("red", "Green") or its number from 1. Extra channels keep their flags. False with the
// reason when a name is unknown, a number is out of range or the list names no channel.
bool targetChannels(Document& document, std::string_view list, std::string& error);

}  // namespace maridex::editor
