// The filter's descriptor, read and recorded through a fake of the editor's descriptor and
// handle procedures. A fake descriptor is a list of typed key/value items; the fake hands them
// out in order, refuses a value of the wrong type, and can be told to fail one key.

#include "filter/filter_parameters.h"
#include "host/api/mx_events.h"
#include "tests/support/address_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace {

// An enumerated value as the writer passes it. Reading hands out the code alone, so the type
// matters only in what was recorded.
struct Enumerated {
    MxFourCC type;
    MxFourCC code;
};

using ItemValue = std::variant<double, std::int32_t, Enumerated, std::string>;

struct DescriptorItem {
    MxFourCC key;
    ItemValue value;
};

// The cases follow the order of the alternatives in ItemValue. Reordering or adding one there
// means changing the numbers here, or the fake would announce a wrong type.
MxFourCC typeOf(const ItemValue& value)
{
    switch (value.index()) {
    case 0: return MX_TYPE_FLOAT;
    case 1: return MX_TYPE_INTEGER;
    case 2: return MX_TYPE_ENUMERATED;
    default: return MX_TYPE_TEXT;
    }
}

}  // namespace

// The editor's opaque records, as this test's fake editor keeps them.
struct MxHandleRecord {
    // What a handle points to. The items keep their order, which is the order in which they are
    // handed out or were recorded.
    std::vector<DescriptorItem> items;
};

// The read position in a descriptor that the token does not own, so closing the token leaves the
// descriptor to be disposed of separately.
struct MxReadTokenRecord {
    const MxHandleRecord* descriptor;
    // Index of the item the next getKey will return. The value getters read the item just before
    // it.
    std::size_t next;
};

// Collects the items until closeWrite moves them into a new handle. Until then the filter's record
// keeps its old descriptor.
struct MxWriteTokenRecord {
    std::vector<DescriptorItem> items;
};

