#pragma once

#include <sstream>
#include <string>

#include "messages/message_log.h"

// Messages and notes as lines the test reads, for the code below the run's
// record.
struct testMessages {
    class lines : public messageLog {
    public:
        explicit lines(std::ostream& out) : out(out) {}
        void note(const std::string& text) override { out << text << '\n'; }

    private:
        void writeMessage(const std::string& text, messagePlace) override { out << text << '\n'; }
        std::ostream& out;
    };

    // What was written since the last call.
    std::string takeErrors() {
        std::string text = errors.str();
        errors.str("");
        return text;
    }

    std::ostringstream errors;
    lines log{errors};
};
