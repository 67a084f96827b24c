/*
 * Gives a console stream a buffer that collects UTF-8 bytes and writes them through WriteConsoleW
 * as wide characters. Bytes gather in pending until 4096 or a flush. sync converts only the
 * complete sequences at the end and keeps the leading bytes of a split character for the next
 * write. showTextOnConsole installs the buffer only where the handle is a console.
 */
#include <windows.h>

#include <streambuf>
#include <string>
#include <vector>

#include "record/console_text.h"

namespace {

// The length of the UTF-8 sequences that end text whole: a character split
// between two writes waits for its other bytes.
std::size_t wholeLength(const std::string& text) {
    std::size_t start = text.size();
    // Looks back at most three bytes for the last lead byte. If text ends in E2 82, the first two
    // bytes of a three-byte character, back 2 finds E2, which needs 3, so size minus 2 is returned
    // and those two bytes wait.
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const unsigned char byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0) != 0x80) {
            start = text.size() - back;
            // ASCII and other non-lead bytes count as complete on their own.
            const std::size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return back >= needed ? text.size() : start;
        }
    }
    // Three trailing continuation bytes are passed on whole.
    return text.size();
}

class consoleBuffer : public std::streambuf {
public:
    explicit consoleBuffer(HANDLE console) : console(console) {}

protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            pending.push_back(traits_type::to_char_type(c));
            if (pending.size() >= 4096) {
                // A failed write gives eof, which the stream takes as a failed put.
                return sync() == 0 ? c : traits_type::eof();
            }
        }
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override {
        pending.append(text, static_cast<std::size_t>(count));
        if (pending.size() >= 4096 && sync() != 0) {
            return 0;
        }
        return count;
    }

    // Bytes that are no UTF-8 show as the replacement character.
    int sync() override {
        const std::size_t whole = wholeLength(pending);
        // Only an incomplete character is pending, so it waits.
        if (whole == 0) {
            return 0;
        }
        // The first call measures the wide length and the second converts.
        const int length =
            MultiByteToWideChar(CP_UTF8, 0, pending.data(), static_cast<int>(whole), nullptr, 0);
        std::vector<wchar_t> text(static_cast<std::size_t>(length));
        MultiByteToWideChar(CP_UTF8, 0, pending.data(), static_cast<int>(whole), text.data(),
                            length);
        // Only an incomplete trailing sequence remains pending.
        pending.erase(0, whole);
        // WriteConsoleW may take fewer characters than offered, so it is called until all are
        // written. A zero count ends with -1 instead of looping for ever.
        for (std::size_t written = 0; written < text.size();) {
            DWORD count = 0;
            if (!WriteConsoleW(console, text.data() + written,
                               static_cast<DWORD>(text.size() - written), &count, nullptr) ||
                count == 0) {
                return -1;
            }
            written += count;
        }
        return 0;
    }

private:
    HANDLE console;
    std::string pending;
};

}  // namespace

void showTextOnConsole(std::ostream& stream, standardStream which) {
    const HANDLE handle =
        GetStdHandle(which == standardStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    // A file, a pipe or a missing handle leaves the stream as it was.
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetConsoleMode(handle, &mode)) {
        return;
    }
    // Bytes already buffered leave through the old buffer before it is replaced.
    stream.flush();
    // Never freed: the runtime flushes the standard streams once static
    // objects are gone.
    stream.rdbuf(new consoleBuffer(handle));
}