namespace maridex {
namespace {

// Returned when a getter does not match the type of the item. A test expects the very same number
// from the reader, which must pass editor codes on unchanged.
constexpr std::int16_t wrongTypeCode = -1705;

// Switches that make the fake misbehave, and a log of what the filter called. SetUp replaces it
// with a fresh one, so neither carries over between tests.
struct FakeEditor {
    bool refuseRead = false;
    bool refuseWrite = false;
    // Zero means that nothing fails, as no item in these tests has the key 0.
    MxFourCC failingKey = 0;
    std::int16_t failingCode = 0;
    std::vector<MxFourCC> expectedKeys;
    int closeReads = 0;
    // Addresses for comparison only: the records behind them are deleted by the time a test looks
    // here.
    std::vector<MxHandle> disposed;
    std::vector<MxFourCC> keysHandedOut;
};

// The editor's procedures are plain function pointers without a context argument, so they reach
// the current test's fake through this global. SetUp sets it and TearDown clears it.
FakeEditor* fakeEditor = nullptr;

// Reads the expected keys up to their 0 terminator, and does so before it may refuse, so an empty
// log afterwards proves that the procedure was not called at all.
MxReadToken MX_CALL openRead(MxHandle descriptor, const MxFourCC* expectedKeys)
{
    for (const MxFourCC* key = expectedKeys; *key != 0; ++key)
        fakeEditor->expectedKeys.push_back(*key);
    if (fakeEditor->refuseRead)
        return nullptr;
    return new MxReadTokenRecord{descriptor, 0};
}

std::int16_t MX_CALL closeRead(MxReadToken token)
{
    ++fakeEditor->closeReads;
    delete token;
    return 0;
}

// Returns 0 at the end of the list and leaves the outputs unset, so a reader must check the result
// before it looks at the key.
uint8_t MX_CALL getKey(MxReadToken token, MxFourCC* key, MxFourCC* type, int32_t* flags)
{
    if (token->next >= token->descriptor->items.size())
        return 0;
    // Moves on at once, whether or not the reader then asks for the value. That is how an unknown
    // key can be skipped without a getter call.
    const DescriptorItem& item = token->descriptor->items[token->next++];
    *key = item.key;
    *type = typeOf(item.value);
    *flags = 0;
    fakeEditor->keysHandedOut.push_back(item.key);
    return 1;
}

// A failing key still hands out its value, so that a reader storing it regardless shows.
template <class Value>
const Value* currentValue(MxReadToken token, std::int16_t& status)
{
    // Valid only after getKey has returned 1. The first getKey moves next from 0 to 1, so the
    // current item is items[0].
    const DescriptorItem& item = token->descriptor->items[token->next - 1];
    const Value* value = std::get_if<Value>(&item.value);
    status = value == nullptr ? wrongTypeCode : std::int16_t{0};
    // Comes after the type check and overrides its status, while the value pointer stays as it
    // was.
    if (item.key == fakeEditor->failingKey)
        status = fakeEditor->failingCode;
    return value;
}

// With a wrong type the output is left untouched and only the status tells. The other getters keep
// to the same pattern.
std::int16_t MX_CALL getInteger(MxReadToken token, int32_t* value)
{
    std::int16_t status = 0;
    if (const std::int32_t* item = currentValue<std::int32_t>(token, status))
        *value = *item;
    return status;
}

std::int16_t MX_CALL getFloat(MxReadToken token, double* value)
{
    std::int16_t status = 0;
    if (const double* item = currentValue<double>(token, status))
        *value = *item;
    return status;
}

std::int16_t MX_CALL getEnumerated(MxReadToken token, MxFourCC* value)
{
    std::int16_t status = 0;
    if (const Enumerated* item = currentValue<Enumerated>(token, status))
        *value = item->code;
    return status;
}

// Fills the buffer past the text with digits, so that a reader that ignores the length byte
// parses a different address.
std::int16_t MX_CALL getString(MxReadToken token, MxShortString value)
{
    std::int16_t status = 0;
    if (const std::string* item = currentValue<std::string>(token, status)) {
        // The size is taken from the type, because an array parameter is really a pointer and its
        // own size would be too small.
        std::memset(value, '5', sizeof(MxShortString));
        // The text is a length byte followed by the characters, with no terminating NUL, so it
        // must be short enough for the buffer and for one byte. The address texts used here are.
        value[0] = static_cast<std::uint8_t>(item->size());
        std::memcpy(value + 1, item->data(), item->size());
    }
    return status;
}

MxWriteToken MX_CALL openWrite()
{
    return fakeEditor->refuseWrite ? nullptr : new MxWriteTokenRecord{};
}

// Hands a new handle to the caller and overwrites the pointer without freeing what it held.
// Disposing of the old descriptor is therefore the writer's task.
std::int16_t MX_CALL closeWrite(MxWriteToken token, MxHandle* descriptor)
{
    *descriptor = new MxHandleRecord{std::move(token->items)};
    delete token;
    return 0;
}

// Items are made in place: moving a whole item makes GCC's sanitizer builds warn about the
// string alternative that is not there.
template <class Value>
void putItem(MxWriteToken token, MxFourCC key, Value&& value)
{
    DescriptorItem& item = token->items.emplace_back();
    item.key = key;
    // The alternative is chosen by exact type. An int32_t variable arrives as a reference type,
    // and decay strips that, so it lands in the integer alternative and not in the double.
    item.value.emplace<std::decay_t<Value>>(std::forward<Value>(value));
}

std::int16_t MX_CALL putInteger(MxWriteToken token, MxFourCC key, int32_t value)
{
    putItem(token, key, value);
    return 0;
}

// The number comes by pointer in this procedure but is copied at once, so the caller's variable
// may change afterwards.
std::int16_t MX_CALL putFloat(MxWriteToken token, MxFourCC key, const double* value)
{
    putItem(token, key, *value);
    return 0;
}

std::int16_t MX_CALL putEnumerated(MxWriteToken token, MxFourCC key, MxFourCC type, MxFourCC value)
{
    putItem(token, key, Enumerated{type, value});
    return 0;
}

// Takes the length from the first byte and the characters after it, the reverse of getString.
std::int16_t MX_CALL putString(MxWriteToken token, MxFourCC key, const MxShortString value)
{
    putItem(token, key, std::string(reinterpret_cast<const char*>(value + 1), value[0]));
    return 0;
}

void MX_CALL disposeHandle(MxHandle handle)
{
    // Noted before the delete, while the handle is still valid. A descriptor disposed of twice
    // would be listed twice as well as deleted twice.
    fakeEditor->disposed.push_back(handle);
    delete handle;
}

using test_support::addressText;

// The block as the reset leaves it, spelled out field by field.
FilterParameters defaultParameters()
{
    // The braces set all fields to zero or null, and the lines below give the three that differ.
    // The values do not come from resetParameters, so a changed default there is noticed.
    FilterParameters parameters{};
    parameters.interpolation = 1;
    parameters.lens.scale = 1.0;
    parameters.lens.widthInUnits = 2.0;
    return parameters;
}

// Compares with exact equality, which holds because the numbers are passed through unchanged. A
// new field has to be added here by hand, or no test built on this function will see it.
void expectParameters(const FilterParameters& actual, const FilterParameters& expected)
{
    EXPECT_EQ(actual.interpolation, expected.interpolation);
    const LensParameters& lens = actual.lens;
    EXPECT_EQ(lens.scale, expected.lens.scale);
    EXPECT_EQ(lens.xc, expected.lens.xc);
    EXPECT_EQ(lens.yc, expected.lens.yc);
    EXPECT_EQ(lens.k1, expected.lens.k1);
    EXPECT_EQ(lens.k2, expected.lens.k2);
    EXPECT_EQ(lens.k3, expected.lens.k3);
    EXPECT_EQ(lens.p1, expected.lens.p1);
    EXPECT_EQ(lens.p2, expected.lens.p2);
    EXPECT_EQ(lens.fisheyeRadius, expected.lens.fisheyeRadius);
    EXPECT_EQ(lens.widthInUnits, expected.lens.widthInUnits);
    EXPECT_EQ(lens.orientation, expected.lens.orientation);
    EXPECT_EQ(actual.expandTop, expected.expandTop);
    EXPECT_EQ(actual.expandBottom, expected.expandBottom);
    EXPECT_EQ(actual.expandLeft, expected.expandLeft);
    EXPECT_EQ(actual.expandRight, expected.expandRight);
    EXPECT_EQ(actual.exifMake, expected.exifMake);
    EXPECT_EQ(actual.exifModel, expected.exifModel);
    EXPECT_EQ(actual.exifFocalLength, expected.exifFocalLength);
    EXPECT_EQ(actual.crosshair, expected.crosshair);
    EXPECT_EQ(actual.correctedPreview, expected.correctedPreview);
    EXPECT_EQ(actual.uncorrectedPreview, expected.uncorrectedPreview);
}

// Public, so that the tables of damaged records below can reach the records.
class FilterParametersTest : public ::testing::Test {
public:
    // Some tests also call this directly to repair a record they have damaged. It leaves the
    // descriptor pointer alone, so a caller must free that first if it still holds one.
    void SetUp() override
    {
        fake = FakeEditor{};
        fakeEditor = &fake;
        // Each record starts with its size and version, which the filter checks before it uses the
        // rest. The tests for unusable records change just these numbers.
        handleProcs.header = {sizeof(MxHandleProcs), MX_HANDLE_PROCS_VERSION};
        handleProcs.disposeHandle = disposeHandle;
        // The procedures are given by position, so their order must match the members of the
        // record.
        readProcs = {{sizeof(MxReadDescriptorProcs), MX_READ_DESCRIPTOR_PROCS_VERSION},
                     openRead, closeRead, getKey, getInteger, getFloat, getEnumerated, getString};
        writeProcs = {{sizeof(MxWriteDescriptorProcs), MX_WRITE_DESCRIPTOR_PROCS_VERSION},
                      openWrite, closeWrite, putInteger, putFloat, putEnumerated, putString};
        descriptorParameters.header = {sizeof(MxDescriptorParameters), MX_DESCRIPTOR_PARAMETERS_VERSION};
        descriptorParameters.readProcs = &readProcs;
        descriptorParameters.writeProcs = &writeProcs;
        record.header = {sizeof(MxFilterRecord), MX_FILTER_RECORD_VERSION};
        record.handleProcs = &handleProcs;
        record.descriptorParameters = &descriptorParameters;
        resetParameters(parameters);
    }

