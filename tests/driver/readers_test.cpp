#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/run_tool.h"
#include "support/scratch_dir.h"

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

// A run as root over a tree that a second, unprivileged account can read
// and has written to: no output ends readable by that account when it could
// not read a file whose text went into it.
namespace {

// An account made for the test and removed after it, with a group of its own.
class secondAccount {
public:
    secondAccount() : name("fwreader" + std::to_string(::getpid())) {
        const std::string add = "useradd -M -U -s /usr/sbin/nologin " + name + " >/dev/null 2>&1";
        if (std::system(add.c_str()) != 0) {
            return;
        }
        if (const passwd* entry = ::getpwnam(name.c_str())) {
            uid = entry->pw_uid;
            gid = entry->pw_gid;
            made = true;
        }
    }
    ~secondAccount() {
        const std::string remove = "userdel " + name + " >/dev/null 2>&1";
        [[maybe_unused]] const int ignored = std::system(remove.c_str());
    }
    secondAccount(const secondAccount&) = delete;
    secondAccount& operator=(const secondAccount&) = delete;

    // Whether the account may open the file to read, tried as that account.
    bool canRead(const std::string& path) const {
        const pid_t child = ::fork();
        if (child == 0) {
            const bool becameIt =
                ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
            _exit(becameIt && ::open(path.c_str(), O_RDONLY) >= 0 ? 0 : 1);
        }
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }

    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
    bool made = false;
};

struct readerCase {
    const char* name;
    // Makes tree/out.pre and what else the case needs, as root.
    void (*make)(const scratchDir& dir, const secondAccount& user);
    std::string messages;
    bool userReadsOutput;
    std::string output;  // the output's text afterwards; "" where it is not there
};

void writeAs(const scratchDir& dir, const std::string& file, const std::string& text, mode_t mode,
             uid_t owner = 0, gid_t group = 0) {
    dir.write(file, text);
    ASSERT_EQ(::chown(dir.at(file).c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(dir.at(file).c_str(), mode), 0);
}

const std::string refusal = "Not writing \"tree/out\": its owner cannot read \"tree/../secret\"\n";

const readerCase cases[] = {
    {"a 0644 template including root's 0600 file",
     [](const scratchDir& dir, const secondAccount&) {
         writeAs(dir, "tree/out.pre", "a\n>>include ../secret\n", 0644);
     },
     "", false, "a\nhunter2\n"},
    {"a 0644 template including root's 0644 file",
     [](const scratchDir& dir, const secondAccount&) {
         writeAs(dir, "tree/out.pre", "a\n>>include ../public\n", 0644);
     },
     "", true, "a\nopen\n"},
    // The directory would give the output the account's group.
    {"a 0640 template in a set-group-ID directory of the account's group",
     [](const scratchDir& dir, const secondAccount& user) {
         ASSERT_EQ(::chown(dir.at("tree").c_str(), 0, user.gid), 0);
         ASSERT_EQ(::chmod(dir.at("tree").c_str(), 02775), 0);
         writeAs(dir, "tree/out.pre", "private\n", 0640);
     },
     "", false, "private\n"},
    {"an output the account made before the run",
     [](const scratchDir& dir, const secondAccount& user) {
         writeAs(dir, "tree/out.pre", "a\n>>include ../secret\n", 0644);
         writeAs(dir, "tree/out", "old\n", 0644, user.uid, user.gid);
     },
     refusal, true, "old\n"},
    {"root's 0644 output",
     [](const scratchDir& dir, const secondAccount&) {
         writeAs(dir, "tree/out.pre", "a\n>>include ../secret\n", 0644);
         writeAs(dir, "tree/out", "old\n", 0644);
     },
     "Narrowing \"tree/out\" to mode 0600: it was readable by some who may not read "
     "\"tree/../secret\"\n",
     false, "a\nhunter2\n"},
};

TEST(Readers, NoOutputIsReadableByAnAccountThatCouldNotReadItsSources) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can run as another account and give files to it";
    }
    const secondAccount user;
    ASSERT_TRUE(user.made) << "useradd could not make " << user.name;
    for (const char* way : {"", "--atomic", "--check"}) {
        for (const readerCase& c : cases) {
            SCOPED_TRACE(std::string(way) + " " + c.name);
            scratchDir dir;
            ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
            dir.write("subs", "");
            dir.makeDirectory("tree");
            writeAs(dir, "secret", "hunter2\n", 0600);
            writeAs(dir, "public", "open\n", 0644);
            c.make(dir, user);
            const std::string before = dir.exists("tree/out") ? dir.read("tree/out") : "";
            std::vector<std::string> arguments = {"tree", "subs", "-FQDN=alpha.example.org"};
            if (*way != '\0') {
                arguments.push_back(way);
            }
            const toolResult result = runTool(arguments, dir.path());
            EXPECT_EQ(result.standardError, c.messages);
            if (std::string(way) == "--check") {
                EXPECT_EQ(dir.exists("tree/out") ? dir.read("tree/out") : "", before);
                continue;
            }
            EXPECT_EQ(dir.read("tree/out"), c.output);
            EXPECT_EQ(user.canRead(dir.at("tree/out")), c.userReadsOutput);
            // The account reads the template: the test is not passed by a
            // tree it cannot reach.
            EXPECT_TRUE(user.canRead(dir.at("tree/out.pre")) || c.output == "private\n");
        }
    }
}

