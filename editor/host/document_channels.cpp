// Channel names and the parsing of a list of channels to target.

#include "editor/host/document_channels.h"

#include <charconv>
#include <vector>

namespace maridex::editor {

namespace {

// Names the planes of a document for users and turns a typed list of names or numbers into
// targeting flags. The lookup compares each word with what channelName returns, so a colour
// channel can be typed by the name it is shown under. targetChannels gathers its choices in a
// separate list and writes the document's flags only after the whole list is accepted, so a
// refused list leaves them as they were. Channels count from 0 inside and from 1 in text.
const char* colourChannelName(ImageMode mode, std::int32_t channel)
{
    static const char* const rgb[] = {"Red", "Green", "Blue"};
    static const char* const cmyk[] = {"Cyan", "Magenta", "Yellow", "Black"};
    static const char* const lab[] = {"Lightness", "a", "b"};
    static const char* const hsl[] = {"Hue", "Saturation", "Lightness"};
    static const char* const hsb[] = {"Hue", "Saturation", "Brightness"};
    if (channel < 0)
        return nullptr;
    switch (mode) {
    case ImageMode::rgb: return channel < 3 ? rgb[channel] : nullptr;
    case ImageMode::cmyk: return channel < 4 ? cmyk[channel] : nullptr;
    case ImageMode::lab: return channel < 3 ? lab[channel] : nullptr;
    case ImageMode::hsl: return channel < 3 ? hsl[channel] : nullptr;
    case ImageMode::hsb: return channel < 3 ? hsb[channel] : nullptr;
    case ImageMode::grey: return channel == 0 ? "Gray" : nullptr;
    case ImageMode::duotone: return channel == 0 ? "Duotone" : nullptr;
    default: return nullptr;
    }
}

// Maps only A to Z, so the result does not depend on the locale; other bytes pass unchanged.
std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The colour channel that `word` names, or -1.
std::int32_t findColourChannel(const Document& document, std::string_view word)
{
    std::int32_t number = 0;
    const auto [end, status] = std::from_chars(word.data(), word.data() + word.size(), number);
    // The whole word must parse to count as a number: with three colour channels "2" gives 1,
    // while "0" and "9" give -1 without a look at the names. "2x", or a number too large for 32
    // bits, is compared with the names instead.
    if (status == std::errc() && end == word.data() + word.size())
        return number >= 1 && number <= document.colourChannels ? number - 1 : -1;
    const std::string lower = lowerCase(word);
    for (std::int32_t channel = 0; channel < document.colourChannels; ++channel)
        if (lowerCase(channelName(document, channel)) == lower)
            return channel;
    return -1;
}

}  // namespace

std::string channelName(const Document& document, std::int32_t channel)
{
    if (channel < document.colourChannels) {
        if (const char* name = colourChannelName(document.mode, channel))
            return name;
        return "Channel " + std::to_string(channel + 1);
    }
    // Extra channels follow the colour channels, so with three colour channels index 4 gives 4 - 3
    // + 1, "Alpha 2".
    return "Alpha " + std::to_string(channel - document.colourChannels + 1);
}

bool hasComposite(ImageMode mode)
{
    return mode != ImageMode::multichannel;
}

bool targetChannels(Document& document, std::string_view list, std::string& error)
{
    std::vector<bool> chosen(static_cast<std::size_t>(document.colourChannels), false);
    bool any = false;
    while (true) {
        const std::size_t comma = list.find(',');
        // Without a comma the position is npos and substr takes the rest. Empty words, as in
        // "red,,blue" or after a final comma, are skipped.
        const std::string_view word = trimmed(list.substr(0, comma));
        if (!word.empty()) {
            const std::int32_t channel = findColourChannel(document, word);
            if (channel < 0) {
                std::string names;
                for (std::int32_t c = 0; c < document.colourChannels; ++c)
                    names += (c == 0 ? "" : ", ") + lowerCase(channelName(document, c));
                error = "the " + std::string(modeName(document.mode)) + " document has no colour channel '" +
                        std::string(word) + "' (" + names + ", or 1 to " + std::to_string(document.colourChannels) +
                        ")";
                return false;
            }
            chosen[static_cast<std::size_t>(channel)] = true;
            any = true;
        }
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    if (!any) {
        error = "the channel list names no channel";
        return false;
    }
    // Flags of another length start afresh as all false, extra channels included. With the right
    // length, only the colour channels are overwritten below.
    if (document.targeted.size() != static_cast<std::size_t>(document.planes()))
        document.targeted.assign(static_cast<std::size_t>(document.planes()), false);
    for (std::size_t channel = 0; channel < chosen.size(); ++channel)
        document.targeted[channel] = chosen[channel];
    return true;
}

}  // namespace maridex::editor
