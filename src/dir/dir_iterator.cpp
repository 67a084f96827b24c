/*
 * Walks a directory tree depth first, holding each directory open and reaching every child through
 * its parent's handle. walk records the opened start. walkDirectory lists one directory, pushes it
 * on the walking stack and hands out each entry. walkSubdirectory decides whether a child is
 * entered before it recurses. The places stack grows and shrinks with walking, so places[i] tells
 * how walking[i + 1] was reached, and stillInPlace relies on that pairing.
 */
#include "dir/dir_iterator.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "events/text.h"
#include "io/file_system.h"

namespace {

// Keeps a directory on the stack of those being walked for as long as its
// listing is walked, on every way out.
class walkingGuard {
public:
    walkingGuard(std::vector<const directory*>& walking, const directory& dir) : walking(walking) {
        walking.push_back(&dir);
    }
    // Copying is deleted because a copy's destructor would pop an entry it never pushed.
    walkingGuard(const walkingGuard&) = delete;
    walkingGuard& operator=(const walkingGuard&) = delete;
    ~walkingGuard() { walking.pop_back(); }

private:
    std::vector<const directory*>& walking;
};

}  // namespace

bool dirIterator::walk(const std::string& dir, int depth) {
    // The start may be a link: the tree is what it leads to.
    return walk(dir, directory::open(dir), depth);
}

bool dirIterator::walk(const std::string& dir, const directory& opened, int depth) {
    // Cleared for each walk, so a second walk with the same iterator lists directories that the
    // first walk already saw.
    walked.clear();
    if (!opened.isOpen()) {
        if (startFailuresReported) {
            std::error_code error;
            const auto status = std::filesystem::status(std::filesystem::u8path(dir), error);
            log.message(status.type() == std::filesystem::file_type::not_found
                            ? "Starting directory " + quoted(dir) + " does not exist"
                        : status.type() == std::filesystem::file_type::directory
                            ? "Cannot open starting directory " + quoted(dir) + " for listing"
                            : "Starting directory " + quoted(dir) + " is not a directory");
        }
        return false;
    }
    start = &opened;
    startPath = dir;
    const bool listed = walkDirectory(dir, opened, depth);
    // start points at the caller's directory, so it is dropped once the walk is over.
    start = nullptr;
    return listed;
}

bool dirIterator::walkDirectory(const std::string& path, const directory& dir, int depth) {
    std::vector<directoryEntry> entries;
    const bool listed = dir.list(entries);
    // The starting directory stays quiet; a subdirectory is named, and its
    // siblings are still walked.
    const bool named = !walking.empty() || startFailuresReported;
    if (!listed && entries.empty()) {
        if (named) {
            log.message("Cannot open directory " + quoted(path) + " for listing");
        }
        return false;
    }
    // What was listed is walked; the rest of the directory would otherwise
    // be left stale without a word.
    if (!listed && named) {
        log.message("Cannot list all of directory " + quoted(path) + ": " + lastFailureText());
    }
    // Pushed only after a listing yielded entries, so walking never holds a directory that nothing
    // is handed out from.
    const walkingGuard guard(walking, dir);
    walked.insert(dir.identity());
    // A partial listing, or any subdirectory that fails, makes the result false, but the remaining
    // entries are still walked.
    bool everyListingRead = listed;
    std::string fullPath;
    for (const directoryEntry& entry : entries) {
        if (dotsOnly.matches(entry.name)) {
            continue;
        }
        fullPath.assign(path).append("/").append(entry.name);
        if (entry.nameUnreadable) {
            const std::string& unreadable = fullPath;
            log.message("Skipping " + quoted(unreadable) + ": its name is not valid UTF-16");
            continue;
        }
        // Every kind other than file, links to directories among them, goes through enterDirectory
        // and, if it agrees, through walkSubdirectory one level deeper.
        if (entry.type == directoryEntry::kind::file) {
            processFile(fullPath, depth);
        } else if (enterDirectory(fullPath, depth) &&
                   !walkSubdirectory(fullPath, dir, entry, depth + 1)) {
            everyListingRead = false;
        }
    }
    return everyListingRead;
}

bool dirIterator::walkSubdirectory(const std::string& path, const directory& parent,
                                   const directoryEntry& entry, int depth) {
    // walking counts the open directories, the start included: with depthLimit 1024, a child is
    // refused once 1025 are open. A refusal returns true because no listing went unread.
    if (walking.size() > static_cast<std::size_t>(depthLimit)) {
        log.message("Not entering " + quoted(path) + ": it is nested more than " +
                    std::to_string(depthLimit) + " deep");
        return true;
    }
    const bool isLink = entry.type == directoryEntry::kind::linkToDirectory;
    const directory dir =
        isLink ? parent.linkedDirectory(entry.name) : parent.subdirectory(entry.name);
    if (!dir.isOpen()) {
        log.message("Cannot open directory " + quoted(path) + " for listing");
        return false;
    }
    const auto sameAs = [&dir](const directory* other) {
        return other->identity() == dir.identity();
    };
    // A directory already on the stack means a link loop, and descending into it again would never
    // end.
    if (std::any_of(walking.begin(), walking.end(), sameAs)) {
        log.message("Not entering " + quoted(path) + ": it leads back to a directory being walked");
        return true;
    }
    if (walked.count(dir.identity()) != 0) {
        log.message("Not entering " + quoted(path) + ": it was walked already");
        return true;
    }
    // Writes under a link must stay in the tree: a link out of it is not
    // followed, whatever its spelling.
    if (isLink && !dir.liesWithin(*start)) {
        log.message("Not entering " + quoted(path) + ": it is a link that leads out of the tree");
        return true;
    }
    // Pushed before walkDirectory pushes dir on walking and popped after it returns, which keeps
    // the two stacks paired.
    places.push_back({entry.name, isLink});
    const bool listed = walkDirectory(path, dir, depth);
    places.pop_back();
    return listed;
}

bool dirIterator::stillInPlace() const {
    // Level 0 is the start, which has no place. Each later level is checked against its parent,
    // walking[level - 1].
    for (std::size_t level = 1; level < walking.size() && level <= places.size(); ++level) {
        const directory& dir = *walking[level];
        const placeFound& place = places[level - 1];
        if (place.byLink) {
            if (!dir.liesWithin(*start)) {
                return false;
            }
            continue;
        }
        fileIdentity named;
        // The parent is asked what the name holds now. A name that no longer holds a directory, or
        // that names another directory, means this one moved.
        if (walking[level - 1]->inspect(place.name, &named) != nameHolds::directory ||
            named != dir.identity()) {
            return false;
        }
    }
    return true;
}
