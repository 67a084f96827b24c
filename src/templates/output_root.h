#pragma once

#include <string>
#include <vector>

#include "io/directory.h"
#include "record/output_verdict.h"
#include "record/run_log.h"

// Outputs written under another directory than their templates
// (--output-root): the output of START/a/b.conf.pre is ROOT/a/b.conf. The
// directories on the way are held open as the walk holds the templates',
// reached from the root by name, made where missing, and entered through a
// link only where it stays under the root; none is a directory of the
// templates' tree, which is only read.
class outputRoot {
public:
    // root and start are held already, and must outlive the object; rootPath
    // is how messages show the root and startPath how the walk spells the
    // templates' tree. Without makesDirectories (a preview) a missing
    // directory is stood for by an empty private one, so that nothing under
    // the root is made.
    outputRoot(const directory& root, std::string rootPath, std::string startPath,
               const directory& start, bool makesDirectories, runLog& log);
    outputRoot(const outputRoot&) = delete;
    outputRoot& operator=(const outputRoot&) = delete;
    ~outputRoot();

    // The output of the template at templatePath, under the root.
    std::string outputPathOf(const std::string& templatePath) const;

    struct place {
        // Null, after the message, when the output cannot be written there.
        const directory* in = nullptr;
        outputVerdict verdict = outputVerdict::failed;
    };
    // The held directory of the output of the template at templatePath;
    // walking holds the templates' directories from the start down to the
    // template's.
    place directoryFor(const std::string& templatePath,
                       const std::vector<const directory*>& walking);

private:
    struct level {
        std::string name;
        directory held;
        bool standIn = false;  // a private directory standing for a missing one
    };

    // The directory called name in the one held last, its names below the
    // root and the mode for one made.
    place enter(const std::vector<std::string>& names, std::size_t depth, unsigned mode,
                const std::string& outputPath);
    directory standInFor(const std::vector<std::string>& names, std::size_t depth);
    place refuse(const std::string& outputPath, const std::string& directoryPath,
                 const char* reason);

    const directory& root;
    std::string rootPath;
    std::string startPath;
    const directory& start;
    bool makesDirectories;
    // Only then can an output's directory be one of the templates'.
    bool startUnderRoot;
    runLog& log;
    // The root, then the directories down to the last output's.
    std::vector<level> levels;
    std::string standInsPath;
    directory standIns;
};
