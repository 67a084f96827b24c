/*
 * Holds a path's directories as shared handles and walks names one at a time. toDirectoryOf splits
 * a path at separators and calls enter or leave for each name; open then reads the last name in
 * the directory reached. parentsBySpelling decides whether the whole chain is kept, so that ".."
 * goes back to the held parent, or only the last directory, with ".." opened through the system.
 * Copies share the handles, so toDirectoryOf walks a copy and leaves its own trail as it was.
 */
#include "io/directory_trail.h"

#include "io/paths.h"

directoryTrail directoryTrail::openedAt(const std::string& path) {
    directoryTrail trail;
    trail.firstPath = path;
    trail.steps.push_back(std::make_shared<const directory>(directory::open(path)));
    return trail;
}

directoryTrail directoryTrail::borrowed(const std::string& firstPath,
                                        const std::vector<const directory*>& held) {
    directoryTrail trail;
    trail.firstPath = firstPath;
    // Where ".." leads to the parent, the last one is all a name needs.
    const auto from = parentsBySpelling || held.empty() ? held.begin() : held.end() - 1;
    for (auto each = from; each != held.end(); ++each) {
        // An empty owner with a pointer holds the borrowed directory without owning it, so the
        // trail never closes or deletes it.
        trail.steps.emplace_back(std::shared_ptr<const directory>(), *each);
    }
    return trail;
}

bool directoryTrail::enter(const std::string& name) {
    directory next = last().linkedDirectory(name);
    if (!next.isOpen()) {
        return false;
    }
    // By the system's reading, only the directory reached matters.
    if (!parentsBySpelling) {
        steps.clear();
    } else if (steps.size() > depthLimit) {
        return false;
    }
    steps.push_back(std::make_shared<const directory>(std::move(next)));
    return true;
}

bool directoryTrail::leave() {
    if (!parentsBySpelling) {
        return enter("..");
    }
    if (steps.size() > 1) {
        steps.pop_back();
        return true;
    }
    // Above the first directory: its spelling is the user's, as short as ever.
    firstPath += "/..";
    *this = openedAt(firstPath);
    return isOpen();
}

directoryTrail directoryTrail::toDirectoryOf(std::string_view path) const {
    directoryTrail at = *this;
    std::size_t begin = 0;
    // Only names followed by a separator are walked: for "x/y/f.txt" it enters x and then y, and
    // f.txt is left to the caller.
    for (std::size_t end;
         at.isOpen() && (end = path.find_first_of(pathSeparators, begin)) != std::string_view::npos;
         begin = end + 1) {
        const std::string name(path.substr(begin, end - begin));
        // Empty names, from repeated or leading separators, and "." are skipped; a name that leads
        // nowhere ends the walk.
        if (!name.empty() && name != "." && !(name == ".." ? at.leave() : at.enter(name))) {
            // The empty trail returned here is not open.
            return directoryTrail();
        }
    }
    return at;
}

directoryTrail::openedFile directoryTrail::open(std::string_view path, readable accepted,
                                                bool asText) const {
    openedFile opened{fileHandle(), toDirectoryOf(path)};
    const std::size_t end = path.find_last_of(pathSeparators);
    // A path that ends in a separator gives an empty name, so no file is opened.
    const std::string name(end == std::string_view::npos ? path : path.substr(end + 1));
    if (opened.in.isOpen() && !name.empty()) {
        opened.file = opened.in.last().openForReading(name, accepted, asText);
    }
    if (!opened.file.isOpen()) {
        // When no file opened, the directory is dropped as well, so both parts of the result show
        // the failure.
        opened.in = directoryTrail();
    }
    return opened;
}
