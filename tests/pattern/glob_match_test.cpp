#include "pattern/glob_match.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct globCase {
    const char* glob;
    const char* path;
    bool matches;
};

const globCase cases[] = {
    {"*.conf", "site.conf", true},
    {"*.conf", "nginx/site.conf", false},  // '*' stays within a name
    {"nginx/*.conf", "nginx/site.conf", true},
    {"nginx/*", "nginx/sub/site.conf", false},
    {"**/*.conf", "site.conf", true},  // "**/" may stand for no directory
    {"**/*.conf", "a/b/c/site.conf", true},
    {"a/**/b", "a/b", true},
    {"a/**/b", "a/x/y/b", true},
    {"a/**/b", "a/xb", false},  // "**/" takes whole directories only
    {"**", "any/thing/at/all", true},
    {"**.conf", "a/b.conf", true},
    {"site.?onf", "site.conf", true},
    {"?", "/", false},
    {"site.conf", "site.conf.pre", false},
    {"", "", true},
    {"", "a", false},
};

TEST(GlobMatch, StarsStayWithinNamesOrCrossThemAsWritten) {
    for (const globCase& c : cases) {
        EXPECT_EQ(globMatches(c.glob, c.path), c.matches) << c.glob << " " << c.path;
    }
}

// Many stars against a long path that fails at its end would take
// exponential time with backtracking; here it is a moment.
TEST(GlobMatch, ManyStarsTakeBoundedWork) {
    const std::string glob = std::string(200, '*').append("**/").append(100, '*') + "b";
    const std::string path = std::string(3000, 'a') + "/" + std::string(3000, 'a');
    EXPECT_FALSE(globMatches(glob, path));
    EXPECT_TRUE(globMatches(glob, path + "b"));
}

}  // namespace
