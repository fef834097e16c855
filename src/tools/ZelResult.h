#pragma once

#include <cstdint>
#include <string>
#include <utility>

// How an operation on a module ended.
enum class ZelOutcome {
    Done,         // finished as asked
    Failed,       // a step failed: its code, name and cause tell which and why
    NotConnected, // the device has no session of its own: nothing was sent
    Refused,      // nothing was sent or taken over: the configuration or the module's values forbid it
    Declined,     // the user said no to a question before it
    Cancelled,    // the user stopped it between two exchanges
};

// What became of one operation, from the CCP session up to the status lines, the command line's
// exit code and JSON and the station's log: the one way an operation tells its end.
struct ZelResult {
    ZelOutcome outcome = ZelOutcome::Done;
    // The failing step's code (negative, or 0 for another module answering); 1 when done.
    int code = 1;
    // The CCP return code the module refused the failing step with; 0 when it did not refuse.
    uint8_t ccpCode = 0;
    // The failing step as the session names it, e.g. "UPLOAD failed (Ext=5 Adr=2)".
    std::string step;
    // Why, for the user: every text the failed steps gathered, one per line.
    std::string cause;
    // The module's reply stayed lost (it stopped answering), as opposed to an answer that refused.
    bool replyLost = false;
    // A remark on an operation that is done, e.g. a store confirmed only by the module's checksum.
    std::string note;

    bool Ok() const { return outcome == ZelOutcome::Done; }
    bool Cancelled() const { return outcome == ZelOutcome::Cancelled; }
    // The number the status lines and the command line show: 1 done, 0 declined, -1 otherwise.
    int State() const { return Ok() ? 1 : outcome == ZelOutcome::Declined ? 0 : -1; }

    static ZelResult Success(std::string note = {})
    {
        ZelResult result;
        result.note = std::move(note);
        return result;
    }
    static ZelResult Failure(ZelOutcome outcome, int code, std::string cause)
    {
        ZelResult result;
        result.outcome = outcome;
        result.code = code;
        result.cause = std::move(cause);
        return result;
    }
};
