// The editor's action descriptor suite as a plug-in reaches it: acquired through the basic suite
// by name and version, then every call through the table.

#include "editor/suites/action_descriptor_suite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "editor/host/host_services.h"

namespace maridex::editor {
namespace {

// Runs the suite's make, put, get, hasKey and free calls against a new set of host services for
// each test. The fixture makes those services the active ones and fetches the function table; the
// tests then make descriptors, fill them and read them back through that table. Results are
// checked twice: by return codes and outputs, and by the host's own record of live descriptors and
// call counts. Outputs are preloaded with values a successful call would not leave, so an
// untouched output can be told from a written one.
constexpr MxFourCC keyA = MX_FOURCC('k', 'e', 'y', 'A');
constexpr MxFourCC keyB = MX_FOURCC('k', 'e', 'y', 'B');
constexpr MxFourCC keyC = MX_FOURCC('k', 'e', 'y', 'C');
constexpr MxFourCC unitPixels = MX_FOURCC('#', 'P', 'x', 'l');
constexpr MxFourCC enumType = MX_FOURCC('t', 'y', 'p', 'T');
constexpr MxFourCC enumValue = MX_FOURCC('v', 'a', 'l', 'V');

class ActionDescriptorSuiteTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the services are already active when they
    // are initialised here. The checks are EXPECT because ASSERT returns from the function, which
    // a constructor does not allow. If the acquire leaves the table null, `suite` is null too.
    ActionDescriptorSuiteTest()
    {
        initialiseHostServices(services);
        const void* table = nullptr;
        EXPECT_EQ(services.basicSuite.acquireSuite(MX_ACTION_DESCRIPTOR_SUITE_NAME,
                                                   MX_ACTION_DESCRIPTOR_SUITE_VERSION, &table),
                  mxNoError);
        suite = static_cast<const MxActionDescriptorSuite2*>(table);
    }

    // The body of a destructor runs before the members go, so the suite is released while
    // `services` still exists.
    ~ActionDescriptorSuiteTest() override
    {
        services.basicSuite.releaseSuite(MX_ACTION_DESCRIPTOR_SUITE_NAME, MX_ACTION_DESCRIPTOR_SUITE_VERSION);
    }

    // A failed check here does not stop the test; the caller would then get whatever the call
    // left, null at the start.
    MxDescriptor make()
    {
        MxDescriptor descriptor = nullptr;
        EXPECT_EQ(suite->make(&descriptor), mxNoError);
        EXPECT_NE(descriptor, nullptr);
        return descriptor;
    }

    // Reads the host's record directly instead of going through the table, which makes the stored
    // order visible. The lookup result is followed unchecked, so the descriptor must be a live one
    // of `services`.
    std::vector<MxFourCC> keysOf(MxDescriptor descriptor)
    {
        std::vector<MxFourCC> keys;
        for (const DescriptorItem& item : findActionDescriptor(services.actionDescriptors, descriptor)->items)
            keys.push_back(item.key);
        return keys;
    }

