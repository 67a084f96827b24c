#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/text_file.h"
#include "table/subs_table.h"
#include "tokens/token_cache.h"
#include "tokens/value_filters.h"

// Told of every token left as written, as the expansion meets it; the
// observer knows which line is being expanded.
class missObserver {
public:
    virtual ~missObserver() = default;
    // The text of a $(...) token that is no keyword and no form that gives
    // a value.
    virtual void unknownName(std::string_view name) = 0;
    // The name of a $NAME token that is no keyword.
    virtual void unknownBareName(std::string_view name) = 0;
};

// Told of every token left as written because a filter refused its value.
class refusalObserver {
public:
    virtual ~refusalObserver() = default;
    // text: between "$(" and ")", or a $NAME token's name. line: where the
    // token stands, in text streamed past; 0 in the line being expanded.
    virtual void valueRefused(std::string_view text, bool parenthesized, const cachedValue& refusal,
                              std::uint64_t line) = 0;
};

// Expands the text lines of a template as a stream: dollar signs are found a
// block at a time, names are looked up through a cache, and the output is
// written in place. A line of any length is expanded in windows, of which no
// more than a token's worth is ever held back, so memory stays within a few
// buffers; every scan remembers what it found, so time stays linear. The
// whole lines of a large template are shared with a second thread.
class lineExpander {
public:
    // The table must outlive its use; see useTable.
    explicit lineExpander(const subsTable& table);
    ~lineExpander();

    // Names are looked up in table from now on. A keyword set in it later
    // must be told through keywordSet.
    void useTable(const subsTable& table);
    void keywordSet(std::size_t keywordLength);
    // Null for none. An observer is only told of the lines given to
    // expandLine and the values given to expandValue.
    void observeMisses(missObserver* observer) { misses = observer; }
    bool observing() const { return misses != nullptr; }
    // Null for none; told of the text lines and the values expanded.
    void observeRefusals(refusalObserver* observer) { refusals = observer; }
    // Every token of the text lines without a filter of its own goes through
    // this filter from now on; null for none. Values are not escaped: the
    // text lines that use them are.
    void escapeWith(valueFilter filter) {
        lookups.escapeWith(filter);
        ++tableChanges;
    }

    // A $(...) token of a name, default and filters may be this much longer
    // than the longest keyword, so that a token is told from its first
    // bytes in bounded memory.
    static constexpr std::size_t formRoom = 4096;

