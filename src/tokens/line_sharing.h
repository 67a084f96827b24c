#pragma once

// The whole lines of a large text, shared between this thread and a second
// one: each window of the text read is split at a line start, the later
// lines are copied and expanded on the other thread into a buffer of their
// own, while this one expands the earlier lines, writes what the other
// expanded of the window before, and reads the next window. Tokens never
// cross a line feed, so lines expand alike wherever they are cut.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "io/text_file.h"
#include "tokens/helper_thread.h"
#include "tokens/line_expander.h"

namespace lineSharingLimits {

// Texts shorter than this are not worth a hand-over.
inline constexpr std::size_t leastShared = 64 * 1024;
// What the other thread may write for one window; lines that expand to more
// are expanded again here, as they stream.
inline constexpr std::size_t sharedOutputRoom = 4 * textOutput::bufferSize;
// The share of a window's lines this thread keeps, in 256ths, and the step
// by which it follows whichever thread waited for the other.
inline constexpr unsigned firstShare = 96;
inline constexpr unsigned shareStep = 4;
inline constexpr unsigned leastShare = 16;
inline constexpr unsigned mostShare = 240;

}  // namespace lineSharingLimits

// Takes one piece: the whole expansion, left where the output buffered it.
// A second piece means the expansion outgrew the buffer.
class heldOutput : public byteSink {
public:
    bool write(const char* bytes, std::size_t count) override {
        data = bytes;
        size = count;
        return ++pieces == 1;
    }
    const char* data = nullptr;
    std::size_t size = 0;
    int pieces = 0;
};

// Any refusal sends the lines back to be expanded here, where it is told.
class refusalFlag : public refusalObserver {
public:
    void valueRefused(std::string_view, bool, const cachedValue&, std::uint64_t) override {
        told = true;
    }
    bool told = false;
};

struct lineExpander::lineSharing {
    struct job {
        // A window read, which holds the job's lines.
        std::vector<char> storage;
        const char* text = nullptr;
        std::size_t length = 0;
        std::uint64_t firstLine = 0;  // the number of the first line
        std::vector<char> outputBuffer = std::vector<char>(lineSharingLimits::sharedOutputRoom);
        heldOutput output;
        bool expanded = false;
    };

    explicit lineSharing(const subsTable& table) : expander(table) {
        expander.observeRefusals(&refusals);
    }

    static void run(void* context) {
        auto& sharing = *static_cast<lineSharing*>(context);
        job& work = sharing.jobs[sharing.posted];
        work.output = heldOutput();
        sharing.refusals.told = false;
        try {
            textOutput out(work.output, work.outputBuffer);
            bool afterNul = false;
            sharing.expander.writeLines(work.text, work.text + work.length, false, afterNul, out);
            out.flush();
            work.expanded = !out.failed() && !sharing.refusals.told;
        } catch (...) {
            work.expanded = false;  // expanded again here, where a failure is told
        }
    }

    lineExpander expander;
    refusalFlag refusals;
    job jobs[2];
    int posted = -1;  // the job the other thread has, or -1
    std::uint64_t followedChanges = ~std::uint64_t{0};
    unsigned share = lineSharingLimits::firstShare;
    std::uint64_t bytes = 0;  // handed to the other thread
    // Last: it ends, waiting for its job, before the members above.
    helperThread thread;
};
