/*
 * Expands $NAME and $(...) tokens into values from the substitution table, and copies the text
 * between them unchanged. It works on streamed input (expandText), on one line (expandLine) and on
 * a string (expandValue, expandedLength). writeBlocks handles most of the text: it lists the
 * dollar signs of 64-byte blocks and looks up packed short names; forEachToken then finishes the
 * remaining bytes one dollar sign at a time. A token that reaches the end of the buffered text
 * while more input may follow (softEnd) is held: the scan stops at its dollar sign and expandText
 * leaves it in the input for the next read. Bytes after a NUL up to the line feed are copied
 * without tokens, and a line that begins with two '>' ends expandText.
 */
#include "tokens/line_expander.h"

#include <algorithm>
#include <cstring>

#include "io/line_count.h"
#include "tokens/dollar_search.h"
#include "tokens/line_sharing.h"
#include "tokens/short_name.h"
#include "tokens/token_syntax.h"
#include "tokens/word_bytes.h"

namespace {

using namespace tokenSyntax;

// Two of these begin a directive line.
constexpr char directiveMark = '>';

// An empty text may have no storage at all (a null pointer), which memchr
// must not be given.
const char* findByte(const char* begin, const char* end, char byte) {
    if (begin == end) {
        return nullptr;
    }
    return static_cast<const char*>(
        std::memchr(begin, byte, static_cast<std::size_t>(end - begin)));
}

// The first character at or after name that cannot belong to a $NAME token.
const char* endOfName(const char* name, const char* end) {
    // Eight bytes per step while at least eight remain; the rest is tested byte by byte, so no
    // read goes past end.
    for (; end - name >= 8; name += 8) {
        if (const std::uint64_t others =
                ~wordBytes::nameCharacters(wordBytes::load(name)) & wordBytes::highBits;
            others != 0) {
            return name + wordBytes::firstMarked(others);
        }
    }
    while (name < end && isNameCharacter(*name)) {
        ++name;
    }
    return name;
}

// The first ')' or line feed at or after name, or end.
const char* closingParenthesis(const char* name, const char* end) {
    for (; end - name >= 8; name += 8) {
        const std::uint64_t word = wordBytes::load(name);
        if (const std::uint64_t stops =
                wordBytes::equalTo(word, closeParenthesis) | wordBytes::equalTo(word, lineFeed);
            stops != 0) {
            return name + wordBytes::firstMarked(stops);
        }
    }
    while (name < end && *name != closeParenthesis && *name != lineFeed) {
        ++name;
    }
    return name;
}

// The first line start after begin that is a directive line, or may be one
// when more text follows end; else end.
const char* nextDirective(const char* begin, const char* end, bool softEnd) {
    for (const char* mark = findByte(begin, end, directiveMark); mark != nullptr;
         mark = findByte(mark + 1, end, directiveMark)) {
        // A '>' counts only if it follows a line feed and is followed by another '>'. A '>' in the
        // last byte counts as a possible directive when more text follows. The mark > begin test
        // keeps mark[-1] inside the text; begin itself is left to the caller's line-start check.
        if (mark > begin && mark[-1] == lineFeed &&
            (mark + 1 < end ? mark[1] == directiveMark : softEnd)) {
            return mark;
        }
    }
    return end;
}

}  // namespace

lineExpander::lineExpander(const subsTable& table) {
    useTable(table);
}

void lineExpander::useTable(const subsTable& newTable) {
    table = &newTable;
    // longestKeyword limits which names are looked up at all: a longer $NAME cannot be a keyword
    // and is not searched for.
    longestKeyword = 0;
    for (const auto& entry : newTable.all()) {
        longestKeyword = std::max(longestKeyword, entry.first.size());
    }
    lookups.forget();
    valueLookups.forget();
    ++tableChanges;
}

void lineExpander::keywordSet(std::size_t keywordLength) {
    // The length only grows here, since a keyword may be set that is longer than every earlier
    // one.
    longestKeyword = std::max(longestKeyword, keywordLength);
    lookups.forget();
    valueLookups.forget();
    ++tableChanges;
}

std::uint64_t lineExpander::streamedLineOf(const char* at) {
    // Outside expandText's window countedTo is null, and 0 is returned for the line.
    if (countedTo == nullptr) {
        return 0;
    }
    // Only the line feeds between the last place asked and at are counted, so calls must come in
    // increasing order of at, as the scans make them. For example, with countedLine 10 and two
    // line feeds before at, the result is 12.
    countedLine += countLineFeeds(countedTo, static_cast<std::size_t>(at - countedTo));
    countedTo = at;
    return countedLine;
}

