/*
 * Tests that drive the UTF-16 decoder and encoder through small in-memory sources and sinks,
 * cutting the input into pieces of several sizes so that units, surrogate pairs and UTF-8
 * sequences fall across piece boundaries. decode stacks a raw textInput over a memorySource, the
 * decoder over that, and a second textInput over the decoder, then drains it. encode feeds UTF-8
 * slices to the encoder and then calls finish. Both helpers return the fault and the line it was
 * found on. Results are compared with the table's UTF-16 units, laid out in either byte order by
 * unitsOf.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/utf16_decoder.h"
#include "io/utf16_encoder.h"
#include "support/memory_source.h"

// UTF-16 text is decoded as it is read and encoded as it is written, a piece
// at a time: pairs, CR LF line ends and UTF-8 sequences cut between two reads
// or writes must come out as if they had come whole.
namespace {

// Sizes 1, 2, 3 and 5 put piece boundaries inside two-byte units and four-byte pairs at different
// offsets; 4096 holds each table text whole.
const std::size_t pieceSizes[] = {1, 2, 3, 5, 4096};
const byteOrderMark orders[] = {byteOrderMark::utf16LittleEndian, byteOrderMark::utf16BigEndian};

// Lays out each UTF-16 unit as two bytes, high byte first for big-endian and low byte first
// otherwise; U+20AC becomes 0x20 0xAC big-endian and 0xAC 0x20 little-endian. No mark is added, so
// callers that expect one prepend U+FEFF themselves.
std::string unitsOf(byteOrderMark order, const std::u16string& text) {
    std::string bytes;
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += order == byteOrderMark::utf16BigEndian ? std::string{high, low}
                                                        : std::string{low, high};
    }
    return bytes;
}

// Takes whatever is buffered, then skips exactly that much so the next readMore has room for fresh
// text, until readMore reports no more. The body runs once before readMore is first asked, so text
// buffered before any read is kept.
std::string readAll(textInput& in) {
    std::string text;
    do {
        text += in.buffered();
        in.skip(in.buffered().size());
    } while (in.readMore());
    return text;
}

struct decoded {
    std::string text;
    utf16Fault fault;
    std::uint64_t line;
};

// readSize is handed to memorySource as its piece size. The decoder's fault and faultLine are read
// only after readAll has stopped, at the end of the input or at a fault.
decoded decode(byteOrderMark order, const std::string& bytes, std::size_t readSize,
               bool dropCarriageReturns) {
    memorySource source(bytes, readSize);
    std::vector<char> rawBuffer;
    std::vector<char> decodedBuffer;
    textInput raw(source, rawBuffer);
    utf16Decoder decoder(raw, order, dropCarriageReturns);
    textInput in(decoder, decodedBuffer);
    std::string text = readAll(in);
    return {text, decoder.fault(), decoder.faultLine()};
}

struct textCase {
    std::u16string utf16;
    std::string utf8;  // the same text
};

// The rows cover an empty text, plain ASCII, characters inside the Basic Multilingual Plane,
// characters outside it that need surrogate pairs, and mixed CR, LF and CR LF line ends.
const textCase texts[] = {
    {u"", ""},
    {u"plain $(K)\n", "plain $(K)\n"},
    {u"\u00E9\u20AC\u07FF\u0800\uFFFF", "\xC3\xA9\xE2\x82\xAC\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
    {u"\U00010000\U0001F600\U0010FFFF", "\xF0\x90\x80\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
    {u"a\r\nb\r\r\n\rc\r", "a\r\nb\r\r\n\rc\r"},
    // Units whose bytes text mode would take for a CR LF or a Ctrl-Z.
    {u"\u0D0A\u0A0D\u011A\u1A00", "\xE0\xB4\x8A\xE0\xA8\x8D\xC4\x9A\xE1\xA8\x80"},
};

// The decoder is built with dropCarriageReturns false here, so every row must come back unchanged,
// every CR included, with no fault.
TEST(Utf16Decoder, GivesTheSameUtf8HoweverTheBytesArrive) {
    for (const byteOrderMark order : orders) {
        for (const std::size_t readSize : pieceSizes) {
            for (const textCase& c : texts) {
                const decoded kept = decode(order, unitsOf(order, c.utf16), readSize, false);
                EXPECT_EQ(kept.text, c.utf8) << readSize;
                EXPECT_EQ(kept.fault, utf16Fault::none);
            }
            // Windows leaves out the CR of a CR LF, and only that one.
            const decoded dropped =
                decode(order, unitsOf(order, u"a\r\nb\r\r\n\rc\r"), readSize, true);
            // Only a CR directly before an LF goes: in "b\r\r\n" the second CR is dropped and the
            // first stays, and the lone "\r" before c and the final CR are kept, giving
            // "a\nb\r\n\rc\r".
            EXPECT_EQ(dropped.text, "a\nb\r\n\rc\r") << readSize;
        }
    }
}

TEST(Utf16Decoder, EndsAtWhatDoesNotConvertAndSaysWhere) {
    const struct {
        std::string bytes;  // little-endian
        std::string before;
        utf16Fault fault;
        std::uint64_t line;
    } cases[] = {
        {unitsOf(byteOrderMark::utf16LittleEndian, u"a\nb\xD800"), "a\nb",
         utf16Fault::unpairedSurrogate, 2},
        {unitsOf(byteOrderMark::utf16LittleEndian, u"\xD800x"), "", utf16Fault::unpairedSurrogate,
         1},
        {unitsOf(byteOrderMark::utf16LittleEndian, u"a\n\n\xDC00\xD800"), "a\n\n",
         utf16Fault::unpairedSurrogate, 3},
        {unitsOf(byteOrderMark::utf16LittleEndian, u"\xD800\xD800\xDC00"), "",
         utf16Fault::unpairedSurrogate, 1},
        {unitsOf(byteOrderMark::utf16LittleEndian, u"ab\n") + "c", "ab\n", utf16Fault::oddByteCount,
         2},
        {"x", "", utf16Fault::oddByteCount, 1},
    };
    // A faulting unit or the stray odd byte can arrive in a read of its own at the small sizes,
    // and the line count must still match.
    for (const std::size_t readSize : pieceSizes) {
        for (const auto& c : cases) {
            const decoded result =
                decode(byteOrderMark::utf16LittleEndian, c.bytes, readSize, true);
            EXPECT_EQ(result.text, c.before) << readSize;
            EXPECT_EQ(result.fault, c.fault) << c.before << ' ' << readSize;
            EXPECT_EQ(result.line, c.line) << c.before << ' ' << readSize;
        }
    }
}

struct encoded {
    std::string bytes;
    bool valid;
    std::uint64_t line;
};

// Stops at the first write the encoder rejects. finish is called even then, and its answer is also
// required, so a sequence left incomplete at the end makes the result invalid.
encoded encode(byteOrderMark order, const std::string& utf8, std::size_t pieceSize,
               bool crLfLineEnds) {
    std::string bytes;
    stringSink sink(bytes);
    std::vector<char> buffer;
    textOutput out(sink, buffer);
    utf16Encoder encoder(out, order, crLfLineEnds);
    bool valid = true;
    for (std::size_t at = 0; at < utf8.size() && valid; at += pieceSize) {
        valid = encoder.write(utf8.data() + at, std::min(pieceSize, utf8.size() - at));
    }
    valid = encoder.finish() && valid;
    return {bytes, valid, encoder.invalidLine()};
}

// Each result must begin with U+FEFF in the chosen order, followed by the text's units. With
// crLfLineEnds true, each LF becomes CR LF and a CR already in the text stays, so "b\r\n" becomes
// "b\r\r\n".
TEST(Utf16Encoder, WritesTheMarkAndTheTextHoweverItIsCut) {
    for (const byteOrderMark order : orders) {
        for (const std::size_t pieceSize : pieceSizes) {
            for (const textCase& c : texts) {
                const encoded result = encode(order, c.utf8, pieceSize, false);
                EXPECT_TRUE(result.valid) << c.utf8;
                EXPECT_EQ(result.bytes, unitsOf(order, u"\uFEFF" + c.utf16)) << pieceSize;
            }
            EXPECT_EQ(encode(order, "a\nb\r\n", pieceSize, true).bytes,
                      unitsOf(order, u"\uFEFFa\r\nb\r\r\n"));
        }
    }
}

TEST(Utf16Encoder, EncodesALongWriteWhole) {
    // Odd-sized: a sequence straddles each piece the encoder takes.
    std::string text = "a";
    // The text grows to 1 + 2 × 100000 = 200001 bytes and the expected units to 100002, the mark
    // and 'a' included.
    std::u16string units = u"\uFEFFa";
    for (int i = 0; i < 100000; ++i) {
        text += "\xC3\xA9";
        units += u'\u00E9';
    }
    // pieceSize is the whole length, so the loop in encode makes a single write and any splitting
    // is the encoder's own.
    const encoded result = encode(byteOrderMark::utf16LittleEndian, text, text.size(), false);
    EXPECT_TRUE(result.valid);
    EXPECT_EQ(result.bytes, unitsOf(byteOrderMark::utf16LittleEndian, units));
}

TEST(Utf16Encoder, RefusesWhatIsNotUtf8AndSaysWhichLine) {
    const char* const invalid[] = {
        "\x80",              // a continuation byte alone
        "\xC0\x80",          // overlong
        "\xC1\xBF",          // overlong
        "\xE0\x80\x80",      // overlong
        "\xED\xA0\x80",      // a surrogate
        "\xF0\x80\x80\x80",  // overlong
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xF8\x88\x80\x80",  // no such first byte
        "\xC3(",             // cut by another character
        "\xE2\x82",          // cut by the end
    };
    for (const std::size_t pieceSize : pieceSizes) {
        for (const char* bad : invalid) {
            const encoded result = encode(byteOrderMark::utf16BigEndian,
                                          std::string("a\nb\n") + bad, pieceSize, false);
            EXPECT_FALSE(result.valid) << bad;
            EXPECT_EQ(result.line, 3u) << bad;
        }
    }
}

}  // namespace
