#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "pattern/text_pattern.h"

// Every allocation of this test program is counted, so that a test can tell
// that matching a name allocates nothing.
static std::size_t allocations = 0;

void* operator new(std::size_t size) {
    ++allocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

// A walk asks the dot-name pattern of every entry: after the first name of
// the longest length, no name may cost an allocation, whatever it holds.
TEST(TextPatternAllocation, NamesAfterTheFirstAllocateNothing) {
    const textPattern dotsOnly("^\\.+$");
    const std::string longest(255, '.');
    ASSERT_TRUE(dotsOnly.matches(longest));
    const struct {
        std::string name;
        bool matches;
    } cases[] = {
        {".", true},
        {"..", true},
        {"conf0.pre", false},
        {"", false},
        {std::string(254, '.') + "x", false},
        {std::string(255, '.'), true},
        {"DATA.TXT", false},
        {std::string("..\0x", 4), true},
    };
    for (const auto& c : cases) {
        const std::size_t before = allocations;
        EXPECT_EQ(dotsOnly.matches(c.name), c.matches) << '"' << c.name << '"';
        EXPECT_EQ(allocations, before) << '"' << c.name << '"';
    }
}

}  // namespace
