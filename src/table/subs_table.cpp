/*
 * Orders keywords with ASCII letters folded to lower case and gives find, insert and assign over a
 * map using that order.
 */
#include "table/subs_table.h"

#include <algorithm>

bool keywordLess::operator()(const std::string& a, const std::string& b) const {
    const std::size_t shorter = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < shorter; ++i) {
        if (a[i] == b[i]) {
            continue;
        }
        // Signed, so bytes from 0x80 up sort before every ASCII byte.
        auto foldedA = static_cast<signed char>(foldKeywordByte(a[i]));
        auto foldedB = static_cast<signed char>(foldKeywordByte(b[i]));
        if (foldedA != foldedB) {
            return foldedA < foldedB;
        }
    }
    // Equal after folding up to the shorter length: "Key" and "kEY" are equivalent, and "key"
    // sorts before "key_".
    return a.size() < b.size();
}

const std::string* subsTable::find(const std::string& keyword) const {
    auto found = table.find(keyword);
    return found == table.end() ? nullptr : &found->second;
}

const std::string& subsTable::valueOrEmpty(const std::string& keyword) const {
    static const std::string empty;
    const std::string* value = find(keyword);
    return value ? *value : empty;
}

std::string& subsTable::entry(const std::string& keyword) {
    return table[keyword];
}

void subsTable::assign(const std::string& keyword, const std::string& value) {
    entry(keyword) = value;
}

std::string subsTable::setIfAbsent(const std::string& keyword, const std::string& value) {
    // An existing value is left as it is and returned as a copy.
    return table.try_emplace(keyword, value).first->second;
}