    void TearDown() override
    {
        // Frees what is left: a descriptor the reader did not consume, or one the writer recorded.
        // After a successful read the pointer is null and this does nothing.
        delete descriptorParameters.descriptor;
        fakeEditor = nullptr;
    }

    // Puts a descriptor in the record as the editor does when it plays back a recorded action. The
    // returned handle is for comparing addresses; once read() has consumed the descriptor it must
    // not be followed. An earlier descriptor is overwritten, not freed, so it has to be consumed
    // first.
    MxHandle play(std::vector<DescriptorItem> items, std::int16_t playInfo = mxDialogDontDisplay)
    {
        descriptorParameters.descriptor = new MxHandleRecord{std::move(items)};
        descriptorParameters.playInfo = playInfo;
        return descriptorParameters.descriptor;
    }

    // Starts from 0, so a 0 returned here means that the reader reported no error, not that it
    // stored a success code.
    std::int16_t read()
    {
        std::int16_t result = 0;
        readParameters(&record, parameters, showMenuMessage, &result);
        return result;
    }

    // Returns a copy, which stays valid whatever happens to the handle afterwards, and an empty
    // list when nothing was recorded.
    std::vector<DescriptorItem> recorded() const
    {
        return descriptorParameters.descriptor ? descriptorParameters.descriptor->items : std::vector<DescriptorItem>{};
    }

