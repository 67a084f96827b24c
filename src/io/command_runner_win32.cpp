/*
 * Runs the administrator's commands through cmd.exe on Windows. run creates an input pipe, and
 * either an output pipe for captured output or inheritable copies of the run's own standard
 * handles. It starts cmd.exe /d /s /c with those as the child's standard handles and drops its own
 * copies of the child's ends. It then writes the input in pieces of at most 64 KiB, drains the
 * output and waits for the exit code. Each handle is held in an ownedHandle, so it is closed on
 * every return.
 */
#include <windows.h>

#include <algorithm>
#include <vector>

#include "io/command_runner.h"

namespace {

std::wstring wide(const std::string& text) {
    // An empty text returns at once, without calling the conversion.
    if (text.empty()) {
        return std::wstring();
    }
    // The first call only measures: with no buffer it returns the number of wide characters
    // needed, and the second call fills a string of that size.
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // A failed measure returns 0, which is clamped to an empty result.
    std::wstring converted(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), converted.data(),
                        length);
    return converted;
}

// Closes what it holds on every way out.
struct ownedHandle {
    HANDLE handle = nullptr;
    ownedHandle() = default;
    ownedHandle(const ownedHandle&) = delete;
    ownedHandle& operator=(const ownedHandle&) = delete;
    ~ownedHandle() { reset(); }
    void reset() {
        // Both nullptr and INVALID_HANDLE_VALUE mean nothing is held; reset leaves nullptr, so a
        // second reset or the destructor does nothing.
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
        handle = nullptr;
    }
};

// A pipe whose one end the child inherits.
bool makePipe(ownedHandle& read, ownedHandle& write, bool childReads) {
    // Both ends are created inheritable; the end this process keeps is then made non-inheritable,
    // so the child cannot hold the pipe open against this process.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!CreatePipe(&read.handle, &write.handle, &inherited, 0)) {
        return false;
    }
    // Only the child's end is inherited.
    return SetHandleInformation(childReads ? write.handle : read.handle, HANDLE_FLAG_INHERIT, 0) !=
           0;
}

// One of the run's own standard handles, as one the child inherits.
bool inheritable(DWORD which, ownedHandle& copy) {
    const HANDLE own = GetStdHandle(which);
    if (own == nullptr || own == INVALID_HANDLE_VALUE) {
        return false;
    }
    const HANDLE process = GetCurrentProcess();
    // The duplicate is inheritable even when the run's own handle is not. With no standard handle
    // at all, false is returned and copy stays nullptr.
    return DuplicateHandle(process, own, process, &copy.handle, 0, TRUE, DUPLICATE_SAME_ACCESS) !=
           0;
}

class win32CommandRunner final : public commandRunner {
public:
    result run(const std::string& command, const std::string& input, outputGoes output) override {
        result ran;
        ownedHandle inRead;
        ownedHandle inWrite;
        ownedHandle outRead;
        ownedHandle outWrite;
        ownedHandle errorCopy;
        if (!makePipe(inRead, inWrite, true)) {
            return ran;
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // With this flag all three handle fields are used, so any one left nullptr gives the child
        // no such handle.
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = inRead.handle;
        if (output == outputGoes::captured) {
            if (!makePipe(outRead, outWrite, false)) {
                return ran;
            }
            startup.hStdOutput = outWrite.handle;
            startup.hStdError = outWrite.handle;
        } else {
            // The result is not checked: without a standard error of its own, the child simply
            // gets nullptr there.
            inheritable(STD_ERROR_HANDLE, errorCopy);
            startup.hStdError = errorCopy.handle;
            if (output == outputGoes::toStandardError) {
                // One inheritable copy serves as both standard output and standard error.
                startup.hStdOutput = errorCopy.handle;
            } else {
                // outWrite is reused for the inherited output copy, so it is dropped with the pipe
                // ends after the child starts.
                inheritable(STD_OUTPUT_HANDLE, outWrite);
                startup.hStdOutput = outWrite.handle;
            }
        }
        // /d: no AutoRun commands of the registry; /s: the quotes around the
        // command are taken off and it is kept as given.
        std::wstring line = L"cmd.exe /d /s /c \"" + wide(command) + L"\"";
        PROCESS_INFORMATION process{};
        // TRUE lets the child inherit the inheritable handles; CREATE_NO_WINDOW starts cmd.exe
        // without a console window of its own.
        const BOOL created = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                            CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
        // This process's copies of the child's ends go at once: while outWrite stays open here,
        // ReadFile on outRead would never reach the end.
        inRead.reset();
        outWrite.reset();
        errorCopy.reset();
        if (!created) {
            return ran;
        }
        ran.started = true;
        for (std::size_t done = 0; done < input.size();) {
            DWORD written = 0;
            const DWORD piece =
                static_cast<DWORD>(std::min<std::size_t>(input.size() - done, 65536));
            if (!WriteFile(inWrite.handle, input.data() + done, piece, &written, nullptr) ||
                written == 0) {
                break;
            }
            done += written;
        }
        // Closing the write end gives the command end of file on its input.
        inWrite.reset();
        if (output == outputGoes::captured) {
            char buffer[4096];
            DWORD count = 0;
            // Reading ends when ReadFile fails, as it does once every write end is closed, or when
            // it returns no bytes.
            while (ReadFile(outRead.handle, buffer, sizeof buffer, &count, nullptr) && count > 0) {
                // The same cap as on POSIX: past outputLimit bytes, room is 0 and the rest is read
                // and dropped.
                const std::size_t room = outputLimit - ran.output.size();
                ran.output.append(buffer, std::min<std::size_t>(room, count));
            }
        }
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD status = 0;
        GetExitCodeProcess(process.hProcess, &status);
        // The exit code is kept as cmd.exe returns it.
        ran.exitStatus = static_cast<int>(status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return ran;
    }
};

}  // namespace

commandRunner& platformCommandRunner() {
    static win32CommandRunner runner;
    return runner;
}

// cmd takes a double quote or a percent sign inside quotes as its own, and
// has no way to write them that holds for every command: such a path is
// refused. Separators become backslashes, as Windows programs expect.
std::optional<std::string> quotedForShell(const std::string& path) {
    std::string quoted = "\"";
    for (const char c : path) {
        // Control bytes are those below 0x20; a path holding one, or a quote or percent sign,
        // gives nullopt.
        if (c == '"' || c == '%' || static_cast<unsigned char>(c) < 0x20) {
            return std::nullopt;
        }
        // C:/a b/c comes out as "C:\a b\c".
        quoted += c == '/' ? '\\' : c;
    }
    return quoted + "\"";
}
