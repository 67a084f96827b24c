/*
 * Runs the tool over trees whose templates, includes and substitutions files are UTF-16 in either
 * byte order, and over trees whose text cannot be converted. Test texts are written as char16_t
 * strings in which '%' marks a line end. withLineEnds turns '%' into the template's own line end,
 * utf16 turns a text into bytes with or without a byte-order mark, and writtenLineEnds predicts
 * the line ends the tool writes. The expected output is built the same way, so tree/t is compared
 * byte for byte. A table of faults checks the messages and that the old output survives in each
 * writing mode.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/run_tool.h"
#include "support/scratch_dir.h"

// Windows tools save templates, includes and substitutions files in UTF-16:
// a whole run expands them and writes each output in its template's UTF-16.
namespace {

enum class order { little, big };

// The text's UTF-16 units in the order's bytes, after its mark.
std::string utf16(order byteOrder, const std::u16string& text, bool marked = true) {
    std::string bytes;
    // Splits a unit into its two bytes and appends them high byte first for big-endian and low
    // byte first otherwise, so the mark U+FEFF becomes FE FF or FF FE.
    const auto put = [&](char16_t unit) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += byteOrder == order::big ? std::string{high, low} : std::string{low, high};
    };
    if (marked) {
        put(u'\xFEFF');
    }
    // Characters outside the basic plane are already two units in a u16string, so each half is
    // written as it stands, as is a lone surrogate.
    for (const char16_t unit : text) {
        put(unit);
    }
    return bytes;
}

// Gives the opposite byte order, for an include written in the order its template does not use.
order other(order byteOrder) {
    return byteOrder == order::big ? order::little : order::big;
}

std::u16string replaced(std::u16string text, char16_t mark, const std::u16string& by) {
    // The search resumes after the inserted text, so a replacement that itself contains the mark
    // is not scanned again. For example, replacing '\n' at 3 with \r\n resumes the search at 5,
    // past the new '\n' at 4.
    for (std::size_t at = text.find(mark); at != std::u16string::npos;
         at = text.find(mark, at + by.size())) {
        text.replace(at, 1, by);
    }
    return text;
}

// In the texts below '%' is a line end of the template's kind and '\n' a
// line feed; the tool writes each line end as the platform's rules say.
std::u16string withLineEnds(const std::u16string& text, const std::u16string& lineEnd) {
    return replaced(text, u'%', lineEnd);
}

std::u16string writtenLineEnds(const std::u16string& text, const std::u16string& templateEnd) {
    // On a CRLF platform both line feeds and template line ends are written as CRLF; elsewhere '%'
    // keeps the template's own line end and '\n' stays a line feed.
    if (std::string(nativeLineEnd()) == "\r\n") {
        return replaced(replaced(text, u'\n', u"\r\n"), u'%', u"\r\n");
    }
    return withLineEnds(text, templateEnd);
}

// One case: the template text, an include given either as UTF-8 bytes or as UTF-16 in the other
// order (an empty field is not written), the substitutions file, and the expected output, all in
// the '%' notation.
struct convertedCase {
    const char* what;
    std::u16string templateText;
    // The include tree/i: UTF-8 bytes, or UTF-16 in the other order.
    std::string utf8Include;
    std::u16string otherOrderInclude;
    std::string substitutions;
    std::u16string output;
};

// The cases cover plain keywords and >> definitions, a UTF-8 include whose lines come out as '\n',
// an include in the other byte order, UTF-8 values from the substitutions file, and characters
// held as surrogate pairs.
const convertedCase convertedCases[] = {
    {"plain", u"Hello $(K)%>>X=x$K%$(X) done%", "", u"", "K=start\n", u"Hello start%xstart done%"},
    {"include in UTF-8", u"a%>>include i%b%", "inc \xC3\xA9 $(K)\n>>Y=\xE2\x82\xAC\n$(Y)\n", u"",
     "K=start\n", u"a%inc \u00E9 start\n\u20AC\nb%"},
    {"include in the other order", u">>include i%$(Z)%", "", u"\u00FC $(K)%>>Z=\u00DF%",
     "K=start\n", u"\u00FC start%\u00DF%"},
    {"values in UTF-8", u"[$(K)] [$(V)]%", "", u"", "K=Gr\xC3\xBC\xC3\x9F\x65\nV=\xE2\x82\xAC 5\n",
     u"[Gr\u00FC\u00DFe] [\u20AC 5]%"},
    {"surrogate pairs", u"\U0001F600 $(K) \U0001D11E%", "", u"", "K=\xF0\x90\x8D\x88\n",
     u"\U0001F600 \U00010348 \U0001D11E%"},
};

toolResult runIn(const scratchDir& dir, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"tree", "subs", "-FQDN=alpha.example.org"});
    return runTool(arguments, dir.path());
}

TEST(Utf16Tree, WritesEachOutputInItsTemplatesEncoding) {
    for (const order byteOrder : {order::little, order::big}) {
        // Every case runs in both byte orders and with both LF and CRLF template line ends; where
        // labels the failing combination.
        for (const std::u16string lineEnd : {u"\n", u"\r\n"}) {
            for (const convertedCase& c : convertedCases) {
                const std::string where = std::string(c.what) +
                                          (byteOrder == order::big ? " BE" : " LE") +
                                          (lineEnd.size() == 2 ? " CRLF" : " LF");
                scratchDir dir;
                dir.write("subs", c.substitutions);
                dir.write("tree/t.pre", utf16(byteOrder, withLineEnds(c.templateText, lineEnd)));
                if (!c.utf8Include.empty()) {
                    dir.write("tree/i", c.utf8Include);
                }
                if (!c.otherOrderInclude.empty()) {
                    dir.write("tree/i",
                              utf16(other(byteOrder), withLineEnds(c.otherOrderInclude, lineEnd)));
                }
                const toolResult result = runIn(dir, {});
                // Standard error must be empty, so not even a conversion warning is allowed.
                EXPECT_EQ(result.standardError, "") << where;
                EXPECT_EQ(result.exitStatus, 0) << where;
                EXPECT_EQ(dir.read("tree/t"), utf16(byteOrder, writtenLineEnds(c.output, lineEnd)))
                    << where;
                // The comparison that keeps an output unchanged is of its bytes.
                const toolResult again = runIn(dir, {"--verbose"});
                EXPECT_NE(again.standardOutput.find("unchanged tree/t"), std::string::npos)
                    << where << again.standardOutput;
            }
        }
    }
}

TEST(Utf16Tree, ReadsASubstitutionsFileInEitherOrder) {
    for (const order byteOrder : {order::little, order::big}) {
        for (const std::u16string lineEnd : {u"\n", u"\r\n"}) {
            scratchDir dir;
            dir.write("subs",
                      utf16(byteOrder, withLineEnds(u"# c%K=\u00E9%bad%V=\U0001F600", lineEnd)));
            dir.write("tree/t.pre", "$(K) $(V)\n");
            const toolResult result = runIn(dir, {});
            EXPECT_EQ(result.standardError, "substitutions file line \"bad\" rejected\n");
            // The template is plain UTF-8, so the output is UTF-8 even though the substitutions
            // file was UTF-16.
            EXPECT_EQ(dir.read("tree/t"), withNativeLineEnds("\xC3\xA9 \xF0\x9F\x98\x80\n"));
        }
    }
}

struct faultCase {
    const char* what;
    std::string template_;
    std::string include;  // tree/i
    std::string substitutions;
    std::string messages;
};

// Read faults (an unpaired or trailing surrogate, an odd byte count) name the input and its line.
// Write faults (a value or include that is not valid UTF-8) name the output and the line of its
// expanded text.
const faultCase faultCases[] = {
    {"unpaired surrogate in the template", utf16(order::little, u"a\nb \xD800 c\n"), "", "",
     "Cannot read \"tree/t.pre\" as UTF-16: line 2 holds an unpaired surrogate\n"},
    {"low surrogate alone, big-endian", utf16(order::big, u"\xDC00"), "", "",
     "Cannot read \"tree/t.pre\" as UTF-16: line 1 holds an unpaired surrogate\n"},
    {"surrogate last in the file", utf16(order::big, u"a\n\xD83D"), "", "",
     "Cannot read \"tree/t.pre\" as UTF-16: line 2 holds an unpaired surrogate\n"},
    {"odd byte count", utf16(order::little, u"a\n") + "b", "", "",
     "Cannot read \"tree/t.pre\" as UTF-16: it ends in half a character (an odd number of "
     "bytes)\n"},
    {"unpaired surrogate in an include", utf16(order::little, u">>include i\nz\n"),
     utf16(order::big, u"x\ny\xDBFF\n"), "",
     "Cannot read \"tree/i\" as UTF-16: line 2 holds an unpaired surrogate\n"
     "Failed to process include file \"tree/i\" correctly\n"},
    {"invalid UTF-8 in a value", utf16(order::big, u"a\n$(K)\n"), "", "K=\xC3(\n",
     "Cannot write \"tree/t\" as UTF-16: line 2 of its text is not valid UTF-8\n"},
    {"UTF-8 cut short at the end of the text", utf16(order::little, u"a$(K)"), "", "K=\xE2\x82\n",
     "Cannot write \"tree/t\" as UTF-16: line 1 of its text is not valid UTF-8\n"},
    {"surrogate written as UTF-8 in an include", utf16(order::little, u">>include i\n"),
     "\xED\xA0\x80\n", "",
     "Failed to process include file \"tree/i\" correctly\n"
     "Cannot write \"tree/t\" as UTF-16: line 1 of its text is not valid UTF-8\n"},
};

TEST(Utf16Tree, LeavesTheOutputAloneWhereTextDoesNotConvert) {
    // Each fault is tried with no mode option and with --atomic, --check and --diff; the empty
    // mode adds no argument.
    for (const char* mode : {"", "--atomic", "--check", "--diff"}) {
        for (const faultCase& c : faultCases) {
            scratchDir dir;
            dir.write("subs", c.substitutions);
            dir.write("tree/t.pre", c.template_);
            dir.write("tree/t", "old text\n");
            if (!c.include.empty()) {
                dir.write("tree/i", c.include);
            }
            std::vector<std::string> arguments;
            if (*mode != '\0') {
                arguments.push_back(mode);
            }
            const toolResult result = runIn(dir, arguments);
            EXPECT_EQ(result.standardError,
                      c.messages + "Failed to process \"tree/t.pre\" correctly\n")
                << c.what << ' ' << mode;
            // The old text written before the run must survive, and no removed-line diff ("\n-")
            // may appear in standard output.
            EXPECT_EQ(dir.read("tree/t"), "old text\n") << c.what << ' ' << mode;
            EXPECT_EQ(result.standardOutput.find("\n-"), std::string::npos)
                << c.what << ' ' << mode;
        }
    }
}

}  // namespace