// Out of the scans: a miss is told only under --strict, a refusal is rare.
[[gnu::noinline]] void lineExpander::tellMiss(missObserver* observer, const char* dollar,
                                              std::string_view name, bool parenthesized,
                                              const cachedValue* value) {
    // A refused value goes to refusals even when there is no observer; a plain miss goes only to
    // the observer.
    if (value != nullptr && !value->refusedBy.empty()) {
        if (refusals != nullptr) {
            refusals->valueRefused(name, parenthesized, *value, streamedLineOf(dollar));
        }
    } else if (observer != nullptr) {
        if (parenthesized) {
            observer->unknownName(name);
        } else {
            observer->unknownBareName(name);
        }
    }
}

// Inlined into the scans: it runs for every dollar sign of a template.
[[gnu::always_inline]] inline const cachedValue* lineExpander::tokenAt(
    const char* dollar, const char* end, bool softEnd, const char*& tokenEnd,
    tokenCache::reader& cache, closingSearch& closing, missObserver* observer) {
    const char* nameBegin = dollar + 1;
    // pack is given no end, so it is called only when more than packedName::capacity bytes follow
    // the dollar sign.
    if (shortName::available &&
        end - nameBegin > static_cast<std::ptrdiff_t>(packedName::capacity)) {
        const bool parenthesized = *nameBegin == openParenthesis;
        const char* name = nameBegin + parenthesized;
        packedName packed;
        if (shortName::pack(name, parenthesized, packed)) {
            // This points past the name and, if there is one, the ')'. A miss keeps it non-null,
            // so the caller goes on after the dollar sign.
            tokenEnd = name + packed.length + parenthesized;
            const cachedValue& value = cache.findPacked(packed, name);
            if (value.text != nullptr) {
                return &value;
            }
            if (observer != nullptr || !value.refusedBy.empty()) {
                tellMiss(observer, dollar, {name, packed.length}, parenthesized, &value);
            }
            return nullptr;
        }
    }
    return longTokenAt(dollar, end, softEnd, tokenEnd, cache, closing, observer);
}

const cachedValue* lineExpander::longTokenAt(const char* dollar, const char* end, bool softEnd,
                                             const char*& tokenEnd, tokenCache::reader& cache,
                                             closingSearch& closing, missObserver* observer) {
    const char* nameBegin = dollar + 1;
    // A null tokenEnd tells the caller the token is held, and scanning stops at this dollar sign.
    tokenEnd = nullptr;
    if (nameBegin == end && softEnd) {
        return nullptr;
    }
    if (nameBegin < end && *nameBegin == openParenthesis) {
        const char* name = nameBegin + 1;
        // Consecutive "$(" before the same ')' or line feed share one search. In "$(A $(B)", the
        // search made for A already ends at the ')' after B, and it is reused for B.
        if (closing.stop == nullptr || name < closing.from || name > closing.stop) {
            closing = {name, closingParenthesis(name, end)};
        }
        const char* stop = closing.stop;
        const auto length = static_cast<std::size_t>(stop - name);
        // The token is held only if its text could still become short enough to be looked up.
        // longestKeyword + formRoom is the longest text looked up below.
        if (stop == end && softEnd && length <= longestKeyword + formRoom) {
            return nullptr;
        }
        // From here on, a miss means "no token": the dollar sign stays in the text.
        tokenEnd = dollar + 1;
        // Unclosed before the line feed or the final end, so it is not a token.
        if (stop == end || *stop != closeParenthesis) {
            return nullptr;
        }
        const std::string_view text(name, length);
        // A text longer than any keyword is looked up only if mayBeTokenForm accepts it; otherwise
        // it is a miss told with a null value.
        const cachedValue* value =
            length <= longestKeyword ||
                    (length <= longestKeyword + formRoom && mayBeTokenForm(text))
                ? &cache.lookup(name, length)
                : nullptr;
        if (value == nullptr || value->text == nullptr) {
            if (observer != nullptr || (value != nullptr && !value->refusedBy.empty())) {
                tellMiss(observer, dollar, text, true, value);
            }
            return nullptr;
        }
        tokenEnd = stop + 1;
        return value;
    }
    const char* nameEnd = endOfName(nameBegin, end);
    const auto length = static_cast<std::size_t>(nameEnd - nameBegin);
    // A name that reaches end may still grow with the next read, unless it is already too long to
    // be a keyword.
    if (nameEnd == end && softEnd && length <= longestKeyword) {
        return nullptr;
    }
    tokenEnd = dollar + 1;
    const cachedValue* value =
        length <= longestKeyword ? &cache.lookup(nameBegin, length) : nullptr;
    if (value == nullptr || value->text == nullptr) {
        if (observer != nullptr || (value != nullptr && !value->refusedBy.empty())) {
            tellMiss(observer, dollar, {nameBegin, length}, false, value);
        }
        return nullptr;
    }
    tokenEnd = nameEnd;
    return value;
}

