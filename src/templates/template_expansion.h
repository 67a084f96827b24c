#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/directory_trail.h"
#include "io/text_file.h"
#include "outputs/output_mode.h"
#include "record/run_log.h"
#include "table/secret_keys.h"
#include "table/subs_table.h"
#include "templates/include_guard.h"
#include "templates/output_escape.h"
#include "templates/table_budget.h"
#include "tokens/keyword_suggestions.h"
#include "tokens/line_expander.h"

// What a run asks of the expansion beyond writing the outputs.
struct expandSettings {
    // Each token left as written that looks meant as a keyword is reported
    // with its file and line.
    bool strict = false;
    // The filter for every token without a filter of its own.
    escapeChoice escape = escapeChoice::none;
    // Each keyword directive goes to the log's table with its file and line.
    bool explain = false;
    // A template that drew any message keeps its old output.
    bool keepOldOutputOnMessages = false;
    // The substitutions file was not read whole: with the setting above,
    // every template keeps its old output.
    bool tableIncomplete = false;
    // Where every file expanded is noted, when given.
    filesRead* read = nullptr;
    // The keywords that a directive makes secret, and whose values the
    // messages must not echo.
    secretKeys secrets;
};

// Expands templates one after another: text lines go through the expander,
// keyword directives set keywords in a copy of the run's table, which hold
// for every template expanded after, and include directives expand the
// files they name in place.
class templateExpansion : private missObserver, private refusalObserver {
public:
    // The table, log and output mode must outlive the object; the table is
    // never changed through it. Includes are read where the output mode
    // says their text is.
    templateExpansion(const subsTable& table, runLog& log, const outputMode& outputs,
                      const expandSettings& settings);
    templateExpansion(const templateExpansion&) = delete;
    templateExpansion& operator=(const templateExpansion&) = delete;

    // Expands in, the template called path, into output's text and flushes
    // it; false when the text is incomplete. Includes are looked up from the
    // template's directory, held as the trail templateDirectory.
    bool expand(const std::string& path, const directoryTrail& templateDirectory, textInput& in,
                pendingOutput& output) {
        return expand(path, templateDirectory, in, output, output.text());
    }
    // The same into out, which stands for output's text: its encoding.
    bool expand(const std::string& path, const directoryTrail& templateDirectory, textInput& in,
                pendingOutput& output, textOutput& out);
    // The same with the template's directory opened by its path.
    bool expand(const std::string& path, textInput& in, pendingOutput& output);

    // A keyword directive whose value would be longer than this, written
    // out or made by its tokens, is refused: a few lines that each double a
    // value would otherwise take all memory.
    static constexpr std::size_t keywordValueLimit = std::size_t{1} << 20;
    // A directive line longer than this after its ">>" is passed over whole:
    // room for a value as long as a keyword's may be and a keyword of 4 KiB,
    // so that a line of any length is read in bounded memory.
    static constexpr std::size_t directiveLineLimit = keywordValueLimit + 4096;

private:
    const subsTable& currentSubs() const { return localSubs ? *localSubs : *globalSubs; }
    // The private table, copied from the run's table on first use.
    subsTable& ownSubs();
    // Expands in, the file called name in the directory held as trail, into out.
    bool expandFile(const std::string& name, const directoryTrail& trail, textInput& in,
                    textOutput& out);
    // False after a read error, a failed output or a failed include.
    bool expandLines(textInput& in, textOutput& out);
    bool carryOutDirective(std::string_view directive, textOutput& out);
    void setKeyword(std::string_view keyword, std::string_view value);
    // Tells the output which secret values its diff must hide.
    void hideSecretsFound(pendingOutput& output);
    bool include(std::string_view name, textOutput& out);
    // Only --strict's misses need text lines whole; the line numbers of
    // directives are counted as the text streams past.
    bool linesOneByOne() const { return expander.observing(); }
    // Where the line being carried out or expanded lies.
    messagePlace here() const;
    void unknownName(std::string_view name) override;
    void unknownBareName(std::string_view name) override;
    void valueRefused(std::string_view text, bool parenthesized, const cachedValue& refusal,
                      std::uint64_t line) override;
    // " in "file" line N", and the template that included the file.
    std::string whereText() const;
    // That text under --strict, else none.
    std::string strictPlace() const;
    void lineMessage(std::string text);
    void reportRefusedInclude(const std::string& include, includeGuard::verdict verdict);

    const subsTable* globalSubs;
    std::unique_ptr<subsTable> localSubs;
    runLog& log;
    const outputMode& outputs;
    expandSettings settings;
    // The output being written, told of each include before its text goes in.
    pendingOutput* written = nullptr;
    // Lines read whole, at every include depth: a line is done with before
    // an include it holds is expanded.
    std::vector<char> lineBuffer;
    std::vector<std::string> filenames;
    // The directory of each of those files, where the names it includes are
    // looked up.
    std::vector<directoryTrail> directories;
    // One read buffer per include depth: an including file's unread data must
    // survive its includes. A deque keeps the buffers in place as it grows.
    std::deque<std::vector<char>> includeBuffers;
    // The same for the text decoded from UTF-16 includes.
    std::deque<std::vector<char>> decodedBuffers;
    // Looks names up in the current table.
    lineExpander expander;
    keywordSuggestions suggestions;
    includeGuard guard;
    tableBudget tableRoom;
    // The line being read in the file on top of filenames; 0 where lines are
    // not counted.
    std::uint64_t lineNumber = 0;
};
