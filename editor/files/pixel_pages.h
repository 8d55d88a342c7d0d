// The memory of large pixel buffers. The first write to a page of a new buffer costs a fault in
// which the kernel finds and clears the page, several times what the write itself costs; filling a
// buffer of tens of megabytes on one thread spends most of its time there. The pages are made
// present up front instead, on several threads at once, each a stripe of the buffer. Giving such
// a buffer back costs some 10 ms too, which stripes on several threads shorten, or a thread of its
// own spends while the caller waits for something else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace maridex::editor {

// Makes the pages of [data, data + bytes) present and writable without writing to them, on up to
// 8 threads for buffers of 16 MiB and more; their contents stay as they are. Does nothing for
// smaller buffers, and where the system cannot (Windows, Linux before 5.14).
void populatePages(void* data, std::size_t bytes);

// `pixels` as `bytes` zero bytes, its pages made present first when they are new.
void assignZeroedPixels(std::vector<std::uint8_t>& pixels, std::size_t bytes);

// Gives the pages of `pixels` back to the system at once, on up to 8 threads for buffers of 16 MiB
// and more, each a stripe, and leaves the vector empty.
void releasePixels(std::vector<std::uint8_t>& pixels);

// Takes the pixels (leaving the vector empty) and gives their memory back on a thread of its own,
// which the destructor waits for; small buffers, or all when no thread can be had, at once.
class PixelsRelease {
public:
    explicit PixelsRelease(std::vector<std::uint8_t>& pixels);
    ~PixelsRelease();
    PixelsRelease(const PixelsRelease&) = delete;
    PixelsRelease& operator=(const PixelsRelease&) = delete;

private:
    std::thread releasing_;
};

} // namespace maridex::editor
