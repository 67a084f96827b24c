#include "outputs/files_read.h"

// A template keeps that name even when it is included too.
void filesRead::note(const std::optional<fileIdentity>& file, readRole role) {
    if (!file) {
        return;
    }
    readRole& noted = roles.emplace(*file, role).first->second;
    if (role == readRole::template_) {
        noted = role;
    }
}

readRole filesRead::roleOf(const std::optional<fileIdentity>& file) const {
    if (!file) {
        return readRole::none;
    }
    const auto found = roles.find(*file);
    return found == roles.end() ? readRole::none : found->second;
}
