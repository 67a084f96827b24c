/*
 * Builds the report text in pieces and keeps the records within their limits. opening, each
 * templateEntry and then closing are joined in that order into one JSON document. nlohmann's
 * ordered_json dumps each object with a two-space indent, and indented shifts that dump to its
 * depth in the whole. Message lists are written entry by entry by listOf. Every text goes through
 * putText, which replaces bytes that are not UTF-8 and adds their Base64. append and the two add
 * overloads cut texts and count the entries left out.
 */
#include "record/json_report.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace jsonReport {

namespace {

using json = nlohmann::ordered_json;

// Stands for a template's messages while its entry is made, which are put in
// one at a time.
const std::string messagesMark = "\x01messages\x01";
const std::string quotedMark = "\"\\u0001messages\\u0001\"";

// A dumped JSON text with each line after the first indented: line feeds
// inside its strings are escaped, so every line feed is one of the dump's.
std::string indented(const std::string& text, const std::string& indent) {
    // Example: "{\n  "a": 1\n}" with indent "    " becomes "{\n      "a": 1\n    }", lining the
    // braces up with the text the dump follows.
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        result.push_back(c);
        if (c == '\n') {
            result += indent;
        }
    }
    return result;
}

// The length of the valid UTF-8 sequence at text[at], or 0.
std::size_t sequenceAt(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // The lead byte gives the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three, 11110xxx
    // four; a continuation byte, or 0xf8 and above, gives 0. at must be below text.size().
    const unsigned char lead = byte(at);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xe  ? 3
                         : (lead >> 3) == 0x1e ? 4
                                               : 0;
    if (length == 0 || at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) {
            return 0;
        }
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    const unsigned second = byte(at + (length > 1 ? 1 : 0));
    // Example: 0xc0 0x80 is overlong and gives 0; so does the surrogate 0xed 0xa0 0x80, and 0xf4
    // 0x90 0x80 0x80, which is past U+10FFFF.
    const bool overlong = (length == 2 && lead < 0xc2) ||
                          (length == 3 && lead == 0xe0 && second < 0xa0) ||
                          (length == 4 && lead == 0xf0 && second < 0x90);
    const bool surrogate = length == 3 && lead == 0xed && second >= 0xa0;
    const bool tooLarge = length == 4 && (lead > 0xf4 || (lead == 0xf4 && second >= 0x90));
    return overlong || surrogate || tooLarge ? 0 : length;
}

std::string base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
        std::uint32_t group = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            // The last group's missing bytes are zeros. Example: "M" (0x4D) gives group 0x4D0000,
            // then digits 19 and 16, then two pads: "TQ==".
            group = (group << 8) | (i < count ? static_cast<unsigned char>(bytes[at + i]) : 0u);
        }
        for (std::size_t i = 0; i < 4; ++i) {
            text.push_back(i <= count ? digits[(group >> (18 - 6 * i)) & 63] : '=');
        }
    }
    return text;
}

// Sets object[name] to the text, keeping bytes that are not UTF-8.
void putText(json& object, const std::string& name, const std::string& text) {
    std::string shown;
    bool valid = true;
    for (std::size_t at = 0; at < text.size();) {
        // Each byte that starts no valid sequence becomes one U+FFFD, and the scan moves on by a
        // single byte. So "a" followed by 0xff shows as "a" and U+FFFD, and the Base64 member
        // holds both bytes.
        const std::size_t length = sequenceAt(text, at);
        if (length == 0) {
            shown += "\xef\xbf\xbd";
            valid = false;
            ++at;
        } else {
            shown.append(text, at, length);
            at += length;
        }
    }
    object[name] = shown;
    if (!valid) {
        object[name + "Base64"] = base64(text);
    }
}

// Sets object[name] to a cut text, and name + "Cut" to its whole length
// where it was cut.
void putCutText(json& object, const std::string& name, const runRecords::cutText& text) {
    putText(object, name, text.kept);
    if (text.isCut()) {
        object[name + "Cut"] = text.bytes;
    }
}

void putPlace(json& object, const messagePlace& place) {
    // An empty file or a line of 0 means no place, and that member is left out.
    if (!place.file.empty()) {
        putText(object, "file", place.file);
    }
    if (place.line != 0) {
        object["line"] = place.line;
    }
}

// A list's entries one at a time, so that no tree of the whole list is
// built; indented to sit at depth levels.
std::string listOf(const runRecords::messageList& list, int depth) {
    const std::string indent(static_cast<std::size_t>(2 * depth), ' ');
    if (list.kept.empty()) {
        return "[]";
    }
    // While text is "[" alone no entry has been written yet, so only later entries get a comma.
    // Each entry's dump is indented two spaces more than the brackets.
    std::string text = "[";
    for (const auto& message : list.kept) {
        json entry = json::object();
        putCutText(entry, "text", message.text);
        putPlace(entry, message.place);
        text += text.size() > 1 ? ",\n" : "\n";
        text += indent + "  " + indented(entry.dump(2), indent + "  ");
    }
    return text + "\n" + indent + "]";
}

}  // namespace

