/*
 * Writes the run's record straight to two streams. Messages, notes and, with showEvents, events go
 * to errors, each ended by endl; output, diffs, table lines and verdict lines go to standard
 * output through writeOut. Every text passes through masked first. templateBegun keeps the output
 * path that the next verdictGiven names.
 */
#include "record/console_log.h"

#include "events/shown_text.h"
#include "events/text.h"

consoleLog::consoleLog(std::ostream& errors, std::ostream& output)
    : consoleLog(errors, output, settings{}) {}

consoleLog::consoleLog(std::ostream& errors, std::ostream& output, const settings& chosen)
    : errors(errors), standardOutput(output), config(chosen) {}

void consoleLog::writeMessage(const std::string& text, messagePlace) {
    // Each message flushes: it must reach a terminal or log before the work
    // that follows it, even if the run is then killed.
    errors << masked(text) << std::endl;
}

void consoleLog::note(const std::string& text) {
    errors << masked(text) << std::endl;
}

void consoleLog::event(const std::string& text) {
    if (config.showEvents) {
        note(text);
    }
}

void consoleLog::output(std::string_view text) {
    writeOut(standardOutput, masked(text));
}

void consoleLog::templateBegun(const std::string&, const std::string& outputPath) {
    // Only the output path is kept; a verdict names the output most recently begun.
    currentOutput = outputPath;
}

void consoleLog::verdictGiven(outputVerdict given, outputVerdict) {
    // refused and failed verdicts get no line, and the kept verdict is ignored.
    const bool settled = given != outputVerdict::refused && given != outputVerdict::failed;
    if (config.showVerdicts && settled) {
        output(std::string(verdictWord(given)) + " " + shownText(currentOutput) + "\n");
    }
}

void consoleLog::diff(std::string_view text) {
    output(text);
}

void consoleLog::tableSource(const std::string& keyword, const std::string& value,
                             const std::string& source, messagePlace place) {
    // An environment variable's name may hold any byte but '='.
    std::string line = shownText(keyword) + '=' + shownText(shownValue(keyword, value)) + '\t' +
                       withControlsEscaped(source);
    // File and line are added only when the place names a file.
    if (!place.file.empty()) {
        line += " in " + shownText(place.file) + " line " + std::to_string(place.line);
    }
    output(line + "\n");
}

// Nothing is buffered here, so the end of the run needs no work.
void consoleLog::runEnded(int) {}
