/*
 * Finds the mark at the start of a text: the three UTF-8 bytes are tested first, then the two byte
 * orders of UTF-16.
 */
#include "io/byte_order_mark.h"

byteOrderMark byteOrderMarkOf(std::string_view leadingBytes) {
    if (leadingBytes.substr(0, utf8ByteOrderMark.size()) == utf8ByteOrderMark) {
        return byteOrderMark::utf8;
    }
    const std::string_view start = leadingBytes.substr(0, 2);
    if (start == "\xFF\xFE") {
        return byteOrderMark::utf16LittleEndian;
    }
    if (start == "\xFE\xFF") {
        return byteOrderMark::utf16BigEndian;
    }
    return byteOrderMark::none;
}
