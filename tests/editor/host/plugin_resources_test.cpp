// Decoding of plug-in resources: a complete resource as a plug-in builds it, then the same bytes
// broken in every way a table can name, each of which must be refused with a message (and, under
// the address sanitizer, without reading a byte outside them).

#include "editor/host/plugin_resources.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/resource_codec.h"

namespace maridex::editor {
namespace {

// Builds plug-in and terminology resources in memory with a ResourceWriter, then feeds them to the
// decoders whole, damaged or cut off. PluginParts chooses what pluginResource writes, so most
// refusals come from one changed part, while putWord damages bytes that are already finished. The
// bytes of the two builders also back the tables handed to readResourceDirectory, which has to
// check its header and table before it reaches a resource. A refusal counts only when the decoder
// returns false and its message names the trouble.
constexpr MxFourCC event = MX_FOURCC('M', 'd', 'x', 'F');
constexpr const char* expression = "in (PSHOP_ImageMode, RGBMode) || PSHOP_ImageDepth == 16";

// The defaults describe a resource that decodes, so a test changes just the field it is about. A
// false flag leaves the whole property out, whereas the other fields change the data or its length
// while the property stays present.
struct PluginParts {
    bool kind = true;
    bool name = true;
    bool entry = true;
    // Empty means "write the ordinary filter kind", so an empty vector cannot stand for a kind
    // without data. It is ignored when `kind` is false.
    std::vector<std::uint8_t> kindBytes;   // when set, the kind's data as given
    std::string nameText = "Test Filter...";
    std::vector<std::uint32_t> maximumSize = {2000000, 2000000};
    std::size_t caseBytes = 28;
};

// With default parts this writes eleven top-level properties; the five terminology entries belong
// to the nested list and are counted there. Tests below depend on this order: the kind comes
// first, so its length is the word at byte 12.
std::vector<std::uint8_t> pluginResource(const PluginParts& parts = {})
{
    ResourceWriter writer;
    if (parts.kind && parts.kindBytes.empty())
        addFourCC(writer, MX_PROPERTY_KIND, MX_KIND_FILTER);
    else if (parts.kind)
        addBytes(writer, MX_PROPERTY_KIND, parts.kindBytes);
    if (parts.name)
        addText(writer, MX_PROPERTY_NAME, parts.nameText);
    addText(writer, MX_PROPERTY_CATEGORY, hiddenCategory);
    addValue(writer, MX_PROPERTY_VERSION, 4u << 16 | 2u);
    if (parts.entry)
        addText(writer, MX_PROPERTY_ENTRY_X86, "PluginMain");
    addValue(writer, MX_PROPERTY_MODES, 1u << mxModeRGB | 1u << mxModeLab);
    beginList(writer, MX_PROPERTY_TERMINOLOGY);
    addValue(writer, MX_TERMS_VERSION, 0);
    addFourCC(writer, MX_TERMS_CLASS, event);
    addFourCC(writer, MX_TERMS_EVENT, event);
    addValue(writer, MX_TERMS_RESOURCE, 16000);
    addText(writer, MX_TERMS_SCOPE, "Test Filter");
    endList(writer);
    addText(writer, MX_PROPERTY_ENABLE, expression);
    addValues(writer, MX_PROPERTY_MAX_SIZE, parts.maximumSize);
    // Raw bytes rather than a word, so the decoded flags must come back in this same order.
    const std::uint8_t flags[] = {0x80, 0, 0, 0};
    addBytes(writer, MX_PROPERTY_FLAGS, flags);
    // Parentheses matter here: they make caseBytes elements of value 1, where braces would make a
    // list of two elements.
    const std::vector<std::uint8_t> cases(parts.caseBytes, 1);
    addBytes(writer, MX_PROPERTY_CASE_INFO, cases);
    return finishResource(writer);
}

// Nesting follows the order of the beginList and endList calls: a suite holds one event and one
// enumeration, and the event holds a reply, a direct parameter and two parameters. Each endList
// closes the innermost open list, so a missing or extra one would move what follows to another
// level.
std::vector<std::uint8_t> terminologyResource()
{
    ResourceWriter writer;
    addValue(writer, MX_AETE_VERSION, 1u << 16);
    addValue(writer, MX_AETE_LANGUAGE, 0);
    addValue(writer, MX_AETE_SCRIPT, 0);
    beginList(writer, MX_AETE_SUITE);
    addText(writer, MX_AETE_NAME, "Suite");
    addText(writer, MX_AETE_DESCRIPTION, "A suite");
    addFourCC(writer, MX_AETE_ID, event);
    addValue(writer, MX_AETE_LEVEL, 1);
    addValue(writer, MX_AETE_VERSION, 1);
    beginList(writer, MX_AETE_EVENT);
    addText(writer, MX_AETE_NAME, "Test Filter");
    addFourCC(writer, MX_AETE_CLASS, event);
    addFourCC(writer, MX_AETE_ID, event);
    beginList(writer, MX_AETE_REPLY);
    addFourCC(writer, MX_AETE_TYPE, MX_FOURCC('n', 'u', 'l', 'l'));
    endList(writer);
    beginList(writer, MX_AETE_DIRECT_PARAMETER);
    addFourCC(writer, MX_AETE_TYPE, MX_FOURCC('#', 'I', 'm', 'R'));
    addValue(writer, MX_AETE_FLAGS, 0xB000);
    endList(writer);
    for (const MxFourCC key : {MX_FOURCC('p', 'a', 'K', '1'), MX_FOURCC('i', 'n', 't', 'M')}) {
        beginList(writer, MX_AETE_PARAMETER);
        addText(writer, MX_AETE_NAME, "parameter");
        addFourCC(writer, MX_AETE_KEY, key);
        addFourCC(writer, MX_AETE_TYPE, MX_FOURCC('d', 'o', 'u', 'b'));
        addValue(writer, MX_AETE_FLAGS, 0x2000);
        endList(writer);
    }
    endList(writer);
    beginList(writer, MX_AETE_ENUMERATION);
    addFourCC(writer, MX_AETE_ID, MX_FOURCC('i', 'n', 't', 'T'));
    beginList(writer, MX_AETE_ENUMERATED_VALUE);
    addText(writer, MX_AETE_NAME, "Bilinear");
    addFourCC(writer, MX_AETE_CODE, MX_FOURCC('b', 'i', 'L', 'i'));
    endList(writer);
    endList(writer);
    endList(writer);
    return finishResource(writer);
}

// Overwrites four bytes in place, lowest byte first, so 1000 (0x3E8) becomes E8 03 00 00. The
// vector does not grow; the caller must keep offset + 3 inside it.
void putWord(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(word >> (8 * i));
}

TEST(PluginResources, ACompleteResourceDecodes)
{
    PluginResources resources;
    std::string error;
    ASSERT_TRUE(decodePluginResource(pluginResource(), resources, error)) << error;
    EXPECT_EQ(resources.kind, MX_KIND_FILTER);
    EXPECT_EQ(resources.name, "Test Filter...");
    EXPECT_EQ(resources.category, hiddenCategory);
    EXPECT_EQ(resources.version, 4u << 16 | 2u);
    EXPECT_EQ(resources.entryPoint, "PluginMain");
    EXPECT_TRUE(resources.hasModes);
    EXPECT_EQ(resources.modes, 1u << mxModeRGB | 1u << mxModeLab);
    EXPECT_EQ(resources.enableExpression, expression);
    EXPECT_EQ(resources.maximumWidth, 2000000);
    EXPECT_EQ(resources.flags, (std::vector<std::uint8_t>{0x80, 0, 0, 0}));
    // The 28 bytes written by default decode to 7 values of four bytes each.
    EXPECT_EQ(resources.caseInfo.size(), 7u);
    ASSERT_TRUE(resources.hasTerminologyReference);
    EXPECT_EQ(resources.terminologyReference.eventId, event);
    EXPECT_EQ(resources.terminologyReference.scope, "Test Filter");

    Terminology terminology;
    ASSERT_TRUE(decodeTerminology(terminologyResource(), terminology, error)) << error;
    EXPECT_EQ(terminology.version, 1u << 16);
    // ASSERT rather than EXPECT, because the lines after it index into the vector and must not run
    // when it is empty.
    ASSERT_EQ(terminology.suites.size(), 1u);
    ASSERT_EQ(terminology.suites[0].events.size(), 1u);
    const TerminologyEvent& played = terminology.suites[0].events[0];
    EXPECT_EQ(played.eventId, event);
    EXPECT_EQ(played.replyType, MX_FOURCC('n', 'u', 'l', 'l'));
    EXPECT_EQ(played.directParameterFlags, 0xB000u);
    ASSERT_EQ(played.parameters.size(), 2u);
    EXPECT_EQ(played.parameters[1].key, MX_FOURCC('i', 'n', 't', 'M'));
    ASSERT_EQ(terminology.suites[0].enumerations.size(), 1u);
    EXPECT_EQ(terminology.suites[0].enumerations[0].values[0].code, MX_FOURCC('b', 'i', 'L', 'i'));
}

// One damaged resource and a piece of the message its refusal must contain. The bytes are a
// function so that each row makes its own copy and leaves the shared valid resource unchanged.
struct Corruption {
    const char* name;
    std::function<std::vector<std::uint8_t>()> bytes;
    const char* message;
};

TEST(PluginResources, BrokenResourcesAreRefusedWithWhatIsWrong)
{
    const std::vector<std::uint8_t> valid = pluginResource();
    const Corruption cases[] = {
        {"empty", [] { return std::vector<std::uint8_t>{}; }, "has no count"},
        {"count beyond the bytes",
         [&] {
             auto bytes = valid;
             putWord(bytes, 0, 0xFFFFFFFFu);
             return bytes;
         },
         "claims 4294967295 properties"},
        {"count one too many",
         [&] {
             auto bytes = valid;
             // Only the lowest byte of the count is read, which is enough for a count below 256.
             // Here 11 becomes 12, so the decoder looks for a twelfth property where the bytes
             // have already ended.
             putWord(bytes, 0, bytes[0] + 1u);
             return bytes;
         },
         "cut short"},
        {"length beyond the bytes",
         [&] {
             auto bytes = valid;
             // The count takes bytes 0 to 3 and the property's header bytes 4 to 15, with the
             // length as its last word. A length this close to the 32-bit limit would wrap round
             // if it were simply added to an offset.
             putWord(bytes, 12, 0xFFFFFFF0u);  // the first property's length
             return bytes;
         },
         "claims 4294967280 bytes"},
        {"bytes left over",
         [&] {
             auto bytes = valid;
             // The count at the start stays as it was, so all the announced properties still
             // decode and only the end check can notice these bytes.
             bytes.insert(bytes.end(), {0, 0, 0, 0});
             return bytes;
         },
         "left over"},
        {"kind of three bytes", [] { PluginParts parts; parts.kindBytes = {'8', 'B', 'F'}; return pluginResource(parts); },
         "'kind' has 3 bytes instead of 4"},
        {"no kind", [] { PluginParts parts; parts.kind = false; return pluginResource(parts); }, "has no kind"},
        {"no name", [] { PluginParts parts; parts.name = false; return pluginResource(parts); }, "has no name"},
        {"no entry point", [] { PluginParts parts; parts.entry = false; return pluginResource(parts); },
         "no entry point"},
        {"zero byte in the name",
         [] { PluginParts parts; parts.nameText = std::string("Test\0Filter", 11); return pluginResource(parts); },
         "holds a zero byte"},
        {"maximum size of one value", [] { PluginParts parts; parts.maximumSize = {5}; return pluginResource(parts); },
         "'fxms' has 4 bytes instead of 8"},
        {"case info one byte short", [] { PluginParts parts; parts.caseBytes = 27; return pluginResource(parts); },
         "'fici' has 27 bytes instead of 28"},
        {"nested list count beyond its property",
         [&] {
             auto bytes = valid;
             // The terminology reference's own count: find its property and break the word after
             // its header.
             for (std::size_t offset = 4; offset + 16 <= bytes.size(); offset += 4) {
                 // The highest byte is widened before its shift, since a value of 0x80 or more
                 // moved up by 24 bits does not fit in a signed int.
                 const std::uint32_t key = bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
                                           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
                 // The search compares every fourth byte position instead of walking from header
                 // to header, so it relies on properties starting at multiples of four. The loop's
                 // bound of offset + 16 keeps the word written below inside the vector.
                 if (key == MX_PROPERTY_TERMINOLOGY) {
                     // The property's key and length stay intact, so the outer level still reads
                     // correctly and the fault lies in the nested list alone. That is why the
                     // expected message names the property it occurred in.
                     putWord(bytes, offset + 12, 1000);
                     break;
                 }
             }
             return bytes;
         },
         "in 'hstm'"},
    };
    for (const Corruption& c : cases) {
        // Fresh for each case, so a message left by an earlier refusal cannot satisfy this one.
        PluginResources resources;
        std::string error;
        EXPECT_FALSE(decodePluginResource(c.bytes(), resources, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

TEST(PluginResources, EveryTruncationAndEveryFlippedByteIsHandled)
{
    for (const auto& valid : {pluginResource(), terminologyResource()}) {
        // Comparing the bytes tells which of the two resources this pass holds, and with it which
        // decoder the lambda calls.
        const bool plugin = valid == pluginResource();
        const auto decode = [&](const std::vector<std::uint8_t>& bytes, std::string& error) {
            PluginResources resources;
            Terminology terminology;
            return plugin ? decodePluginResource(bytes, resources, error)
                          : decodeTerminology(bytes, terminology, error);
        };
        for (std::size_t length = 0; length < valid.size(); ++length) {
            std::string error;
            // Copying the prefix into a vector of its own puts the end of the allocation at the
            // cut, so a read past it leaves the block instead of landing in the rest of the valid
            // bytes. The full length is excluded, so every prefix must be refused.
            EXPECT_FALSE(decode(std::vector<std::uint8_t>(valid.begin(), valid.begin() + length), error)) << length;
            EXPECT_FALSE(error.empty());
        }
        for (std::size_t offset = 0; offset < valid.size(); ++offset) {
            auto bytes = valid;
            // XOR with a nonzero mask changes the byte whatever it held: 0x00 becomes 0xA5 and
            // 0x80 becomes 0x25.
            bytes[offset] ^= 0xA5;
            std::string error;
            // Success is allowed here, because a changed byte inside a value can still leave a
            // well-formed resource. Only a refusal has to explain itself.
            if (!decode(bytes, error)) {
                EXPECT_FALSE(error.empty()) << offset;
            }
        }
    }
}

TEST(ResourceDirectory, HeaderAndTableAreCheckedBeforeUse)
{
    const std::vector<std::uint8_t> plugin = pluginResource();
    const std::vector<std::uint8_t> terms = terminologyResource();
    // The terminology comes before the plug-in resource, so reading may not depend on finding the
    // plug-in first. The entries point into the two vectors above, which have to outlive them.
    const MxResource both[] = {
        {MX_RESOURCE_TERMINOLOGY, 16000, static_cast<std::uint32_t>(terms.size()), terms.data()},
        {MX_RESOURCE_PLUGIN, 16000, static_cast<std::uint32_t>(plugin.size()), plugin.data()},
    };
    const MxResource pluginOnly[] = {both[1]};
    const MxResource terminologyOnly[] = {both[0]};
    const MxResource noBytes[] = {{MX_RESOURCE_PLUGIN, 16000, 40, nullptr}};
    const auto directory = [](std::uint32_t size, std::uint32_t version, std::uint32_t count,
                              const MxResource* table) {
        return MxResourceDirectory{{size, version}, count, table};
    };
    const std::uint32_t size = sizeof(MxResourceDirectory);

    PluginResources resources;
    std::string error;
    MxResourceDirectory good = directory(size, MX_RESOURCE_DIRECTORY_VERSION, 2, both);
    ASSERT_TRUE(readResourceDirectory(&good, resources, error)) << error;
    EXPECT_TRUE(resources.hasTerminology);
    EXPECT_EQ(resources.terminology.suites.size(), 1u);
    // Read into the same `resources` that has just received a terminology, so the check below also
    // shows that nothing from the earlier read survives.
    MxResourceDirectory withoutTerms = directory(size, MX_RESOURCE_DIRECTORY_VERSION, 1, pluginOnly);
    ASSERT_TRUE(readResourceDirectory(&withoutTerms, resources, error)) << error;
    EXPECT_FALSE(resources.hasTerminology);

    const MxResourceDirectory otherVersion = directory(size, 2, 2, both);
    const MxResourceDirectory tooSmall = directory(8, 1, 2, both);
    // The table really holds two entries, so the count has to be refused before anything walks the
    // table by it.
    const MxResourceDirectory hugeCount = directory(size, 1, 100000, both);
    const MxResourceDirectory noTable = directory(size, 1, 2, nullptr);
    const MxResourceDirectory lengthWithoutBytes = directory(size, 1, 1, noBytes);
    const MxResourceDirectory noPlugin = directory(size, 1, 1, terminologyOnly);
    const struct {
        const char* name;
        const MxResourceDirectory* directory;
        const char* message;
    } cases[] = {
        {"none", nullptr, "missing"},
        {"other version", &otherVersion, "version 2"},
        {"too small", &tooSmall, "less than its layout"},
        {"huge count", &hugeCount, "claims 100000"},
        {"no table", &noTable, "no resource table"},
        {"length without bytes", &lengthWithoutBytes, "no bytes"},
        {"no plug-in resource", &noPlugin, "no plug-in resource"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(readResourceDirectory(c.directory, resources, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

}  // namespace
}  // namespace maridex::editor
