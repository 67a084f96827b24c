#include "io/marked_text_input.h"

#include <string_view>

namespace {

constexpr std::size_t utf16MarkLength = 2;

}  // namespace

markedTextInput::markedTextInput(fileHandle file, std::vector<char>& buffer,
                                 std::vector<char>& decodedBuffer)
    : raw(std::move(file), buffer) {
    if (!raw.isOpen()) {
        return;
    }
    found = byteOrderMarkOf(raw.peek(byteOrderMarkLength));
    if (found == byteOrderMark::utf8) {
        raw.skip(utf8ByteOrderMark.size());
    } else if (isUtf16(found)) {
        // Text mode would take bytes of UTF-16 units for line ends and
        // Ctrl-Z: the text is read again as stored.
        raw.skipStored(utf16MarkLength);
        decoder.emplace(raw, found);
        decoded.emplace(*decoder, decodedBuffer);
    }
}
