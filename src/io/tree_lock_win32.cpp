#include <windows.h>

#include <string>
#include <system_error>
#include <vector>

#include "io/tree_lock_system.h"

namespace {

using attempt = treeLockSystem::attempt;

constexpr DWORD readerPlaces = MAXIMUM_WAIT_OBJECTS;

HANDLE placeMutex(const fileIdentity& tree, DWORD place) {
    const std::string name = "fillwright-tree-" + std::to_string(tree.volume) + "-" +
                             std::to_string(tree.file) + "-" + std::to_string(place);
    // Seen by every session where the account may make global objects;
    // else within its own session.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, ("Global\\" + name).c_str());
    if (mutex == nullptr) {
        mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    }
    return mutex;
}

bool acquired(DWORD result, DWORD count) {
    return (result >= WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + count) ||
           (result >= WAIT_ABANDONED_0 && result < WAIT_ABANDONED_0 + count);
}

// Named kernel objects built from the directory's volume serial and file
// index: one mutex per reader's place. A run that only looks takes any one
// of them, a run that writes takes them all at once. Mutexes are released
// by the system when a run ends however it ends.
class readerPlaceMutexes final : public treeLockSystem::systemLock {
public:
    explicit readerPlaceMutexes(const fileIdentity& tree) {
        for (DWORD place = 0; place < readerPlaces; ++place) {
            const HANDLE mutex = placeMutex(tree, place);
            if (mutex == nullptr) {
                error = GetLastError();
                return;
            }
            places.push_back(mutex);
        }
    }
    readerPlaceMutexes(const readerPlaceMutexes&) = delete;
    readerPlaceMutexes& operator=(const readerPlaceMutexes&) = delete;
    ~readerPlaceMutexes() override {
        for (HANDLE mutex : owned) {
            ReleaseMutex(mutex);
        }
        for (HANDLE mutex : places) {
            CloseHandle(mutex);
        }
    }

    attempt take(treeLockKind wanted, bool wait) override {
        if (places.size() < readerPlaces) {
            return attempt::refused;
        }
        const BOOL all = wanted == treeLockKind::exclusive;
        const DWORD result =
            WaitForMultipleObjects(readerPlaces, places.data(), all, wait ? INFINITE : 0);
        if (result == WAIT_TIMEOUT) {
            return attempt::busy;
        }
        if (!acquired(result, readerPlaces)) {
            error = GetLastError();
            return attempt::refused;
        }
        if (all) {
            owned = places;
        } else {
            const DWORD index =
                result >= WAIT_ABANDONED_0 ? result - WAIT_ABANDONED_0 : result - WAIT_OBJECT_0;
            owned.push_back(places[index]);
        }
        return attempt::taken;
    }

    std::string refusal() const override {
        return std::system_category().message(static_cast<int>(error));
    }

private:
    std::vector<HANDLE> places;
    std::vector<HANDLE> owned;
    DWORD error = 0;
};

class win32TreeLocks final : public treeLockSystem {
public:
    std::unique_ptr<systemLock> lockOf(const directory& tree) override {
        return std::make_unique<readerPlaceMutexes>(tree.identity());
    }
};

}  // namespace

treeLockSystem& platformTreeLockSystem() {
    static win32TreeLocks system;
    return system;
}
