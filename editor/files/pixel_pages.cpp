#include "editor/files/pixel_pages.h"

#include <algorithm>
#include <system_error>
#include <thread>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace maridex::editor {
namespace {

constexpr std::size_t bytesPerStripe = std::size_t{8} << 20;
constexpr std::size_t smallestPopulated = std::size_t{16} << 20;

#ifdef __linux__
using StripeWork = void (*)(std::uintptr_t first, std::uintptr_t end, std::uintptr_t pageBytes);

// [begin, begin + bytes) in stripes on page bounds, one per thread, the first on this one.
void inStripes(void* data, std::size_t bytes, StripeWork work)
{
    const auto pageBytes = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::size_t stripes =
        std::min<std::size_t>({bytes / bytesPerStripe, std::max(std::thread::hardware_concurrency(), 1u), 8u});
    const auto bound = [&](std::size_t stripe) {
        return stripe == stripes ? begin + bytes : (begin + bytes / stripes * stripe) / pageBytes * pageBytes;
    };
    std::vector<std::thread> helpers;
    std::size_t stripe = 1;
    try {
        for (; stripe < stripes; ++stripe)
            helpers.emplace_back(work, bound(stripe), bound(stripe + 1), pageBytes);
    } catch (const std::system_error&) {
        // No thread for the remaining stripes: this thread takes them with its own.
    }
    work(begin, bound(1), pageBytes);
    if (stripe < stripes)
        work(bound(stripe), begin + bytes, pageBytes);
    for (std::thread& helper : helpers)
        helper.join();
}

// The pages inside [first, end) only: the partial page at the start holds the allocator's heading,
// which must survive until the buffer is freed.
void discardRange(std::uintptr_t first, std::uintptr_t end, std::uintptr_t pageBytes)
{
    const std::uintptr_t start = (first + pageBytes - 1) / pageBytes * pageBytes;
    const std::uintptr_t stop = end / pageBytes * pageBytes;
    if (stop > start)
        madvise(reinterpret_cast<void*>(start), stop - start, MADV_DONTNEED);
}

// The whole pages that hold [first, end); the partial ones at the ends belong to the same mapping
// (the allocator's heading before the buffer, the rest of the last page after it).
void populateRange(std::uintptr_t first, std::uintptr_t end, std::uintptr_t pageBytes)
{
    const std::uintptr_t start = first / pageBytes * pageBytes;
    const std::uintptr_t stop = (end + pageBytes - 1) / pageBytes * pageBytes;
    // Refused by kernels before 5.14 (EINVAL): the first writes then fault the pages in.
    madvise(reinterpret_cast<void*>(start), stop - start, MADV_POPULATE_WRITE);
}
#endif

} // namespace

void populatePages(void* data, std::size_t bytes)
{
#ifdef __linux__
    if (data != nullptr && bytes >= smallestPopulated)
        inStripes(data, bytes, populateRange);
#else
    (void)data;
    (void)bytes;
#endif
}

void assignZeroedPixels(std::vector<std::uint8_t>& pixels, std::size_t bytes)
{
    if (bytes >= smallestPopulated && pixels.capacity() < bytes) {
        std::vector<std::uint8_t>().swap(pixels);
        pixels.reserve(bytes);
        populatePages(pixels.data(), bytes);
    }
    pixels.assign(bytes, 0);
}

void releasePixels(std::vector<std::uint8_t>& pixels)
{
#ifdef __linux__
    if (pixels.capacity() >= smallestPopulated)
        inStripes(pixels.data(), pixels.capacity(), discardRange);
#endif
    std::vector<std::uint8_t>().swap(pixels);
}

PixelsRelease::PixelsRelease(std::vector<std::uint8_t>& pixels)
{
    std::vector<std::uint8_t> taken;
    taken.swap(pixels);
    if (taken.capacity() < smallestPopulated)
        return;
    try {
        releasing_ = std::thread([released = std::move(taken)]() mutable { std::vector<std::uint8_t>().swap(released); });
    } catch (const std::system_error&) {
        // Given back here, as the lambda that held them is gone.
    }
}

PixelsRelease::~PixelsRelease()
{
    if (releasing_.joinable())
        releasing_.join();
}

} // namespace maridex::editor
