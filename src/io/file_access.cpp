/*
 * Forwards each question about accounts, groups and the creation mask to activeFileSystem(), which
 * answers it.
 */
#include "io/file_access.h"

#include "io/file_system.h"

std::vector<std::uint32_t> groupsOfAccount(std::uint32_t account) {
    return activeFileSystem().groupsOf(account);
}

std::uint32_t runningAccount() {
    return activeFileSystem().runningAccount();
}

unsigned creationMask() {
    return activeFileSystem().creationMask();
}
