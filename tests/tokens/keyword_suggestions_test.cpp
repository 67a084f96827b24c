#include "tokens/keyword_suggestions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct suggestionCase {
    std::string name;
    std::string nearest;
};

// One edit for names of up to six characters, two beyond; an edit inserts,
// deletes, changes or swaps neighbours, in any letter case.
TEST(keywordSuggestions, findsTheKeywordWithinTheEditsOfTheNamesLength) {
    subsTable table;
    for (const char* keyword : {"SSH_GROUPS", "DB_HOST", "HOST", "PORT", "x", "LONG_NAME_HERE"}) {
        table.assign(keyword, "v");
    }
    const suggestionCase cases[] = {
        {"SSH_GRUOPS", "SSH_GROUPS"},  // a swap
        {"DB_HOTS", "DB_HOST"},
        {"db_hots", "DB_HOST"},
        {"HOTS", "HOST"},
        {"HOSTS", "HOST"},
        {"HST", "HOST"},
        {"HOXT", "HOST"},
        {"HXST1", ""},  // two edits, five characters
        {"PRT", "PORT"},
        {"PRTX", ""},
        {"SH_GRUOPS", "SSH_GROUPS"},  // two edits, nine characters
        {"SH_GRUOPSS", ""},           // three
        {"LONG_NAME_HEER", "LONG_NAME_HERE"},
        {"y", ""},  // as many edits as characters
        {"", ""},
        {"HOME", ""},
        {"MAINPID", ""},
        {"Get-Date", ""},
        {"hostname -f", ""},
    };
    keywordSuggestions suggestions;
    for (const suggestionCase& c : cases) {
        EXPECT_EQ(suggestions.nearest(c.name, table), c.nearest) << c.name;
        EXPECT_EQ(suggestions.nearest(c.name, table), c.nearest) << "again: " << c.name;
    }
    // A keyword added since is found.
    table.assign("HOME_DIR", "v");
    EXPECT_EQ(suggestions.nearest("HOME_DIRS", table), "HOME_DIR");
}

TEST(keywordSuggestions, nearestWinsOverFirst) {
    subsTable table;
    table.assign("ABCDEFAB", "v");   // first in order, two edits from the name
    table.assign("ABCDEFGHI", "v");  // one
    keywordSuggestions suggestions;
    EXPECT_EQ(suggestions.nearest("ABCDEFGH", table), "ABCDEFGHI");
}

TEST(looksLikeKeyword, takesUpperCaseNamesOnly) {
    for (const char* name : {"A", "_", "DB_HOST", "Z9_", "_X1"}) {
        EXPECT_TRUE(looksLikeKeyword(name)) << name;
    }
    for (const char* name : {"", "9A", "Db", "A-B", "A B", "a", "Get-Date"}) {
        EXPECT_FALSE(looksLikeKeyword(name)) << name;
    }
}

}  // namespace
