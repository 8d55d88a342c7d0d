// The automation plug-in's terminology as the editor reads it: decoded by the editor's checked
// resource reader and compared with the values written out here in full.

#include "automation/automation_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "automation/automation_parameters.h"
#include "editor/host/plugin_resources.h"
#include "host/api/mx_events.h"
#include "tests/support/four_cc.h"

namespace maridex::automation {
namespace {

using test_support::fourCC;

// The check is EXPECT and not ASSERT because a fatal assertion can only stand in a function that
// returns void. After a failed decode the caller still gets a terminology, perhaps an empty one,
// so each test asserts the sizes before it indexes.
editor::Terminology decoded()
{
    editor::Terminology terminology;
    std::string error;
    EXPECT_TRUE(editor::decodeTerminology(automationTerminologyResource(), terminology, error)) << error;
    return terminology;
}

TEST(AutomationTerminology, SuiteAndEventAsTheEditorReadsThem)
{
    const editor::Terminology terminology = decoded();
    EXPECT_EQ(terminology.version, 1 << 16);
    EXPECT_EQ(terminology.language, 0);
    EXPECT_EQ(terminology.script, 0);
    // Fatal, since the suite is taken by index right after it.
    ASSERT_EQ(terminology.suites.size(), 1u);

    const editor::TerminologySuite& suite = terminology.suites[0];
    EXPECT_EQ(suite.name, "Orvik");
    EXPECT_EQ(suite.description, "Tool for correction of lens distortion");
    EXPECT_EQ(suite.id, fourCC("MdxA"));
    EXPECT_EQ(suite.level, 1);
    EXPECT_EQ(suite.version, 1);
    ASSERT_EQ(suite.events.size(), 1u);
    // Only the count is checked here; the contents have a test of their own below.
    EXPECT_EQ(suite.enumerations.size(), 3u);

    const editor::TerminologyEvent& event = suite.events[0];
    EXPECT_EQ(event.name, "Orvik Maridex");
    EXPECT_EQ(event.description, "Tool for correction of lens distortion");
    // The plug-in resource's terminology reference is expected to carry the same class and event
    // codes, so a change here has to be made there as well.
    EXPECT_EQ(event.classId, fourCC("MdxA"));
    EXPECT_EQ(event.eventId, fourCC("MdxA"));
    EXPECT_EQ(event.replyType, fourCC("null"));
    EXPECT_EQ(event.directParameterType, fourCC("#ImR"));
    EXPECT_EQ(event.directParameterFlags, 0xB000);
}

// Rows are matched by index, so the order of publication is checked along with the contents, and a
// new parameter has to be entered at its own place in the table.
TEST(AutomationTerminology, SeventeenParametersWithEveryNameTypeAndFlag)
{
    // The three rows with flag 0x2000 are the enumerated ones. Their types 'expT', 'intT' and
    // 'orIT' have to match the ids of the enumerations in the next test.
    const struct {
        const char* name;
        MxFourCC key;
        MxFourCC type;
        const char* description;
        std::int32_t flags;
    } expected[] = {
        {"k1", fourCC("paK1"), fourCC("doub"), "Lens parameter k1", 0},
        {"k2", fourCC("paK2"), fourCC("doub"), "Lens parameter k2", 0},
        {"k3", fourCC("paK3"), fourCC("doub"), "Lens parameter k3", 0},
        {"p1", fourCC("paP1"), fourCC("doub"), "Lens parameter p1", 0},
        {"p2", fourCC("paP2"), fourCC("doub"), "Lens parameter p2", 0},
        {"X center", fourCC("paXC"), fourCC("doub"), "X coordinate of lens center", 0},
        {"Y center", fourCC("paYC"), fourCC("doub"), "Y coordinate of lens center", 0},
        {"Fisheye radius", fourCC("paFR"), fourCC("doub"), "Radius for fisheye correction (0.0 means off)", 0},
        {"Scale", fourCC("scaF"), fourCC("doub"), "Rescaling after correction", 0},
        {"Canvas top expansion", fourCC("caTo"), fourCC("long"), "Expanding canvas to the top", 0},
        {"Canvas bottom expansion", fourCC("caBo"), fourCC("long"), "Expanding canvas to the bottom", 0},
        {"Canvas left expansion", fourCC("caLe"), fourCC("long"), "Expanding canvas to the left", 0},
        {"Canvas right expansion", fourCC("caRi"), fourCC("long"), "Expanding canvas to the right", 0},
        {"Canvas expand mode", fourCC("expM"), fourCC("expT"), "Method for expanding canvas", 0x2000},
        {"Interpolation", fourCC("intM"), fourCC("intT"), "Interpolation Method", 0x2000},
        {"Image size limit", fourCC("sizL"), fourCC("long"), "Limit for image size after automatic canvas expansion",
         0},
        {"Camera orientation", fourCC("orIM"), fourCC("orIT"), "How the camera was held", 0x2000},
    };
    // The decoded terminology is kept in a local because the parameter list below is a reference
    // into it.
    const editor::Terminology terminology = decoded();
    ASSERT_EQ(terminology.suites.size(), 1u);
    ASSERT_EQ(terminology.suites[0].events.size(), 1u);
    const std::vector<editor::TerminologyParameter>& parameters = terminology.suites[0].events[0].parameters;
    // The sizes have to agree before the loop, which uses one index for both lists.
    ASSERT_EQ(parameters.size(), std::size(expected));
    for (std::size_t index = 0; index < parameters.size(); ++index) {
        // Names the row in a failure message, which would otherwise show only the differing
        // values.
        SCOPED_TRACE(expected[index].name);
        EXPECT_EQ(parameters[index].name, expected[index].name);
        EXPECT_EQ(parameters[index].key, expected[index].key);
        EXPECT_EQ(parameters[index].type, expected[index].type);
        EXPECT_EQ(parameters[index].description, expected[index].description);
        EXPECT_EQ(parameters[index].flags, expected[index].flags);
    }
    // Recorded, but not published.
    for (const editor::TerminologyParameter& parameter : parameters) {
        // These three keys hold the unit data. The size check above would notice an extra entry,
        // but not one of them put in the place of another key.
        EXPECT_NE(parameter.key, MX_KEY_UNIT_RESOLUTION_X);
        EXPECT_NE(parameter.key, MX_KEY_UNIT_RESOLUTION_Y);
        EXPECT_NE(parameter.key, MX_KEY_UNIT_PIXEL_SIZE);
    }
}

TEST(AutomationTerminology, EnumerationsOfInterpolationExpandModeAndOrientation)
{
    // The values are written out as literals and not taken from the plug-in's own constants, so a
    // changed code is noticed here.
    struct Value {
        const char* name;
        MxFourCC code;
        const char* description;
    };
    const Value interpolation[] = {
        {"Bilinear", fourCC("biLi"), "Bilinear interpolation"},
        {"Bicubic", fourCC("biCu"), "Bicubic interpolation"},
        {"Lanczos 6x6", fourCC("la06"), "Lanczos interpolation 6x6"},
        {"Lanczos 8x8", fourCC("la08"), "Lanczos interpolation 8x8"},
        {"Lanczos 12x12", fourCC("la12"), "Lanczos interpolation 12x12"},
    };
    const Value expandMode[] = {
        {"None", fourCC("exno"), "No expansion"},
        {"Fit inner", fourCC("exin"), "Fit to inner rectangle"},
        {"Fit outer", fourCC("exou"), "Fit to outer rectangle"},
        {"Custom", fourCC("excu"), "Custom expansion"},
    };
    // Just the four codes ending in N are in the enumeration, although orientationCode can also
    // give four ending in M.
    const Value orientation[] = {
        {"Top normal", fourCC("orTN"), "Camera held upright"},
        {"Left normal", fourCC("orLN"), "Camera top to the left"},
        {"Bottom normal", fourCC("orBN"), "Camera held upside down"},
        {"Right normal", fourCC("orRN"), "Camera top to the right"},
    };
    // Spans let lists of 5, 4 and 4 values share one table. They only point at the arrays above,
    // which live until the end of the test.
    const struct {
        MxFourCC id;
        std::span<const Value> values;
    } expected[] = {{fourCC("intT"), interpolation}, {fourCC("expT"), expandMode}, {fourCC("orIT"), orientation}};

    // Enumerations are matched by position, so their order in the suite matters too:
    // interpolation, expand mode, orientation.
    const editor::Terminology terminology = decoded();
    ASSERT_EQ(terminology.suites.size(), 1u);
    const std::vector<editor::TerminologyEnumeration>& enumerations = terminology.suites[0].enumerations;
    ASSERT_EQ(enumerations.size(), std::size(expected));
    for (std::size_t e = 0; e < enumerations.size(); ++e) {
        EXPECT_EQ(enumerations[e].id, expected[e].id);
        // Fatal, so that the inner loop cannot run past the end of the expected values.
        ASSERT_EQ(enumerations[e].values.size(), expected[e].values.size());
        for (std::size_t v = 0; v < enumerations[e].values.size(); ++v) {
            SCOPED_TRACE(expected[e].values[v].name);
            EXPECT_EQ(enumerations[e].values[v].name, expected[e].values[v].name);
            EXPECT_EQ(enumerations[e].values[v].code, expected[e].values[v].code);
            EXPECT_EQ(enumerations[e].values[v].description, expected[e].values[v].description);
        }
    }
}

TEST(AutomationTerminology, BytesAreBuiltOnceFromTheDescription)
{
    const std::span<const std::uint8_t> bytes = automationTerminologyResource();
    // The same data pointer from a second call shows that the bytes stay in one place and are not
    // built anew each time.
    EXPECT_EQ(bytes.data(), automationTerminologyResource().data());
    // Building again from the description has to give identical bytes, so the resource cannot
    // drift from the description it is made from.
    const std::vector<std::uint8_t> rebuilt = buildTerminologyResource(automationTerminology());
    // The form with both end iterators compares the lengths as well, so a resource that is merely
    // the beginning of the other does not pass.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), rebuilt.begin(), rebuilt.end()));
}

// The resource is read twice: first as a bare property list, which keeps the order of the keys,
// and then through the editor's own reader, which gives the values but not their order.
TEST(AutomationPluginResource, PropertiesInOrderAsTheEditorReadsThem)
{
    const MxResourceDirectory* directory = automationResources();
    ASSERT_NE(directory, nullptr);
    // The count is asserted because the first entry is then taken by index as the property list.
    ASSERT_EQ(directory->count, 2u);
    const std::span<const std::uint8_t> bytes(directory->resources[0].bytes, directory->resources[0].length);

    std::vector<ResourceProperty> properties;
    std::string error;
    ASSERT_TRUE(readPropertyList(bytes, properties, error)) << error;
    std::vector<MxFourCC> keys;
    for (const ResourceProperty& property : properties)
        keys.push_back(property.key);
    // The whole list is compared at once, so a missing, additional or moved property fails.
    const std::vector<MxFourCC> order = {fourCC("kind"), fourCC("name"), fourCC("catg"), fourCC("vers"),
                                         fourCC("wx86"), fourCC("expf"), fourCC("hstm"), fourCC("enbl")};
    EXPECT_EQ(keys, order);

    editor::PluginResources resources;
    // The reader gets the whole directory and not just the property list, which is how the
    // terminology checked at the end gets into the result.
    ASSERT_TRUE(editor::readResourceDirectory(directory, resources, error)) << error;
    EXPECT_EQ(resources.kind, fourCC("8LIZ"));
    EXPECT_EQ(resources.name, "Orvik Maridex...");
    EXPECT_EQ(resources.category, "Orvik");
    EXPECT_EQ(resources.version, 1u << 16);
    EXPECT_EQ(resources.entryPoint, "AutoPluginMain");
    EXPECT_EQ(resources.flags, (std::vector<std::uint8_t>{0x80, 0, 0, 0}));
    // Properties that the resource does not carry have to read as absent and not as some default
    // value.
    EXPECT_FALSE(resources.hasModes);
    EXPECT_FALSE(resources.hasMaximumSize);
    EXPECT_TRUE(resources.caseInfo.empty());
    // The fields of the reference mean something only when the flag is set, so the test stops here
    // without it.
    ASSERT_TRUE(resources.hasTerminologyReference);
    EXPECT_EQ(resources.terminologyReference.version, 0);
    EXPECT_EQ(resources.terminologyReference.classId, fourCC("MdxA"));
    EXPECT_EQ(resources.terminologyReference.eventId, fourCC("MdxA"));
    EXPECT_EQ(resources.terminologyReference.resourceId, 16000);
    EXPECT_EQ(resources.terminologyReference.scope, "Orvik Maridex");
    // The text is compared character by character, so the uneven spaces after the commas and
    // around the bars are part of what is expected. The two literals join into one string.
    EXPECT_EQ(resources.enableExpression,
              "in (PSHOP_ImageMode, RGBMode, GrayScaleMode,CMYKMode, HSLMode, HSBMode, MultichannelMode,DuotoneMode, "
              "LabMode, RGB48Mode, Gray16Mode) ||PSHOP_ImageDepth == 16");
    ASSERT_TRUE(resources.hasTerminology);
    // at() throws on an empty list, so a terminology without suites fails the test instead of
    // reading out of range.
    EXPECT_EQ(resources.terminology.suites.at(0).events.at(0).name, "Orvik Maridex");
}

}  // namespace
}  // namespace maridex::automation
