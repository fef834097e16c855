#pragma once

// Ctrl+C (SIGINT) and a polite kill (SIGTERM) end a long-running command at its next check
// instead of killing it, so it can still finish what it holds and print its summary.
class CInterruptScope {
public:
    CInterruptScope();
    ~CInterruptScope();
    CInterruptScope(const CInterruptScope&) = delete;
    CInterruptScope& operator=(const CInterruptScope&) = delete;

    // Whether SIGINT or SIGTERM arrived since the scope began.
    static bool Interrupted();
};
