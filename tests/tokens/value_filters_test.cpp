/*
 * Tests the value filters found by name through findValueFilter: their names and order, the exact
 * text each writes, and the readback of each output. json, url and base64 output is decoded here.
 * sh and xml output is read back by /bin/sh and python3 as child processes through outputOf, where
 * _WIN32 is not defined. filtered runs one filter and records a failure on an unknown name or a
 * refusal. everyByteValues supplies the inputs that most round trips share.
 */
#include "tokens/value_filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// out starts as "left over", so the exact comparisons also require the filter to replace earlier
// contents; on refusal a failure is recorded and out is returned all the same.
std::string filtered(std::string_view name, std::string_view value) {
    const valueFilter filter = findValueFilter(name);
    EXPECT_NE(filter, nullptr) << name;
    std::string out = "left over";
    if (filter == nullptr || !filter(value, out)) {
        ADD_FAILURE() << name << " refused " << ::testing::PrintToString(std::string(value));
    }
    return out;
}

// UTF-8 encoding by code point range; 0xE9 appends 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
void appendUtf8(std::string& to, unsigned codePoint) {
    const auto byte = [&](unsigned b) { to += static_cast<char>(b); };
    if (codePoint < 0x80) {
        byte(codePoint);
    } else if (codePoint < 0x800) {
        byte(0xC0 | codePoint >> 6);
        byte(0x80 | (codePoint & 63));
    } else if (codePoint < 0x10000) {
        byte(0xE0 | codePoint >> 12);
        byte(0x80 | (codePoint >> 6 & 63));
        byte(0x80 | (codePoint & 63));
    } else {
        byte(0xF0 | codePoint >> 18);
        byte(0x80 | (codePoint >> 12 & 63));
        byte(0x80 | (codePoint >> 6 & 63));
        byte(0x80 | (codePoint & 63));
    }
}

// Every byte 0x01-0xFF alone, all of them in one value, and values from the
// field: each filter must bring every one of them back through its reader.
std::vector<std::string> everyByteValues() {
    std::vector<std::string> values = {
        "",   "it's",  R"(C:\ProgramData\Shop "live")", "R&D <primary>", "p\"a\\s&s'w\nd", "''",
        "-n", "%41=+/"};
    std::string all;
    for (int byte = 1; byte <= 0xFF; ++byte) {
        values.emplace_back(1, static_cast<char>(byte));
        all += static_cast<char>(byte);
    }
    values.push_back(all);
    // all is 255 bytes, so these three values are 255, 256 and 257 bytes long, leaving remainders
    // 0, 1 and 2 by three: each base64 padding case.
    values.push_back(all + all.substr(0, 1));
    values.push_back(all + all.substr(0, 2));
    return values;
}

// The empty value counts as ASCII, so it takes the parse-back path.
bool isAsciiOrEmpty(const std::string& value) {
    for (const char c : value) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

TEST(valueFilters, namesFindTheirFiltersInTheManualsOrder) {
    const std::vector<std::string_view> expected = {"json",   "xml",   "sh",    "ps", "url",
                                                    "base64", "upper", "lower", "raw"};
    EXPECT_EQ(valueFilterNames(), expected);
    std::vector<valueFilter> seen;
    for (const std::string_view name : expected) {
        const valueFilter filter = findValueFilter(name);
        ASSERT_NE(filter, nullptr) << name;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), filter), 0) << name;
        seen.push_back(filter);
    }
    // Lookup is exact: a different letter case, a trailing space, an unknown word or a shell
    // pipeline all give nullptr.
    for (const std::string_view unknown : {"", "JSON", "json ", "nofilter", "cut -d. -f1"}) {
        EXPECT_EQ(findValueFilter(unknown), nullptr) << unknown;
    }
}

struct exactCase {
    const char* filter;
    std::string value;
    std::string out;
};

