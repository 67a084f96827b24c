#include "table/secret_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/test_messages.h"
#include "table/secrets_directory.h"
#include "table/subs_table.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

TEST(SecretKeys, ANameIsSecretWhereverItHoldsASecretWordInAnyCase) {
    const secretKeys defaults;
    const struct {
        const char* name;
        bool secret;
    } cases[] = {
        {"DB_PASSWORD", true},
        {"db_passwd", true},
        {"ClientSecret", true},
        {"API_TOKEN", true},
        {"SSH_PRIVATE_KEY", true},
        {"stripe_api_key", true},
        {"CREDENTIALS", true},
        {"PASSWORDLESS", true},
        {"PASS", false},
        {"PRIVATE", false},
        {"KEY", false},
        {"API", false},
        {"TOKE", false},
        {"HOST", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(defaults.names(c.name), c.secret) << c.name;
    }
}

TEST(SecretKeys, GlobsMatchWithoutRegardToCase) {
    struct row {
        const char* glob;
        std::string text;
        bool matches;
    };
    const std::vector<row> rows = {
        {"*PASSWORD*", "db_password", true},
        {"*PASSWORD*", "PASSWORD", true},
        {"*PASSWORD*", "PASSWOR", false},
        {"DB_?SN", "db_dsn", true},
        {"DB_?SN", "db_sn", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"a*b*c", "abcabc", true},
        {"*", "", true},
        {"?", "", false},
        {"", "", true},
        {"", "x", false},
        // Stars that must not try every split: quick, and no match.
        {"*a*a*a*a*a*a*a*a*b", std::string(4000, 'a'), false},
    };
    for (const row& r : rows) {
        EXPECT_EQ(globMatches(r.glob, r.text), r.matches) << r.glob << " " << r.text.size();
    }
}

TEST(SecretKeys, DefaultPatternsGlobsAndKeywords) {
    secretKeys secrets;
    secrets.addGlob("*_dsn");
    secrets.addKeyword("tls.key");
    for (const char* keyword :
         {"DB_PASSWORD", "passwd", "client_secret", "GITHUB_TOKEN", "ssh_private_key", "X_API_KEY",
          "aws_credentials", "app_DSN", "TLS.KEY"}) {
        EXPECT_TRUE(secrets.names(keyword)) << keyword;
    }
    for (const char* keyword : {"DB_HOST", "PASS", "KEY", "tls.crt", "DSN_HOST"}) {
        EXPECT_FALSE(secrets.names(keyword)) << keyword;
    }
    subsTable table;
    table.assign("db_password", "x");
    table.assign("db_host", "y");
    secrets.markIn(table);
    EXPECT_TRUE(table.isSecret("DB_PASSWORD"));
    EXPECT_FALSE(table.isSecret("DB_HOST"));
}

TEST(SecretKeys, EchoedLinesAreMaskedAfterASecretFirstWord) {
    const secretKeys secrets;
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"DB_PASSWORD k7$Lq2secret", "DB_PASSWORD ********"},
        {"DB_PASSWORD:k7$Lq2secret", "DB_PASSWORD ********"},
        {"  api_key\tabc def", "  api_key ********"},
        {"MY_TOKEN=abc", "MY_TOKEN ********"},
        {"DB_HOST db1.example.org", "DB_HOST db1.example.org"},
        {"DB_PASSWORD", "DB_PASSWORD"},
        {"=secret", "=secret"},
        {"", ""},
    };
    for (const auto& [line, shown] : rows) {
        EXPECT_EQ(secrets.maskedAfterFirstWord(line), shown) << line;
    }
}

