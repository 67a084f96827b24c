/*
 * Fuzzes the substitutions reader. Each input overwrites one file in a scratch directory that is
 * made once per process, and the file is read into a fresh table with messages discarded. The run
 * aborts if any accepted entry has an empty keyword, one starting with "#", or one holding "=", a
 * line feed or NUL, or a value holding a line feed or NUL.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "record/console_log.h"
#include "table/subs_table.h"

// Each input is written to a file and read as a substitutions file.
namespace {

class scratchFile {
public:
    scratchFile() {
        directory = processScratchPath("fuzz-substitutions-");
        std::filesystem::create_directories(directory);
        path = (directory / "subs").string();
    }
    ~scratchFile() {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }

    std::filesystem::path directory;
    std::string path;
};

// What no accepted line can produce, whatever the file holds.
void checkEntry(const std::string& keyword, const std::string& value) {
    const bool badKeyword = keyword.empty() || keyword.front() == '#' ||
                            keyword.find_first_of(std::string("=\n\0", 3)) != std::string::npos;
    const bool badValue = value.find_first_of(std::string("\n\0", 2)) != std::string::npos;
    if (badKeyword || badValue) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Static, so the directory is made on the first input and removed only when the process ends.
    static const scratchFile file;
    {
        // Truncation stops a shorter input from keeping the tail of the previous one; the
        // enclosing block closes the file before it is read.
        std::ofstream out(file.path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    subsTable table;
    // A stream with no buffer discards everything the log writes.
    std::ostream nowhere(nullptr);
    consoleLog log(nowhere, nowhere);
    readSubstitutions(table, file.path, log);
    for (const auto& [keyword, value] : table.all()) {
        checkEntry(keyword, value);
    }
    return 0;
}
