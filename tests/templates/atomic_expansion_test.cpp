#include <gtest/gtest.h>

#include <filesystem>

#include "events/text.h"
#include "expansion_harness.h"
#include "support/repeated_text.h"
#include "support/scratch_dir.h"

#ifndef _WIN32
#include "support/file_size_limit.h"
#endif

namespace {

#ifndef _WIN32
// Outputs larger and smaller than the write buffer, past the limit and within it.
TEST(atomicExpansion, aFailedWriteKeepsTheOldOutput) {
    scratchDir dir;
    // One directory each, walked in turn: the order of a listing is the
    // platform's.
    dir.write("1/large.pre", repeated("$A and some more text\n", 100000));
    dir.write("1/large", "earlier large\n");
    dir.write("2/medium.pre", repeated("$A and some more text\n", 1000));
    dir.write("2/medium", "earlier medium\n");
    dir.write("3/small.pre", "$A\n");
    const subsTable table = tableOf({{"A", "v"}});
    testIter iter(table, {}, true);
    std::string errors;
    {
        const fileSizeLimit limit(16 * 1024);
        for (const char* directory : {"1", "2", "3"}) {
            iter.walk(dir.at(directory), 0);
        }
        errors = iter.errors();
    }
    EXPECT_EQ(errors, "Failed to process " + quoted(dir.at("1/large.pre")) + " correctly\n" +
                          "Failed to process " + quoted(dir.at("2/medium.pre")) + " correctly\n");
    EXPECT_EQ(dir.read("1/large"), "earlier large\n");
    EXPECT_EQ(dir.read("2/medium"), "earlier medium\n");
    EXPECT_EQ(dir.read("3/small"), "v\n");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::recursive_directory_iterator(dir.path())) {
        ++files;
    }
    EXPECT_EQ(files, 9u) << "a temporary file is left";
}
#endif

}  // namespace
