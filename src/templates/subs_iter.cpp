#include "templates/subs_iter.h"

#include <memory>
#include <optional>

#include "events/text.h"
#include "io/byte_order_mark.h"
#include "io/encoding_messages.h"
#include "io/interruption.h"
#include "io/paths.h"
#include "io/text_file.h"
#include "io/utf16_encoder.h"
#include "outputs/refusals.h"

// The run's walk, entered at processFile: a template is opened through the
// directory the walk holds, its output through the run's output mode, and
// the expansion writes the one into the other.

namespace {

constexpr std::string_view templateEnding = ".pre";

bool isTemplate(const std::string& path) {
    return path.size() > templateEnding.size() &&
           path.compare(path.size() - templateEnding.size(), templateEnding.size(),
                        templateEnding) == 0;
}

// The walk joins names with '/': the name is what follows the last one.
std::string nameIn(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

expandSettings withFilesRead(expandSettings settings, filesRead& read) {
    settings.read = &read;
    return settings;
}

}  // namespace

subsIter::subsIter(const subsTable& table, runLog& log, outputMode& outputs,
                   const expandSettings& settings)
    : dirIterator(log),
      runRecord(log),
      outputs(outputs),
      keepOldOutputOnMessages(settings.keepOldOutputOnMessages),
      tableIncomplete(settings.tableIncomplete),
      expansion(table, log, outputs, withFilesRead(settings, read)) {
    startFailuresReported = settings.strict;
}

// Only the walk calls it, from within the directory it lists.
bool subsIter::processFile(const std::string& path, int /*depth*/) {
    const directory& in = *directoryListed();
    const std::string name = nameIn(path);
    if (!isTemplate(path)) {
        // Under an output root the templates' tree is only read: nothing there
        // is taken for a leftover to remove.
        if (outputsRoot == nullptr) {
            outputs.passOver(in, name);
        }
        return true;
    }
    // Between templates, a request to end the run is taken.
    throwIfInterrupted();
    const std::string outputPath = outputsRoot != nullptr
                                       ? outputsRoot->outputPathOf(path)
                                       : path.substr(0, path.size() - templateEnding.size());
    runRecord.beginTemplate(path, outputPath);
    expandTemplate(path, outputPath, in, name);
    runRecord.endTemplate();
    return true;
}

void subsIter::expandTemplate(const std::string& path, const std::string& outputPath,
                              const directory& in, const std::string& name) {
    // A template that is an earlier template's output, under --check, is
    // read in its new text.
    fileHandle file = in.openForReading(name, readable::regularFiles, true);
    const std::string readPath =
        outputs.readPathOfOpened(path, file.isOpen() ? file.identity() : std::nullopt);
    if (readPath != path) {
        file = openPathForReading(readPath, readable::regularFiles);
    }
    if (!file.isOpen()) {
        runRecord.message("Cannot open " + quoted(path) + " for input");
        runRecord.verdict(outputVerdict::failed);
        return;
    }
    const std::optional<fileIdentity> templateIdentity = file.identity();
    const unsigned templateMode = file.permissionBits();
    std::optional<fileAccess> templateAccess = outputs.accessOf(readPath, file.accessAsOpened());
    std::string templateAccessList = file.protectedAccessList();
    markedTextInput input(std::move(file), inBuffer, decodedBuffer);
    read.note(templateIdentity, readRole::template_);
    const std::string outputName = name.substr(0, name.size() - templateEnding.size());
    // A name the system would change, or one the walk reads as a template.
    writeRefusal refusal = refusalForName(outputName);
    if (refusal == writeRefusal::none && isTemplate(outputName) &&
        in.inspect(outputName) == nameHolds::regularFile) {
        refusal = writeRefusal::templateOfRun;
    }
    if (refusal != writeRefusal::none) {
        reportUnopenedOutput(runRecord, outputPath, refusal);
        return;
    }
    if (!stillInPlace()) {
        runRecord.message("Not writing " + quoted(outputPath) +
                          ": its directory is no longer where the walk found it");
        runRecord.verdict(outputVerdict::refused);
        return;
    }
    // Opened only now: a template that cannot be read leaves an earlier
    // run's output as it was, and makes no directory for it.
    const directory* outputIn = &in;
    if (outputsRoot != nullptr) {
        const outputRoot::place place = outputsRoot->directoryFor(path, directoriesWalking());
        if (place.in == nullptr) {
            runRecord.verdict(place.verdict);
            return;
        }
        outputIn = place.in;
    }
    const std::unique_ptr<pendingOutput> output =
        outputs.open({*outputIn, outputName, outputPath, templateIdentity, templateMode, path,
                      templateAccess, std::move(templateAccessList), &read});
    if (!output) {
        return;
    }
    // The output is in the template's encoding.
    if (input.mark() == byteOrderMark::utf8) {
        output->text().write(utf8ByteOrderMark);
    }
    const bool utf16 = isUtf16(input.mark());
    const bool expanded = utf16 ? expandUtf16(path, outputPath, input, *output)
                                : expansion.expand(path, walkingTrail(), input.text(), *output);
    // Its message and verdict are given.
    if (output->refused()) {
        output->abandon();
        return;
    }
    if (expanded && keepOldOutputOnMessages &&
        (tableIncomplete || runRecord.templateMessageCount() > 0)) {
        runRecord.message("Not writing " + quoted(outputPath) + ": " +
                          (runRecord.templateMessageCount() > 0
                               ? quoted(path) + " drew messages"
                               : std::string("the substitutions file was not read whole")) +
                          ", so the old output stays as it was");
        runRecord.templateFailed();
        output->discard();
        return;
    }
    if (!expanded || !output->commit()) {
        runRecord.message("Failed to process " + quoted(path) + " correctly");
        runRecord.templateFailed();
        // A UTF-16 text is held until complete: giving it up leaves the
        // output as it was.
        if (utf16) {
            output->discard();
        } else {
            output->abandon();
        }
    }
}

bool subsIter::expandUtf16(const std::string& path, const std::string& outputPath,
                           markedTextInput& input, pendingOutput& output) {
    // Text that does not convert would be garbage in the output: it is held
    // until it has converted whole.
    if (!output.holdUntilComplete()) {
        return false;
    }
    textOutput& file = output.text();
    file.passBytesAsGiven();
    utf16Encoder encoder(file, input.mark());
    textOutput encoded(encoder, encodedBuffer);
    const bool expanded = expansion.expand(path, walkingTrail(), input.text(), output, encoded);
    const bool encodedWhole = encoder.finish();
    if (input.fault() != utf16Fault::none) {
        reportUndecodable(runRecord, path, input.fault(), input.faultLine());
        return false;
    }
    if (encoder.invalid()) {
        reportUnencodable(runRecord, outputPath, encoder.invalidLine(), {path});
        return false;
    }
    return expanded && encodedWhole;
}
