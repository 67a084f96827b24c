#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "events/text.h"
#include "outputs/backup_copy.h"
#include "outputs/held_texts.h"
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
          oldSize(compared ? written.sizeAsOpened() : -1),
          same(oldSize >= 0) {}

    // Called once before the old text is first written over; false stops
    // the write.
    std::function<bool()> beforeChange;

    bool holdsOldText() const {
        return same && static_cast<std::int64_t>(bytesWritten()) == oldSize;
    }
    // Nothing has been written to the file: every byte so far was its old one.
    bool untouched() const { return same; }
    // Where the new text ends in the file: after a failed write, where
    // writing stopped.
    std::int64_t end() const {
        if (changeRefused) {
            return -1;
        }
        return same ? static_cast<std::int64_t>(bytesWritten()) : file.position();
    }

protected:
    bool put(const char* data, std::size_t size) override {
        const std::uint64_t at = bytesWritten() - size;
        const std::size_t differs = same ? firstDifference(at, data, size) : 0;
        if (differs == size) {
            return true;
        }
        if (!changing()) {
            return false;
        }
        if (same) {
            same = false;
            if (!file.seek(at + differs)) {
                return false;
            }
        }
        return file.writeAll(data + differs, size - differs);
    }

public:
    bool changing() {
        if (!beforeChange) {
            return true;
        }
        const auto call = std::move(beforeChange);
        beforeChange = nullptr;
        changeRefused = !call();
        return !changeRefused;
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
    // The old text was not to be written over: it stays as it is.
    bool changeRefused = false;
    std::int64_t oldSize;
    bool same;
};

// The old text of old, the output's open file, whole in "NAME~" before the
// first byte of it is written over; false, after the message, when it
// cannot be.
bool keepBackup(runLog& log, const directory& in, const fileHandle& old, const std::string& output,
                const std::string& path, std::vector<char>& scratch) {
    std::string name;
    const fileHandle copy = copyForBackup(in, old, output, name, scratch);
    if (copy.isOpen() && copy.flushToDisk() && in.replace(copy, name, output + "~")) {
        return true;
    }
    if (copy.isOpen()) {
        in.removeOpen(copy, name);
    }
    log.message("Cannot back up " + quoted(path) + " as " + quoted(path + "~") +
                "; it keeps its old text");
    return false;
}

class inPlaceOutput : public pendingOutput {
public:
    inPlaceOutput(runLog& log, writeOpening opened, const outputRequest& request,
                  std::vector<char>& buffer, std::vector<char>& scratch, heldTexts& held,
                  std::optional<readerBound> readers, bool backup)
        : pendingOutput(opened.file.identity(), outputPlace{request.in.identity(), request.name}),
          log(log),
          shownPath(request.path),
          created(opened.created),
          file(std::move(opened.file)),
          sink(file, opened.oldTextReadable, scratch),
          buffer(buffer),
          held(held) {
        bound = std::move(readers);
        out = std::make_unique<textOutput>(sink, buffer);
        if (backup && !created) {
            // The request is gone by then; the directory is the walk's, held
            // while the template is expanded.
            sink.beforeChange = [&log, &in = request.in, &old = file, name = request.name,
                                 path = request.path, &scratch] {
                return keepBackup(log, in, old, name, path, scratch);
            };
        }
    }

    bool holdUntilComplete() override {
        if (holding) {
            return heldFile.isOpen();
        }
        holding = true;
        heldFile = held.create();
        if (!heldFile.isOpen()) {
            log.message("Cannot make a private temporary file to hold the new text of " +
                        quoted(shownPath));
            return false;
        }
        heldSink = std::make_unique<fileSink>(heldFile);
        out = std::make_unique<textOutput>(*heldSink, buffer);
        return true;
    }

