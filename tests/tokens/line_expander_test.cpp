#include "tokens/line_expander.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

subsTable tableOf(const std::vector<std::pair<std::string, std::string>>& entries) {
    subsTable table;
    for (const auto& [keyword, value] : entries) {
        table.assign(keyword, value);
    }
    return table;
}

TEST(expandValue, replacesTokensWithoutTouchingTheTable) {
    const subsTable table = tableOf({{"HOST", "h"}, {"", "e"}});
    lineExpander iter(table);
    EXPECT_EQ(iter.expandValue("$(HOST)-$HOST.$x $(X"), "h-h.ex $(X");
    EXPECT_EQ(iter.expandValue(""), "");
    EXPECT_EQ(table.size(), 2u);
}

TEST(expandValue, endsEachTokenWhereItsNameEnds) {
    const subsTable table = tableOf({{"AB", "1"}});
    lineExpander iter(table);
    EXPECT_EQ(iter.expandValue("$AB$(AB)x$(AB"), "11x$(AB");
    // The end of the text cuts the name short: "A" is not a keyword.
    EXPECT_EQ(iter.expandValue("$A"), "$A");
}

struct recordedMisses : missObserver {
    void unknownName(std::string_view name) override { names.emplace_back(name); }
    std::vector<std::string> names;
};

struct valueMissCase {
    std::string value;
    std::string expanded;
    std::vector<std::string> misses;
};

// A value's misses are found by the scan that expands it, as a text line's
// are: a token replaced is not looked into again, one left as written is.
TEST(expandValue, tellsTheObserverOfEachParenthesizedTokenLeftAsWritten) {
    const std::string longName(40, 'n');
    const valueMissCase cases[] = {
        {"$(HOST) $(HOTS)", "h $(HOTS)", {"HOTS"}},
        {"$(a$(HOST))", "$(ah)", {"a$(HOST"}},
        {"$(x$(HOST))$(HOST)", "$(xh)h", {"x$(HOST"}},
        {"$HOME $NOPE $5 $(open", "$HOME $NOPE $5 $(open", {}},
        {"$()|$(\t)", "$()|$(\t)", {"", "\t"}},
        {"$(" + longName + ")$(" + longName + ")x",
         "$(" + longName + ")$(" + longName + ")x",
         {longName, longName}},
        {"$(HOSTHOSTHOSTHOSTHOST) $(HOST)", "$(HOSTHOSTHOSTHOSTHOST) h", {"HOSTHOSTHOSTHOSTHOST"}},
    };
    const subsTable table = tableOf({{"HOST", "h"}});
    for (const valueMissCase& c : cases) {
        lineExpander iter(table);
        recordedMisses observer;
        EXPECT_EQ(iter.expandedLength(c.value), c.expanded.size()) << c.value;
        iter.observeMisses(&observer);
        EXPECT_EQ(iter.expandedLength(c.value), c.expanded.size()) << c.value;
        EXPECT_TRUE(observer.names.empty()) << "measuring tells nothing: " << c.value;
        EXPECT_EQ(iter.expandValue(c.value), c.expanded);
        EXPECT_EQ(observer.names, c.misses) << c.value;
    }
}

}  // namespace
