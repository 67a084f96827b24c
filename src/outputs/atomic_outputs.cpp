#include <algorithm>
#include <exception>
#include <map>
#include <tuple>
#include <vector>

#include "events/text.h"
#include "io/paths.h"
#include "outputs/backup_copy.h"
#include "outputs/candidate_names.h"
#include "outputs/output_mode.h"
#include "outputs/refusals.h"
#include "outputs/replacement_batch.h"
#include "outputs/same_bytes.h"
#include "outputs/validation.h"

namespace {

// Candidates held open at once: each holds a descriptor, and so may its
// directory. A batch this large pays for its flush once, as one would.
constexpr std::size_t batchLimit = 512;
// Directories held for a batch, each a descriptor too.
constexpr std::size_t heldDirectoryLimit = 128;

struct placeOrder {
    bool operator()(const outputPlace& one, const outputPlace& other) const {
        return std::tie(one.directory, one.name) < std::tie(other.directory, other.name);
    }
};

// The directory part of a path the walk made, which joins names with '/'.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

class atomicMode;

// The text goes to a candidate file beside the output, which takes the
// output's place in one step once complete and on disk, and only when its
// content differs from the output's. Until then readers, a crash or a
// second run see the old output.
class atomicOutput : public pendingOutput {
public:
    atomicOutput(atomicMode& mode, const outputRequest& request, fileHandle oldFile,
                 fileHandle candidateFile, std::string candidateName,
                 std::optional<readerBound> readers);
    ~atomicOutput() override {
        if (file.isOpen()) {
            abandon();
        }
    }

    bool commit() override;

    void abandon() override {
        if (file.isOpen()) {
            in.removeOpen(file, temporary);
            file.close();
        }
        old.close();
    }

private:
    atomicMode& mode;
    const directory& in;
    std::string output;
    std::string path;
    // The output's file as the run opened it; not open for a new output.
    fileHandle old;
    std::string temporary;
    fileHandle file;
    fileSink sink;
};

class atomicMode : public outputMode {
public:
    atomicMode(runLog& log, const writeSettings& settings)
        : log(log), settings(settings), waiting(log) {}
    // A run that ends without finish (a test) still puts its complete texts
    // in place, unless all or nothing was asked for; one cut short (a
    // request to end it, memory run out) leaves every output as it was.
    ~atomicMode() override {
        if (!settings.allOrNothing && std::uncaught_exceptions() == 0) {
            settle();
        }
    }

    std::unique_ptr<pendingOutput> open(const outputRequest& request) override {
        fileIdentity existing;
        const outputStatus output = inspectOutput(request, existing);
        if (const writeRefusal refusal = refusalFor(output, writeWay::replaced);
            refusal != writeRefusal::none) {
            reportUnopenedOutput(log, request.path, refusal);
            return nullptr;
        }
        const bool outputExists = output.holds == nameHolds::regularFile;
        // The new text gets its mode once complete; until then only the
        // owner may read it.
        const unsigned mode = outputExists ? 0600 : request.templateMode & 0700;
        // The old file as found now: its text is compared, its mode and
        // owner taken, whatever the name holds later.
        fileHandle old;
        if (outputExists) {
            old = request.in.openExisting(request.name);
            if (!old.isOpen() || old.identity() != std::optional(existing)) {
                reportUnopenedOutput(log, request.path, writeRefusal::cannotOpen);
                return nullptr;
            }
        }
        std::string name;
        fileHandle file = createCandidate(request.in, request.name, mode, name);
        if (!file.isOpen()) {
            reportUnopenedOutput(log, request.path, writeRefusal::cannotOpen);
            return nullptr;
        }
        std::optional<readerBound> readers = boundOf(request, old, file);
        if (!outputExists) {
            file.takeAccessList(request.templateAccessList);
        }
        auto pending = std::make_unique<atomicOutput>(
            *this, request, std::move(old), std::move(file), std::move(name), std::move(readers));
        if (!pending->admitSource(request.templatePath, request.templateAccess)) {
            pending->abandon();
            return nullptr;
        }
        return pending;
    }

