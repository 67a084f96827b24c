/*
 * Tests readSubstitutions by writing text to a scratch file, reading it into a table and comparing
 * the table's entries and the messages it logged with what is expected. The cases cover each line
 * form, with and without a final line feed, later lines replacing earlier keys, carriage returns,
 * long lines and missing files.
 */
#include <gtest/gtest.h>

#include <map>

#include "support/scratch_dir.h"
#include "support/test_messages.h"
#include "table/subs_table.h"

namespace {

// Reads the file text through readSubstitutions and captures its messages.
struct readResult {
    std::map<std::string, std::string> entries;
    std::string messages;
};

// The table is taken by value so that a test can seed entries first; copying into a std::map sorts
// them, so the comparison ignores the table's own order.
readResult readText(const std::string& text, subsTable table = {}) {
    scratchDir dir;
    dir.write("subs", text);
    testMessages record;
    readSubstitutions(table, dir.at("subs"), record.log);
    readResult result;
    result.messages = record.takeErrors();
    for (const auto& entry : table.all()) {
        result.entries.emplace(entry.first, entry.second);
    }
    return result;
}

using entries = std::map<std::string, std::string>;

struct lineCase {
    std::string line;
    entries expected;
    std::string message;
};

TEST(ReadSubstitutions, EachLineForm) {
    // Per these cases only the first equals sign splits a line, spaces stay in both key and value,
    // a leading # skips the line, a line without an equals sign or a key is rejected, an empty
    // line is silent, and a NUL ends the line.
    const lineCase cases[] = {
        {"KEY=value", {{"KEY", "value"}}, ""},
        {"KEY=", {{"KEY", ""}}, ""},
        {"KEY=a=b", {{"KEY", "a=b"}}, ""},
        {" KEY=v", {{" KEY", "v"}}, ""},
        {"KEY = v", {{"KEY ", " v"}}, ""},
        {"#KEY=v", {}, ""},
        {" #KEY=v", {{" #KEY", "v"}}, ""},
        {"KEY=$(HOST) $X", {{"KEY", "$(HOST) $X"}}, ""},
        {"=v", {}, "substitutions file line \"=v\" rejected\n"},
        {"KEY", {}, "substitutions file line \"KEY\" rejected\n"},
        {"\tKEY", {}, "substitutions file line \"\\tKEY\" rejected\n"},
        {"   ", {}, "substitutions file line \"   \" rejected\n"},
        {"", {}, ""},
        {std::string("K=a\0b", 5), {{"K", "a"}}, ""},
        {std::string("\0K=v", 4), {}, ""},
        // Lines up to the value limit of keyword directives are kept whole;
        // a longer one is rejected, and its message shortened.
        {"K=" + std::string((1u << 20) - 2, 'v'), {{"K", std::string((1u << 20) - 2, 'v')}}, ""},
        {"K=" + std::string((1u << 20) - 1, 'v'),
         {},
         "substitutions file line \"K=" + std::string(62, 'v') + "\"... rejected\n"},
    };
    for (const lineCase& c : cases) {
        // Each line also runs without a line feed, showing that the last line needs none.
        for (const char* end : {"\n", ""}) {
            const readResult result = readText(c.line + end);
            EXPECT_EQ(result.entries, c.expected) << '[' << c.line << ']' << end;
            EXPECT_EQ(result.messages, c.message) << '[' << c.line << ']';
        }
    }
}

TEST(ReadSubstitutions, LaterLinesReplaceEarlierValuesInAnyCase) {
    subsTable table;
    table.assign("Domain", "from-option");
    const readResult result = readText("DOMAIN=y\nhost=a\nHOST=b\n", table);
    // Key matching ignores case and the first spelling stays: DOMAIN replaces the value of Domain
    // but keeps that name, and HOST replaces the value of host.
    EXPECT_EQ(result.entries, (entries{{"Domain", "y"}, {"host", "b"}}));
}

TEST(ReadSubstitutions, CarriageReturnsBeforeLineFeedsAreLineEnds) {
    const readResult result = readText("A=1\r\nB=2\r\r\nC=3\r");
    // Only a carriage return directly before a line feed is dropped: B keeps the first of its two,
    // and C, with no line feed after it, keeps its own.
    EXPECT_EQ(result.entries, (entries{{"A", "1"}, {"B", "2\r"}, {"C", "3\r"}}));
}

TEST(ReadSubstitutions, LongLinesAreReadWholeAndNothingAfterThemIsLost) {
    const std::string longValue(5000, 'v');
    // With "E=" this line is exactly 1023 bytes, and it lies between lines of over 5000 bytes.
    const std::string exact(1023 - 2, 'e');
    const readResult result =
        readText("A=1\nLONG=" + longValue + "\nE=" + exact + "\nBAD" + longValue + "\nZ=2");
    EXPECT_EQ(result.entries, (entries{{"A", "1"}, {"E", exact}, {"LONG", longValue}, {"Z", "2"}}));
    // The 5003-byte BAD line is quoted whole in the message, since only lines past the
    // 1048576-byte value limit are shortened.
    EXPECT_EQ(result.messages, "substitutions file line \"BAD" + longValue + "\" rejected\n");
}

TEST(ReadSubstitutions, MissingFileAddsNothingSilently) {
    scratchDir dir;
    subsTable table;
    testMessages record;
    readSubstitutions(table, dir.at("no-such-file"), record.log);
    readSubstitutions(table, dir.path().generic_string(), record.log);  // a directory
    // Neither the missing file nor the directory logs anything or adds an entry.
    EXPECT_EQ(record.takeErrors(), "");
    EXPECT_EQ(table.size(), 0u);
}

}  // namespace
