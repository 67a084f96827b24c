/*
 * Expands a large generated template twice: once in 1000-byte reads and once in reads of
 * textInput::chunkSize. Each sharedCase makes its text from a per-line generator. expand runs a
 * lineExpander over a fixed table, handling ">>K=V" directives between runs of text lines. It
 * collects the output, the misses and refusals told, the secrets found and the bytes shared. The
 * test requires the small-read run to share nothing, and the large-read run to share exactly when
 * the case says so. Everything else must match between the two runs.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/memory_source.h"
#include "tokens/line_expander.h"
#include "tokens/value_filters.h"

// The whole lines of a large text are shared with a second thread. Read in
// reads too small to share, the same text must give the same bytes, the
// same misses and refusals with the same lines, and the same secrets.
namespace {

// Misses and refusals land in one list in the order told, so comparing lists checks their order
// too; a parenthesized miss is marked "$(" and a bare one "$".
struct toldEvents : missObserver, refusalObserver {
    void unknownName(std::string_view name) override { events.push_back("$(" + std::string(name)); }
    void unknownBareName(std::string_view name) override {
        events.push_back("$" + std::string(name));
    }
    void valueRefused(std::string_view text, bool, const cachedValue& refusal,
                      std::uint64_t line) override {
        events.push_back(std::string(text) + " " + std::string(refusal.refusedBy) + " line " +
                         std::to_string(line));
    }
    std::vector<std::string> events;
};

struct expansion {
    std::string output;
    std::vector<std::string> events;
    std::set<std::string> secretValues;
    std::set<std::string> secretKeywords;
    std::uint64_t shared = 0;
};

struct sharedCase {
    std::string name;
    // The text of line number (from 0) of a template of lineCount lines.
    std::function<std::string(std::size_t)> line;
    std::size_t lineCount = 30000;
    bool observeMisses = false;
    bool escapeJson = false;
    // Whether the lines are large enough, and free enough of misses told,
    // to be shared (which thread expands a piece depends on the load).
    bool shares = true;
};

// Lets gtest print a case by its name rather than the bytes of its std::function.
void PrintTo(const sharedCase& c, std::ostream* out) {
    *out << c.name;
}

// Expands text as a template's expansion does: a directive line ">>K=V"
// sets K, between the runs of text lines.
expansion expand(const sharedCase& c, const std::string& text, std::size_t readSize) {
    subsTable table;
    // BIG holds 1100000 bytes, the value the case about the second thread's buffer puts on some
    // lines.
    for (const auto& [keyword, value] :
         std::vector<std::pair<std::string, std::string>>{{"A", "alpha"},
                                                          {"LONG_NAME_OF_A_KEYWORD", "b"},
                                                          {"CTL", "x\x01y"},
                                                          {"BIG", std::string(1100000, 'v')}}) {
        table.assign(keyword, value);
    }
    // One secret a line, so that each is found on one thread only.
    for (int secret = 0; secret < 8; ++secret) {
        const std::string keyword = "PASS" + std::to_string(secret);
        table.assign(keyword, "hunter" + std::to_string(secret));
        table.markSecret(keyword);
    }
    lineExpander iter(table);
    toldEvents told;
    iter.observeRefusals(&told);
    // Refusals are always observed; misses only when the case asks, nullptr leaving no miss
    // observer.
    iter.observeMisses(c.observeMisses ? &told : nullptr);
    if (c.escapeJson) {
        iter.escapeWith(findValueFilter("json"));
    }
    memorySource source(text, readSize);
    std::vector<char> inputBuffer;
    textInput in(source, inputBuffer);
    expansion result;
    stringSink sink(result.output);
    std::vector<char> outputBuffer;
    textOutput out(sink, outputBuffer);
    std::vector<char> lines;
    // expandText returns at a line it does not expand as text. readLine then takes that line as a
    // directive of at most 4096 bytes, and lineRead::none means the input is spent.
    for (;;) {
        iter.expandText(in, out);
        textLine directive;
        if (in.readLine(lines, 4096, directive) == textInput::lineRead::none) {
            break;
        }
        // Drops the two bytes of ">>". For ">>A=set at 9000" the keyword is "A" and equals is 1.
        // keywordSet is then told that position, which is the keyword's length, after the table
        // has changed.
        const std::string set(directive.text + 2, directive.length - 2);
        const std::size_t equals = set.find('=');
        table.assign(set.substr(0, equals), set.substr(equals + 1));
        iter.keywordSet(equals);
    }
    out.flush();
    result.events = told.events;
    const secretsFound secrets = iter.takeSecretsFound();
    result.secretValues = secrets.values;
    result.secretKeywords = secrets.keywords;
    result.shared = iter.bytesShared();
    return result;
}

class sharedLines : public testing::TestWithParam<sharedCase> {};

TEST_P(sharedLines, expandAsTheyDoUnshared) {
    const sharedCase& c = GetParam();
    std::string text;
    for (std::size_t line = 0; line < c.lineCount; ++line) {
        text += c.line(line);
    }
    const expansion unshared = expand(c, text, 1000);
    const expansion shared = expand(c, text, textInput::chunkSize);
    EXPECT_EQ(unshared.shared, 0u);
    EXPECT_EQ(shared.shared > 0, c.shares);
    // EXPECT_TRUE keeps a mismatch from printing megabytes of output; only the two sizes are
    // shown.
    EXPECT_TRUE(shared.output == unshared.output)
        << "outputs of " << shared.output.size() << " and " << unshared.output.size() << " bytes";
    EXPECT_EQ(shared.events, unshared.events);
    EXPECT_EQ(shared.secretValues, unshared.secretValues);
    EXPECT_EQ(shared.secretKeywords, unshared.secretKeywords);
}

std::string plainLine(std::size_t line) {
    return "k $A $(A) $NOPE $(nope) $ $(LONG_NAME_OF_A_KEYWORD)-" + std::to_string(line) + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    cases, sharedLines,
    testing::Values(
        sharedCase{"plain", plainLine},
        sharedCase{"refusalsToldWithTheirLines",
                   [](std::size_t line) {
                       return line % 997 == 5 ? "r $(CTL|xml) $A\n" : plainLine(line);
                   }},
        sharedCase{"nulBytesEndTheTokensOfTheirLine",
                   [](std::size_t line) {
                       // The explicit length 9 keeps the NUL, at which a plain char pointer would
                       // end the string.
                       return line % 13 == 0 ? std::string("n $A\0 $A\n", 9) : plainLine(line);
                   }},
        sharedCase{"directivesChangeTheLinesAfterThem",
                   [](std::size_t line) {
                       return line % 9001 == 9000 ? ">>A=set at " + std::to_string(line) + "\n"
                                                  : plainLine(line);
                   }},
        sharedCase{"valuesTooLargeForTheSecondThreadsBuffer",
                   [](std::size_t line) { return line % 5000 == 7 ? "$BIG\n" : plainLine(line); }},
        sharedCase{"linesLongerThanAWindow",
                   [](std::size_t line) {
                       std::string text = plainLine(line);
                       if (line % 5000 == 2500) {
                           for (int i = 0; i < 20000; ++i) {
                               text.insert(0, "$A $(A");
                           }
                       }
                       return text;
                   }},
        sharedCase{"noLineFeedAtTheEnd",
                   [](std::size_t line) {
                       std::string text = plainLine(line);
                       if (line == 29999) {
                           text.pop_back();
                       }
                       return text;
                   }},
        sharedCase{"secretsFoundOnEitherThread",
                   [](std::size_t line) {
                       return line % 4000 == 3999 ? "$(PASS" + std::to_string(line / 4000) + ")\n"
                                                  : plainLine(line);
                   }},
        sharedCase{"missesToldInOrderUnshared", plainLine, 30000, true, false, false},
        sharedCase{"escapedValues",
                   [](std::size_t line) {
                       // The json escape is set, while $(CTL|xml) still goes through its own
                       // filter and is refused.
                       return line % 997 == 5 ? "r $(CTL|xml) $CTL\n" : plainLine(line);
                   },
                   30000, false, true}),
    [](const testing::TestParamInfo<sharedCase>& info) { return info.param.name; });

}  // namespace
