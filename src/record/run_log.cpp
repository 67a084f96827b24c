#include "record/run_log.h"

#include <cerrno>
#include <system_error>

void runLog::beginTemplate(const std::string& templatePath, const std::string& outputPath) {
    templateOpen = true;
    currentVerdict.reset();
    messagesBeforeTemplate = messageCount();
    templateBegun(templatePath, outputPath);
}

void runLog::verdict(outputVerdict given) {
    if (given == outputVerdict::created || given == outputVerdict::changed) {
        ++changes;
    }
    if (currentVerdict != outputVerdict::failed) {
        currentVerdict = given;
    }
    if (templateOpen) {
        verdictGiven(given, *currentVerdict);
    }
}

void runLog::templateFailed() {
    currentVerdict = outputVerdict::failed;
    if (templateOpen) {
        verdictGiven(outputVerdict::failed, outputVerdict::failed);
    }
}

void runLog::endTemplate() {
    templateOpen = false;
    templateEnded();
}

void runLog::writeOut(std::ostream& stream, std::string_view text) {
    if (outputRefusal) {
        return;
    }
    errno = 0;
    stream << text;
    stream.flush();
    if (!stream) {
        const int error = errno;
        outputRefusal = error != 0 ? std::generic_category().message(error) : std::string();
    }
}

std::string outputFailureMessage(const std::string& reason) {
    return "Cannot write to standard output" + (reason.empty() ? std::string() : ": " + reason);
}
