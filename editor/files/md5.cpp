// MD5 as RFC 1321 defines it: 64-byte blocks, four rounds of sixteen steps, the length in bits
// appended little-endian after the padding.
#include "editor/files/md5.h"

#include <cstring>

namespace maridex::editor::detail {
namespace {

// The shift of each step, and the sine table: floor(abs(sin(i + 1)) * 2^32).
constexpr int shifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
constexpr std::uint32_t sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// The count must lie between 1 and 31, as a shift by 32 is undefined; the table's shifts run from
// 4 to 23.
std::uint32_t rotateLeft(std::uint32_t value, int count) { return (value << count) | (value >> (32 - count)); }

// Folds one 64-byte block into the state. Each block builds on the state left by the one before,
// so they must be given in order.
void digestBlock(std::uint32_t state[4], const std::uint8_t* block)
{
    std::uint32_t words[16];
    // Put together byte by byte, lowest first, so the digest is the same on machines of either
    // byte order.
    for (int index = 0; index < 16; ++index)
        words[index] = std::uint32_t{block[4 * index]} | (std::uint32_t{block[4 * index + 1]} << 8) |
                       (std::uint32_t{block[4 * index + 2]} << 16) | (std::uint32_t{block[4 * index + 3]} << 24);
    std::uint32_t a = state[0];
    std::uint32_t b = state[1];
    std::uint32_t c = state[2];
    std::uint32_t d = state[3];
    for (int step = 0; step < 64; ++step) {
        std::uint32_t mixed = 0;
        int word = 0;
        if (step < 16) {
            mixed = (b & c) | (~b & d);
            word = step;
        } else if (step < 32) {
            mixed = (d & b) | (~d & c);
            // Each round visits all sixteen words once in an order of its own: step 17 takes word
            // (5 * 17 + 1) % 16 = 6.
            word = (5 * step + 1) % 16;
        } else if (step < 48) {
            mixed = b ^ c ^ d;
            word = (3 * step + 5) % 16;
        } else {
            mixed = c ^ (b | ~d);
            word = (7 * step) % 16;
        }
        // The sums are meant to wrap at 32 bits, which unsigned arithmetic guarantees.
        const std::uint32_t next = b + rotateLeft(a + mixed + sines[step] + words[word], shifts[step]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // Added to the old state rather than replacing it; the algorithm requires this link between
    // blocks.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace

std::array<std::uint8_t, 16> md5(std::span<const std::uint8_t> data)
{
    std::uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    // For 130 bytes this is 128: two blocks are digested straight from the input and 2 bytes go to
    // the tail.
    std::size_t whole = data.size() - data.size() % 64;
    for (std::size_t at = 0; at < whole; at += 64)
        digestBlock(state, data.data() + at);
    // The rest, a 0x80 byte, zeros up to 56 bytes of a block, and the length in bits.
    std::uint8_t tail[128] = {};
    const std::size_t rest = data.size() - whole;
    // Empty data may come with a null pointer, which memcpy must not be given even for zero bytes.
    if (rest > 0)
        std::memcpy(tail, data.data() + whole, rest);
    tail[rest] = 0x80;
    // The 0x80 byte and the eight length bytes need 9 bytes: a rest of 55 just fills one block, a
    // rest of 56 needs a second.
    const std::size_t tailSize = rest < 56 ? 64 : 128;
    const std::uint64_t bits = std::uint64_t{data.size()} * 8;
    for (int index = 0; index < 8; ++index)
        tail[tailSize - 8 + static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(bits >> (8 * index));
    for (std::size_t at = 0; at < tailSize; at += 64)
        digestBlock(state, tail + at);
    std::array<std::uint8_t, 16> digest{};
    // Each state word is written lowest byte first, the same order in which the input words were
    // read.
    for (std::size_t index = 0; index < 16; ++index)
        digest[index] = static_cast<std::uint8_t>(state[index / 4] >> (8 * (index % 4)));
    return digest;
}

std::string md5Hex(std::span<const std::uint8_t> data)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : md5(data)) {
        // The high half comes first, and small bytes keep their leading zero: 10 becomes "0A".
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

} // namespace maridex::editor::detail
