#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "io/file_access.h"
#include "record/run_log.h"

// Whether account, a member of groups, may read a file by its permission
// bits. Root reads every file, and an owner may always give itself the
// right to.
bool mayRead(std::uint32_t account, const std::vector<std::uint32_t>& groups,
             const fileAccess& file);

// The permission bits of an output of group outputGroup once source's text is
// in it: the bits for others stay only where everyone may read the source,
// the group's only where the group's members may.
unsigned boundedBits(unsigned mode, std::uint32_t outputGroup, const fileAccess& source);

// Who may read one output, bounded by who may read each file whose text goes
// into it: after the run, everyone who can read the output could read each
// of its sources. Each source is admitted before its text goes in.
class readerBound {
public:
    // output holds who may read the output: an existing one as it is, a new
    // one as it is to be once complete. An existing output is narrowed with
    // a message; one whose owner cannot read a source is refused.
    readerBound(runLog& log, std::string outputPath, const fileAccess& output, bool existing);

    enum class admission { fits, narrowed, refused };
    // The source called path, as its open handle told; a source of unknown
    // access (Windows) bounds nothing. Once refused, every source is.
    admission admit(const std::string& path, const std::optional<fileAccess>& source);

    // The output turned out to be another file than the one first told (a
    // name swapped meanwhile): every source is admitted again for it. False
    // when it is refused.
    bool retarget(const fileAccess& now);

    // The message for each secret keyword whose value went into an output
    // that everyone may read.
    void reportSecrets(const std::vector<std::string>& keywords);

    // Who may read the output, as far as it is bounded now.
    const fileAccess& access() const { return output; }
    // The permission bits the output may have now.
    unsigned mode() const { return output.mode; }
    // Whether a source has taken bits away since the start.
    bool narrowed() const { return output.mode != startMode; }
    bool refused() const { return refusedOutput; }

private:
    runLog* log;
    std::string outputPath;
    fileAccess output;
    unsigned startMode;
    bool existing;
    bool refusedOutput = false;
    struct source {
        std::string path;
        fileAccess access;
    };
    // Each source admitted, for retarget: no more than a template's includes.
    std::vector<source> sources;
    // The owner's groups, asked of the system once, when first needed.
    std::optional<std::vector<std::uint32_t>> ownerGroups;
};

// The bits a new output takes once complete: its template's, less the
// umask, as the system would have made it.
unsigned newOutputBits(unsigned templateMode);
