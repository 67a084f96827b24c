/*
 * Reads a directory of secrets, one keyword per file. The entries are listed once and sorted by
 * name, and the identities of the regular files in the directory and its direct folders are
 * gathered before any file is opened. Each file entry is then checked for its name, its kind and
 * where a link leads, read up to just past the limit, stripped of one final line end and
 * size-checked. An entry that fails a check is logged and skipped, so the result keeps the others
 * in name order.
 */
#include "table/secrets_directory.h"

#include <algorithm>
#include <set>

#include "events/text.h"
#include "io/directory.h"

namespace {

// The regular files of the directory and of the folders directly in it,
// never reached through a link: where a link may lead.
std::set<fileIdentity> filesWithin(const directory& held,
                                   const std::vector<directoryEntry>& entries) {
    // Identities, not names, so that a link opened later can be matched whatever path it spells.
    std::set<fileIdentity> files;
    const auto addFiles = [&](const directory& in, const std::vector<directoryEntry>& listed) {
        for (const directoryEntry& entry : listed) {
            fileIdentity identity;
            // An entry counts only when inspect finds a regular file, so a link is never taken as
            // one of the files it may lead to.
            if (entry.type == directoryEntry::kind::file &&
                in.inspect(entry.name, &identity) == nameHolds::regularFile) {
                files.insert(identity);
            }
        }
    };
    addFiles(held, entries);
    for (const directoryEntry& entry : entries) {
        if (entry.type != directoryEntry::kind::directory) {
            continue;
        }
        const directory folder = held.subdirectory(entry.name);
        std::vector<directoryEntry> inFolder;
        // A folder that cannot be opened or listed adds nothing, and links leading into it are
        // then refused.
        if (folder.isOpen() && folder.list(inFolder)) {
            addFiles(folder, inFolder);
        }
    }
    return files;
}

// Reads a little past the limit: enough for a line end after a value of
// the limit's length, and to know when a value passes it.
bool readValue(const fileHandle& file, std::string& value) {
    char chunk[64 * 1024];
    long long count = 0;
    // Each read starts at value.size(), and reading stops once the value exceeds secretFileLimit +
    // 2. With a limit of 1048576, a 1048578-byte value still reads on, so at most one 64 KiB chunk
    // lies beyond the bound.
    while (value.size() <= secretFileLimit + 2 &&
           (count = file.readFull(value.size(), chunk, sizeof chunk)) > 0) {
        value.append(chunk, static_cast<std::size_t>(count));
    }
    // A zero count ends the loop at end of file and a negative one is a failure; stopping at the
    // size bound leaves count positive.
    return count >= 0;
}

}  // namespace

bool isSecretFileKeyword(const std::string& name) {
    if (name.empty() || name.front() == '.') {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.';
    });
}

std::vector<secretFile> readSecretsDirectory(const std::string& path, messageLog& log) {
    std::vector<secretFile> secrets;
    const directory held = directory::open(path);
    std::vector<directoryEntry> entries;
    if (!held.isOpen() || !held.list(entries)) {
        log.message("Cannot read secrets directory " + quoted(path));
        return secrets;
    }
    // Byte-wise name order, so the result and its messages come out the same on every run.
    std::sort(entries.begin(), entries.end(),
              [](const directoryEntry& one, const directoryEntry& other) {
                  return one.name < other.name;
              });
    const std::set<fileIdentity> within = filesWithin(held, entries);
    for (const directoryEntry& entry : entries) {
        if (entry.type != directoryEntry::kind::file) {
            continue;
        }
        const std::string shown = quoted(entry.name) + " in secrets directory " + quoted(path);
        if (!isSecretFileKeyword(entry.name)) {
            log.message("File " + shown + " is no valid keyword; skipped");
            continue;
        }
        const nameHolds holds = held.inspect(entry.name);
        // A link is let through here and judged by where it leads once it is open.
        if (holds != nameHolds::regularFile && holds != nameHolds::symbolicLink) {
            log.message("File " + shown + " is no regular file; skipped");
            continue;
        }
        const fileHandle file =
            holds == nameHolds::regularFile
                ? held.openExisting(entry.name)
                : held.openForReading(entry.name, readable::regularFiles, false);
        const std::optional<fileIdentity> identity =
            file.isOpen() ? file.identity() : std::optional<fileIdentity>();
        // A link that could not be opened gets the "Cannot read" message below rather than this
        // one.
        if (holds == nameHolds::symbolicLink && file.isOpen() &&
            (!identity || within.count(*identity) == 0)) {
            log.message("File " + shown + " is a link that leads out of it; skipped");
            continue;
        }
        std::string value;
        if (!file.isOpen() || !readValue(file, value)) {
            log.message("Cannot read " + shown);
            continue;
        }
        // Only one line end is removed: "abc\r\n" gives "abc", but "abc\n\n" gives "abc\n".
        if (!value.empty() && value.back() == '\n') {
            value.pop_back();
            if (!value.empty() && value.back() == '\r') {
                value.pop_back();
            }
        }
        // Checked after stripping, so a value of exactly the limit followed by CR LF, limit + 2
        // bytes read, is kept.
        if (value.size() > secretFileLimit) {
            log.message("File " + shown + " is longer than " + std::to_string(secretFileLimit) +
                        " bytes; skipped");
            continue;
        }
        secrets.push_back({entry.name, std::move(value)});
    }
    return secrets;
}
