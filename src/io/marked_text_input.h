#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "io/byte_order_mark.h"
#include "io/file_handle.h"
#include "io/text_file.h"
#include "io/utf16_decoder.h"

// A text file read as its byte-order mark says: without a mark or after a
// UTF-8 one, its bytes as they come; after a UTF-16 mark of either order,
// its text as UTF-8, decoded as it is read. Text without a UTF-16 mark pays
// for nothing more than the look at its first bytes.
class markedTextInput {
public:
    // The buffers are the caller's, so that one allocation serves many
    // files; the second is used only for UTF-16 text.
    markedTextInput(fileHandle file, std::vector<char>& buffer, std::vector<char>& decodedBuffer);
    markedTextInput(const markedTextInput&) = delete;
    markedTextInput& operator=(const markedTextInput&) = delete;

    bool isOpen() const { return raw.isOpen(); }
    byteOrderMark mark() const { return found; }
    // The text after the mark.
    textInput& text() { return decoded ? *decoded : raw; }
    // Why the text ended before the file did.
    utf16Fault fault() const { return decoder ? decoder->fault() : utf16Fault::none; }
    std::uint64_t faultLine() const { return decoder ? decoder->faultLine() : 0; }

private:
    textInput raw;
    byteOrderMark found = byteOrderMark::none;
    std::optional<utf16Decoder> decoder;
    std::optional<textInput> decoded;
};
