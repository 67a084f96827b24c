#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "io/directory.h"
#include "support/scratch_dir.h"

namespace {

// What a handle holds, however it was opened and passed on.
struct heldCase {
    const char* name;
    std::function<fileHandle(const directory&)> hold;
};

fileHandle moved(fileHandle file) {
    fileHandle other(std::move(file));
    return other;
}

fileHandle assigned(fileHandle file) {
    fileHandle other;
    other = std::move(file);
    return other;
}

// A template and an output are asked who may read them and how long they
// are as they were opened, without asking the system again; the status must
// survive the moves a handle goes through, and a change made since must show
// only to those who ask for the file as it is now.
TEST(StatusAsOpened, TellsTheFileAsOpenedThroughEveryMove) {
    const heldCase cases[] = {
        {"read",
         [](const directory& in) { return in.openForReading("f", readable::regularFiles, true); }},
        {"written", [](const directory& in) { return in.openForWriting("f", 0600, nullptr).file; }},
        {"read, moved",
         [](const directory& in) {
             return moved(in.openForReading("f", readable::regularFiles, true));
         }},
        {"written, assigned",
         [](const directory& in) { return assigned(in.openForWriting("f", 0600, nullptr).file); }},
    };
    for (const heldCase& c : cases) {
        scratchDir dir;
        dir.write("f", "12345");
        ASSERT_EQ(::chmod(dir.at("f").c_str(), 0640), 0);
        const directory in = directory::open(dir.path().string());
        const fileHandle file = c.hold(in);
        ASSERT_TRUE(file.isOpen()) << c.name;
        dir.write("f", "1234567890");
        ASSERT_EQ(::chmod(dir.at("f").c_str(), 0604), 0);

        const std::optional<fileAccess> opened = file.accessAsOpened();
        ASSERT_TRUE(opened) << c.name;
        EXPECT_EQ(opened->owner, ::geteuid()) << c.name;
        EXPECT_EQ(opened->group, ::getegid()) << c.name;
        EXPECT_EQ(opened->mode, 0640u) << c.name;
        EXPECT_EQ(file.sizeAsOpened(), 5) << c.name;
        EXPECT_EQ(file.permissionBits(), 0640u) << c.name;
        EXPECT_EQ(file.access()->mode, 0604u) << c.name;
        EXPECT_EQ(file.size(), 10) << c.name;
    }
}

}  // namespace
#endif
