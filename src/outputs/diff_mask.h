#pragma once

#include <string>
#include <utility>
#include <vector>

#include "record/secret_scan.h"

// What the diff of an output must hide: the forms of the secret values its
// expansion found, or, when they were too many to keep, every changed line.
struct hiddenValues {
    std::vector<std::string> forms;
    bool everyLine = false;
};

// Hides secret values in the lines of a diff. An added or unchanged line
// shows each span that holds a secret as the mask. A removed line that fits
// the text around the secrets of an added line of its change (the old text
// of the same line) shows its spans there as the mask; one that fits none,
// in a change that adds a secret or that adds fewer lines than it removes,
// may have held an old value and is masked whole. A change without secrets
// shows in full.
class diffMask {
public:
    using line = std::pair<char, std::string>;  // '+', '-' or ' ', and the text

    diffMask(const hiddenValues& hidden, std::string mask);
    bool active() const { return everyLine || !scan.empty(); }
    // The lines of one hunk, in order, masked in place.
    void apply(std::vector<line>& lines) const;

private:
    // The lines [begin, end), every one of them added or removed.
    void applyToChange(std::vector<line>& lines, std::size_t begin, std::size_t end) const;

    secretScan scan;
    bool everyLine;
    std::string mask;
};
