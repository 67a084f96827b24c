#include <cstring>
#include <string_view>
#include <vector>

#include "events/text.h"
#include "io/encoding_messages.h"
#include "io/marked_text_input.h"
#include "io/paths.h"
#include "io/text_file.h"
#include "table/secret_keys.h"
#include "table/subs_table.h"

namespace {

// The text of a line as the table sees it: a CR before the line feed is part
// of the line end, and a NUL ends the line.
std::string_view lineText(const textLine& line, bool carriageReturnKept) {
    std::size_t length = line.length;
    if (carriageReturnKept && line.endedByLineFeed && length > 0 && line.text[length - 1] == '\r') {
        --length;
    }
    const void* nul = std::memchr(line.text, '\0', length);
    if (nul != nullptr) {
        length = static_cast<std::size_t>(static_cast<const char*>(nul) - line.text);
    }
    return {line.text, length};
}

// Lines longer than keyword directives' values may be: the table must stay
// small whatever file it is given.
constexpr std::size_t lineLimit = std::size_t{1} << 20;
// What a message shows of a line over that limit.
constexpr std::size_t shownPart = 64;

// Where a rejected line is, whether its message says so, and which
// keywords' values it must not show.
struct linePlace {
    messagePlace place;
    bool named;
    const secretKeys& secrets;
};

void reject(messageLog& log, std::string_view line, bool shortened, const linePlace& where) {
    log.message("substitutions file line " +
                    quoted(where.secrets.maskedAfterFirstWord(shortened ? line.substr(0, shownPart)
                                                                        : line)) +
                    (shortened ? "... rejected" : " rejected") +
                    (where.named ? placeText(where.place) : std::string()),
                where.place);
}

// The keyword applied; empty when the line applies none.
std::string_view applyLine(messageLog& log, subsTable& table, std::string_view line,
                           const linePlace& where) {
    if (line.empty() || line.front() == '#') {
        return {};
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0 || line.size() > lineLimit) {
        reject(log, line, line.size() > lineLimit, where);
        return {};
    }
    table.assign(std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
    return line.substr(0, equals);
}

}  // namespace

substitutionsReading readSubstitutions(subsTable& table, const std::string& path, messageLog& log,
                                       const appliedLine& applied, bool namePlaces,
                                       const secretKeys* secrets) {
    const secretKeys defaults;
    const secretKeys& secretRule = secrets != nullptr ? *secrets : defaults;
    std::vector<char> buffer;
    std::vector<char> decodedBuffer;
    // The administrator names this file, and may name a pipe such as /dev/stdin.
    markedTextInput marked(path == standardInputName
                               ? openStandardInput()
                               : openPathForReading(path, readable::anyButDirectories),
                           buffer, decodedBuffer);
    if (!marked.isOpen()) {
        return {};
    }
    textInput& input = marked.text();
    std::vector<char> lines;
    textLine line;
    for (std::size_t lineNumber = 1;; ++lineNumber) {
        // Room for a CR before the line feed: a longer line is kept in part,
        // enough to be rejected, and its end is not looked at.
        const auto read = input.readLine(lines, lineLimit + 2, line);
        if (read == textInput::lineRead::none) {
            break;
        }
        line.endedByLineFeed = line.endedByLineFeed && read == textInput::lineRead::whole;
        const std::string_view keyword =
            applyLine(log, table, lineText(line, input.keepsLineEndCarriageReturns()),
                      {{path, lineNumber}, namePlaces, secretRule});
        if (applied && !keyword.empty()) {
            applied(std::string(keyword), lineNumber);
        }
    }
    if (input.stoppedAtEndOfFileMark()) {
        reportEndOfFileMark(log, path);
    }
    if (marked.fault() != utf16Fault::none) {
        reportUndecodable(log, path, marked.fault(), marked.faultLine());
    }
    return {true, input.failure()};
}
