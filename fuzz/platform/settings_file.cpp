// Settings file text through the parser and back: what parses must write out and read back as
// the same entries, and any key and value cut from the input must survive a write and a read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/common/settings_file.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using maridex::platform::detail::formatSettings;
    using maridex::platform::detail::parseSettings;
    if (size > 64 * 1024)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const auto entries = parseSettings(text);
    for (const auto& entry : entries)
        require(!entry.first.empty());
    require(parseSettings(formatSettings(entries)) == entries);

    // The first byte says where the key ends and the value begins.
    if (size >= 2) {
        const std::size_t split = 1 + data[0] % (size - 1);
        const std::string key(text.substr(1, split));
        const std::string value(text.substr(1 + split));
        if (!key.empty()) {
            const maridex::platform::detail::SettingsEntries one = {{key, value}};
            require(parseSettings(formatSettings(one)) == one);
        }
    }
    return 0;
}
