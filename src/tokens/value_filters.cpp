/*
 * Implements the value filters as plain functions matching valueFilter, each writing its result
 * into out and returning false to refuse, which only xmlFilter does. The escaping filters share
 * escapeEach, which scans the value once and hands each byte that needs escaping to a
 * filter-specific writer, while the base64, case and raw filters write directly. The filters array
 * ties each name to its function and is what both findValueFilter and valueFilterNames iterate, so
 * an entry there is what makes a filter nameable.
 */
#include "tokens/value_filters.h"

#include <array>
#include <cstddef>

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

// Upper nibble first, with uppercase digits: 0x1F gives "1F".
void appendHexByte(std::string& out, unsigned char byte) {
    out += hexDigits[byte >> 4];
    out += hexDigits[byte & 0xF];
}

// Appends the value, each byte for which needs holds given to write. The runs
// of bytes that need nothing are copied in one append each: most values have
// few bytes to escape.
template <typename Needs, typename Write>
void escapeEach(std::string_view value, std::string& out, Needs needs, Write write) {
    // Room for the value plus an eighth more; output longer than that still grows the string
    // normally.
    out.reserve(out.size() + value.size() + value.size() / 8 + 2);
    std::size_t plain = 0;
    // plain marks the start of the current run of bytes needing nothing. Example with json on a"b:
    // at 1 the quote flushes "a", writes \" and moves plain to 2; the final append copies "b".
    for (std::size_t at = 0; at < value.size(); ++at) {
        // Read as unsigned, so bytes from 0x80 reach needs as 128 to 255 rather than as negative
        // values.
        const auto byte = static_cast<unsigned char>(value[at]);
        if (needs(byte)) {
            out.append(value.data() + plain, at - plain);
            write(byte, out);
            plain = at + 1;
        }
    }
    out.append(value.data() + plain, value.size() - plain);
}

bool jsonFilter(std::string_view value, std::string& out) {
    // escapeEach only appends, so out is emptied first.
    out.clear();
    escapeEach(
        value, out, [](unsigned char byte) { return byte < 0x20 || byte == '"' || byte == '\\'; },
        [](unsigned char byte, std::string& to) {
            switch (byte) {
                case '"':
                    to += "\\\"";
                    break;
                case '\\':
                    to += "\\\\";
                    break;
                case '\b':
                    to += "\\b";
                    break;
                case '\f':
                    to += "\\f";
                    break;
                case '\n':
                    to += "\\n";
                    break;
                case '\r':
                    to += "\\r";
                    break;
                case '\t':
                    to += "\\t";
                    break;
                default:
                    to += "\\u00";
                    appendHexByte(to, byte);
            }
        });
    return true;
}

// Tab, line feed and carriage return are written as references too: a
// parser turns them into spaces inside an attribute, and a carriage return
// into a line feed anywhere, so only references bring them back as they were.
bool xmlFilter(std::string_view value, std::string& out) {
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // Any other control byte refuses the whole value before out is touched, so a refusal
        // leaves out as it was.
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
            return false;
        }
    }
    out.clear();
    escapeEach(
        value, out,
        [](unsigned char byte) {
            return byte < 0x20 || byte == '&' || byte == '<' || byte == '>' || byte == '"' ||
                   byte == '\'';
        },
        [](unsigned char byte, std::string& to) {
            switch (byte) {
                case '&':
                    to += "&amp;";
                    break;
                case '<':
                    to += "&lt;";
                    break;
                case '>':
                    to += "&gt;";
                    break;
                case '"':
                    to += "&quot;";
                    break;
                case '\'':
                    to += "&apos;";
                    break;
                case '\t':
                    to += "&#9;";
                    break;
                case '\n':
                    to += "&#10;";
                    break;
                // After the scan above, carriage return is the only byte below 0x20 besides tab
                // and line feed that can reach here.
                default:
                    to += "&#13;";
            }
        });
    return true;
}

bool shFilter(std::string_view value, std::string& out) {
    // Inside single quotes a POSIX shell takes every byte literally; each ' closes the quote, adds
    // an escaped quote and reopens it, so it's becomes 'it'\''s'.
    out.assign(1, '\'');
    escapeEach(
        value, out, [](unsigned char byte) { return byte == '\''; },
        [](unsigned char, std::string& to) { to += "'\\''"; });
    out += '\'';
    return true;
}

