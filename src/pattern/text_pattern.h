#pragma once

#include <string>
#include <vector>

#include "pattern/match_context.h"
#include "pattern/parse_status.h"
#include "pattern/reg_exp.h"

// A pattern compiled once, then asked whether texts match it. It keeps the
// state of a match and the folded text between calls, so that a walk asking
// it of every name allocates nothing per name: one object must not be asked
// from two threads at once.
class textPattern {
public:
    explicit textPattern(const std::string& pattern);
    textPattern(const textPattern&) = delete;
    textPattern& operator=(const textPattern&) = delete;

    // False when the pattern did not compile.
    bool matches(const std::string& text) const;

private:
    std::string patternText;
    regExp compiled;
    parseStatus status;
    mutable matchContext context;
    mutable std::vector<char> folded;
};
