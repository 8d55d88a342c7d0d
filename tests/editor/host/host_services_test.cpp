// The services a plug-in calls through the procedure tables: handles with their bookkeeping and
// faults, descriptors read and written through tokens, and the basic suite's registry. Every call
// goes through the tables, as a plug-in makes it.

#include "editor/host/host_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/api/mx_suites.h"

namespace maridex::editor {
namespace {

// Exercises a plug-in host's procedure tables by calling their function pointers and then reading
// the counters and registries kept in the same HostServices object. A fixture fills the tables and
// makes that object the active one, which is how table calls that take no context argument find
// their state. Descriptor handles come either from newDescriptorHandle or from closing a write
// token, and the test that receives one disposes of it. The fault plan and the descriptor encoding
// are also tested directly, without any services, and the last test calls the tables with no
// active services.
constexpr MxFourCC keyA = MX_FOURCC('k', 'e', 'y', 'A');
constexpr MxFourCC keyB = MX_FOURCC('k', 'e', 'y', 'B');
constexpr MxFourCC keyC = MX_FOURCC('k', 'e', 'y', 'C');
constexpr MxFourCC keyD = MX_FOURCC('k', 'e', 'y', 'D');
constexpr MxFourCC keyE = MX_FOURCC('k', 'e', 'y', 'E');

// Member order matters here: services must be constructed before active and the three references
// that bind to it. Destruction runs in reverse, so active goes away while services still exists.
class HostServicesTest : public ::testing::Test {
protected:
    // The body runs after the member initialisers, so active and the references are bound before
    // the tables are filled. That works because they refer to the tables themselves; copies taken
    // at that point would miss the procedures.
    HostServicesTest() { initialiseHostServices(services); }

    HostServices services;
    ActiveHostServices active{services};
    MxHandleProcs& handles = services.handleProcs;
    MxReadDescriptorProcs& reader = services.readDescriptorProcs;
    MxWriteDescriptorProcs& writer = services.writeDescriptorProcs;
};

TEST_F(HostServicesTest, HandlesAreZeroFilledAndKeepTheirBookkeeping)
{
    MxHandle handle = handles.newHandle(16);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handles.getSize(handle), 16);
    auto* bytes = static_cast<std::uint8_t*>(handles.lock(handle, 1));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bytes[i], 0);
    bytes[15] = 7;
    EXPECT_EQ(handles.setSize(handle, 32), mxOutOfMemory) << "a locked block must not move";
    handles.unlock(handle);
    EXPECT_EQ(handles.setSize(handle, 32), mxNoError);
    EXPECT_EQ(handles.getSize(handle), 32);
    // The size change may have moved the block, so the address is fetched again and the earlier
    // pointer is not reused.
    bytes = static_cast<std::uint8_t*>(handles.lock(handle, 0));
    EXPECT_EQ(bytes[15], 7) << "resizing keeps the first bytes";
    EXPECT_EQ(bytes[31], 0);
    handles.disposeHandle(handle);  // still locked: allowed
    EXPECT_TRUE(services.handles.live.empty());
    // The two successful locks are counted, but only one unlock: disposing of a locked handle does
    // not add the missing one.
    EXPECT_EQ(services.handles.locks, 2);
    EXPECT_EQ(services.handles.unlocks, 1);

    MxHandle empty = handles.newHandle(0);
    EXPECT_NE(handles.lock(empty, 0), nullptr) << "even an empty block has an address";
    handles.disposeHandle(empty);
}

TEST_F(HostServicesTest, StaleAndMadeUpHandlesAreIgnored)
{
    MxHandle handle = handles.newHandle(8);
    handles.disposeHandle(handle);
    // This record has a valid address but never came from newHandle, so the services have to
    // recognise handles by their own bookkeeping and not by what the pointer leads to.
    MxHandleRecord madeUp{};
    const auto unknownBefore = services.handles.unknownHandles;
    EXPECT_EQ(handles.lock(&madeUp, 0), nullptr);
    EXPECT_EQ(handles.getSize(&madeUp), 0);
    EXPECT_EQ(handles.setSize(&madeUp, 4), mxOutOfMemory);
    handles.unlock(&madeUp);
    handles.disposeHandle(&madeUp);
    handles.disposeHandle(nullptr);
    // The five calls given &madeUp account for the whole rise; disposing of null adds nothing to
    // the count.
    EXPECT_EQ(services.handles.unknownHandles - unknownBefore, 5);
    EXPECT_EQ(handles.newHandle(-1), nullptr);
    EXPECT_EQ(handles.newHandle(handleSizeLimit + 1), nullptr);
}