template <typename Emit>
lineExpander::scanEnd lineExpander::forEachToken(tokenCache& tokens, const char* begin,
                                                 const char* from, const char* end, bool softEnd,
                                                 missObserver* observer, Emit emit) {
    tokenCache::reader cache = tokens.readerOf(*table);
    closingSearch closing;
    const char* segment = begin;
    // segment is where the unwritten text begins; next is past the last expanded token, or just
    // past a dollar sign that missed.
    const char* next = from;  // where the next token may begin
    // findByte allows an empty text with no storage; later searches always start inside the text.
    const char* dollar = findByte(next, end, tokenSyntax::dollar);
    while (dollar != nullptr) {
        const char* tokenEnd = nullptr;
        if (const cachedValue* value =
                tokenAt(dollar, end, softEnd, tokenEnd, cache, closing, observer);
            value != nullptr) {
            emit(segment, static_cast<std::size_t>(dollar - segment), *value);
            segment = next = tokenEnd;
        } else if (tokenEnd == nullptr) {
            // A held token: the text from segment on is left to the caller.
            return {segment, dollar};
        } else {
            // The dollar sign that missed stays in the segment and is written with the text around
            // it.
            next = dollar + 1;
        }
        dollar = findDollar(next, end);
    }
    return {segment, end};
}

const char* lineExpander::writeExpanded(const char* begin, const char* end, bool softEnd,
                                        textOutput& out, missObserver* observer) {
    const blocksEnd blocks = writeBlocks(begin, end, softEnd, out, observer);
    // writeBlocks has already written everything up to the held token.
    if (blocks.held != nullptr) {
        return blocks.held;
    }
    textOutput::freeSpace space = out.acquire();
    const scanEnd scanned = forEachToken(
        lookups, blocks.segment, blocks.from, end, softEnd, observer,
        [&out, &space](const char* segment, std::size_t length, const cachedValue& value) {
            const paddedText text{segment, length};
            const paddedText replacement = value.padded();
            // The fixed-size copies need 2 * shortPiece free bytes, whatever the true lengths are.
            if (text.isShort() && replacement.isShort() &&
                space.end - space.at >= static_cast<std::ptrdiff_t>(2 * shortPiece)) {
                space.at = replacement.copyShortTo(text.copyShortTo(space.at));
                return;
            }
            // The free space is given back before the ordinary writes and taken again after them.
            out.release(space.at);
            out.write(text.data, text.size);
            out.write(replacement.data, replacement.size);
            space = out.acquire();
        });
    out.release(space.at);
    // Writes the text left after the last token, up to the end or to a held token.
    out.write(scanned.segment, static_cast<std::size_t>(scanned.held - scanned.segment));
    return scanned.held;
}

// Out of the loop that calls it, whose free space then stays in registers.
[[gnu::noinline]] textOutput::freeSpace lineExpander::writePieces(textOutput& out, char* at,
                                                                  const char* segment,
                                                                  std::size_t length,
                                                                  const cachedValue& value) {
    out.release(at);
    out.write(segment, length);
    out.write(value.padded());
    return out.acquire();
}

