#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "table/subs_table.h"

// Whether a name is written as keywords are in upper case: a letter or "_",
// then upper-case letters, digits and "_".
bool looksLikeKeyword(std::string_view name);

// Finds the keyword a name that missed was probably meant to be: one within
// one edit of it (two for names longer than six characters), where an edit
// inserts, deletes or changes a character or swaps two neighbours, and
// letters compare without regard to case, and fewer edits than the shorter
// of the two has characters. Only names that missed are
// looked up, each once per set of keywords; the work of all lookups is
// bounded, after which none is found.
class keywordSuggestions {
public:
    // The nearest keyword, the first in the table's order among the
    // nearest; empty for none.
    const std::string& nearest(std::string_view name, const subsTable& table);

    // Comparisons of one character with another that all lookups together
    // may make.
    static constexpr std::uint64_t workLimit = 50'000'000;
    // Names remembered at once; more start the memory afresh.
    static constexpr std::size_t rememberedLimit = 4096;
    // A longer name is taken for no misspelling, and not remembered.
    static constexpr std::size_t longestName = 128;

private:
    // The distance of name from keyword, or limit + 1 when it is more.
    std::size_t distance(std::string_view name, std::string_view keyword, std::size_t limit);

    std::unordered_map<std::string, std::string> remembered;
    const std::string none;
    // The table the remembered names were looked up in, told by its place
    // and its count of keywords: keywords are only ever added.
    const subsTable* table = nullptr;
    std::size_t keywordCount = 0;
    std::uint64_t work = 0;
    std::vector<std::size_t> rows[3];
};
