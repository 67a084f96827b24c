/*
 * Limits who may read an output to those who may read every file whose text goes into it. admit
 * checks each source in turn: it refuses an existing output whose other owner cannot read the
 * source, and otherwise narrows the output's mode with boundedBits, keeping the source so retarget
 * can replay it for a new owner or group. A refusal sticks for later calls to admit, retarget and
 * reportSecrets.
 */
#include "outputs/reader_bound.h"

#include <algorithm>
#include <cstdio>

#include "events/text.h"
#include "outputs/output_mode.h"

namespace {

constexpr unsigned groupBits = 0070;
constexpr unsigned otherBits = 0007;
constexpr unsigned groupRead = 0040;
constexpr unsigned otherRead = 0004;

bool everyoneMayRead(const fileAccess& file) {
    return (file.mode & (groupRead | otherRead)) == (groupRead | otherRead);
}

std::string modeText(unsigned mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode & 07777);
    return text;
}

}  // namespace

// Root and the owner may always read. Anyone else is judged by the group read bit if they are in
// the file's group, and by the other read bit if not.
bool mayRead(std::uint32_t account, const std::vector<std::uint32_t>& groups,
             const fileAccess& file) {
    if (account == 0 || account == file.owner) {
        return true;
    }
    if (std::find(groups.begin(), groups.end(), file.group) != groups.end()) {
        return (file.mode & groupRead) != 0;
    }
    return (file.mode & otherRead) != 0;
}

// Example: output 0664 in group 10 and source 0640 in group 10 clears the other bits, giving 0660.
// A source of 0600, or one in another group, gives 0600.
unsigned boundedBits(unsigned mode, std::uint32_t outputGroup, const fileAccess& source) {
    if (everyoneMayRead(source)) {
        return mode;
    }
    mode &= ~otherBits;
    if (source.group != outputGroup || (source.mode & groupRead) == 0) {
        mode &= ~groupBits;
    }
    return mode;
}

// Keeps only the rwx bits the creation mask leaves, so setuid, setgid and sticky bits are dropped.
unsigned newOutputBits(unsigned templateMode) {
    return templateMode & ~creationMask() & 0777;
}

readerBound::readerBound(runLog& log, std::string outputPath, const fileAccess& output,
                         bool existing)
    : log(&log),
      outputPath(std::move(outputPath)),
      output(output),
      startMode(output.mode),
      existing(existing) {}

readerBound::admission readerBound::admit(const std::string& path,
                                          const std::optional<fileAccess>& source) {
    if (refusedOutput) {
        return admission::refused;
    }
    if (!source) {
        return admission::fits;
    }
    // The run's own account read the source; only another owner is asked
    // of. Root, the usual owner, is told apart without asking the system.
    if (existing && output.owner != 0 && output.owner != runningAccount()) {
        if (!ownerGroups) {
            ownerGroups = groupsOfAccount(output.owner);
        }
        if (!mayRead(output.owner, *ownerGroups, *source)) {
            refusedOutput = true;
            log->message("Not writing " + quoted(outputPath) + ": its owner cannot read " +
                         quoted(path));
            log->verdict(outputVerdict::refused);
            return admission::refused;
        }
    }
    // Each admitted source is recorded, even one that fits, so retarget can replay all of them.
    sources.push_back({path, *source});
    const unsigned bounded = boundedBits(output.mode, output.group, *source);
    if (bounded == output.mode) {
        return admission::fits;
    }
    output.mode = bounded;
    // A new output takes the narrowed mode without a message; only an existing output's narrowing
    // is reported.
    if (existing) {
        log->message("Narrowing " + quoted(outputPath) + " to mode " + modeText(bounded) +
                     ": it was readable by some who may not read " + quoted(path));
    }
    return admission::narrowed;
}

bool readerBound::retarget(const fileAccess& now) {
    // With the same owner and group, the earlier verdicts stand and nothing is replayed.
    if (now.owner == output.owner && now.group == output.group) {
        return !refusedOutput;
    }
    output = now;
    startMode = now.mode;
    ownerGroups.reset();
    // The list is swapped out first so that each replayed admit pushes its source back on.
    std::vector<source> admitted;
    admitted.swap(sources);
    for (const source& each : admitted) {
        if (admit(each.path, each.access) == admission::refused) {
            return false;
        }
    }
    return true;
}

void readerBound::reportSecrets(const std::vector<std::string>& keywords) {
    if (refusedOutput || (output.mode & otherRead) == 0) {
        return;
    }
    for (const std::string& keyword : keywords) {
        log->message("Output " + quoted(outputPath) + " holds secret " + quoted(keyword) +
                     " and is readable by others");
    }
}

void pendingOutput::reportSecrets(const std::vector<std::string>& keywords) {
    if (bound) {
        bound->reportSecrets(keywords);
    }
}

bool pendingOutput::admitSource(const std::string& path, const std::optional<fileAccess>& access) {
    if (!bound) {
        return true;
    }
    switch (bound->admit(path, access)) {
        case readerBound::admission::fits:
            return true;
        case readerBound::admission::narrowed:
            // When the mode is narrowed, an output written in place must be narrowed before this
            // text goes in.
            return narrowNow();
        case readerBound::admission::refused:
            break;
    }
    return false;
}
