#include "pattern/text_pattern.h"

#include <cstring>

#include "pattern/folded_copy.h"

textPattern::textPattern(const std::string& pattern)
    : patternText(pattern), status(compiled.compile(patternText.c_str())) {}

bool textPattern::matches(const std::string& text) const {
    if (status != parseOk) {
        return false;
    }
    // A NUL ends the text, as it ends a name.
    const std::size_t length = std::strlen(text.c_str());
    // Within the capacity the longest text so far left.
    folded.resize(length + 1);
    throwOnCopyFailure(copyFolded(folded.data(), folded.size(), text.c_str()));
    return compiled.matchFolded(folded.data(), length, context);
}
