/*
 * Checks diffMask, which rewrites a diff hunk's lines in place so that listed secret values, old
 * and new, never show. Each row builds a mask over its hiddenValues with "********" as the
 * replacement, applies it to a copy of the hunk, and compares kinds and texts with the expected
 * hunk. Whole lines become the mask where the secret's position can't be matched, and changes free
 * of secrets show as they are. A mask built over no values is expected to report itself inactive.
 */
#include "outputs/diff_mask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lines = std::vector<diffMask::line>;

// Each row: the secret values the expansion found, a hunk's lines, and the
// hunk as shown. A password rotated from "oldpw" to "newpw" throughout.
TEST(DiffMask, SecretsOldAndNewAreHiddenAndOtherChangesShow) {
    struct row {
        const char* what;
        hiddenValues hidden;
        lines hunk;
        lines shown;
    };
    // Both listed values are masked wherever they appear, each on its own; the second field is
    // false here, while the last row sets it true and then masks every changed line whole.
    const hiddenValues newPassword{{"newpw", "bmV3cHc="}, false};
    const std::vector<row> rows = {
        {"the old text of the same line is masked where the secret stood",
         newPassword,
         {{'-', "pw=oldpw;"}, {'+', "pw=newpw;"}},
         {{'-', "pw=********;"}, {'+', "pw=********;"}}},
        {"several secrets on one line, and the line paired by its shape",
         newPassword,
         {{'-', "a"}, {'-', "u=x:oldpw@h/bb==/end"}, {'+', "u=x:newpw@h/bmV3cHc=/end"}},
         {{'-', "********"},
          {'-', "u=x:********@h/********/end"},
          {'+', "u=x:********@h/********/end"}}},
        {"a removed line that fits no shape in a change adding a secret",
         newPassword,
         {{'-', "password: oldpw"}, {'+', "pw=newpw"}},
         {{'-', "********"}, {'+', "pw=********"}}},
        {"a change without secrets shows in full, context lines are masked",
         newPassword,
         {{' ', "pw=newpw"}, {'-', "host=db1"}, {'+', "host=db2"}, {' ', "x"}},
         {{' ', "pw=********"}, {'-', "host=db1"}, {'+', "host=db2"}, {' ', "x"}}},
        {"a removed line with no added line in its place may have held one",
         newPassword,
         {{' ', "x"}, {'-', "host=db1"}, {'-', "pw=oldpw"}, {'+', "host=db2"}, {' ', "y"}},
         {{' ', "x"}, {'-', "host=db1"}, {'-', "********"}, {'+', "host=db2"}, {' ', "y"}}},
        {"a short value is masked where the output wrote it",
         {{"42"}, false},
         {{'-', "pin=17"}, {'+', "pin=42"}},
         {{'-', "pin=********"}, {'+', "pin=********"}}},
        {"too many values to keep: every changed line",
         {{}, true},
         {{' ', "x"}, {'-', "host=db1"}, {'+', "host=db2"}},
         {{' ', "x"}, {'-', "********"}, {'+', "********"}}},
    };
    // active must hold before apply; apply edits hunk in place, so each row works on its own copy.
    for (const row& r : rows) {
        const diffMask mask(r.hidden, "********");
        ASSERT_TRUE(mask.active()) << r.what;
        lines hunk = r.hunk;
        mask.apply(hunk);
        EXPECT_EQ(hunk, r.shown) << r.what;
    }
    // With no values and the flag false there is nothing to hide, and the mask says it is
    // inactive.
    EXPECT_FALSE(diffMask({}, "********").active());
}

}  // namespace