TEST_F(HostServicesTest, InjectedFaultsFailExactlyTheCallTheyName)
{
    // Occurrences count from one and separately for each kind: the second allocation fails and the
    // third lock fails, however the two kinds of call are interleaved.
    services.faults.faults = {{FaultKind::handleAllocation, 2}, {FaultKind::handleLock, 3}};
    MxHandle first = handles.newHandle(4);
    MxHandle second = handles.newHandle(4);
    MxHandle third = handles.newHandle(4);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    EXPECT_NE(handles.lock(first, 0), nullptr);
    EXPECT_NE(handles.lock(first, 0), nullptr);
    EXPECT_EQ(handles.lock(first, 0), nullptr);
    // The fourth lock succeeds again, so a lock fault hits a single call, unlike the abort fault
    // tested below.
    EXPECT_NE(handles.lock(first, 0), nullptr);
    handles.disposeHandle(first);
    handles.disposeHandle(third);
}

TEST(Faults, ParsingAndAbortHoldingFromItsCallOn)
{
    // Accepted text is a known kind, a colon and a whole number of at least one with nothing after
    // it. The kind and occurrence of rejected rows are placeholders and are not compared.
    const struct {
        const char* text;
        bool ok;
        FaultKind kind;
        std::int64_t occurrence;
    } cases[] = {
        {"handle-alloc:1", true, FaultKind::handleAllocation, 1},
        {"handle-lock:12", true, FaultKind::handleLock, 12},
        {"advance:3", true, FaultKind::advanceState, 3},
        {"abort:2", true, FaultKind::abort, 2},
        {"suite:2", true, FaultKind::suiteAcquire, 2},
        {"abort:0", false, {}, 0},
        {"abort:-1", false, {}, 0},
        {"abort:", false, {}, 0},
        {"abort:2x", false, {}, 0},
        {"abort", false, {}, 0},
        {"crash:1", false, {}, 0},
    };
    for (const auto& c : cases) {
        Fault fault{};
        std::string error;
        EXPECT_EQ(parseFault(c.text, fault, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(fault.kind, c.kind) << c.text;
            EXPECT_EQ(fault.occurrence, c.occurrence) << c.text;
        } else {
            EXPECT_FALSE(error.empty()) << c.text;
        }
    }
    FaultPlan plan;
    plan.faults = {{FaultKind::abort, 2}};
    // Asking is what advances the count, so these three identical calls differ: the first is
    // before occurrence 2, the second reaches it, and the third shows that an abort stays due
    // afterwards.
    EXPECT_FALSE(faultDue(plan, FaultKind::abort));
    EXPECT_TRUE(faultDue(plan, FaultKind::abort));
    EXPECT_TRUE(faultDue(plan, FaultKind::abort));
}

// Other tests rely on this order: the reading test walks the items one by one, and the encoding
// test expects the integer first and the unit float at index 4. The fractions are exact in binary,
// so they can be compared with plain equality.
Descriptor everyType()
{
    Descriptor descriptor;
    descriptor.items = {integerItem(keyA, -7), floatItem(keyB, 0.125), enumeratedItem(keyC, keyA, keyB),
                        textItem(keyD, "text"), unitFloatItem(keyE, keyC, -2.5)};
    return descriptor;
}

TEST_F(HostServicesTest, ReadingHandsOutKeysInOrderAndChecksTypes)
{
    MxHandle descriptor = newDescriptorHandle(services.handles, everyType());
    // The list of expected keys ends with a zero. It names only keyA, yet all five items are
    // handed out below, so it does not filter what is read.
    const MxFourCC expected[] = {keyA, 0};
    MxReadToken token = reader.openRead(descriptor, expected);
    ASSERT_NE(token, nullptr);
    std::int32_t integer = 0;
    // Opening does not select an item; a getter has nothing to read until getKey has succeeded
    // once.
    EXPECT_EQ(reader.getInteger(token, &integer), descriptorNoCurrentKey);

    MxFourCC key = 0;
    MxFourCC type = 0;
    std::int32_t flags = -1;
    ASSERT_TRUE(reader.getKey(token, &key, &type, &flags));
    EXPECT_EQ(key, keyA);
    EXPECT_EQ(type, MX_TYPE_INTEGER);
    double number = 0;
    // A mismatch leaves the item current, which is why the integer getter succeeds straight
    // afterwards.
    EXPECT_EQ(reader.getFloat(token, &number), descriptorTypeMismatch);
    EXPECT_EQ(reader.getInteger(token, &integer), mxNoError);
    EXPECT_EQ(integer, -7);

    ASSERT_TRUE(reader.getKey(token, &key, &type, &flags));
    EXPECT_EQ(reader.getFloat(token, &number), mxNoError);
    EXPECT_EQ(number, 0.125);
    MxFourCC code = 0;
    EXPECT_EQ(reader.getEnumerated(token, &code), descriptorTypeMismatch);

    ASSERT_TRUE(reader.getKey(token, &key, &type, &flags));
    EXPECT_EQ(reader.getEnumerated(token, &code), mxNoError);
    // The item was built with type keyA and value keyB; the getter hands back the value.
    EXPECT_EQ(code, keyB);

    ASSERT_TRUE(reader.getKey(token, &key, &type, &flags));
    MxShortString text{};
    EXPECT_EQ(reader.getString(token, text), mxNoError);
    // Byte 0 holds the length and the characters start at byte 1, so the string is built from
    // pointer and length without looking for a terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), "text");
    EXPECT_EQ(reader.getInteger(token, &integer), descriptorTypeMismatch);

    ASSERT_TRUE(reader.getKey(token, &key, &type, &flags));
    EXPECT_EQ(type, MX_TYPE_UNIT_FLOAT);
    // The sixth call finds no item left. The unit float's value was never fetched, so getKey moves
    // on whether or not the current item was read.
    EXPECT_FALSE(reader.getKey(token, &key, &type, &flags));
    EXPECT_EQ(reader.closeRead(token), mxNoError);
    EXPECT_EQ(reader.closeRead(token), mxBadParameters) << "a closed token is no longer known";
    EXPECT_FALSE(reader.getKey(token, &key, &type, &flags));
    handles.disposeHandle(descriptor);
}

TEST_F(HostServicesTest, LongTextsAreCutTo255Bytes)
{
    Descriptor longText;
    // The text is 304 bytes long, so keeping the first 255 leaves only x characters and drops the
    // tail.
    longText.items = {textItem(keyA, std::string(300, 'x') + "tail")};
    MxHandle descriptor = newDescriptorHandle(services.handles, longText);
    MxReadToken token = reader.openRead(descriptor, nullptr);
    MxFourCC key = 0;
    // The type and flags outputs are optional and may be null.
    ASSERT_TRUE(reader.getKey(token, &key, nullptr, nullptr));
    MxShortString text;
    // Filling the buffer with another value first proves that the last byte, at index 255, was
    // really written by getString.
    std::memset(text, 0xEE, sizeof text);
    EXPECT_EQ(reader.getString(token, text), mxNoError);
    EXPECT_EQ(text[0], 255);
    EXPECT_EQ(text[255], 'x');
    reader.closeRead(token);
    handles.disposeHandle(descriptor);
}

TEST_F(HostServicesTest, OpeningSomethingThatIsNotADescriptorIsRefused)
{
    // The handle is live, but its 64 zero bytes do not decode as a descriptor, so a known handle
    // alone is not enough to open one.
    MxHandle plain = handles.newHandle(64);
    EXPECT_EQ(reader.openRead(plain, nullptr), nullptr);
    EXPECT_EQ(reader.openRead(nullptr, nullptr), nullptr);
    handles.disposeHandle(plain);
    EXPECT_EQ(services.descriptorTokens.reading.size(), 0u);
}

TEST_F(HostServicesTest, WritingRecordsItemsInOrderAndReplacesARepeatedKey)
{
    MxWriteToken token = writer.openWrite();
    ASSERT_NE(token, nullptr);
    const double half = 0.5;
    const double quarter = 0.25;
    EXPECT_EQ(writer.putFloat(token, keyA, &half), mxNoError);
    EXPECT_EQ(writer.putEnumerated(token, keyB, keyC, keyD), mxNoError);
    EXPECT_EQ(writer.putInteger(token, keyC, 42), mxNoError);
    MxShortString text{};
    text[0] = 3;
    std::memcpy(text + 1, "abc", 3);
    EXPECT_EQ(writer.putString(token, keyD, text), mxNoError);
    // Writing keyA again replaces 0.5 by 0.25 in its original place: five successful puts give
    // four items, with keyA still first. The null value after it is refused and leaves 0.25
    // standing.
    EXPECT_EQ(writer.putFloat(token, keyA, &quarter), mxNoError);
    EXPECT_EQ(writer.putFloat(token, keyA, nullptr), mxBadParameters);
    MxHandle written = nullptr;
    EXPECT_EQ(writer.closeWrite(token, &written), mxNoError);
    EXPECT_EQ(writer.putInteger(token, keyE, 1), mxBadParameters) << "the token is closed";

    Descriptor read;
    ASSERT_TRUE(readDescriptorHandle(services.handles, written, read));
    ASSERT_EQ(read.items.size(), 4u);
    EXPECT_EQ(read.items[0].key, keyA);
    EXPECT_EQ(read.items[0].number, 0.25);
    EXPECT_EQ(read.items[1].enumType, keyC);
    EXPECT_EQ(read.items[1].enumValue, keyD);
    EXPECT_EQ(read.items[2].integer, 42);
    EXPECT_EQ(read.items[3].text, "abc");
    handles.disposeHandle(written);
}

TEST(DescriptorEncoding, RoundTripsAndRefusesEveryTruncation)
{
    const Descriptor original = everyType();
    const std::vector<std::uint8_t> bytes = encodeDescriptor(original);
    Descriptor decoded;
    ASSERT_TRUE(decodeDescriptor(bytes, decoded));
    ASSERT_EQ(decoded.items.size(), original.items.size());
    EXPECT_EQ(decoded.items[4].unit, keyC);
    EXPECT_EQ(decoded.items[4].number, -2.5);
    // Tries each proper prefix, from no bytes up to one byte short, so a cut inside any field has
    // to be noticed.
    for (std::size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(decodeDescriptor(std::span(bytes.data(), length), decoded)) << length;

    std::vector<std::uint8_t> hugeCount = bytes;
    // Bytes 4 to 7 hold the item count. Setting them all to 0xFF claims far more items than the
    // data contains, in either byte order.
    hugeCount[4] = hugeCount[5] = hugeCount[6] = hugeCount[7] = 0xFF;
    EXPECT_FALSE(decodeDescriptor(hugeCount, decoded));
    std::vector<std::uint8_t> unknownType = bytes;
    // The offset follows from the layout: items start at byte 8, after the count, and a four-byte
    // key precedes the type. A change to the encoding has to be carried over to these offsets.
    unknownType[12] = 'z';  // the first item's type
    EXPECT_FALSE(decodeDescriptor(unknownType, decoded));
}

struct FakeSuite {
    int value;
};

TEST_F(HostServicesTest, SuitesAreUnavailableUntilRegisteredAndCountedWhenHeld)
{
    MxBasicSuite& basic = services.basicSuite;
    // Starts as a non-null dummy, never dereferenced, so the check below shows that a failed
    // acquire clears the output.
    const void* table = reinterpret_cast<const void*>(1);
    EXPECT_EQ(basic.acquireSuite("unregistered", 1, &table), MX_CODE_SUITE_UNAVAILABLE);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(basic.releaseSuite("unregistered", 1), MX_CODE_SUITE_UNAVAILABLE);
    EXPECT_EQ(basic.acquireSuite(nullptr, 1, &table), MX_CODE_SUITE_UNAVAILABLE);

    // The registry hands out this very address, so the suite must outlive its registration; static
    // storage ensures that.
    static const FakeSuite fake{5};
    registerSuite(services.suites, "fake", 2, &fake);
    EXPECT_EQ(basic.acquireSuite("fake", 1, &table), MX_CODE_SUITE_UNAVAILABLE) << "the version must match";
    EXPECT_EQ(basic.acquireSuite("fake", 2, &table), mxNoError);
    EXPECT_EQ(table, &fake);
    EXPECT_EQ(basic.acquireSuite("fake", 2, &table), mxNoError);
    EXPECT_EQ(basic.releaseSuite("fake", 2), mxNoError);
    // Two acquires and one release leave the suite held, so each acquire needs its own release.
    EXPECT_EQ(heldSuites(services.suites), 1);
    EXPECT_EQ(basic.releaseSuite("fake", 2), mxNoError);
    EXPECT_EQ(basic.releaseSuite("fake", 2), MX_CODE_SUITE_UNAVAILABLE);
    EXPECT_EQ(heldSuites(services.suites), 0);
    // The two are the release of the unregistered name and the third release of the fake suite.
    EXPECT_EQ(services.suites.unmatchedReleases, 2);

    EXPECT_TRUE(basic.isEqual("abc", "abc"));
    EXPECT_FALSE(basic.isEqual("abc", "abd"));
    EXPECT_FALSE(basic.isEqual("abc", nullptr));
}

TEST(HostServices, TablesReachNoServicesFromAThreadWithoutActiveOnes)
{
    // No ActiveHostServices is created here, so the filled tables have no state to work on and
    // each call reports its ordinary failure value.
    HostServices services;
    initialiseHostServices(services);
    EXPECT_EQ(services.handleProcs.newHandle(4), nullptr);
    EXPECT_EQ(services.readDescriptorProcs.openRead(nullptr, nullptr), nullptr);
    const void* table = nullptr;
    EXPECT_EQ(services.basicSuite.acquireSuite("x", 1, &table), MX_CODE_SUITE_UNAVAILABLE);
}

}  // namespace
}  // namespace maridex::editor
