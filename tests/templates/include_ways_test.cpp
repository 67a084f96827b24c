#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "events/text.h"
#include "expansion_harness.h"
#include "io/directory.h"
#include "support/memory_file_system.h"
#include "support/repeated_text.h"
#include "support/run_tool.h"
#include "support/scratch_dir.h"

namespace {

// A chain of these is longer than any path the system takes whole: 4,096
// bytes on POSIX, 260 characters on Windows.
std::string longChain(int count) {
    std::string chain;
    for (int i = 0; i < count; ++i) {
        chain += (chain.empty() ? "" : "/") + std::string(200, static_cast<char>('a' + i % 26));
    }
    return chain;
}

// 5,024 bytes; on Windows 1,004 characters, as Wine, which the tests run
// under, cannot itself reach beyond the 4,096 bytes of its host's path.
#ifdef _WIN32
const int chainLength = 5;
#else
const int chainLength = 25;
#endif
const std::string deep = longChain(chainLength);

// The directory below top that path names, made where missing, reached a
// name at a time as no path this long can be.
directory reach(const std::string& top, const std::string& path) {
    directory at = directory::open(top);
    for (std::size_t begin = 0; !path.empty() && at.isOpen();) {
        const std::size_t end = path.find('/', begin);
        at = at.makeSubdirectory(path.substr(begin, end - begin), 0755);
        if (end == std::string::npos) {
            break;
        }
        begin = end + 1;
    }
    return at;
}

std::pair<std::string, std::string> splitLast(const std::string& path) {
    const std::size_t end = path.rfind('/');
    return end == std::string::npos ? std::make_pair(std::string(), path)
                                    : std::make_pair(path.substr(0, end), path.substr(end + 1));
}

void writeBelow(const std::string& top, const std::string& path, const std::string& text) {
    const auto [in, name] = splitLast(path);
    const writeOpening opened = reach(top, in).openForWriting(name, 0644, nullptr);
    ASSERT_TRUE(opened.file.isOpen()) << path;
    ASSERT_TRUE(opened.file.writeAll(text.data(), text.size()));
}

std::string readBelow(const std::string& top, const std::string& path) {
    const auto [in, name] = splitLast(path);
    const fileHandle file = reach(top, in).openExisting(name);
    std::string text;
    char buffer[4096];
    for (long long got; file.isOpen() && (got = file.readSome(buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

#ifdef _WIN32
// Removes the tree through the long form of its paths, which the scratch
// directory's own removal does not use: it stops at 260 characters.
void removeLongTree(const std::wstring& path) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            const std::wstring inside = path + L"\\" + name;
            if (name == L"." || name == L"..") {
                continue;
            }
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                removeLongTree(inside);
            } else {
                DeleteFileW(inside.c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(path.c_str());
}
#endif

// Removes the tree before the scratch directory goes.
struct longTreeRemoval {
    std::string top;
    ~longTreeRemoval() {
#ifdef _WIN32
        removeLongTree(L"\\\\?\\" + std::filesystem::absolute(top).make_preferred().wstring());
#endif
    }
};

struct includeWayCase {
    std::string name;
    std::string templateIn;  // the template t.pre's directory below the tree
    // The template's text, then each other file by its path below the tree.
    std::string templateText;
    std::vector<std::pair<std::string, std::string>> files;
    std::string output;  // with "\n" line ends
    std::string errors;  // the first line, %t standing for the template's directory
};

void PrintTo(const includeWayCase& c, std::ostream* out) {
    *out << c.name;
}

class includeWays : public testing::TestWithParam<includeWayCase> {};

TEST_P(includeWays, readTheIncludedTextWhateverTheLengthOfItsPath) {
    const includeWayCase& c = GetParam();
    scratchDir dir;
    dir.makeDirectory("tree");
    const std::string top = dir.at("tree");
    const longTreeRemoval removal{top};
    writeBelow(top, (c.templateIn.empty() ? "" : c.templateIn + "/") + "t.pre", c.templateText);
    for (const auto& [path, text] : c.files) {
        writeBelow(top, path, text);
    }
    const subsTable table = tableOf({{"A", "v"}});
    testIter iter(table);
    EXPECT_TRUE(iter.walk(top, 0));
    std::string output;
    for (const char each : c.output) {
        output += each == '\n' ? std::string(nativeLineEnd()) : std::string(1, each);
    }
    const std::string templateDirectory = top + (c.templateIn.empty() ? "" : "/" + c.templateIn);
    std::string errors = c.errors;
    if (const std::size_t at = errors.find("%t"); at != std::string::npos) {
        errors.replace(at, 2, templateDirectory);
    }
    EXPECT_EQ(readBelow(top, (c.templateIn.empty() ? "" : c.templateIn + "/") + "t"), output);
    const std::string shown = iter.errors();
    EXPECT_EQ(shown.substr(0, shown.find('\n') + (shown.empty() ? 0 : 1)), errors);
}

INSTANTIATE_TEST_SUITE_P(
    trees, includeWays,
    testing::Values(
        includeWayCase{"sameDirectory", "", ">>include a.inc\n", {{"a.inc", "$A\n"}}, "v\n", ""},
        includeWayCase{"subdirectory",
                       "",
                       "1\n>>include sub/a.inc\n2\n",
                       {{"sub/a.inc", "a\n"}},
                       "1\na\n2\n",
                       ""},
        includeWayCase{"parent", "sub", ">>include ../a.inc\n", {{"a.inc", "a\n"}}, "a\n", ""},
        // Joined to the template's directory, as the manual says.
        includeWayCase{
            "leadingSeparator", "", ">>include /sub//a.inc\n", {{"sub/a.inc", "a\n"}}, "a\n", ""},
        includeWayCase{"downALongChain",
                       "",
                       ">>include " + deep + "/a.inc\n",
                       {{deep + "/a.inc", "a\n"}},
                       "a\n",
                       ""},
        includeWayCase{"besideADeepTemplate",
                       deep,
                       ">>include a.inc\n",
                       {{deep + "/a.inc", "a\n"}},
                       "a\n",
                       ""},
        includeWayCase{"upALongChain",
                       deep,
                       ">>include " + repeated("../", chainLength) + "a.inc\n",
                       {{"a.inc", "a\n"}},
                       "a\n",
                       ""},
        // The included file's own includes are looked up from its directory.
        includeWayCase{"nestedBelowADeepTemplate",
                       deep,
                       ">>include x/b.inc\n",
                       {{deep + "/x/b.inc", "b\n>>include ../c.inc\n"}, {deep + "/c.inc", "c\n"}},
                       "b\nc\n",
                       ""},
        includeWayCase{"missingBesideADeepTemplate",
                       deep,
                       ">>include none.inc\nnext\n",
                       {},
                       "next\n",
                       "Cannot open include file \"%t/none.inc\" for input\n"},
        includeWayCase{"cycleBesideADeepTemplate",
                       deep,
                       ">>include a.inc\n",
                       {{deep + "/a.inc", "a\n>>include ./a.inc\n"}},
                       "a\n",
                       "Include file \"%t/./a.inc\" is already being expanded; directive "
                       "ignored\n"}),
    [](const testing::TestParamInfo<includeWayCase>& info) { return info.param.name; });

// The same steps through the io seam's double, with a read that fails in a
// file they reach.
TEST(IncludeWaysInMemory, ReachTheFileAndReportItsFaults) {
    const struct {
        const char* name;
        const char* include;
        int failingRead;  // 0 for none
        const char* errors;
        const char* output;
    } cases[] = {
        {"parent", "../x/a.inc", 0, "", "a\n"},
        {"link", "l.inc", 0, "", "a\n"},
        {"parent, read fails", "../x/a.inc", 1,
         "read failed in \"/t/sub/../x/a.inc\" line 1 (included from \"/t/sub/t.pre\"): "
         "Input/output error\n"
         "Failed to process include file \"/t/sub/../x/a.inc\" correctly in \"/t/sub/t.pre\" "
         "line 1\n"
         "Failed to process \"/t/sub/t.pre\" correctly\n",
         "(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        memoryFileSystem memory;
        memory.writeFile("/t/sub/t.pre", std::string(">>include ") + c.include + "\n");
        memory.writeFile("/t/x/a.inc", "a\n");
        memory.makeLink("/t/sub/l.inc", "../x/a.inc");
        if (c.failingRead > 0) {
            memory.failRead("/t/x/a.inc", c.failingRead);
        }
        expandSettings settings;
        settings.strict = true;
        const subsTable table;
        testIter iter(table, settings, true);
        iter.walk("/t/sub", 0);
        EXPECT_EQ(iter.errors(), c.errors);
        EXPECT_EQ(memory.contents("/t/sub/t").value_or("(none)"), withNativeLineEnds(c.output));
    }
}

}  // namespace