void append(runRecords::cutText& to, std::string_view text, std::size_t limit) {
    // bytes always grows by the whole text. Once a text is cut nothing more is kept, so kept stays
    // a prefix of the whole and never exceeds limit.
    const bool wasCut = to.isCut();
    to.bytes += text.size();
    if (wasCut || to.kept.size() + text.size() <= limit) {
        if (!wasCut) {
            to.kept.append(text);
        }
        return;
    }
    // Cut where no UTF-8 sequence is split.
    std::size_t room = limit - to.kept.size();
    for (int back = 0;
         back < 3 && room > 0 && (static_cast<unsigned char>(text[room]) & 0xc0) == 0x80; ++back) {
        --room;
    }
    to.kept.append(text.substr(0, room));
}

void add(runRecords::messageList& list, std::string_view text, messagePlace place) {
    // Only the kept part of the text is counted: a 100-byte message from file "a.tpl" costs 100 +
    // 5 + 64 = 169. Each message is checked on its own, so a short one may still fit after a long
    // one was left out.
    const std::size_t cost = std::min(text.size(), textLimit) + place.file.size() + entryCost;
    if (list.keptBytes + cost > listBudget) {
        ++list.leftOut;
        return;
    }
    list.keptBytes += cost;
    runRecords::loggedMessage message{{}, std::move(place)};
    append(message.text, text, textLimit);
    list.kept.push_back(std::move(message));
}

void add(runRecords& records, const std::string& keyword, std::string_view value,
         const std::string& source, messagePlace place, bool secret) {
    const std::size_t cost = keyword.size() + std::min(value.size(), valueLimit) + source.size() +
                             place.file.size() + entryCost;
    if (records.tableBytes + cost > tableBudget) {
        ++records.tableLeftOut;
        return;
    }
    records.tableBytes += cost;
    runRecords::tableEntry entry{keyword, {}, source, std::move(place), secret};
    append(entry.value, value, valueLimit);
    records.table.push_back(std::move(entry));
}

std::string opening() {
    // Leaves the templates array open for the entries and for closing.
    return "{\n  \"format\": " + std::to_string(formatVersion) + ",\n  \"templates\": [";
}

std::string templateEntry(const runRecords::templateRecord& record, bool first) {
    json entry = json::object();
    putText(entry, "template", record.templatePath);
    putText(entry, "output", record.output);
    // A template that got no verdict is reported as failed.
    entry["verdict"] = verdictWord(record.verdict.value_or(outputVerdict::failed));
    // The mark holds the place of messages among the members, which ordered_json keeps in
    // insertion order. After the dump it is replaced by the list, indented for depth 3.
    entry["messages"] = messagesMark;
    if (record.messages.leftOut > 0) {
        entry["messagesCut"] = record.messages.leftOut;
    }
    if (record.diff.bytes > 0) {
        putCutText(entry, "diff", record.diff);
    }
    std::string text = indented(entry.dump(2), "    ");
    text.replace(text.find(quotedMark), quotedMark.size(), listOf(record.messages, 3));
    return (first ? "\n    " : ",\n    ") + text;
}

std::string closing(const runRecords& records, int exitStatus) {
    // Closes the templates array. messages is always present, as "[]" when empty, while notes,
    // commands and table are left out when they have no entry.
    std::string text = "\n  ],\n  \"messages\": " + listOf(records.messages, 1);
    if (records.messages.leftOut > 0) {
        text += ",\n  \"messagesCut\": " + std::to_string(records.messages.leftOut);
    }
    if (!records.notes.kept.empty()) {
        text += ",\n  \"notes\": " + listOf(records.notes, 1);
    }
    if (records.notes.leftOut > 0) {
        text += ",\n  \"notesCut\": " + std::to_string(records.notes.leftOut);
    }
    if (!records.commands.empty()) {
        json commands = json::array();
        for (const auto& ran : records.commands) {
            json entry = json::object();
            putText(entry, "command", ran.command);
            json outputs = json::array();
            for (const std::string& output : ran.outputs) {
                json path = json::object();
                putText(path, "path", output);
                outputs.push_back(std::move(path));
            }
            entry["outputs"] = std::move(outputs);
            if (ran.exitStatus) {
                entry["exitStatus"] = *ran.exitStatus;
            }
            commands.push_back(std::move(entry));
        }
        text += ",\n  \"commands\": " + indented(commands.dump(2), "  ");
    }
    if (!records.table.empty()) {
        json table = json::array();
        for (const auto& row : records.table) {
            json entry = json::object();
            putText(entry, "keyword", row.keyword);
            putCutText(entry, "value", row.value);
            if (row.secret) {
                entry["secret"] = true;
            }
            putText(entry, "source", row.source);
            putPlace(entry, row.place);
            table.push_back(std::move(entry));
        }
        text += ",\n  \"table\": " + indented(table.dump(2), "  ");
    }
    if (records.tableLeftOut > 0) {
        text += ",\n  \"tableCut\": " + std::to_string(records.tableLeftOut);
    }
    return text + ",\n  \"exitStatus\": " + std::to_string(exitStatus) + "\n}\n";
}

}  // namespace jsonReport
