#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "expansion_harness.h"
#include "support/memory_file_system.h"
#include "support/repeated_text.h"
#include "support/run_tool.h"

namespace {

// Larger than the first reads, so that a read part-way through can fail.
const std::string templateText = repeated("$A line\n", 2000);
// Written as the platform ends its lines.
const std::string expandedText = withNativeLineEnds(repeated("v line\n", 2000));
const std::string earlierOutput = "earlier output\n";

struct readFault {
    const char* name;
    bool atomic;
    int failingRead;  // 0 for none
    const char* errors;
    // The output afterwards; unset where what it should hold is not settled.
    std::optional<std::string> output;
};

const readFault cases[] = {
    {"in place", false, 0, "", expandedText},
    {"atomic", true, 0, "", expandedText},
    // Replaced whole, the output keeps its earlier text.
    {"atomic, second read fails", true, 2,
     "read failed\nFailed to process \"/t/page.pre\" correctly\n", earlierOutput},
    {"atomic, first read fails", true, 1,
     "read failed\nFailed to process \"/t/page.pre\" correctly\n", earlierOutput},
    // In place, what was written before the failure stays: the lines of
    // the first read.
    {"in place, second read fails", false, 2,
     "read failed\nFailed to process \"/t/page.pre\" correctly\n",
     withNativeLineEnds(repeated("v line\n", 512))},
    // Whether a template unread from its first byte leaves the earlier
    // output in place is not settled: in place, today, it does not.
    {"in place, first read fails", false, 1,
     "read failed\nFailed to process \"/t/page.pre\" correctly\n", std::nullopt},
};

TEST(TemplateReadFaults, AFailedReadIsReportedAndTheOutputModeKeepsItsPromise) {
    for (const readFault& c : cases) {
        SCOPED_TRACE(c.name);
        memoryFileSystem memory;
        memory.writeFile("/t/page.pre", templateText);
        memory.writeFile("/t/page", earlierOutput);
        if (c.failingRead > 0) {
            memory.failRead("/t/page.pre", c.failingRead);
        }
        const subsTable table = tableOf({{"A", "v"}});
        testIter iter(table, {}, c.atomic);
        iter.walk("/t", 0);
        EXPECT_EQ(iter.errors(), c.errors);
        if (c.output) {
            EXPECT_EQ(memory.contents("/t/page").value_or("(none)"), *c.output);
        }
        EXPECT_EQ(memory.names("/t"), (std::vector<std::string>{"page", "page.pre"}));
    }
}

}  // namespace
