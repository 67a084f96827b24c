#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/file_system.h"

// A file system in memory that stands in for the system while it lives, as
// the system on POSIX behaves to a process of root: directories, regular
// files, symbolic links and FIFOs that no one writes to, each with an
// identity of its own. Faults are set on it by path, so that the code above
// the seam meets what a real disk gives seldom and at random. Paths are
// separated by '/' and start at its root, whether or not they begin with
// one. Every handle opened through it must be closed while it lives.
class memoryFileSystem : public fileSystem {
public:
    // New files take the mode asked for, less these bits.
    static constexpr unsigned umask = 022;
    static constexpr std::uint64_t volume = 7;

    memoryFileSystem();
    ~memoryFileSystem() override;
    memoryFileSystem(const memoryFileSystem&) = delete;
    memoryFileSystem& operator=(const memoryFileSystem&) = delete;

    // Setting up, with the missing directories on the way.
    void makeDirectory(const std::string& path);
    void writeFile(const std::string& path, std::string_view bytes, unsigned mode = 0644);
    void makeLink(const std::string& path, const std::string& target);
    void makeFifo(const std::string& path);
    void setStandardInput(std::string_view bytes);
    // Owners and modes, as root would set them; a new file is root's, and
    // takes its directory's group where the directory's set-group-ID bit
    // (02000) is set.
    void setOwner(const std::string& path, std::uint32_t owner, std::uint32_t group);
    void setMode(const std::string& path, unsigned mode);
    void setGroupsOf(std::uint32_t account, std::vector<std::uint32_t> groups) {
        accountGroups[account] = std::move(groups);
    }
    // Where path leads to a file, links followed.
    std::optional<fileAccess> accessOf(const std::string& path) const;

    // Looking, links followed; none when path leads to no regular file.
    std::optional<std::string> contents(const std::string& path) const;
    // The names in a directory, in listing order.
    std::vector<std::string> names(const std::string& path) const;
    // Files and directories still open.
    std::size_t openHandles() const { return files.size() + directories.size(); }

    // Faults. Each holds for the file or directory the path leads to now.
    // The nth read of the file from now on fails; those before and after
    // it do not.
    void failRead(const std::string& path, int nth);
    // The nth read of the file from now on first calls action (which may
    // raise a signal, as one may come at any time).
    void onRead(const std::string& path, int nth, std::function<void()> action);
    // The bytes from..to of the file are a hole, as in a sparse file: they
    // read as the zeros they hold, and dataFrom passes over them.
    void markHole(const std::string& path, std::uint64_t from, std::uint64_t to);
    // The bytes every read so far has handed out.
    std::uint64_t bytesRead() const { return readBytes; }
    // Each listing of the directory fails after that many entries.
    void failListing(const std::string& path, std::size_t afterEntries);
    // The next close of a handle of the file reports a failure (the handle
    // is closed all the same), as a delayed write failure does.
    void failClose(const std::string& path);
    // The regular files together hold no more than this: a write beyond it
    // writes what fits and fails, as on a full disk.
    void limitSpace(std::uint64_t bytes) { space = bytes; }
    void failRenames() { renamesFail = true; }
    void failFlushes() { flushesFail = true; }
    // Permission bits cannot be changed, as for a file of another owner.
    void failModeChanges() { modeChangesFail = true; }
    // Every close from now on reports a failure, as failClose does.
    void failCloses() { closesFail = true; }
    // Where makePrivateDirectory makes its directories.
    static constexpr const char* privateParent = "/no-such-directory-of-memory-file-system";

    long long readSome(int file, char* buffer, std::size_t size) override;
    long long readAt(int file, std::uint64_t offset, char* buffer, std::size_t size) override;
    bool writeAll(int file, const char* data, std::size_t size) override;
    bool seek(int file, std::uint64_t offset) override;
    std::uint64_t dataFrom(int file, std::uint64_t offset) override;
    std::int64_t position(int file) override;
    bool cutAt(int file, std::uint64_t length) override;
    std::optional<fileIdentity> identity(int file) override;
    unsigned permissionBits(int file) override;
    std::int64_t size(int file) override;
    bool flushToDisk(int file) override;
    bool stoppedAtEndOfFileMark(int file, std::uint64_t bytesRead) override;
    bool readAsStoredFrom(int file, std::uint64_t offset) override;
    bool close(int file) override;
    std::optional<fileAccess> access(int file) override;
    bool setPermissionBits(int file, unsigned mode) override;
    std::string protectedAccessList(int /*file*/) override { return std::string(); }
    bool takeAccessList(int /*file*/, const std::string& /*list*/) override { return true; }

