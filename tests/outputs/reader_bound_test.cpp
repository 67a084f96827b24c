/*
 * Each case builds a memoryFileSystem with owners, groups and modes for the template, its include,
 * the directory and any existing output. It then opens the template through the directory and
 * passes its identity, permission bits, path and access to the mode's open. The include is offered
 * through admitSource: when it is admitted the new text is written and committed; otherwise the
 * output must report itself refused and is abandoned. Once the pending output is released, the
 * test compares the messages, the output's text, mode and group, and checks that no handle stays
 * open. Further tests cover a name swapped before the replacement, a mode change that fails, the
 * rule mayRead applies, and on Windows a protected access list.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "outputs/output_mode.h"
#include "support/memory_file_system.h"
#include "support/test_log.h"

// Who may read an output, in every way of writing it, over a file system in
// memory whose owners and modes each case sets: the output ends readable by
// no one who could not read the template and its include, an existing one
// is narrowed or refused with a message, and a preview says the same and
// changes nothing.
namespace {

using modeMaker = std::unique_ptr<outputMode> (*)(runLog&);

// The preview is built without diffs and over writeWay::inPlace. Its signature matches
// inPlaceOutputs and atomicOutputs, so all three share the modes table.
std::unique_ptr<outputMode> preview(runLog& log) {
    return previewOutputs(log, false, writeWay::inPlace);
}

// The run's account; setGroupsOf gives it the groups user and sharedGroup, and never otherGroup.
// Account 0 in the cases is root.
constexpr std::uint32_t user = 1000;
constexpr std::uint32_t sharedGroup = 60;  // the user's second group
constexpr std::uint32_t otherGroup = 50;

const std::string oldText = "old text";
const std::string newText = "new text with the secret";

// Mode, owner and group of an output that exists before the run; a case leaves it empty when the
// output is new.
struct existingOutput {
    unsigned mode;
    std::uint32_t owner;
    std::uint32_t group;
};

// mode and group give the output after a writing mode; under a preview an existing output must
// keep its old mode, so the test uses that instead.
struct readerCase {
    const char* name;
    unsigned templateMode;  // root:root
    unsigned includeMode;
    std::uint32_t includeOwner;
    std::uint32_t includeGroup;
    bool setGroupDirectory;  // the directory is otherGroup's, set-group-ID
    std::optional<existingOutput> existing;
    // What a run leaves: the output's mode and group, whether it holds the
    // new text, and the messages.
    unsigned mode;
    std::uint32_t group;
    bool written;
    std::string messages;
};

// The message for an existing output more open than the include, which the run narrows; the mode
// it names is the one the row expects afterwards.
const std::string narrowedTo600 =
    "Narrowing \"t/out\" to mode 0600: it was readable by some who may not read \"t/../inc\"\n";
// The message for an output whose owner cannot read the include; such an output is neither
// narrowed nor written.
const std::string refused = "Not writing \"t/out\": its owner cannot read \"t/../inc\"\n";

// Trace of "new, include of another group": the output starts from the template's 0644 with group
// 0, and the include is 0640 in sharedGroup. Members of group 0 and all others could read the
// output but not the include, so both group and others' read bits go, leaving 0600.
const readerCase cases[] = {
    {"new, sources readable by all", 0644, 0644, 0, 0, false, std::nullopt, 0644, 0, true, ""},
    {"new, root's 0600 include", 0644, 0600, 0, 0, false, std::nullopt, 0600, 0, true, ""},
    {"new, include of the output's group", 0664, 0640, 0, 0, false, std::nullopt, 0640, 0, true,
     ""},
    {"new, include of another group", 0644, 0640, 0, sharedGroup, false, std::nullopt, 0600, 0,
     true, ""},
    // The directory gives the output a group the template's bits never meant.
    {"new, 0640 template in a set-group-ID directory", 0640, 0644, 0, 0, true, std::nullopt, 0600,
     otherGroup, true, ""},
    {"new, 0644 template in a set-group-ID directory", 0644, 0644, 0, 0, true, std::nullopt, 0644,
     otherGroup, true, ""},
    {"root's 0644 output, 0600 include", 0644, 0600, 0, 0, false, existingOutput{0644, 0, 0}, 0600,
     0, true, narrowedTo600},
    {"root's 0664 output, include of its group", 0644, 0640, 0, sharedGroup, false,
     existingOutput{0664, 0, sharedGroup}, 0660, sharedGroup, true,
     "Narrowing \"t/out\" to mode 0660: it was readable by some who may not read \"t/../inc\"\n"},
    {"root's 0600 output, 0600 include", 0644, 0600, 0, 0, false, existingOutput{0600, 0, 0}, 0600,
     0, true, ""},
    // Another owner's output keeps its old text when it cannot take the new.
    {"user's output, root's 0600 include", 0644, 0600, 0, 0, false,
     existingOutput{0644, user, user}, 0644, user, false, refused},
    {"user's output, 0640 include of the user's group", 0644, 0640, 0, sharedGroup, false,
     existingOutput{0600, user, user}, 0600, user, true, ""},
    {"user's 0644 output, include of the user's group", 0644, 0640, 0, sharedGroup, false,
     existingOutput{0644, user, user}, 0600, user, true, narrowedTo600},
    {"user's output, the user's own 0600 include", 0644, 0600, user, user, false,
     existingOutput{0600, user, user}, 0600, user, true, ""},
};

// writes false marks a mode that leaves every file as it was, so the old text, or no file, is
// expected whatever the row says.
struct modeCase {
    const char* name;
    modeMaker make;
    bool writes;
};

const modeCase modes[] = {
    {"in place", inPlaceOutputs, true},
    {"atomic", atomicOutputs, true},
    {"preview", preview, false},
};

// Thirteen rows under three modes, each run on a fresh file system.
TEST(ReaderBound, AnOutputIsReadableByNoOneWhoCouldNotReadItsSources) {
    for (const modeCase& way : modes) {
        for (const readerCase& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ": " + c.name);
            memoryFileSystem memory;
            memory.setGroupsOf(user, {user, sharedGroup});
            memory.writeFile("/t/out.pre", "template", c.templateMode);
            memory.writeFile("/inc", "secret", c.includeMode);
            memory.setOwner("/inc", c.includeOwner, c.includeGroup);
            // Mode 02777 carries the set-group-ID bit, so a new file made in /t takes the
            // directory's group, otherGroup, and the row's expected group follows it.
            if (c.setGroupDirectory) {
                memory.setOwner("/t", 0, otherGroup);
                memory.setMode("/t", 02777);
            }
            if (c.existing) {
                memory.writeFile("/t/out", oldText, c.existing->mode);
                memory.setOwner("/t/out", c.existing->owner, c.existing->group);
            }
            testLog record;
            {
                const std::unique_ptr<outputMode> mode = way.make(record.log);
                ASSERT_NE(mode, nullptr);
                const directory in = directory::open("/t");
                // The identity, permission bits and access passed to open come from this handle,
                // not from a second look at the name.
                const fileHandle source =
                    in.openForReading("out.pre", readable::regularFiles, false);
                record.log.beginTemplate("t/out.pre", "t/out");
                const std::unique_ptr<pendingOutput> output =
                    mode->open({in, "out", "t/out", source.identity(), source.permissionBits(),
                                "t/out.pre", source.access()});
                ASSERT_NE(output, nullptr);
                const fileHandle include = openPathForReading("/inc", readable::regularFiles);
                // A false answer must come with refused() here; abandoning then leaves an existing
                // output with its old text.
                if (output->admitSource("t/../inc", include.access())) {
                    output->text().write(newText);
                    EXPECT_TRUE(output->commit());
                } else {
                    EXPECT_TRUE(output->refused());
                    output->abandon();
                }
                record.log.endTemplate();
            }
            EXPECT_EQ(record.takeErrors(), c.messages);
            // A preview never writes, so it expects the old text or none even where a writing mode
            // would have written.
            const bool written = way.writes && c.written;
            EXPECT_EQ(memory.contents("/t/out").value_or("(none)"), written      ? newText
                                                                    : c.existing ? oldText
                                                                                 : "(none)");
            // Mode and group are checked only where a file exists afterwards. Under a preview that
            // is the existing output, whose mode must not change and whose group in every such row
            // equals its old group.
            if (way.writes || c.existing) {
                const std::optional<fileAccess> after = memory.accessOf("/t/out");
                ASSERT_TRUE(after.has_value());
                EXPECT_EQ(after->mode, way.writes ? c.mode : c.existing->mode);
                EXPECT_EQ(after->group, c.group);
            }
            EXPECT_EQ(memory.openHandles(), 0u);
        }
    }
}

// A name swapped between the output's opening and its replacement (another
// account's file, a link) lends the new text neither its owner nor its
// mode: they come from the file the run opened, which bounded the text.
struct swapCase {
    const char* name;
    bool secretInclude;
    std::function<void(memoryFileSystem&)> swap;
};

// In the first entry a 0644 file owned by user is put under the name out through the directory's
// replace; in the second, out becomes a link to a file with mode 0666.
const swapCase swaps[] = {
    {"another account's file", true,
     [](memoryFileSystem& memory) {
         memory.writeFile("/t/swapped", "the user's", 0644);
         memory.setOwner("/t/swapped", user, user);
         const directory in = directory::open("/t");
         ASSERT_TRUE(in.replace(fileHandle(), "swapped", "out"));
     }},
    {"a link to a file open to all", false,
     [](memoryFileSystem& memory) {
         memory.writeFile("/t/elsewhere", "scratch", 0666);
         memory.makeLink("/t/out", "elsewhere");
     }},
};

// The opened out is 0640, owned by user in sharedGroup, and neither swapped file has that owner,
// group and mode together. The result must still have all three, so they come from the opened
// file. The include has the same owner, group and mode as the output, so admitting it needs no
// narrowing and gives no message.
TEST(ReaderBound, AnOutputSwappedBeforeItIsReplacedKeepsTheOpenedFilesModeAndOwner) {
    for (const swapCase& c : swaps) {
        SCOPED_TRACE(c.name);
        memoryFileSystem memory;
        // Here the account's only group is user, unlike the table's cases, so sharedGroup is not
        // among its groups.
        memory.setGroupsOf(user, {user});
        memory.writeFile("/t/out.pre", "template", 0644);
        memory.writeFile("/t/out", oldText, 0640);
        memory.setOwner("/t/out", user, sharedGroup);
        memory.writeFile("/inc", "secret", 0640);
        memory.setOwner("/inc", user, sharedGroup);
        testLog record;
        {
            const std::unique_ptr<outputMode> mode = atomicOutputs(record.log);
            const directory in = directory::open("/t");
            const fileHandle source = in.openForReading("out.pre", readable::regularFiles, false);
            record.log.beginTemplate("t/out.pre", "t/out");
            const std::unique_ptr<pendingOutput> output =
                mode->open({in, "out", "t/out", source.identity(), source.permissionBits(),
                            "t/out.pre", source.access()});
            ASSERT_NE(output, nullptr);
            if (c.secretInclude) {
                const fileHandle include = openPathForReading("/inc", readable::regularFiles);
                ASSERT_TRUE(output->admitSource("t/../inc", include.access()));
            }
            output->text().write(newText);
            // The swap comes after the text is written and before commit, between the output's
            // opening and its replacement.
            c.swap(memory);
            EXPECT_TRUE(output->commit());
            record.log.endTemplate();
        }
        EXPECT_EQ(record.takeErrors(), "");
        EXPECT_EQ(memory.contents("/t/out"), newText);
        const std::optional<fileAccess> access = memory.accessOf("/t/out");
        ASSERT_TRUE(access.has_value());
        EXPECT_EQ(access->owner, user);
        EXPECT_EQ(access->group, sharedGroup);
        EXPECT_EQ(access->mode, 0640u);
        EXPECT_EQ(memory.openHandles(), 0u);
    }
}

// An output written in place that cannot be narrowed takes no text that
// would need it: the expansion fails before the include goes in.
TEST(ReaderBound, AnOutputThatCannotBeNarrowedTakesNoTextOfTheSource) {
    memoryFileSystem memory;
    memory.writeFile("/t/out.pre", "template", 0644);
    memory.writeFile("/t/out", oldText, 0644);
    memory.writeFile("/inc", "secret", 0600);
    // The include's 0600 against the output's 0644 calls for a narrowing, which failModeChanges
    // makes impossible.
    memory.failModeChanges();
    testLog record;
    {
        const std::unique_ptr<outputMode> mode = inPlaceOutputs(record.log);
        const directory in = directory::open("/t");
        const fileHandle source = in.openForReading("out.pre", readable::regularFiles, false);
        record.log.beginTemplate("t/out.pre", "t/out");
        const std::unique_ptr<pendingOutput> output =
            mode->open({in, "out", "t/out", source.identity(), source.permissionBits(), "t/out.pre",
                        source.access()});
        ASSERT_NE(output, nullptr);
        output->text().write("before ");
        const fileHandle include = openPathForReading("/inc", readable::regularFiles);
        // A false answer without refused() marks a failed narrowing, not an owner who cannot read
        // the include; the output is abandoned all the same.
        EXPECT_FALSE(output->admitSource("t/../inc", include.access()));
        EXPECT_FALSE(output->refused());
        output->abandon();
        record.log.endTemplate();
    }
    // Written in place, the text before the include has already reached the file and stays there,
    // and the mode is still 0644.
    EXPECT_EQ(memory.contents("/t/out"), "before ");
    EXPECT_EQ(memory.accessOf("/t/out")->mode, 0644u);
    EXPECT_EQ(memory.openHandles(), 0u);
}

// Account 0 and the file's owner count as readers whatever the mode. A member of the file's group
// is judged by the group bits alone, even where the others' bits would let it read, and anyone
// else by the others' bits.
TEST(ReaderBound, ReadingFollowsTheSystemsOrderOfOwnerGroupAndOthers) {
    const struct {
        std::uint32_t account;
        fileAccess file;
        bool readable;
    } cases[] = {
        {0, {5, 5, 0000}, true},                // root
        {user, {user, 5, 0000}, true},          // an owner may give itself the right
        {user, {5, sharedGroup, 0640}, true},   // a member of the group
        {user, {5, sharedGroup, 0604}, false},  // the group's bits, not the others'
        {user, {5, otherGroup, 0604}, true},
        {user, {5, otherGroup, 0640}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mayRead(c.account, {user, sharedGroup}, c.file), c.readable)
            << c.account << " " << c.file.owner << ":" << c.file.group << " " << c.file.mode;
    }
}

}  // namespace

#ifdef _WIN32
#include <aclapi.h>
#include <io.h>
#include <windows.h>

#include "support/scratch_dir.h"

namespace {

// Reports whether the file's discretionary access list is marked protected, that is cut off from
// entries inherited from its directory. Any failure to read the descriptor counts as not
// protected. The descriptor that GetNamedSecurityInfoA allocates is released with LocalFree.
bool hasProtectedAccessList(const std::string& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    const bool isProtected = GetSecurityDescriptorControl(descriptor, &control, &revision) &&
                             (control & SE_DACL_PROTECTED) != 0;
    LocalFree(descriptor);
    return isProtected;
}

// A template kept from its directory's readers keeps its new output from
// them too, however the output is written.
TEST(ReaderBound, ANewOutputTakesItsTemplatesProtectedAccessList) {
    // Only the two writing modes, since a preview leaves no output file to check.
    const modeMaker makers[] = {inPlaceOutputs, atomicOutputs};
    for (const modeMaker make : makers) {
        scratchDir dir;
        dir.write("out.pre", "template");
        // access points into descriptor, so it is used in SetNamedSecurityInfoA before the
        // descriptor is freed.
        PACL access = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        const std::string templatePath = dir.at("out.pre");
        ASSERT_EQ(
            GetNamedSecurityInfoA(templatePath.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, &access, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
        // The template's own list is written back with PROTECTED_DACL_SECURITY_INFORMATION, which
        // marks it protected without changing its entries.
        const DWORD set =
            SetNamedSecurityInfoA(const_cast<char*>(templatePath.c_str()), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, access, nullptr);
        LocalFree(descriptor);
        // Where the flag can't be set, or doesn't stay, the test is skipped rather than failed.
        if (set != ERROR_SUCCESS || !hasProtectedAccessList(templatePath)) {
            GTEST_SKIP() << "this system keeps no protected access list on a file";
        }
        testLog record;
        {
            const std::unique_ptr<outputMode> mode = make(record.log);
            const directory in = directory::open(dir.at(""));
            const fileHandle source = in.openForReading("out.pre", readable::regularFiles, false);
            record.log.beginTemplate("out.pre", "out");
            const std::unique_ptr<pendingOutput> output =
                mode->open({in, "out", "out", source.identity(), source.permissionBits(), "out.pre",
                            source.access(), source.protectedAccessList()});
            ASSERT_NE(output, nullptr);
            output->text().write("new");
            EXPECT_TRUE(output->commit());
            record.log.endTemplate();
        }
        // The output, new in either mode, must carry the protected flag it was given through the
        // template's protectedAccessList.
        EXPECT_TRUE(hasProtectedAccessList(dir.at("out")));
        EXPECT_EQ(record.takeErrors(), "");
    }
}

}  // namespace
#endif
