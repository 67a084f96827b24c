#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>

#include "record/console_log.h"
#include "record/json_log.h"
#include "record/json_report.h"
#include "support/full_device.h"

namespace {

using json = nlohmann::json;

// The report keeps each text up to its limit and each list up to its
// budget, and says what it cut: a run over hostile templates must not
// hold them all in memory, and a reader must know what is missing.
TEST(ReportLimits, TextsAndListsOverTheirLimitsAreCutAndSaySo) {
    const std::string longDiff = std::string(jsonReport::diffLimit - 1, 'd') + "\xc3\xa9" + "tail";
    const std::string longValue(jsonReport::valueLimit + 10, 'v');
    const std::string longMessage(jsonReport::textLimit * 2, 'm');
    const std::size_t messagesKept =
        jsonReport::listBudget / (jsonReport::textLimit + jsonReport::entryCost);
    std::ostringstream errors;
    std::ostringstream output;
    jsonLog end(errors, output, {});
    runLog& log = end;
    log.tableSource("LONG", longValue, "option");
    log.tableSource("SHORT", "s", "option");
    log.beginTemplate("t.pre", "t");
    log.verdict(outputVerdict::changed);
    // In pieces, as the diff printer gives it.
    log.diff(longDiff.substr(0, 1000));
    log.diff(longDiff.substr(1000));
    for (std::size_t i = 0; i < messagesKept + 5; ++i) {
        log.message(longMessage);
    }
    log.endTemplate();
    log.beginTemplate("u.pre", "u");
    log.verdict(outputVerdict::unchanged);
    log.endTemplate();
    log.runEnded(2);
    const json report = json::parse(output.str());
    const json& cut = report["templates"][0];
    // Cut before the two bytes of the é that would pass the limit.
    EXPECT_EQ(cut["diff"], longDiff.substr(0, jsonReport::diffLimit - 1));
    EXPECT_EQ(cut["diffCut"], longDiff.size());
    EXPECT_FALSE(cut.contains("diffBase64"));
    EXPECT_EQ(cut["messages"].size(), messagesKept);
    EXPECT_EQ(cut["messages"][0]["text"], longMessage.substr(0, jsonReport::textLimit));
    EXPECT_EQ(cut["messages"][0]["textCut"], longMessage.size());
    EXPECT_EQ(cut["messagesCut"], 5u);
    const json& whole = report["templates"][1];
    EXPECT_FALSE(whole.contains("messagesCut"));
    EXPECT_FALSE(whole.contains("diff"));
    EXPECT_EQ(report["table"][0]["value"], longValue.substr(0, jsonReport::valueLimit));
    EXPECT_EQ(report["table"][0]["valueCut"], longValue.size());
    EXPECT_FALSE(report["table"][1].contains("valueCut"));
    EXPECT_EQ(report["exitStatus"], 2);
}

// Either end notes the first failed write with the system's reason, and
// tries no more.
TEST(ReportLimits, AFailedWriteToStandardOutputIsNoted) {
    for (const bool asJson : {false, true}) {
        SCOPED_TRACE(asJson ? "json" : "console");
        std::ostringstream errors;
        fullDevice device;
        std::ostream output(&device);
        std::unique_ptr<runLog> log;
        if (asJson) {
            log = std::make_unique<jsonLog>(errors, output, jsonLog::settings{});
        } else {
            consoleLog::settings settings;
            settings.showVerdicts = true;
            log = std::make_unique<consoleLog>(errors, output, settings);
        }
        EXPECT_FALSE(log->outputFailure());
        log->beginTemplate("t.pre", "t");
        log->verdict(outputVerdict::created);
        log->endTemplate();
        log->runEnded(0);
        ASSERT_TRUE(log->outputFailure());
        EXPECT_EQ(outputFailureMessage(*log->outputFailure()),
                  "Cannot write to standard output: " + std::generic_category().message(ENOSPC));
    }
}

}  // namespace
