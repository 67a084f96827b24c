#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "io/private_directory.h"
#include "outputs/output_mode.h"
#include "outputs/refusals.h"

namespace {

constexpr std::size_t comparedPiece = 64 * 1024;

// Writes an output over from its start, comparing as it goes: while the new
// bytes equal the old ones nothing is written, so an output whose text is
// unchanged keeps its time stamps and wakes no one who watches it.
class comparingSink : public fileSink {
public:
    // With compared, the file holds an old text to compare with, read
    // through the same handle.
    comparingSink(const fileHandle& written, bool compared, std::vector<char>& scratch)
        : fileSink(written),
          scratch(scratch),
          oldSize(compared ? written.size() : -1),
          same(oldSize >= 0) {}

    bool holdsOldText() const {
        return same && static_cast<std::int64_t>(bytesWritten()) == oldSize;
    }
    // Where the new text ends in the file: after a failed write, where
    // writing stopped.
    std::int64_t end() const {
        return same ? static_cast<std::int64_t>(bytesWritten()) : file.position();
    }

protected:
    bool put(const char* data, std::size_t size) override {
        const std::uint64_t at = bytesWritten() - size;
        const std::size_t differs = same ? firstDifference(at, data, size) : 0;
        if (differs == size) {
            return true;
        }
        if (same) {
            same = false;
            if (!file.seek(at + differs)) {
                return false;
            }
        }
        return file.writeAll(data + differs, size - differs);
    }

private:
    // Where the new bytes at offset first differ from the old ones; size
    // when they are all the same.
    std::size_t firstDifference(std::uint64_t offset, const char* data, std::size_t size) {
        for (std::size_t done = 0; done < size;) {
            const std::size_t piece = std::min(comparedPiece, size - done);
            const long long count = file.readFull(offset + done, scratch.data(), piece);
            const std::size_t equal =
                count < 0 ? 0 : matching(data + done, static_cast<std::size_t>(count));
            if (equal < piece) {
                return done + equal;
            }
            done += piece;
        }
        return size;
    }

    std::size_t matching(const char* data, std::size_t count) const {
        if (std::memcmp(data, scratch.data(), count) == 0) {
            return count;
        }
        return static_cast<std::size_t>(std::mismatch(data, data + count, scratch.data()).first -
                                        data);
    }

    std::vector<char>& scratch;
    std::int64_t oldSize;
    bool same;
};

// Where the text of an output owned by another account waits until the
// run knows every file that went into it: one that owner may not read
// leaves the old text as it was. The files are removed as they are made;
// only the directory is left for the end.
class stagingArea {
public:
    ~stagingArea() {
        if (!path.empty()) {
            held = directory();
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    }

    fileHandle make() {
        if (path.empty()) {
            path = makePrivateDirectory();
            held = directory::open(path);
        }
        bool nameTaken = false;
        const std::string name = std::to_string(++made);
        fileHandle file =
            held.isOpen() ? held.createExclusive(name, 0600, nameTaken) : fileHandle();
        if (file.isOpen()) {
            held.removeOpen(file, name);
        }
        return file;
    }

private:
    std::string path;
    directory held;
    unsigned made = 0;
};

class inPlaceOutput : public pendingOutput {
public:
    inPlaceOutput(runLog& log, writeOpening opened, outputPlace place, std::vector<char>& buffer,
                  std::vector<char>& scratch, std::optional<readerBound> readers,
                  fileHandle stagedText)
        : pendingOutput(opened.file.identity(), std::move(place)),
          log(log),
          created(opened.created),
          file(std::move(opened.file)),
          sink(file, opened.oldTextReadable, scratch),
          staged(std::move(stagedText)),
          stagedSink(staged) {
        bound = std::move(readers);
        out = std::make_unique<textOutput>(
            staged.isOpen() ? static_cast<byteSink&>(stagedSink) : static_cast<byteSink&>(sink),
            buffer);
    }