lineExpander::blocksEnd lineExpander::writeBlocks(const char* begin, const char* end, bool softEnd,
                                                  textOutput& out, missObserver* observer) {
    tokenCache::reader cache = lookups.readerOf(*table);
    closingSearch closing;
    textOutput::freeSpace space = out.acquire();
    const char* segment = begin;
    const char* next = begin;
    const char* chunk = begin;
    // The places of the dollar signs of one chunk, relative to chunk.
    std::uint16_t offsets[listedChunk];
    // Refusals are always told, misses only when there is an observer; one test against a value's
    // tellable bits covers both.
    const unsigned told = cachedValue::refused | (observer != nullptr ? cachedValue::missing : 0);
    while (end - chunk >= static_cast<std::ptrdiff_t>(blockRoom)) {
        // Only whole 64-byte blocks are scanned, and at least fixedCopy bytes of the text are left
        // after them.
        const std::size_t blocks =
            std::min(listedChunk, static_cast<std::size_t>(end - chunk) - fixedCopy) /
            dollarBlock::size;
        std::size_t count = 0;
        for (std::size_t block = 0; block < blocks; ++block) {
            const std::size_t offset = block * dollarBlock::size;
            count += dollarBlock::listOffsets(dollarBlock::find(chunk + offset),
                                              static_cast<std::uint16_t>(offset), offsets + count);
        }
        for (std::size_t i = 0; i < count; ++i) {
            const char* dollar = chunk + offsets[i];
            // Dollar signs were listed before any token was measured, so those inside an expanded
            // token are skipped here.
            if (dollar < next) {
                continue;  // inside the last token
            }
            const bool parenthesized = dollar[1] == openParenthesis;
            const char* name = dollar + 1 + parenthesized;
            const cachedValue* value;
            const char* tokenEnd;
            if (packedName packed; shortName::pack(name, parenthesized, packed)) {
                value = &cache.findPacked(packed, name);
                const bool known = value->text != nullptr;
                if ((value->tellable & told) != 0) {
                    tellMiss(observer, dollar, {name, packed.length}, parenthesized, value);
                }
                // No branch on the name being known, which varies at random
                // (compilers make one of a conditional here): an unknown
                // token is written as an empty value, and its bytes begin the
                // next segment.
                const std::size_t tokenLength = 1 + 2 * std::size_t{parenthesized} + packed.length;
                // For a known "$(AB)", tokenLength is 1 + 2 + 2 = 5 and tokenEnd is dollar + 5.
                // For an unknown name the mask is 0, so tokenEnd is dollar.
                tokenEnd = dollar + (tokenLength & (0 - std::size_t{known}));
            } else {
                // Its own variable, so that tokenEnd need not live in memory.
                const char* longEnd = nullptr;
                value = longTokenAt(dollar, end, softEnd, longEnd, cache, closing, observer);
                if (value == nullptr) {
                    // Not a token: the dollar sign stays in the text.
                    if (longEnd != nullptr) {
                        continue;
                    }
                    // A held token: the text before it is written and its place returned, and
                    // writeExpanded returns it in turn.
                    out.release(space.at);
                    out.write(segment, static_cast<std::size_t>(dollar - segment));
                    return {segment, next, dollar};
                }
                tokenEnd = longEnd;
            }
            const auto length = static_cast<std::size_t>(dollar - segment);
            if (length <= fixedCopy && value->size <= shortPiece &&
                space.end - space.at >= static_cast<std::ptrdiff_t>(fixedCopy + shortPiece)) {
                // fixedCopy bytes are always copied, but space.at moves only by length; the extra
                // bytes are overwritten by the value. The value is copied the same way.
                std::memcpy(space.at, segment, fixedCopy);
                space.at += length;
                std::memcpy(space.at, value->shortCopy, shortPiece);
                space.at += value->size;
            } else {
                space = writePieces(out, space.at, segment, length, *value);
            }
            segment = next = tokenEnd;
        }
        chunk += blocks * dollarBlock::size;
    }
    out.release(space.at);
    // The tail scan starts after the last expanded token or at the first unscanned byte, whichever
    // is later, so misses in scanned blocks are not looked at again.
    return {segment, std::max(next, chunk), nullptr};
}

const char* lineExpander::writeLines(const char* begin, const char* end, bool softEnd,
                                     bool& afterNul, textOutput& out) {
    const char* at = begin;
    while (at < end) {
        // After a NUL, the rest of the line is copied without tokens. afterNul stays set when this
        // window holds no line feed.
        if (afterNul) {
            const char* lineEnd = findByte(at, end, lineFeed);
            const char* rest = lineEnd != nullptr ? lineEnd + 1 : end;
            out.write(at, static_cast<std::size_t>(rest - at));
            at = rest;
            afterNul = lineEnd == nullptr;
            continue;
        }
        const char* nul = findByte(at, end, '\0');
        const char* tokensEnd = nul != nullptr ? nul : end;
        // A NUL before the end closes the token text, so nothing there can be held.
        const char* held = writeExpanded(at, tokensEnd, softEnd && nul == nullptr, out);
        if (held != tokensEnd) {
            return held;
        }
        at = tokensEnd;
        afterNul = nul != nullptr;
    }
    return at;
}

