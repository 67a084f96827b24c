#include "tokens/line_sharing.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace lineSharingLimits;

const char* lastLineFeed(const char* begin, const char* end) {
    while (end > begin) {
        if (*--end == '\n') {
            return end;
        }
    }
    return nullptr;
}

}  // namespace

lineExpander::~lineExpander() = default;

std::uint64_t lineExpander::bytesShared() const {
    return sharing != nullptr ? sharing->bytes : 0;
}

secretsFound lineExpander::takeSecretsFound() {
    secretsFound found = lookups.takeSecrets();
    if (sharing != nullptr) {
        found.merge(sharing->expander.takeSecretsFound());
    }
    return found;
}

const char* lineExpander::shareLines(const char* begin, const char* end, textInput& in,
                                     const char*& handedOut, textOutput& out) {
    if (misses != nullptr || end - begin < static_cast<std::ptrdiff_t>(leastShared)) {
        return begin;  // every miss is told, in order, from this thread
    }
    const char* last = lastLineFeed(begin, end);
    if (last == nullptr || last + 1 - begin < static_cast<std::ptrdiff_t>(leastShared)) {
        return begin;
    }
    if (sharing == nullptr) {
        sharing = std::make_unique<lineSharing>(*table);
    }
    lineSharing& shared = *sharing;
    const char* linesEnd = last + 1;
    const char* split = begin + static_cast<std::size_t>(linesEnd - begin) * shared.share / 256;
    if (const void* lineFeed =
            std::memchr(split, '\n', static_cast<std::size_t>(linesEnd - split))) {
        split = static_cast<const char*>(lineFeed) + 1;
    }
    in.skip(static_cast<std::size_t>(split - handedOut));
    const int nextIndex = shared.posted == 0 ? 1 : 0;
    lineSharing::job& next = shared.jobs[nextIndex];
    next.firstLine = in.lineNumber();
    in.skip(static_cast<std::size_t>(linesEnd - split));
    handedOut = linesEnd;
    // The window stays in the job's storage until the job's turn comes
    // again, two windows on: only the start of a line after it is copied.
    in.moveTo(next.storage);
    next.text = split;
    next.length = static_cast<std::size_t>(linesEnd - split);
    shared.bytes += next.length;

    const int before = shared.posted;
    if (before >= 0) {
        // This thread waited: it keeps more lines from now on, else fewer.
        shared.share = shared.thread.wait() ? std::max(shared.share - shareStep, leastShare)
                                            : std::min(shared.share + shareStep, mostShare);
    }
    if (shared.followedChanges != tableChanges) {
        shared.expander.table = table;
        shared.expander.longestKeyword = longestKeyword;
        shared.expander.lookups.escapeWith(lookups.escapeFilter());
        shared.expander.lookups.forget();
        shared.followedChanges = tableChanges;
    }
    shared.posted = nextIndex;
    shared.thread.post(lineSharing::run, &shared);
    if (before >= 0) {
        deliverShared(before, out);
    }
    bool afterNul = false;
    writeLines(begin, split, false, afterNul, out);
    return linesEnd;
}

void lineExpander::deliverShared(int index, textOutput& out) {
    lineSharing::job& done = sharing->jobs[index];
    if (done.expanded) {
        out.writeHeld(done.output.data, done.output.size);
        return;
    }
    // Expanded here, where refusals are told with their lines.
    const char* savedTo = countedTo;
    const std::uint64_t savedLine = countedLine;
    countedTo = done.text;
    countedLine = done.firstLine;
    bool afterNul = false;
    writeLines(done.text, done.text + done.length, false, afterNul, out);
    countedTo = savedTo;
    countedLine = savedLine;
}

void lineExpander::finishShared(textOutput& out) {
    if (sharing == nullptr || sharing->posted < 0) {
        return;
    }
    const int last = sharing->posted;
    sharing->thread.wait();
    sharing->posted = -1;
    deliverShared(last, out);
}

void lineExpander::dropShared() {
    if (sharing != nullptr && sharing->posted >= 0) {
        sharing->thread.wait();
        sharing->posted = -1;
    }
}
