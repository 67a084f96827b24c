#include "tokens/keyword_suggestions.h"

#include <algorithm>

namespace {

bool isUpperLetter(char c) {
    return c >= 'A' && c <= 'Z';
}

}  // namespace

bool looksLikeKeyword(std::string_view name) {
    if (name.empty() || !(isUpperLetter(name[0]) || name[0] == '_')) {
        return false;
    }
    return std::all_of(name.begin() + 1, name.end(), [](char c) {
        return isUpperLetter(c) || (c >= '0' && c <= '9') || c == '_';
    });
}

// A band of the table of distances, limit wide on either side of its
// diagonal, row by row: a cell outside it is more than limit.
std::size_t keywordSuggestions::distance(std::string_view name, std::string_view keyword,
                                         std::size_t limit) {
    const std::size_t n = name.size();
    const std::size_t m = keyword.size();
    const std::size_t beyond = limit + 1;
    if ((n > m ? n - m : m - n) > limit) {
        return beyond;
    }
    // Only the cells of the band, and one on either side, are ever read.
    for (auto& row : rows) {
        if (row.size() < m + 2) {
            row.resize(m + 2);
        }
    }
    std::vector<std::size_t>* before = &rows[0];  // row i - 2
    std::vector<std::size_t>* previous = &rows[1];
    std::vector<std::size_t>* current = &rows[2];
    for (std::size_t j = 0; j <= std::min(m, limit); ++j) {
        (*previous)[j] = j;
    }
    (*previous)[std::min(m, limit) + 1] = beyond;
    for (std::size_t i = 1; i <= n; ++i) {
        const std::size_t low = i > limit ? i - limit : 1;
        const std::size_t high = std::min(m, i + limit);
        std::vector<std::size_t>& row = *current;
        row[low - 1] = low == 1 && i <= limit ? i : beyond;
        std::size_t rowLeast = row[low - 1];
        const char a = foldKeywordByte(name[i - 1]);
        for (std::size_t j = low; j <= high; ++j) {
            const char b = foldKeywordByte(keyword[j - 1]);
            std::size_t cell = std::min(
                {(*previous)[j] + 1, row[j - 1] + 1, (*previous)[j - 1] + (a == b ? 0 : 1)});
            if (i > 1 && j > 1 && a == foldKeywordByte(keyword[j - 2]) &&
                foldKeywordByte(name[i - 2]) == b) {
                cell = std::min(cell, (*before)[j - 2] + 1);
            }
            row[j] = std::min(cell, beyond);
            rowLeast = std::min(rowLeast, row[j]);
        }
        row[high + 1] = beyond;
        work += high - low + 1;
        if (rowLeast > limit) {
            return beyond;
        }
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return (*previous)[m];
}

const std::string& keywordSuggestions::nearest(std::string_view name, const subsTable& keywords) {
    if (name.size() > longestName) {
        return none;
    }
    if (&keywords != table || keywords.size() != keywordCount ||
        remembered.size() >= rememberedLimit) {
        remembered.clear();
        table = &keywords;
        keywordCount = keywords.size();
    }
    const auto [found, added] = remembered.try_emplace(std::string(name));
    std::string& suggestion = found->second;
    if (!added || name.empty()) {
        return suggestion;
    }
    const std::size_t limit = name.size() > 6 ? 2 : 1;
    std::size_t best = limit + 1;
    for (const auto& entry : keywords.all()) {
        if (work >= workLimit) {
            break;
        }
        const std::string& keyword = entry.first;
        if (keyword.empty()) {
            continue;
        }
        // Fewer edits than the shorter of the two has characters: "y" is
        // no misspelling of "x".
        const std::size_t shorter = std::min(name.size(), keyword.size());
        if (const std::size_t d = distance(name, keyword, std::min({limit, best - 1, shorter - 1}));
            d < best && d < shorter) {
            best = d;
            suggestion = keyword;
            // None is nearer: a name equal to a keyword would have been one.
            if (best == 1) {
                break;
            }
        }
    }
    return suggestion;
}