    // Expands the text lines at the front of in into out, up to a directive
    // line (left unread) or the end of in, or until out has failed.
    void expandText(textInput& in, textOutput& out);
    // One text line; its line feed is written also where it had none.
    void expandLine(const textLine& line, textOutput& out);
    // The text with every accepted token replaced by its value.
    std::string expandValue(std::string_view text);
    // The size expandValue would give, without building it or telling the
    // observer.
    std::size_t expandedLength(std::string_view text);
    // The bytes of text lines shared with the second thread, whichever
    // thread then expanded them.
    std::uint64_t bytesShared() const;
    // The values of secret keywords found since the last call.
    secretsFound takeSecretsFound();

private:
    // Where the search for a ')' or line feed last ended, so that the
    // dollar signs of "$($($(" do not each search the same bytes again.
    struct closingSearch {
        const char* from = nullptr;
        const char* stop = nullptr;  // the ')' or line feed, or the end of the text
    };
    // The token at dollar, in text that ends at end. softEnd: more of the
    // line may follow end. Gives the value of a keyword token, with tokenEnd
    // after the token; or null, with tokenEnd null where the token cannot
    // be told before more of the line is read.
    const cachedValue* tokenAt(const char* dollar, const char* end, bool softEnd,
                               const char*& tokenEnd, tokenCache::reader& cache,
                               closingSearch& closing, missObserver* observer);
    const cachedValue* longTokenAt(const char* dollar, const char* end, bool softEnd,
                                   const char*& tokenEnd, tokenCache::reader& cache,
                                   closingSearch& closing, missObserver* observer);
    // Tells the observers of a token left as written.
    void tellMiss(missObserver* observer, const char* dollar, std::string_view name,
                  bool parenthesized, const cachedValue* value);
    // The number of the line of at, in text streamed past; else 0.
    std::uint64_t streamedLineOf(const char* at);
    struct scanEnd {
        const char* segment;  // the text after the last token
        const char* held;     // where a token not yet decided begins, or end
    };
    // Calls emit(segment, segmentLength, value) for every accepted token in
    // [begin, end).
    // Tokens are looked for from from on, where from is at or after begin.
    template <typename Emit>
    scanEnd forEachToken(tokenCache& tokens, const char* begin, const char* from, const char* end,
                         bool softEnd, missObserver* observer, Emit emit);
    // Blocks with this many bytes from their start to the end of the text
    // have room for a short name and for copies of fixedCopy bytes.
    static constexpr std::size_t fixedCopy = 64;
    static constexpr std::size_t blockRoom = 64 + fixedCopy;
    // The dollar signs of this many bytes are listed before any is looked at.
    static constexpr std::size_t listedChunk = 2048;
    struct blocksEnd {
        const char* segment;  // the text after the last token
        const char* from;     // where tokens are still to be looked for
        const char* held;     // where a token not yet decided begins, or null
    };
    blocksEnd writeBlocks(const char* begin, const char* end, bool softEnd, textOutput& out,
                          missObserver* observer);
    static textOutput::freeSpace writePieces(textOutput& out, char* at, const char* segment,
                                             std::size_t length, const cachedValue& value);
    // Writes the text in [begin, end), which holds no NUL, expanded; returns
    // where a token not yet decided begins, or end.
    const char* writeExpanded(const char* begin, const char* end, bool softEnd, textOutput& out,
                              missObserver* observer = nullptr);
    // The same for text lines that may hold NUL bytes, after which no token
    // is looked for on their line.
    const char* writeLines(const char* begin, const char* end, bool softEnd, bool& afterNul,
                           textOutput& out);

    // Whole lines of a large text, expanded by this thread and a second one.
    struct lineSharing;
    std::unique_ptr<lineSharing> sharing;
    // The system would not start a second thread.
    bool noSecondThread = false;
    // Changes of the table, of what keywords it may hold and of the escaping,
    // which the second thread's expander must follow.
    std::uint64_t tableChanges = 0;
    // Hands the whole lines of [begin, end) (begin is a line start) to the
    // second thread as a job, once what is left of the job before is
    // expanded; returns the end of those lines, or begin where the text is
    // too short to share. Every byte before the returned end is then handed
    // out of in: handedOut is where that stands. The job's lines reach out
    // before anything after them does (see finishShared).
    const char* shareLines(const char* begin, const char* end, textInput& in,
                           const char*& handedOut, textOutput& out);
    // Writes what the second thread still holds.
    void finishShared(textOutput& out);
    // Expands the pieces of a job from the front until they meet the second
    // thread's, and waits for that thread.
    void takeFront(int job, textOutput& out);
    // Expands lines of a job here, telling refusals with their lines.
    void writeJobLines(int job, const char* begin, const char* end, textOutput& out);
    // Writes the pieces of a job the second thread expanded, or expands them
    // here where it could not.
    void deliverShared(int job, textOutput& out);
    // Leaves the second thread no more pieces, waits for it and forgets
    // what it expanded.
    void dropShared();

    const subsTable* table;
    // No keyword is longer: a longer name needs no lookup, and no more of a
    // line than this needs holding back to tell a token.
    std::size_t longestKeyword = 0;
    missObserver* misses = nullptr;
    refusalObserver* refusals = nullptr;
    // Forgotten whenever the table changes: the tokens of text lines, and
    // those of values, which are never escaped.
    tokenCache lookups;
    tokenCache valueLookups;
    tokenCache& valueCache() { return lookups.escaping() ? valueLookups : lookups; }
    // In text streamed past, the line of countedTo; countedTo is null elsewhere.
    const char* countedTo = nullptr;
    std::uint64_t countedLine = 0;
};
