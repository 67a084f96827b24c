/*
 * Makes the "output~" backup of an output's open file. createCandidate tries up to 16 fresh names
 * from candidateNameFor, creating each exclusively. copyForBackup uses it, copies the old bytes in
 * 64 KiB pieces, then gives the copy the old file's mode and owner. A failed copy is removed, so
 * no partial candidate is left.
 */
#include "outputs/backup_copy.h"

#include <algorithm>

#include "outputs/candidate_names.h"

namespace {

constexpr int namingAttempts = 16;
constexpr std::size_t copiedPiece = 64 * 1024;

bool copyBytes(const fileHandle& from, const fileHandle& to, std::vector<char>& buffer) {
    // Grows the shared buffer to at least one piece but never shrinks it.
    buffer.resize(std::max(buffer.size(), copiedPiece));
    for (std::uint64_t at = 0;;) {
        const long long count = from.readFull(at, buffer.data(), copiedPiece);
        // A zero count ends a complete copy; a negative one is a read failure.
        if (count <= 0) {
            return count == 0;
        }
        if (!to.writeAll(buffer.data(), static_cast<std::size_t>(count))) {
            return false;
        }
        at += static_cast<std::uint64_t>(count);
    }
}

}  // namespace

fileHandle createCandidate(const directory& in, const std::string& target, unsigned mode,
                           std::string& name) {
    for (int attempt = 0; attempt < namingAttempts; ++attempt) {
        name = candidateNameFor(target);
        bool nameTaken = false;
        fileHandle file = in.createExclusive(name, mode, nameTaken);
        // Only a clash with an existing name earns another try; any other failure returns the
        // unopened handle at once.
        if (file.isOpen() || !nameTaken) {
            return file;
        }
    }
    return fileHandle();
}

fileHandle copyForBackup(const directory& in, const fileHandle& old, const std::string& output,
                         std::string& candidateName, std::vector<char>& buffer) {
    // Only the owner may read the copy until it has the old file's mode.
    fileHandle copy = createCandidate(in, output + "~", 0600, candidateName);
    if (!copy.isOpen()) {
        return copy;
    }
    // Removing the candidate here keeps a half-copied backup from ever taking the name.
    if (!old.isOpen() || !copyBytes(old, copy, buffer)) {
        in.removeOpen(copy, candidateName);
        return fileHandle();
    }
    copy.takeModeAndOwnerOf(old);
    return copy;
}
