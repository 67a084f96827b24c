#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

#include "outputs/output_mode.h"
#include "outputs/refusals.h"
#include "outputs/same_bytes.h"

namespace {

// ".<output name>.fillwright-tmp-<16 hex digits>": never a template's name,
// since it cannot end in ".pre", and it says what it is.
constexpr std::string_view temporaryMark = ".fillwright-tmp-";
constexpr std::size_t randomDigits = 16;
// Keeps the temporary name within the usual 255-byte limit of a file name.
constexpr std::size_t longestNamePart = 128;
constexpr int namingAttempts = 16;

std::string randomDigitsText() {
    static std::random_device source;
    static std::mt19937_64 numbers((std::uint64_t{source()} << 32) ^ source());
    std::uint64_t value = numbers();
    std::string digits(randomDigits, '0');
    for (std::size_t i = randomDigits; i-- > 0; value >>= 4) {
        digits[i] = "0123456789abcdef"[value & 15];
    }
    return digits;
}

std::string temporaryNameFor(const std::string& output) {
    std::string name = ".";
    name.append(output, 0, longestNamePart);
    return name.append(temporaryMark).append(randomDigitsText());
}

// Exactly the form temporaryNameFor gives.
bool isLeftoverName(std::string_view name) {
    const std::size_t suffix = temporaryMark.size() + randomDigits;
    if (name.size() < 2 + suffix || name.front() != '.' ||
        name.substr(name.size() - suffix, temporaryMark.size()) != temporaryMark) {
        return false;
    }
    return name.find_first_not_of("0123456789abcdef", name.size() - randomDigits) ==
           std::string_view::npos;
}

// The text goes to a temporary file beside the output, which takes the
// output's place in one step once complete, and only when its content
// differs from the output's. Until then readers, a crash or a second run see
// the old output.
class atomicOutput : public pendingOutput {
public:
    atomicOutput(runLog& log, const outputRequest& request, std::optional<fileIdentity> existing,
                 fileHandle temporaryFile, std::string temporaryName, std::vector<char>& buffer,
                 std::optional<readerBound> readers)
        : pendingOutput(existing, outputPlace{request.in.identity(), request.name}),
          log(log),
          in(request.in),
          output(request.name),
          outputExists(existing.has_value()),
          temporary(std::move(temporaryName)),
          file(std::move(temporaryFile)),
          sink(file) {
        bound = std::move(readers);
        out = std::make_unique<textOutput>(sink, buffer);
    }
    ~atomicOutput() override {
        if (file.isOpen()) {
            abandon();
        }
    }

    bool commit() override {
        if (!out->flush()) {
            return false;
        }
        if (outputExists) {
            const fileHandle old = in.openExisting(output);
            if (old.isOpen() && holdSameBytes(file, old)) {
                abandon();
                log.verdict(outputVerdict::unchanged);
                return !(bound && bound->narrowed()) || old.setPermissionBits(bound->mode());
            }
            in.copyModeAndOwner(file, output);
            // The name may hold another file by now, of another owner.
            if (const auto now = file.access(); bound && now && !bound->retarget(*now)) {
                abandon();
                return true;
            }
        }
        // Readable by the run's account alone until now.
        const bool modeSet =
            !bound || (outputExists && !bound->narrowed()) || file.setPermissionBits(bound->mode());
        if (!modeSet || !file.flushToDisk() || !in.replace(file, temporary, output)) {
            return false;
        }
        // In place by now, but a delayed write error may show only here:
        // the new text may not be whole.
        if (!file.close()) {
            return false;
        }
        log.verdict(outputExists ? outputVerdict::changed : outputVerdict::created);
        return true;
    }

    void abandon() override {
        if (file.isOpen()) {
            in.removeOpen(file, temporary);
            file.close();
        }
    }

private:
    runLog& log;
    const directory& in;
    std::string output;
    bool outputExists;
    std::string temporary;
    fileHandle file;
    fileSink sink;
};

class atomicMode : public outputMode {
public:
    explicit atomicMode(runLog& log) : log(log) {}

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
        for (int attempt = 0; attempt < namingAttempts; ++attempt) {
            std::string name = temporaryNameFor(request.name);
            bool nameTaken = false;
            fileHandle file = request.in.createExclusive(name, mode, nameTaken);
            if (file.isOpen()) {
                std::optional<readerBound> readers = boundOf(request, file, outputExists);
                if (!outputExists) {
                    file.takeAccessList(request.templateAccessList);
                }
                auto pending = std::make_unique<atomicOutput>(
                    log, request, outputExists ? std::optional(existing) : std::nullopt,
                    std::move(file), std::move(name), buffer, std::move(readers));
                if (!pending->admitSource(request.templatePath, request.templateAccess)) {
                    pending->abandon();
                    return nullptr;
                }
                return pending;
            }
            if (!nameTaken) {
                break;
            }
        }
        reportUnopenedOutput(log, request.path, writeRefusal::cannotOpen);
        return nullptr;
    }

    // A killed run may leave its temporary file; only names of exactly that
    // form go, never a link, and never one that a run in progress holds.
    void passOver(const directory& in, const std::string& name) override {
        if (isLeftoverName(name)) {
            in.removeIfUnused(name);
        }
    }

private:
    // Who may read the output now, told by its open file, or, for a new
    // one, who may once it is made beside it as temporary was.
    std::optional<readerBound> boundOf(const outputRequest& request, const fileHandle& temporary,
                                       bool outputExists) {
        std::optional<fileAccess> now;
        if (outputExists) {
            now = request.in.openExisting(request.name).access();
        } else if ((now = temporary.access())) {
            now->mode = newOutputBits(request.templateMode);
        }
        if (!now) {
            return std::nullopt;
        }
        return std::optional<readerBound>(std::in_place, log, request.path, *now, outputExists);
    }

    runLog& log;
    std::vector<char> buffer;
};

}  // namespace

std::unique_ptr<outputMode> atomicOutputs(runLog& log) {
    return std::make_unique<atomicMode>(log);
}
