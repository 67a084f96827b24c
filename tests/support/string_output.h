#pragma once

#include <memory>
#include <string>
#include <vector>

#include "outputs/output_mode.h"
#include "support/memory_source.h"

// An output whose text goes to a string, for expansions that need no file:
// it exists nowhere, so no include can be the output being written.
class stringOutput : public pendingOutput {
public:
    explicit stringOutput(std::string& text, std::size_t capacity = std::string::npos)
        : pendingOutput(std::nullopt, outputPlace{}), sink(text, capacity) {
        out = std::make_unique<textOutput>(sink, buffer);
    }
    // The text output goes before the sink and buffer it writes to.
    ~stringOutput() override { out.reset(); }
    stringOutput(const stringOutput&) = delete;
    stringOutput& operator=(const stringOutput&) = delete;

    bool commit() override { return out->flush(); }
    void abandon() override {}

private:
    stringSink sink;
    std::vector<char> buffer;
};
