#include "templates/subs_iter.h"

#include <memory>
#include <optional>

#include "events/text.h"
#include "io/byte_order_mark.h"
#include "io/encoding_messages.h"
#include "io/paths.h"
#include "io/text_file.h"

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

}  // namespace

subsIter::subsIter(const subsTable& table, runLog& log, outputMode& outputs,
                   const expandSettings& settings)
    : dirIterator(log),
      runRecord(log),
      outputs(outputs),
      keepOldOutputOnMessages(settings.keepOldOutputOnMessages),
      expansion(table, log, outputs, settings) {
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
    const std::string readPath = outputs.readPathOf(path);
    fileHandle file = readPath != path ? openPathForReading(readPath, readable::regularFiles)
                                       : in.openForReading(name, readable::regularFiles, true);
    if (!file.isOpen()) {
        runRecord.message("Cannot open " + quoted(path) + " for input");
        runRecord.verdict(outputVerdict::failed);
        return;
    }
    const std::optional<fileIdentity> templateIdentity = file.identity();
    const unsigned templateMode = file.permissionBits();
    textInput input(std::move(file), inBuffer);
    const byteOrderMark mark = takeByteOrderMark(input);
    if (isUtf16(mark)) {
        reportUtf16(log, "Template", path);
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
        outputs.open({*outputIn, name.substr(0, name.size() - templateEnding.size()), outputPath,
                      templateIdentity, templateMode});
    if (!output) {
        return;
    }
    // The output is in the template's encoding.
    if (mark == byteOrderMark::utf8) {
        output->text().write(utf8ByteOrderMark);
    }
    const bool expanded = expansion.expand(path, input, *output);
    if (expanded && keepOldOutputOnMessages && runRecord.templateMessageCount() > 0) {
        runRecord.message("Not writing " + quoted(outputPath) + ": " + quoted(path) +
                          " drew messages, so the old output stays as it was");
        runRecord.templateFailed();
        output->discard();
        return;
    }
    if (!expanded || !output->commit()) {
        runRecord.message("Failed to process " + quoted(path) + " correctly");
        runRecord.templateFailed();
        output->abandon();
    }
}