    bool commit() override {
        if (!out->flush() || !writeHeldText()) {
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
        if (end < 0 || !sink.changing() || !file.cutAt(static_cast<std::uint64_t>(end)) ||
            !settleMode() || !file.close()) {
            return false;
        }
        log.verdict(created ? outputVerdict::created : outputVerdict::changed);
        return true;
    }

    // What was written stays, cut where writing ended: the run says the
    // output is incomplete. A text held, or refused, never reaches it;
    // where nothing was written yet (a template unread from its first
    // byte), the old text stays whole.
    void abandon() override {
        if (holding) {
            discard();
            return;
        }
        out->flush();
        if (const std::int64_t end = sink.end();
            file.isOpen() && !refused() && !sink.untouched() && end >= 0) {
            file.cutAt(static_cast<std::uint64_t>(end));
        }
        settleMode();
        file.close();
    }

    // Only a held text can be given up: the output was not written yet.
    // One that did not exist stays empty, as opening it made it.
    void discard() override {
        if (!holding) {
            abandon();
            return;
        }
        dropHeldText();
        settleMode();
        file.close();
    }

    ~inPlaceOutput() override { dropHeldText(); }

private:
    bool narrowNow() override {
        return created || holding || file.setPermissionBits(bound->mode());
    }

    // A new output is made readable by its owner alone, and takes its mode
    // once complete: no one else could open it meanwhile and read on.
    bool settleMode() { return !bound || !created || file.setPermissionBits(bound->mode()); }

    // Writes the held text, if any, to the output as it was held, after
    // narrowing the output to the text's readers.
    bool writeHeldText() {
        if (!heldFile.isOpen()) {
            return true;
        }
        if (bound && bound->narrowed() && !file.setPermissionBits(bound->mode())) {
            return false;
        }
        sink.passBytesAsGiven();
        std::uint64_t offset = 0;
        for (;;) {
            const long long count = heldFile.readFull(offset, buffer.data(), buffer.size());
            if (count < 0) {
                return false;
            }
            if (count == 0) {
                break;
            }
            if (!sink.write(buffer.data(), static_cast<std::size_t>(count))) {
                return false;
            }
            offset += static_cast<std::uint64_t>(count);
        }
        dropHeldText();
        return true;
    }

    void dropHeldText() {
        if (heldFile.isOpen()) {
            heldFile.close();
            held.release();
        }
    }

    runLog& log;
    std::string shownPath;
    bool created;
    fileHandle file;
    comparingSink sink;
    std::vector<char>& buffer;
    heldTexts& held;
    bool holding = false;
    fileHandle heldFile;
    std::unique_ptr<fileSink> heldSink;
};

class inPlaceMode : public outputMode {
public:
    inPlaceMode(runLog& log, bool backup) : log(log), backup(backup), scratch(comparedPiece) {}

    std::unique_ptr<pendingOutput> open(const outputRequest& request) override {
        const fileIdentity* keep = request.templateIdentity ? &*request.templateIdentity : nullptr;
        writeOpening opened =
            request.in.openForWriting(request.name, request.templateMode & 0700, keep);
        // Told by the file opened, before a byte is written.
        if (const readRole role = request.read && opened.file.isOpen() && !opened.created
                                      ? request.read->roleOf(opened.file.identity())
                                      : readRole::none;
            role != readRole::none) {
            opened.refusal = role == readRole::template_ ? writeRefusal::templateOfRun
                                                         : writeRefusal::includeOfRun;
        }
        if (opened.refusal != writeRefusal::none) {
            reportUnopenedOutput(log, request.path, opened.refusal);
            return nullptr;
        }
        if (opened.created) {
            opened.file.takeAccessList(request.templateAccessList);
        }
        std::optional<readerBound> readers;
        // The text of an output owned by another account waits until the
        // run knows every file that went into it: one that owner may not
        // read leaves the old text as it was.
        bool holdForOwner = false;
        if (std::optional<fileAccess> now = opened.file.accessAsOpened()) {
            if (opened.created) {
                now->mode = newOutputBits(request.templateMode);
            } else {
                holdForOwner = now->owner != 0 && now->owner != runningAccount();
            }
            readers.emplace(log, request.path, *now, !opened.created);
        }
        auto output = std::make_unique<inPlaceOutput>(log, std::move(opened), request, buffer,
                                                      scratch, held, std::move(readers), backup);
        if (holdForOwner && !output->holdUntilComplete()) {
            return nullptr;
        }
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
    bool backup;
    std::vector<char> buffer;
    std::vector<char> scratch;
    heldTexts held;
};

}  // namespace

std::unique_ptr<outputMode> inPlaceOutputs(runLog& log, bool backup) {
    return std::make_unique<inPlaceMode>(log, backup);
}

std::unique_ptr<outputMode> inPlaceOutputs(runLog& log) {
    return inPlaceOutputs(log, false);
}
