#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "outputs/output_mode.h"
#include "support/memory_file_system.h"
#include "support/test_log.h"

namespace {

using modeMaker = std::unique_ptr<outputMode> (*)(runLog&);

std::unique_ptr<outputMode> preview(runLog& log) {
    return previewOutputs(log, false, writeWay::inPlace);
}

// Without line feeds, so that no platform's line ends change them.
const std::string oldText = "old text of the output";
const std::string newText = "new text, longer than the old one";

struct faultCase {
    const char* name;
    modeMaker mode;
    std::function<void(memoryFileSystem&)> fault;
    std::string text;     // what the template gives
    bool committed;       // commit's answer; when false, abandon follows
    std::string output;   // the output's bytes afterwards
    const char* console;  // the verdict line and the messages
};

void none(memoryFileSystem&) {}

// Room for the old output and a few bytes more, wherever the new ones go.
void diskFull(memoryFileSystem& memory) {
    memory.limitSpace(oldText.size() + 10);
}

const faultCase cases[] = {
    {"in place", inPlaceOutputs, none, newText, true, newText, "changed out\n"},
    // In place, what was written stays, cut where writing stopped: the run
    // then says the output is incomplete.
    {"in place, disk full", inPlaceOutputs, diskFull, newText, false,
     newText.substr(0, oldText.size() + 10), ""},
    {"in place, close fails", inPlaceOutputs,
     [](memoryFileSystem& memory) { memory.failClose("/t/out"); }, newText, false, newText, ""},
    // A read error while comparing is taken for a difference: the text is
    // written whole, never kept as it was.
    {"in place, read error comparing", inPlaceOutputs,
     [](memoryFileSystem& memory) { memory.failRead("/t/out", 1); }, oldText, true, oldText,
     "changed out\n"},
    {"in place, unchanged", inPlaceOutputs, none, oldText, true, oldText, "unchanged out\n"},
    {"atomic", atomicOutputs, none, newText, true, newText, "changed out\n"},
    // Replaced whole, the output keeps its old text through any failure.
    {"atomic, disk full", atomicOutputs, diskFull, newText, false, oldText, ""},
    // The flush and the rename come with the batch, after the verdict.
    {"atomic, flush fails", atomicOutputs, [](memoryFileSystem& memory) { memory.failFlushes(); },
     newText, true, oldText,
     "changed out\nCannot replace \"out\" (its new text could not be written to disk); it keeps "
     "its old text\n"},
    {"atomic, rename fails", atomicOutputs, [](memoryFileSystem& memory) { memory.failRenames(); },
     newText, true, oldText,
     "changed out\nCannot replace \"out\" (the rename failed); it keeps its old text\n"},
    // The new text is in place, but a delayed write error may have cut it:
    // the run says so.
    {"atomic, close after the rename fails", atomicOutputs,
     [](memoryFileSystem& memory) { memory.failCloses(); }, newText, true, newText,
     "changed out\nThe new text of \"out\" is in place, but closing it failed: it may be "
     "incomplete\n"},
    {"atomic, read error comparing", atomicOutputs,
     [](memoryFileSystem& memory) { memory.failRead("/t/out", 1); }, oldText, true, oldText,
     "changed out\n"},
    {"atomic, unchanged", atomicOutputs, none, oldText, true, oldText, "unchanged out\n"},
    // A preview never touches the output, and says what a real run would.
    {"preview", preview, none, newText, true, oldText, "changed out\n"},
    // A copy of the new text cut short by a full disk gives no verdict.
    {"preview, disk full", preview, diskFull, newText, false, oldText, ""},
    {"preview, read error comparing", preview,
     [](memoryFileSystem& memory) { memory.failRead("/t/out", 1); }, oldText, true, oldText,
     "changed out\n"},
    {"preview, unchanged", preview, none, oldText, true, oldText, "unchanged out\n"},
};

TEST(OutputFaults, EachModeKeepsItsPromiseThroughFaults) {
    for (const faultCase& c : cases) {
        SCOPED_TRACE(c.name);
        memoryFileSystem memory;
        memory.writeFile("/t/out", oldText);
        consoleLog::settings showVerdicts;
        showVerdicts.showVerdicts = true;
        testLog record(showVerdicts);
        {
            const std::unique_ptr<outputMode> mode = c.mode(record.log);
            ASSERT_NE(mode, nullptr);
            const directory in = directory::open("/t");
            c.fault(memory);
            record.log.beginTemplate("out.pre", "out");
            const std::unique_ptr<pendingOutput> output =
                mode->open({in, "out", "out", std::nullopt, 0644});
            ASSERT_NE(output, nullptr);
            output->text().write(c.text);
            const bool committed = output->commit();
            EXPECT_EQ(committed, c.committed);
            if (!committed) {
                output->abandon();
            }
            record.log.endTemplate();
        }
        EXPECT_EQ(memory.contents("/t/out").value_or("(none)"), c.output);
        // No temporary file is left beside the output.
        EXPECT_EQ(memory.names("/t"), std::vector<std::string>{"out"});
        EXPECT_EQ(record.takeOutput() + record.takeErrors(), c.console);
        EXPECT_EQ(memory.openHandles(), 0u);
        // A preview removes its private directory through the seam.
        EXPECT_EQ(memory.names(memoryFileSystem::privateParent), std::vector<std::string>{});
    }
}

}  // namespace
