#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "messages/message_log.h"
#include "record/output_verdict.h"
#include "record/secret_scan.h"

// The run's record: every message, note, event report, verdict and table
// source passes through it to one of its two ends, chosen once before the
// run: the console (consoleLog) or one JSON document at the end (jsonLog).
// What the exit status depends on is counted here, alike for both.
class runLog : public messageLog {
public:
    // An event report as printed (a network failure, for one): a note that
    // the console shows only when asked to.
    virtual void event(const std::string& text) = 0;
    // Text for standard output as it is (help, explanations).
    virtual void output(std::string_view text) = 0;

    // Messages and verdicts until endTemplate belong to this template.
    void beginTemplate(const std::string& templatePath, const std::string& outputPath);
    // The output's verdict; created and changed count as changes. A failure
    // recorded later stays a failure.
    void verdict(outputVerdict given);
    // The template failed after its output was settled.
    void templateFailed();
    // A diff of the current template's output, or the line said instead.
    virtual void diff(std::string_view text) = 0;
    void endTemplate();

    // A keyword of the table, or one set by a directive (with its place).
    virtual void tableSource(const std::string& keyword, const std::string& value,
                             const std::string& source, messagePlace place = {}) = 0;

    // A command the run ran once its outputs were written (--on-change), with
    // the outputs it was given and its exit status; none for a preview's.
    virtual void commandRan(const std::string& /*command*/,
                            const std::vector<std::string>& /*outputs*/,
                            std::optional<int> /*exitStatus*/) {}

    // Something failed that makes the exit status 2 whatever the options: a
    // rejected output, a failed command, a run that changed nothing because
    // it could not change everything.
    void runFailed() { failed = true; }
    bool hasFailed() const { return failed; }
    // The outputs created or changed from now on are kept, as the run names
    // them, for changedOutputs.
    void keepChangedOutputs() { keepingChanges = true; }
    const std::vector<std::string>& changedOutputs() const { return changed; }
    // An output counted as changed whose new text could not take its name.
    void changeWithdrawn(const std::string& outputPath);

    // The run is over, with this exit status: what the end held is written.
    virtual void runEnded(int exitStatus) = 0;

    // A keyword whose value is secret, with the forms that value may be
    // printed in (the value itself first). From then on the record shows
    // its table entries' value as mask, and every form of a value of
    // shortestHidden bytes or more, wherever it appears, as mask too.
    void hideSecret(const std::string& keyword, const std::vector<std::string>& forms);
    bool isSecret(const std::string& keyword) const;
    static constexpr const char* mask = "********";
    static constexpr std::size_t shortestHidden = 4;

    // Messages since the current template began.
    std::size_t templateMessageCount() const { return messageCount() - messagesBeforeTemplate; }
    // Some output was, or would be, created or changed.
    bool anyChange() const { return changes > 0; }
    // Standard output refused a write: the system's reason (empty when it
    // gave none); none while every write went through.
    const std::optional<std::string>& outputFailure() const { return outputRefusal; }

protected:
    runLog() = default;

    // Writes text to standard output and flushes it, so that a full disk or
    // a closed pipe is seen as it happens; nothing more is tried once a
    // write has failed.
    void writeOut(std::ostream& stream, std::string_view text);
    bool inTemplate() const { return templateOpen; }
    // Every text the ends write passes through here.
    std::string masked(std::string_view text) const;
    // A table entry's value as the ends write it.
    std::string shownValue(const std::string& keyword, const std::string& value) const;

private:
    virtual void templateBegun(const std::string& templatePath, const std::string& outputPath) = 0;
    // Within a template: the verdict given, and the one the template keeps.
    virtual void verdictGiven(outputVerdict given, outputVerdict kept) = 0;
    // The template is done with: nothing more will be told of it.
    virtual void templateEnded() {}

    std::size_t messagesBeforeTemplate = 0;
    std::size_t changes = 0;
    bool templateOpen = false;
    bool failed = false;
    bool keepingChanges = false;
    std::string currentOutput;
    std::vector<std::string> changed;
    std::optional<outputVerdict> currentVerdict;
    std::optional<std::string> outputRefusal;
    // The current forms of each secret keyword's value, by the keyword with
    // its ASCII letters in lower case.
    std::map<std::string, std::vector<std::string>> secretForms;
    std::size_t secretBytes = 0;
    // Holds the current forms and, within a bound, earlier ones.
    secretScan scan;
};

// The message for a failed write to standard output, with the system's reason.
std::string outputFailureMessage(const std::string& reason);
