/*
 * Turns the run's record into JSON. Messages reach standard error at once and are also kept in
 * runRecords. Standard output gets only the document, through writeOut. A template's messages,
 * verdict and diff gather in records.current from templateBegun until templateEnded writes its
 * entry. Table sources, commands, event reports and run-level messages wait for runEnded, which
 * writes the closing part. Every text passes through masked before it is printed or kept.
 */
#include "record/json_log.h"

#include <utility>

#include "record/json_report.h"

jsonLog::jsonLog(std::ostream& errors, std::ostream& output, const settings& chosen)
    : errors(errors), standardOutput(output), config(chosen) {}

void jsonLog::writeMessage(const std::string& text, messagePlace place) {
    // Flushed as on the console: a killed run still leaves its messages.
    std::string shown = masked(text);
    errors << shown << std::endl;
    // While a template is open its record takes the message; otherwise the run's own list does.
    auto& messages = records.current ? records.current->messages : records.messages;
    place.file = masked(place.file);
    jsonReport::add(messages, shown, std::move(place));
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
    // Recorded whether or not showEvents also prints it.
    jsonReport::add(records.notes, shown, {});
}

void jsonLog::output(std::string_view) {}

void jsonLog::templateBegun(const std::string& templatePath, const std::string& outputPath) {
    records.current =
        runRecords::templateRecord{masked(templatePath), masked(outputPath), std::nullopt, {}, {}};
}

void jsonLog::verdictGiven(outputVerdict, outputVerdict kept) {
    // runLog calls this only while a template is open, and templateBegun set current then.
    records.current->verdict = kept;
}

void jsonLog::commandRan(const std::string& command, const std::vector<std::string>& outputs,
                         std::optional<int> exitStatus) {
    std::vector<std::string> shown;
    shown.reserve(outputs.size());
    for (const std::string& output : outputs) {
        shown.push_back(masked(output));
    }
    records.commands.push_back({masked(command), std::move(shown), exitStatus});
}

void jsonLog::diff(std::string_view text) {
    if (records.current) {
        jsonReport::append(records.current->diff, masked(text), jsonReport::diffLimit);
    }
}

// Written as it ends: the report holds no more than one template at a time.
void jsonLog::templateEnded() {
    if (!records.current) {
        return;
    }
    // The opening goes out just before the first entry, so that entry alone gets no leading comma.
    if (!anyTemplateWritten) {
        writeOut(standardOutput, jsonReport::opening());
    }
    writeOut(standardOutput, jsonReport::templateEntry(*records.current, !anyTemplateWritten));
    anyTemplateWritten = true;
    records.current.reset();
}

void jsonLog::tableSource(const std::string& keyword, const std::string& value,
                          const std::string& source, messagePlace place) {
    place.file = masked(place.file);
    jsonReport::add(records, masked(keyword), shownValue(keyword, value), masked(source),
                    std::move(place), isSecret(keyword));
}

void jsonLog::runEnded(int exitStatus) {
    // Writes a template still open when the run ends; with none open this does nothing.
    templateEnded();
    // With no template ever written the opening is still needed, so the document stays whole.
    if (!anyTemplateWritten) {
        writeOut(standardOutput, jsonReport::opening());
    }
    writeOut(standardOutput, jsonReport::closing(records, exitStatus));
}
