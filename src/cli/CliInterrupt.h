#pragma once

// Ctrl+C (SIGINT), a polite kill (SIGTERM) and a closed terminal (SIGHUP) end a long-running
// command at its next check instead of killing it, so it can still finish what it holds and print
// its summary.
class CInterruptScope {
public:
    CInterruptScope();
    ~CInterruptScope();
    CInterruptScope(const CInterruptScope&) = delete;
    CInterruptScope& operator=(const CInterruptScope&) = delete;

    // Whether SIGINT, SIGTERM or SIGHUP arrived since the scope began.
    static bool Interrupted();
};
