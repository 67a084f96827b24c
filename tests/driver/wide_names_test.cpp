/*
 * Checks that non-ASCII UTF-8 names survive a full run end to end. The test writes six templates
 * under a directory whose name is also non-ASCII, then runs the tool with -K and --env supplying
 * the values. It then checks three things: each output's contents, the exact set of names left in
 * the directory, and the JSON report's list of templates. Names are converted with u8path and
 * u8string, so every comparison is made on UTF-8 bytes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

// Names outside ASCII, in the tree and on the command line, keep every byte
// of their UTF-8 on every platform: none turns into "?" or into an ASCII
// look-alike (a fullwidth colon into a stream's colon).
namespace {

using json = nlohmann::json;

// The label only tags failures through SCOPED_TRACE; templateName must end in ".pre", because
// withoutEnding strips exactly four bytes to get the output name.
struct nameCase {
    const char* label;
    std::string templateName;
};

// The composed and decomposed e-acute cases must stay two distinct files; if they were stored
// under one name, the directory set compared at the end would lack an entry.
const nameCase names[] = {
    {"snowman", "\xE2\x98\x83.pre"},           {"fullwidth letter", "\xEF\xBD\x81.pre"},
    {"fullwidth colon", "x\xEF\xBC\x9As.pre"}, {"beyond the 16-bit plane", "\xF0\x9F\x98\x80.pre"},
    {"e acute composed", "\xC3\xA9.pre"},      {"e acute decomposed", "e\xCC\x81.pre"},
};

// A directory called "tree" and a snowman, and a value of "ünï".
const std::string start = "tree\xE2\x98\x83";
// This is the value given by -K=, so it replaces each template's $K.
const std::string value = "\xC3\xBCn\xC3\xAF";

// A snowman, taken in through --env.
const std::string environmentValue = "\xE2\x98\x83";

// Sets FWNAMES_SNOW for as long as it lives; runs inherit it.
struct snowmanInEnvironment {
    // On Windows the variable is set through the wide API, so the character passes as UTF-16;
    // elsewhere the UTF-8 bytes of environmentValue are stored as they are.
    snowmanInEnvironment() {
#ifdef _WIN32
        _wputenv_s(L"FWNAMES_SNOW", L"\u2603");
#else
        ::setenv("FWNAMES_SNOW", environmentValue.c_str(), 1);
#endif
    }
    ~snowmanInEnvironment() {
#ifdef _WIN32
        _wputenv_s(L"FWNAMES_SNOW", L"");
#else
        ::unsetenv("FWNAMES_SNOW");
#endif
    }
};

std::string withoutEnding(const std::string& name) {
    // Drops the four-byte ".pre" ending, so "x\xEF\xBC\x9As.pre" becomes "x\xEF\xBC\x9As".
    return name.substr(0, name.size() - 4);
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(WideNames, ExpandIntoOutputsNamedByteForByteAndAreReportedSo) {
    scratchDir dir;
    // u8path reads the bytes as UTF-8, so the native path names the same characters on every
    // platform.
    const fs::path tree = dir.path() / fs::u8path(start);
    fs::create_directories(tree);
    for (const nameCase& c : names) {
        std::ofstream(tree / fs::u8path(c.templateName), std::ios::binary) << "$K $SNOW\n";
    }
    // The substitutions file is left empty, so only -K and the environment supply values.
    std::ofstream(dir.path() / "subs", std::ios::binary) << "";
    // It must still be alive when runTool starts the program, so the child inherits FWNAMES_SNOW
    // and $SNOW expands to the snowman.
    const snowmanInEnvironment snowman;
    const toolResult result = runTool(
        {start, "subs", "-K=" + value, "--env=FWNAMES_", "-FQDN=alpha.example.org", "--json"},
        dir.path());
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");

    std::set<std::string> expectedNames;
    std::set<std::string> expectedOutputs;
    for (const nameCase& c : names) {
        SCOPED_TRACE(c.label);
        const std::string output = withoutEnding(c.templateName);
        expectedNames.insert(c.templateName);
        expectedNames.insert(output);
        // The report is expected to name outputs relative to the run's directory, joined with "/"
        // on every platform.
        expectedOutputs.insert(start + "/" + output);
        // The template's "\n" is expected to come out as the platform's line ending.
        EXPECT_EQ(readFile(tree / fs::u8path(output)),
                  value + " " + environmentValue + nativeLineEnd());
    }
    std::set<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(tree)) {
        // u8string turns the native name back into UTF-8, so it compares byte for byte with
        // templateName.
        found.insert(entry.path().filename().u8string());
    }
    // Set equality catches both a missing output and any extra file, such as one whose name turned
    // into "?".
    EXPECT_EQ(found, expectedNames);

    std::set<std::string> reported;
    // With no callback and exceptions off, malformed output yields a discarded value rather than
    // throwing, and the assertion prints what was read.
    const json report = json::parse(result.standardOutput, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << result.standardOutput;
    // If "templates" is absent, this loop sees an empty array; reported then stays empty and the
    // final check fails.
    for (const json& each : report.value("templates", json::array())) {
        reported.insert(each.value("output", std::string()));
        EXPECT_EQ(each.value("template", std::string()),
                  each.value("output", std::string()) + ".pre");
        EXPECT_EQ(each.value("verdict", std::string()), "created");
    }
    EXPECT_EQ(reported, expectedOutputs);
}

}  // namespace
