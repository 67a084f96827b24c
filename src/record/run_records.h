#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "messages/message_place.h"
#include "record/output_verdict.h"

// What the JSON end keeps of a run for its document: a template until it
// ends, the rest until the run ends. Each text is kept cut to the report's
// limits (jsonReport), with its whole length, so that memory stays bounded
// whatever the run meets.
struct runRecords {
    // A text as the report keeps it: its first bytes, and how long it was.
    struct cutText {
        std::string kept;
        std::size_t bytes = 0;  // of the whole text
        bool isCut() const { return bytes > kept.size(); }
    };
    struct loggedMessage {
        cutText text;  // as printed, without the last line end
        messagePlace place;
    };
    // Messages, up to a budget; how many more there were.
    struct messageList {
        std::vector<loggedMessage> kept;
        std::size_t keptBytes = 0;
        std::size_t leftOut = 0;
    };
    struct templateRecord {
        std::string templatePath;
        std::string output;
        std::optional<outputVerdict> verdict;
        messageList messages;
        cutText diff;
    };
    struct tableEntry {
        std::string keyword;
        cutText value;
        std::string source;
        messagePlace place;   // of a keyword directive
        bool secret = false;  // the value is shown as a mask
    };

    // The template being walked, until it ends and is written out.
    std::optional<templateRecord> current;
    // Messages tied to no template.
    messageList messages;
    std::vector<tableEntry> table;
    std::size_t tableBytes = 0;
    std::size_t tableLeftOut = 0;
    struct commandRecord {
        std::string command;
        std::vector<std::string> outputs;
        std::optional<int> exitStatus;  // none when it did not run
    };
    std::vector<commandRecord> commands;
    // Event reports, which are no messages.
    messageList notes;
};
