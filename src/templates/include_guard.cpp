/*
 * Keeps, for one template, the stack of files being expanded and a count of includes.
 * beforeReading checks cycles, depth, count and an output known only by place; admit then checks
 * the opened file against the output's identity and counts it.
 */
#include "templates/include_guard.h"

#include <algorithm>

void includeGuard::startTemplate(const pendingOutput& written) {
    output = written.identity();
    outputWithoutFile.reset();
    if (!output) {
        outputWithoutFile = written.place();
    }
    expanding.clear();
    expansions = 0;
}

// A cycle is told before the bounds, which a cycle may reach too.
includeGuard::verdict includeGuard::beforeReading(
    const std::string& path, const std::optional<fileIdentity>& include) const {
    if (include && std::find(expanding.begin(), expanding.end(), include) != expanding.end()) {
        return verdict::cycle;
    }
    // Strict, so a stack of exactly depthLimit entries still passes.
    if (expanding.size() > depthLimit) {
        return verdict::tooDeep;
    }
    if (expansions >= includeLimit) {
        return verdict::tooMany;
    }
    // Set only when the output had no identity, so it is matched by place.
    if (outputWithoutFile && placeOfPath(path) == outputWithoutFile) {
        return verdict::output;
    }
    return verdict::allowed;
}

includeGuard::verdict includeGuard::admit(const std::optional<fileIdentity>& include) {
    if (include && include == output) {
        return verdict::output;
    }
    // Only an allowed include is counted.
    ++expansions;
    return verdict::allowed;
}
