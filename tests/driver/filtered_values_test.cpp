/*
 * Expands templates for several file formats in one tree and checks that each value comes out in
 * the form its reader parses, whether by a filter on the token, by a ":-" default or by --escape
 * chosen from the output's ending. The fleet fixture writes one substitutions file whose values
 * hold quotes, backslashes, ampersands, angle brackets and a control byte. Its run() puts "tree"
 * and "subs" first and a fixed FQDN last. Other checks cover --strict typo reports and values a
 * filter refuses.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/scratch_dir.h"

// The files of a small fleet, with the values that once broke them: each
// comes out as its reader takes it, by a filter or by --escape.
namespace {

const std::vector<std::string> fixedMachine = {"-FQDN=alpha.example.org"};

struct fleet {
    // Each value targets a filter: SHOP_PATH has backslashes and double quotes for json, and
    // DEPARTMENT has & and angle brackets for xml. DB_PASSWORD mixes both quote kinds, a backslash
    // and & for sh, ps and xml, and CONTROL holds byte 0x01, which XML 1.0 refuses.
    fleet() {
        dir.write("subs",
                  "SHOP_PATH=C:\\ProgramData\\Shop \"live\"\n"
                  "DEPARTMENT=R&D <primary>\n"
                  "DB_PASSWORD=p\"a\\s&s'w\n"
                  "DB_HOST=db1\n"
                  "SSH_GROUPS=admins\n"
                  "CONTROL=a\x01z\n");
    }
    // Taken by value, so the caller's vector is untouched: run({"--strict"}) runs {"tree", "subs",
    // "--strict", "-FQDN=alpha.example.org"}.
    toolResult run(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"tree", "subs"});
        arguments.insert(arguments.end(), fixedMachine.begin(), fixedMachine.end());
        return runTool(arguments, dir.path());
    }
    scratchDir dir;
};

// name is the output's file name; text and output are single-line bodies, to which the test
// appends "\n".
struct fileCase {
    const char* name;
    std::string text;
    std::string output;
};

TEST(FilteredValues, EachFileComesOutAsItsReaderTakesIt) {
    // For sh, p"a\s&s'w goes inside single quotes with each ' written as '\''. For ps, each ' is
    // doubled. Shell-like tokens such as $(Get-Date), $(ls | wc -l) and $(x|nofilter) pass as
    // written, and PORT is undefined, so its default 8080 is used.
    const fileCase cases[] = {
        {"settings.json",
         R"j({"path": "$(SHOP_PATH|json)", "dept": "$(DEPARTMENT|json)", "port": $(PORT:-8080)})j",
         R"({"path": "C:\\ProgramData\\Shop \"live\"", "dept": "R&D <primary>", "port": 8080})"},
        {"web.config", R"x(<add key="$(DEPARTMENT|xml)" value="$(DB_PASSWORD|xml)" />)x",
         R"(<add key="R&amp;D &lt;primary&gt;" value="p&quot;a\s&amp;s&apos;w" />)"},
        {"app.env", "PASSWORD=$(DB_PASSWORD|sh)", "PASSWORD='p\"a\\s&s'\\''w'"},
        {"deploy.ps1", "$d = $(Get-Date)\n$p = $(DB_PASSWORD|ps)",
         "$d = $(Get-Date)\n$p = 'p\"a\\s&s''w'"},
        {"shell.sh", "n=$(ls | wc -l) $(x|nofilter) $(DB_HOST:-x) $(DB_HOST|upper)",
         "n=$(ls | wc -l) $(x|nofilter) db1 DB1"},
    };
    fleet tree;
    for (const fileCase& c : cases) {
        const std::string name = std::string("tree/") + c.name + ".pre";
        tree.dir.write(name, c.text + "\n");
        // A password goes only into files its owner alone may read.
        std::filesystem::permissions(
            tree.dir.path() / name,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    // An empty error stream shows that --strict did not report the shell-like tokens above.
    const toolResult result = tree.run({"--strict", "--atomic"});
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.exitStatus, 0);
    for (const fileCase& c : cases) {
        EXPECT_EQ(tree.dir.read(std::string("tree/") + c.name), withNativeLineEnds(c.output + "\n"))
            << c.name;
    }
    // Parsing proves the output is valid JSON and that the port came out as a bare number.
    const auto settings = nlohmann::json::parse(tree.dir.read("tree/settings.json"));
    EXPECT_EQ(settings["path"], "C:\\ProgramData\\Shop \"live\"");
    EXPECT_EQ(settings["port"], 8080);
}

// --escape=auto escapes by the output's ending; a filter of the token's
// own, raw among them, wins.
TEST(FilteredValues, EscapeByEndingLeavesTokensWithFiltersAlone) {
    fleet tree;
    // ".JSON" still selects json escaping, so ending matches ignore case. Both $(SHOP_PATH) and
    // $SHOP_PATH are escaped, while |raw leaves 1 bare.
    tree.dir.write("tree/a.JSON.pre",
                   R"j({"p": "$(SHOP_PATH)", "q": "$SHOP_PATH", "r": $(N:-1|raw)})j"
                   "\n");
    tree.dir.write("tree/b.csproj.pre", "<a>$(DEPARTMENT) $(DEPARTMENT|raw)</a>\n");
    tree.dir.write("tree/c.txt.pre", "$(DEPARTMENT)\n");
    // K holds "R&D <primary>" with quotes. Auto escaping turns $(K) into \"R&D <primary>\". The
    // two filters of $(K|json|json) escape twice, giving \\\"R&D <primary>\\\", and auto escaping
    // adds nothing on top.
    tree.dir.write("tree/d.json.pre", ">>K=\"$(DEPARTMENT)\"\n$(K)|$(K|json|json)\n");
    const toolResult result = tree.run({"--escape=auto"});
    EXPECT_EQ(result.standardError, "");
    const auto parsed = nlohmann::json::parse(tree.dir.read("tree/a.JSON"));
    EXPECT_EQ(parsed["p"], "C:\\ProgramData\\Shop \"live\"");
    EXPECT_EQ(parsed["q"], "C:\\ProgramData\\Shop \"live\"");
    EXPECT_EQ(parsed["r"], 1);
    EXPECT_EQ(tree.dir.read("tree/b.csproj"),
              withNativeLineEnds("<a>R&amp;D &lt;primary&gt; R&D <primary></a>\n"));
    EXPECT_EQ(tree.dir.read("tree/c.txt"), withNativeLineEnds("R&D <primary>\n"));
    EXPECT_EQ(tree.dir.read("tree/d.json"),
              withNativeLineEnds("\\\"R&D <primary>\\\"|\\\\\\\"R&D <primary>\\\\\\\"\n"));
    const toolResult refused = tree.run({"--escape=yaml"});
    // An unknown --escape value ends the run with status 2.
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_EQ(refused.standardError, "Option --escape takes json, xml or auto, not \"yaml\"\n");
}

// --strict reports what looks meant as a keyword, with the keyword it may
// be; a refused value is reported with or without it.
TEST(FilteredValues, StrictReportsTyposAndPassesShellTokens) {
    fleet tree;
    // $(Get-Date), $(hostname -f), $HOME and $MAINPID draw no report; only the near misses
    // SSH_GRUOPS and DB_HOTS do, each with the closest keyword.
    tree.dir.write("tree/sshd_config.pre",
                   "Banner $(Get-Date) $(hostname -f) $HOME $MAINPID\n"
                   "AllowGroups $SSH_GRUOPS\nHost $(DB_HOTS)\n");
    tree.dir.write("tree/x.xml.pre", "\n<v>$(CONTROL|xml)</v>\n");
    const toolResult strict = tree.run({"--strict"});
    EXPECT_EQ(
        strict.standardError,
        "No keyword for \"$SSH_GRUOPS\" in \"tree/sshd_config.pre\" line 2; did you mean "
        "\"SSH_GROUPS\"?\n"
        "No keyword for \"$(DB_HOTS)\" in \"tree/sshd_config.pre\" line 3; did you mean "
        "\"DB_HOST\"?\n"
        "Filter \"xml\" refused the value of \"$(CONTROL|xml)\" in \"tree/x.xml.pre\" line 2: "
        "it holds a control character that XML 1.0 does not allow; token left as written\n");
    EXPECT_EQ(strict.exitStatus, 2);
    // Without --strict only the refused value is reported, and the token stays as written in the
    // output.
    const toolResult plain = tree.run({});
    EXPECT_EQ(
        plain.standardError,
        "Filter \"xml\" refused the value of \"$(CONTROL|xml)\" in \"tree/x.xml.pre\" line 2: "
        "it holds a control character that XML 1.0 does not allow; token left as written\n");
    EXPECT_EQ(tree.dir.read("tree/x.xml"), withNativeLineEnds("\n<v>$(CONTROL|xml)</v>\n"));
}

}  // namespace
