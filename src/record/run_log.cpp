#include "record/run_log.h"

#include <algorithm>
#include <iterator>

void runLog::beginTemplate(const std::string& templatePath, const std::string& outputPath) {
    templateOpen = true;
    currentVerdict.reset();
    messagesBeforeTemplate = messageCount();
    if (keepingChanges) {
        currentOutput = outputPath;
    }
    templateBegun(templatePath, outputPath);
}

void runLog::verdict(outputVerdict given) {
    if (given == outputVerdict::created || given == outputVerdict::changed) {
        ++changes;
        if (keepingChanges && templateOpen) {
            changed.push_back(currentOutput);
        }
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

void runLog::changeWithdrawn(const std::string& outputPath) {
    const auto found = std::find(changed.rbegin(), changed.rend(), outputPath);
    if (found != changed.rend()) {
        changed.erase(std::next(found).base());
    }
}