void lineExpander::expandText(textInput& in, textOutput& out) {
    // Whatever ends the expansion, the second thread's lines are written
    // first, or forgotten when it ends by a throw.
    struct sharedLinesEnd {
        lineExpander& expander;
        textOutput& out;
        ~sharedLinesEnd() { expander.dropShared(); }
        void finish() { expander.finishShared(out); }
    } shared{*this, out};
    bool atLineStart = true;
    bool afterNul = false;  // no more tokens on this line
    while (!out.failed()) {
        const std::string_view text = in.buffered();
        const bool softEnd = !in.exhausted();
        const char* const begin = text.data();
        const char* const end = begin + text.size();
        const char* at = begin;
        const char* handedOut = begin;  // what in has handed out
        // Line numbers for refusals are counted from the start of this window.
        countedTo = begin;
        countedLine = in.lineNumber();
        bool directive = false;
        while (at < end) {
            if (atLineStart) {
                // Fewer than two bytes at a line start with more input to come cannot yet show
                // whether the line is a directive.
                if (end - at < 2 && softEnd) {
                    break;  // a directive or not: the next read tells
                }
                if (end - at >= 2 && at[0] == directiveMark && at[1] == directiveMark) {
                    directive = true;
                    break;
                }
            }
            const char* textEnd = nextDirective(at, end, softEnd);
            if (!atLineStart &&
                textEnd - at >= static_cast<std::ptrdiff_t>(lineSharingLimits::leastShared) &&
                findByte(textEnd - lineSharingLimits::lineEndLook, textEnd, lineFeed) != nullptr) {
                // The line begun, so that the next ones may be shared; a line
                // longer than a window is not searched for its end again
                // and again.
                if (const char* lineEnd = findByte(at, textEnd, lineFeed); lineEnd != nullptr) {
                    // The second thread's lines are written first, so the output keeps the input's
                    // order.
                    shared.finish();
                    at = writeLines(at, lineEnd + 1, false, afterNul, out);
                    atLineStart = true;
                }
            }
            if (atLineStart) {
                if (const char* linesEnd = shareLines(at, textEnd, in, handedOut, out);
                    linesEnd != at) {
                    at = linesEnd;
                    if (at == textEnd) {
                        continue;
                    }
                    if (softEnd && textEnd == end &&
                        end - at < static_cast<std::ptrdiff_t>(lineSharingLimits::heldLineRest)) {
                        break;  // the start of a line: the next read completes it
                    }
                }
            }
            shared.finish();
            const char* held = writeLines(at, textEnd, softEnd && textEnd == end, afterNul, out);
            // The test keeps held[-1] inside the window.
            if (held > begin) {
                atLineStart = held[-1] == lineFeed;
            }
            at = held;
            if (held != textEnd) {
                break;
            }
        }
        // Only what was used is skipped; a held token stays buffered and is read again after
        // readMore.
        in.skip(static_cast<std::size_t>(at - handedOut));
        countedTo = nullptr;
        if (directive || !softEnd) {
            shared.finish();
        }
        if (directive) {
            return;
        }
        if (!softEnd) {
            if (!atLineStart) {
                // A last line without a line feed is given one.
                out.write(&lineFeed, 1);
            }
            return;
        }
        in.readMore();
    }
    // Reached when the output has failed.
    shared.finish();
}

void lineExpander::expandLine(const textLine& line, textOutput& out) {
    countedTo = nullptr;  // its caller knows the line
    const char* const end = line.text + line.length;
    const char* const nul = findByte(line.text, end, '\0');
    const char* const tokensEnd = nul != nullptr ? nul : end;
    // Not softEnd: a token that touches the end of the line is complete.
    writeExpanded(line.text, tokensEnd, false, out, misses);
    // The bytes from a NUL to the end of the line are copied as they are.
    out.write(tokensEnd, static_cast<std::size_t>(end - tokensEnd));
    out.write(&lineFeed, 1);
}

std::string lineExpander::expandValue(std::string_view text) {
    countedTo = nullptr;
    std::string result;
    result.reserve(text.size() + 10);
    const char* end = text.data() + text.size();
    const scanEnd scanned =
        forEachToken(valueCache(), text.data(), text.data(), end, false, misses,
                     [&result](const char* segment, std::size_t length, const cachedValue& value) {
                         result.append(segment, length);
                         result += *value.text;
                     });
    result.append(scanned.segment, end);
    return result;
}

std::size_t lineExpander::expandedLength(std::string_view text) {
    std::size_t length = 0;
    const char* end = text.data() + text.size();
    // Measuring tells nobody: the expansion that follows does.
    refusalObserver* const told = refusals;
    // Restored on every exit, throws included, by restoreAfter below.
    refusals = nullptr;
    struct restore {
        refusalObserver*& observer;
        refusalObserver* saved;
        ~restore() { observer = saved; }
    } restoreAfter{refusals, told};
    const scanEnd scanned =
        forEachToken(valueCache(), text.data(), text.data(), end, false, nullptr,
                     [&length](const char*, std::size_t segmentLength, const cachedValue& value) {
                         length += segmentLength + value.size;
                     });
    // The text after the last expanded token is counted as it is.
    return length + static_cast<std::size_t>(end - scanned.segment);
}
