#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

// Names and texts are UTF-8 inside the program and UTF-16 at the system's
// calls. Neither way goes through the code page or a best fit: a fullwidth
// colon must not become a stream's colon, nor a snowman a question mark.

// None where text is not UTF-8.
inline std::optional<std::wstring> utf16From(std::string_view text) {
    if (text.empty()) {
        return std::wstring();
    }
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                           static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) {
        return std::nullopt;
    }
    std::wstring converted(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        converted.data(), length);
    return converted;
}

// None where text is not UTF-16 (a surrogate without its pair).
inline std::optional<std::string> utf8From(std::wstring_view text) {
    if (text.empty()) {
        return std::string();
    }
    const int size =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(),
                            static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return std::nullopt;
    }
    std::string converted(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        converted.data(), size, nullptr, nullptr);
    return converted;
}

// The same where a text that does not convert is to be shown all the same:
// each unpaired surrogate as \uXXXX.
inline std::string utf8Shown(std::wstring_view text) {
    if (const auto converted = utf8From(text)) {
        return *converted;
    }
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t unit = text[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool pairs =
            high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        if (unit >= 0xD800 && unit <= 0xDFFF && !pairs) {
            static const char digits[] = "0123456789abcdef";
            shown += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) {
                shown += digits[(unit >> shift) & 0xF];
            }
            continue;
        }
        shown += utf8From(text.substr(i, pairs ? 2 : 1)).value_or("");
        i += pairs ? 1 : 0;
    }
    return shown;
}
