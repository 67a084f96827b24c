/*
 * Keeps the state both ends of the record share: the open template, the verdict it keeps, the
 * count of changes, the changed outputs, a refused standard output and the secret forms to mask.
 * beginTemplate, verdict or templateFailed, and endTemplate lead into the private hooks the ends
 * define. writeOut, masked and shownValue serve the ends as they write.
 */
#include "record/run_log.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <system_error>

#include "table/subs_table.h"

namespace {

std::string foldedKeyword(const std::string& keyword) {
    std::string folded = keyword;
    std::transform(folded.begin(), folded.end(), folded.begin(), foldKeywordByte);
    return folded;
}

std::size_t scannedBytes(const std::vector<std::string>& forms) {
    std::size_t bytes = 0;
    // A value shorter than shortestHidden counts 0 bytes, and then none of its forms is scanned,
    // not even the longer ones.
    if (!forms.empty() && forms.front().size() >= runLog::shortestHidden) {
        for (const std::string& form : forms) {
            bytes += form.size();
        }
    }
    return bytes;
}

}  // namespace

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
    // Changes are counted even outside a template, but an output is kept for changedOutputs only
    // within one.
    if (given == outputVerdict::created || given == outputVerdict::changed) {
        ++changes;
        if (keepingChanges && templateOpen) {
            changed.push_back(currentOutput);
        }
    }
    // A failed verdict sticks for the rest of the template; beginTemplate clears it.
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
    // errno is cleared so the reason reported is this write's, not an earlier error's. A failure
    // that leaves errno at 0 gives an empty reason.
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

void runLog::hideSecret(const std::string& keyword, const std::vector<std::string>& forms) {
    std::vector<std::string>& held = secretForms[foldedKeyword(keyword)];
    // Swaps the keyword's old share of secretBytes for its new one. The old forms stay in scan, so
    // texts holding them are still masked.
    secretBytes = secretBytes - scannedBytes(held) + scannedBytes(forms);
    held = forms;
    if (scannedBytes(forms) > 0) {
        for (const std::string& form : forms) {
            scan.add(form, shortestHidden);
        }
    }
    // Values replaced stay hidden until they take more room than the
    // current ones: a template that sets a secret keyword on every line
    // cannot make the scan grow without end.
    if (scan.size() > 4 * secretBytes + (std::size_t{1} << 20)) {
        scan = secretScan();
        for (const auto& entry : secretForms) {
            if (scannedBytes(entry.second) > 0) {
                for (const std::string& form : entry.second) {
                    scan.add(form, shortestHidden);
                }
            }
        }
    }
}

bool runLog::isSecret(const std::string& keyword) const {
    return !secretForms.empty() && secretForms.count(foldedKeyword(keyword)) > 0;
}

std::string runLog::masked(std::string_view text) const {
    return scan.masked(text, mask);
}

std::string runLog::shownValue(const std::string& keyword, const std::string& value) const {
    return isSecret(keyword) ? std::string(mask) : masked(value);
}

void runLog::changeWithdrawn(const std::string& outputPath) {
    const auto found = std::find(changed.rbegin(), changed.rend(), outputPath);
    if (found != changed.rend()) {
        // Only the last entry naming the output is removed; std::next(found).base() is the forward
        // iterator to that same entry.
        changed.erase(std::next(found).base());
    }
}
