#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Who may read a file by its permission bits: its owner, its group and the
// bits for each, as POSIX keeps them. Windows keeps none.
struct fileAccess {
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    unsigned mode = 0;  // the permission bits, never the set-ID or sticky bits
};

// The groups an account belongs to, its primary group among them; empty
// where the system cannot tell.
std::vector<std::uint32_t> groupsOfAccount(std::uint32_t account);
// The account files are opened and made as (the effective user).
std::uint32_t runningAccount();
// The bits the system takes from every new file's mode (the umask).
unsigned creationMask();