    bool commit() override {
        if (!out->flush() || (staged.isOpen() && !writeStagedText())) {
            return false;
        }
        if (sink.holdsOldText()) {
            if (!file.close()) {
                return false;
            }
            log.verdict(outputVerdict::unchanged);
            return true;
        }
        const std::int64_t end = sink.end();
        if (end < 0 || !file.cutAt(static_cast<std::uint64_t>(end)) || !settleMode() ||
            !file.close()) {
            return false;
        }
        log.verdict(created ? outputVerdict::created : outputVerdict::changed);
        return true;
    }

    // What was written stays, cut where writing ended: the run says the
    // output is incomplete. A text staged, or refused, never reaches it.
    void abandon() override {
        out->flush();
        if (const std::int64_t end = sink.end();
            file.isOpen() && !staged.isOpen() && !refused() && !sink.holdsOldText() && end >= 0) {
            file.cutAt(static_cast<std::uint64_t>(end));
        }
        settleMode();
        file.close();
    }

private:
    bool narrowNow() override {
        return created || staged.isOpen() || file.setPermissionBits(bound->mode());
    }

    // A new output is made readable by its owner alone, and takes its mode
    // once complete: no one else could open it meanwhile and read on.
    bool settleMode() { return !bound || !created || file.setPermissionBits(bound->mode()); }

    bool writeStagedText() {
        if (bound->narrowed() && !file.setPermissionBits(bound->mode())) {
            return false;
        }
        std::vector<char> piece(comparedPiece);
        for (std::uint64_t offset = 0;;) {
            const long long count = staged.readAt(offset, piece.data(), piece.size());
            if (count <= 0) {
                return count == 0;
            }
            if (!sink.write(piece.data(), static_cast<std::size_t>(count))) {
                return false;
            }
            offset += static_cast<std::uint64_t>(count);
        }
    }

    runLog& log;
    bool created;
    fileHandle file;
    comparingSink sink;
    fileHandle staged;
    fileSink stagedSink;
};

class inPlaceMode : public outputMode {
public:
    explicit inPlaceMode(runLog& log) : log(log), scratch(comparedPiece) {}

    std::unique_ptr<pendingOutput> open(const outputRequest& request) override {
        const fileIdentity* keep = request.templateIdentity ? &*request.templateIdentity : nullptr;
        writeOpening opened =
            request.in.openForWriting(request.name, request.templateMode & 0700, keep);
        if (opened.refusal != writeRefusal::none) {
            reportUnopenedOutput(log, request.path, opened.refusal);
            return nullptr;
        }
        if (opened.created) {
            opened.file.takeAccessList(request.templateAccessList);
        }
        std::optional<readerBound> readers;
        fileHandle staged;
        if (std::optional<fileAccess> now = opened.file.access()) {
            if (opened.created) {
                now->mode = newOutputBits(request.templateMode);
            } else if (now->owner != 0 && now->owner != runningAccount()) {
                staged = staging.make();
                if (!staged.isOpen()) {
                    reportUnopenedOutput(log, request.path, writeRefusal::cannotOpen);
                    return nullptr;
                }
            }
            readers.emplace(log, request.path, *now, !opened.created);
        }
        auto output = std::make_unique<inPlaceOutput>(
            log, std::move(opened), outputPlace{request.in.identity(), request.name}, buffer,
            scratch, std::move(readers), std::move(staged));
        // Nothing is written yet: the output stays as it was.
        if (!output->admitSource(request.templatePath, request.templateAccess)) {
            if (!output->refused()) {
                reportUnopenedOutput(log, request.path, writeRefusal::cannotOpen);
            }
            return nullptr;
        }
        return output;
    }

private:
    runLog& log;
    std::vector<char> buffer;
    std::vector<char> scratch;
    stagingArea staging;
};

}  // namespace

std::unique_ptr<outputMode> inPlaceOutputs(runLog& log) {
    return std::make_unique<inPlaceMode>(log);
}
