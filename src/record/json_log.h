#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "record/run_log.h"
#include "record/run_records.h"

// The record's JSON end: messages, notes and the event reports asked for on
// standard error as on the console; standard output holds nothing but one
// document, streamed: each template is written as it ends, the rest when the
// run ends, every event report among them as a note.
class jsonLog : public runLog {
public:
    struct settings {
        // Each event report on standard error too (--verbose).
        bool showEvents = false;
    };

    jsonLog(std::ostream& errors, std::ostream& output, const settings& chosen);

    void note(const std::string& text) override;
    void event(const std::string& text) override;
    // Held: the document is all that standard output gets.
    void output(std::string_view text) override;
    void diff(std::string_view text) override;
    void tableSource(const std::string& keyword, const std::string& value,
                     const std::string& source, messagePlace place) override;
    void commandRan(const std::string& command, const std::vector<std::string>& outputs,
                    std::optional<int> exitStatus) override;
    void runEnded(int exitStatus) override;

private:
    void writeMessage(const std::string& text, messagePlace place) override;
    void templateBegun(const std::string& templatePath, const std::string& outputPath) override;
    void verdictGiven(outputVerdict given, outputVerdict kept) override;
    void templateEnded() override;

    std::ostream& errors;
    std::ostream& standardOutput;
    settings config;
    runRecords records;
    bool anyTemplateWritten = false;
};
