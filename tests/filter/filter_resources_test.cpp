// The filter's resources as the editor sees them: the exported directory, then the plug-in
// resource and the terminology decoded with the checked reader and compared with the values
// written out here in full.

#include "filter/filter_resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "host/resource_codec.h"

namespace maridex {
namespace {

using Properties = std::vector<ResourceProperty>;

// Unpacks a property whose data is itself a property list. A null pointer or a failed read is
// recorded as a test failure and execution goes on, so callers assert on the size or keys of the
// result before indexing into it.
Properties nestedList(const ResourceProperty* property)
{
    Properties properties;
    // The helpers that return a value use EXPECT, because the ASSERT macros return without a value
    // and compile only in void functions. That is why the pointer is tested again before it is
    // dereferenced.
    EXPECT_NE(property, nullptr);
    if (property != nullptr) {
        EXPECT_TRUE(readNestedList(*property, properties));
    }
    return properties;
}

// Copies the view into an owning string, so the result can be compared or kept without depending
// on the storage behind the property.
std::string textOf(const ResourceProperty& property)
{
    std::string_view text;
    EXPECT_TRUE(readText(property, text));
    return std::string(text);
}

// Reads the property as one 32-bit number. A failed read usually shows up as 0, and several
// expected values are 0 as well, so the EXPECT_TRUE on the reader is what tells an unreadable
// property from a real zero. The data length is printed to help with such a failure.
std::uint32_t valueOf(const ResourceProperty& property)
{
    std::uint32_t value = 0;
    EXPECT_TRUE(readValue(property, value)) << "length " << property.data.size();
    return value;
}

// Keeps order and duplicates, so one comparison with a literal list checks which keys are present,
// how many there are and where each stands. The tests rely on this when they address properties by
// position afterwards.
std::vector<MxFourCC> keysOf(const Properties& properties)
{
    std::vector<MxFourCC> keys;
    for (const ResourceProperty& property : properties)
        keys.push_back(property.key);
    return keys;
}

// Linear search that yields the first entry of the given type, or null when there is none. The
// pointer refers into the exported directory and is not owned by the caller. The directory itself
// must not be null, since it is dereferenced unchecked.
const MxResource* findResource(MxFourCC type)
{
    const MxResourceDirectory* directory = filterResources();
    for (std::uint32_t index = 0; index < directory->count; ++index) {
        if (directory->resources[index].type == type)
            return &directory->resources[index];
    }
    return nullptr;
}

// Finds a resource and decodes its top-level list. A missing resource fails the test here and
// gives an empty list, which the caller's ASSERT on the keys then stops at before any element is
// touched.
Properties decodeResource(MxFourCC type)
{
    Properties properties;
    const MxResource* resource = findResource(type);
    EXPECT_NE(resource, nullptr);
    if (resource != nullptr) {
        // The length counts bytes, and the span hands it to the reader as the limit of the data.
        EXPECT_TRUE(readPropertyList(std::span<const std::uint8_t>(resource->bytes, resource->length), properties));
    }
    return properties;
}

TEST(FilterResources, DirectoryHoldsThePluginResourceAndTheTerminology)
{
    const MxResourceDirectory* directory = filterResources();
    ASSERT_NE(directory, nullptr);
    // A second call must give the same pointer: callers see one directory, not a new one per call.
    EXPECT_EQ(directory, filterResources());
    EXPECT_EQ(directory->header.size, sizeof(MxResourceDirectory));
    EXPECT_EQ(directory->header.version, 1u);
    // Fatal on mismatch, because the next lines index entries 0 and 1 directly.
    ASSERT_EQ(directory->count, 2u);
    EXPECT_EQ(directory->resources[0].type, MX_FOURCC('P', 'i', 'P', 'L'));
    EXPECT_EQ(directory->resources[1].type, MX_FOURCC('a', 'e', 't', 'e'));
    for (std::uint32_t index = 0; index < directory->count; ++index) {
        EXPECT_EQ(directory->resources[index].id, 16000);
        EXPECT_NE(directory->resources[index].bytes, nullptr);
        // Each resource must end on a four-byte boundary.
        EXPECT_EQ(directory->resources[index].length % 4, 0u);
    }
}

// Checks the plug-in resource property by property, using the positions fixed by the key list. The
// supported modes are a mask with one bit per mode number: bits 1 and 3 to 9 give 2 + 8 + 16 + 32
// + 64 + 128 + 256 + 512 = 1018, which is 0x3FA, with bits 0 and 2 left clear.
TEST(FilterResources, PluginResourceDeclaresAHiddenFilter)
{
    const Properties plugin = decodeResource(MX_FOURCC('P', 'i', 'P', 'L'));
    ASSERT_EQ(keysOf(plugin), (std::vector<MxFourCC>{
                                  MX_FOURCC('k', 'i', 'n', 'd'), MX_FOURCC('n', 'a', 'm', 'e'),
                                  MX_FOURCC('c', 'a', 't', 'g'), MX_FOURCC('v', 'e', 'r', 's'),
                                  MX_FOURCC('w', 'x', '8', '6'), MX_FOURCC('m', 'o', 'd', 'e'),
                                  MX_FOURCC('h', 's', 't', 'm'), MX_FOURCC('e', 'n', 'b', 'l'),
                                  MX_FOURCC('f', 'x', 'm', 's'), MX_FOURCC('e', 'x', 'p', 'f'),
                                  MX_FOURCC('f', 'i', 'c', 'i'),
                              }));
    EXPECT_EQ(valueOf(plugin[0]), MX_FOURCC('8', 'B', 'F', 'M'));
    EXPECT_EQ(textOf(plugin[1]), "Orvik Maridex Filter...");
    EXPECT_EQ(textOf(plugin[2]), "**Hidden**");
    EXPECT_EQ(valueOf(plugin[3]), 0x00040000u);
    EXPECT_EQ(textOf(plugin[4]), "PluginMain");
    // Grayscale 1, RGB 3, CMYK 4, HSL 5, HSB 6, Multichannel 7, Duotone 8, Lab 9.
    EXPECT_EQ(valueOf(plugin[5]), 0x3FAu);

    // This property holds a list of its own, so it is decoded a second time and its keys are
    // asserted before use.
    const Properties terms = nestedList(&plugin[6]);
    ASSERT_EQ(keysOf(terms), (std::vector<MxFourCC>{MX_FOURCC('v', 'e', 'r', 's'), MX_FOURCC('c', 'l', 'a', 's'),
                                                    MX_FOURCC('e', 'v', 'n', 't'), MX_FOURCC('r', 's', 'i', 'd'),
                                                    MX_FOURCC('s', 'c', 'o', 'p')}));
    EXPECT_EQ(valueOf(terms[0]), 0u);
    // The same code must appear here as class and event and in the terminology as suite id, event
    // class and event id; the other test checks that side.
    EXPECT_EQ(valueOf(terms[1]), MX_FOURCC('M', 'd', 'x', 'F'));
    EXPECT_EQ(valueOf(terms[2]), MX_FOURCC('M', 'd', 'x', 'F'));
    // Matches the id that the directory test expects on both resources.
    EXPECT_EQ(valueOf(terms[3]), 16000u);
    EXPECT_EQ(textOf(terms[4]), "Orvik Maridex Filter");

    EXPECT_EQ(textOf(plugin[7]),
              "in (PSHOP_ImageMode, RGBMode, GrayScaleMode,CMYKMode, HSLMode, HSBMode, MultichannelMode,DuotoneMode, "
              "LabMode, RGB48Mode, Gray16Mode) ||PSHOP_ImageDepth == 16");

    // This property carries two numbers, so it is read as a sequence; comparing whole vectors also
    // checks that there are exactly two.
    std::vector<std::uint32_t> maximumSize;
    EXPECT_TRUE(readValues(plugin[8], maximumSize));
    EXPECT_EQ(maximumSize, (std::vector<std::uint32_t>{2000000, 2000000}));

    // Compared as raw bytes rather than through valueOf, which pins 0x80 to the first byte
    // whatever order a 32-bit read would use.
    const ResourceProperty& flags = plugin[9];
    EXPECT_EQ(std::vector<std::uint8_t>(flags.data.begin(), flags.data.end()),
              (std::vector<std::uint8_t>{0x80, 0x00, 0x00, 0x00}));

    // Every case: input and output as is; don't copy, layer masks, outside selection; no blank data.
    const ResourceProperty& cases = plugin[10];
    // Seven identical four-byte entries, 28 bytes in all. In 0x0D the bits 1, 4 and 8 are set, one
    // for each of the three options named above.
    std::vector<std::uint8_t> expectedCases;
    for (int index = 0; index < 7; ++index)
        expectedCases.insert(expectedCases.end(), {0x01, 0x01, 0x0D, 0x00});
    EXPECT_EQ(std::vector<std::uint8_t>(cases.data.begin(), cases.data.end()), expectedCases);
}

// One row of the parameter table, with the fields that each parameter's nested list must
// reproduce.
struct ExpectedParameter {
    const char* name;
    MxFourCC key;
    // Either a plain type such as 'doub' or 'long', or the id of an enumeration that the suite
    // defines further on.
    MxFourCC type;
    const char* description;
    std::uint32_t flags;
};

// Row order is part of the check: row n is compared with the nth parameter of the event. The two
// rows with an enumerated type are also the two with flags 0x2000, and their types 'orIT' and
// 'intT' must equal the enumeration ids checked at the end of the terminology test.
const ExpectedParameter expectedParameters[] = {
    {"k1", MX_FOURCC('p', 'a', 'K', '1'), MX_FOURCC('d', 'o', 'u', 'b'), "Lens parameter k1", 0x0000},
    {"k2", MX_FOURCC('p', 'a', 'K', '2'), MX_FOURCC('d', 'o', 'u', 'b'), "Lens parameter k2", 0x0000},
    {"k3", MX_FOURCC('p', 'a', 'K', '3'), MX_FOURCC('d', 'o', 'u', 'b'), "Lens parameter k3", 0x0000},
    {"p1", MX_FOURCC('p', 'a', 'P', '1'), MX_FOURCC('d', 'o', 'u', 'b'), "Lens parameter p1", 0x0000},
    {"p2", MX_FOURCC('p', 'a', 'P', '2'), MX_FOURCC('d', 'o', 'u', 'b'), "Lens parameter p2", 0x0000},
    {"X center", MX_FOURCC('p', 'a', 'X', 'C'), MX_FOURCC('d', 'o', 'u', 'b'), "X coordinate of lens center", 0x0000},
    {"Y center", MX_FOURCC('p', 'a', 'Y', 'C'), MX_FOURCC('d', 'o', 'u', 'b'), "Y coordinate of lens center", 0x0000},
    {"Fisheye radius", MX_FOURCC('p', 'a', 'F', 'R'), MX_FOURCC('d', 'o', 'u', 'b'),
     "Radius for fisheye correction (0.0 means off)", 0x0000},
    {"Scale", MX_FOURCC('s', 'c', 'a', 'F'), MX_FOURCC('d', 'o', 'u', 'b'), "Rescaling after correction", 0x0000},
    {"Canvas top expansion", MX_FOURCC('c', 'a', 'T', 'o'), MX_FOURCC('l', 'o', 'n', 'g'), "Expanding canvas to the top", 0x0000},
    {"Canvas bottom expansion", MX_FOURCC('c', 'a', 'B', 'o'), MX_FOURCC('l', 'o', 'n', 'g'), "Expanding canvas to the bottom", 0x0000},
    {"Canvas left expansion", MX_FOURCC('c', 'a', 'L', 'e'), MX_FOURCC('l', 'o', 'n', 'g'), "Expanding canvas to the left", 0x0000},
    {"Canvas right expansion", MX_FOURCC('c', 'a', 'R', 'i'), MX_FOURCC('l', 'o', 'n', 'g'), "Expanding canvas to the right", 0x0000},
    {"Image orientation", MX_FOURCC('o', 'r', 'I', 'M'), MX_FOURCC('o', 'r', 'I', 'T'), "The orientation of the image", 0x2000},
    {"Interpolation", MX_FOURCC('i', 'n', 't', 'M'), MX_FOURCC('i', 'n', 't', 'T'), "Interpolation Method", 0x2000},
};

// One member of an enumeration: displayed name, stored code and description.
struct ExpectedValue {
    const char* name;
    MxFourCC code;
    const char* description;
};

// Listed in resource order, since the members are matched by position.
const ExpectedValue expectedInterpolations[] = {
    {"Bilinear", MX_FOURCC('b', 'i', 'L', 'i'), "Bilinear interpolation"},
    {"Bicubic", MX_FOURCC('b', 'i', 'C', 'u'), "Bicubic interpolation"},
    {"Lanczos 6x6", MX_FOURCC('l', 'a', '0', '6'), "Lanczos interpolation 6x6"},
    {"Lanczos 8x8", MX_FOURCC('l', 'a', '0', '8'), "Lanczos interpolation 8x8"},
    {"Lanczos 12x12", MX_FOURCC('l', 'a', '1', '2'), "Lanczos interpolation 12x12"},
};

// Also matched by position: the four normal orientations first, then the four mirrored ones in the
// same order of sides.
const ExpectedValue expectedOrientations[] = {
    {"Top normal", MX_FOURCC('o', 'r', 'T', 'N'), "Top up normal image orienation"},
    {"Left normal", MX_FOURCC('o', 'r', 'L', 'N'), "Left up normal image orienation"},
    {"Bottom normal", MX_FOURCC('o', 'r', 'B', 'N'), "Bottom up normal image orienation"},
    {"Right normal", MX_FOURCC('o', 'r', 'R', 'N'), "Right up normal image orienation"},
    {"Top mirrored", MX_FOURCC('o', 'r', 'T', 'M'), "Top up mirrored image orienation"},
    {"Left mirrored", MX_FOURCC('o', 'r', 'L', 'M'), "Left up mirrored image orienation"},
    {"Bottom mirrored", MX_FOURCC('o', 'r', 'B', 'M'), "Bottom up mirrored image orienation"},
    {"Right mirrored", MX_FOURCC('o', 'r', 'R', 'M'), "Right up mirrored image orienation"},
};

// Checks one enumeration: its id comes first, followed by one 'enmv' list per member. The ASSERTs
// leave only this function, so after a mismatch here the calling test still goes on to its next
// statement.
void expectEnumeration(const ResourceProperty& property, MxFourCC id, std::span<const ExpectedValue> expected)
{
    const Properties enumeration = nestedList(&property);
    // The extra one is the id: five interpolations make 6 properties, eight orientations make 9.
    // The loop below indexes up to this size, so a mismatch has to stop here.
    ASSERT_EQ(enumeration.size(), 1 + expected.size());
    EXPECT_EQ(enumeration[0].key, MX_FOURCC('i', 'd', ' ', ' '));
    EXPECT_EQ(valueOf(enumeration[0]), id);
    for (std::size_t index = 0; index < expected.size(); ++index) {
        // Adds the member's name to any failure in this pass, since the assertions share the same
        // lines for every member.
        SCOPED_TRACE(expected[index].name);
        EXPECT_EQ(enumeration[1 + index].key, MX_FOURCC('e', 'n', 'm', 'v'));
        const Properties value = nestedList(&enumeration[1 + index]);
        ASSERT_EQ(keysOf(value), (std::vector<MxFourCC>{MX_FOURCC('n', 'a', 'm', 'e'), MX_FOURCC('c', 'o', 'd', 'e'),
                                                        MX_FOURCC('d', 'e', 's', 'c')}));
        // textOf returns a std::string, so this compares characters and not pointers.
        EXPECT_EQ(textOf(value[0]), expected[index].name);
        EXPECT_EQ(valueOf(value[1]), expected[index].code);
        EXPECT_EQ(textOf(value[2]), expected[index].description);
    }
}

// Walks the terminology from the outside in: top list, suite, event, parameters, then the two
// enumerations. Each level is decoded from a property of the level above, after that level's keys
// or size have been asserted.
TEST(FilterResources, TerminologyPublishesTheEventWithItsFifteenParameters)
{
    const Properties top = decodeResource(MX_FOURCC('a', 'e', 't', 'e'));
    ASSERT_EQ(keysOf(top), (std::vector<MxFourCC>{MX_FOURCC('v', 'e', 'r', 's'), MX_FOURCC('l', 'a', 'n', 'g'),
                                                  MX_FOURCC('s', 'c', 'r', 'p'), MX_FOURCC('s', 'u', 'i', 't')}));
    EXPECT_EQ(valueOf(top[0]), 0x00010000u);
    EXPECT_EQ(valueOf(top[1]), 0u);
    EXPECT_EQ(valueOf(top[2]), 0u);

    const Properties suite = nestedList(&top[3]);
    // The key 'enum' occurs twice, so only position tells the two enumerations apart.
    ASSERT_EQ(keysOf(suite), (std::vector<MxFourCC>{MX_FOURCC('n', 'a', 'm', 'e'), MX_FOURCC('d', 'e', 's', 'c'),
                                                    MX_FOURCC('i', 'd', ' ', ' '), MX_FOURCC('l', 'e', 'v', 'l'),
                                                    MX_FOURCC('v', 'e', 'r', 's'), MX_FOURCC('e', 'v', 'n', 't'),
                                                    MX_FOURCC('e', 'n', 'u', 'm'), MX_FOURCC('e', 'n', 'u', 'm')}));
    EXPECT_EQ(textOf(suite[0]), "Orvik");
    EXPECT_EQ(textOf(suite[1]), "Tool for correction of lens distortion");
    EXPECT_EQ(valueOf(suite[2]), MX_FOURCC('M', 'd', 'x', 'F'));
    EXPECT_EQ(valueOf(suite[3]), 1u);
    EXPECT_EQ(valueOf(suite[4]), 1u);

    const Properties event = nestedList(&suite[5]);
    // Six leading properties and fifteen parameters. The loop below runs over the table instead of
    // this number, so a row added to the table needs the 15 raised too, or the loop would index
    // past the end of the list.
    ASSERT_EQ(event.size(), 6u + 15u);
    // Only the first six keys are compared as a list; the repeated 'parm' keys are checked one at
    // a time in the loop.
    EXPECT_EQ(keysOf(Properties(event.begin(), event.begin() + 6)),
              (std::vector<MxFourCC>{MX_FOURCC('n', 'a', 'm', 'e'), MX_FOURCC('d', 'e', 's', 'c'),
                                     MX_FOURCC('c', 'l', 'a', 's'), MX_FOURCC('i', 'd', ' ', ' '),
                                     MX_FOURCC('r', 'p', 'l', 'y'), MX_FOURCC('d', 'p', 'r', 'm')}));
    EXPECT_EQ(textOf(event[0]), "Orvik Maridex Filter");
    EXPECT_EQ(textOf(event[1]), "Tool for correction of lens distortion");
    EXPECT_EQ(valueOf(event[2]), MX_FOURCC('M', 'd', 'x', 'F'));
    EXPECT_EQ(valueOf(event[3]), MX_FOURCC('M', 'd', 'x', 'F'));
    const Properties reply = nestedList(&event[4]);
    ASSERT_EQ(keysOf(reply), (std::vector<MxFourCC>{MX_FOURCC('t', 'y', 'p', 'e')}));
    EXPECT_EQ(valueOf(reply[0]), MX_FOURCC('n', 'u', 'l', 'l'));
    const Properties direct = nestedList(&event[5]);
    ASSERT_EQ(keysOf(direct), (std::vector<MxFourCC>{MX_FOURCC('t', 'y', 'p', 'e'), MX_FOURCC('f', 'l', 'a', 'g')}));
    EXPECT_EQ(valueOf(direct[0]), MX_FOURCC('#', 'I', 'm', 'R'));
    EXPECT_EQ(valueOf(direct[1]), 0xB000u);

    for (std::size_t index = 0; index < std::size(expectedParameters); ++index) {
        const ExpectedParameter& expected = expectedParameters[index];
        SCOPED_TRACE(expected.name);
        // Parameters start after the six leading properties: "Scale", row 8, is event[14], and the
        // last row, 14, is event[20].
        EXPECT_EQ(event[6 + index].key, MX_FOURCC('p', 'a', 'r', 'm'));
        const Properties parameter = nestedList(&event[6 + index]);
        ASSERT_EQ(keysOf(parameter), (std::vector<MxFourCC>{MX_FOURCC('n', 'a', 'm', 'e'), MX_FOURCC('k', 'e', 'y', ' '),
                                                            MX_FOURCC('t', 'y', 'p', 'e'), MX_FOURCC('d', 'e', 's', 'c'),
                                                            MX_FOURCC('f', 'l', 'a', 'g')}));
        EXPECT_EQ(textOf(parameter[0]), expected.name);
        EXPECT_EQ(valueOf(parameter[1]), expected.key);
        EXPECT_EQ(valueOf(parameter[2]), expected.type);
        EXPECT_EQ(textOf(parameter[3]), expected.description);
        EXPECT_EQ(valueOf(parameter[4]), expected.flags);
    }

    // The enumerations stand in the opposite order to the parameters that use them: interpolation
    // comes first here, while orientation comes first in the parameter table.
    expectEnumeration(suite[6], MX_FOURCC('i', 'n', 't', 'T'), expectedInterpolations);
    expectEnumeration(suite[7], MX_FOURCC('o', 'r', 'I', 'T'), expectedOrientations);
}

}  // namespace
}  // namespace maridex
