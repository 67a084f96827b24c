#include "pattern/glob_match.h"

#include <algorithm>
#include <vector>

// The glob is read as a list of steps and matched by keeping the set of
// steps that the path so far may have reached: no backtracking, so no input
// can make it take long.

namespace {

struct globStep {
    enum class kind { byte, anyByte, inName, acrossNames, wholeDirectories };
    kind type;
    char byte;
    // A star may match nothing: the step after it is reached as well.
    bool mayBeEmpty() const {
        return type == kind::inName || type == kind::acrossNames || type == kind::wholeDirectories;
    }
};

std::vector<globStep> stepsOf(std::string_view glob) {
    std::vector<globStep> steps;
    for (std::size_t at = 0; at < glob.size(); ++at) {
        if (glob[at] == '?') {
            steps.push_back({globStep::kind::anyByte, 0});
        } else if (glob[at] != '*') {
            steps.push_back({globStep::kind::byte, glob[at]});
        } else if (at + 1 < glob.size() && glob[at + 1] == '*') {
            const bool directories = at + 2 < glob.size() && glob[at + 2] == '/';
            steps.push_back(
                {directories ? globStep::kind::wholeDirectories : globStep::kind::acrossNames, 0});
            at += directories ? 2 : 1;
        } else {
            steps.push_back({globStep::kind::inName, 0});
        }
    }
    return steps;
}

// Adds the steps reached from those in reached without taking a byte.
void closeOver(const std::vector<globStep>& steps, std::vector<char>& reached) {
    for (std::size_t step = 0; step < steps.size(); ++step) {
        if (reached[step] && steps[step].mayBeEmpty()) {
            reached[step + 1] = 1;
        }
    }
}

}  // namespace

bool globMatches(std::string_view glob, std::string_view path) {
    const std::vector<globStep> steps = stepsOf(glob);
    // reached: the step may begin at the next byte; within: a "**/" step has
    // taken bytes of its directories and ends only at a '/'.
    std::vector<char> reached(steps.size() + 1, 0);
    std::vector<char> within(steps.size() + 1, 0);
    std::vector<char> next(steps.size() + 1, 0);
    std::vector<char> nextWithin(steps.size() + 1, 0);
    reached[0] = 1;
    closeOver(steps, reached);
    for (const char c : path) {
        std::fill(next.begin(), next.end(), 0);
        std::fill(nextWithin.begin(), nextWithin.end(), 0);
        for (std::size_t step = 0; step < steps.size(); ++step) {
            const globStep& at = steps[step];
            if (within[step] || (reached[step] && at.type == globStep::kind::wholeDirectories)) {
                nextWithin[step] = 1;
                next[step + 1] |= static_cast<char>(c == '/');
                continue;
            }
            if (!reached[step]) {
                continue;
            }
            switch (at.type) {
                case globStep::kind::byte:
                    next[step + 1] |= static_cast<char>(c == at.byte);
                    break;
                case globStep::kind::anyByte:
                    next[step + 1] |= static_cast<char>(c != '/');
                    break;
                case globStep::kind::inName:
                    next[step] |= static_cast<char>(c != '/');
                    break;
                case globStep::kind::acrossNames:
                    next[step] = 1;
                    break;
                case globStep::kind::wholeDirectories:
                    break;
            }
        }
        reached.swap(next);
        within.swap(nextWithin);
        closeOver(steps, reached);
    }
    return reached[steps.size()] != 0;
}
