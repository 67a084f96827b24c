#include "tokens/line_expander.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_source.h"
#include "tokens/value_filters.h"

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
    void unknownBareName(std::string_view name) override { bareNames.emplace_back(name); }
    std::vector<std::string> names;
    std::vector<std::string> bareNames;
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

// The line expanded as one line of a text, whose tokens are looked at in
// blocks.
std::string expandedAsLongLine(lineExpander& iter, const std::string& line) {
    // Readable bytes after the line, as a text input leaves them.
    std::string storage = line + std::string(64, '\0');
    std::string written;
    stringSink sink(written);
    std::vector<char> buffer;
    textOutput out(sink, buffer);
    iter.expandLine({storage.data(), line.size(), true}, out);
    out.flush();
    return written;
}

struct formCase {
    std::string text;
    std::string expanded;
};

// The whole text between "$(" and ")" is a keyword first; only otherwise is
// it read as name, default and filters, and left as written where that
// gives no value or the name is not written as keywords are. In short text
// and in long lines, whose tokens are looked at in blocks.
TEST(expandValue, readsNameDefaultAndFiltersWhereTheTextIsNoKeyword) {
    const std::string longDefault(300, 'd');
    const formCase cases[] = {
        {"$(ls | wc -l) $(date) $(A |json)", "$(ls | wc -l) $(date) $(A |json)"},
        {"$(A|nofilter) $(A|) $(A|JSON|raw) $(NOPE|json)",
         "$(A|nofilter) $(A|) $(A|JSON|raw) $(NOPE|json)"},
        {"$(A|json) $(a|JSON)", "keyword named so keyword named so"},
        {"$(A:-x) $(E:-x) $(E) $(NOPE:-a b|upper) $(NOPE:-)", "it's x  A B "},
        {"$(A|sh) $(A|upper|sh) $(A|ps) $(D|xml) $(D|url)",
         "'it'\\''s' 'IT'\\''S' 'it''s' &lt;&amp;&gt; %3C%26%3E"},
        {"$(PORT:-8080|json) $(PORT:-x:-y) $(A:-x:-y) $(E:-$(A))", "8080 x:-y it's $(A)"},
        {"$A|json $(A|raw) $(C:\\x)", "it's|json it's $(C:\\x)"},
        {"$(NOPE:-" + longDefault + ")", longDefault},
        // Shell text keeps its own defaults: only a name written as keywords
        // are takes one.
        {"$(echo ${X:-y}) $(a b:-c) $(:-z) $(A$:-w) $(x.y-1_Z:-v)",
         "$(echo ${X:-y}) $(a b:-c) $(:-z) $(A$:-w) v"},
        {"$(A|" + std::string(300, 'x') + ")", "$(A|" + std::string(300, 'x') + ")"},
        {"$(A|raw|raw|raw|raw|raw|raw|raw|raw)", "it's"},
        {"$(A|raw|raw|raw|raw|raw|raw|raw|raw|raw)", "$(A|raw|raw|raw|raw|raw|raw|raw|raw|raw)"},
    };
    const subsTable table = tableOf(
        {{"A", "it's"}, {"E", ""}, {"D", "<&>"}, {"A|json", "keyword named so"}, {"x", "X"}});
    const std::string padding(200, '.');
    for (const formCase& c : cases) {
        lineExpander iter(table);
        EXPECT_EQ(iter.expandValue(c.text), c.expanded) << c.text;
        EXPECT_EQ(iter.expandedLength(c.text), c.expanded.size()) << c.text;
        EXPECT_EQ(expandedAsLongLine(iter, padding + c.text + padding + c.text + padding),
                  padding + c.expanded + padding + c.expanded + padding + "\n")
            << c.text;
    }
}

struct recordedRefusals : refusalObserver {
    void valueRefused(std::string_view text, bool, const cachedValue& refusal,
                      std::uint64_t line) override {
        told.push_back(std::string(text) + " " + std::string(refusal.refusedBy) + " " +
                       std::to_string(line));
    }
    std::vector<std::string> told;
};

// With an escape, every token without a filter of its own goes through it,
// in text lines only; a refusal leaves the token as written and is told
// with its line where the text streams past.
TEST(expandText, escapesTokensWithoutFiltersAndTellsOfRefusals) {
    const subsTable table = tableOf({{"Q", "a\"b"}, {"CTL", "x\x01y"}, {"K", "v"}});
    lineExpander iter(table);
    recordedRefusals refusals;
    iter.observeRefusals(&refusals);
    iter.escapeWith(findValueFilter("json"));
    const std::string text =
        "$(Q) $Q $(Q|raw) $(Q|xml) $(NO:-\") $K\n" + std::string(300, '\n') + "$(CTL|xml)\n";
    memorySource source(text, 7);
    std::vector<char> inputBuffer;
    textInput in(source, inputBuffer);
    std::string written;
    stringSink sink(written);
    std::vector<char> outputBuffer;
    textOutput out(sink, outputBuffer);
    iter.expandText(in, out);
    out.flush();
    EXPECT_EQ(written,
              "a\\\"b a\\\"b a\"b a&quot;b \\\" v\n" + std::string(300, '\n') + "$(CTL|xml)\n");
    EXPECT_EQ(refusals.told, std::vector<std::string>{"CTL|xml xml 302"});
    EXPECT_EQ(iter.expandValue("$(Q) $(CTL|xml)"), "a\"b $(CTL|xml)");
    EXPECT_EQ(iter.expandedLength("$(CTL|xml)"), 10u);
    EXPECT_EQ(refusals.told.size(), 2u) << "measuring tells nothing";
    iter.escapeWith(findValueFilter("xml"));
    EXPECT_EQ(iter.expandValue("$CTL"), "x\x01y") << "values are not escaped";
}

namespace {

struct blockTellCase {
    std::string token;
    bool observingMisses;
    std::vector<std::string> names, bareNames, refusals;
};

// Tokens amid a long line go through the scan of whole blocks, which must
// tell of misses only to an observer of misses, and of refusals always.
TEST(expandLine, tellsOfMissesAndRefusalsAmidALongLine) {
    const blockTellCase cases[] = {
        {"$(NOPE)", true, {"NOPE"}, {}, {}},
        {"$(NOPE)", false, {}, {}, {}},
        {"$NOPE", true, {}, {"NOPE"}, {}},
        {"$K", true, {}, {}, {}},
        {"$(K)", true, {}, {}, {}},
        {"$(CTL|xml)", true, {}, {}, {"CTL|xml xml 0"}},
        {"$(CTL|xml)", false, {}, {}, {"CTL|xml xml 0"}},
    };
    const subsTable table = tableOf({{"CTL", "x\x01y"}, {"K", "v"}});
    const std::string padding(150, '.');
    for (const blockTellCase& c : cases) {
        lineExpander iter(table);
        recordedMisses misses;
        recordedRefusals refusals;
        iter.observeMisses(c.observingMisses ? &misses : nullptr);
        iter.observeRefusals(&refusals);
        expandedAsLongLine(iter, padding + c.token + padding);
        EXPECT_EQ(misses.names, c.names) << c.token;
        EXPECT_EQ(misses.bareNames, c.bareNames) << c.token;
        EXPECT_EQ(refusals.told, c.refusals) << c.token << " observing " << c.observingMisses;
    }
}
}  // namespace
