// The procedures that plug-ins call from C, with one memory allocation after the other made to
// fail: every call answers a code (or null) instead of letting an exception out, leaves nothing
// half made, and the call in which nothing fails succeeds.
//
// This program replaces the global allocation functions so that a chosen allocation fails; it
// holds no other tests.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "editor/files/document.h"
#include "editor/host/filter_host.h"
#include "editor/host/host_services.h"
#include "editor/suites/property_suite.h"
#include "host/api/mx_suites.h"

namespace {

// Replaces the program's global allocation functions with versions that can fail on demand, then
// uses them to exercise the host's procedures. A test sets allocationsBeforeFailure just before a
// call and clears it straight after, and allocationFailed tells it whether the failure was
// reached. The cases supply setup, call and cleanup check, and the first test runs each with a
// later allocation failing every time until none fails. The second test arms the same counter from
// inside a running filter.
long allocationsBeforeFailure = 0;  // 0: nothing fails
// Stays set after the failure, so a test must clear it before arming the counter. It separates a
// call that met the failure from one that made fewer allocations than the counter allowed.
bool allocationFailed = false;

bool failThisAllocation()
{
    // With the counter at 3, two allocations bring it to 1 and the third brings it to 0 and fails.
    // Testing for 0 first stops it from going negative, so later allocations succeed again: one
    // arming gives one failure.
    if (allocationsBeforeFailure == 0 || --allocationsBeforeFailure != 0)
        return false;
    allocationFailed = true;
    return true;
}

void* allocate(std::size_t size)
{
    // malloc may answer null for a size of 0, which the callers would take for exhausted memory,
    // so at least one byte is requested.
    return std::malloc(size != 0 ? size : 1);
}

}  // namespace

