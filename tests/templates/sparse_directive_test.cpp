#include <gtest/gtest.h>

#include <string>

#include "expansion_harness.h"
#include "support/memory_file_system.h"
#include "support/run_tool.h"

namespace {

constexpr std::size_t mebibyte = std::size_t{1} << 20;

// A directive line that runs on through the hole of a sparse file is passed
// over by the data the file holds, not by its apparent size: a few KiB on
// disk could otherwise keep a run (and the tree's lock) for hours.
TEST(SparseDirective, AHoleInALinePassedOverIsNotRead) {
    for (const bool strict : {false, true}) {
        SCOPED_TRACE(strict ? "strict" : "plain");
        memoryFileSystem memory;
        const std::size_t hole = 32 * mebibyte;
        memory.writeFile("/t/page.pre", ">>A=" + std::string(hole, '\0') + "\n$(A) after\n");
        memory.markHole("/t/page.pre", 4096, 4 + hole);
        expandSettings settings;
        settings.strict = strict;
        const subsTable table = tableOf({{"A", "v"}});
        testIter iter(table, settings);
        iter.walk("/t", 0);
        EXPECT_EQ(iter.errors(),
                  "Directive in \"/t/page.pre\" line 1 is longer than 1052672 bytes; skipped\n");
        EXPECT_EQ(memory.contents("/t/page").value_or("(none)"), withNativeLineEnds("v after\n"));
        // The line's first 1 MiB and 4 KiB are read, as they always were.
        EXPECT_LT(memory.bytesRead(), 4 * mebibyte);
    }
}

}  // namespace
