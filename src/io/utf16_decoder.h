#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "io/byte_order_mark.h"
#include "io/text_file.h"

// Why UTF-16 text could not be read on.
enum class utf16Fault { none, unpairedSurrogate, oddByteCount };

// Reads UTF-16 text of one order as UTF-8, from the bytes that follow its
// mark, a read's worth at a time: any line length takes no more memory. The
// text ends early at a sequence that does not convert, and fault() says why.
class utf16Decoder : public byteSource {
public:
    // raw must read the file as stored and outlive the decoder. With
    // dropCarriageReturns, a CR before a line feed is left out, as text mode
    // leaves it out of other text on Windows.
    utf16Decoder(textInput& raw, byteOrderMark order,
                 bool dropCarriageReturns = !lineEndCarriageReturnsKept);

    long long read(char* to, std::size_t room) override;
    std::optional<fileIdentity> identity() const override { return raw.identity(); }
    bool keepsLineEndCarriageReturns() const override { return !dropCarriageReturns; }

    utf16Fault fault() const { return found; }
    // The line, counted from 1, that holds the fault.
    std::uint64_t faultLine() const { return lineFeeds + 1; }

private:
    textInput& raw;
    bool bigEndian;
    bool dropCarriageReturns;
    utf16Fault found = utf16Fault::none;
    std::uint64_t lineFeeds = 0;
};
