#pragma once

// The whole lines of a large text, shared between this thread and a second
// one. Each window read is cut into pieces at line starts: the other thread
// expands pieces from the back, each into its own part of a buffer, while
// this one writes what the other expanded of the window before and reads the
// next window; then this thread expands pieces from the front, straight into
// the output, until the two meet, and writes the other's pieces after its
// own. Tokens never cross a line feed, so lines expand alike wherever they
// are cut, and where the two meet follows how fast each one goes.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "io/text_file.h"
#include "tokens/helper_thread.h"
#include "tokens/line_expander.h"

namespace lineSharingLimits {

// Texts shorter than this are not worth a hand-over.
inline constexpr std::size_t leastShared = 64 * 1024;
// A window's last line, begun and not ended, is left for the next read up
// to this length, so that the next window starts with a whole line.
inline constexpr std::size_t heldLineRest = 64 * 1024;
// Where no line ends in this much text at the end of a window, its lines are
// too long to be worth sharing.
inline constexpr std::size_t lineEndLook = 16 * 1024;
// About this much text a piece: small enough that the thread that waits for
// the other's last piece waits little.
inline constexpr std::size_t pieceSize = 16 * 1024;
// What the other thread may write for one window; lines that expand to more
// are expanded again here, as they stream.
inline constexpr std::size_t sharedOutputRoom = 4 * textOutput::bufferSize;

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
        const char* text = nullptr;   // where its lines begin
        std::uint64_t firstLine = 0;  // the number of the first line
        // Where each piece begins, and the end of the last one.
        std::vector<const char*> cuts;
        // The next piece of the front (low half) and the end of the pieces
        // not yet taken from the back (high half): a thread takes a piece
        // by moving its half in one exchange of the whole word, so that no
        // piece is taken twice.
        std::atomic<std::uint64_t> untaken{0};
        std::vector<char> outputBuffer = std::vector<char>(lineSharingLimits::sharedOutputRoom);
        heldOutput output;
        // Where the other thread's expansion of each piece lies in output.
        std::vector<std::pair<std::size_t, std::size_t>> expanded;
        bool whole = false;  // the other thread expanded every piece it took

        std::size_t pieces() const { return cuts.size() - 1; }
        // The next piece from the front or the back; false when none is left.
        bool take(bool fromFront, std::size_t& piece);
        // The first piece the other thread took, once both are done.
        std::size_t meeting() const {
            return static_cast<std::size_t>(untaken.load() & 0xffffffffu);
        }
    };

    explicit lineSharing(const subsTable& table) : expander(table) {
        expander.observeRefusals(&refusals);
    }

    // What the other thread does with the job posted.
    static void run(void* context);

    lineExpander expander;
    refusalFlag refusals;
    job jobs[2];
    int posted = -1;  // the job the other thread has, or -1
    std::uint64_t followedChanges = ~std::uint64_t{0};
    std::uint64_t bytes = 0;  // of the lines handed over
    // Last: it ends, waiting for its job, before the members above.
    helperThread thread;
};