    // A killed run may leave its candidates; only names of exactly that
    // form go, never a link, and never one that a run in progress holds.
    void passOver(const directory& in, const std::string& name) override {
        if (isLeftoverName(name)) {
            in.removeIfUnused(name);
        }
    }

    // A later template or include that reads an output whose new text waits
    // reads that text, as it would had it taken its name at once.
    std::string readPathOf(const std::string& file) const override {
        if (byPlace.empty()) {
            return file;
        }
        const auto identity = identifyPath(file);
        if (identity) {
            const auto found = byFile.find(*identity);
            return found != byFile.end() ? found->second : file;
        }
        const std::optional<outputPlace> place = placeOfPath(file);
        const auto found = place ? byPlace.find(*place) : byPlace.end();
        return found != byPlace.end() ? found->second : file;
    }

    bool finish(bool keep) override {
        if (!keep) {
            waiting.abandon();
            forgetWaiting();
            return false;
        }
        return settle();
    }

    // The candidate has its output's new text, complete; it waits with the
    // others, after the backup of the old text if one is asked for, and is
    // taken from file. False, after the message, when it cannot wait.
    bool enqueue(const directory& in, const std::string& output, const std::string& path,
                 fileHandle& file, const std::string& temporary, const fileHandle& old,
                 const std::optional<fileIdentity>& existing, std::optional<fileAccess> access) {
        const std::shared_ptr<const directory> kept = hold(in);
        if (!kept) {
            return false;
        }
        if (old.isOpen() && settings.backup && !enqueueBackup(kept, old, output, path)) {
            return false;
        }
        const std::optional<fileIdentity> identity = file.identity();
        if (!identity) {
            log.message("Cannot replace " + quoted(path) + "; it keeps its old text");
            return false;
        }
        const std::string candidatePath = folderOf(path) + "/" + temporary;
        byFile[existing ? *existing : *identity] = candidatePath;
        byPlace[outputPlace{in.identity(), output}] = candidatePath;
        if (access) {
            accessWaiting[candidatePath] = *access;
        }
        waiting.add({kept, std::move(file), *identity, temporary, output, path, false});
        if (settings.allOrNothing) {
            if (waiting.openFiles() >= batchLimit) {
                waiting.flushData(true);
            }
        } else if (waiting.size() >= batchLimit || held.size() >= heldDirectoryLimit) {
            settle();
        }
        return true;
    }

    runLog& log;
    const writeSettings settings;
    std::vector<char> buffer;

    // A candidate waiting is read as its output will be once in place.
    std::optional<fileAccess> accessOf(const std::string& readPath,
                                       std::optional<fileAccess> opened) const override {
        const auto found = accessWaiting.find(readPath);
        return found != accessWaiting.end() ? std::optional(found->second) : opened;
    }

private:
    // Who may read the output now, told by its open file, or, for a new
    // one, who may once it is made beside it as candidate was.
    std::optional<readerBound> boundOf(const outputRequest& request, const fileHandle& old,
                                       const fileHandle& candidate) {
        std::optional<fileAccess> now;
        if (old.isOpen()) {
            now = old.access();
        } else if ((now = candidate.access())) {
            now->mode = newOutputBits(request.templateMode);
        }
        if (!now) {
            return std::nullopt;
        }
        return std::optional<readerBound>(std::in_place, log, request.path, *now, old.isOpen());
    }

    // The directory as held for the candidates that wait in it: the walk
    // lets its own handle go when it leaves.
    std::shared_ptr<const directory> hold(const directory& in) {
        const auto found = held.find(in.identity());
        if (found != held.end()) {
            if (std::shared_ptr<const directory> kept = found->second.lock()) {
                return kept;
            }
        }
        directory copy = in.duplicate();
        if (!copy.isOpen()) {
            log.message("Cannot hold the directory of an output open; it keeps its old text");
            return nullptr;
        }
        auto kept = std::make_shared<const directory>(std::move(copy));
        held[in.identity()] = kept;
        return kept;
    }

