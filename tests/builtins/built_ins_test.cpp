/*
 * Tests addBuiltIns, which is expected to fill a subsTable with keywords derived from a supplied
 * FQDN and from machineFacts, together with percentEncode, domainToDn, dottedQuad and
 * currentDirectory. The builtIns helper loads supplied entries into a fresh table, runs
 * addBuiltIns with a testMessages recorder, and returns the table as a sorted map along with the
 * recorded errors, so each test compares plain values. The first test pins the whole table for one
 * machine, while the derivation cases check only the keys they list.
 */
#include "builtins/built_ins.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "builtins/current_directory.h"
#include "support/scratch_dir.h"
#include "support/test_messages.h"

namespace {

using entries = std::map<std::string, std::string>;

// Bytes 4 to 7 of the address hold a, b, c and d; DomainToDnAndDottedQuad expects dottedQuad to
// print them in that order.
adapterInfo adapterAt(unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
    adapterInfo adapter{};
    adapter.address.storage[0] = 2;
    adapter.address.storage[4] = a;
    adapter.address.storage[5] = b;
    adapter.address.storage[6] = c;
    adapter.address.storage[7] = d;
    adapter.address.addressLength = 16;
    return adapter;
}

machineFacts exampleMachine() {
    machineFacts facts;
    // A non-loopback adapter first and a loopback one second; with these the expected IPaddr is
    // 192.0.2.10.
    facts.adapters = {adapterAt(192, 0, 2, 10), adapterAt(127, 0, 0, 1)};
    facts.currentDirectoryKnown = true;
    facts.currentDirectory = "/srv/config";
    return facts;
}

struct builtInsResult {
    entries table;
    std::string messages;
};

builtInsResult builtIns(const entries& supplied, const std::string& canonicalKeyword = "FQDN",
                        const machineFacts& facts = exampleMachine()) {
    subsTable table;
    for (const auto& entry : supplied) {
        table.assign(entry.first, entry.second);
    }
    testMessages record;
    addBuiltIns(table, canonicalKeyword, facts, record.log);
    builtInsResult result;
    result.messages = record.takeErrors();
    // Copied into a std::map, so the comparison does not depend on the table's own order and whole
    // tables can be compared with ==.
    result.table = entries(table.all().begin(), table.all().end());
    return result;
}

TEST(BuiltIns, ExampleMachineGetsEveryKeyword) {
    const builtInsResult result = builtIns({{"FQDN", "alpha.example.org"}});
    EXPECT_EQ(result.messages, "");
    // Trace for alpha.example.org: HOST is the first label and DOMAIN the rest; ROOTDN and STUBDN
    // write those as dc= lists; ROOT_DN and STUB_DN drop everything up to the first "="; the E_
    // forms percent-encode "=" and "," as %3d and %2c. CANONICAL copies FQDN because that is the
    // default canonicalKeyword.
    EXPECT_EQ(result.table, (entries{
                                {"CANONICAL", "alpha.example.org"},
                                {"DOMAIN", "example.org"},
                                {"E_ROOTDN", "dc%3dalpha%2cdc%3dexample%2cdc%3dorg"},
                                {"E_STUBDN", "dc%3dexample%2cdc%3dorg"},
                                {"FQDN", "alpha.example.org"},
                                {"HOST", "alpha"},
                                {"HTTPS_PORT", "443"},
                                {"HTTP_PORT", "80"},
                                {"IPaddr", "192.0.2.10"},
                                {"LOCAL_DIR", "/srv/config"},
                                {"ROOTDN", "dc=alpha,dc=example,dc=org"},
                                {"ROOT_DN", "alpha,dc=example,dc=org"},
                                {"STUBDN", "dc=example,dc=org"},
                                {"STUB_DN", "example,dc=org"},
                            }));
}

struct derivationCase {
    entries supplied;
    std::string canonicalKeyword;
    entries expected;  // a subset of the resulting table
    std::string message;
};

TEST(BuiltIns, SuppliedValuesWinAndFeedTheDerivations) {
    const std::string fqdn = "alpha.example.org";
    // The ROOTDN cases show ROOT_DN as the text after the first "=": "cn=x,dc=y" gives "x,dc=y",
    // and "ab", which has none, gives empty. A missing FQDN gives the same message as an empty
    // one, and "a..b." splits at its first dot only. The last cases expect a supplied "ipaddr" or
    // "host" to be kept under its own spelling and taken for CANONICAL even though
    // canonicalKeyword is spelled IPaddr or HOST.
    const derivationCase cases[] = {
        {{{"FQDN", fqdn}}, "HOST", {{"CANONICAL", "alpha"}}, ""},
        {{{"FQDN", fqdn}}, "IPaddr", {{"CANONICAL", "192.0.2.10"}}, ""},
        {{{"FQDN", "beta.test.example"}},
         "FQDN",
         {{"HOST", "beta"},
          {"DOMAIN", "test.example"},
          {"ROOTDN", "dc=beta,dc=test,dc=example"},
          {"STUBDN", "dc=test,dc=example"},
          {"ROOT_DN", "beta,dc=test,dc=example"},
          {"STUB_DN", "test,dc=example"}},
         ""},
        {{{"FQDN", fqdn}, {"DOMAIN", "corp.example"}},
         "FQDN",
         {{"STUBDN", "dc=corp,dc=example"}, {"ROOTDN", "dc=alpha,dc=example,dc=org"}},
         ""},
        {{{"FQDN", fqdn}, {"ROOTDN", "cn=x,dc=y"}},
         "FQDN",
         {{"E_ROOTDN", "cn%3dx%2cdc%3dy"}, {"ROOT_DN", "x,dc=y"}},
         ""},
        {{{"FQDN", fqdn}, {"ROOTDN", "ab"}, {"STUBDN", ""}},
         "FQDN",
         {{"ROOT_DN", ""}, {"STUB_DN", ""}},
         ""},
        {{{"FQDN", "alpha"}},
         "FQDN",
         {{"HOST", "alpha"},
          {"DOMAIN", "alpha"},
          {"ROOTDN", "dc=alpha"},
          {"STUBDN", "dc=alpha"},
          {"ROOT_DN", "alpha"},
          {"STUB_DN", "alpha"}},
         "bad FQDN name \"alpha\"\n"},
        {{{"FQDN", ""}},
         "FQDN",
         {{"HOST", ""},
          {"DOMAIN", ""},
          {"ROOTDN", "dc="},
          {"STUBDN", "dc="},
          {"E_ROOTDN", "dc%3d"},
          {"E_STUBDN", "dc%3d"},
          {"ROOT_DN", ""},
          {"STUB_DN", ""}},
         "bad FQDN name \"\"\n"},
        {{}, "FQDN", {{"HOST", ""}, {"CANONICAL", ""}}, "bad FQDN name \"\"\n"},
        {{{"FQDN", "a..b."}},
         "FQDN",
         {{"HOST", "a"},
          {"DOMAIN", ".b."},
          {"ROOTDN", "dc=a,dc=,dc=b,dc="},
          {"STUBDN", "dc=,dc=b,dc="}},
         ""},
        {{{"FQDN", fqdn}, {"HTTP_PORT", "81"}, {"CANONICAL", "mine"}, {"ipaddr", "10.1.1.1"}},
         "IPaddr",
         {{"HTTP_PORT", "81"},
          {"HTTPS_PORT", "443"},
          {"CANONICAL", "mine"},
          {"ipaddr", "10.1.1.1"}},
         ""},
        {{{"FQDN", fqdn}, {"ipaddr", "10.1.1.1"}}, "IPaddr", {{"CANONICAL", "10.1.1.1"}}, ""},
        {{{"FQDN", fqdn}, {"host", "h"}}, "HOST", {{"CANONICAL", "h"}}, ""},
    };
    for (const derivationCase& c : cases) {
        // Each case builds a fresh table with the default exampleMachine, so no case affects
        // another.
        const builtInsResult result = builtIns(c.supplied, c.canonicalKeyword);
        for (const auto& expected : c.expected) {
            const auto found = result.table.find(expected.first);
            // ASSERT ends the whole test at the first missing key; the streamed key tells which
            // one it was.
            ASSERT_NE(found, result.table.end()) << expected.first;
            EXPECT_EQ(found->second, expected.second) << expected.first;
        }
        EXPECT_EQ(result.messages, c.message);
    }
}

TEST(BuiltIns, NoInterfacesAndNoCurrentDirectoryLeaveThoseKeywordsOut) {
    // With machineFacts{} the test expects neither IPaddr nor LOCAL_DIR, and expects CANONICAL,
    // which points at the absent IPaddr, to be empty.
    const builtInsResult result = builtIns({{"FQDN", "a.b"}}, "IPaddr", machineFacts{});
    EXPECT_EQ(result.table.count("IPaddr"), 0u);
    EXPECT_EQ(result.table.count("LOCAL_DIR"), 0u);
    EXPECT_EQ(result.table.at("CANONICAL"), "");
    EXPECT_EQ(result.table.size(), 12u);  // FQDN and eleven built-ins
}

TEST(BuiltIns, OnlyLoopbackGivesTheLoopbackAddress) {
    machineFacts facts;
    facts.adapters = {adapterAt(127, 0, 0, 1)};
    // With only a loopback adapter, its address is still expected as IPaddr.
    EXPECT_EQ(builtIns({{"FQDN", "a.b"}}, "FQDN", facts).table.at("IPaddr"), "127.0.0.1");
}

TEST(BuiltIns, PercentEncodeKeepsOnlyTheUnreservedSet) {
    // The expected results keep letters, digits and !()*-._~` and write every other byte as % with
    // lowercase hex and no leading zero, so tab gives %9 and NUL %0; bytes from 0x80 are read as
    // unsigned, giving %80 and %ff.
    const std::pair<std::string, std::string> cases[] = {
        {"AZaz09!()*-._~`", "AZaz09!()*-._~`"},
        {"=, \"", "%3d%2c%20%22"},
        {"#$%&'+,/:;<=>?@[\\]^{|}",
         "%23%24%25%26%27%2b%2c%2f%3a%3b%3c%3d%3e%3f%40%5b%5c%5d%5e%7b%7c%7d"},
        {"\t\x7f\xe9", "%9%7f%e9"},
        {std::string("\0\x01\x1f\x80\xff", 5), "%0%1%1f%80%ff"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(percentEncode(c.first), c.second);
    }
}

TEST(BuiltIns, DomainToDnAndDottedQuad) {
    // Each dot-separated label becomes dc=label and empty labels are kept, so an empty domain
    // still gives one "dc=".
    EXPECT_EQ(domainToDn("a.b.c"), "dc=a,dc=b,dc=c");
    EXPECT_EQ(domainToDn("alpha"), "dc=alpha");
    EXPECT_EQ(domainToDn(""), "dc=");
    EXPECT_EQ(domainToDn("a..b"), "dc=a,dc=,dc=b");
    EXPECT_EQ(domainToDn("a."), "dc=a,dc=");
    EXPECT_EQ(dottedQuad(adapterAt(10, 0, 0, 1).address), "10.0.0.1");
    EXPECT_EQ(dottedQuad(adapterAt(255, 255, 255, 255).address), "255.255.255.255");
    EXPECT_EQ(dottedQuad(adapterAt(0, 0, 0, 0).address), "0.0.0.0");
}

#ifndef _WIN32
// A current directory deeper than the first buffer holds is given whole.
TEST(BuiltIns, LocalDirIsTheCurrentDirectoryHoweverLong) {
    scratchDir dir;
    std::string deep;
    // 100-byte components joined by "/" until the path reaches 1500 bytes: fifteen of them, 1514
    // bytes in all.
    while (deep.size() < 1500) {
        deep += (deep.empty() ? "" : "/") + std::string(100, 'd');
    }
    dir.makeDirectory(deep);
    const std::filesystem::path before = std::filesystem::current_path();
    // This changes the current directory of the whole test process.
    std::filesystem::current_path(dir.at(deep));
    std::string path;
    const bool known = currentDirectory(path);
    // Restored before any ASSERT, since a failing ASSERT returns from the test and would leave the
    // process inside the scratch directory.
    std::filesystem::current_path(before);
    ASSERT_TRUE(known);
    EXPECT_GT(path.size(), 1500u);
    // equivalent compares the directories themselves, so a path spelled differently that names the
    // same directory still passes.
    EXPECT_TRUE(std::filesystem::equivalent(path, dir.at(deep)));
}
#endif

}  // namespace
