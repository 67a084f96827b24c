#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "table/subs_table.h"

// Which keywords hold secrets, whose values every report hides: those that
// match one of the default patterns or a --secret glob, and those read from
// a secrets directory. A false match hides a value from the reports only.
class secretKeys {
public:
    // The text that stands for a hidden value.
    static constexpr const char* mask = "********";

    secretKeys();

    // A glob of '*' and '?', compared without regard to case.
    void addGlob(std::string glob);
    // A keyword that is secret whatever its name.
    void addKeyword(const std::string& keyword);
    bool names(std::string_view keyword) const;
    // Marks every keyword of the table that this names.
    void markIn(subsTable& table) const;
    // A line of input as a message may echo it: when its first word names a
    // secret keyword, everything after that word is masked.
    std::string maskedAfterFirstWord(std::string_view line) const;

private:
    std::vector<std::string> globs;
    std::set<std::string, keywordLess> keywords;
};

// Whether the glob ('*' any run of bytes, '?' one byte) matches the text, ASCII
// letters compared without regard to case. Time stays within the product of
// the two lengths.
bool globMatches(std::string_view glob, std::string_view text);
