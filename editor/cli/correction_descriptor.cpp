// The filter's descriptor built from the command line's correction options.

#include "editor/cli/correction_descriptor.h"

#include <cstdio>
#include <string>
#include <utility>

namespace maridex::editor {

namespace {

// The C library chooses how "%p" spells a null pointer: glibc gives "(nil)", other libraries a row
// of zeros. Printing one here yields the spelling that "%p" of the same library reads back, which
// a fixed string would not do everywhere.
std::string nullAddress()
{
    // A 64-bit pointer as "0x" and 16 digits needs 19 bytes with its terminator, so 32 leave room.
    char text[32];
    std::snprintf(text, sizeof text, "%p", static_cast<void*>(nullptr));
    return text;
}

}  // namespace

// Items are appended and nothing is cleared, so a second call on the same descriptor would add
// every key twice.
void addLensItems(Descriptor& descriptor, const CorrectionOptions& options)
{
    const auto add = [&](DescriptorItem item) { descriptor.items.push_back(std::move(item)); };
    add(floatItem(MX_KEY_K1, options.k1));
    add(floatItem(MX_KEY_K2, options.k2));
    add(floatItem(MX_KEY_K3, options.k3));
    add(floatItem(MX_KEY_P1, options.p1));
    add(floatItem(MX_KEY_P2, options.p2));
    add(floatItem(MX_KEY_CENTRE_X, options.centreX));
    add(floatItem(MX_KEY_CENTRE_Y, options.centreY));
    add(floatItem(MX_KEY_FISHEYE_RADIUS, options.fisheyeRadius));
    add(floatItem(MX_KEY_SCALE, options.scale));
    add(integerItem(MX_KEY_EXPAND_TOP, options.expandTop));
    add(integerItem(MX_KEY_EXPAND_BOTTOM, options.expandBottom));
    add(integerItem(MX_KEY_EXPAND_LEFT, options.expandLeft));
    add(integerItem(MX_KEY_EXPAND_RIGHT, options.expandRight));
}

Descriptor correctionDescriptor(const CorrectionOptions& options)
{
    Descriptor descriptor;
    addLensItems(descriptor, options);
    const auto add = [&](DescriptorItem item) { descriptor.items.push_back(std::move(item)); };
    add(enumeratedItem(MX_KEY_ORIENTATION, MX_ENUM_ORIENTATION, options.orientation));
    add(enumeratedItem(MX_KEY_INTERPOLATION, MX_ENUM_INTERPOLATION, options.interpolation));
    add(floatItem(MX_KEY_WIDTH_IN_UNITS, options.widthInUnits));
    add(integerItem(MX_KEY_CROSSHAIR, 0));
    // The address keys only ever carry addresses between plug-ins of one process; from the
    // command line they are always null.
    const std::string null = nullAddress();
    // MX_ADDRESS_KEYS expands to a list inside the braces, so a key added to the macro gets its
    // null item here without further change.
    for (const MxFourCC key : {MX_ADDRESS_KEYS})
        add(textItem(key, null));
    return descriptor;
}

}  // namespace maridex::editor
