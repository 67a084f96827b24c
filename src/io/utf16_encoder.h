#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "io/byte_order_mark.h"
#include "io/text_file.h"

// Writes UTF-8 text as UTF-16 of one order, its mark first, to an output
// that passes bytes through as given. A sequence cut between two writes is
// held until the next; one that is not UTF-8 fails the write, and
// invalidLine() says where.
class utf16Encoder : public byteSink {
public:
    // The output must outlive the encoder. With crLfLineEnds, each line feed
    // is written as CR LF, as text mode writes other text on Windows.
    utf16Encoder(textOutput& output, byteOrderMark order, bool crLfLineEnds = textLineEndsAreCrLf);

    bool write(const char* data, std::size_t size) override;
    // The text is complete: false when it ended inside a sequence.
    bool finish();

    bool invalid() const { return faulty; }
    // The line of the text, counted from 1, that holds what is not UTF-8.
    std::uint64_t invalidLine() const { return lineFeeds + 1; }

private:
    bool writePiece(const char* data, std::size_t size);
    void putUnit(unsigned unit);
    // Encodes the sequence at data, of at most size bytes; how many bytes
    // it takes, 0 when it is cut short, -1 when it is not UTF-8.
    int encodeOne(const unsigned char* data, std::size_t size);

    textOutput& output;
    bool bigEndian;
    bool crLfLineEnds;
    bool faulty = false;
    std::uint64_t lineFeeds = 0;
    // The start of a sequence that the last write cut.
    unsigned char held[4] = {};
    std::size_t heldSize = 0;
    std::vector<char> encoded;
};
