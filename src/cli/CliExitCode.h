#pragma once

#include "ZelResult.h"

// The exit status of zelcanconfig-cli; scripts rely on these numbers.
enum class CliExit : int {
    Success = 0,
    CheckFailed = 1, // monitor --check or --expect: a signal received nothing or left its range
    Differs = 1,    // compare: the module holds another configuration
    Usage = 2,      // unknown command or option, missing argument, device number outside the configuration
    File = 3,       // configuration missing or unreadable, output file not written
    Connection = 4, // channel not available or not started, no module answers, identification failed
    Transfer = 5,   // reading or writing the module failed
    Declined = 6,   // write refused: bus load above 100 % without --yes
};

inline int ExitStatus(CliExit code) { return static_cast<int>(code); }

// The exit status of a read, write or compare that connected.
inline CliExit TransferExit(const ZelResult& result)
{
    switch (result.outcome) {
    case ZelOutcome::Done:
        return CliExit::Success;
    case ZelOutcome::Declined:
        return CliExit::Declined;
    default:
        return CliExit::Transfer;
    }
}