// Besides the apostrophe, PowerShell takes the typographic single quotes
// U+2018 to U+201B, written E2 80 98 to E2 80 9B, as quotes.
bool psFilter(std::string_view value, std::string& out) {
    out.clear();
    out.reserve(value.size() + 2);
    out += '\'';
    // A quote character is written twice to stand for itself inside the single-quoted string; an
    // apostrophe is simply doubled.
    for (std::size_t at = 0; at < value.size(); ++at) {
        const char c = value[at];
        out += c;
        if (c == '\'') {
            out += c;
        } else if (c == '\xE2' && value.size() - at >= 3 && value[at + 1] == '\x80' &&
                   value[at + 2] >= '\x98' && value[at + 2] <= '\x9B') {
            // c is already written, so appending its two continuation bytes and then all three
            // bytes again writes the quote character twice; at then skips past the continuation
            // bytes.
            out.append(value.data() + at + 1, 2);
            out.append(value.data() + at, 3);
            at += 2;
        }
    }
    out += '\'';
    return true;
}

bool isUnreserved(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

bool urlFilter(std::string_view value, std::string& out) {
    out.clear();
    escapeEach(
        value, out, [](unsigned char byte) { return !isUnreserved(byte); },
        [](unsigned char byte, std::string& to) {
            to += '%';
            appendHexByte(to, byte);
        });
    return true;
}

bool base64Filter(std::string_view value, std::string& out) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out.clear();
    // The exact output length: each group of three bytes, full or partial, becomes four
    // characters.
    out.reserve((value.size() + 2) / 3 * 4);
    std::size_t at = 0;
    const auto byteAt = [&](std::size_t i) {
        return static_cast<unsigned>(static_cast<unsigned char>(value[i]));
    };
    for (; value.size() - at >= 3; at += 3) {
        // Three bytes make 24 bits, read as four 6-bit indexes into the alphabet, high bits first.
        const unsigned group = byteAt(at) << 16 | byteAt(at + 1) << 8 | byteAt(at + 2);
        out += alphabet[group >> 18];
        out += alphabet[group >> 12 & 63];
        out += alphabet[group >> 6 & 63];
        out += alphabet[group & 63];
    }
    const std::size_t left = value.size() - at;
    if (left > 0) {
        // Example: "Ma" leaves two bytes, group 0x4D6100, giving indexes 19, 22 and 4 and so
        // "TWE="; a single leftover byte gives two characters and "==". An empty value gives empty
        // output.
        const unsigned group = byteAt(at) << 16 | (left == 2 ? byteAt(at + 1) << 8 : 0);
        out += alphabet[group >> 18];
        out += alphabet[group >> 12 & 63];
        out += left == 2 ? alphabet[group >> 6 & 63] : '=';
        out += '=';
    }
    return true;
}

bool upperFilter(std::string_view value, std::string& out) {
    out.assign(value);
    for (char& c : out) {
        // Only ASCII letters change; bytes of multi-byte UTF-8 characters are left as they are.
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return true;
}

bool lowerFilter(std::string_view value, std::string& out) {
    out.assign(value);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return true;
}

bool rawFilter(std::string_view value, std::string& out) {
    out.assign(value);
    return true;
}

struct namedFilter {
    std::string_view name;
    valueFilter filter;
};

// The order here is the order valueFilterNames returns and findValueFilter searches; names are
// matched exactly, case included.
constexpr std::array<namedFilter, 9> filters = {{
    {"json", jsonFilter},
    {"xml", xmlFilter},
    {"sh", shFilter},
    {"ps", psFilter},
    {"url", urlFilter},
    {"base64", base64Filter},
    {"upper", upperFilter},
    {"lower", lowerFilter},
    {"raw", rawFilter},
}};

}  // namespace

// A linear scan of nine entries; an empty or differently cased name finds nothing and gives null.
valueFilter findValueFilter(std::string_view name) {
    for (const namedFilter& entry : filters) {
        if (entry.name == name) {
            return entry.filter;
        }
    }
    return nullptr;
}

const std::vector<std::string_view>& valueFilterNames() {
    // Built once, on the first call, from the filters array, and a static local's initialization
    // runs once even under concurrent first calls; the views point at string literals, so they
    // stay valid for the program's life.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> all;
        for (const namedFilter& entry : filters) {
            all.push_back(entry.name);
        }
        return all;
    }();
    return names;
}
