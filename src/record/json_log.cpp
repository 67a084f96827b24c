#include "record/json_log.h"

#include <utility>

#include "record/json_report.h"

jsonLog::jsonLog(std::ostream& errors, std::ostream& output, const settings& chosen)
    : errors(errors), standardOutput(output), config(chosen) {}

void jsonLog::writeMessage(const std::string& text, messagePlace place) {
    // Flushed as on the console: a killed run still leaves its messages.
    errors << text << std::endl;
    auto& messages = records.current ? records.current->messages : records.messages;
    jsonReport::add(messages, text, std::move(place));
}

// The document leaves out the other notes (the wait for the tree's lock).
void jsonLog::note(const std::string& text) {
    errors << text << std::endl;
}

void jsonLog::event(const std::string& text) {
    if (config.showEvents) {
        errors << text << std::endl;
    }
    jsonReport::add(records.notes, text, {});
}

void jsonLog::output(std::string_view) {}

void jsonLog::templateBegun(const std::string& templatePath, const std::string& outputPath) {
    records.current = runRecords::templateRecord{templatePath, outputPath, std::nullopt, {}, {}};
}

void jsonLog::verdictGiven(outputVerdict, outputVerdict kept) {
    records.current->verdict = kept;
}

void jsonLog::diff(std::string_view text) {
    if (records.current) {
        jsonReport::append(records.current->diff, text, jsonReport::diffLimit);
    }
}

// Written as it ends: the report holds no more than one template at a time.
void jsonLog::templateEnded() {
    if (!records.current) {
        return;
    }
    if (!anyTemplateWritten) {
        writeOut(standardOutput, jsonReport::opening());
    }
    writeOut(standardOutput, jsonReport::templateEntry(*records.current, !anyTemplateWritten));
    anyTemplateWritten = true;
    records.current.reset();
}

void jsonLog::tableSource(const std::string& keyword, const std::string& value,
                          const std::string& source, messagePlace place) {
    jsonReport::add(records, keyword, value, source, std::move(place));
}

void jsonLog::runEnded(int exitStatus) {
    templateEnded();
    if (!anyTemplateWritten) {
        writeOut(standardOutput, jsonReport::opening());
    }
    writeOut(standardOutput, jsonReport::closing(records, exitStatus));
}
