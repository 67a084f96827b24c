#pragma once

#include <string>
#include <vector>

#include "dir/dir_iterator.h"
#include "io/directory.h"
#include "io/marked_text_input.h"
#include "outputs/output_mode.h"
#include "record/run_log.h"
#include "table/subs_table.h"
#include "templates/output_root.h"
#include "templates/template_expansion.h"

// The walker of a run: every template (a file whose name ends in ".pre") is
// expanded into the file of the same path without that ending, through the
// run's output mode. Keyword directives of one template hold for every
// template expanded after it.
class subsIter : public dirIterator {
public:
    // The table, log and output mode must outlive the object; the table is
    // never changed through it.
    subsIter(const subsTable& table, runLog& log, outputMode& outputs,
             const expandSettings& settings = {});

    // Outputs go under root instead of beside their templates, whose tree
    // is then only read; root must outlive the walk.
    void writeUnder(outputRoot& root) { outputsRoot = &root; }

    bool processFile(const std::string& path, int depth) override;

private:
    void expandTemplate(const std::string& path, const std::string& outputPath, const directory& in,
                        const std::string& name);
    // Expands UTF-16 text, decoded as it is read, into output in the same
    // encoding; false, after the message, where a sequence does not convert.
    bool expandUtf16(const std::string& path, const std::string& outputPath, markedTextInput& input,
                     pendingOutput& output);

    // The walk's own log takes messages only; templates get verdicts too.
    runLog& runRecord;
    outputMode& outputs;
    bool keepOldOutputOnMessages;
    bool tableIncomplete;
    // The read buffer of every template of the walk.
    std::vector<char> inBuffer;
    // Used only by UTF-16 templates: their text decoded, and encoded again.
    std::vector<char> decodedBuffer;
    std::vector<char> encodedBuffer;
    // Every template and include read so far; no output may be one.
    filesRead read;
    templateExpansion expansion;
    outputRoot* outputsRoot = nullptr;
};
