#pragma once

#include <optional>
#include <string>
#include <vector>

#include "messages/message_place.h"
#include "record/output_verdict.h"

// What the JSON end keeps of a run for its document.
struct runRecords {
    struct loggedMessage {
        std::string text;  // as printed, without the last line end
        messagePlace place;
    };
    struct templateRecord {
        std::string templatePath;
        std::string output;
        std::optional<outputVerdict> verdict;
        std::vector<loggedMessage> messages;
        std::string diff;
    };
    struct tableEntry {
        std::string keyword;
        std::string value;
        std::string source;
        messagePlace place;   // of a keyword directive
        bool secret = false;  // the value is shown as a mask
    };

    std::vector<templateRecord> templates;
    // Messages tied to no template.
    std::vector<loggedMessage> messages;
    std::vector<tableEntry> table;
    // Event reports, which are no messages.
    std::vector<std::string> notes;
};
