#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "messages/message_place.h"
#include "record/run_records.h"

// The records of a run as one JSON document, for the programs that drive a
// run (format in docs/report.schema.json), written in pieces as the run goes:
// the opening, each template as it ends, and the rest at the end. Texts that
// are not valid UTF-8 keep their bytes: the string shows each byte that is
// not as U+FFFD, and a member of the same name with "Base64" after it holds
// the bytes themselves. A text over its limit is cut, and a member of its
// name with "Cut" after it holds its whole length in bytes.
namespace jsonReport {

constexpr int formatVersion = 1;

// What the report keeps: a diff, a value of the table and a message or
// note each up to their limit; the messages of one template (or of none),
// the notes and the table each up to a budget, counting 64 bytes for each
// entry beside its texts. Past a budget, entries are counted, not kept.
constexpr std::size_t diffLimit = 64 * 1024;
constexpr std::size_t valueLimit = 4 * 1024;
constexpr std::size_t textLimit = 4 * 1024;
constexpr std::size_t listBudget = 1024 * 1024;
constexpr std::size_t tableBudget = 8 * 1024 * 1024;
constexpr std::size_t entryCost = 64;

// Appends text to a cut text of that limit.
void append(runRecords::cutText& to, std::string_view text, std::size_t limit);
// Adds a message to a list within its budget.
void add(runRecords::messageList& list, std::string_view text, messagePlace place);
// Adds a table entry within the table's budget.
void add(runRecords& records, const std::string& keyword, std::string_view value,
         const std::string& source, messagePlace place, bool secret);

// The document up to its first template.
std::string opening();
// A template's entry, after first or not.
std::string templateEntry(const runRecords::templateRecord& record, bool first);
// The rest of the document, after its last template.
std::string closing(const runRecords& records, int exitStatus);

}  // namespace jsonReport
