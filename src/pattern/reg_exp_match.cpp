/*
 * Runs a compiled program against a text. match folds a copy of the text; matchFolded resets the
 * context, runs the backtracking machine over it and clears groups left half-open. The context's
 * groups and slots are resized to this program's counts on every call, so one context can serve
 * several programs.
 */
#include <cstring>

#include "pattern/backtrack_machine.h"
#include "pattern/folded_copy.h"
#include "pattern/reg_exp.h"

namespace {

bool prepare(matchContext& context, int groupCount, int slotCount) {
    // Negative counts throw, while false means only that the arrays could not be sized.
    if (groupCount < 0 || slotCount < 0) {
        throw CAtlException(E_INVALIDARG);
    }
    context.depth = 0;
    context.groupCount = groupCount;
    if (!context.groups.setCount(static_cast<std::size_t>(groupCount)) ||
        !context.slots.setCount(static_cast<std::size_t>(slotCount))) {
        return false;
    }
    // Groups start as none/none, slots as 0 and depth as 0, so nothing from an earlier match
    // survives.
    for (int g = 0; g < groupCount; ++g) {
        context.groups.at(g) = {matchContext::none, matchContext::none};
    }
    for (int s = 0; s < slotCount; ++s) {
        context.slots.at(s) = 0;
    }
    return true;
}

// Only finished groups have a span to show; the rest read as never matched.
void clearUnfinishedGroups(matchContext& context) {
    for (int g = 0; g < context.groupCount; ++g) {
        matchContext::groupSpan& span = context.groups.at(g);
        // A group with a start but no end reads as never matched.
        if (span.start == matchContext::none || span.end == matchContext::none) {
            span = {matchContext::none, matchContext::none};
        }
    }
}

}  // namespace

bool regExp::match(const char* text, matchContext& context) const {
    // A null text matches nothing and leaves context untouched.
    if (text == nullptr) {
        return false;
    }
    const std::size_t length = std::strlen(text);
    const std::unique_ptr<char[]> folded = foldedCopy(text, length);
    // When foldedCopy gives nullptr, no match is tried.
    return folded != nullptr && matchFolded(folded.get(), length, context);
}

bool regExp::matchFolded(const char* folded, std::size_t length, matchContext& context) const {
    if (!prepare(context, groupCount, slotCount)) {
        return false;
    }
    backtrackMachine machine(program, folded, static_cast<matchContext::word>(length), context);
    bool matched = machine.run();
    // Runs after a failed match as well as a successful one.
    clearUnfinishedGroups(context);
    return matched;
}
