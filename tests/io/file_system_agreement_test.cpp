/*
 * Runs one ordered list of file system steps twice: once on a real scratch tree, and once on the
 * in-memory double holding the same files, links and FIFO. Each step returns text, and the two
 * lists must match line for line. The steps share one stepState, so order matters: "exclusive"
 * leaves t open in held for "held file stays" and "replace", "removals" deletes n, d and r, and
 * "reading" writes r again for the later path steps. Steps that need links or FIFOs are skipped on
 * Windows in both runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "io/directory.h"
#include "io/paths.h"
#include "support/memory_file_system.h"
#include "support/scratch_dir.h"

namespace {

// One tree the steps run over, on the real system or on the double.
struct stepState {
    std::string root;
    directory top;
    fileHandle held;  // a file kept open from one step to the next
    // Holds t's identity from when it was made, so "replace" can tell whether r is now that same
    // file.
    fileIdentity remembered;

    std::string path(const std::string& name) const { return root + "/" + name; }
};

// Any value not listed, not only unknown, falls through to "unknown".
const char* holdsName(nameHolds holds) {
    switch (holds) {
        case nameHolds::nothing:
            return "nothing";
        case nameHolds::regularFile:
            return "file";
        case nameHolds::symbolicLink:
            return "link";
        case nameHolds::directory:
            return "directory";
        case nameHolds::fifo:
            return "fifo";
        case nameHolds::otherFile:
            return "other";
        case nameHolds::unknown:
            break;
    }
    return "unknown";
}

// Refusals not named here all print as "other", so the two runs still compare as equal text.
const char* refusalName(writeRefusal refusal) {
    switch (refusal) {
        case writeRefusal::none:
            return "none";
        case writeRefusal::cannotOpen:
            return "cannotOpen";
        case writeRefusal::symbolicLink:
            return "symbolicLink";
        case writeRefusal::notRegularFile:
            return "notRegularFile";
        case writeRefusal::sameFile:
            return "sameFile";
        default:
            break;
    }
    return "other";
}

// Reads from offset 0 whatever the handle's position, at most 64 bytes, which covers every file in
// the tree.
std::string bytesOf(const fileHandle& file) {
    if (!file.isOpen()) {
        return "(closed)";
    }
    char buffer[64];
    const long long count = file.readFull(0, buffer, sizeof buffer);
    return count < 0 ? "(error)" : std::string(buffer, static_cast<std::size_t>(count));
}

std::string listing(const directory& in) {
    std::vector<directoryEntry> entries;
    // The prefix records whether list reported the listing complete, as well as which entries it
    // returned.
    std::string text = in.list(entries) ? "complete:" : "incomplete:";
    for (const directoryEntry& entry : entries) {
        // Any entry that is neither a file nor a directory is marked "ld".
        const char* kind = entry.type == directoryEntry::kind::file        ? "f"
                           : entry.type == directoryEntry::kind::directory ? "d"
                                                                           : "ld";
        text += " " + entry.name + "=" + kind;
    }
    return text;
}

std::string inspected(const directory& in, const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += name + "=" + holdsName(in.inspect(name)) + " ";
    }
    return text;
}

// Gives the identity as "volume:file" text, so "subdirectories" can compare it with the identity
// of an opened directory.
std::string identityOf(const directory& in, const std::string& name) {
    fileIdentity identity;
    in.inspect(name, &identity);
    return std::to_string(identity.volume) + ":" + std::to_string(identity.file);
}

const char* yes(bool answer) {
    return answer ? "yes" : "no";
}

struct step {
    const char* name;
    bool linksAndFifos;  // made only where the scratch tree can hold them
    std::function<std::string(stepState&)> run;
};

// The tree: r = "read me", d/x = "x", and where links can be made, l -> r,
// ld -> d, dl -> missing and a FIFO f.
const step steps[] = {
    {"listing", false, [](stepState& s) { return listing(s.top); }},
    {"inspect", false,
     [](stepState& s) {
         // "missing" exists in neither tree, so this also compares how an absent name is answered.
         return inspected(s.top, {"r", "d", "missing"});
     }},
    {"inspect links", true,
     [](stepState& s) {
         return inspected(s.top, {"l", "ld", "dl", "f"});
     }},
    {"write in place", false,
     [](stepState& s) {
         // r already exists, and nullptr names no file that the write must avoid. The step
         // compares what is reported about the old text before any write.
         writeOpening opened = s.top.openForWriting("r", 0644, nullptr);
         std::string text = std::string(refusalName(opened.refusal)) + " created " +
                            yes(opened.created) + " readable " + yes(opened.oldTextReadable) +
                            " size " + std::to_string(opened.file.size()) + " old " +
                            bytesOf(opened.file);
         // Each call in a statement of its own: they must come in this order.
         const bool written = opened.file.seek(2) && opened.file.writeAll("AD", 2);
         const std::int64_t at = opened.file.position();
         const bool cut = opened.file.cutAt(5);
         const bool closed = opened.file.close();
         return text + " written " + yes(written) + " at " + std::to_string(at) + " cut " +
                yes(cut) + " closed " + yes(closed) + " now " + bytesOf(s.top.openExisting("r"));
     }},
    {"create by writing", false,
     [](stepState& s) {
         // n is new; bytesOf then reads back from offset 0 what the handle has just written.
         writeOpening opened = s.top.openForWriting("n", 0644, nullptr);
         const bool written = opened.file.writeAll("new", 3);
         return std::string(refusalName(opened.refusal)) + " created " + yes(opened.created) +
                " written " + yes(written) + " " + bytesOf(opened.file) + " " +
                inspected(s.top, {"n"});
     }},
    {"refusals", false,
     [](stepState& s) {
         // r's own identity is passed as the file the write must not be, and d is a directory, so
         // the step gets one refusal of each kind.
         fileIdentity own;
         s.top.inspect("r", &own);
         return std::string(refusalName(s.top.openForWriting("d", 0644, nullptr).refusal)) + " " +
                refusalName(s.top.openForWriting("r", 0644, &own).refusal);
     }},
    {"refusals of links", true,
     [](stepState& s) {
         std::string text;
         for (const char* name : {"l", "ld", "dl", "f"}) {
             text +=
                 std::string(refusalName(s.top.openForWriting(name, 0644, nullptr).refusal)) + " ";
         }
         return text;
     }},
    {"exclusive", false,
     [](stepState& s) {
         // takenOld starts false and takenNew starts true, so each reported flag shows up in the
         // text only if createExclusive actually set it.
         bool takenOld = false;
         const fileHandle old = s.top.createExclusive("r", 0600, takenOld);
         bool takenNew = true;
         // The handle is kept in the shared state, so t stays open for the next two steps.
         s.held = s.top.createExclusive("t", 0600, takenNew);
         s.remembered = s.held.identity().value_or(fileIdentity{});
         return std::string("old taken ") + yes(takenOld) + " open " + yes(old.isOpen()) +
                " new taken " + yes(takenNew) + " open " + yes(s.held.isOpen()) + " written " +
                yes(s.held.writeAll("temporary", 9));
     }},
    {"held file stays", false,
     [](stepState& s) {
         // t is still open through held, so this step shows whether removeIfUnused leaves it in
         // place.
         s.top.removeIfUnused("t");
         return inspected(s.top, {"t"});
     }},
    {"replace", false,
     [](stepState& s) {
         // Moves t, still open in held, over r; the identity check then compares r with what t was
         // made as.
         const bool replaced = s.top.replace(s.held, "t", "r");
         fileIdentity now;
         s.top.inspect("r", &now);
         const std::string text = std::string(yes(replaced)) + " " + inspected(s.top, {"t"}) +
                                  "same file " + yes(now == s.remembered) + " " +
                                  bytesOf(s.top.openExisting("r"));
         // Closing here ends the handle kept open since "exclusive".
         return text + " closed " + yes(s.held.close());
     }},
    {"removals", false,
     [](stepState& s) {
         s.top.remove("n");
         // d still holds x, so this step compares how removing a non-empty directory is answered.
         s.top.remove("d");
         s.top.removeIfUnused("r");
         bool taken = false;
         // u is removed while it is open and only then closed.
         fileHandle made = s.top.createExclusive("u", 0600, taken);
         s.top.removeOpen(made, "u");
         made.close();
         return inspected(s.top, {"n", "d", "r", "u"});
     }},
    {"reading", false,
     [](stepState& s) {
         // Puts "read me" back in r after "removals", so later steps find the file again.
         s.top.openForWriting("r", 0644, nullptr).file.writeAll("read me", 7);
         return bytesOf(s.top.openForReading("r", readable::regularFiles, false)) + " " +
                bytesOf(s.top.openForReading("d", readable::anyButDirectories, false)) + " " +
                bytesOf(s.top.openForReading("missing", readable::regularFiles, false));
     }},
    {"reading links", true,
     [](stepState& s) {
         // l is a link to r and f is a FIFO, so neither should open as a regular file;
         // openExisting("l") shows whether the link is followed.
         return bytesOf(s.top.openForReading("l", readable::regularFiles, false)) + " " +
                bytesOf(s.top.openForReading("f", readable::regularFiles, false)) + " " +
                bytesOf(s.top.openExisting("l"));
     }},
    {"subdirectories", false,
     [](stepState& s) {
         // x inside d is a file, so the last check asks whether a file opens as a subdirectory.
         const directory sub = s.top.subdirectory("d");
         return std::string(yes(sub.isOpen())) + " within " + yes(sub.liesWithin(s.top)) +
                " holds " + yes(s.top.liesWithin(sub)) + " same " +
                yes(identityOf(s.top, "d") == std::to_string(sub.identity().volume) + ":" +
                                                  std::to_string(sub.identity().file)) +
                " " + listing(sub) + " " + bytesOf(sub.openExisting("x")) + " " +
                yes(sub.subdirectory("x").isOpen());
     }},
    {"linked directories", true,
     [](stepState& s) {
         // ld links to d and dl links to nothing; this step compares subdirectory with
         // linkedDirectory on the same link.
         const directory linked = s.top.linkedDirectory("ld");
         return std::string(yes(s.top.subdirectory("ld").isOpen())) + " " +
                yes(linked.identity() == s.top.subdirectory("d").identity()) + " within " +
                yes(linked.liesWithin(s.top)) + " " + yes(s.top.linkedDirectory("dl").isOpen());
     }},
    {"paths", false,
     [](stepState& s) {
         // These calls go through whole paths rather than an open directory, and the identity
         // found by path is compared with the one from the handle.
         const auto identity = identifyPath(s.path("r"));
         return std::string(yes(identity && *identity == *s.top.openExisting("r").identity())) +
                " " + yes(identifyPath(s.path("missing")).has_value()) + " " +
                bytesOf(openPathForReading(s.path("r"), readable::regularFiles)) + " " +
                bytesOf(openPathForReading(s.path("d"), readable::anyButDirectories)) + " " +
                bytesOf(openPathForReading(s.path("d/x"), readable::regularFiles));
     }},
    {"link text", true,
     [](stepState& s) {
         // r is not a link, so its link text should be "(none)" in both trees.
         return linkText(s.path("l")).value_or("(none)") + " " +
                linkText(s.path("r")).value_or("(none)");
     }},
    {"may write", false,
     [](stepState& s) {
         return std::string(yes(s.top.mayWrite("r"))) + " " + yes(s.top.mayWrite("missing"));
     }},
    {"listing after", false, [](stepState& s) { return listing(s.top); }},
};

#ifndef _WIN32
// Decides whether the steps marked linksAndFifos run; both trees are built to match this.
constexpr bool linksAndFifosMade = true;
#else
constexpr bool linksAndFifosMade = false;
#endif

std::vector<std::string> runSteps(const std::string& root) {
    // The directory is opened once, and every step then runs on the same state, in the listed
    // order.
    stepState state{root, directory::open(root), {}, {}};
    std::vector<std::string> results;
    for (const step& each : steps) {
        if (!each.linksAndFifos || linksAndFifosMade) {
            // Each result is prefixed with its step's name, so a mismatch shows which step
            // disagreed.
            results.push_back(std::string(each.name) + ": " + each.run(state));
        }
    }
    return results;
}

// The double must answer as the system does, or tests through it would
// prove what the program never meets.
TEST(FileSystemAgreement, DoubleAnswersEachStepAsTheSystem) {
    scratchDir scratch;
    scratch.write("top/r", "read me");
    scratch.write("top/d/x", "x");
#ifndef _WIN32
    std::filesystem::create_symlink("r", scratch.path() / "top/l");
    std::filesystem::create_directory_symlink("d", scratch.path() / "top/ld");
    std::filesystem::create_symlink("missing", scratch.path() / "top/dl");
    // mkfifo is called directly because std::filesystem has no call that makes a FIFO.
    ASSERT_EQ(::mkfifo(scratch.at("top/f").c_str(), 0644), 0);
#endif
    const std::vector<std::string> real = runSteps(scratch.at("top"));

    memoryFileSystem memory;
    memory.writeFile("top/r", "read me");
    memory.writeFile("top/d/x", "x");
    // The double gets links and the FIFO only where the real tree has them, so both hold the same
    // names.
    if (linksAndFifosMade) {
        memory.makeLink("top/l", "r");
        memory.makeLink("top/ld", "d");
        memory.makeLink("top/dl", "missing");
        memory.makeFifo("top/f");
    }
    // The second run names its tree /top, and the files it finds are the ones written into memory.
    const std::vector<std::string> doubled = runSteps("/top");
    // The lengths are asserted first, so the index loop never reads past either list.
    ASSERT_EQ(doubled.size(), real.size());
    for (std::size_t i = 0; i < real.size(); ++i) {
        EXPECT_EQ(doubled[i], real[i]);
    }
    // Once runSteps returns and its state is gone, every handle the steps opened on the double
    // must have been closed.
    EXPECT_EQ(memory.openHandles(), 0u);
}

}  // namespace
