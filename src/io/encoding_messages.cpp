/*
 * Builds the text of each encoding message and hands it to the log; the UTF-16 read and write
 * messages name a place, the Ctrl-Z one does not.
 */
#include "io/encoding_messages.h"

#include "events/text.h"

void reportUndecodable(messageLog& log, const std::string& path, utf16Fault fault,
                       std::uint64_t line) {
    const std::string what = fault == utf16Fault::oddByteCount
                                 ? "it ends in half a character (an odd number of bytes)"
                                 : "line " + std::to_string(line) + " holds an unpaired surrogate";
    log.message("Cannot read " + quoted(path) + " as UTF-16: " + what, {path, line});
}

void reportUnencodable(messageLog& log, const std::string& output, std::uint64_t line,
                       messagePlace place) {
    log.message("Cannot write " + quoted(output) + " as UTF-16: line " + std::to_string(line) +
                    " of its text is not valid UTF-8",
                std::move(place));
}

void reportEndOfFileMark(messageLog& log, const std::string& path) {
    log.message("Reading " + quoted(path) +
                " stopped at a Ctrl-Z byte (0x1A) before the end of the file");
}
