#include "io/utf16_encoder.h"

#include <algorithm>

namespace {

// How many bytes a sequence with this first byte takes; 0 for a byte that
// begins none.
int sequenceLength(unsigned char first) {
    if (first < 0x80) {
        return 1;
    }
    if (first >= 0xC2 && first <= 0xDF) {
        return 2;
    }
    if (first >= 0xE0 && first <= 0xEF) {
        return 3;
    }
    if (first >= 0xF0 && first <= 0xF4) {
        return 4;
    }
    return 0;
}

// The range the second byte must lie in, which rules out overlong forms,
// surrogates and code points past U+10FFFF.
bool secondByteFits(unsigned char first, unsigned char second) {
    const unsigned char lowest = first == 0xE0 ? 0xA0 : first == 0xF0 ? 0x90 : 0x80;
    const unsigned char highest = first == 0xED ? 0x9F : first == 0xF4 ? 0x8F : 0xBF;
    return second >= lowest && second <= highest;
}

}  // namespace

utf16Encoder::utf16Encoder(textOutput& output, byteOrderMark order, bool crLfLineEnds)
    : output(output),
      bigEndian(order == byteOrderMark::utf16BigEndian),
      crLfLineEnds(crLfLineEnds) {
    putUnit(0xFEFF);
    output.write(encoded.data(), encoded.size());
    encoded.clear();
}

void utf16Encoder::putUnit(unsigned unit) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    encoded.push_back(bigEndian ? high : low);
    encoded.push_back(bigEndian ? low : high);
}

int utf16Encoder::encodeOne(const unsigned char* data, std::size_t size) {
    const int length = sequenceLength(data[0]);
    if (length == 0) {
        return -1;
    }
    if (length == 1) {
        if (data[0] == '\n') {
            ++lineFeeds;
            if (crLfLineEnds) {
                putUnit('\r');
            }
        }
        putUnit(data[0]);
        return 1;
    }
    const std::size_t present = std::min(size, static_cast<std::size_t>(length));
    for (std::size_t i = 1; i < present; ++i) {
        const bool fits = i == 1 ? secondByteFits(data[0], data[1]) : (data[i] & 0xC0) == 0x80;
        if (!fits) {
            return -1;
        }
    }
    if (present < static_cast<std::size_t>(length)) {
        return 0;
    }
    std::uint32_t code = data[0] & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        code = code << 6 | (data[i] & 0x3F);
    }
    if (code >= 0x10000) {
        code -= 0x10000;
        putUnit(0xD800 + (code >> 10));
        putUnit(0xDC00 + (code & 0x3FF));
    } else {
        putUnit(code);
    }
    return length;
}

// A long write is encoded a piece at a time, so that the encoded text takes
// little memory whatever the size of the write.
bool utf16Encoder::write(const char* data, std::size_t size) {
    constexpr std::size_t pieceSize = 64 * 1024;
    bool written = !faulty;
    for (std::size_t done = 0; done < size && written; done += pieceSize) {
        written = writePiece(data + done, std::min(pieceSize, size - done));
    }
    return written;
}

bool utf16Encoder::writePiece(const char* data, std::size_t size) {
    if (faulty) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    std::size_t done = 0;
    // A sequence cut by the last write is completed a byte at a time.
    while (heldSize > 0 && done < size) {
        held[heldSize++] = bytes[done++];
        const int taken = encodeOne(held, heldSize);
        if (taken < 0) {
            faulty = true;
            return false;
        }
        if (taken > 0) {
            heldSize = 0;
        }
    }
    while (done < size) {
        const int taken = encodeOne(bytes + done, size - done);
        if (taken < 0) {
            faulty = true;
            return false;
        }
        if (taken == 0) {
            std::copy(bytes + done, bytes + size, held);
            heldSize = size - done;
            break;
        }
        done += static_cast<std::size_t>(taken);
    }
    output.write(encoded.data(), encoded.size());
    encoded.clear();
    return !output.failed();
}

bool utf16Encoder::finish() {
    faulty = faulty || heldSize > 0;
    return !faulty && output.flush();
}