    FakeEditor fake;
    MxHandleProcs handleProcs{};
    MxReadDescriptorProcs readProcs{};
    MxWriteDescriptorProcs writeProcs{};
    MxDescriptorParameters descriptorParameters{};
    MxFilterRecord record{};
    FilterParameters parameters{};
    bool showMenuMessage = true;
};

TEST_F(FilterParametersTest, ResetRestoresEveryDefault)
{
    // Fills the block with a pattern that matches none of the defaults, so a field the reset
    // forgets keeps it and fails the comparison.
    std::memset(static_cast<void*>(&parameters), 0x5A, sizeof parameters);
    resetParameters(parameters);
    expectParameters(parameters, defaultParameters());
}

TEST_F(FilterParametersTest, ReadsEveryKeyIntoItsFieldAndConsumesTheDescriptor)
{
    // These locals lend their addresses: the descriptor carries pointers as text, and the test
    // checks that the same pointers come back.
    char make[256] = {};
    char model[256] = {};
    double focalLength = 0.0;
    int correctedPreview = 0;
    int uncorrectedPreview = 0;
    const MxHandle descriptor = play({
        {MX_FOURCC('p', 'a', 'K', '1'), 0.125},
        {MX_FOURCC('p', 'a', 'K', '2'), -0.25},
        {MX_FOURCC('p', 'a', 'K', '3'), 0.375},
        {MX_FOURCC('p', 'a', 'P', '1'), 0.001},
        {MX_FOURCC('p', 'a', 'P', '2'), -0.002},
        {MX_FOURCC('p', 'a', 'X', 'C'), 0.03},
        {MX_FOURCC('p', 'a', 'Y', 'C'), -0.04},
        {MX_FOURCC('p', 'a', 'F', 'R'), 1.5},
        {MX_FOURCC('s', 'c', 'a', 'F'), 0.9},
        {MX_FOURCC('c', 'a', 'T', 'o'), std::int32_t{11}},
        {MX_FOURCC('c', 'a', 'B', 'o'), std::int32_t{-12}},
        {MX_FOURCC('c', 'a', 'L', 'e'), std::int32_t{13}},
        {MX_FOURCC('c', 'a', 'R', 'i'), std::int32_t{14}},
        {MX_FOURCC('o', 'r', 'I', 'M'), Enumerated{MX_FOURCC('o', 'r', 'I', 'T'), MX_FOURCC('o', 'r', 'L', 'M')}},
        {MX_FOURCC('i', 'n', 't', 'M'), Enumerated{MX_FOURCC('i', 'n', 't', 'T'), MX_FOURCC('l', 'a', '1', '2')}},
        {MX_FOURCC('c', 'a', 'W', 'i'), 3.25},
        {MX_FOURCC('x', 'H', 'a', 'r'), std::int32_t{1}},
        {MX_FOURCC('e', 'x', 'M', 'a'), addressText(make)},
        {MX_FOURCC('e', 'x', 'M', 'o'), addressText(model)},
        {MX_FOURCC('e', 'x', 'F', 'o'), addressText(&focalLength)},
        {MX_FOURCC('p', 'r', 'C', 'o'), addressText(&correctedPreview)},
        {MX_FOURCC('p', 'r', 'U', 'n'), addressText(&uncorrectedPreview)},
        {MX_FOURCC('z', 'z', 'z', 'z'), 99.0},  // not the filter's: skipped
    });
    EXPECT_EQ(read(), 0);

    FilterParameters expected = defaultParameters();
    // The 5 near the end is the orientation for the code orLM. The 5 on the next line is separate:
    // it is the interpolation for la12.
    expected.lens = {0.9, 0.03, -0.04, 0.125, -0.25, 0.375, 0.001, -0.002, 1.5, 3.25, 5, 0, 0};
    expected.interpolation = 5;
    expected.expandTop = 11;
    expected.expandBottom = -12;
    expected.expandLeft = 13;
    expected.expandRight = 14;
    expected.crosshair = 1;
    expected.exifMake = make;
    expected.exifModel = model;
    expected.exifFocalLength = &focalLength;
    // The variables are ints and not preview functions, so the cast pointers may be compared but
    // not called.
    expected.correctedPreview = reinterpret_cast<MxPreviewRequest*>(&correctedPreview);
    expected.uncorrectedPreview = reinterpret_cast<MxPreviewRequest*>(&uncorrectedPreview);
    expectParameters(parameters, expected);

    // All 23 items were asked for, including the unknown key at the end: it neither stopped the
    // reading nor caused an error.
    EXPECT_EQ(fake.keysHandedOut.size(), 23u);
    EXPECT_EQ(fake.closeReads, 1);
    EXPECT_EQ(fake.disposed, std::vector<MxHandle>{descriptor});
    // The pointer must be cleared after the handle is disposed of. Otherwise the editor, or
    // TearDown here, would free the same record again.
    EXPECT_EQ(descriptorParameters.descriptor, nullptr);
}

// The list has 17 keys, while the reader understands 22: the four caTo, caBo, caLe and caRi and
// the orientation orIM are read when present but not announced. An empty descriptor is enough,
// since the keys are passed when it is opened.
TEST_F(FilterParametersTest, TellsTheEditorTheExpectedKeysInOrder)
{
    play({});
    EXPECT_EQ(read(), 0);
    EXPECT_EQ(fake.expectedKeys, (std::vector<MxFourCC>{
                                     MX_FOURCC('p', 'a', 'K', '1'), MX_FOURCC('p', 'a', 'K', '2'),
                                     MX_FOURCC('p', 'a', 'K', '3'), MX_FOURCC('p', 'a', 'P', '1'),
                                     MX_FOURCC('p', 'a', 'P', '2'), MX_FOURCC('p', 'a', 'X', 'C'),
                                     MX_FOURCC('p', 'a', 'Y', 'C'), MX_FOURCC('p', 'a', 'F', 'R'),
                                     MX_FOURCC('s', 'c', 'a', 'F'), MX_FOURCC('i', 'n', 't', 'M'),
                                     MX_FOURCC('e', 'x', 'M', 'a'), MX_FOURCC('e', 'x', 'M', 'o'),
                                     MX_FOURCC('e', 'x', 'F', 'o'), MX_FOURCC('p', 'r', 'C', 'o'),
                                     MX_FOURCC('p', 'r', 'U', 'n'), MX_FOURCC('c', 'a', 'W', 'i'),
                                     MX_FOURCC('x', 'H', 'a', 'r'),
                                 }));
}

// Keys that are missing from the descriptor do not count as zero. Scale stays 1.0 and the width
// 2.0, as the reset left them.
TEST_F(FilterParametersTest, OnlyK1LeavesEveryOtherFieldAtItsDefault)
{
    play({{MX_FOURCC('p', 'a', 'K', '1'), -0.07}});
    EXPECT_EQ(read(), 0);
    FilterParameters expected = defaultParameters();
    expected.lens.k1 = -0.07;
    expectParameters(parameters, expected);
}

struct ClampCase {
    const char* what;
    MxFourCC key;
    double played;
    // A pointer to a member lets one loop check either field without a branch for each.
    double LensParameters::*field;
    double expected;
};

// The two limits differ: a negative scale loses its sign, so -1.5 becomes 1.5, while a negative
// radius becomes 0.
TEST_F(FilterParametersTest, ClampsScaleAndFisheyeRadius)
{
    // NaN fails each ordered comparison, so a check for "less than 0" would let it through. Only a
    // test that asks whether the radius is positive, and takes 0 otherwise, covers this case.
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    const ClampCase cases[] = {
        {"negative scale", MX_FOURCC('s', 'c', 'a', 'F'), -1.5, &LensParameters::scale, 1.5},
        {"positive scale", MX_FOURCC('s', 'c', 'a', 'F'), 2.5, &LensParameters::scale, 2.5},
        {"negative radius", MX_FOURCC('p', 'a', 'F', 'R'), -3.0, &LensParameters::fisheyeRadius, 0.0},
        {"radius not a number", MX_FOURCC('p', 'a', 'F', 'R'), notANumber, &LensParameters::fisheyeRadius, 0.0},
        {"positive radius", MX_FOURCC('p', 'a', 'F', 'R'), 4.0, &LensParameters::fisheyeRadius, 4.0},
    };
    for (const ClampCase& clamp : cases) {
        SCOPED_TRACE(clamp.what);
        // Puts the defaults back, so that a case cannot pass on a value left by the one before.
        resetParameters(parameters);
        play({{clamp.key, clamp.played}});
        EXPECT_EQ(read(), 0);
        EXPECT_EQ(parameters.lens.*clamp.field, clamp.expected);
    }
}

TEST(FilterParameterCodes, MapInterpolationAndOrientationCodesWithTheirFallbacks)
{
    const struct {
        MxFourCC code;
        std::int32_t interpolation;
    } interpolations[] = {
        {MX_FOURCC('b', 'i', 'L', 'i'), 0}, {MX_FOURCC('b', 'i', 'C', 'u'), 1}, {MX_FOURCC('l', 'a', '0', '6'), 3},
        {MX_FOURCC('l', 'a', '0', '8'), 4}, {MX_FOURCC('l', 'a', '1', '2'), 5}, {MX_FOURCC('t', 'a', 'A', 'l'), 6},
    };
    for (const auto& entry : interpolations) {
        // Both directions are checked from the same table, so the two mappings cannot drift apart.
        // The number 2 is absent because it has no code of its own.
        EXPECT_EQ(interpolationFromCode(entry.code), entry.interpolation);
        EXPECT_EQ(interpolationCode(entry.interpolation), entry.code);
    }
    // Unknown codes fall back to 1, the same as the default. In the other direction 2 and -1 both
    // give biCu, so writing a number without a code and reading it back yields 1.
    EXPECT_EQ(interpolationFromCode(MX_FOURCC('l', 'a', '1', '0')), 1);
    EXPECT_EQ(interpolationFromCode(0), 1);
    EXPECT_EQ(interpolationCode(2), MX_FOURCC('b', 'i', 'C', 'u'));
    EXPECT_EQ(interpolationCode(-1), MX_FOURCC('b', 'i', 'C', 'u'));

    // The position in this array is the expected value: orTN is 0, orRN is 3, orTM is 4 and orRM
    // is 7.
    const MxFourCC orientations[] = {
        MX_FOURCC('o', 'r', 'T', 'N'), MX_FOURCC('o', 'r', 'L', 'N'), MX_FOURCC('o', 'r', 'B', 'N'),
        MX_FOURCC('o', 'r', 'R', 'N'), MX_FOURCC('o', 'r', 'T', 'M'), MX_FOURCC('o', 'r', 'L', 'M'),
        MX_FOURCC('o', 'r', 'B', 'M'), MX_FOURCC('o', 'r', 'R', 'M'),
    };
    for (std::int32_t value = 0; value < 8; ++value)
        EXPECT_EQ(orientationFromCode(orientations[value]), value);
    // An unknown orientation reads as 0 and so cannot be told from orTN afterwards.
    EXPECT_EQ(orientationFromCode(MX_FOURCC('o', 'r', 'X', 'X')), 0);
}

TEST_F(FilterParametersTest, StoresEnumeratedValuesMappedThroughTheCodes)
{
    const struct {
        const char* what;
        MxFourCC key;
        MxFourCC code;
        std::int32_t interpolation;
        // Used only in the rows whose key is orIM; for the others the test expects the starting
        // value 3.
        std::int32_t orientation;
    } cases[] = {
        {"Lanczos 8", MX_FOURCC('i', 'n', 't', 'M'), MX_FOURCC('l', 'a', '0', '8'), 4, 0},
        {"unknown method", MX_FOURCC('i', 'n', 't', 'M'), MX_FOURCC('b', 'i', 'L', 'x'), 1, 0},
        {"phase pattern", MX_FOURCC('i', 'n', 't', 'M'), MX_FOURCC('t', 'a', 'A', 'l'), 6, 0},
        {"right mirrored", MX_FOURCC('o', 'r', 'I', 'M'), MX_FOURCC('o', 'r', 'R', 'M'), 1, 7},
        {"unknown orientation", MX_FOURCC('o', 'r', 'I', 'M'), MX_FOURCC('l', 'a', '0', '8'), 1, 0},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        resetParameters(parameters);
        // Neither the default nor any result in the table, so it shows both that intM leaves the
        // orientation alone and that an unknown orientation code does overwrite it, with 0.
        parameters.lens.orientation = 3;
        // The type is left at 0 because the getter passes on the code alone, and the mapping has
        // to work from that.
        play({{entry.key, Enumerated{0, entry.code}}});
        EXPECT_EQ(read(), 0);
        EXPECT_EQ(parameters.interpolation, entry.interpolation);
        EXPECT_EQ(parameters.lens.orientation, entry.key == MX_FOURCC('o', 'r', 'I', 'M') ? entry.orientation : 3);
    }
}

TEST_F(FilterParametersTest, AddressTextsRoundTripAndOthersLeaveThePointer)
{
#ifdef __GLIBC__
    // How glibc prints a null pointer with %p. Other C libraries write it differently, hence the
    // condition.
    EXPECT_EQ(addressText(nullptr), "(nil)");
#endif
    double focalLength = 0.0;
    char make[256] = {};
    // The null pointer is written the same way as any other and reads back as null.
    play({{MX_FOURCC('e', 'x', 'F', 'o'), addressText(&focalLength)},
          {MX_FOURCC('e', 'x', 'M', 'a'), addressText(make)},
          {MX_FOURCC('e', 'x', 'M', 'a'), addressText(nullptr)},
          {MX_FOURCC('e', 'x', 'M', 'o'), std::string("not an address")},
          {MX_FOURCC('p', 'r', 'C', 'o'), std::string()},
          {MX_FOURCC('p', 'r', 'U', 'n'), std::string("nothing")},
          {MX_FOURCC('e', 'x', 'F', 'o'), std::string("--")}});
    // A text that is no address is not an error: the reader goes on to the next item and returns
    // 0.
    EXPECT_EQ(read(), 0);
    // The same key comes again last with the text "--". As that cannot be parsed, the pointer from
    // the first item stays.
    EXPECT_EQ(parameters.exifFocalLength, &focalLength);
    // Here the second text is a valid null address, so it does replace the pointer to make. Null
    // as a value and text that cannot be read are treated differently.
    EXPECT_EQ(parameters.exifMake, nullptr);
    EXPECT_EQ(parameters.exifModel, nullptr);
    EXPECT_EQ(parameters.correctedPreview, nullptr);
    EXPECT_EQ(parameters.uncorrectedPreview, nullptr);
}

TEST_F(FilterParametersTest, AFailingGetStopsAtThatKeyAndStillConsumesTheDescriptor)
{
    const std::int16_t editorCode = -50;
    // The failing key is the second of three, so the test sees a value stored before it, the
    // failing one, and one that is not reached.
    fake.failingKey = MX_FOURCC('i', 'n', 't', 'M');
    fake.failingCode = editorCode;
    const MxHandle descriptor =
        play({{MX_FOURCC('p', 'a', 'K', '1'), 0.5},
              {MX_FOURCC('i', 'n', 't', 'M'), Enumerated{0, MX_FOURCC('l', 'a', '0', '6')}},
              {MX_FOURCC('p', 'a', 'K', '2'), 0.75}},
             mxDialogDisplay);
    // The play info asks for the dialog, so a successful read would set this to true. Staying
    // false shows that an error leaves it alone.
    showMenuMessage = false;
    EXPECT_EQ(read(), editorCode);
    EXPECT_EQ(parameters.lens.k1, 0.5);
    // The fake hands out la06, which maps to 3, together with the error. Still finding 1 shows
    // that the status is checked before the value is stored.
    EXPECT_EQ(parameters.interpolation, 1);
    EXPECT_EQ(parameters.lens.k2, 0.0);
    // No further key is requested after the failure, yet the checks below want the token closed
    // and the descriptor disposed of exactly as after a success.
    EXPECT_EQ(fake.keysHandedOut.size(), 2u);
    EXPECT_EQ(fake.closeReads, 1);
    EXPECT_EQ(fake.disposed, std::vector<MxHandle>{descriptor});
    EXPECT_EQ(descriptorParameters.descriptor, nullptr);
    EXPECT_FALSE(showMenuMessage);
}

// The integer 3 is not converted to a floating-point value. The getter's own status is returned,
// and reading stops there, so k2 keeps its default although its item is sound.
TEST_F(FilterParametersTest, AValueOfTheWrongTypeIsTheEditorsError)
{
    play({{MX_FOURCC('p', 'a', 'K', '1'), std::int32_t{3}}, {MX_FOURCC('p', 'a', 'K', '2'), 0.75}});
    EXPECT_EQ(read(), wrongTypeCode);
    EXPECT_EQ(parameters.lens.k1, 0.0);
    EXPECT_EQ(parameters.lens.k2, 0.0);
}

// Only mxDialogDisplay turns the message on; the other two values turn it off. Each row starts
// from the opposite of its result, so a flag left unchanged would fail.
TEST_F(FilterParametersTest, MenuMessageFollowsThePlayInfoOnlyWhenReadWithoutError)
{
    const struct {
        std::int16_t playInfo;
        bool before;
        bool after;
    } cases[] = {
        {mxDialogDisplay, false, true},
        {mxDialogDontDisplay, true, false},
        {mxDialogSilent, true, false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.playInfo);
        showMenuMessage = entry.before;
        play({{MX_FOURCC('p', 'a', 'K', '1'), 0.5}}, entry.playInfo);
        EXPECT_EQ(read(), 0);
        EXPECT_EQ(showMenuMessage, entry.after);
    }
}

// Without a token nothing has been read, so the descriptor is not consumed: it stays in the record
// and TearDown frees it. This differs from a failing get, where the descriptor is already open and
// is disposed of.
TEST_F(FilterParametersTest, NoReadTokenIsAMissingParameter)
{
    fake.refuseRead = true;
    const MxHandle descriptor = play({{MX_FOURCC('p', 'a', 'K', '1'), 0.5}}, mxDialogDisplay);
    showMenuMessage = false;
    EXPECT_EQ(read(), -1715);
    EXPECT_FALSE(showMenuMessage);
    EXPECT_EQ(parameters.lens.k1, 0.0);
    EXPECT_EQ(descriptorParameters.descriptor, descriptor);
}

// Each damages the record so that there is nothing to read; the defaults must stand untouched.
TEST_F(FilterParametersTest, WithoutAUsableRecordOrDescriptorNothingIsRead)
{
    const struct {
        const char* what;
        // Takes the fixture as an argument, so the table can be built once and applied after each
        // fresh SetUp.
        std::function<void(FilterParametersTest&)> damage;
    } cases[] = {
        {"no descriptor parameters", [](FilterParametersTest& test) { test.record.descriptorParameters = nullptr; }},
        {"descriptor parameters too small",
         [](FilterParametersTest& test) { test.descriptorParameters.header.size = sizeof(MxRecordHeader) + 4; }},
        {"descriptor parameters of another version",
         [](FilterParametersTest& test) { test.descriptorParameters.header.version = 2; }},
        {"no read procedures", [](FilterParametersTest& test) { test.descriptorParameters.readProcs = nullptr; }},
        {"read procedures too small",
         [](FilterParametersTest& test) { test.readProcs.header.size = sizeof(MxRecordHeader); }},
        {"read procedures of another version", [](FilterParametersTest& test) { test.readProcs.header.version = 0; }},
        {"no descriptor",
         [](FilterParametersTest& test) {
             // play() has just allocated this record, so it is freed before the pointer is
             // cleared; nothing else would reach it afterwards.
             delete test.descriptorParameters.descriptor;
             test.descriptorParameters.descriptor = nullptr;
         }},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        // Repairs what the previous row damaged. It must come before play() and the new damage, or
        // the faults would add up and hide which one was detected.
        SetUp();
        play({{MX_FOURCC('p', 'a', 'K', '1'), 0.5}}, mxDialogDontDisplay);
        entry.damage(*this);
        // Run with both starting values, because a reader that forces the flag one way would pass
        // with a single one.
        for (bool before : {true, false}) {
            showMenuMessage = before;
            // A value other than 0, so that writing a success code counts as a change too. The
            // result must not be touched when there is nothing to read.
            std::int16_t result = 7;
            readParameters(&record, parameters, showMenuMessage, &result);
            EXPECT_EQ(result, 7);
            EXPECT_EQ(showMenuMessage, before);
        }
        expectParameters(parameters, defaultParameters());
        // The open procedure was not called, so the record was turned down before any of its
        // procedures ran.
        EXPECT_TRUE(fake.expectedKeys.empty());
        EXPECT_TRUE(fake.disposed.empty());
        // In most rows the descriptor is still there, and the next play() would overwrite the
        // pointer. Clearing it keeps TearDown from deleting the last one again.
        delete descriptorParameters.descriptor;
        descriptorParameters.descriptor = nullptr;
    }
}

TEST_F(FilterParametersTest, RecordsElevenKeysReplacingTheOldDescriptor)
{
    // The orientation 5 and the two sizes at the end are set so that the test would notice if they
    // were recorded; the expected list has no item for them. The same goes for expandTop and
    // crosshair below.
    parameters.lens = {0.9, 0.03, -0.04, 0.125, -0.25, 0.375, 0.001, -0.002, 1.5, 3.25, 5, 640, 480};
    parameters.interpolation = 4;
    parameters.expandTop = 10;
    parameters.crosshair = 1;
    const MxHandle old = play({{MX_FOURCC('p', 'a', 'K', '1'), 0.5}});
    // Set to a value other than 0 beforehand, so the check further down proves that a successful
    // write resets it.
    descriptorParameters.recordInfo = mxRecordDialogRequired;

    std::int16_t result = 0;
    writeParameters(&record, parameters, &result);
    EXPECT_EQ(result, 0);
    // The fake's closeWrite does not free the old handle, so this entry comes from the writer
    // itself, which has to do it before or when the new one takes its place.
    EXPECT_EQ(fake.disposed, std::vector<MxHandle>{old});
    EXPECT_EQ(descriptorParameters.recordInfo, 0);

    const std::vector<DescriptorItem> items = recorded();
    const std::vector<DescriptorItem> expected = {
        {MX_FOURCC('p', 'a', 'K', '1'), 0.125},
        {MX_FOURCC('p', 'a', 'K', '2'), -0.25},
        {MX_FOURCC('p', 'a', 'K', '3'), 0.375},
        {MX_FOURCC('p', 'a', 'P', '1'), 0.001},
        {MX_FOURCC('p', 'a', 'P', '2'), -0.002},
        {MX_FOURCC('p', 'a', 'X', 'C'), 0.03},
        {MX_FOURCC('p', 'a', 'Y', 'C'), -0.04},
        {MX_FOURCC('p', 'a', 'F', 'R'), 1.5},
        {MX_FOURCC('s', 'c', 'a', 'F'), 0.9},
        {MX_FOURCC('i', 'n', 't', 'M'), Enumerated{MX_FOURCC('i', 'n', 't', 'T'), MX_FOURCC('l', 'a', '0', '8')}},
        {MX_FOURCC('c', 'a', 'W', 'i'), 3.25},
    };
    // Stops the test on a length mismatch, since the loop below uses one index for both lists.
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t index = 0; index < items.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(items[index].key, expected[index].key);
        EXPECT_EQ(typeOf(items[index].value), typeOf(expected[index].value));
        // Looks at the type the item really has. std::get on the expected side throws if the types
        // differ, so a mismatch cannot pass unnoticed.
        if (const double* value = std::get_if<double>(&items[index].value)) {
            EXPECT_EQ(*value, std::get<double>(expected[index].value));
        }
        if (const Enumerated* value = std::get_if<Enumerated>(&items[index].value)) {
            EXPECT_EQ(value->type, std::get<Enumerated>(expected[index].value).type);
            EXPECT_EQ(value->code, std::get<Enumerated>(expected[index].value).code);
        }
    }
}

// Reading consumes the descriptor and writing makes a new one, so the code has to survive as the
// number 6 in between. If either mapping lacked it, the fallback biCu would be recorded instead.
TEST_F(FilterParametersTest, PhasePatternIsWrittenBackAsReadAfterARun)
{
    play({{MX_FOURCC('i', 'n', 't', 'M'), Enumerated{0, MX_FOURCC('t', 'a', 'A', 'l')}}});
    EXPECT_EQ(read(), 0);
    std::int16_t result = 0;
    writeParameters(&record, parameters, &result);
    EXPECT_EQ(result, 0);
    const std::vector<DescriptorItem> items = recorded();
    ASSERT_EQ(items.size(), 11u);
    // The method is the tenth of the eleven items, after the nine floating-point ones that begin
    // with paK1.
    EXPECT_EQ(std::get<Enumerated>(items[9].value).code, MX_FOURCC('t', 'a', 'A', 'l'));
}

// The token has to be obtained before anything is given up: on failure the old descriptor is still
// in place and the record info still holds its earlier value.
TEST_F(FilterParametersTest, NoWriteTokenIsAMissingParameterAndRecordsNothing)
{
    fake.refuseWrite = true;
    const MxHandle old = play({{MX_FOURCC('p', 'a', 'K', '1'), 0.5}});
    descriptorParameters.recordInfo = mxRecordDialogRequired;
    std::int16_t result = 0;
    writeParameters(&record, parameters, &result);
    EXPECT_EQ(result, -1715);
    EXPECT_EQ(descriptorParameters.descriptor, old);
    EXPECT_EQ(descriptorParameters.recordInfo, mxRecordDialogRequired);
}

// A host without usable write procedures is not an error, so the result stays 0. A refused token
// from usable procedures, by contrast, is reported as -1715.
TEST_F(FilterParametersTest, WithoutUsableWriteProceduresNothingIsRecorded)
{
    const struct {
        const char* what;
        std::function<void(FilterParametersTest&)> damage;
    } cases[] = {
        {"no descriptor parameters", [](FilterParametersTest& test) { test.record.descriptorParameters = nullptr; }},
        {"no write procedures", [](FilterParametersTest& test) { test.descriptorParameters.writeProcs = nullptr; }},
        {"write procedures too small",
         [](FilterParametersTest& test) { test.writeProcs.header.size = sizeof(MxWriteDescriptorProcs) - 1; }},
        {"write procedures of another version", [](FilterParametersTest& test) { test.writeProcs.header.version = 9; }},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        // Nothing is played in this test, so there is no descriptor to free between the rows.
        SetUp();
        entry.damage(*this);
        std::int16_t result = 0;
        writeParameters(&record, parameters, &result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(descriptorParameters.descriptor, nullptr);
        EXPECT_EQ(descriptorParameters.recordInfo, 0);
    }
}

}  // namespace
}  // namespace maridex
