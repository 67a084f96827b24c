#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/directory.h"
#include "io/file_handle.h"

// The directories of a path as it is spelt, held open from the first to the
// last, so that a name below the last is reached one directory at a time
// and no path longer than one name is handed to the system: a path of any
// length opens, and none can be changed between two steps.
class directoryTrail {
public:
    // Names after the first directory that a trail holds at most: each one
    // is a handle, and the name that spells them may be 1 MiB long.
    static constexpr std::size_t depthLimit = 1024;

    directoryTrail() = default;
    // The directory path names, opened by that path.
    static directoryTrail openedAt(const std::string& path);
    // Directories that outlive the trail: the first is called firstPath, each
    // other one is the named subdirectory of the one before.
    static directoryTrail borrowed(const std::string& firstPath,
                                   const std::vector<const directory*>& held);

    bool isOpen() const { return !steps.empty() && steps.back()->isOpen(); }
    const directory& last() const { return *steps.back(); }

    struct openedFile;
    // The file that path, relative to the last directory, leads to, as the
    // system would read that directory's path joined to it: separators
    // repeated or leading count once, "." stays, ".." leads to the parent
    // (on Windows the name before it is taken away, as Windows reads a
    // path), and links are followed. Not open when it leads nowhere readable.
    openedFile open(std::string_view path, readable accepted, bool asText) const;
    // The directory that holds the last name of path, reached the same way.
    directoryTrail toDirectoryOf(std::string_view path) const;

private:
    // One step down or up; false when it leads nowhere.
    bool enter(const std::string& name);
    bool leave();

    // How the first directory is spelt: a path that climbs above it opens
    // by that spelling.
    std::string firstPath;
    std::vector<std::shared_ptr<const directory>> steps;
};

struct directoryTrail::openedFile {
    fileHandle file;
    // The directory it lies in, for the names it leads to in turn.
    directoryTrail in;
};
