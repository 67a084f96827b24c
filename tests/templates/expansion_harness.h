#pragma once

#include <memory>
#include <string>
#include <vector>

#include "io/paths.h"
#include "outputs/output_mode.h"
#include "support/memory_source.h"
#include "support/string_output.h"
#include "support/test_log.h"
#include "templates/subs_iter.h"
#include "templates/template_expansion.h"

// What a walk or an expansion of a test works with, made before it.
struct iterParts {
    explicit iterParts(bool atomic)
        : outputs(atomic ? atomicOutputs(record.log) : inPlaceOutputs(record.log)) {}
    testLog record;
    std::unique_ptr<outputMode> outputs;

    // What went to standard error since the last call.
    std::string errors() { return record.takeErrors(); }
};

// A subsIter over the table with a log of its own, writing outputs in place
// (or with atomic, replacing them whole).
struct testIter : iterParts, subsIter {
    explicit testIter(const subsTable& table, const expandSettings& settings = {},
                      bool atomic = false)
        : iterParts(atomic), subsIter(table, record.log, *iterParts::outputs, settings) {}

    // A walk, and what a run does after it: the outputs that wait take
    // their names.
    bool walk(const std::string& dir, int depth) {
        const bool listed = subsIter::walk(dir, depth);
        iterParts::outputs->finish(true);
        return listed;
    }
};

// An expansion over the table with a log of its own, whose includes are read
// where they lie.
struct testExpansion : iterParts, templateExpansion {
    explicit testExpansion(const subsTable& table, const expandSettings& settings = {})
        : iterParts(false), templateExpansion(table, record.log, *iterParts::outputs, settings) {}
};

struct expansionResult {
    bool succeeded = false;
    std::string output;
    std::string errors;
};

struct expansionOptions {
    std::size_t outputCapacity = std::string::npos;
    bool endsInReadError = false;
    std::size_t readSize = textInput::chunkSize;
};

// Expands a text in memory as if it were the file called name.
inline expansionResult expandText(testExpansion& expansion, const std::string& name,
                                  const std::string& text, expansionOptions options = {}) {
    expansionResult result;
    memorySource source(text, options.readSize, options.endsInReadError);
    std::vector<char> buffer;
    textInput in(source, buffer);
    stringOutput output(result.output, options.outputCapacity);
    result.succeeded = expansion.expand(name, in, output);
    output.text().flush();
    result.errors = expansion.errors();
    return result;
}

// Expands the file at path as a walk would, into a string.
inline expansionResult expandFile(testExpansion& expansion, const std::string& path) {
    expansionResult result;
    std::vector<char> buffer;
    textInput in(openPathForReading(path, readable::regularFiles), buffer);
    stringOutput output(result.output);
    result.succeeded = expansion.expand(path, in, output);
    output.text().flush();
    result.errors = expansion.errors();
    return result;
}

inline subsTable tableOf(const std::vector<std::pair<std::string, std::string>>& entries) {
    subsTable table;
    for (const auto& [keyword, value] : entries) {
        table.assign(keyword, value);
    }
    return table;
}