    HostServices services;
    // Declared after `services` because it is built from it: members are constructed in this order
    // and destroyed in reverse, so the services outlive their activation.
    ActiveHostServices active{services};
    const MxActionDescriptorSuite2* suite = nullptr;
};

TEST_F(ActionDescriptorSuiteTest, IsOfferedByNameAndVersionOnly)
{
    // ASSERT, since a null table here means the acquire in the fixture failed.
    ASSERT_NE(suite, nullptr);
    const void* table = nullptr;
    // The name is the right one and only the version differs, so the refusal shows that the
    // version is compared as well.
    EXPECT_NE(services.basicSuite.acquireSuite(MX_ACTION_DESCRIPTOR_SUITE_NAME, 1, &table), mxNoError);
    EXPECT_EQ(table, nullptr);
}

TEST_F(ActionDescriptorSuiteTest, EveryTypeReadsBackWhatWasPut)
{
    MxDescriptor descriptor = make();
    EXPECT_EQ(suite->putInteger(descriptor, MX_FOURCC('i', 'n', 't', ' '), -42), mxNoError);
    // -0.05 has no exact binary form and is compared exactly below, so a value narrowed to float
    // on the way would fail the test.
    EXPECT_EQ(suite->putFloat(descriptor, MX_FOURCC('f', 'l', 't', ' '), -0.05), mxNoError);
    EXPECT_EQ(suite->putUnitFloat(descriptor, MX_FOURCC('u', 'n', 't', ' '), unitPixels, 12.5), mxNoError);
    EXPECT_EQ(suite->putString(descriptor, MX_FOURCC('s', 't', 'r', ' '), "0x1234"), mxNoError);
    EXPECT_EQ(suite->putEnumerated(descriptor, MX_FOURCC('e', 'n', 'm', ' '), enumType, enumValue), mxNoError);

    // Starts at 7 because the answer is 0 or 1; either one proves the call wrote it.
    std::uint8_t has = 7;
    EXPECT_EQ(suite->hasKey(descriptor, MX_FOURCC('i', 'n', 't', ' '), &has), mxNoError);
    EXPECT_EQ(has, 1);
    // A missing key is a normal answer for hasKey: success with 0, unlike the getters, which
    // return actionDescriptorNoSuchKey.
    EXPECT_EQ(suite->hasKey(descriptor, keyA, &has), mxNoError);
    EXPECT_EQ(has, 0);

    std::int32_t integer = 0;
    double number = 0.0;
    MxFourCC unit = 0;
    char text[16] = {};
    MxFourCC type = 0;
    MxFourCC value = 0;
    EXPECT_EQ(suite->getInteger(descriptor, MX_FOURCC('i', 'n', 't', ' '), &integer), mxNoError);
    EXPECT_EQ(integer, -42);
    EXPECT_EQ(suite->getFloat(descriptor, MX_FOURCC('f', 'l', 't', ' '), &number), mxNoError);
    EXPECT_EQ(number, -0.05);
    EXPECT_EQ(suite->getUnitFloat(descriptor, MX_FOURCC('u', 'n', 't', ' '), &unit, &number), mxNoError);
    EXPECT_EQ(unit, unitPixels);
    EXPECT_EQ(number, 12.5);
    EXPECT_EQ(suite->getString(descriptor, MX_FOURCC('s', 't', 'r', ' '), text, sizeof text), mxNoError);
    EXPECT_STREQ(text, "0x1234");
    EXPECT_EQ(suite->getEnumerated(descriptor, MX_FOURCC('e', 'n', 'm', ' '), &type, &value), mxNoError);
    EXPECT_EQ(type, enumType);
    EXPECT_EQ(value, enumValue);

    // The unit and the enumeration's type may be left out.
    value = 0;
    EXPECT_EQ(suite->getEnumerated(descriptor, MX_FOURCC('e', 'n', 'm', ' '), nullptr, &value), mxNoError);
    EXPECT_EQ(value, enumValue);
    EXPECT_EQ(suite->getUnitFloat(descriptor, MX_FOURCC('u', 'n', 't', ' '), nullptr, &number), mxNoError);

    EXPECT_EQ(suite->free(descriptor), mxNoError);
    // The free must also take the descriptor out of the host's live list.
    EXPECT_TRUE(services.actionDescriptors.live.empty());
}

TEST_F(ActionDescriptorSuiteTest, KeysKeepInsertionOrderAndAPutReplacesInPlace)
{
    MxDescriptor descriptor = make();
    // C, A, B is neither ascending nor descending, so a store sorted by key would fail the order
    // check.
    suite->putInteger(descriptor, keyC, 1);
    suite->putInteger(descriptor, keyA, 2);
    suite->putInteger(descriptor, keyB, 3);
    EXPECT_EQ(keysOf(descriptor), (std::vector<MxFourCC>{keyC, keyA, keyB}));

    // Same type and another type: the key keeps its place, the value and type change.
    EXPECT_EQ(suite->putInteger(descriptor, keyC, 10), mxNoError);
    EXPECT_EQ(suite->putString(descriptor, keyA, "text"), mxNoError);
    EXPECT_EQ(keysOf(descriptor), (std::vector<MxFourCC>{keyC, keyA, keyB}));
    std::int32_t integer = 0;
    EXPECT_EQ(suite->getInteger(descriptor, keyC, &integer), mxNoError);
    EXPECT_EQ(integer, 10);
    // keyA now holds a string, so its old integer 2 must be gone; the output keeps the 10 from the
    // previous get.
    EXPECT_EQ(suite->getInteger(descriptor, keyA, &integer), actionDescriptorTypeMismatch);
    EXPECT_EQ(integer, 10);
    suite->free(descriptor);
}

TEST_F(ActionDescriptorSuiteTest, FailedGetsAnswerACodeAndLeaveTheOutputUntouched)
{
    MxDescriptor descriptor = make();
    // keyA holds a float, keyB an integer, and keyC stays absent for the missing-key cases.
    suite->putFloat(descriptor, keyA, 1.5);
    suite->putInteger(descriptor, keyB, 5);

    std::int32_t integer = 77;
    double number = 7.7;
    MxFourCC unit = 1;
    MxFourCC type = 2;
    MxFourCC value = 3;
    char text[8] = "keep";
    // Missing key.
    EXPECT_EQ(suite->getInteger(descriptor, keyC, &integer), actionDescriptorNoSuchKey);
    EXPECT_EQ(suite->getFloat(descriptor, keyC, &number), actionDescriptorNoSuchKey);
    // With two outputs, neither may be written on failure, not even the unit alone.
    EXPECT_EQ(suite->getUnitFloat(descriptor, keyC, &unit, &number), actionDescriptorNoSuchKey);
    EXPECT_EQ(suite->getString(descriptor, keyC, text, sizeof text), actionDescriptorNoSuchKey);
    EXPECT_EQ(suite->getEnumerated(descriptor, keyC, &type, &value), actionDescriptorNoSuchKey);
    // Another type: a float is no integer, an integer no float, neither a unit float.
    EXPECT_EQ(suite->getInteger(descriptor, keyA, &integer), actionDescriptorTypeMismatch);
    EXPECT_EQ(suite->getFloat(descriptor, keyB, &number), actionDescriptorTypeMismatch);
    EXPECT_EQ(suite->getUnitFloat(descriptor, keyA, &unit, &number), actionDescriptorTypeMismatch);
    EXPECT_EQ(suite->getString(descriptor, keyA, text, sizeof text), actionDescriptorTypeMismatch);
    EXPECT_EQ(suite->getEnumerated(descriptor, keyB, &type, &value), actionDescriptorTypeMismatch);

    // One check after all ten failed gets is enough, since a write by any of them would have
    // replaced these values.
    EXPECT_EQ(integer, 77);
    EXPECT_EQ(number, 7.7);
    EXPECT_EQ(unit, 1u);
    EXPECT_EQ(type, 2u);
    EXPECT_EQ(value, 3u);
    EXPECT_STREQ(text, "keep");
    suite->free(descriptor);
}

TEST_F(ActionDescriptorSuiteTest, StringsAreCutToTheCapacityWithTheirZero)
{
    MxDescriptor descriptor = make();
    suite->putString(descriptor, keyA, "abcdef");
    suite->putString(descriptor, keyB, "");

    // The capacity counts the terminating zero: 4 leaves room for "abc", 6 for "abcde", and 7 is
    // the first that holds all of "abcdef". A cut string still returns mxNoError, so the code does
    // not tell the caller that text was lost.
    const struct {
        std::uint32_t capacity;
        const char* expected;
    } table[] = {{1, ""}, {4, "abc"}, {6, "abcde"}, {7, "abcdef"}, {12, "abcdef"}};
    for (const auto& row : table) {
        char buffer[16];
        // Filling with '#' lets the loop below find any byte changed at or beyond the capacity;
        // with capacity 1, bytes 1 to 15 must still be '#'.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(suite->getString(descriptor, keyA, buffer, row.capacity), mxNoError) << row.capacity;
        EXPECT_STREQ(buffer, row.expected) << row.capacity;
        for (std::size_t index = row.capacity; index < sizeof buffer; ++index)
            EXPECT_EQ(buffer[index], '#') << "written past the capacity " << row.capacity;
    }

    char buffer[4] = "xyz";
    // Capacity 0 has no room even for the zero, so it is refused instead of cut, and the buffer is
    // left alone.
    EXPECT_EQ(suite->getString(descriptor, keyA, buffer, 0), mxBadParameters);
    EXPECT_STREQ(buffer, "xyz");
    // An empty string is a stored value, not a missing key: the get succeeds and overwrites "xyz".
    EXPECT_EQ(suite->getString(descriptor, keyB, buffer, sizeof buffer), mxNoError);
    EXPECT_STREQ(buffer, "");
    suite->free(descriptor);
}

TEST_F(ActionDescriptorSuiteTest, BadAndFreedDescriptorsAreRefusedWithoutBeingFollowed)
{
    MxDescriptor freed = make();
    suite->putInteger(freed, keyA, 1);
    // ASSERT, because the rest of the test relies on this token being dead.
    ASSERT_EQ(suite->free(freed), mxNoError);
    // A descriptor made after the free never takes over the freed token.
    MxDescriptor live = make();
    EXPECT_NE(live, freed);
    // A token that never was a descriptor: following it would read this small array.
    int notADescriptor[2] = {0, 0};
    MxDescriptor madeUp = reinterpret_cast<MxDescriptor>(notADescriptor);

    // Covers a stale token, an address the suite never handed out, and null; all three must get
    // the same answer from every call.
    for (MxDescriptor bad : {freed, madeUp, MxDescriptor{nullptr}}) {
        std::uint8_t has = 9;
        std::int32_t integer = 9;
        double number = 9.0;
        char text[4] = "abc";
        // Also serves as the unit output of getUnitFloat below.
        MxFourCC type = 9;
        MxFourCC value = 9;
        // For the first token this is a second free, which must be refused and not counted as
        // freed.
        EXPECT_EQ(suite->free(bad), mxBadParameters);
        EXPECT_EQ(suite->hasKey(bad, keyA, &has), mxBadParameters);
        EXPECT_EQ(suite->putInteger(bad, keyA, 1), mxBadParameters);
        EXPECT_EQ(suite->putFloat(bad, keyA, 1.0), mxBadParameters);
        EXPECT_EQ(suite->putUnitFloat(bad, keyA, unitPixels, 1.0), mxBadParameters);
        EXPECT_EQ(suite->putString(bad, keyA, "x"), mxBadParameters);
        EXPECT_EQ(suite->putEnumerated(bad, keyA, enumType, enumValue), mxBadParameters);
        EXPECT_EQ(suite->getInteger(bad, keyA, &integer), mxBadParameters);
        EXPECT_EQ(suite->getFloat(bad, keyA, &number), mxBadParameters);
        EXPECT_EQ(suite->getUnitFloat(bad, keyA, &type, &number), mxBadParameters);
        EXPECT_EQ(suite->getString(bad, keyA, text, sizeof text), mxBadParameters);
        EXPECT_EQ(suite->getEnumerated(bad, keyA, &type, &value), mxBadParameters);
        EXPECT_EQ(has, 9);
        EXPECT_EQ(integer, 9);
        EXPECT_EQ(number, 9.0);
        EXPECT_STREQ(text, "abc");
        EXPECT_EQ(type, 9u);
        EXPECT_EQ(value, 9u);
    }
    // The array behind the made-up token must not have been written by the puts or the free.
    EXPECT_EQ(notADescriptor[0], 0);
    EXPECT_EQ(notADescriptor[1], 0);
    // Starts at 1 so that the 0 must come from the call; it also shows that no put aimed at a bad
    // token landed in the live descriptor.
    std::uint8_t has = 1;
    EXPECT_EQ(suite->hasKey(live, keyA, &has), mxNoError);
    EXPECT_EQ(has, 0) << "the new descriptor starts empty";
    EXPECT_EQ(services.actionDescriptors.made, 2);
    EXPECT_EQ(services.actionDescriptors.freed, 1);
    // Three bad tokens times the twelve calls in the loop, null included. Adding or removing a
    // call there changes this number by three.
    EXPECT_EQ(services.actionDescriptors.unknownDescriptors, 36);
    suite->free(live);
}

TEST_F(ActionDescriptorSuiteTest, NullArgumentsAreRefused)
{
    EXPECT_EQ(suite->make(nullptr), mxBadParameters);
    // A refused make must not leave behind a descriptor that nobody holds a token for.
    EXPECT_TRUE(services.actionDescriptors.live.empty());
    MxDescriptor descriptor = make();
    suite->putInteger(descriptor, keyA, 1);
    EXPECT_EQ(suite->hasKey(descriptor, keyA, nullptr), mxBadParameters);
    EXPECT_EQ(suite->putString(descriptor, keyB, nullptr), mxBadParameters);
    EXPECT_EQ(suite->getInteger(descriptor, keyA, nullptr), mxBadParameters);
    // The refused putString must not have added keyB with an empty value.
    EXPECT_EQ(keysOf(descriptor), std::vector<MxFourCC>{keyA});
    suite->free(descriptor);
}

TEST_F(ActionDescriptorSuiteTest, DescriptorsBelongToTheServicesThatMadeThem)
{
    MxDescriptor descriptor = make();
    // A thread outside any plug-in call finds no services.
    std::int32_t madeElsewhere = 0;
    MxDescriptor elsewhere = nullptr;
    // The join comes before the results are read, so the two threads never touch them at the same
    // time.
    std::thread([&] { madeElsewhere = suite->make(&elsewhere); }).join();
    EXPECT_EQ(madeElsewhere, mxBadParameters);
    EXPECT_EQ(elsewhere, nullptr);
    {
        HostServices other;
        initialiseHostServices(other);
        // Takes over from the fixture's services until the end of this block.
        ActiveHostServices otherActive{other};
        // Another editor's services do not know this descriptor.
        EXPECT_EQ(suite->putInteger(descriptor, keyA, 1), mxBadParameters);
        EXPECT_EQ(suite->free(descriptor), mxBadParameters);
    }
    // Succeeds only if the fixture's services are active again after the block and the refused
    // free left the descriptor alive with its owner.
    EXPECT_EQ(suite->free(descriptor), mxNoError);
}

}  // namespace
}  // namespace maridex::editor