    std::intptr_t openDirectory(const std::string& path) override;
    std::optional<fileIdentity> directoryIdentity(std::intptr_t at) override;
    void closeDirectory(std::intptr_t at) override;
    bool list(std::intptr_t at, std::vector<directoryEntry>& entries) override;
    std::intptr_t subdirectory(std::intptr_t at, const std::string& name) override;
    std::intptr_t linkedDirectory(std::intptr_t at, const std::string& name) override;
    std::intptr_t makeSubdirectory(std::intptr_t at, const std::string& name,
                                   unsigned mode) override;
    unsigned directoryPermissionBits(std::intptr_t at) override;
    bool liesWithin(std::intptr_t at, const fileIdentity& own,
                    const fileIdentity& ancestor) override;
    fileHandle openForReading(std::intptr_t at, const std::string& name, readable accepted,
                              bool asText) override;
    nameHolds inspect(std::intptr_t at, const std::string& name, fileIdentity* identity) override;
    fileHandle openExisting(std::intptr_t at, const std::string& name) override;
    writeOpening openForWriting(std::intptr_t at, const std::string& name, unsigned newFileMode,
                                const fileIdentity* keep) override;
    bool mayWrite(std::intptr_t at, const std::string& name) override;
    fileHandle createExclusive(std::intptr_t at, const std::string& name, unsigned mode,
                               bool& nameTaken) override;
    void copyModeAndOwner(int from, int to) override;
    bool replace(std::intptr_t at, const fileHandle& file, const std::string& from,
                 const std::string& to) override;
    void removeIfUnused(std::intptr_t at, const std::string& name) override;
    void remove(std::intptr_t at, const std::string& name) override;
    void removeOpen(std::intptr_t at, const fileHandle& file, const std::string& name) override;
    std::intptr_t duplicateDirectory(std::intptr_t at) override;
    bool flushDirectory(std::intptr_t at) override;
    bool replaceClosed(std::intptr_t at, const std::string& from, const std::string& to,
                       const fileIdentity& expected) override;

    fileHandle openPathForReading(const std::string& path, readable accepted) override;
    std::optional<fileIdentity> identifyPath(const std::string& path) override;
    std::optional<std::string> linkText(const std::string& path) override;
    fileHandle openStandardInput() override;
    std::string makePrivateDirectory() override;
    void removePrivateDirectory(const std::string& path) override;
    std::string lastFailure() override { return failure; }

    // The text the faults above give as their reason.
    static constexpr const char* faultText = "Input/output error";

    std::vector<std::uint32_t> groupsOf(std::uint32_t account) override;
    std::uint32_t runningAccount() override { return 0; }
    unsigned creationMask() override { return umask; }

private:
    struct node;
    using nodePointer = std::shared_ptr<node>;
    // The order in which the platforms list a directory (see directory::list).
    struct listingOrder {
        bool operator()(const std::string& one, const std::string& other) const;
    };
    struct node : std::enable_shared_from_this<node> {
        enum class kind { directory, regularFile, symbolicLink, fifo };
        kind type;
        std::uint64_t number;
        unsigned mode;
        std::uint32_t owner = 0;
        std::uint32_t group = 0;
        std::string bytes;  // a regular file's content, a link's text
        std::map<std::string, nodePointer, listingOrder> entries;
        node* parent = nullptr;  // a directory's; the root's is itself
        int readsToFault = 0;    // reads left up to and with the failing one
        int readsToAction = 0;   // the same for readAction
        std::function<void()> readAction;
        std::uint64_t holeFrom = 0;
        std::uint64_t holeTo = 0;
        std::size_t listingFault = static_cast<std::size_t>(-1);
        bool closeFails = false;
        int lockedBy = -1;  // the descriptor of createExclusive that holds it
    };
    struct openFile {
        nodePointer file;
        std::uint64_t position = 0;
    };

    nodePointer make(node::kind type, unsigned mode);
    // A new file made in a directory, owned as the system would own it.
    nodePointer makeIn(const nodePointer& in, unsigned mode);
    // The directory that holds the last name of path, its missing
    // directories made; that name goes to last.
    nodePointer parentOf(const std::string& path, std::string& last);
    // Where path leads from the directory from; none where it leads nowhere.
    nodePointer walk(const nodePointer& from, const std::string& path, bool followLast,
                     int& hops) const;
    nodePointer resolve(const std::string& path, bool followLast) const;
    // What a bare name in a directory holds.
    nodePointer child(std::intptr_t at, const std::string& name, bool follow) const;
    // A name put in a directory.
    void place(const nodePointer& in, const std::string& name, const nodePointer& made);
    nodePointer heldDirectory(std::intptr_t at) const;
    openFile* opened(int file);
    int openDescriptor(const nodePointer& file);
    fileHandle handleOf(const nodePointer& file);
    std::intptr_t holdDirectory(const nodePointer& found);
    std::uint64_t storedBytes() const;

    fileSystem* previous;
    nodePointer root;
    std::uint64_t nextNumber = 2;
    int nextDescriptor = 100;
    std::intptr_t nextDirectory = 100;
    std::map<int, openFile> files;
    std::map<std::intptr_t, nodePointer> directories;
    // Every node made, for the space the live ones take.
    std::vector<std::weak_ptr<node>> made;
    std::string standardInput;
    int privateDirectories = 0;
    std::uint64_t space = static_cast<std::uint64_t>(-1);
    bool renamesFail = false;
    bool flushesFail = false;
    bool modeChangesFail = false;
    std::map<std::uint32_t, std::vector<std::uint32_t>> accountGroups;
    bool closesFail = false;
    std::uint64_t readBytes = 0;
    std::string failure;
};
