/*
 * Looks at an output's name before anything is opened, and reports an output that ends up
 * unopened. inspectOutput fills an outputStatus step by step and stops at the first step that
 * makes the later ones meaningless. reportUnopenedOutput turns a writeRefusal into exactly one
 * message and one verdict on the log.
 */
#include "outputs/refusals.h"

#include "events/text.h"

outputStatus inspectOutput(const outputRequest& request, fileIdentity& existing) {
    outputStatus output;
    output.named = !request.name.empty();
    // An empty name names no output, so every later field keeps its default.
    if (!output.named) {
        return output;
    }
    output.holds = request.in.inspect(request.name, &existing);
    // Template identity, read role and writability are looked at only when the name holds a
    // regular file; for anything else they keep their defaults.
    if (output.holds == nameHolds::regularFile) {
        output.isTemplate = existing == request.templateIdentity;
        output.readByRun = request.read ? request.read->roleOf(existing) : readRole::none;
        // When the name holds the template itself, the directory is not asked; the short circuit
        // skips mayWrite.
        output.writable = output.isTemplate || request.in.mayWrite(request.name);
    }
    return output;
}

void reportUnopenedOutput(runLog& log, const std::string& output, writeRefusal refusal) {
    // none is reported like cannotOpen, as a failure rather than a refusal.
    if (refusal == writeRefusal::cannotOpen || refusal == writeRefusal::none) {
        log.message("Cannot open " + quoted(output) + " for output");
        log.verdict(outputVerdict::failed);
        return;
    }
    // Any refusal not named in this chain falls through to "it is its own template".
    const char* reason = refusal == writeRefusal::symbolicLink     ? "it is a symbolic link"
                         : refusal == writeRefusal::notRegularFile ? "it is not a regular file"
                         : refusal == writeRefusal::templateOfRun  ? "it is a template of this run"
                         : refusal == writeRefusal::includeOfRun   ? "it is an include of this run"
                         : refusal == writeRefusal::finalDotOrSpace
                             ? "Windows drops a final dot or space from a name"
                         : refusal == writeRefusal::streamName
                             ? "a name with \":\" names a stream on Windows"
                             : "it is its own template";
    log.message("Not writing " + quoted(output) + ": " + reason);
    log.verdict(outputVerdict::refused);
}