    // The old text, in a candidate of its own that takes the name "NAME~"
    // just before the new text takes NAME.
    bool enqueueBackup(const std::shared_ptr<const directory>& in, const fileHandle& old,
                       const std::string& output, const std::string& path) {
        std::string name;
        fileHandle copy = copyForBackup(*in, old, output, name, scratch);
        const std::optional<fileIdentity> identity = copy.isOpen() ? copy.identity() : std::nullopt;
        if (!identity) {
            if (copy.isOpen()) {
                in->removeOpen(copy, name);
            }
            log.message("Cannot back up " + quoted(path) + " as " + quoted(path + "~") +
                        "; it keeps its old text");
            return false;
        }
        waiting.add({in, std::move(copy), *identity, name, output + "~", path + "~", true});
        return true;
    }

    bool settle() {
        const bool everyOne = waiting.settle();
        forgetWaiting();
        return everyOne;
    }

    void forgetWaiting() {
        byFile.clear();
        byPlace.clear();
        accessWaiting.clear();
        held.clear();
    }

    std::vector<char> scratch;
    replacementBatch waiting;
    std::map<fileIdentity, std::weak_ptr<const directory>> held;
    // The candidates waiting, by their outputs' identities and places.
    std::map<fileIdentity, std::string> byFile;
    std::map<outputPlace, std::string, placeOrder> byPlace;
    std::map<std::string, fileAccess> accessWaiting;
};

atomicOutput::atomicOutput(atomicMode& mode, const outputRequest& request, fileHandle oldFile,
                           fileHandle candidateFile, std::string candidateName,
                           std::optional<readerBound> readers)
    : pendingOutput(oldFile.isOpen() ? oldFile.identity() : std::nullopt,
                    outputPlace{request.in.identity(), request.name}),
      mode(mode),
      in(request.in),
      output(request.name),
      path(request.path),
      old(std::move(oldFile)),
      temporary(std::move(candidateName)),
      file(std::move(candidateFile)),
      sink(file) {
    bound = std::move(readers);
    out = std::make_unique<textOutput>(sink, mode.buffer);
}

bool atomicOutput::commit() {
    if (!out->flush()) {
        return false;
    }
    runLog& log = mode.log;
    const bool outputExists = old.isOpen();
    if (outputExists) {
        if (holdSameBytes(file, old)) {
            const bool narrowed =
                !(bound && bound->narrowed()) || old.setPermissionBits(bound->mode());
            abandon();
            log.verdict(outputVerdict::unchanged);
            return narrowed;
        }
        // From the file the run opened: the name may hold another by now.
        file.takeModeAndOwnerOf(old);
        if (const auto now = file.access(); bound && now && !bound->retarget(*now)) {
            abandon();
            return true;
        }
    }
    // Readable by the run's account alone until now.
    const bool modeSet =
        !bound || (outputExists && !bound->narrowed()) || file.setPermissionBits(bound->mode());
    if (!modeSet) {
        return false;
    }
    const std::vector<std::string> validators = mode.settings.validatorsFor(path);
    if (!validators.empty() && !validateCandidate(log, mode.settings.runner(), validators, file,
                                                  folderOf(path) + "/" + temporary, path)) {
        abandon();
        log.templateFailed();
        log.runFailed();
        return true;
    }
    // Counted as changed now: a later failure to rename withdraws it.
    log.verdict(outputExists ? outputVerdict::changed : outputVerdict::created);
    const bool waits = mode.enqueue(in, output, path, file, temporary, old, writtenIdentity,
                                    bound ? std::optional(bound->access()) : std::nullopt);
    if (!waits) {
        abandon();
        log.changeWithdrawn(path);
        log.templateFailed();
        log.runFailed();
    }
    old.close();
    return true;
}

}  // namespace

std::unique_ptr<outputMode> atomicOutputs(runLog& log, const writeSettings& settings) {
    return std::make_unique<atomicMode>(log, settings);
}

std::unique_ptr<outputMode> atomicOutputs(runLog& log) {
    return atomicOutputs(log, writeSettings{});
}
