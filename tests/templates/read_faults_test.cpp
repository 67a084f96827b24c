#include <gtest/gtest.h>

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
    bool strict;
    int failingRead;  // 0 for none
    const char* errors;
    std::string output;  // afterwards
};

const char* const failed = "read failed\nFailed to process \"/t/page.pre\" correctly\n";

const readFault cases[] = {
    {"in place", false, false, 0, "", expandedText},
    {"atomic", true, false, 0, "", expandedText},
    // Replaced whole, the output keeps its earlier text.
    {"atomic, second read fails", true, false, 2, failed, earlierOutput},
    {"atomic, first read fails", true, false, 1, failed, earlierOutput},
    // In place, what was written before the failure stays: the lines of
    // the first read.
    {"in place, second read fails", false, false, 2, failed,
     withNativeLineEnds(repeated("v line\n", 512))},
    // Nothing was written yet: the earlier output stays whole, rather than
    // being cut to nothing.
    {"in place, first read fails", false, false, 1, failed, earlierOutput},
    // --strict names the place and the system's reason.
    {"strict, second read fails", true, true, 2,
     "read failed in \"/t/page.pre\" line 513: Input/output error\n"
     "Failed to process \"/t/page.pre\" correctly\n",
     earlierOutput},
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
        expandSettings settings;
        settings.strict = c.strict;
        testIter iter(table, settings, c.atomic);
        iter.walk("/t", 0);
        EXPECT_EQ(iter.errors(), c.errors);
        EXPECT_EQ(memory.contents("/t/page").value_or("(none)"), c.output);
        EXPECT_EQ(memory.names("/t"), (std::vector<std::string>{"page", "page.pre"}));
    }
}

}  // namespace
