#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#include <winioctl.h>
#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "io/file_system.h"
#include "io/final_path_win32.h"
#include "io/paths.h"
#include "io/text_file.h"
#include "io/utf8_win32.h"

const char pathSeparators[] = "\\/";
const bool textLineEndsAreCrLf = true;
const bool lineEndCarriageReturnsKept = false;
const bool namesAsWindowsKeepsThem = true;
const bool parentsBySpelling = true;

namespace {

// The status codes looked at; ntstatus.h would clash with windows.h.
constexpr NTSTATUS nameCollision = static_cast<NTSTATUS>(0xC0000035L);
constexpr NTSTATUS sharingViolation = static_cast<NTSTATUS>(0xC0000043L);
constexpr NTSTATUS accessDenied = static_cast<NTSTATUS>(0xC0000022L);
constexpr FILE_INFORMATION_CLASS renameInformation = static_cast<FILE_INFORMATION_CLASS>(10);

// _read and _write count in unsigned int.
constexpr std::size_t largestTransfer = 1u << 30;

// Up to a second in all.
constexpr int renameAttempts = 20;
constexpr DWORD renamePause = 50;

// Parents of a linked directory looked at, at most.
constexpr int deepestAncestor = 4096;

constexpr ULONG shareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ULONG shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Held without delete sharing, a directory cannot be renamed or removed.
constexpr ACCESS_MASK directoryAccess =
    FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

HANDLE handleOf(int file) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(file));
}

HANDLE asHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// A name that is not UTF-8 converts to none, which no call opens.
std::wstring wide(const std::string& name) {
    return utf16From(name).value_or(std::wstring());
}

// Opens a name in a directory, as openat does: the name is looked up in the
// directory held, with no path in between. The status, or 0 with handle set.
NTSTATUS openRelative(HANDLE in, const std::string& name, ACCESS_MASK access, ULONG share,
                      ULONG disposition, ULONG options, HANDLE& opened) {
    opened = INVALID_HANDLE_VALUE;
    // Windows paths drop the blanks and dots at the end of a name; a name
    // made here must be the one they reach.
    std::wstring text = wide(name);
    text.erase(text.find_last_not_of(L". ") + 1);
    if (text.empty() || text.size() > 32767 || text.find_first_of(L"\\/") != std::wstring::npos) {
        return static_cast<NTSTATUS>(0xC0000033L);  // an invalid name
    }
    UNICODE_STRING unicode;
    unicode.Buffer = const_cast<PWSTR>(text.c_str());
    unicode.Length = static_cast<USHORT>(text.size() * sizeof(wchar_t));
    unicode.MaximumLength = unicode.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &unicode, OBJ_CASE_INSENSITIVE, in, nullptr);
    IO_STATUS_BLOCK status;
    HANDLE handle = INVALID_HANDLE_VALUE;
    const NTSTATUS result = NtCreateFile(&handle, access | SYNCHRONIZE, &attributes, &status,
                                         nullptr, FILE_ATTRIBUTE_NORMAL, share, disposition,
                                         options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (result >= 0) {
        opened = handle;
    }
    return result;
}

fileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& information) {
    return {
        information.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

bool informationOf(HANDLE handle, BY_HANDLE_FILE_INFORMATION& information) {
    return GetFileInformationByHandle(handle, &information) != 0;
}

// Symbolic links and junctions; other reparse points (deduplicated or cloud
// files) are ordinary files to their readers.
bool isLink(HANDLE handle) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    return GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
           (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           IsReparseTagNameSurrogate(tag.ReparseTag);
}

bool isDirectory(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information{};
    return informationOf(handle, information) &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A C runtime descriptor that owns the handle, or -1 (the handle closed).
int descriptorOf(HANDLE handle, int flags) {
    if (handle == INVALID_HANDLE_VALUE) {
        return -1;
    }
    const int file = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
    if (file < 0) {
        CloseHandle(handle);
    }
    return file;
}

// The descriptor file opened again on its own file with access and share,
// under the same number; its former handle closed.
bool reopenedWith(int file, DWORD access, DWORD share) {
    const int fresh = descriptorOf(ReOpenFile(handleOf(file), access, share, 0),
                                   _O_RDWR | _O_BINARY | _O_NOINHERIT);
    if (fresh < 0) {
        return false;
    }
    const bool swapped = _dup2(fresh, file) == 0;
    _close(fresh);
    // A copy is made inheritable: no command the run starts may get it.
    return swapped && SetHandleInformation(handleOf(file), HANDLE_FLAG_INHERIT, 0) != 0;
}

bool isAccepted(HANDLE handle, readable accepted) {
    // Device names such as CON or NUL open a device in any directory.
    const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    if (isDirectory(handle)) {
        return false;
    }
    return accepted == readable::anyButDirectories || disk;
}

fileHandle readableFrom(HANDLE handle, readable accepted) {
    if (handle == INVALID_HANDLE_VALUE) {
        return fileHandle();
    }
    if (!isAccepted(handle, accepted)) {
        CloseHandle(handle);
        return fileHandle();
    }
    return fileHandle(descriptorOf(handle, _O_RDONLY | _O_TEXT | _O_NOINHERIT));
}

// What a handle opened to write a file is, as its refusal turns on it.
outputStatus statusOf(HANDLE handle, const fileIdentity* keep) {
    outputStatus output;
    output.opened = true;
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        output.holds = nameHolds::otherFile;
    } else if (!informationOf(handle, information)) {
        output.holds = nameHolds::unknown;
    } else {
        output.holds = isLink(handle) ? nameHolds::symbolicLink
                       : (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                           ? nameHolds::directory
                           : nameHolds::regularFile;
        output.isTemplate = keep != nullptr && identityOf(information) == *keep;
    }
    return output;
}

writeRefusal refusalOf(HANDLE handle, const fileIdentity* keep) {
    return refusalFor(statusOf(handle, keep), writeWay::inPlace);
}

// Renames the open file to the name to in the directory at, over what is
// there. A reader that holds the old file open without delete sharing
// blocks the rename for a while.
bool renameThrough(HANDLE file, std::intptr_t at, const std::string& to) {
    const std::wstring name = wide(to);
    std::vector<char> request(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(request.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = asHandle(at);
    rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, name.data(), name.size() * sizeof(wchar_t));
    for (int attempt = 0;; ++attempt) {
        IO_STATUS_BLOCK status;
        const NTSTATUS result = NtSetInformationFile(
            file, &status, request.data(), static_cast<ULONG>(request.size()), renameInformation);
        if (result >= 0) {
            return true;
        }
        if (attempt == renameAttempts || (result != sharingViolation && result != accessDenied)) {
            return false;
        }
        Sleep(renamePause);
    }
}

std::intptr_t heldHandle(HANDLE opened) {
    return opened == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(opened);
}

class win32FileSystem final : public fileSystem {
public:
    // --- open files

    long long readSome(int file, char* buffer, std::size_t size) override {
        const int count =
            _read(file, buffer, static_cast<unsigned>(std::min(size, largestTransfer)));
        if (count < 0) {
            failure = GetLastError();
        }
        return count;
    }

    long long readAt(int file, std::uint64_t offset, char* buffer, std::size_t size) override {
        if (!seek(file, offset)) {
            return -1;
        }
        return readSome(file, buffer, size);
    }

    bool writeAll(int file, const char* data, std::size_t size) override {
        while (size > 0) {
            const unsigned chunk = static_cast<unsigned>(std::min(size, largestTransfer));
            const int count = _write(file, data, chunk);
            if (count <= 0) {
                return false;
            }
            data += count;
            size -= static_cast<std::size_t>(count);
        }
        return true;
    }

    bool seek(int file, std::uint64_t offset) override {
        return _lseeki64(file, static_cast<long long>(offset), SEEK_SET) ==
               static_cast<long long>(offset);
    }

    std::int64_t position(int file) override { return _lseeki64(file, 0, SEEK_CUR); }

    std::uint64_t dataFrom(int file, std::uint64_t offset) override {
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(handleOf(file), &size) ||
            offset >= static_cast<std::uint64_t>(size.QuadPart)) {
            return offset;
        }
        FILE_ALLOCATED_RANGE_BUFFER asked{};
        asked.FileOffset.QuadPart = static_cast<LONGLONG>(offset);
        asked.Length.QuadPart = size.QuadPart - asked.FileOffset.QuadPart;
        // The first range is enough: only where the data begins counts.
        FILE_ALLOCATED_RANGE_BUFFER first{};
        DWORD returned = 0;
        if (!DeviceIoControl(handleOf(file), FSCTL_QUERY_ALLOCATED_RANGES, &asked, sizeof asked,
                             &first, sizeof first, &returned, nullptr) &&
            GetLastError() != ERROR_MORE_DATA) {
            return offset;
        }
        if (returned == 0) {
            return static_cast<std::uint64_t>(size.QuadPart);
        }
        return std::max(offset, static_cast<std::uint64_t>(first.FileOffset.QuadPart));
    }

    bool cutAt(int file, std::uint64_t length) override {
        return _chsize_s(file, static_cast<long long>(length)) == 0;
    }

    std::optional<fileIdentity> identity(int file) override {
        BY_HANDLE_FILE_INFORMATION information{};
        const HANDLE handle = handleOf(file);
        if (handle == INVALID_HANDLE_VALUE || !informationOf(handle, information)) {
            return std::nullopt;
        }
        return identityOf(information);
    }

    // Windows files take their directory's security instead.
    unsigned permissionBits(int /*file*/) override { return 0666; }

    std::optional<fileAccess> access(int /*file*/) override { return std::nullopt; }

    bool setPermissionBits(int /*file*/, unsigned /*mode*/) override { return true; }

    // A template whose access list does not inherit its directory's was made
    // so on purpose, often to keep it from readers its directory lets in.
    std::string protectedAccessList(int file) override {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (GetSecurityInfo(handleOf(file), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
            return std::string();
        }
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        std::string list;
        if (GetSecurityDescriptorControl(descriptor, &control, &revision) &&
            (control & SE_DACL_PROTECTED) != 0) {
            const auto* bytes = static_cast<const char*>(descriptor);
            list.assign(bytes, bytes + GetSecurityDescriptorLength(descriptor));
        }
        LocalFree(descriptor);
        return list;
    }

    bool takeAccessList(int file, const std::string& list) override {
        if (list.empty()) {
            return true;
        }
        std::vector<char> descriptor(list.begin(), list.end());
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        PACL access = nullptr;
        return GetSecurityDescriptorDacl(descriptor.data(), &present, &access, &defaulted) &&
               present &&
               SetSecurityInfo(handleOf(file), SE_FILE_OBJECT,
                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                               nullptr, nullptr, access, nullptr) == ERROR_SUCCESS;
    }

    std::int64_t size(int file) override {
        struct _stat64 status {};
        return _fstat64(file, &status) == 0 ? static_cast<std::int64_t>(status.st_size) : -1;
    }

    bool flushToDisk(int file) override { return _commit(file) == 0; }

    // Without access to its data, that no reader's sharing refuses, not
    // even one that shares nothing; then as createExclusive made it.
    bool holdForReadersOnly(int file) override {
        return reopenedWith(file, FILE_READ_ATTRIBUTES | SYNCHRONIZE, shareAll);
    }
    bool holdForWriting(int file) override {
        return reopenedWith(file, GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC | READ_CONTROL,
                            shareReadWrite);
    }

    // A pipe cannot go back: it reads on as stored from where it is.
    bool readAsStoredFrom(int file, std::uint64_t offset) override {
        return _setmode(file, _O_BINARY) >= 0 && seek(file, offset);
    }

    // Text mode never gives more bytes than it takes from the file, and stops
    // at the first Ctrl-Z: a mark that stopped it lies at or after bytesRead,
    // and a file read to its real end holds none before its last byte.
    bool stoppedAtEndOfFileMark(int file, std::uint64_t bytesRead) override {
        struct _stat64 status {};
        if (_fstat64(file, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG ||
            status.st_size < 1 || static_cast<std::uint64_t>(status.st_size - 1) <= bytesRead ||
            _lseeki64(file, static_cast<long long>(bytesRead), SEEK_SET) < 0) {
            return false;
        }
        std::uint64_t left = static_cast<std::uint64_t>(status.st_size - 1) - bytesRead;
        std::vector<char> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(left, 64 * 1024)));
        const int mode = _setmode(file, _O_BINARY);
        if (mode < 0) {
            return false;
        }
        bool found = false;
        while (left > 0 && !found) {
            const int count =
                _read(file, chunk.data(),
                      static_cast<unsigned>(std::min<std::uint64_t>(left, chunk.size())));
            if (count <= 0) {
                break;
            }
            found = std::memchr(chunk.data(), 0x1a, static_cast<std::size_t>(count)) != nullptr;
            left -= static_cast<std::uint64_t>(count);
        }
        _setmode(file, mode);
        return found;
    }

    bool close(int file) override { return _close(file) == 0; }

    std::string lastFailure() override {
        std::string text = std::system_category().message(static_cast<int>(failure));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                                 text.back() == '.')) {
            text.pop_back();
        }
        return text;
    }

    // --- directories

    std::intptr_t openDirectory(const std::string& path) override {
        return heldHandle(CreateFileW(wide(path).c_str(), directoryAccess, shareReadWrite, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    }

    std::optional<fileIdentity> directoryIdentity(std::intptr_t at) override {
        BY_HANDLE_FILE_INFORMATION information{};
        if (!informationOf(asHandle(at), information) ||
            (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return std::nullopt;
        }
        return identityOf(information);
    }

    void closeDirectory(std::intptr_t at) override { CloseHandle(asHandle(at)); }

    bool list(std::intptr_t at, std::vector<directoryEntry>& entries) override {
        // Aligned for the records the system fills it with.
        std::vector<LONGLONG> buffer(64 * 1024 / sizeof(LONGLONG));
        FILE_INFO_BY_HANDLE_CLASS request = FileIdBothDirectoryRestartInfo;
        for (;;) {
            if (!GetFileInformationByHandleEx(
                    asHandle(at), request, buffer.data(),
                    static_cast<DWORD>(buffer.size() * sizeof(LONGLONG)))) {
                failure = GetLastError();
                return failure == ERROR_NO_MORE_FILES;
            }
            request = FileIdBothDirectoryInfo;
            const char* record = reinterpret_cast<const char*>(buffer.data());
            for (;;) {
                const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(record);
                const std::size_t length = entry->FileNameLength / sizeof(wchar_t);
                const std::wstring_view name(entry->FileName, length);
                if (name != L"." && name != L"..") {
                    const std::optional<std::string> converted = utf8From(name);
                    directoryEntry found{converted ? *converted : utf8Shown(name),
                                         directoryEntry::kind::file};
                    found.nameUnreadable = !converted;
                    const DWORD attributes = entry->FileAttributes;
                    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                        // The reparse tag stands where the extended attributes' size would.
                        const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                                          IsReparseTagNameSurrogate(entry->EaSize);
                        found.type = link ? directoryEntry::kind::linkToDirectory
                                          : directoryEntry::kind::directory;
                    }
                    entries.push_back(std::move(found));
                }
                if (entry->NextEntryOffset == 0) {
                    break;
                }
                record += entry->NextEntryOffset;
            }
        }
    }

    std::intptr_t subdirectory(std::intptr_t at, const std::string& name) override {
        return openSubdirectory(at, name, FILE_OPEN);
    }

    // The new directory inherits its parent's security, as any file made here.
    std::intptr_t makeSubdirectory(std::intptr_t at, const std::string& name,
                                   unsigned /*mode*/) override {
        return openSubdirectory(at, name, FILE_OPEN_IF);
    }

    // A directory by its name in at (made where missing, with FILE_OPEN_IF),
    // never reached through a link.
    std::intptr_t openSubdirectory(std::intptr_t at, const std::string& name, ULONG disposition) {
        HANDLE opened = INVALID_HANDLE_VALUE;
        openRelative(asHandle(at), name, directoryAccess, shareReadWrite, disposition,
                     FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, opened);
        if (opened != INVALID_HANDLE_VALUE && isLink(opened)) {
            CloseHandle(opened);
            opened = INVALID_HANDLE_VALUE;
        }
        return heldHandle(opened);
    }

    unsigned directoryPermissionBits(std::intptr_t /*at*/) override { return 0755; }

    std::intptr_t linkedDirectory(std::intptr_t at, const std::string& name) override {
        HANDLE opened = INVALID_HANDLE_VALUE;
        openRelative(asHandle(at), name, directoryAccess, shareReadWrite, FILE_OPEN,
                     FILE_DIRECTORY_FILE, opened);
        return heldHandle(opened);
    }

    // Windows opens no ".." relative to a handle: the directory's final path
    // is cut a name at a time, and each directory on the way is judged by its
    // identity, not by the spelling of the path.
    bool liesWithin(std::intptr_t at, const fileIdentity& /*own*/,
                    const fileIdentity& ancestor) override {
        const std::optional<std::wstring> finalPath = finalPathOf(asHandle(at));
        if (!finalPath) {
            return false;
        }
        std::wstring reached = *finalPath;
        for (int level = 0; level < deepestAncestor; ++level) {
            const HANDLE opened =
                CreateFileW(reached.c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            if (opened != INVALID_HANDLE_VALUE) {
                BY_HANDLE_FILE_INFORMATION information{};
                const bool same =
                    informationOf(opened, information) && identityOf(information) == ancestor;
                CloseHandle(opened);
                if (same) {
                    return true;
                }
            }
            const std::size_t cut = reached.find_last_of(L'\\');
            if (cut == std::wstring::npos || cut + 1 == reached.size()) {
                return false;
            }
            // A drive's root keeps its separator: "\\?\C:\".
            reached.erase(reached[cut - 1] == L':' ? cut + 1 : cut);
        }
        return false;
    }

    fileHandle openForReading(std::intptr_t at, const std::string& name, readable accepted,
                              bool asText) override {
        HANDLE opened = INVALID_HANDLE_VALUE;
        openRelative(asHandle(at), name, GENERIC_READ, shareAll, FILE_OPEN, FILE_NON_DIRECTORY_FILE,
                     opened);
        fileHandle file = readableFrom(opened, accepted);
        if (file.isOpen() && !asText) {
            _setmode(file.get(), _O_BINARY);
        }
        return file;
    }

    nameHolds inspect(std::intptr_t at, const std::string& name, fileIdentity* identity) override {
        HANDLE opened = INVALID_HANDLE_VALUE;
        const NTSTATUS status = openRelative(asHandle(at), name, FILE_READ_ATTRIBUTES, shareAll,
                                             FILE_OPEN, FILE_OPEN_REPARSE_POINT, opened);
        if (opened == INVALID_HANDLE_VALUE) {
            const ULONG error = RtlNtStatusToDosError(status);
            return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                       ? nameHolds::nothing
                       : nameHolds::unknown;
        }
        BY_HANDLE_FILE_INFORMATION information{};
        nameHolds holds = nameHolds::unknown;
        if (informationOf(opened, information)) {
            if (identity != nullptr) {
                *identity = identityOf(information);
            }
            holds = isLink(opened) ? nameHolds::symbolicLink
                    : (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                        ? nameHolds::directory
                    : GetFileType(opened) != FILE_TYPE_DISK ? nameHolds::otherFile
                                                            : nameHolds::regularFile;
        }
        CloseHandle(opened);
        return holds;
    }

    // Shared for deletion too: another run may put its output in this one's
    // place meanwhile.
    fileHandle openExisting(std::intptr_t at, const std::string& name) override {
        HANDLE opened = INVALID_HANDLE_VALUE;
        openRelative(asHandle(at), name, GENERIC_READ, shareAll, FILE_OPEN,
                     FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, opened);
        if (opened == INVALID_HANDLE_VALUE) {
            return fileHandle();
        }
        if (refusalOf(opened, nullptr) != writeRefusal::none) {
            CloseHandle(opened);
            return fileHandle();
        }
        return fileHandle(descriptorOf(opened, _O_RDONLY | _O_BINARY | _O_NOINHERIT));
    }

    writeOpening openForWriting(std::intptr_t at, const std::string& name, unsigned /*newFileMode*/,
                                const fileIdentity* keep) override {
        writeOpening opening;
        // The link itself is opened, never what it leads to. A new file takes
        // the directory's security, as every new Windows file does.
        HANDLE opened = INVALID_HANDLE_VALUE;
        constexpr ULONG options = FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT;
        // A new file may be given its template's access list.
        const NTSTATUS status = openRelative(
            asHandle(at), name, GENERIC_READ | GENERIC_WRITE | WRITE_DAC | READ_CONTROL,
            shareReadWrite, FILE_CREATE, options, opened);
        opening.created = opened != INVALID_HANDLE_VALUE;
        if (status == nameCollision) {
            // Read too where the account may, so that the old text can be
            // compared with the new one.
            openRelative(asHandle(at), name, GENERIC_READ | GENERIC_WRITE, shareReadWrite,
                         FILE_OPEN, options, opened);
            opening.oldTextReadable = opened != INVALID_HANDLE_VALUE;
            if (!opening.oldTextReadable) {
                openRelative(asHandle(at), name, GENERIC_WRITE, shareReadWrite, FILE_OPEN, options,
                             opened);
            }
        }
        if (opened == INVALID_HANDLE_VALUE) {
            opening.refusal = writeRefusal::cannotOpen;
            return opening;
        }
        opening.refusal = refusalOf(opened, keep);
        if (opening.refusal != writeRefusal::none) {
            CloseHandle(opened);
            return opening;
        }
        opening.file = fileHandle(descriptorOf(opened, _O_RDWR | _O_BINARY | _O_NOINHERIT));
        if (!opening.file.isOpen()) {
            opening.refusal = writeRefusal::cannotOpen;
        }
        return opening;
    }

    // Tried as a write in place would open it; nothing is written.
    bool mayWrite(std::intptr_t at, const std::string& name) override {
        HANDLE opened = INVALID_HANDLE_VALUE;
        openRelative(asHandle(at), name, GENERIC_WRITE, shareAll, FILE_OPEN,
                     FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, opened);
        if (opened == INVALID_HANDLE_VALUE) {
            return false;
        }
        CloseHandle(opened);
        return true;
    }

    // Opened without delete sharing: a run cleaning up leftovers cannot
    // remove it while it is written, nor between its writing and its rename,
    // which goes through this same handle.
    fileHandle createExclusive(std::intptr_t at, const std::string& name, unsigned /*mode*/,
                               bool& nameTaken) override {
        HANDLE opened = INVALID_HANDLE_VALUE;
        const NTSTATUS status = openRelative(
            asHandle(at), name, GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC | READ_CONTROL,
            shareReadWrite, FILE_CREATE, FILE_NON_DIRECTORY_FILE, opened);
        nameTaken = status == nameCollision;
        return fileHandle(descriptorOf(opened, _O_RDWR | _O_BINARY | _O_NOINHERIT));
    }

    // What replacing a file in place keeps on Windows: its attributes and its
    // access rights.
    void copyModeAndOwner(int from, int to) override {
        const HANDLE old = handleOf(from);
        PACL access = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (GetSecurityInfo(old, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            &access, nullptr, &descriptor) == ERROR_SUCCESS) {
            SECURITY_DESCRIPTOR_CONTROL control = 0;
            DWORD revision = 0;
            GetSecurityDescriptorControl(descriptor, &control, &revision);
            const SECURITY_INFORMATION inherited = (control & SE_DACL_PROTECTED) != 0
                                                       ? PROTECTED_DACL_SECURITY_INFORMATION
                                                       : UNPROTECTED_DACL_SECURITY_INFORMATION;
            SetSecurityInfo(handleOf(to), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | inherited,
                            nullptr, nullptr, access, nullptr);
            LocalFree(descriptor);
        }
        FILE_BASIC_INFO basic{};
        if (GetFileInformationByHandleEx(old, FileBasicInfo, &basic, sizeof basic)) {
            FILE_BASIC_INFO attributes{};
            attributes.FileAttributes = basic.FileAttributes & ~FILE_ATTRIBUTE_READONLY;
            SetFileInformationByHandle(handleOf(to), FileBasicInfo, &attributes, sizeof attributes);
        }
    }

    // Renamed through its own handle, while still open without delete
    // sharing: no other run can remove it between its last write and the
    // rename. A reader that holds the output open without delete sharing
    // blocks the rename for a while.
    bool replace(std::intptr_t at, const fileHandle& file, const std::string& /*from*/,
                 const std::string& to) override {
        return renameThrough(handleOf(file.get()), at, to);
    }

    void removeIfUnused(std::intptr_t at, const std::string& name) override {
        HANDLE opened = INVALID_HANDLE_VALUE;
        // A run in progress holds its file without delete sharing: this fails.
        openRelative(asHandle(at), name, DELETE | FILE_READ_ATTRIBUTES, shareAll, FILE_OPEN,
                     FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, opened);
        if (opened == INVALID_HANDLE_VALUE) {
            return;
        }
        if (refusalOf(opened, nullptr) == writeRefusal::none) {
            FILE_DISPOSITION_INFO disposition{TRUE};
            SetFileInformationByHandle(opened, FileDispositionInfo, &disposition,
                                       sizeof disposition);
        }
        CloseHandle(opened);
    }

    void remove(std::intptr_t at, const std::string& name) override {
        HANDLE opened = INVALID_HANDLE_VALUE;
        openRelative(asHandle(at), name, DELETE, shareAll, FILE_OPEN,
                     FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, opened);
        if (opened != INVALID_HANDLE_VALUE) {
            FILE_DISPOSITION_INFO disposition{TRUE};
            SetFileInformationByHandle(opened, FileDispositionInfo, &disposition,
                                       sizeof disposition);
            CloseHandle(opened);
        }
    }

    std::intptr_t duplicateDirectory(std::intptr_t at) override {
        HANDLE copy = INVALID_HANDLE_VALUE;
        const HANDLE process = GetCurrentProcess();
        if (!DuplicateHandle(process, asHandle(at), process, &copy, 0, FALSE,
                             DUPLICATE_SAME_ACCESS)) {
            return -1;
        }
        return heldHandle(copy);
    }

    // NTFS journals its names: a rename is whole after a crash.
    bool flushDirectory(std::intptr_t /*at*/) override { return true; }

    // Opened without delete sharing for the rename, so that no other run's
    // cleanup can take the file in between.
    bool replaceClosed(std::intptr_t at, const std::string& from, const std::string& to,
                       const fileIdentity& expected) override {
        HANDLE opened = INVALID_HANDLE_VALUE;
        openRelative(asHandle(at), from, DELETE | FILE_READ_ATTRIBUTES, shareReadWrite, FILE_OPEN,
                     FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, opened);
        if (opened == INVALID_HANDLE_VALUE) {
            return false;
        }
        BY_HANDLE_FILE_INFORMATION information{};
        const bool same = !isLink(opened) && informationOf(opened, information) &&
                          identityOf(information) == expected;
        const bool renamed = same && renameThrough(opened, at, to);
        CloseHandle(opened);
        return renamed;
    }

    void removeOpen(std::intptr_t /*at*/, const fileHandle& file,
                    const std::string& /*name*/) override {
        FILE_DISPOSITION_INFO disposition{TRUE};
        SetFileInformationByHandle(handleOf(file.get()), FileDispositionInfo, &disposition,
                                   sizeof disposition);
    }

    // --- by path

    // Reads share deletion too: a file being read may be renamed over or
    // removed meanwhile, as on POSIX, and the file of a run in progress (held
    // with delete access) can be read.
    fileHandle openPathForReading(const std::string& path, readable accepted) override {
        const HANDLE opened = CreateFileW(wide(path).c_str(), GENERIC_READ, shareAll, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return readableFrom(opened, accepted);
    }

    std::optional<fileIdentity> identifyPath(const std::string& path) override {
        // Backup semantics let a directory be opened; the handle only reads attributes.
        const HANDLE opened = CreateFileW(wide(path).c_str(), 0, shareAll, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (opened == INVALID_HANDLE_VALUE) {
            return std::nullopt;
        }
        BY_HANDLE_FILE_INFORMATION information{};
        const bool known = informationOf(opened, information);
        CloseHandle(opened);
        if (!known) {
            return std::nullopt;
        }
        return identityOf(information);
    }

    std::optional<std::string> linkText(const std::string& /*path*/) override {
        return std::nullopt;
    }

    fileHandle openStandardInput() override { return fileHandle(_dup(0)); }

    std::string makePrivateDirectory() override {
        wchar_t temporary[MAX_PATH + 1];
        const DWORD length = GetTempPathW(MAX_PATH + 1, temporary);
        const std::optional<std::string> parent =
            length == 0 || length > MAX_PATH ? std::nullopt
                                             : utf8From(std::wstring_view(temporary, length));
        if (!parent) {
            return {};
        }
        // The user's own temporary directory; the new directory inherits its
        // access rights. A name already taken is never reused.
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            const std::string name =
                *parent + "fillwright-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(GetTickCount64()) + "-" + std::to_string(attempt);
            if (CreateDirectoryW(wide(name).c_str(), nullptr)) {
                return name;
            }
            if (GetLastError() != ERROR_ALREADY_EXISTS) {
                return {};
            }
        }
        return {};
    }

    // Accounts and mode bits are POSIX's: no file here has any.
    std::vector<std::uint32_t> groupsOf(std::uint32_t /*account*/) override { return {}; }

    std::uint32_t runningAccount() override { return 0; }

    unsigned creationMask() override { return 0; }
    void removePrivateDirectory(const std::string& path) override {
        RemoveDirectoryW(wide(path).c_str());
    }

private:
    DWORD failure = 0;
};

}  // namespace

fileSystem& platformFileSystem() {
    static win32FileSystem system;
    return system;
}
