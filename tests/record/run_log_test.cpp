/*
 * Plays one scripted run through each end of the run record and compares what it writes byte for
 * byte. playRun makes the calls, and the expected standard error, console text and JSON document
 * are fixed strings below. The JSON end writes its templates array as each template ends and the
 * other keys at runEnded, so the expected document is split where that array closes. A second test
 * checks that notes and event reports reach standard error or the document but are never counted
 * as messages.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "record/console_log.h"
#include "record/json_log.h"

namespace {

// The calls a run makes of its record: messages inside and outside
// templates, every verdict, a failure after a verdict and a verdict after
// one, a template left without one, table sources, a diff, and names that
// are not UTF-8 or hold a line feed. Keeps each template's message count as
// it ends.
void playRun(runLog& log, std::vector<std::size_t>& templateMessages) {
    // Reads the count before endTemplate, because it counts the template still open. The seven
    // templates expect 1, 0, 1, 0, 1, 1, 0, and the two messages outside any template count only
    // toward messageCount.
    const auto endTemplate = [&] {
        templateMessages.push_back(log.templateMessageCount());
        log.endTemplate();
    };
    // Given outside any template, this message lands in the document's top-level messages list.
    log.message("Bad third argument \"X\"");
    log.tableSource("FQDN", "www.example.org", "option");
    log.tableSource("ctl", "a\x01z", "substitutions file subs line 5");
    log.output("explained\n");
    log.beginTemplate("tree/a.pre", "tree/a");
    log.message("No keyword for \"X\" in \"tree/a.pre\" line 3", {"tree/a.pre", 3});
    log.tableSource("late", "1", "directive", {"tree/a.pre", 4});
    log.verdict(outputVerdict::changed);
    log.diff("--- tree/a\n+++ tree/a\n@@ -1 +1 @@\n-old\n+new\n");
    endTemplate();
    log.beginTemplate("tree/b.pre", "tree/b");
    log.verdict(outputVerdict::unchanged);
    endTemplate();
    // This name holds a byte that is not UTF-8. The JSON end adds templateBase64 and outputBase64
    // beside the text fields, while the console writes the byte as it is.
    log.beginTemplate("tree/c\xff.pre", "tree/c\xff");
    log.verdict(outputVerdict::created);
    log.message("Not writing \"tree/c\\377\": a message\nof two lines");
    // The failure after "created" wins, and the document says failed. A console showing verdicts
    // has already printed "created" by then.
    log.templateFailed();
    endTemplate();
    log.beginTemplate("tree/new\nline.pre", "tree/new\nline");
    log.verdict(outputVerdict::created);
    endTemplate();
    log.beginTemplate("tree/gone.pre", "tree/gone");
    log.message("Cannot open \"tree/gone\" for output");
    // After failed, the document keeps failed. A console showing verdicts prints "changed
    // tree/gone" and prints no line for failed.
    log.verdict(outputVerdict::failed);
    log.verdict(outputVerdict::changed);
    endTemplate();
    log.beginTemplate("tree/link.pre", "tree/link");
    log.message("Not writing \"tree/link\": it is a link");
    // Like failed, refused prints no console verdict line.
    log.verdict(outputVerdict::refused);
    endTemplate();
    // A template that ends with no verdict is failed in the document and prints nothing on the
    // console.
    log.beginTemplate("tree/cut.pre", "tree/cut");
    endTemplate();
    log.message("Cannot open directory \"tree/x\" for listing");
}

// Both ends write every message to standard error in call order with a line feed added. A line
// feed inside a message is kept.
const char* const runErrors =
    "Bad third argument \"X\"\n"
    "No keyword for \"X\" in \"tree/a.pre\" line 3\n"
    "Not writing \"tree/c\\377\": a message\nof two lines\n"
    "Cannot open \"tree/gone\" for output\n"
    "Not writing \"tree/link\": it is a link\n"
    "Cannot open directory \"tree/x\" for listing\n";

// Table entries print as keyword=value, a tab and the source. They are interleaved with output()
// text in call order.
const char* const tableAndText =
    "FQDN=www.example.org\toption\n"
    "ctl=\"a\\001z\"\tsubstitutions file subs line 5\n"
    "explained\n"
    "late=1\tdirective in tree/a.pre line 4\n";

const char* const runDiff = "--- tree/a\n+++ tree/a\n@@ -1 +1 @@\n-old\n+new\n";

// output() text is absent here. Only tree/a has a diff key, and each template carries a messages
// list even when it is empty.
const std::string runDocument = R"json({
  "format": 1,
  "templates": [
    {
      "template": "tree/a.pre",
      "output": "tree/a",
      "verdict": "changed",
      "messages": [
        {
          "text": "No keyword for \"X\" in \"tree/a.pre\" line 3",
          "file": "tree/a.pre",
          "line": 3
        }
      ],
      "diff": "--- tree/a\n+++ tree/a\n@@ -1 +1 @@\n-old\n+new\n"
    },
    {
      "template": "tree/b.pre",
      "output": "tree/b",
      "verdict": "unchanged",
      "messages": []
    },
    {
      "template": "tree/c�.pre",
      "templateBase64": "dHJlZS9j/y5wcmU=",
      "output": "tree/c�",
      "outputBase64": "dHJlZS9j/w==",
      "verdict": "failed",
      "messages": [
        {
          "text": "Not writing \"tree/c\\377\": a message\nof two lines"
        }
      ]
    },
    {
      "template": "tree/new\nline.pre",
      "output": "tree/new\nline",
      "verdict": "created",
      "messages": []
    },
    {
      "template": "tree/gone.pre",
      "output": "tree/gone",
      "verdict": "failed",
      "messages": [
        {
          "text": "Cannot open \"tree/gone\" for output"
        }
      ]
    },
    {
      "template": "tree/link.pre",
      "output": "tree/link",
      "verdict": "refused",
      "messages": [
        {
          "text": "Not writing \"tree/link\": it is a link"
        }
      ]
    },
    {
      "template": "tree/cut.pre",
      "output": "tree/cut",
      "verdict": "failed",
      "messages": []
    }
  ],
  "messages": [
    {
      "text": "Bad third argument \"X\""
    },
    {
      "text": "Cannot open directory \"tree/x\" for listing"
    }
  ],
  "table": [
    {
      "keyword": "FQDN",
      "value": "www.example.org",
      "source": "option"
    },
    {
      "keyword": "ctl",
      "value": "a\u0001z",
      "source": "substitutions file subs line 5"
    },
    {
      "keyword": "late",
      "value": "1",
      "source": "directive",
      "file": "tree/a.pre",
      "line": 4
    }
  ],
  "exitStatus": 2
}
)json";

// The document's templates are written as they end; the rest at the end.
const std::size_t templatesEnd = runDocument.find("\n  ],\n  \"messages\"");

using makeEnd = std::function<std::unique_ptr<runLog>(std::ostream& errors, std::ostream& output)>;

// Either end writes the same standard error and counts alike; standard
// output is the console's text as it comes, or the document at the end.
TEST(RunLog, EachEndGivesItsOwnOutputOfOneRun) {
    // Each case gives what standard output holds before runEnded and, separately, what runEnded
    // adds.
    const struct {
        const char* end;
        makeEnd make;
        std::string outputDuringRun;
        std::string outputAtEnd;
    } cases[] = {
        {"console",
         [](std::ostream& errors, std::ostream& output) {
             return std::make_unique<consoleLog>(errors, output);
         },
         std::string(tableAndText) + runDiff, ""},
        {"console showing verdicts",
         [](std::ostream& errors, std::ostream& output) {
             consoleLog::settings settings;
             // Prints a changed, unchanged or created verdict line when the verdict is given,
             // ahead of that template's diff. The name holding a line feed is printed quoted and
             // escaped.
             settings.showVerdicts = true;
             return std::make_unique<consoleLog>(errors, output, settings);
         },
         std::string(tableAndText) + "changed tree/a\n" + runDiff +
             "unchanged tree/b\n"
             "created tree/c\xff\n"
             "created \"tree/new\\nline\"\n"
             "changed tree/gone\n",
         ""},
        {"json",
         [](std::ostream& errors, std::ostream& output) {
             return std::make_unique<jsonLog>(errors, output, jsonLog::settings{});
         },
         runDocument.substr(0, templatesEnd), runDocument.substr(templatesEnd)},
    };
    for (const auto& c : cases) {
        std::ostringstream errors;
        std::ostringstream output;
        const std::unique_ptr<runLog> log = c.make(errors, output);
        std::vector<std::size_t> templateMessages;
        playRun(*log, templateMessages);
        EXPECT_EQ(output.str(), c.outputDuringRun) << c.end;
        // Clears what the run wrote so that the next check sees only what runEnded writes.
        output.str("");
        log->runEnded(2);
        EXPECT_EQ(output.str(), c.outputAtEnd) << c.end;
        EXPECT_EQ(errors.str(), runErrors) << c.end;
        // Four messages come from inside templates and two from outside. Table sources are not
        // counted.
        EXPECT_EQ(log->messageCount(), 6u) << c.end;
        EXPECT_TRUE(log->anyChange()) << c.end;
        EXPECT_EQ(templateMessages, std::vector<std::size_t>({1, 0, 1, 0, 1, 1, 0})) << c.end;
    }
}

// Only the event report is kept, as a note whose bytes are also given in textBase64 because it
// holds a byte that is not UTF-8. The waiting note is left out.
const char* const noteDocument = R"json({
  "format": 1,
  "templates": [
  ],
  "messages": [],
  "notes": [
    {
      "text": "Failure: networking/Time-out expired \"lookup\" | ctx�",
      "textBase64": "RmFpbHVyZTogbmV0d29ya2luZy9UaW1lLW91dCBleHBpcmVkICJsb29rdXAiIHwgY3R4/w=="
    }
  ],
  "exitStatus": 0
}
)json";

// Notes and event reports are no messages. The console shows event reports
// only when asked to; the JSON end keeps each as a note, its bytes and all,
// but not the other notes, which the document leaves out.
TEST(RunLog, NotesAndEventReportsDoNotCount) {
    const std::string wait = "Waiting for another run over \"tree\" to finish\n";
    const std::string event = "Failure: networking/Time-out expired \"lookup\" | ctx\xff";
    const struct {
        const char* end;
        makeEnd make;
        std::string errors;
        std::string output;
    } cases[] = {
        {"console",
         [](std::ostream& errors, std::ostream& output) {
             return std::make_unique<consoleLog>(errors, output);
         },
         wait, ""},
        {"console showing events",
         [](std::ostream& errors, std::ostream& output) {
             consoleLog::settings settings;
             settings.showEvents = true;
             return std::make_unique<consoleLog>(errors, output, settings);
         },
         wait + event + "\n", ""},
        {"json",
         [](std::ostream& errors, std::ostream& output) {
             return std::make_unique<jsonLog>(errors, output, jsonLog::settings{});
         },
         wait, noteDocument},
        {"json showing events",
         [](std::ostream& errors, std::ostream& output) {
             jsonLog::settings settings;
             settings.showEvents = true;
             return std::make_unique<jsonLog>(errors, output, settings);
         },
         wait + event + "\n", noteDocument},
    };
    for (const auto& c : cases) {
        std::ostringstream errors;
        std::ostringstream output;
        const std::unique_ptr<runLog> log = c.make(errors, output);
        // Every end writes a note to standard error. The event goes there only when showEvents is
        // set.
        log->note("Waiting for another run over \"tree\" to finish");
        log->event(event);
        log->runEnded(0);
        EXPECT_EQ(errors.str(), c.errors) << c.end;
        EXPECT_EQ(output.str(), c.output) << c.end;
        EXPECT_EQ(log->messageCount(), 0u) << c.end;
    }
}

}  // namespace