// Each output that everyone may read says which secret keywords' values
// it holds; an output bounded to fewer readers, or a value left empty, says
// nothing. Every template is judged on its own.
TEST(Readers, AnOutputEveryoneMayReadSaysWhichSecretsItHolds) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, mode_t>> templates;
        std::string messages;
    } cases[] = {
        {"a 0644 template",
         {{"a.pre", 0644}},
         "Output \"tree/a\" holds secret \"DB_PASSWORD\" and is readable by others\n"},
        {"a 0600 template", {{"a.pre", 0600}}, ""},
        {"a private template, then a public one",
         {{"a.pre", 0600}, {"b.pre", 0644}},
         "Output \"tree/b\" holds secret \"DB_PASSWORD\" and is readable by others\n"},
        {"a 0644 template including a 0600 file", {{"c.pre", 0644}, {"private.inc", 0600}}, ""},
        {"a secret set by a directive",
         {{"d.pre", 0644}},
         "Output \"tree/d\" holds secret \"My_Secret\" and is readable by others\n"},
        {"an empty secret", {{"e.pre", 0644}}, ""},
    };
    const std::map<std::string, std::string> texts = {
        {"a.pre", "$(db_password)\n"},
        {"b.pre", "$(DB_PASSWORD) $(DB_PASSWORD)\n"},
        {"c.pre", ">>include private.inc\n"},
        {"private.inc", "$(DB_PASSWORD)\n"},
        {"d.pre", ">>My_Secret=x\n$(MY_SECRET)\n"},
        {"e.pre", "$(API_TOKEN)\n"},
    };
    // A message counts: --strict and --check end with status 2.
    const struct {
        const char* option;
        int statusOnMessage;
        int statusOtherwise;
    } ways[] = {{"--strict", 2, 0}, {"--check", 2, 1}, {"--atomic", 0, 0}};
    for (const auto& way : ways) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.option) + " " + c.name);
            scratchDir dir;
            dir.write("subs", "DB_PASSWORD=hunter2\nAPI_TOKEN=\n");
            for (const auto& [name, mode] : c.templates) {
                dir.write("tree/" + name, texts.at(name));
                ASSERT_EQ(::chmod(dir.at("tree/" + name).c_str(), mode), 0);
            }
            const toolResult result =
                runTool({"tree", "subs", "-FQDN=alpha.example.org", way.option}, dir.path());
            EXPECT_EQ(result.standardError, c.messages);
            EXPECT_EQ(result.exitStatus,
                      c.messages.empty() ? way.statusOtherwise : way.statusOnMessage);
        }
    }
}

}  // namespace
#endif