void* operator new(std::size_t size)
{
    void* block = failThisAllocation() ? nullptr : allocate(size);
    // Reached for a chosen failure and for a real one alike, but only the chosen one sets
    // allocationFailed.
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void* operator new[](std::size_t size)
{
    // Forwarding to the single-object form counts an array allocation exactly once.
    return ::operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // This form reports failure by returning null, so code that uses it is tested through its null
    // check rather than through an exception.
    return failThisAllocation() ? nullptr : allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return failThisAllocation() ? nullptr : allocate(size);
}

void operator delete(void* block) noexcept
{
    // Every replaced form of new takes its block from malloc, so every form of delete must hand it
    // back with free. The sized forms can ignore the size they are given.
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace maridex::editor {
namespace {

constexpr MxFourCC keyText = MX_FOURCC('t', 'e', 'x', 't');
constexpr MxFourCC keyNumber = MX_FOURCC('n', 'u', 'm', 'b');
const std::string longText(120, 'x');  // beyond any short-string buffer

// Everything one attempt works on, built anew for each so that an earlier failure cannot influence
// the next. The services point at the document in the same World, so a World must stay where it
// was built.
struct World {
    HostServices services;
    Document document;
    // Opened by a case's prepare step and used by its call, as is the descriptor handle below.
    MxWriteToken writing = nullptr;
    MxHandle descriptor = nullptr;
};

// prepare runs before the counter is armed, so its allocations neither fail nor count. It and
// afterFailure may be null and are then skipped; call must be set.
struct Case {
    const char* name;
    std::function<void(World&)> prepare;
    // Answers 0 for success; anything else is the procedure's failure.
    std::function<std::int32_t(World&)> call;
    // After a call in which an allocation failed: nothing half made is left behind.
    std::function<void(World&, std::int32_t)> afterFailure;
};

// Gives procedures that answer with a pointer the same form of result as those that answer with a
// code.
std::int32_t pointerCode(const void* pointer)
{
    return pointer != nullptr ? 0 : mxOutOfMemory;
}

// Writes the length into the first byte and the characters after it, without a terminator. The
// text may have at most 255 characters; longText fills 121 bytes, the first of them 120.
void shortString(const std::string& text, MxShortString out)
{
    out[0] = static_cast<std::uint8_t>(text.size());
    std::memcpy(out + 1, text.data(), text.size());
}

const Case cases[] = {
    {"open a descriptor for reading",
     [](World& world) {
         Descriptor held;
         putItem(held, textItem(keyText, longText));
         putItem(held, integerItem(keyNumber, 7));
         world.descriptor = newDescriptorHandle(world.services.handles, held);
         ASSERT_NE(world.descriptor, nullptr);
     },
     [](World& world) {
         return pointerCode(world.services.readDescriptorProcs.openRead(world.descriptor, nullptr));
     },
     [](World& world, std::int32_t) { EXPECT_TRUE(world.services.descriptorTokens.reading.empty()); }},
    {"open a descriptor for writing", nullptr,
     [](World& world) { return pointerCode(world.services.writeDescriptorProcs.openWrite()); },
     [](World& world, std::int32_t) { EXPECT_TRUE(world.services.descriptorTokens.writing.empty()); }},
    {"put a text and an integer",
     [](World& world) { world.writing = world.services.writeDescriptorProcs.openWrite(); },
     [](World& world) {
         MxShortString text;
         shortString(longText, text);
         const std::int16_t code = world.services.writeDescriptorProcs.putString(world.writing, keyText, text);
         // The first failure is the answer, and the integer is put only after the text has
         // succeeded.
         return code != 0 ? code : world.services.writeDescriptorProcs.putInteger(world.writing, keyNumber, 3);
     },
     [](World&, std::int32_t code) { EXPECT_EQ(code, mxOutOfMemory); }},
    {"close a written descriptor into a handle",
     [](World& world) {
         world.writing = world.services.writeDescriptorProcs.openWrite();
         MxShortString text;
         shortString(longText, text);
         ASSERT_EQ(world.services.writeDescriptorProcs.putString(world.writing, keyText, text), 0);
     },
     [](World& world) {
         MxHandle handle = nullptr;
         const std::int16_t code = world.services.writeDescriptorProcs.closeWrite(world.writing, &handle);
         // A code of 0 with a null handle still counts as a failure.
         return code != 0 ? code : pointerCode(handle);
     },
     [](World& world, std::int32_t code) {
         EXPECT_EQ(code, mxOutOfMemory);
         EXPECT_TRUE(world.services.descriptorTokens.writing.empty()) << "the token is closed either way";
     }},
    {"acquire and release a suite", nullptr,
     [](World& world) {
         const void* suite = nullptr;
         const MxBasicSuite& basic = world.services.basicSuite;
         std::int32_t code = basic.acquireSuite(MX_CHANNEL_PORTS_SUITE_NAME, MX_CHANNEL_PORTS_SUITE_VERSION, &suite);
         if (code == 0 && suite == nullptr)
             code = mxBadParameters;
         // If the release is what fails, the suite acquired above may still be held, which is why
         // the check after a failure accepts one hold.
         if (code == 0)
             code = basic.releaseSuite(MX_CHANNEL_PORTS_SUITE_NAME, MX_CHANNEL_PORTS_SUITE_VERSION);
         return code;
     },
     [](World& world, std::int32_t) { EXPECT_LE(heldSuites(world.services.suites), 1); }},
    {"the EXIF property as a JPEG stream",
     [](World& world) {
         world.document.exif.assign(200, 0x2A);
         world.services.exifAsJpegStream = true;
     },
     [](World&) {
         MxHandle handle = nullptr;
         // The World is not passed to the suite, so the call depends on the loop having made that
         // World's services the active ones.
         const std::int32_t code = propertySuite()->getProperty(MX_PROPERTY_SIGNATURE, MX_PROPERTY_EXIF, 0, nullptr,
                                                               &handle);
         return code != 0 ? code : pointerCode(handle);
     },
     [](World& world, std::int32_t code) {
         EXPECT_EQ(code, mxOutOfMemory);
         EXPECT_TRUE(world.services.handles.live.empty());
     }},
    {"convert to monitor RGB", nullptr,
     [](World&) {
         // Two colours of four bytes each, matching the count of 2 in the call.
         const std::uint8_t lab[8] = {0, 128, 128, 128, 0, 255, 128, 128};
         std::uint8_t rgb[8] = {};
         return colorSpaceSuite().convert8ToMonitorRGB(mxColorSpaceLab, lab, rgb, 2);
     },
     nullptr},
    {"make an action descriptor and put a text",
     nullptr,
     [](World&) {
         const MxActionDescriptorSuite2& suite = actionDescriptorSuite();
         MxDescriptor made = nullptr;
         std::int32_t code = suite.make(&made);
         if (code == 0)
             code = suite.putString(made, keyText, longText.c_str());
         return code;
     },
     nullptr},
};

TEST(ProcedureAllocations, EveryFailedAllocationIsAnsweredWithACode)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        long failures = 0;
        // A call with three allocations fails at n = 1, 2 and 3. At n = 4 the counter never runs
        // out, so the call must succeed and the loop ends with failures at 3.
        for (long n = 1;; ++n) {
            ASSERT_LT(n, 10000) << "no end to the allocations";
            World world;
            world.services.targetDocument = &world.document;
            initialiseHostServices(world.services);
            ActiveHostServices active(world.services);
            if (c.prepare)
                c.prepare(world);

            // Armed only now, after the setup, so that n counts the allocations of the call alone.
            allocationFailed = false;
            allocationsBeforeFailure = n;
            std::int32_t code = 0;
            bool threw = false;
            try {
                code = c.call(world);
            } catch (...) {
                threw = true;
            }
            // Disarmed before any check, since the test macros and afterFailure allocate too and
            // could otherwise meet the failure themselves.
            allocationsBeforeFailure = 0;
            const bool failed = allocationFailed;

            if (threw) {
                ++failures;
                ADD_FAILURE() << "an exception left a procedure with allocation " << n << " failing";
                break;
            }
            if (!failed) {
                EXPECT_EQ(code, 0) << "with nothing failing";
                break;
            }
            ++failures;
            // A code of 0 is accepted even though an allocation failed, because a procedure may
            // manage without that memory. There is then no failure to check the leftovers of.
            if (code != 0 && c.afterFailure)
                c.afterFailure(world, code);
        }
        EXPECT_GT(failures, 0) << "the call allocates nothing, so this case shows nothing";
    }
}

// A filter that reports progress while the editor cannot keep the report.
void MX_CALL progressFilter(std::int16_t selector, void* pointer, std::intptr_t* data, std::int16_t*)
{
    auto& record = *static_cast<MxFilterRecord*>(pointer);
    // Both handles are made before the counter is armed, and only when none exists yet, so later
    // selectors keep the first ones.
    if (record.parameters == nullptr)
        record.parameters = record.handleProcs->newHandle(8);
    if (*data == 0)
        *data = reinterpret_cast<std::intptr_t>(record.handleProcs->newHandle(8));
    if (selector != mxFilterSelectorStart)
        return;
    allocationFailed = false;
    // The very next allocation fails, which falls within the first progress report. Clearing the
    // counter afterwards lets the second report run with memory available.
    allocationsBeforeFailure = 1;
    record.updateProgress(&record, 1, 2);
    allocationsBeforeFailure = 0;
    record.updateProgress(&record, 2, 2);
}

TEST(ProcedureAllocations, ProgressThatCannotBeLoggedIsStillPassedOn)
{
    HostServices services;
    initialiseHostServices(services);
    LoadedPlugin plugin = makeFilterPlugin(progressFilter, "Progress", MX_FOURCC('P', 'r', 'o', 'g'));
    Document document;
    std::string problem;
    ASSERT_TRUE(shapeDocument(document, ImageMode::grey, 8, 2, 2, 0, problem)) << problem;
    std::int32_t lastDone = 0;
    FilterRunOptions options;
    // The context pointer brings lastDone in, so the lambda needs no capture.
    options.progress = [](void* context, std::int32_t done, std::int32_t) { *static_cast<std::int32_t*>(context) = done; };
    options.progressContext = &lastDone;
    FilterRunReport report;
    std::int16_t result = -1;
    EXPECT_NO_THROW(result = runFilter(services, plugin, document, options, report));
    EXPECT_EQ(result, mxNoError) << report.message;
    // Shows that the first report really met the failing allocation; without it the test could
    // pass with nothing having failed.
    EXPECT_TRUE(allocationFailed);
    EXPECT_EQ(lastDone, 2);
    releasePluginState(services, plugin);
}

}  // namespace
}  // namespace maridex::editor
