#include <windows.h>

#include <atomic>
#include <csignal>

#include "io/interruption.h"

namespace {

// The run is watching: a close, logoff or shutdown event must wait for it
// to clean up, since the system ends the process once the handler returns.
std::atomic<bool> watching{false};

BOOL WINAPI noteControlEvent(DWORD event) {
    noteInterruption(event == CTRL_C_EVENT ? SIGINT : SIGTERM);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // The system allows a few seconds before it ends the process.
        for (int waited = 0; watching.load() && waited < 4000; waited += 50) {
            Sleep(50);
        }
    }
    return TRUE;
}

}  // namespace

interruptionWatch::interruptionWatch() {
    watching = true;
    SetConsoleCtrlHandler(noteControlEvent, TRUE);
}

interruptionWatch::~interruptionWatch() {
    SetConsoleCtrlHandler(noteControlEvent, FALSE);
    watching = false;
}

// The status a console program ended by Ctrl-C or Ctrl-Break has.
void endAsInterrupted(int /*signalNumber*/) {
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

// Console control events come on a thread of their own.
void keepInterruptionsFromThisThread() {}
