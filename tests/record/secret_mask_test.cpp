/*
 * Checks that hidden values never reach the record's output. secretScan is tested alone first: add
 * gives it forms, and masked replaces each span they cover with one mark. Then one sequence of
 * calls, playSecrets, goes through the console and JSON ends, where every hidden form becomes
 * eight stars whatever its length.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "record/console_log.h"
#include "record/json_log.h"
#include "record/secret_scan.h"

namespace {

TEST(SecretScan, EveryOccurrenceOfEveryFormIsMasked) {
    const std::string longForm = std::string(40, 'L') + "0123456789" + std::string(30, 'R');
    struct row {
        std::vector<std::string> forms;
        std::string text;
        std::string shown;
    };
    // In "k7$k7$Lk7$" only the whole form at offset 3 is replaced. The 80-byte form is found from
    // its first 32 bytes alone, but a 30-byte piece from offset 1 is left unmasked.
    const std::vector<row> rows = {
        {{"k7$L"}, "a=k7$L b=k7$L", "a=* b=*"},
        {{"k7$L"}, "k7$k7$Lk7$", "k7$*k7$"},
        // Overlapping and adjacent occurrences are one span.
        {{"abcd", "cdef"}, "xabcdefx", "x*x"},
        {{"abcd"}, "abcdabcd", "*"},
        {{"abcd", "bc"}, "abcd bc", "* *"},
        // A long form is found whole, and a piece of it alone too.
        {{longForm}, "<" + longForm + ">", "<*>"},
        {{longForm}, "<" + longForm.substr(0, 32) + ">", "<*>"},
        {{longForm}, "<" + longForm.substr(1, 30) + ">", "<" + longForm.substr(1, 30) + ">"},
        {{"secret"}, "", ""},
        {{"secret"}, "secre", "secre"},
        {{}, "secret", "secret"},
    };
    for (const row& r : rows) {
        secretScan scan;
        for (const std::string& form : r.forms) {
            scan.add(form);
        }
        EXPECT_EQ(scan.masked(r.text, "*"), r.shown) << r.text;
    }
}

// A text of 4 MiB against a thousand secrets that all begin alike: one pass
// per length of piece, not one per secret.
TEST(SecretScan, ManySecretsSharingAPrefixStayLinear) {
    secretScan scan;
    for (int i = 0; i < 1000; ++i) {
        // Each form is 28 a's followed by a number from 1000 to 1999, so every form shares its
        // prefix with the text.
        scan.add(std::string(28, 'a') + std::to_string(1000 + i));
    }
    const std::string text(std::size_t{4} << 20, 'a');
    EXPECT_EQ(scan.masked(text, "*"), text);
    // Only the form made at i = 999 matches. Its 28 a's plus "1999" become one star at the end of
    // the text.
    EXPECT_EQ(scan.masked(text + "1999", "*"), std::string((std::size_t{4} << 20) - 28, 'a') + "*");
}

// Every end of the record writes through the mask: messages, notes, event
// reports, text, diffs and table sources.
void playSecrets(runLog& log) {
    // One keyword can take several forms of its value. Here both the raw value and a form with a
    // backslash before the quote are hidden.
    log.hideSecret("DB_PASSWORD", {"k7$Lq2\"x", "k7$Lq2\\\"x", "azckTHEycTIieA=="});
    log.hideSecret("pin", {"42"});
    // The keyword matches DB_PASSWORD whatever its case, so the whole value is masked and the JSON
    // entry is marked secret.
    log.tableSource("db_password", "k7$Lq2\"x", "substitutions file subs line 2");
    log.tableSource("PIN", "42", "option");
    // DSN is no secret keyword, so only the hidden form inside its value is masked.
    log.tableSource("DSN", "user:k7$Lq2\"x@db", "option");
    log.message("Cannot open include file \"k7$Lq2\"x\" for input");
    log.note("waiting for azckTHEycTIieA==");
    log.event("no address for 42 or k7$Lq2\\\"x");
    log.beginTemplate("tree/a.pre", "tree/a");
    log.verdict(outputVerdict::changed);
    log.diff("-pw=k7$Lq2\"x\n+pw=n3w\n");
    log.endTemplate();
    // A rotation: the old value stays hidden, and the new one is.
    log.hideSecret("DB_PASSWORD", {"n3wS3cr3t"});
    log.message("old k7$Lq2\"x new n3wS3cr3t");
    log.output("done\n");
}

TEST(SecretMask, ConsoleShowsNoSecretValue) {
    std::ostringstream errors;
    std::ostringstream output;
    consoleLog::settings settings;
    settings.showEvents = true;
    consoleLog log(errors, output, settings);
    playSecrets(log);
    // The event keeps "42", while PIN's table value, whose keyword matches pin, is masked.
    EXPECT_EQ(errors.str(),
              "Cannot open include file \"********\" for input\n"
              "waiting for ********\n"
              "no address for 42 or ********\n"
              "old ******** new ********\n");
    EXPECT_EQ(output.str(),
              "db_password=********\tsubstitutions file subs line 2\n"
              "PIN=********\toption\n"
              "DSN=user:********@db\toption\n"
              "-pw=********\n+pw=n3w\n"
              "done\n");
    EXPECT_TRUE(log.isSecret("Db_Password"));
    EXPECT_FALSE(log.isSecret("DSN"));
}

TEST(SecretMask, JsonMarksSecretEntries) {
    std::ostringstream errors;
    std::ostringstream output;
    jsonLog log(errors, output, {});
    playSecrets(log);
    log.runEnded(2);
    const std::string document = output.str();
    // Covers the event too, which the JSON end keeps in the document as a note.
    for (const char* hidden : {"k7$Lq2", "azckTHEy", "n3wS3cr3t"}) {
        EXPECT_EQ(document.find(hidden), std::string::npos) << hidden;
        EXPECT_EQ(errors.str().find(hidden), std::string::npos) << hidden;
    }
    EXPECT_NE(document.find(R"("keyword": "db_password",
      "value": "********",
      "secret": true,
      "source": "substitutions file subs line 2")"),
              std::string::npos)
        << document;
    EXPECT_NE(document.find(R"("keyword": "DSN",
      "value": "user:********@db",
      "source": "option")"),
              std::string::npos)
        << document;
    EXPECT_NE(document.find(R"("diff": "-pw=********\n+pw=n3w\n")"), std::string::npos);
}

}  // namespace
