#include "record/json_log.h"

#include <utility>

#include "record/json_report.h"

jsonLog::jsonLog(std::ostream& errors, std::ostream& output, const settings& chosen)
    : errors(errors), standardOutput(output), config(chosen) {}

void jsonLog::writeMessage(const std::string& text, messagePlace place) {
    // Flushed as on the console: a killed run still leaves its messages.
    errors << text << std::endl;
    auto& messages = inTemplate() ? records.templates.back().messages : records.messages;
    messages.push_back({text, std::move(place)});
}

// The document leaves out the other notes (the wait for the tree's lock).
void jsonLog::note(const std::string& text) {
    errors << text << std::endl;
}

void jsonLog::event(const std::string& text) {
    if (config.showEvents) {
        errors << text << std::endl;
    }
    records.notes.push_back(text);
}

void jsonLog::output(std::string_view) {}

void jsonLog::templateBegun(const std::string& templatePath, const std::string& outputPath) {
    records.templates.push_back({templatePath, outputPath, std::nullopt, {}, {}});
}

void jsonLog::verdictGiven(outputVerdict, outputVerdict kept) {
    records.templates.back().verdict = kept;
}

void jsonLog::commandRan(const std::string& command, const std::vector<std::string>& outputs,
                         std::optional<int> exitStatus) {
    records.commands.push_back({command, outputs, exitStatus});
}

void jsonLog::diff(std::string_view text) {
    if (inTemplate()) {
        records.templates.back().diff.append(text);
    }
}

void jsonLog::tableSource(const std::string& keyword, const std::string& value,
                          const std::string& source, messagePlace place) {
    records.table.push_back({keyword, value, source, std::move(place)});
}

void jsonLog::runEnded(int exitStatus) {
    standardOutput << jsonReport::of(records, exitStatus);
    standardOutput.flush();
}
