#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "io/directory.h"
#include "io/file_handle.h"
#include "io/file_identity.h"
#include "record/run_log.h"

// Files written whole beside the names they are to take (new texts of
// outputs, and backups of the old ones), waiting to take them. Their data
// goes to disk together, then they are renamed in the order they came, then
// each directory renamed in is flushed once: after a crash or a power cut
// each name holds its old or its new text whole, for one wait per batch
// rather than one per file.
class replacementBatch {
public:
    struct candidate {
        // Held for as long as the candidate waits: the walk may have left it.
        std::shared_ptr<const directory> in;
        // Open until renamed, unless closed once its data was on disk.
        fileHandle file;
        fileIdentity identity;
        std::string temporary;
        std::string target;
        std::string path;  // the target as messages show it
        // A backup, without which the candidate after it (its output's new
        // text) must not take its name.
        bool backup = false;
    };

    explicit replacementBatch(runLog& log) : log(log) {}
    replacementBatch(const replacementBatch&) = delete;
    replacementBatch& operator=(const replacementBatch&) = delete;
    ~replacementBatch() { abandon(); }

    void add(candidate waiting);
    // Candidates whose files are still open.
    std::size_t openFiles() const { return candidates.size() - closedBefore; }
    std::size_t size() const { return candidates.size(); }
    // Puts the data of every candidate not flushed yet on disk, and with
    // closeFiles closes them, so that the open files stay few.
    void flushData(bool closeFiles);
    // Flushes, renames and flushes the directories; false, after a message
    // for each, when some did not take its name (its output keeps its old
    // text). The batch is empty after.
    bool settle();
    // Removes every candidate: each name keeps its old text.
    void abandon();

private:
    bool rename(candidate& waiting);
    void failed(const candidate& waiting, const char* why);

    runLog& log;
    std::vector<candidate> candidates;
    // Those before these indexes are on disk, and closed.
    std::size_t flushedBefore = 0;
    std::size_t closedBefore = 0;
    // Candidates whose data could not be put on disk.
    std::vector<bool> unsafe;
};
