#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "messages/message_place.h"

// Where the code that reads the input and walks the tree says what it met:
// messages, which count towards the exit status, and notes, which do not.
// The run's record is one; where the lines go is its own affair.
class messageLog {
public:
    messageLog(const messageLog&) = delete;
    messageLog& operator=(const messageLog&) = delete;
    virtual ~messageLog() = default;

    // A message of several lines counts once.
    void message(const std::string& text, messagePlace place = {}) {
        writeMessage(text, std::move(place));
        ++messagesWritten;
    }
    // A line that is no message: it does not count.
    virtual void note(const std::string& text) = 0;

    std::size_t messageCount() const { return messagesWritten; }

protected:
    messageLog() = default;

private:
    virtual void writeMessage(const std::string& text, messagePlace place) = 0;

    std::size_t messagesWritten = 0;
};
