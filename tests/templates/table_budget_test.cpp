#include "templates/table_budget.h"

#include <gtest/gtest.h>

#include "expansion_harness.h"

namespace {

// A keyword set again in another case keeps its one entry, spelled as first
// given, and only its value's change counts against the limit.
TEST(tableBudget, aKeywordSetAgainKeepsItsEntry) {
    subsTable table = tableOf({{"HOST", "h"}});
    tableBudget room;
    const std::size_t rest = tableBudget::limit - 4 - tableBudget::entryCost;
    EXPECT_TRUE(room.allows(table, "Host", rest));
    EXPECT_FALSE(room.allows(table, "Host", rest + 1));
    EXPECT_EQ(room.assign(table, "Host", "x"), "x");
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.all().begin()->first, "HOST");
    EXPECT_EQ(table.all().begin()->second, "x");
}

}  // namespace
