#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "messages/message_log.h"

class secretKeys;

// A byte of a keyword as keywords compare: ASCII letters in lower case.
inline char foldKeywordByte(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// The order of keywords: ASCII letters compare without regard to case;
// differing bytes compare as signed 8-bit values after folding.
struct keywordLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

// The run's table of substitutions. Copies are deep.
class subsTable {
public:
    using entries = std::map<std::string, std::string, keywordLess>;

    // The value of the equivalent keyword, or null.
    const std::string* find(const std::string& keyword) const;
    // Never inserts; a missing keyword gives one shared empty text.
    const std::string& valueOrEmpty(const std::string& keyword) const;
    // Inserts an empty value when the keyword is missing.
    std::string& entry(const std::string& keyword);
    void assign(const std::string& keyword, const std::string& value);
    // Inserts only when missing; the entry's value after the call.
    std::string setIfAbsent(const std::string& keyword, const std::string& value);

    std::size_t size() const { return table.size(); }
    const entries& all() const { return table; }

    // A secret keyword's value is hidden in every report; the mark stays
    // with the keyword whatever values it is given later.
    void markSecret(const std::string& keyword) { secrets.insert(keyword); }
    bool isSecret(const std::string& keyword) const {
        return !secrets.empty() && secrets.count(keyword) > 0;
    }
    bool hasSecrets() const { return !secrets.empty(); }

private:
    entries table;
    std::set<std::string, keywordLess> secrets;
};

// Told the keyword and line number (from 1) of every line applied.
using appliedLine = std::function<void(const std::string& keyword, std::size_t lineNumber)>;

// The substitutions file's name that stands for standard input.
constexpr const char* standardInputName = "-";

// How far a substitutions file was read.
struct substitutionsReading {
    bool opened = false;
    // The system's reason why reading stopped before the end; empty when
    // the file was read to its end.
    std::string failure;
};

// Applies the keyword=value lines of a substitutions file (of standard input
// for "-"); not opened, with nothing added and no message, when the file
// cannot be opened. The lines before a read error stay applied. With
// namePlaces, a rejected line's message says which file and line it is. A
// rejected line whose first word names a secret keyword (of secrets, or by
// the default patterns when null) is shown with the rest masked.
substitutionsReading readSubstitutions(subsTable& table, const std::string& path, messageLog& log,
                                       const appliedLine& applied = nullptr,
                                       bool namePlaces = false,
                                       const secretKeys* secrets = nullptr);
