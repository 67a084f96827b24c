/*
 * Counts line-feed bytes in memory. With SSE2, unless FILLWRIGHT_PORTABLE is defined, it loads
 * sixteen bytes at a time into byte counters that are summed before they can overflow, and
 * std::count takes the last bytes; otherwise std::count does all of it.
 */
#include "io/line_count.h"

#include <algorithm>

#if defined(__SSE2__) && !defined(FILLWRIGHT_PORTABLE)
#include <emmintrin.h>

namespace {

// Four loads a step: the loop's own work would otherwise cost as much as
// the comparisons.
constexpr std::size_t stride = 64;

// Lanes are 0xFF at a line feed and 0 elsewhere; the load needs no alignment.
__m128i lineFeedsIn(const char* at, __m128i lineFeeds) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), lineFeeds);
}

}  // namespace

std::uint64_t countLineFeeds(const char* data, std::size_t size) {
    const __m128i lineFeeds = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    std::uint64_t count = 0;
    std::size_t at = 0;
    while (size - at >= 16) {
        // Byte counters take at most 255 line feeds before they are summed.
        const std::size_t steps = std::min<std::size_t>((size - at) / stride, 255 / (stride / 16));
        // A step adds at most 4 to a lane, so at most 63 steps (252) run before the sum. For
        // example, 100 bytes take one 64-byte step, then two single loads, then std::count on the
        // last 4.
        __m128i counters = zero;
        for (std::size_t i = 0; i < steps; ++i, at += stride) {
            const __m128i pairs = _mm_add_epi8(lineFeedsIn(data + at, lineFeeds),
                                               lineFeedsIn(data + at + 16, lineFeeds));
            const __m128i more = _mm_add_epi8(lineFeedsIn(data + at + 32, lineFeeds),
                                              lineFeedsIn(data + at + 48, lineFeeds));
            // Four 0xFF lanes add to -4, so subtracting counts up.
            counters = _mm_sub_epi8(counters, _mm_add_epi8(pairs, more));
        }
        if (steps == 0) {
            counters = _mm_sub_epi8(counters, lineFeedsIn(data + at, lineFeeds));
            at += 16;
        }
        // Sums the eight bytes of each half into that half's low bits.
        const __m128i sums = _mm_sad_epu8(counters, zero);
        count += static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
    return count + static_cast<std::uint64_t>(std::count(data + at, data + size, '\n'));
}

#else

std::uint64_t countLineFeeds(const char* data, std::size_t size) {
    return static_cast<std::uint64_t>(std::count(data, data + size, '\n'));
}

#endif