// The written forms the manual promises, where a reader would accept others.
TEST(valueFilters, writeTheFormsTheManualShows) {
    const exactCase cases[] = {
        {"json", "a\"b\\c\b\f\n\r\t\x01\x1f\x7f\xc3\xa9/",
         R"(a\"b\\c\b\f\n\r\t\u0001\u001F)"
         "\x7f\xc3\xa9/"},
        {"json", "", ""},
        {"xml", "&<>\"'\t\n\r\x7f\xe9", "&amp;&lt;&gt;&quot;&apos;&#9;&#10;&#13;\x7f\xe9"},
        {"sh", "it's", R"('it'\''s')"},
        {"sh", "", "''"},
        {"sh", "$(x) `y` \\", "'$(x) `y` \\'"},
        {"ps", "it's", "'it''s'"},
        {"ps", "", "''"},
        {"ps", "a\u2018b\u2019c\u201a\u201bd$x",
         "'a\u2018\u2018b\u2019\u2019c\u201a\u201a\u201b\u201bd$x'"},
        // Other characters of that block, and a quote's bytes cut short, are not quotes.
        {"ps", "\u201c\u2017\xe2\x80", "'\u201c\u2017\xe2\x80'"},
        {"url", "a Z0-._~/?%\xff", "a%20Z0-._~%2F%3F%25%FF"},
        {"base64", "f", "Zg=="},
        {"base64", "fo", "Zm8="},
        {"base64", "foo", "Zm9v"},
        {"base64", "foobar", "Zm9vYmFy"},
        {"base64", "\xff\xfe", "//4="},
        {"upper", "aZ_\xe9\xc3\xa9", "AZ_\xe9\xc3\xa9"},
        {"lower", "Az_\xc9\xc3\x89", "az_\xc9\xc3\x89"},
        {"raw", "&<\"'\n", "&<\"'\n"},
    };
    for (const exactCase& c : cases) {
        EXPECT_EQ(filtered(c.filter, c.value), c.out) << c.filter << " of " << c.value;
    }
}

TEST(valueFilters, jsonParsesBackToEveryValue) {
    std::vector<std::string> values = everyByteValues();
    // Bytes from 0x80 up stand in a JSON text only as UTF-8: these code
    // points use every lead and continuation byte it has.
    std::string utf8;
    // 0x80 to 0x7FF are every two-byte sequence, with lead bytes 0xC2 to 0xDF.
    for (unsigned codePoint = 0x80; codePoint < 0x800; ++codePoint) {
        appendUtf8(utf8, codePoint);
    }
    // Lead 0 uses 0x800, as 0x100 would take only two bytes; lead 13 gives 0xD100, below 0xD800.
    for (unsigned lead = 0; lead < 16; ++lead) {
        // Clear of the surrogates, which no UTF-8 holds.
        appendUtf8(utf8, lead == 0 ? 0x800 : lead << 12 | 0x100);
    }
    // 0x10000, 0x50000, 0x90000 and 0xD0000 give the four-byte leads 0xF0 to 0xF3.
    for (unsigned codePoint = 0x10000; codePoint < 0x110000; codePoint += 0x40000) {
        appendUtf8(utf8, codePoint);
    }
    values.push_back(utf8 + "\"\\\x01" + utf8);
    for (const std::string& value : values) {
        const std::string out = filtered("json", value);
        // Single high bytes and the byte sweeps are not valid UTF-8, so they take the other
        // branch; the mixed value begins with utf8 and is parsed back.
        if (isAsciiOrEmpty(value) || value.find(utf8) == 0) {
            // Quoted, the filter's output becomes a JSON string literal for nlohmann to decode.
            const auto parsed = nlohmann::json::parse("\"" + out + "\"");
            EXPECT_EQ(parsed.get<std::string>(), value);
        } else {
            // Not UTF-8: the bytes from 0x80 up are copied as they are, the rest as if alone.
            std::string high;
            std::string ascii;
            for (const char c : value) {
                (static_cast<unsigned char>(c) >= 0x80 ? high : ascii) += c;
            }
            std::string outHigh;
            std::string outAscii;
            for (const char c : out) {
                (static_cast<unsigned char>(c) >= 0x80 ? outHigh : outAscii) += c;
            }
            EXPECT_EQ(outHigh, high);
            EXPECT_EQ(outAscii, filtered("json", ascii));
        }
    }
}

// Only upper-case digits count, so a lower-case %xx fails the decode just as a non-digit does.
int hexValue(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    return -1;
}

TEST(valueFilters, urlDecodesBackToEveryValue) {
    for (const std::string& value : everyByteValues()) {
        const std::string out = filtered("url", value);
        std::string decoded;
        for (std::size_t at = 0; at < out.size(); ++at) {
            const char c = out[at];
            if (c == '%') {
                ASSERT_LE(at + 3, out.size()) << out;
                const int high = hexValue(out[at + 1]);
                const int low = hexValue(out[at + 2]);
                ASSERT_TRUE(high >= 0 && low >= 0) << out;
                decoded += static_cast<char>(high * 16 + low);
                at += 2;
            } else {
                ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c)) ||
                            std::string_view("-._~").find(c) != std::string_view::npos)
                    << "reserved character left in " << out;
                decoded += c;
            }
        }
        EXPECT_EQ(decoded, value);
    }
}

