/*
 * Checks what strict expansion reports and what explained expansion lists, using the shared
 * harness. Each test builds a keyword table with tableOf and a testExpansion with chosen
 * expandSettings, then runs expandText with a file name and the template text. The result's errors
 * and output are compared with exact strings. Strict runs are also compared with a plain run of
 * the same text, to show that reporting never changes the output.
 */
#include <gtest/gtest.h>

#include "events/text.h"
#include "expansion_harness.h"
#include "support/repeated_text.h"
#include "support/scratch_dir.h"
#include "tokens/token_form.h"

namespace {

using namespace std::string_literals;

// One template text and the exact error text strict expansion must give for it, empty when nothing
// is reported.
struct missCase {
    std::string text;
    std::string errors;
};

// Only the tokens that look meant as keywords: a $(NAME) written in upper
// case, a name near a keyword (with it), a filter unknown after a keyword.
TEST(StrictExpansion, ReportsEachTokenLeftAsWrittenThatLooksMeantAsAKeyword) {
    const missCase cases[] = {
        {"$(HOST) $(HOTS)\n",
         "No keyword for \"$(HOTS)\" in \"t.pre\" line 1; did you mean \"HOST\"?\n"},
        {"a\nb\n$(x)$(Y)$(y)$(Z9_)\n",
         "No keyword for \"$(Y)\" in \"t.pre\" line 3\n"
         "No keyword for \"$(Z9_)\" in \"t.pre\" line 3\n"},
        // Bare names near no keyword, unclosed tokens and tokens after a NUL
        // are not reported.
        {"$HOME $NOPE $5 $(open\n", ""},
        {"$HOTS $HOSTNAME $host\n",
         "No keyword for \"$HOTS\" in \"t.pre\" line 1; did you mean \"HOST\"?\n"},
        {std::string("x\0$(AFTER)\n", 11), ""},
        // A token left as written may hold one that is replaced.
        {"$(A$(HOST))\n", ""},
        {"$(x$(HOST))$(HOST)\n", ""},
        {">>K=$(MISSING)\n>>L=$(HOST)\n", "No keyword for \"$(MISSING)\" in \"t.pre\" line 1\n"},
        {"$(\tHOST)\r\n",
         "No keyword for \"$(\\tHOST)\" in \"t.pre\" line 1; did you mean \"HOST\"?\n"},
        {"$(Get-Date) $(hostname -f) $(date) $(ls | wc -l) $HOME $MAINPID\n", ""},
        {"$(HOST|upper) $(HOST|cut -d. -f1) $(NOPE|json) $(nope|json) $(x|)\n",
         "Unknown filter \"cut -d. -f1\" in \"$(HOST|cut -d. -f1)\" in \"t.pre\" line 1\n"
         "No keyword for \"$(NOPE|json)\" in \"t.pre\" line 1\n"
         "Unknown filter \"\" in \"$(x|)\" in \"t.pre\" line 1\n"},
        {"$(db_hots:-x|json) $(DB_HOTS|json) $(SSH_GRUOPS)\n",
         "No keyword for \"$(DB_HOTS|json)\" in \"t.pre\" line 1; did you mean \"DB_HOST\"?\n"
         "No keyword for \"$(SSH_GRUOPS)\" in \"t.pre\" line 1; did you mean \"SSH_GROUPS\"?\n"},
        {"$(HOST|" + repeated("raw|", filterChainLimit) + "raw)\n",
         "More than 8 filters in \"$(HOST|" + repeated("raw|", filterChainLimit) +
             "raw)\" in \"t.pre\" line 1\n"},
    };
    for (const missCase& c : cases) {
        // The table is rebuilt for each case, so a directive such as ">>K=" in one case cannot
        // carry keywords into the next.
        const subsTable table =
            tableOf({{"HOST", "alpha"}, {"x", "1"}, {"DB_HOST", "d"}, {"SSH_GROUPS", "admins"}});
        expandSettings settings;
        settings.strict = true;
        testExpansion strict(table, settings);
        testExpansion plain(table);
        // Each text is expanded twice, strictly and plainly, and only the strict run's errors are
        // checked.
        const expansionResult reported = expandText(strict, "t.pre", c.text);
        const expansionResult unreported = expandText(plain, "t.pre", c.text);
        EXPECT_EQ(reported.errors, c.errors) << c.text;
        EXPECT_EQ(reported.output, unreported.output) << c.text;
    }
}

// Each with its file and the number of its line in it, short names or long,
// in text lines, directives and includes.
TEST(StrictExpansion, NamesTheFileAndLineOfEachMiss) {
    scratchDir dir;
    dir.write("i", "\n$(H)\n");
    const subsTable table = tableOf({{"A", "v"}});
    expandSettings settings;
    settings.strict = true;
    testExpansion iter(table, settings);
    // A 40-character name checks that a long token is reported whole, not cut short.
    const std::string longName(40, 'N');
    const std::string name = dir.at("t.pre");
    const expansionResult result = expandText(
        iter, name,
        "$(a) $(B) $UNSET $(c\n>>K=$(D)\n>>include i\n$(" + longName + ") x$(E)\n$(F)\0$(G)\n"s);
    // $(a) becomes "v" here, so it does not count as a miss. The directive line writes nothing,
    // and the include contributes its empty first line and then $(H).
    EXPECT_EQ(result.output, "v $(B) $UNSET $(c\n\n$(H)\n$(" + longName + ") x$(E)\n$(F)\0$(G)\n"s);
    // Builds one expected message; the "(included from ...)" suffix appears only when the miss
    // lies in a file other than the template.
    const auto miss = [&](const std::string& token, const std::string& file, int line) {
        return "No keyword for \"$(" + token + ")\" in " + quoted(file) + " line " +
               std::to_string(line) +
               (file == name ? "" : " (included from " + quoted(name) + ")") + "\n";
    };
    EXPECT_EQ(result.errors, miss("B", name, 1) + miss("D", name, 2) + miss("H", dir.at("i"), 2) +
                                 miss(longName, name, 4) + miss("E", name, 4) + miss("F", name, 5));
}

// Line by line or many lines at a time, the expansion writes the same.
TEST(StrictExpansion, WritesWhatTheUsualExpansionWrites) {
    const std::string piece = "$(A) $B $(C) $(A)$(A) text $\n>>B=$(A)$(A)\n$(B)\n";
    // A piece repeated 3,000 times, one 100,000-token line followed by a last line without a
    // newline, and 50,000 plain lines.
    const std::string texts[] = {repeated(piece, 3000), repeated("$(A)", 100000) + "\n$(A)",
                                 repeated("plain line\n", 50000)};
    for (const std::string& text : texts) {
        const subsTable table = tableOf({{"A", "alpha"}, {"B", "bee"}});
        expandSettings settings;
        settings.strict = true;
        // Explain is turned on together with strict, so the outputs are compared with both
        // settings active at once.
        settings.explain = true;
        testExpansion strict(table, settings);
        testExpansion plain(table);
        const expansionResult reported = expandText(strict, "t.pre", text);
        const expansionResult unreported = expandText(plain, "t.pre", text);
        EXPECT_EQ(reported.output, unreported.output);
        EXPECT_TRUE(reported.succeeded);
    }
}

// Each valid keyword directive is listed with its expanded value, file and line. A value holding a
// tab is quoted with the tab written as \t, and the malformed ">>bad" is left out.
TEST(ExplainedExpansion, ListsKeywordDirectivesWithFileAndLine) {
    const subsTable table = tableOf({{"HOST", "alpha"}});
    expandSettings settings;
    settings.explain = true;
    testExpansion explained(table, settings);
    const expansionResult result =
        expandText(explained, "dir/t.pre", "text\n>>url=http://$HOST/\n\n>>tab=a\tb\n>>bad\n");
    EXPECT_EQ(explained.record.takeOutput(),
              "url=http://alpha/\tdirective in dir/t.pre line 2\n"
              "tab=\"a\\tb\"\tdirective in dir/t.pre line 4\n");
    // Directive lines write nothing to the output; only the text line and the empty third line
    // remain.
    EXPECT_EQ(result.output, "text\n\n");
}

}  // namespace
