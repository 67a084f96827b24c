#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dir/dir_iterator.h"
#include "support/memory_file_system.h"
#include "support/test_messages.h"

namespace {

struct walkerLog {
    testMessages record;
};

class callsWalker : private walkerLog, public dirIterator {
public:
    explicit callsWalker(bool startReported) : dirIterator(record.log) {
        startFailuresReported = startReported;
    }

    std::string messages() { return record.takeErrors(); }

    bool enterDirectory(const std::string& path, int depth) override {
        calls.push_back("dir " + path + " " + std::to_string(depth));
        return true;
    }
    bool processFile(const std::string& path, int depth) override {
        calls.push_back("file " + path + " " + std::to_string(depth));
        return true;
    }

    std::vector<std::string> calls;
};

using calls = std::vector<std::string>;

struct listingFault {
    const char* name;
    const char* directory;  // the one whose listing fails; null for none
    std::size_t afterEntries;
    bool startReported;  // as under --strict
    calls walked;
    // What the walk says of itself.
    bool complete;
    std::string messages;
};

const listingFault cases[] = {
    {"none",
     nullptr,
     0,
     false,
     {"file /w/a 0", "dir /w/sub 0", "file /w/sub/x 1", "file /w/sub/y 1", "file /w/sub/z 1",
      "dir /w/zed 0", "file /w/zed/q 1"},
     true,
     ""},
    // A subdirectory that cannot be listed is named, and its siblings are
    // walked all the same.
    {"subdirectory at once",
     "/w/sub",
     0,
     false,
     {"file /w/a 0", "dir /w/sub 0", "dir /w/zed 0", "file /w/zed/q 1"},
     false,
     "Cannot open directory \"/w/sub\" for listing\n"},
    // What was listed before the failure is walked, and the walk owns up to
    // the entries it never saw, with the system's reason.
    {"subdirectory part-way",
     "/w/sub",
     2,
     false,
     {"file /w/a 0", "dir /w/sub 0", "file /w/sub/x 1", "file /w/sub/y 1", "dir /w/zed 0",
      "file /w/zed/q 1"},
     false,
     "Cannot list all of directory \"/w/sub\": Input/output error\n"},
    // The failure comes after the last entry: nothing is missed that the
    // walk could tell, but the listing is still not whole.
    {"subdirectory after its last entry",
     "/w/sub",
     3,
     false,
     {"file /w/a 0", "dir /w/sub 0", "file /w/sub/x 1", "file /w/sub/y 1", "file /w/sub/z 1",
      "dir /w/zed 0", "file /w/zed/q 1"},
     false,
     "Cannot list all of directory \"/w/sub\": Input/output error\n"},
    // The starting directory stays quiet unless asked: its caller says what
    // failed.
    {"start at once", "/w", 0, false, {}, false, ""},
    {"start at once, reported",
     "/w",
     0,
     true,
     {},
     false,
     "Cannot open directory \"/w\" for listing\n"},
    {"start part-way",
     "/w",
     2,
     false,
     {"file /w/a 0", "dir /w/sub 0", "file /w/sub/x 1", "file /w/sub/y 1", "file /w/sub/z 1"},
     false,
     ""},
    {"start part-way, reported",
     "/w",
     2,
     true,
     {"file /w/a 0", "dir /w/sub 0", "file /w/sub/x 1", "file /w/sub/y 1", "file /w/sub/z 1"},
     false,
     "Cannot list all of directory \"/w\": Input/output error\n"},
};

TEST(DirWalkFaults, ListingFailuresAreWalkedPastAsPromised) {
    for (const listingFault& c : cases) {
        SCOPED_TRACE(c.name);
        memoryFileSystem memory;
        memory.writeFile("/w/a", "");
        memory.writeFile("/w/sub/x", "");
        memory.writeFile("/w/sub/y", "");
        memory.writeFile("/w/sub/z", "");
        memory.writeFile("/w/zed/q", "");
        if (c.directory != nullptr) {
            memory.failListing(c.directory, c.afterEntries);
        }
        callsWalker walker(c.startReported);
        const bool complete = walker.walk("/w", 0);
        EXPECT_EQ(walker.calls, c.walked);
        EXPECT_EQ(complete, c.complete);
        EXPECT_EQ(walker.messages(), c.messages);
        EXPECT_EQ(memory.openHandles(), 0u);
    }
}

}  // namespace
