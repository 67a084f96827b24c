/*
 * Collects written candidates, puts their data on disk together, renames them in the order they
 * were added, then flushes each directory renamed into once. unsafe runs parallel to candidates
 * with one flag per candidate. flushedBefore and closedBefore mark the prefix already flushed or
 * closed, so repeated flushData calls touch only newer candidates. settle and abandon both empty
 * the batch and reset those marks, and the destructor calls abandon, so a batch never settled
 * leaves no temporary files behind.
 */
#include "outputs/replacement_batch.h"

#include <map>
#include <set>

#include "events/text.h"

void replacementBatch::add(candidate waiting) {
    candidates.push_back(std::move(waiting));
    // settle and flushData index both vectors with one index, so every candidate gets its flag
    // here.
    unsafe.push_back(false);
}

// One wait for each file system the candidates lie on, where the system
// has one (syncfs on Linux); elsewhere every file's write-out is started
// before any is waited for, so that the disk takes them as one stream.
void replacementBatch::flushData(bool closeFiles) {
    // Keyed by volume, true when the whole file system was flushed. For candidates on volumes A, A
    // and B, flushFileSystem is asked twice, once per volume.
    std::map<std::uint64_t, bool> flushedWhole;
    for (std::size_t at = flushedBefore; at < candidates.size(); ++at) {
        const candidate& waiting = candidates[at];
        if (flushedWhole.count(waiting.identity.volume) == 0) {
            flushedWhole[waiting.identity.volume] = waiting.in->flushFileSystem();
        }
    }
    // Every write-out is started before any is waited for.
    for (std::size_t at = flushedBefore; at < candidates.size(); ++at) {
        if (!flushedWhole[candidates[at].identity.volume]) {
            candidates[at].file.startFlush();
        }
    }
    for (std::size_t at = flushedBefore; at < candidates.size(); ++at) {
        if (!flushedWhole[candidates[at].identity.volume]) {
            // A failed flush marks the candidate unsafe, and settle then never renames it.
            unsafe[at] = !candidates[at].file.flushDataToDisk();
        }
    }
    // The next call starts after these.
    flushedBefore = candidates.size();
    if (closeFiles) {
        for (std::size_t at = closedBefore; at < candidates.size(); ++at) {
            // close runs first, even for a candidate already unsafe, and its failure adds to an
            // earlier one instead of clearing it.
            unsafe[at] = !candidates[at].file.close() || unsafe[at];
        }
        closedBefore = candidates.size();
    }
}

void replacementBatch::failed(const candidate& waiting, const char* why) {
    if (waiting.backup) {
        // The backup's name is shown without its final character, which names the file being
        // backed up.
        log.message("Cannot back up " + quoted(waiting.path.substr(0, waiting.path.size() - 1)) +
                    " as " + quoted(waiting.path) + " (" + why + "); it keeps its old text");
    } else {
        log.message("Cannot replace " + quoted(waiting.path) + " (" + why +
                    "); it keeps its old text");
        // Only a new text withdraws its change here; after a failed backup, settle withdraws the
        // text that follows it.
        log.changeWithdrawn(waiting.path);
    }
}

bool replacementBatch::rename(candidate& waiting) {
    if (waiting.file.isOpen()) {
        const bool renamed = waiting.in->replace(waiting.file, waiting.temporary, waiting.target);
        // In place by now, but a delayed write error may show only here.
        if (renamed && !waiting.file.close()) {
            log.message("The new text of " + quoted(waiting.path) +
                        " is in place, but closing it failed: it may be incomplete");
            if (!waiting.backup) {
                log.changeWithdrawn(waiting.path);
            }
        }
        // Only the rename decides the result: a failed close after it leaves the text in place,
        // with the message above.
        return renamed;
    }
    // A candidate closed by flushData(true) is renamed by name, with the identity recorded when it
    // was added.
    return waiting.in->replaceClosed(waiting.temporary, waiting.target, waiting.identity);
}

bool replacementBatch::settle() {
    // Only candidates not yet flushed are flushed here.
    flushData(false);
    bool everyOne = true;
    bool backupMissing = false;
    std::set<fileIdentity> seen;
    std::vector<const candidate*> renamedIn;
    for (std::size_t at = 0; at < candidates.size(); ++at) {
        candidate& waiting = candidates[at];
        // A new text whose backup just failed is skipped, so no output is replaced without its
        // backup. With [backup B, text T], if B fails, T is withdrawn untried. The flag is cleared
        // at once, so it reaches only the next candidate.
        const bool skipped = !waiting.backup && backupMissing;
        backupMissing = false;
        // The short circuit means a skipped or unsafe candidate is never renamed.
        if (skipped || unsafe[at] || !rename(waiting)) {
            if (!skipped) {
                failed(waiting, unsafe[at] ? "its new text could not be written to disk"
                                           : "the rename failed");
            } else {
                // A skipped text gets no message of its own, only its withdrawal.
                log.changeWithdrawn(waiting.path);
            }
            everyOne = false;
            backupMissing = waiting.backup;
            // The temporary file is removed whether it is still open or was closed by flushData.
            if (waiting.file.isOpen()) {
                waiting.in->removeOpen(waiting.file, waiting.temporary);
                waiting.file.close();
            } else {
                waiting.in->remove(waiting.temporary);
            }
            continue;
        }
        // One candidate is kept per directory identity, so each directory is flushed once however
        // many files went into it.
        if (seen.insert(waiting.in->identity()).second) {
            renamedIn.push_back(&waiting);
        }
    }
    // A rename is on disk only once its directory is: one wait for each
    // file system where the system has one, else one for each directory.
    std::map<std::uint64_t, bool> flushedWhole;
    for (const candidate* one : renamedIn) {
        const std::uint64_t volume = one->in->identity().volume;
        if (flushedWhole.count(volume) == 0) {
            flushedWhole[volume] = one->in->flushFileSystem();
        }
        // The directory is flushed on its own only where its file system could not be flushed
        // whole. A failure here is only reported: settle's result does not change.
        if (!flushedWhole[volume] && !one->in->flushToDisk()) {
            log.message("Cannot flush the directory of " + quoted(one->path) + " to disk");
        }
    }
    // The batch is empty after settle, whatever failed.
    candidates.clear();
    unsafe.clear();
    flushedBefore = closedBefore = 0;
    return everyOne;
}

void replacementBatch::abandon() {
    // No rename has happened before settle, so removing the temporaries leaves each name with its
    // old text.
    for (candidate& waiting : candidates) {
        if (waiting.file.isOpen()) {
            waiting.in->removeOpen(waiting.file, waiting.temporary);
            waiting.file.close();
        } else {
            waiting.in->remove(waiting.temporary);
        }
    }
    candidates.clear();
    unsafe.clear();
    flushedBefore = closedBefore = 0;
}
