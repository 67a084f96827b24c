#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "io/tree_lock_system.h"

// Every tree lock answered at once, one way: taken, as for a tree in memory,
// or refused with the system's reason, as over a network share that has no
// locks.
class answeredLocks final : public treeLockSystem {
public:
    explicit answeredLocks(attempt answer = attempt::taken, std::string refusal = {})
        : previous(selectTreeLockSystem(this)), answer(answer), refusal(std::move(refusal)) {}
    answeredLocks(const answeredLocks&) = delete;
    answeredLocks& operator=(const answeredLocks&) = delete;
    ~answeredLocks() override { selectTreeLockSystem(previous); }

    bool identitiesAbove(const directory&, std::vector<fileIdentity>&, std::string&) override {
        return true;
    }
    std::unique_ptr<systemLock> lockOf(const fileIdentity&) override {
        return std::make_unique<answeredLock>(answer, refusal);
    }

private:
    struct answeredLock final : systemLock {
        answeredLock(attempt answer, std::string refusal)
            : answer(answer), reason(std::move(refusal)) {}
        attempt take(treeLockKind, bool) override { return answer; }
        std::string refusal() const override { return reason; }
        attempt answer;
        std::string reason;
    };
    treeLockSystem* previous;
    attempt answer;
    std::string refusal;
};
