#include "templates/output_root.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "events/text.h"
#include "io/paths.h"
#include "io/private_directory.h"

// Entered at directoryFor: the held directories follow the walk, a level
// given up only when the walk has left the template's directory of that
// name, so each directory under the root is opened once per visit.

namespace {

// A directory made under the root grants others no more than this, nor than
// its template's directory; its owner may always enter and write it, or a
// read-only tree of templates would give outputs that no later run could
// replace.
constexpr unsigned widestMode = 0755;
constexpr unsigned ownerMode = 0700;

// The names between the start and the template's own, as the walk joins them.
std::vector<std::string> directoryNames(const std::string& relative) {
    std::vector<std::string> names;
    std::size_t from = 0;
    for (std::size_t slash = relative.find('/'); slash != std::string::npos;
         slash = relative.find('/', from)) {
        names.push_back(relative.substr(from, slash - from));
        from = slash + 1;
    }
    return names;
}

std::string joined(const std::string& base, const std::string& relative) {
    const bool separated = !base.empty() && std::strchr(pathSeparators, base.back()) != nullptr;
    return separated ? base + relative : base + "/" + relative;
}

}  // namespace

outputRoot::outputRoot(const directory& root, std::string rootPath, std::string startPath,
                       const directory& start, bool makesDirectories, runLog& log)
    : root(root),
      rootPath(std::move(rootPath)),
      startPath(std::move(startPath)),
      start(start),
      makesDirectories(makesDirectories),
      startUnderRoot(start.liesWithin(root)),
      log(log) {
    levels.push_back({{}, directory(), false});
}

outputRoot::~outputRoot() {
    levels.clear();
    standIns = directory();
    if (!standInsPath.empty()) {
        // Only empty directories of this run's, in a directory only it can enter.
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::u8path(standInsPath), ignored);
    }
}

std::string outputRoot::outputPathOf(const std::string& templatePath) const {
    const std::string relative = templatePath.substr(startPath.size() + 1);
    return joined(rootPath, relative.substr(0, relative.size() - std::strlen(".pre")));
}

outputRoot::place outputRoot::directoryFor(const std::string& templatePath,
                                           const std::vector<const directory*>& walking) {
    const std::vector<std::string> names =
        directoryNames(templatePath.substr(startPath.size() + 1));
    const std::string outputPath = outputPathOf(templatePath);
    // Levels past the first name that differs belong to another branch.
    std::size_t kept = 1;
    while (kept < levels.size() && kept <= names.size() && levels[kept].name == names[kept - 1]) {
        ++kept;
    }
    levels.resize(kept);
    for (std::size_t depth = kept - 1; depth < names.size(); ++depth) {
        const unsigned mode = depth + 1 < walking.size()
                                  ? (walking[depth + 1]->permissionBits() & widestMode) | ownerMode
                                  : widestMode;
        const place entered = enter(names, depth, mode, outputPath);
        if (entered.in == nullptr) {
            return entered;
        }
    }
    return {levels.size() == 1 ? &root : &levels.back().held, outputVerdict::created};
}

outputRoot::place outputRoot::enter(const std::vector<std::string>& names, std::size_t depth,
                                    unsigned mode, const std::string& outputPath) {
    const std::string& name = names[depth];
    const directory& parent = depth == 0 ? root : levels.back().held;
    bool standIn = depth > 0 && levels.back().standIn;
    directory entered = standIn || makesDirectories ? parent.makeSubdirectory(name, mode)
                                                    : parent.subdirectory(name);
    std::string shown = rootPath;
    for (std::size_t upTo = 0; upTo <= depth; ++upTo) {
        shown = joined(shown, names[upTo]);
    }
    if (!entered.isOpen()) {
        const nameHolds holds = parent.inspect(name);
        if (holds == nameHolds::symbolicLink) {
            entered = parent.linkedDirectory(name);
            if (!entered.isOpen() || !entered.liesWithin(root)) {
                return refuse(outputPath, shown, "is a link that leads out of the output root");
            }
        } else if (holds == nameHolds::nothing && !makesDirectories) {
            entered = standInFor(names, depth);
            standIn = true;
        } else if (holds != nameHolds::nothing) {
            return refuse(outputPath, shown, "is not a directory");
        }
        if (!entered.isOpen()) {
            log.message("Cannot make directory " + ::quoted(shown) + " for " +
                        ::quoted(outputPath));
            return {nullptr, outputVerdict::failed};
        }
    }
    // The templates' tree is only read, whatever links lead into it.
    if (!standIn &&
        (entered.identity() == start.identity() || (startUnderRoot && entered.liesWithin(start)))) {
        return refuse(outputPath, shown, "lies in the templates' tree");
    }
    levels.push_back({name, std::move(entered), standIn});
    return {&levels.back().held, outputVerdict::created};
}

directory outputRoot::standInFor(const std::vector<std::string>& names, std::size_t depth) {
    if (!standIns.isOpen()) {
        standInsPath = makePrivateDirectory();
        if (standInsPath.empty()) {
            return directory();
        }
        standIns = directory::open(standInsPath);
    }
    // The same path as under the root, so that two missing directories are
    // never one.
    directory reached;
    for (std::size_t upTo = 0; upTo <= depth; ++upTo) {
        reached = (upTo == 0 ? standIns : reached).makeSubdirectory(names[upTo], 0700);
        if (!reached.isOpen()) {
            break;
        }
    }
    return reached;
}

outputRoot::place outputRoot::refuse(const std::string& outputPath,
                                     const std::string& directoryPath, const char* reason) {
    log.message("Not writing " + ::quoted(outputPath) + ": " + ::quoted(directoryPath) + " " +
                reason);
    return {nullptr, outputVerdict::refused};
}
