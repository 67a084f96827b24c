#include <map>
#include <tuple>
#include <vector>

#include "events/shown_text.h"
#include "events/text.h"
#include "io/paths.h"
#include "io/private_directory.h"
#include "outputs/candidate_names.h"
#include "outputs/output_diff.h"
#include "outputs/output_mode.h"
#include "outputs/refusals.h"
#include "outputs/same_bytes.h"
#include "outputs/validation.h"

namespace {

struct placeOrder {
    bool operator()(const outputPlace& one, const outputPlace& other) const {
        return std::tie(one.directory, one.name) < std::tie(other.directory, other.name);
    }
};

class previewMode;

// The new text of one output, kept in a file of the private directory.
class previewOutput : public pendingOutput {
public:
    previewOutput(previewMode& mode, const outputRequest& request, fileHandle newText,
                  std::string newName, std::string previousName, outputPlace place,
                  std::optional<readerBound> readers);
    // False when the new text could not be written whole to its copy.
    bool commit() override { return settle(); }
    // A real run would leave what it wrote: that is what is compared. One
    // refused would leave the output as it was.
    void abandon() override {
        if (refused()) {
            discard();
            return;
        }
        settle();
    }
    // A real run would leave the output as it was, and so does the preview.
    void discard() override;

private:
    // False, with no verdict, when the copy of the new text is incomplete:
    // a verdict drawn from it would be a guess.
    bool settle();

    previewMode& mode;
    const directory& in;
    std::string outputName;
    std::string pathShown;
    std::string shown;
    fileHandle file;
    fileSink sink;
    std::string newName;
    // The new text of an earlier template for the same output, if any.
    std::string previousName;
    bool settled = false;
};

class previewMode : public outputMode {
public:
    previewMode(runLog& log, bool showDiffs, writeWay predicted, std::string path,
                const writeSettings& settings)
        : log(log),
          showDiffs(showDiffs),
          predicted(predicted),
          settings(settings),
          path(std::move(path)),
          texts(directory::open(this->path)) {}
    ~previewMode() override {
        for (const std::string& name : made) {
            texts.remove(name);
        }
        // Held, the directory could not be removed on Windows.
        texts = directory();
        removePrivateDirectory(path);
    }

    bool isReady() const { return texts.isOpen(); }

    std::unique_ptr<pendingOutput> open(const outputRequest& request) override {
        fileIdentity existing;
        const outputStatus output = inspectOutput(request, existing);
        const nameHolds holds = output.holds;
        if (const writeRefusal refusal = refusalFor(output, predicted);
            refusal != writeRefusal::none) {
            reportUnopenedOutput(log, request.path, refusal);
            return nullptr;
        }
        // The messages of a real run on who may read the output, predicted.
        std::optional<readerBound> readers = boundOf(request, holds == nameHolds::regularFile);
        if (readers && readers->admit(request.templatePath, request.templateAccess) ==
                           readerBound::admission::refused) {
            return nullptr;
        }
        // The output's ending, for the validators that judge by it.
        std::string name = std::to_string(made.size() + 1).append(endingOf(request.name));
        bool nameTaken = false;
        fileHandle file = texts.createExclusive(name, 0600, nameTaken);
        if (!file.isOpen()) {
            log.message("Cannot open " + quoted(path + "/" + name) + " for output");
            log.verdict(outputVerdict::failed);
            return nullptr;
        }
        made.push_back(name);
        const outputPlace place{request.in.identity(), request.name};
        // From now on the new text stands for the output, as the output a
        // real run opens does: an include of it is the output being written.
        std::string previous =
            newTextOf(holds == nameHolds::regularFile ? &existing : nullptr, place);
        if (holds == nameHolds::regularFile) {
            byFile[existing] = name;
        }
        byPlace[place] = name;
        return std::make_unique<previewOutput>(*this, request, std::move(file), std::move(name),
                                               std::move(previous), place, std::move(readers));
    }

    std::string readPathOf(const std::string& file) const override {
        if (byPlace.empty()) {
            return file;
        }
        const auto identity = identifyPath(file);
        const std::optional<outputPlace> place = identity ? std::nullopt : placeOfPath(file);
        const std::string name =
            newTextOf(identity ? &*identity : nullptr, place ? *place : outputPlace{});
        return name.empty() ? file : path + "/" + name;
    }

    std::string readPathOfOpened(const std::string& file,
                                 const std::optional<fileIdentity>& opened) const override {
        if (!opened) {
            return readPathOf(file);
        }
        const std::string name = byPlace.empty() ? std::string() : newTextOf(&*opened, {});
        return name.empty() ? file : path + "/" + name;
    }

    std::optional<fileAccess> accessOf(const std::string& readPath,
                                       std::optional<fileAccess> opened) const override {
        const std::string within = path + "/";
        if (readPath.compare(0, within.size(), within) == 0) {
            if (const auto found = accessPredicted.find(readPath.substr(within.size()));
                found != accessPredicted.end()) {
                return found->second;
            }
        }
        return opened;
    }

    // Who may read the output that the new text called name stands for.
    void predict(const std::string& name, const std::optional<fileAccess>& access) {
        if (access) {
            accessPredicted[name] = *access;
        }
    }

