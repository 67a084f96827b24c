#include "record/run_log.h"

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
}