TEST(valueFilters, base64DecodesBackToEveryValue) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (const std::string& value : everyByteValues()) {
        const std::string out = filtered("base64", value);
        ASSERT_EQ(out.size() % 4, 0u) << out;
        std::string decoded;
        // bits keeps the latest 24 bits and held counts the bits not yet decoded. Each symbol adds
        // six bits, and once eight are held the top byte is taken. For "Zg==", Z (25) then g (32)
        // make 1632 over 12 bits, and 1632 >> 4 is 102, 'f'. The four bits left over and the
        // padding add nothing.
        unsigned bits = 0;
        int held = 0;
        std::size_t padding = 0;
        for (const char c : out) {
            if (c == '=') {
                ++padding;
                continue;
            }
            // An '=' may appear only at the end, after all data.
            ASSERT_EQ(padding, 0u) << "data after padding in " << out;
            const std::size_t sextet = alphabet.find(c);
            ASSERT_NE(sextet, std::string::npos) << out;
            bits = (bits << 6 | static_cast<unsigned>(sextet)) & 0xFFFFFF;
            held += 6;
            if (held >= 8) {
                held -= 8;
                decoded += static_cast<char>(bits >> held & 0xFF);
            }
        }
        EXPECT_LE(padding, 2u);
        EXPECT_EQ(decoded, value);
    }
}

TEST(valueFilters, xmlRefusesTheControlBytesXmlDoesNotAllow) {
    // The control byte follows "a&", so an escapable byte before it does not change the answer:
    // only tab, line feed and carriage return are accepted.
    for (int byte = 1; byte < 0x20; ++byte) {
        const std::string value = std::string("a&") + static_cast<char>(byte);
        std::string out = "before";
        const bool allowed = byte == '\t' || byte == '\n' || byte == '\r';
        EXPECT_EQ(findValueFilter("xml")(value, out), allowed) << byte;
    }
}

#ifndef _WIN32
// Lower-case hex; an empty value gives "-" so that reading the answers word by word still finds a
// word for it.
std::string hexOf(const std::string& bytes) {
    std::string hex;
    for (const char c : bytes) {
        static constexpr char digits[] = "0123456789abcdef";
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 15];
    }
    return hex.empty() ? "-" : hex;
}

// What the child wrote to its standard output, or a failure.
std::string outputOf(const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    // The child points its standard output at the pipe and runs the program by full path, as execv
    // does not search PATH; 127 is its exit status if that fails.
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // Closing the parent's write end lets read return 0 once the child has exited, and the child
    // is reaped before its status is checked.
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << arguments.back();
    return output;
}

TEST(valueFilters, shIsOneWordThatTheShellPrintsBack) {
    for (const std::string& value : everyByteValues()) {
        const std::string word = filtered("sh", value);
        // printf %s prints its one argument unchanged, so the output equals the value only if the
        // shell read the filtered word as exactly that argument.
        EXPECT_EQ(outputOf({"/bin/sh", "-c", "printf %s " + word}), value) << word;
    }
}

// Each value read back by Python's XML parser, from an attribute and from
// element text.
TEST(valueFilters, xmlParsesBackToEveryAllowedValue) {
    std::vector<std::string> values;
    for (const std::string& value : everyByteValues()) {
        std::string out;
        // Only values the xml filter accepts are read back; the refused control bytes are checked
        // above.
        if (findValueFilter("xml")(value, out)) {
            values.push_back(value);
        }
    }
    std::string allowed;
    for (int byte = 1; byte <= 0xFF; ++byte) {
        // Every byte the filter allows is put into one value: 0x20 and up (0x7F and the high bytes
        // included), plus tab, line feed and carriage return.
        if (byte >= 0x20 || byte == '\t' || byte == '\n' || byte == '\r') {
            allowed += static_cast<char>(byte);
        }
    }
    values.push_back(allowed);
    // Carriage returns and whitespace at either end of the value must come back as written.
    values.push_back("\r\n\t x \r");
    scratchDir scratch;
    std::string written;
    for (const std::string& value : values) {
        // One line of hex per value, in the same order in which the answers are read below.
        written += hexOf(filtered("xml", value)) + "\n";
    }
    scratch.write("written", written);
    const std::string readBack =
        outputOf({"/usr/bin/python3", FILLWRIGHT_SOURCE_DIR "/tests/tokens/xml_values.py",
                  scratch.at("written")});
    std::istringstream lines(readBack);
    for (const std::string& value : values) {
        std::string attribute;
        std::string text;
        ASSERT_TRUE(lines >> attribute >> text) << "no answer for " << hexOf(value);
        EXPECT_EQ(attribute, hexOf(value));
        EXPECT_EQ(text, hexOf(value));
    }
}
#endif

}  // namespace