    // The new text called name stands for its output no more; the earlier
    // one, if any, does again.
    void restore(const std::string& name, const std::string& previous) {
        const auto putBack = [&](auto& texts) {
            for (auto entry = texts.begin(); entry != texts.end();) {
                if (entry->second != name) {
                    ++entry;
                } else if (previous.empty()) {
                    entry = texts.erase(entry);
                } else {
                    entry++->second = previous;
                }
            }
        };
        putBack(byFile);
        putBack(byPlace);
        forget(name);
    }

    void forget(const std::string& name) {
        if (!name.empty()) {
            texts.remove(name);
        }
    }

    runLog& log;
    const bool showDiffs;
    // The way of writing of the run previewed, whose refusals are given.
    const writeWay predicted;
    const writeSettings settings;
    const std::string path;
    directory texts;
    std::vector<char> buffer;

private:
    // Who may read the output, as a real run would find it.
    std::optional<readerBound> boundOf(const outputRequest& request, bool outputExists) {
        std::optional<fileAccess> now;
        if (outputExists) {
            now = request.in.openExisting(request.name).access();
        } else if (request.templateAccess) {
            now = fileAccess{runningAccount(), request.templateAccess->group,
                             newOutputBits(request.templateMode)};
        }
        if (!now) {
            return std::nullopt;
        }
        return std::optional<readerBound>(std::in_place, log, request.path, *now, outputExists);
    }

    // The name of the new text made for the output so far; empty for none.
    std::string newTextOf(const fileIdentity* identity, const outputPlace& place) const {
        if (identity != nullptr) {
            if (const auto found = byFile.find(*identity); found != byFile.end()) {
                return found->second;
            }
        }
        const auto found = byPlace.find(place);
        return found != byPlace.end() ? found->second : std::string();
    }

    std::vector<std::string> made;
    std::map<std::string, fileAccess> accessPredicted;
    std::map<fileIdentity, std::string> byFile;
    std::map<outputPlace, std::string, placeOrder> byPlace;
};

previewOutput::previewOutput(previewMode& mode, const outputRequest& request, fileHandle newText,
                             std::string newName, std::string previousName, outputPlace place,
                             std::optional<readerBound> readers)
    : pendingOutput(newText.identity(), std::move(place)),
      mode(mode),
      in(request.in),
      outputName(request.name),
      pathShown(request.path),
      shown(shownText(request.path)),
      file(std::move(newText)),
      sink(file),
      newName(std::move(newName)),
      previousName(std::move(previousName)) {
    bound = std::move(readers);
    out = std::make_unique<textOutput>(sink, mode.buffer);
}

void previewOutput::discard() {
    settled = true;
    file.close();
    mode.restore(newName, previousName);
}

bool previewOutput::settle() {
    if (settled) {
        return true;
    }
    settled = true;
    if (!out->flush()) {
        file.close();
        mode.restore(newName, previousName);
        return false;
    }
    if (bound) {
        mode.predict(newName, bound->access());
    }
    // The current text is an earlier template's new text, or the output
    // itself, read through its directory without following a link: one
    // swapped in during the run may lead to any file of the machine.
    const bool earlier = !previousName.empty();
    const nameHolds holds = earlier ? nameHolds::regularFile : in.inspect(outputName);
    const fileHandle old =
        earlier ? mode.texts.openExisting(previousName) : in.openExisting(outputName);
    outputVerdict verdict = outputVerdict::created;
    if (holds != nameHolds::nothing) {
        verdict = old.isOpen() && holdSameBytes(old, file) ? outputVerdict::unchanged
                                                           : outputVerdict::changed;
    }
    runLog& log = mode.log;
    // A validator that would reject the text is run on it as the run would.
    const std::vector<std::string> validators = verdict == outputVerdict::unchanged
                                                    ? std::vector<std::string>()
                                                    : mode.settings.validatorsFor(pathShown);
    if (!validators.empty() && !validateCandidate(log, mode.settings.runner(), validators, file,
                                                  mode.path + "/" + newName, pathShown)) {
        log.templateFailed();
        log.runFailed();
        file.close();
        mode.restore(newName, previousName);
        return true;
    }
    log.verdict(verdict);
    if (mode.settings.backup && verdict == outputVerdict::changed) {
        log.output("would back up " + shown + " as " + shownText(pathShown + "~") + "\n");
    }
    if (verdict != outputVerdict::unchanged && mode.showDiffs) {
        if (holds == nameHolds::symbolicLink) {
            log.diff("Output " + shown + " differs; it is a link, whose text is not shown\n");
        } else {
            outputDiff::write(log, shown, old, file, hidden);
        }
    }
    file.close();
    mode.forget(previousName);
    return true;
}

}  // namespace

std::unique_ptr<outputMode> previewOutputs(runLog& log, bool showDiffs, writeWay predicted,
                                           const writeSettings& settings) {
    auto mode =
        std::make_unique<previewMode>(log, showDiffs, predicted, makePrivateDirectory(), settings);
    if (mode->path.empty() || !mode->isReady()) {
        log.message("Cannot make a private temporary directory for the new texts");
        return nullptr;
    }
    return mode;
}

std::unique_ptr<outputMode> previewOutputs(runLog& log, bool showDiffs, writeWay predicted) {
    return previewOutputs(log, showDiffs, predicted, writeSettings{});
}
