// Action steps against the terminology of the plug-in that plays them: mistyped keys, values of
// the wrong type and unknown enumerated values are refused with their line; recorded keys that
// the plug-in does not publish, and plug-ins without a terminology, pass.

#include "editor/actions/action_terminology.h"

#include <gtest/gtest.h>

#include <string>

namespace maridex::editor {
namespace {

// Builds a small terminology by hand and checks steps against it with checkActionTerminology.
// Steps are made by stepOf, which runs real JSON text through parseActionFile, so the items carry
// the line numbers that the refusals must name. One test goes through steps that do not fit, the
// other through steps that pass, including those for which there is nothing to check against.
PluginResources correctionResources()
{
    TerminologyEvent event{};
    event.eventId = MX_FOURCC('M', 'd', 'x', 'A');
    event.classId = event.eventId;
    // The type of 'intM' is not a general "enumerated" code but the id of its enumeration, 'intT'.
    // The checker has to find that id among the suite's enumerations to know which values are
    // allowed.
    event.parameters = {
        {"k1", MX_FOURCC('p', 'a', 'K', '1'), MX_TYPE_FLOAT, "", 0},
        {"Canvas top expansion", MX_FOURCC('c', 'a', 'T', 'o'), MX_TYPE_INTEGER, "", 0},
        {"Interpolation", MX_FOURCC('i', 'n', 't', 'M'), MX_FOURCC('i', 'n', 't', 'T'), "", 0x2000},
    };
    TerminologySuite suite{};
    suite.id = event.eventId;
    // The braces copy the event, so its parameters must be filled in before this line; the same
    // holds for the suite further down.
    suite.events = {event};
    suite.enumerations = {{MX_FOURCC('i', 'n', 't', 'T'),
                           {{"Bilinear", MX_FOURCC('b', 'i', 'L', 'i'), ""}, {"Bicubic", MX_FOURCC('b', 'i', 'C', 'u'), ""}}}};
    PluginResources resources{};
    // Set along with the suites: the bare resources in the last test leave it false, and there a
    // step passes unchecked.
    resources.hasTerminology = true;
    resources.terminology.suites = {suite};
    return resources;
}

// The step of `items` (members of the descriptor, one a line from line 3).
ActionStep stepOf(const std::string& items)
{
    ActionStep step;
    ActionFileError error;
    EXPECT_TRUE(parseActionFile("{\"event\": \"MdxA\",\n\"descriptor\": {\n" + items + "}}", step, error))
        << error.reason;
    return step;
}

TEST(ActionTerminology, StepsThatDoNotFitAreRefusedWithTheLine)
{
    const struct {
        const char* name;
        std::string items;
        std::int64_t line;
        const char* reason;
    } cases[] = {
        {"mistyped key",
         "\"paK1\": {\"type\": \"float\", \"value\": 0.1},\n\"paKX\": {\"type\": \"float\", \"value\": 0.1}\n", 4,
         "the event 'MdxA' has no parameter 'paKX' (its keys are paK1, caTo, intM, caXR, caYR, caPS)"},
        {"unknown value",
         "\"intM\": {\"type\": \"enumerated\", \"enumType\": \"intT\", \"value\": \"biCX\"}\n", 3,
         "'biCX' is not a value of 'intM' (its values are biLi, biCu)"},
        {"another enumeration",
         "\"intM\": {\"type\": \"enumerated\", \"enumType\": \"expT\", \"value\": \"biCu\"}\n", 3,
         "'intM' of the event 'MdxA' must be enumerated with \"enumType\" 'intT'"},
        {"enumerated as text", "\"intM\": {\"type\": \"string\", \"value\": \"biCu\"}\n", 3,
         "'intM' of the event 'MdxA' must be enumerated with \"enumType\" 'intT'"},
        {"integer for a float", "\"paK1\": {\"type\": \"integer\", \"value\": 1}\n", 3,
         "'paK1' of the event 'MdxA' must be a float, not an integer"},
        {"float for an integer", "\"caTo\": {\"type\": \"float\", \"value\": 1}\n", 3,
         "'caTo' of the event 'MdxA' must be an integer, not a float"},
        {"unpublished key of the wrong type", "\"caPS\": {\"type\": \"integer\", \"value\": 1}\n", 3,
         "'caPS' of the event 'MdxA' must be a float, not an integer"},
        {"the filter's phase pattern", "\"intM\": {\"type\": \"enumerated\", \"enumType\": \"intT\", \"value\": \"taAl\"}\n",
         3, "'taAl' is not a value of 'intM'"},
    };
    const PluginResources resources = correctionResources();
    for (const auto& c : cases) {
        ActionFileError error;
        EXPECT_FALSE(checkActionTerminology(stepOf(c.items), resources, error)) << c.name;
        EXPECT_EQ(error.line, c.line) << c.name;
        // Only the start of the reason is compared, so a row may leave out the end of the message,
        // as the last one does with the list of values.
        EXPECT_EQ(error.reason.rfind(c.reason, 0), 0u) << c.name << ": " << error.reason;
    }
}

TEST(ActionTerminology, PublishedAndRecordedKeysPass)
{
    // The first three keys are published; 'caXR' and 'caPS' are not, and pass because their types
    // are the ones expected for them.
    const ActionStep step = stepOf("\"paK1\": {\"type\": \"float\", \"value\": -0.1},\n"
                                   "\"caTo\": {\"type\": \"integer\", \"value\": 4},\n"
                                   "\"intM\": {\"type\": \"enumerated\", \"enumType\": \"intT\", \"value\": \"biLi\"},\n"
                                   "\"caXR\": {\"type\": \"integer\", \"value\": 6000},\n"
                                   "\"caPS\": {\"type\": \"float\", \"value\": 0.006}\n");
    ActionFileError error;
    EXPECT_TRUE(checkActionTerminology(step, correctionResources(), error)) << error.reason;

    // Nothing to check against: a plug-in without a terminology, or one that does not describe the event.
    PluginResources bare{};
    // With the full terminology this key would be refused like 'paKX' above, so a pass here shows
    // that no check took place.
    const ActionStep unknown = stepOf("\"zzzz\": {\"type\": \"integer\", \"value\": 1}\n");
    EXPECT_TRUE(checkActionTerminology(unknown, bare, error));
    PluginResources other = correctionResources();
    // Only eventId changes; classId and the suite's id remain 'MdxA'. That the step still passes
    // shows that events are looked up by eventId.
    other.terminology.suites[0].events[0].eventId = MX_FOURCC('O', 't', 'h', 'r');
    EXPECT_TRUE(checkActionTerminology(unknown, other, error));
}

}  // namespace
}  // namespace maridex::editor