TEST(SecretKeys, RejectedSubstitutionsLinesHideSecretValues) {
    scratchDir dir;
    const std::string longLine = "DB_PASSWORD=" + std::string(std::size_t{1} << 21, 's');
    dir.write("subs", "DB_PASSWORD k7$Lq2secret\nDB_HOST db1\n" + longLine + "\n");
    subsTable table;
    testMessages record;
    readSubstitutions(table, dir.at("subs"), record.log);
    EXPECT_EQ(record.takeErrors(),
              "substitutions file line \"DB_PASSWORD ********\" rejected\n"
              "substitutions file line \"DB_HOST db1\" rejected\n"
              "substitutions file line \"DB_PASSWORD ********\"... rejected\n");
}

// What a secrets directory gives, and the messages it draws.
struct directoryRead {
    std::vector<std::pair<std::string, std::string>> values;
    std::string messages;
};

directoryRead readDirectory(const std::string& path) {
    testMessages record;
    directoryRead read;
    for (secretFile& file : readSecretsDirectory(path, record.log)) {
        read.values.emplace_back(file.keyword, file.value);
    }
    read.messages = record.takeErrors();
    return read;
}

TEST(SecretsDirectory, EachRegularFileIsAKeyword) {
    scratchDir dir;
    const std::string pem =
        "-----BEGIN PRIVATE KEY-----\nMIIBVQIBADANBgkqhkiG9w0BAQEFAASC\nAT8wggE7AgEAAkEA\n"
        "-----END PRIVATE KEY-----";
    dir.write("s/tls.key", pem + "\n");
    dir.write("s/db_password", "k7$Lq2\"x\\&<z\r\n");
    dir.write("s/two_ends", "v\n\n");
    dir.write("s/empty", "");
    dir.write("s/bad name", "x");
    dir.write("s/.hidden", "x");
    dir.write("s/big", std::string(secretFileLimit + 1, 'b'));
    dir.write("s/exact", std::string(secretFileLimit, 'e') + "\n");
    dir.write("s/folder/inner", "not a keyword");
    const directoryRead read = readDirectory(dir.at("s"));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"db_password", "k7$Lq2\"x\\&<z"},
        {"empty", ""},
        {"exact", std::string(secretFileLimit, 'e')},
        {"tls.key", pem},
        {"two_ends", "v\n"},
    };
    EXPECT_EQ(read.values, expected);
    const std::string in = " in secrets directory \"" + dir.at("s") + "\"";
    EXPECT_EQ(read.messages, "File \".hidden\"" + in + " is no valid keyword; skipped\n" +
                                 "File \"bad name\"" + in + " is no valid keyword; skipped\n" +
                                 "File \"big\"" + in + " is longer than 1048576 bytes; skipped\n");
    EXPECT_EQ(readDirectory(dir.at("none")).messages,
              "Cannot read secrets directory \"" + dir.at("none") + "\"\n");
}

#ifndef _WIN32
// The platforms' own layout: each file a link into a folder of the
// directory. A link out of it, and a FIFO, are refused.
TEST(SecretsDirectory, LinksStayWithinTheDirectory) {
    scratchDir dir;
    dir.write("s/..2026_12_13/password", "inside\n");
    dir.write("outside", "elsewhere\n");
    std::filesystem::create_directory_symlink("..2026_12_13", dir.path() / "s" / "..data");
    std::filesystem::create_symlink("..data/password", dir.path() / "s" / "password");
    std::filesystem::create_symlink("../outside", dir.path() / "s" / "stolen");
    std::filesystem::create_symlink("missing", dir.path() / "s" / "dangling");
    ASSERT_EQ(mkfifo(dir.at("s/pipe").c_str(), 0600), 0);
    const directoryRead read = readDirectory(dir.at("s"));
    const std::vector<std::pair<std::string, std::string>> expected = {{"password", "inside"}};
    EXPECT_EQ(read.values, expected);
    const std::string in = " in secrets directory \"" + dir.at("s") + "\"";
    EXPECT_EQ(read.messages, "Cannot read \"dangling\"" + in + "\n" + "File \"pipe\"" + in +
                                 " is no regular file; skipped\n" + "File \"stolen\"" + in +
                                 " is a link that leads out of it; skipped\n");
}
#endif

}  // namespace
