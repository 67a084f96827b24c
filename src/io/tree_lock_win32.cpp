#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "io/final_path_win32.h"
#include "io/tree_lock_system.h"

namespace {

using attempt = treeLockSystem::attempt;

constexpr DWORD readerPlaces = MAXIMUM_WAIT_OBJECTS;

// Parents looked at, at most.
constexpr int deepestAncestor = 4096;

std::string systemWords(DWORD error) {
    return std::system_category().message(static_cast<int>(error));
}

// The account the run is, and a security descriptor that lets only it and
// the Administrators at an object: another account can neither take a lock
// nor hold it.
class runAccount {
public:
    runAccount() {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
            error = GetLastError();
            return;
        }
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user.resize(size);
        const bool known =
            size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
        error = known ? 0 : GetLastError();
        CloseHandle(token);
        wchar_t* text = nullptr;
        if (!known || !ConvertSidToStringSidW(sid(), &text)) {
            error = error != 0 ? error : GetLastError();
            return;
        }
        // Owned by the account itself, whatever owner the system would choose
        // (none at all, under some), so that a later run can tell its own.
        const std::wstring self(text);
        const std::wstring rules = L"O:" + self + L"D:P(A;;GA;;;" + self + L")(A;;GA;;;BA)";
        LocalFree(text);
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(rules.c_str(), SDDL_REVISION_1,
                                                                  &descriptor, nullptr)) {
            error = GetLastError();
            descriptor = nullptr;
        }
    }
    runAccount(const runAccount&) = delete;
    runAccount& operator=(const runAccount&) = delete;
    ~runAccount() {
        if (descriptor != nullptr) {
            LocalFree(descriptor);
        }
    }

    PSID sid() const { return reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid; }
    bool ready() const { return descriptor != nullptr; }
    // Whether an owner of an object is one that this run trusts with its lock.
    bool trusts(PSID owner) const {
        return EqualSid(owner, sid()) || IsWellKnownSid(owner, WinBuiltinAdministratorsSid) ||
               IsWellKnownSid(owner, WinLocalSystemSid);
    }

    std::vector<BYTE> user;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD error = 0;
};

const runAccount& theRunAccount() {
    static const runAccount account;
    return account;
}

// Whether an object that existed before the run asked for it was made by an
// account the run trusts; one made by another could be held by it.
bool madeByTrusted(HANDLE object, const runAccount& account) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR described = nullptr;
    if (GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &described) != ERROR_SUCCESS) {
        return false;
    }
    const bool trusted = owner != nullptr && account.trusts(owner);
    LocalFree(described);
    return trusted;
}

// One of a directory's reader places, made where every session sees it if
// the account may make global objects, else within its own session. Null,
// with the reason, when it cannot be had or another account made it.
HANDLE placeMutex(const fileIdentity& locked, DWORD place, std::string& problem) {
    const runAccount& account = theRunAccount();
    if (!account.ready()) {
        problem = systemWords(account.error);
        return nullptr;
    }
    wchar_t name[80];
    std::swprintf(name, sizeof name / sizeof name[0], L"fillwright-tree-%llx-%llx-%lu",
                  static_cast<unsigned long long>(locked.volume),
                  static_cast<unsigned long long>(locked.file), static_cast<unsigned long>(place));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, account.descriptor, FALSE};
    HANDLE mutex = CreateMutexW(&attributes, FALSE, (L"Global\\" + std::wstring(name)).c_str());
    if (mutex == nullptr) {
        mutex = CreateMutexW(&attributes, FALSE, name);
    }
    if (mutex == nullptr) {
        problem = systemWords(GetLastError());
        return nullptr;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS && !madeByTrusted(mutex, account)) {
        CloseHandle(mutex);
        problem = "its lock object was made by another account";
        return nullptr;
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
    explicit readerPlaceMutexes(const fileIdentity& locked) {
        for (DWORD place = 0; place < readerPlaces; ++place) {
            const HANDLE mutex = placeMutex(locked, place, problem);
            if (mutex == nullptr) {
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
            problem = systemWords(GetLastError());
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

    std::string refusal() const override { return problem; }

private:
    std::vector<HANDLE> places;
    std::vector<HANDLE> owned;
    std::string problem;
};

class win32TreeLocks final : public treeLockSystem {
public:
    // Windows opens no ".." relative to a handle: the directory's final
    // path is cut a name at a time, and each directory on the way is known
    // by its identity. A level that cannot be opened (the server part of a
    // share's path) is passed over.
    bool identitiesAbove(const directory& tree, std::vector<fileIdentity>& above,
                         std::string& refusal) override {
        above.clear();
        const HANDLE handle = reinterpret_cast<HANDLE>(tree.native());
        const std::optional<std::wstring> finalPath = finalPathOf(handle);
        if (!finalPath) {
            refusal = "cannot identify the directories above it: " + systemWords(GetLastError());
            return false;
        }
        std::wstring reached = *finalPath;
        for (int level = 0; level < deepestAncestor; ++level) {
            const std::size_t cut = reached.find_last_of(L'\\');
            if (cut == std::wstring::npos || cut == 0 || cut + 1 == reached.size()) {
                break;
            }
            // A drive's root keeps its separator: "\\?\C:\".
            reached.erase(reached[cut - 1] == L':' ? cut + 1 : cut);
            const HANDLE opened =
                CreateFileW(reached.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            if (opened == INVALID_HANDLE_VALUE) {
                continue;
            }
            BY_HANDLE_FILE_INFORMATION information{};
            if (GetFileInformationByHandle(opened, &information)) {
                above.push_back({information.dwVolumeSerialNumber,
                                 (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                                     information.nFileIndexLow});
            }
            CloseHandle(opened);
        }
        std::reverse(above.begin(), above.end());
        return true;
    }

    std::unique_ptr<systemLock> lockOf(const fileIdentity& locked) override {
        return std::make_unique<readerPlaceMutexes>(locked);
    }
};

}  // namespace

treeLockSystem& platformTreeLockSystem() {
    static win32TreeLocks system;
    return system;
}
