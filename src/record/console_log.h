#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "record/run_log.h"

// The record's console end: messages and notes on standard error, the rest
// on standard output, each written as it comes.
class consoleLog : public runLog {
public:
    struct settings {
        // A created, changed or unchanged line on standard output for each
        // output settled.
        bool showVerdicts = false;
        // Each event report as a note (--verbose); otherwise they are silent.
        bool showEvents = false;
    };

    consoleLog(std::ostream& errors, std::ostream& output);
    consoleLog(std::ostream& errors, std::ostream& output, const settings& chosen);

    void note(const std::string& text) override;
    void event(const std::string& text) override;
    void output(std::string_view text) override;
    void diff(std::string_view text) override;
    void tableSource(const std::string& keyword, const std::string& value,
                     const std::string& source, messagePlace place) override;
    void runEnded(int exitStatus) override;

private:
    void writeMessage(const std::string& text, messagePlace place) override;
    void templateBegun(const std::string& templatePath, const std::string& outputPath) override;
    void verdictGiven(outputVerdict given, outputVerdict kept) override;

    std::ostream& errors;
    std::ostream& standardOutput;
    settings config;
    std::string currentOutput;
};
