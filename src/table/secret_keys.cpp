#include "table/secret_keys.h"

namespace {

// Where a first word ends: the separators a mistyped keyword=value line may
// hold in place of its '='.
bool endsWord(char c) {
    return c == '=' || c == ':' || c == ' ' || c == '\t';
}

}  // namespace

bool globMatches(std::string_view glob, std::string_view text) {
    // On a mismatch the last '*' takes one more byte; no earlier '*' needs
    // to, as any text the later one could skip it may skip as well.
    std::size_t g = 0;
    std::size_t t = 0;
    std::size_t star = std::string_view::npos;
    std::size_t starText = 0;
    while (t < text.size()) {
        if (g < glob.size() && glob[g] == '*') {
            star = g++;
            starText = t;
        } else if (g < glob.size() &&
                   (glob[g] == '?' || foldKeywordByte(glob[g]) == foldKeywordByte(text[t]))) {
            ++g;
            ++t;
        } else if (star != std::string_view::npos) {
            g = star + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (g < glob.size() && glob[g] == '*') {
        ++g;
    }
    return g == glob.size();
}

secretKeys::secretKeys()
    : globs{"*PASSWORD*",    "*PASSWD*",  "*SECRET*",    "*TOKEN*",
            "*PRIVATE_KEY*", "*API_KEY*", "*CREDENTIAL*"} {}

void secretKeys::addGlob(std::string glob) {
    globs.push_back(std::move(glob));
}

void secretKeys::addKeyword(const std::string& keyword) {
    keywords.insert(keyword);
}

bool secretKeys::names(std::string_view keyword) const {
    if (!keywords.empty() && keywords.count(std::string(keyword)) > 0) {
        return true;
    }
    for (const std::string& glob : globs) {
        if (globMatches(glob, keyword)) {
            return true;
        }
    }
    return false;
}

void secretKeys::markIn(subsTable& table) const {
    for (const auto& entry : table.all()) {
        if (names(entry.first)) {
            table.markSecret(entry.first);
        }
    }
}

std::string secretKeys::maskedAfterFirstWord(std::string_view line) const {
    std::size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) {
        ++start;
    }
    std::size_t end = start;
    while (end < line.size() && !endsWord(line[end])) {
        ++end;
    }
    if (end == line.size() || !names(line.substr(start, end - start))) {
        return std::string(line);
    }
    return std::string(line.substr(0, end)) + ' ' + mask;
}
