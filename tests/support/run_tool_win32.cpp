/*
 * Runs the tool with CreateProcessW, handing it inheritable handles to files in a scratch
 * directory as its standard streams. It waits for the tool to end and reads the files back with
 * each CRLF pair cut to a line feed. The command line joins the tool's path and each argument,
 * each quoted for the C runtime's splitting, and is converted from UTF-8 to UTF-16.
 */
#include <windows.h>

#include "io/utf8_win32.h"
#include "support/run_tool.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// Quotes one argument so that the C runtime's splitting gives it back unchanged.
std::string quoteArgument(const std::string& argument) {
    // An argument with no blank or quote passes bare, but an empty one still needs quotes, or it
    // would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
        return argument;
    }
    std::string result = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character is known: before a quote they are
        // doubled and one more escapes the quote, elsewhere they stay as they are. The argument
        // a\"b, one backslash before a quote, becomes a, three backslashes, a quote and b inside
        // the outer quotes.
        result.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        result.push_back(c);
    }
    // Trailing backslashes are doubled so that they do not escape the closing quote.
    result.append(backslashes * 2, '\\');
    result.push_back('"');
    return result;
}

// The console streams are text mode on Windows; tests compare plain line feeds.
std::string withLineFeeds(std::string text) {
    std::string::size_type at = 0;
    while ((at = text.find("\r\n", at)) != std::string::npos) {
        // Only the carriage return is erased, and the search goes on from the same index, now the
        // line feed; so "\r\r\n" becomes "\r\n", with one return removed for each pair.
        text.erase(at, 1);
    }
    return text;
}

HANDLE inheritableFile(const std::string& path) {
    // A TRUE bInheritHandle lets the child receive the handle through its startup information;
    // CREATE_ALWAYS truncates a file left by an earlier write.
    SECURITY_ATTRIBUTES security{sizeof(security), nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &security,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

fs::path toolPath() {
    static const fs::path path = fs::absolute(FILLWRIGHT_TOOL);
    return path;
}

int optionFailureStatus() {
    // GetExitCodeProcess reports the full 32-bit code, so -1 comes back as -1 once it is cast to
    // int.
    return -1;
}

const char* nativeLineEnd() {
    return "\r\n";
}

toolResult runTool(const std::vector<std::string>& arguments, const fs::path& workingDirectory,
                   const std::string& standardInput) {
    scratchDir capture;
    capture.write("stdin", standardInput);
    // Arguments are UTF-8, and reach the tool as the characters they spell.
    std::string commandLine = quoteArgument(toolPath().u8string());
    for (const std::string& argument : arguments) {
        commandLine += ' ' + quoteArgument(argument);
    }

    toolResult result;
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    HANDLE in = CreateFileA(capture.at("stdin").c_str(), GENERIC_READ, FILE_SHARE_READ,
                            &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE out = inheritableFile(capture.at("stdout"));
    HANDLE err = inheritableFile(capture.at("stderr"));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    std::wstring wideCommandLine = utf16From(commandLine).value_or(std::wstring());
    // CreateProcessW may write into its command-line buffer, so it is given a writable wide string
    // and not a constant.
    const BOOL started =
        CreateProcessW(toolPath().wstring().c_str(), wideCommandLine.data(), nullptr, nullptr, TRUE,
                       0, nullptr, workingDirectory.wstring().c_str(), &startup, &process);
    // The parent's copies of the handles close as soon as the child starts or fails to start, so
    // that only the child holds them while it runs.
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    if (!started) {
        result.exitStatus = -1000;
        return result;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    result.exitStatus = static_cast<int>(code);
    result.standardOutput = withLineFeeds(capture.read("stdout"));
    result.standardError = withLineFeeds(capture.read("stderr"));
    return result;
}
