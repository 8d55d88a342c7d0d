// An XMP packet split for JPEG at a limit the input chooses, and joined again. A split must fit
// the limit, name its extension's digest and join back into the packet byte for byte; joining
// the input's two halves as a main packet and an extension must not fail in any other way.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "editor/files/extended_xmp.h"
#include "editor/files/md5.h"

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace maridex::editor;
    if (size < 2)
        return 0;
    // The first two bytes take the limit below the packet's size.
    const std::string packet(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::size_t cut = (std::size_t{data[0]} << 8 | data[1]) % (packet.size() + 1);
    const std::size_t limit = packet.size() - cut;
    detail::SplitXmp split;
    if (detail::splitXmp(packet, limit, split)) {
        if (split.main.size() > limit)
            fail("the main packet is larger than the limit");
        if (split.guid != detail::md5Hex({reinterpret_cast<const std::uint8_t*>(split.extension.data()),
                                         split.extension.size()}))
            fail("the GUID is not the extension's digest");
        if (split.main.find(split.guid) == std::string::npos)
            fail("the main packet does not name the extension");
        Metadata metadata;
        metadata.xmp.assign(split.main.begin(), split.main.end());
        for (const auto& segment : detail::extendedXmpSegments(split))
            metadata.extendedXmp.emplace_back(segment.begin() + sizeof "http://ns.adobe.com/xmp/extension/",
                                              segment.end());
        detail::joinExtendedXmp(metadata, limit);
        if (std::string_view(reinterpret_cast<const char*>(metadata.xmp.data()), metadata.xmp.size()) != packet ||
            !metadata.extendedXmp.empty())
            fail("the split does not join back into the packet");
    }
    // The halves as a main packet and one chunk of an extension.
    Metadata halves;
    halves.xmp.assign(packet.begin(), packet.begin() + static_cast<std::ptrdiff_t>(packet.size() / 2));
    std::vector<std::uint8_t> chunk(32, 'A');
    const std::size_t rest = packet.size() - packet.size() / 2;
    for (const int shift : {24, 16, 8, 0})
        chunk.push_back(static_cast<std::uint8_t>(rest >> shift));
    chunk.insert(chunk.end(), 4, 0);
    chunk.insert(chunk.end(), packet.begin() + static_cast<std::ptrdiff_t>(packet.size() / 2), packet.end());
    halves.extendedXmp.push_back(std::move(chunk));
    detail::joinExtendedXmp(halves, limit);
    return 0;
}
