#pragma once

#include <map>
#include <optional>

#include "io/file_identity.h"
#include "io/write_refusal.h"

// The files a run has read as templates and includes, by identity: an output
// that is one of them (a hard link, a name Windows reads as another) would
// destroy a text the run reads, so it is refused. One entry per file, however
// often it is read.
class filesRead {
public:
    void note(const std::optional<fileIdentity>& file, readRole role);
    readRole roleOf(const std::optional<fileIdentity>& file) const;

private:
    std::map<fileIdentity, readRole> roles;
};
