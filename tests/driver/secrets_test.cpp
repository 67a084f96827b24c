#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/scratch_dir.h"
#include "tokens/value_filters.h"

// No report shows a secret value: whole runs in every mode, after a
// rotation, with secrets from the substitutions file, a directive and a
// secrets directory.
namespace {

const std::string oldPassword = "k7$Lq2\"x\\&<z";
const std::string newPassword = "n3w$Pa55\"w0rd'<>";

// The template's line that holds the text each filter makes of the value;
// the literal text stands for a filtered token, which the scan must find.
std::string filteredLines(const std::string& value) {
    std::string lines;
    for (const std::string_view name : valueFilterNames()) {
        std::string form;
        if (findValueFilter(name)(value, form)) {
            lines += std::string(name) + "=" + form + "\n";
        }
    }
    return lines;
}

std::string templateText(const std::string& filtered) {
    return "host=$(DB_HOST)\n1\n2\n3\n4\n5\n6\n7\n"
           ">>DB_PASSWORD k7$Lq2secret\n"
           ">>API_TOKEN=t0k3n-$(DB_HOST)\n"
           "password=$(DB_PASSWORD)\n"
           "url=postgres://app:$(DB_PASSWORD)@db/app\n"
           "token=$(API_TOKEN)\n"
           "dsn=$(app_dsn)\n"
           "key=$(tls_key)\n" +
           filtered;
}

// The values that must not show, in every form a filter gives them.
std::vector<std::string> hiddenForms() {
    std::vector<std::string> forms;
    for (const std::string& value :
         {oldPassword, newPassword, std::string("k7$Lq2secret"), std::string("t0k3n-db1"),
          std::string("t0k3n-db2"), std::string("user:dsnSecret1"), std::string("user:dsnSecret2"),
          std::string("MIIBVQIBADANBgkq"), std::string("oldKeyLine0001")}) {
        forms.push_back(value);
        for (const std::string_view name : valueFilterNames()) {
            std::string form;
            if (findValueFilter(name)(value, form)) {
                forms.push_back(form);
            }
        }
    }
    return forms;
}

// The tree as a run with the old values left it, and the new values.
void prepare(const scratchDir& dir) {
    dir.write("tree/app.conf.pre", templateText(filteredLines(newPassword)));
    const std::string oldText = "host=db1\n1\n2\n3\n4\n5\n6\n7\npassword=" + oldPassword +
                                "\nurl=postgres://app:" + oldPassword +
                                "@db/app\ntoken=t0k3n-db1\ndsn=user:dsnSecret1\n"
                                "key=-----BEGIN KEY-----\noldKeyLine0001\n-----END KEY-----\n" +
                                filteredLines(oldPassword);
    dir.write("tree/app.conf", withNativeLineEnds(oldText));
    dir.write("subs.txt", "DB_HOST=db2\nDB_PASSWORD=" + newPassword +
                              "\nDB_PASSWORD k7$Lq2secret\napp_dsn=user:dsnSecret2\n"
                              "tls_key=from the file\n");
    dir.write("secrets/tls_key", "-----BEGIN KEY-----\nMIIBVQIBADANBgkq\n-----END KEY-----\n");
}

TEST(Secrets, NoModeShowsASecretValue) {
    const std::vector<std::vector<std::string>> modes = {
        {}, {"--check"}, {"--diff"}, {"--explain"}, {"--verbose"}, {"--strict", "--diff"}};
    const std::vector<std::string> forms = hiddenForms();
    for (const bool json : {false, true}) {
        for (const auto& mode : modes) {
            std::vector<std::string> arguments = {"tree", "subs.txt"};
            const bool reports = !mode.empty() || json;
            if (reports) {
                arguments.insert(arguments.end(), {"--secret=*_DSN", "--secrets-dir=secrets"});
            }
            arguments.insert(arguments.end(), mode.begin(), mode.end());
            if (json) {
                arguments.push_back("--json");
            }
            std::string what;
            for (const std::string& argument : arguments) {
                what += argument + " ";
            }
            scratchDir dir;
            prepare(dir);
            const toolResult result = runTool(arguments, dir.path());
            const std::string printed = result.standardOutput + result.standardError;
            for (const std::string& form : forms) {
                // Without the options the table holds neither the --secret
                // keyword's value nor the directory's.
                if (!reports && (form.find("dsnSecret") != std::string::npos ||
                                 form.find("MIIBVQ") != std::string::npos)) {
                    continue;
                }
                EXPECT_EQ(printed.find(form), std::string::npos) << what << "shows " << form;
            }
            EXPECT_NE(printed.find("DB_PASSWORD ********"), std::string::npos) << what;
            const bool diff = std::find(mode.begin(), mode.end(), "--diff") != mode.end();
            if (diff) {
                // The change without secrets shows in full.
                EXPECT_NE(printed.find("-host=db1"), std::string::npos) << what;
                EXPECT_NE(printed.find("+host=db2"), std::string::npos) << what;
                EXPECT_NE(printed.find("+password=********"), std::string::npos) << what;
                EXPECT_NE(printed.find("-password=********"), std::string::npos) << what;
            }
        }
    }
}

TEST(Secrets, SecretsDirectoryValuesAreWrittenExactly) {
    scratchDir dir;
    const std::string pem =
        "-----BEGIN PRIVATE KEY-----\nMIIBVQIBADANBgkqhkiG9w0BAQEFAASC\n"
        "AT8wggE7AgEAAkEAq7BFUpkGp3+LQmlQ\n-----END PRIVATE KEY-----";
    dir.write("tree/key.pem.pre", "$(tls.key)\n");
    // A key goes only into an output its owner alone may read.
    std::filesystem::permissions(
        dir.path() / "tree/key.pem.pre",
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    dir.write("subs.txt", "tls.key=replaced by the directory\n");
    dir.write("secrets/tls.key", pem + "\n");
    const toolResult explained =
        runTool({"tree", "subs.txt", "-FQDN=www.example.org", "--secrets-dir=secrets", "--explain"},
                dir.path());
    EXPECT_EQ(dir.read("tree/key.pem"), withNativeLineEnds(pem + "\n"));
    EXPECT_NE(explained.standardOutput.find("tls.key=********\tsecrets directory secrets\n"),
              std::string::npos)
        << explained.standardOutput;
    EXPECT_EQ(explained.standardOutput.find("MIIBVQ"), std::string::npos);
    EXPECT_EQ(explained.standardError, "");
}

}  // namespace
