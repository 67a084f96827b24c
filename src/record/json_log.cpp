#include "record/json_log.h"

#include <utility>

#include "record/json_report.h"

jsonLog::jsonLog(std::ostream& errors, std::ostream& output, const settings& chosen)
    : errors(errors), standardOutput(output), config(chosen) {}

void jsonLog::writeMessage(const std::string& text, messagePlace place) {
    // Flushed as on the console: a killed run still leaves its messages.
    std::string shown = masked(text);
    errors << shown << std::endl;
    auto& messages = inTemplate() ? records.templates.back().messages : records.messages;
    place.file = masked(place.file);
    messages.push_back({std::move(shown), std::move(place)});
}

// The document leaves out the other notes (the wait for the tree's lock).
void jsonLog::note(const std::string& text) {
    errors << masked(text) << std::endl;
}

void jsonLog::event(const std::string& text) {
    std::string shown = masked(text);
    if (config.showEvents) {
        errors << shown << std::endl;
    }
    records.notes.push_back(std::move(shown));
}

void jsonLog::output(std::string_view) {}

void jsonLog::templateBegun(const std::string& templatePath, const std::string& outputPath) {
    records.templates.push_back({masked(templatePath), masked(outputPath), std::nullopt, {}, {}});
}

void jsonLog::verdictGiven(outputVerdict, outputVerdict kept) {
    records.templates.back().verdict = kept;
}

void jsonLog::diff(std::string_view text) {
    if (inTemplate()) {
        records.templates.back().diff.append(masked(text));
    }
}

void jsonLog::tableSource(const std::string& keyword, const std::string& value,
                          const std::string& source, messagePlace place) {
    place.file = masked(place.file);
    records.table.push_back({masked(keyword), shownValue(keyword, value), masked(source),
                             std::move(place), isSecret(keyword)});
}

void jsonLog::runEnded(int exitStatus) {
    standardOutput << jsonReport::of(records, exitStatus);
    standardOutput.flush();
}
