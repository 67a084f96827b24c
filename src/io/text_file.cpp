/*
 * Buffered text reading and writing over byte sources and sinks. textInput refills one
 * caller-owned buffer in fill, which readLine and peek call and which checks for interruption.
 * readLine copies each line, NUL-ended, into a second caller vector. fileSink can write LF as CR
 * LF, and textOutput gathers writes, keeping the first write failure sticky.
 */
#include "io/text_file.h"

#include <algorithm>
#include <cstring>

#include "io/file_system.h"
#include "io/interruption.h"

namespace {

// The byte after the data (room for a NUL after a last line without a line
// feed) and the bytes that short copies may read beyond it.
constexpr std::size_t spare = 1 + shortPiece;

}  // namespace

// The file is owned here, and opened stays empty when it did not open. The buffer only ever grows.
textInput::textInput(fileHandle file, std::vector<char>& buffer)
    : ownSource(std::move(file)),
      source(ownSource),
      open(ownSource.isOpen()),
      opened(open ? source.identity() : std::nullopt),
      buffer(buffer) {
    if (buffer.size() < readSize + spare) {
        buffer.resize(readSize + spare);
    }
}

textInput::textInput(byteSource& external, std::vector<char>& buffer)
    : ownSource(fileHandle()),
      source(external),
      open(true),
      opened(source.identity()),
      buffer(buffer) {
    if (buffer.size() < readSize + spare) {
        buffer.resize(readSize + spare);
    }
}

textInput::lineRead textInput::readLine(std::vector<char>& lines, std::size_t longest,
                                        textLine& line) {
    std::size_t length = 0;
    bool tooLong = false;
    bool anyTaken = false;
    for (;;) {
        const char* start = buffer.data() + begin;
        const std::size_t available = end - begin;
        const auto* lineFeed = static_cast<const char*>(std::memchr(start, '\n', available));
        const std::size_t piece =
            lineFeed != nullptr ? static_cast<std::size_t>(lineFeed - start) : available;
        anyTaken = anyTaken || lineFeed != nullptr || piece > 0;
        // Bytes past longest are consumed but not copied, so an overlong line comes back cut at
        // longest and marked tooLong.
        const std::size_t kept = std::min(piece, longest - length);
        tooLong = tooLong || kept < piece;
        if (const std::size_t needed = length + kept + spare; lines.size() < needed) {
            lines.resize(std::max(lines.size() * 2, needed));
        }
        std::memcpy(lines.data() + length, start, kept);
        length += kept;
        begin += piece;
        if (lineFeed != nullptr) {
            ++begin;
            ++lineFeeds;
        }
        if (lineFeed != nullptr || (exhausted() && begin == end)) {
            // At the end with nothing left there is no line: a lone "\n" still gives an empty
            // line, but nothing follows a final one.
            if (!anyTaken) {
                return lineRead::none;
            }
            lines[length] = '\0';
            line = {lines.data(), length, lineFeed != nullptr};
            return tooLong ? lineRead::tooLong : lineRead::whole;
        }
        // While a cut line's rest is dropped, the source may jump a stretch without data; the
        // skipped bytes still count as read.
        if (tooLong && begin == end) {
            bytesRead += source.skipHole();
        }
        fill();
    }
}

// Unread bytes move to the front of spare, which becomes the buffer; the caller gets the old
// storage back in spare.
void textInput::moveTo(std::vector<char>& spare) {
    spare.resize(std::max(spare.size(), buffer.size()));
    std::memcpy(spare.data(), buffer.data() + begin, end - begin);
    buffer.swap(spare);
    end -= begin;
    begin = 0;
}

// Consumes nothing; near the end, fewer bytes come back.
std::string_view textInput::peek(std::size_t count) {
    while (end - begin < count && !exhausted()) {
        fill();
    }
    return {buffer.data() + begin, std::min(count, end - begin)};
}

void textInput::skipStored(std::size_t count) {
    // Without a restart past count stored bytes, those bytes are skipped from the buffer instead.
    if (source.readsAsStored() || !source.restartAsStored(count)) {
        skip(std::min(count, end - begin));
        return;
    }
    // Anything buffered was read in the other mode and is dropped; bytesRead counts from the
    // file's start, so the mark's bytes are included.
    begin = end = 0;
    lineFeeds = 0;
    atEnd = readError = false;
    bytesRead = count;
}

// Reads more after the bytes not yet handed out, first moving them to the
// front; the buffer grows when they take more than a chunk, so that each read
// takes at least as much as they hold.
bool textInput::fill() {
    // Each read is a safe point: a long template ends on request.
    throwIfInterrupted();
    if (begin > 0) {
        std::memmove(buffer.data(), buffer.data() + begin, end - begin);
        end -= begin;
        begin = 0;
    }
    // Room for max(readSize, end) new bytes: each read takes at least as much as is already held.
    if (const std::size_t wanted = std::max(readSize, end) + spare; buffer.size() - end < wanted) {
        buffer.resize(std::max(buffer.size() * 2, end + wanted));
    }
    const std::size_t room = buffer.size() - end - spare;
    const long long count = source.read(buffer.data() + end, room);
    if (count < 0) {
        readError = true;
        failureText = lastFailureText();
    } else if (count == 0) {
        atEnd = true;
        stoppedAtMark = source.stoppedAtEndOfFileMark(bytesRead);
    } else {
        end += static_cast<std::size_t>(count);
        bytesRead += static_cast<std::uint64_t>(count);
        readSize = std::min(2 * readSize, chunkSize);
    }
    return count > 0;
}

std::uint64_t fileSource::skipHole() {
    const std::int64_t at = file.position();
    if (at < 0) {
        return 0;
    }
    const auto from = static_cast<std::uint64_t>(at);
    const std::uint64_t next = file.dataFrom(from);
    // Returns 0 when the position is unknown, no later data exists, or the seek fails.
    return next > from && file.seek(next) ? next - from : 0;
}

bool fileSink::write(const char* data, std::size_t size) {
    if (!crLfLineEnds) {
        written += size;
        return put(data, size);
    }
    // What the C runtime's text mode would write: each LF as CR LF.
    translated.clear();
    // For example, "a\nb\n" (4 bytes) goes out as 6, and written counts the 6.
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            translated.push_back('\r');
        }
        translated.push_back(data[i]);
    }
    written += translated.size();
    return put(translated.data(), translated.size());
}

textOutput::textOutput(byteSink& sink, std::vector<char>& buffer) : sink(sink), buffer(buffer) {
    if (buffer.size() < bufferSize) {
        buffer.resize(bufferSize);
    }
}

bool textOutput::flush() {
    if (used > 0) {
        deliver(buffer.data(), used);
        used = 0;
    }
    return !writeError;
}

// After the first failure, later output is dropped, and flush reports it.
void textOutput::deliver(const char* data, std::size_t size) {
    if (!writeError) {
        writeError = !sink.write(data, size);
    }
}

void textOutput::writeThrough(const char* data, std::size_t size) {
    flush();
    // Flushing first keeps the order; a piece smaller than the buffer is held for later, and a
    // larger one goes straight to the sink.
    if (size < buffer.size()) {
        std::copy(data, data + size, buffer.data());
        used = size;
    } else {
        deliver(data, size);
    }
}
