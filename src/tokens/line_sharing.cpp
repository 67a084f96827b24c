/*
 * Shares whole lines of large windows with a helper thread and writes the result back in line
 * order. Each job's lines are cut into pieces at line starts; the helper takes pieces from the
 * back into a held buffer, and this thread takes them from the front straight into the output
 * until the two meet. Two job slots alternate, so this thread writes the helper's pieces of one
 * window while the helper expands the next. Pieces the helper could not expand cleanly are
 * expanded again here.
 */
#include "tokens/line_sharing.h"

#include <cstring>
#include <system_error>

namespace {

using namespace lineSharingLimits;

// Scans backwards and returns the last line feed in [begin, end), or null when the range holds
// none.
const char* lastLineFeed(const char* begin, const char* end) {
    while (end > begin) {
        if (*--end == '\n') {
            return end;
        }
    }
    return nullptr;
}

// The low 32 bits of untaken hold the next front piece and the high 32 bits the end of the back;
// subtracting backStep lowers the back by one.
constexpr std::uint64_t frontHalf = 0xffffffffu;
constexpr std::uint64_t backStep = std::uint64_t{1} << 32;

}  // namespace

// A failed exchange reloads now and retries. Example: with 5 pieces the word starts at 5<<32; a
// front take gets 0 and a back take gets 4, leaving pieces 1 to 3.
bool lineExpander::lineSharing::job::take(bool fromFront, std::size_t& piece) {
    std::uint64_t now = untaken.load(std::memory_order_acquire);
    for (;;) {
        const std::uint64_t front = now & frontHalf;
        const std::uint64_t back = now >> 32;
        if (front >= back) {
            return false;
        }
        if (untaken.compare_exchange_weak(now, fromFront ? now + 1 : now - backStep,
                                          std::memory_order_acq_rel)) {
            piece = static_cast<std::size_t>(fromFront ? front : back - 1);
            return true;
        }
    }
}

void lineExpander::lineSharing::run(void* context) {
    auto& sharing = *static_cast<lineSharing*>(context);
    job& work = sharing.jobs[sharing.posted];
    // Reset so that whole speaks of this job alone.
    work.output = heldOutput();
    sharing.refusals.told = false;
    bool whole = true;
    try {
        textOutput out(work.output, work.outputBuffer);
        std::size_t piece = 0;
        while (work.take(false, piece)) {
            const std::size_t start = out.pending();
            bool afterNul = false;
            sharing.expander.writeLines(work.cuts[piece], work.cuts[piece + 1], false, afterNul,
                                        out);
            work.expanded[piece] = {start, out.pending() - start};
        }
        out.flush();
        // Whole when everything went out in one piece from the buffer, where
        // the places noted lie.
        whole = !out.failed() && !sharing.refusals.told &&
                (work.output.pieces == 0 || work.output.data == work.outputBuffer.data());
    } catch (...) {
        whole = false;  // expanded again by the first thread, where a failure is told
    }
    work.whole = whole;
}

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
        if (noSecondThread) {
            return begin;
        }
        try {
            sharing = std::make_unique<lineSharing>(*table);
        } catch (const std::system_error&) {
            // A limit on threads or on memory for their stacks: this thread
            // expands everything, as it would without one.
            noSecondThread = true;
            return begin;
        }
    }
    lineSharing& shared = *sharing;
    const char* linesEnd = last + 1;
    // With no job posted, slot 0 is used; otherwise the other slot is used, so the job posted
    // before stays readable.
    const int nextIndex = shared.posted == 0 ? 1 : 0;
    lineSharing::job& next = shared.jobs[nextIndex];
    // Skipping to begin first yields the number of the job's first line.
    in.skip(static_cast<std::size_t>(begin - handedOut));
    next.firstLine = in.lineNumber();
    in.skip(static_cast<std::size_t>(linesEnd - begin));
    handedOut = linesEnd;
    // The window stays in the job's storage until the job's turn comes
    // again, two windows on: only the start of a line after it is copied.
    in.moveTo(next.storage);
    next.text = begin;
    next.cuts.clear();
    // Each piece runs past pieceSize to the next line start, and a shorter rest becomes the last
    // piece. Example: 40 KiB of lines gives cuts after the first line feeds at or past 16 KiB and
    // 32 KiB.
    for (const char* piece = begin; piece < linesEnd;) {
        next.cuts.push_back(piece);
        const char* lineFeed = linesEnd - piece > static_cast<std::ptrdiff_t>(pieceSize)
                                   ? static_cast<const char*>(std::memchr(
                                         piece + pieceSize, '\n',
                                         static_cast<std::size_t>(linesEnd - piece - pieceSize)))
                                   : nullptr;
        piece = lineFeed != nullptr ? lineFeed + 1 : linesEnd;
    }
    next.cuts.push_back(linesEnd);
    shared.bytes += static_cast<std::uint64_t>(linesEnd - begin);
    next.expanded.assign(next.pieces(), {0, 0});
    next.untaken.store(std::uint64_t{next.pieces()} << 32);

    const int before = shared.posted;
    if (before >= 0) {
        // Finishes the job before and waits for the helper, so its expander is idle when it is
        // changed below.
        takeFront(before, out);
    }
    // The table, longest keyword and escape filter are copied, and the helper's cache dropped,
    // only when this expander's have changed.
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
        // Written while the helper expands the new window; these lines still reach out before the
        // new ones.
        deliverShared(before, out);
    }
    return linesEnd;
}

void lineExpander::takeFront(int index, textOutput& out) {
    lineSharing::job& work = sharing->jobs[index];
    std::size_t piece = 0;
    while (work.take(true, piece)) {
        writeJobLines(index, work.cuts[piece], work.cuts[piece + 1], out);
    }
    sharing->thread.wait();
}

void lineExpander::writeJobLines(int index, const char* begin, const char* end, textOutput& out) {
    const lineSharing::job& work = sharing->jobs[index];
    const char* savedTo = countedTo;
    const std::uint64_t savedLine = countedLine;
    // Refusals are numbered from the job's first line, and the caller's counting is restored
    // afterwards.
    countedTo = work.text;
    countedLine = work.firstLine;
    bool afterNul = false;
    writeLines(begin, end, false, afterNul, out);
    countedTo = savedTo;
    countedLine = savedLine;
}

void lineExpander::deliverShared(int index, textOutput& out) {
    lineSharing::job& done = sharing->jobs[index];
    // The helper's pieces start where the two met. Example: of 6 pieces this thread took 0 and 1,
    // so pieces 2 to 5 are written here in order.
    const std::size_t from = done.meeting();
    if (done.whole) {
        for (std::size_t piece = from; piece < done.pieces(); ++piece) {
            out.writeHeld(done.outputBuffer.data() + done.expanded[piece].first,
                          done.expanded[piece].second);
        }
        return;
    }
    // Expanded here, where refusals are told with their lines.
    writeJobLines(index, done.cuts[from], done.cuts.back(), out);
}

void lineExpander::finishShared(textOutput& out) {
    if (sharing == nullptr || sharing->posted < 0) {
        return;
    }
    const int last = sharing->posted;
    takeFront(last, out);
    sharing->posted = -1;
    deliverShared(last, out);
}

void lineExpander::dropShared() {
    if (sharing != nullptr && sharing->posted >= 0) {
        lineSharing::job& dropped = sharing->jobs[sharing->posted];
        std::size_t piece = 0;
        // Taking every untaken piece stops the helper after its current one; nothing of this job
        // is written.
        while (dropped.take(true, piece)) {
        }
        sharing->thread.wait();
        sharing->posted = -1;
    }
}
