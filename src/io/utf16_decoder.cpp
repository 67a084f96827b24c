/*
 * Turns UTF-16 bytes held by a textInput into UTF-8 in the caller's buffer. read refills the input
 * until a lookahead's worth is held, converts whole units and surrogate pairs, then skips the
 * bytes it consumed. A fault stops the text for good, and every later read returns 0.
 */
#include "io/utf16_decoder.h"

namespace {

// A code unit takes two bytes, a pair of surrogates four; a CR is written
// only once the unit after it is known.
constexpr std::size_t lookahead = 4;
// The most bytes one step writes.
constexpr std::size_t longestStep = 4;

bool isHighSurrogate(unsigned unit) {
    return unit >= 0xD800 && unit < 0xDC00;
}

bool isLowSurrogate(unsigned unit) {
    return unit >= 0xDC00 && unit < 0xE000;
}

// Writes 1 to 4 bytes, chosen by the code's size; U+00E9, for example, gives 0xC3 0xA9.
char* putUtf8(char* at, std::uint32_t code) {
    if (code < 0x80) {
        *at++ = static_cast<char>(code);
    } else if (code < 0x800) {
        *at++ = static_cast<char>(0xC0 | (code >> 6));
        *at++ = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *at++ = static_cast<char>(0xE0 | (code >> 12));
        *at++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *at++ = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *at++ = static_cast<char>(0xF0 | (code >> 18));
        *at++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *at++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *at++ = static_cast<char>(0x80 | (code & 0x3F));
    }
    return at;
}

}  // namespace

utf16Decoder::utf16Decoder(textInput& raw, byteOrderMark order, bool dropCarriageReturns)
    : raw(raw),
      bigEndian(order == byteOrderMark::utf16BigEndian),
      dropCarriageReturns(dropCarriageReturns) {}

long long utf16Decoder::read(char* to, std::size_t room) {
    if (found != utf16Fault::none) {
        return 0;
    }
    char* at = to;
    char* const end = to + room;
    // A step may write up to longestStep bytes, so a room under 4 converts nothing, even with
    // input left.
    while (static_cast<std::size_t>(end - at) >= longestStep) {
        // Refilling before converting lets a pair or a CR LF cut by a read arrive whole; continue
        // checks the buffer again after the refill.
        if (raw.buffered().size() < lookahead && !raw.exhausted()) {
            raw.readMore();
            continue;
        }
        const std::string_view bytes = raw.buffered();
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t size = bytes.size();
        const auto unitAt = [&](std::size_t i) -> unsigned {
            // Big-endian takes the first byte as high: bytes 0xD8 0x3D give 0xD83D, and
            // little-endian gives 0x3DD8.
            return bigEndian ? (data[i] << 8 | data[i + 1]) : (data[i + 1] << 8 | data[i]);
        };
        std::size_t i = 0;
        // Stops before the last few bytes unless they end the text, so that
        // a pair or a CR LF cut by a read is seen whole.
        while (i + 2 <= size && static_cast<std::size_t>(end - at) >= longestStep &&
               (i + lookahead <= size || raw.exhausted())) {
            const unsigned unit = unitAt(i);
            // The CR is dropped here, and the LF is written on the next pass; a CR with no unit
            // after it at the end of the text is kept.
            if (unit == '\r' && dropCarriageReturns && i + 4 <= size && unitAt(i + 2) == '\n') {
                i += 2;
                continue;
            }
            if (isHighSurrogate(unit) && i + 4 <= size && isLowSurrogate(unitAt(i + 2))) {
                // 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is written
                // as four bytes.
                at = putUtf8(at, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00));
                i += 4;
                continue;
            }
            // A surrogate that reaches this point is unpaired, or it is a high one at the end of
            // the text; what was written before it stays, and the surrogate's bytes are not
            // skipped.
            if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
                found = utf16Fault::unpairedSurrogate;
                break;
            }
            lineFeeds += unit == '\n' ? 1 : 0;
            at = putUtf8(at, unit);
            i += 2;
        }
        // Only converted units are consumed, so cut tail bytes stay buffered for the next pass.
        raw.skip(i);
        if (found != utf16Fault::none) {
            break;
        }
        // A single byte left at the end of the text cannot form a unit; it counts as a fault only
        // when the input did not fail.
        if (raw.exhausted() && raw.buffered().size() < 2) {
            if (raw.buffered().size() == 1 && !raw.failed()) {
                found = utf16Fault::oddByteCount;
            }
            break;
        }
    }
    // -1 is returned only when nothing was written; otherwise the bytes decoded so far come first.
    if (at == to && raw.failed()) {
        return -1;
    }
    return at - to;
}
