#include "templates/template_expansion.h"

#include <algorithm>
#include <new>
#include <optional>

#include "events/text.h"
#include "io/encoding_messages.h"
#include "io/marked_text_input.h"
#include "io/paths.h"
#include "templates/token_misses.h"
#include "tokens/secret_forms.h"

namespace {

constexpr std::string_view includeWord = "include";
// A template's output is its name without this.
constexpr std::string_view templateEnding = ".pre";

bool startsWithIncludeWord(std::string_view directive) {
    if (directive.size() < includeWord.size()) {
        return false;
    }
    for (std::size_t i = 0; i < includeWord.size(); ++i) {
        if (foldKeywordByte(directive[i]) != includeWord[i]) {
            return false;
        }
    }
    return true;
}

std::string_view skipWhiteSpace(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\n\v\f\r");
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// The separator position as a 32-bit count, so "not found" reads 4294967295.
std::uint32_t shownPosition(std::size_t position) {
    return position == std::string::npos ? UINT32_MAX : static_cast<std::uint32_t>(position);
}

// The directive after ">>". A CR before the line feed belongs to the line end
// also where the file is read as bytes, so a template written with CR LF line
// ends means the same everywhere; a NUL ends the directive.
std::string_view directiveText(const textLine& line, bool carriageReturnKept) {
    std::size_t length = line.length;
    if (carriageReturnKept && line.endedByLineFeed && line.text[length - 1] == '\r') {
        --length;
    }
    std::string_view directive(line.text + 2, length - 2);
    return directive.substr(0, directive.find('\0'));
}

// Restores the line number of the including file once an include is done.
class lineNumberScope {
public:
    explicit lineNumberScope(std::uint64_t& number) : number(number), saved(number) {}
    lineNumberScope(const lineNumberScope&) = delete;
    lineNumberScope& operator=(const lineNumberScope&) = delete;
    ~lineNumberScope() { number = saved; }

private:
    std::uint64_t& number;
    std::uint64_t saved;
};

}  // namespace

templateExpansion::templateExpansion(const subsTable& table, runLog& log, const outputMode& outputs,
                                     const expandSettings& settings)
    : globalSubs(&table), log(log), outputs(outputs), settings(settings), expander(table) {
    expander.observeMisses(settings.strict ? this : nullptr);
    expander.observeRefusals(this);
}

subsTable& templateExpansion::ownSubs() {
    if (!localSubs) {
        localSubs = std::make_unique<subsTable>(*globalSubs);
        expander.useTable(*localSubs);
    }
    return *localSubs;
}

bool templateExpansion::expand(const std::string& path, textInput& in, pendingOutput& output) {
    const std::size_t end = path.find_last_of(pathSeparators);
    const std::string parent = end == std::string::npos ? "." : path.substr(0, end + 1);
    return expand(path, directoryTrail::openedAt(parent), in, output);
}

bool templateExpansion::expand(const std::string& path, const directoryTrail& templateDirectory,
                               textInput& in, pendingOutput& output, textOutput& out) {
    written = &output;
    guard.startTemplate(output);
    std::string_view outputPath = path;
    if (outputPath.size() >= templateEnding.size() &&
        outputPath.substr(outputPath.size() - templateEnding.size()) == templateEnding) {
        outputPath.remove_suffix(templateEnding.size());
    }
    expander.escapeWith(escapeFilterFor(settings.escape, outputPath));
    bool expanded = false;
    try {
        expanded = expandFile(path, templateDirectory, in, out) && out.flush();
    } catch (const std::bad_alloc&) {
        // What the expansion was building is gone; what it wrote so far
        // stays, and the next template starts afresh.
        filenames.clear();
        directories.clear();
        expander.useTable(currentSubs());
        log.message("Not enough memory to expand " + quoted(path));
    }
    hideSecretsFound(output);
    return expanded;
}

void templateExpansion::hideSecretsFound(pendingOutput& output) {
    // Without secrets the lookups stay remembered from one template to the next.
    if (!currentSubs().hasSecrets()) {
        return;
    }
    const secretsFound found = expander.takeSecretsFound();
    output.reportSecrets({found.keywords.begin(), found.keywords.end()});
    hiddenValues hidden;
    hidden.everyLine = found.overflowed;
    for (const std::string& value : found.values) {
        if (value.empty()) {
            continue;
        }
        for (std::string& form : secretForms(value)) {
            hidden.forms.push_back(std::move(form));
        }
    }
    output.hide(std::move(hidden));
}

bool templateExpansion::expandFile(const std::string& name, const directoryTrail& trail,
                                   textInput& in, textOutput& out) {
    filenames.push_back(name);
    directories.push_back(trail);
    if (settings.read != nullptr) {
        settings.read->note(in.identity(),
                            filenames.size() == 1 ? readRole::template_ : readRole::include);
    }
    guard.enter(in.identity());
    const bool expanded = expandLines(in, out);
    guard.leave();
    directories.pop_back();
    filenames.pop_back();
    if (in.stoppedAtEndOfFileMark()) {
        reportEndOfFileMark(log, name);
        return false;
    }
    return expanded;
}

bool templateExpansion::expandLines(textInput& in, textOutput& out) {
    const lineNumberScope scope(lineNumber);
    bool includesSucceeded = true;
    const bool oneByOne = linesOneByOne();
    textLine line;
    while (!out.failed()) {
        // Text lines stream through the expander; only directive lines, and
        // every line where the settings want them whole, are read whole.
        if (!oneByOne) {
            expander.expandText(in, out);
            if (out.failed()) {
                break;
            }
        }
        const std::string_view start = in.peek(2);
        const bool directive = start.size() == 2 && start[0] == '>' && start[1] == '>';
        lineNumber = in.lineNumber();
        const auto read = in.readLine(
            lineBuffer, directive ? 2 + directiveLineLimit : lineBuffer.max_size(), line);
        if (read == textInput::lineRead::none) {
            break;
        }
        if (read == textInput::lineRead::tooLong) {
            log.message("Directive in " + quoted(filenames.back()) + " line " +
                            std::to_string(lineNumber) + " is longer than " +
                            std::to_string(directiveLineLimit) + " bytes; skipped",
                        here());
        } else if (directive) {
            includesSucceeded =
                carryOutDirective(directiveText(line, in.keepsLineEndCarriageReturns()), out) &&
                includesSucceeded;
        } else {
            expander.expandLine(line, out);
        }
    }
    if (in.failed()) {
        lineNumber = in.lineNumber();
        if (settings.strict) {
            log.message("read failed" + whereText() + ": " + in.failure(), here());
        } else {
            lineMessage("read failed");
        }
    }
    const bool written = out.flush();
    return !in.failed() && written && includesSucceeded;
}

messagePlace templateExpansion::here() const {
    return {filenames.back(), lineNumber};
}

bool templateExpansion::carryOutDirective(std::string_view directive, textOutput& out) {
    if (startsWithIncludeWord(directive)) {
        return include(skipWhiteSpace(directive.substr(includeWord.size())), out);
    }
    const std::size_t equals = directive.find('=');
    if (equals == std::string_view::npos) {
        lineMessage("Bad directive " +
                    withControlsEscaped(settings.secrets.maskedAfterFirstWord(directive)));
        return true;
    }
    setKeyword(directive.substr(0, equals), directive.substr(equals + 1));
    return true;
}

// The length is measured before the value is built, so that a refused value
// never takes the memory it would need.
void templateExpansion::setKeyword(std::string_view keyword, std::string_view value) {
    const std::size_t length = expander.expandedLength(value);
    // Refused by its length, whether written out or made by tokens: a
    // directive line may be a little longer than a value may be.
    if (length > keywordValueLimit) {
        lineMessage("Value of keyword " + quoted(std::string(keyword)) + " would be longer than " +
                    std::to_string(keywordValueLimit) + " bytes; directive ignored");
        return;
    }
    const std::string name(keyword);
    if (!tableRoom.allows(currentSubs(), name, length)) {
        lineMessage("Keyword " + quoted(name) + " would make the table larger than " +
                    std::to_string(tableBudget::limit) + " bytes; directive ignored");
        return;
    }
    const std::string& stored = tableRoom.assign(ownSubs(), name, expander.expandValue(value));
    expander.keywordSet(keyword.size());
    if (currentSubs().isSecret(name) || settings.secrets.names(name)) {
        ownSubs().markSecret(name);
        log.hideSecret(name, secretForms(stored));
    }
    if (settings.explain) {
        log.tableSource(name, stored, "directive", here());
    }
}

bool templateExpansion::include(std::string_view name, textOutput& out) {
    if (name.empty()) {
        lineMessage("Empty include directive ignored");
        return true;
    }
    const std::string& thisFile = filenames.back();
    const std::size_t end = thisFile.find_last_of(pathSeparators);
    std::string newFile(name);
    if (end != std::string::npos) {
        newFile.insert(0, thisFile, 0, end + 1);
    }
    // Opened first: a cycle is told by what the name leads to. The name is
    // followed from the including file's directory a name at a time, so a
    // path of any length opens; a preview's new text lies by a short path.
    directoryTrail::openedFile opened = directories.back().open(name, readable::regularFiles, true);
    const std::string readPath = outputs.readPathOfOpened(
        newFile, opened.file.isOpen() ? opened.file.identity() : std::nullopt);
    if (readPath != newFile) {
        opened = {openPathForReading(readPath, readable::regularFiles),
                  directories.back().toDirectoryOf(name)};
    }
    fileHandle& file = opened.file;
    const std::optional<fileIdentity> identity =
        file.isOpen() ? file.identity() : std::optional<fileIdentity>();
    if (const auto verdict = guard.beforeReading(newFile, identity);
        verdict != includeGuard::verdict::allowed) {
        reportRefusedInclude(newFile, verdict);
        return true;
    }
    if (!file.isOpen()) {
        lineMessage("Cannot open include file " + quoted(newFile) +
                    " for input\n thisFile = " + quoted(thisFile) +
                    "\n newFile = " + quoted(newFile) + "\n name = " + quoted(std::string(name)) +
                    "\n end = " + std::to_string(shownPosition(end)));
        return true;
    }
    // Asked through the handle opened: the name may lead elsewhere by now.
    const std::optional<fileAccess> access = outputs.accessOf(readPath, file.access());
    const std::size_t depth = filenames.size();
    if (includeBuffers.size() < depth) {
        includeBuffers.resize(depth);
        decodedBuffers.resize(depth);
    }
    // A mark in the middle of the output would be garbage there: it is left
    // out, and UTF-16 text is expanded as UTF-8, as the template's is.
    markedTextInput input(std::move(file), includeBuffers[depth - 1], decodedBuffers[depth - 1]);
    if (const auto verdict = guard.admit(input.text().identity());
        verdict != includeGuard::verdict::allowed) {
        reportRefusedInclude(newFile, verdict);
        return true;
    }
    if (!written->admitSource(newFile, access)) {
        return false;
    }
    bool expanded = expandFile(newFile, opened.in, input.text(), out);
    if (input.fault() != utf16Fault::none) {
        reportUndecodable(log, newFile, input.fault(), input.faultLine());
        expanded = false;
    }
    if (!expanded) {
        if (!written->refused()) {
            lineMessage("Failed to process include file " + quoted(newFile) + " correctly");
        }
        return false;
    }
    return true;
}

void templateExpansion::reportRefusedInclude(const std::string& include,
                                             includeGuard::verdict verdict) {
    const std::string reason =
        verdict == includeGuard::verdict::cycle    ? " is already being expanded"
        : verdict == includeGuard::verdict::output ? " is the output being written"
        : verdict == includeGuard::verdict::tooDeep
            ? " nested more than " + std::to_string(includeGuard::depthLimit) + " deep"
            : " would pass " + std::to_string(includeGuard::includeLimit) +
                  " includes in one template";
    lineMessage("Include file " + quoted(include) + reason + "; directive ignored");
}

// Under --strict the expander tells of the tokens left as written, in text
// lines and in keyword values, as it meets them.
void templateExpansion::unknownName(std::string_view name) {
    const std::string text = strictMissText(name, true, currentSubs(), suggestions, whereText());
    if (!text.empty()) {
        log.message(text, here());
    }
}

void templateExpansion::unknownBareName(std::string_view name) {
    if (name.empty()) {
        return;  // a dollar sign before no name at all
    }
    const std::string text = strictMissText(name, false, currentSubs(), suggestions, whereText());
    if (!text.empty()) {
        log.message(text, here());
    }
}

// Also without --strict: only a template written for filters meets it. In
// text streamed past, the expander counts the lines.
void templateExpansion::valueRefused(std::string_view text, bool parenthesized,
                                     const cachedValue& refusal, std::uint64_t line) {
    const lineNumberScope scope(lineNumber);
    if (line != 0) {
        lineNumber = line;
    }
    log.message(refusalText(text, parenthesized, refusal, whereText()), here());
}

std::string templateExpansion::whereText() const {
    std::string text = placeText(here());
    if (filenames.size() > 1) {
        text += " (included from " + quoted(filenames.front()) + ')';
    }
    return text;
}

std::string templateExpansion::strictPlace() const {
    return settings.strict ? whereText() : std::string();
}

// Without --strict the message stays as it always was; with it, a message
// about a line says where the line is, as the misses do.
void templateExpansion::lineMessage(std::string text) {
    text.insert(std::min(text.find('\n'), text.size()), strictPlace());
    log.message(text, here());
}
