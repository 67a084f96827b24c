#pragma once

#include <cstddef>
#include <string_view>

// What the first bytes of a text say about its encoding. Windows editors put
// a mark there: UTF-8 text reads on byte for byte once the mark is left out,
// UTF-16 text is decoded (io/marked_text_input.h).
enum class byteOrderMark { none, utf8, utf16LittleEndian, utf16BigEndian };

constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";
// The most bytes a mark takes.
constexpr std::size_t byteOrderMarkLength = utf8ByteOrderMark.size();

byteOrderMark byteOrderMarkOf(std::string_view leadingBytes);

inline bool isUtf16(byteOrderMark mark) {
    return mark == byteOrderMark::utf16LittleEndian || mark == byteOrderMark::utf16BigEndian;
}
