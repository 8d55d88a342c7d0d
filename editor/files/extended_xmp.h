// An XMP packet too large for one JPEG segment, written as JPEG files hold it: the main packet
// keeps what fits and names the extended part by its digest (xmpNote:HasExtendedXMP, the MD5 of
// the extended part in upper-case hexadecimal); the extended part, a packet of its own without
// the wrapper, holds the property elements moved out and goes into APP1 segments that each carry
// the extension's name, the digest, the extended part's full length and the chunk's offset.
//
// The property elements move from the packet's end backwards, as few as let the main packet fit,
// each with the text before it; the extended part has one rdf:Description for each description
// they left, with that description's about and namespaces. Reading puts them back where they
// were: when the main packet and the extended part read from a file are a split of ours
// (splitting the joined packet gives both again, byte for byte), the document holds the packet
// that was split, so that a TIFF or PNG file written from it holds the bytes it came from.
#pragma once

#include "editor/files/document.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace maridex::editor::detail {

struct SplitXmp {
    std::string main;
    std::string extension;
    std::string guid;  // the MD5 of the extension, 32 upper-case hexadecimal digits
};

// The split of `packet` whose main packet is at most `mainLimit` bytes. False, with `split`
// unchanged, when the packet fits as it is, is not RDF/XML as this reads it, already names an
// extended part, or does not fit with every property element moved out.
bool splitXmp(std::string_view packet, std::size_t mainLimit, SplitXmp& split);

// The APP1 payloads that carry the extension, each with its name.
std::vector<std::vector<std::uint8_t>> extendedXmpSegments(const SplitXmp& split);

// When metadata.xmp and the extended segments read with it (after the name) are a split of ours
// at `mainLimit`, replaces the packet with the one that was split and clears the segments;
// otherwise changes nothing.
void joinExtendedXmp(Metadata& metadata, std::size_t mainLimit);

} // namespace maridex::editor::detail
