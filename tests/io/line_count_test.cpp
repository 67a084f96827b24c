#include "io/line_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace {

// Text of size bytes with a line feed every spacing bytes from first on,
// and bytes next to a line feed in value (11, 9) that a sloppy compare
// would count.
std::string textWithLineFeeds(std::size_t size, std::size_t first, std::size_t spacing) {
    std::string text(size, '\x0b');
    for (std::size_t at = 0; at < size; at += 2) {
        text[at] = '\t';
    }
    for (std::size_t at = first; at < size; at += spacing) {
        text[at] = '\n';
    }
    return text;
}

TEST(LineCount, CountsEveryLineFeedWhateverTheLengthAndPlace) {
    struct shape {
        std::size_t size, first, spacing;
    };
    // Sizes around 16 and 64 bytes, and runs of line feeds long enough to
    // overflow byte counters that are not summed in time.
    const std::vector<shape> shapes = {
        {0, 0, 1},     {1, 0, 1},     {15, 3, 4},      {16, 15, 16},  {17, 16, 1},  {63, 0, 1},
        {64, 0, 1},    {65, 64, 1},   {127, 1, 3},     {130, 0, 1},   {4096, 0, 1}, {16320, 0, 1},
        {16385, 0, 1}, {20000, 7, 1}, {100000, 5, 37}, {100001, 0, 1}};
    for (const shape& each : shapes) {
        const std::string text = textWithLineFeeds(each.size, each.first, each.spacing);
        // Every start within a 16-byte step, so that loads meet every alignment.
        for (std::size_t offset = 0; offset < std::min<std::size_t>(16, each.size + 1); ++offset) {
            const auto inPart = static_cast<std::uint64_t>(
                std::count(text.begin() + static_cast<std::ptrdiff_t>(offset), text.end(), '\n'));
            EXPECT_EQ(countLineFeeds(text.data() + offset, text.size() - offset), inPart)
                << "size " << each.size << " offset " << offset;
        }
    }
}

}  // namespace
