/*
 * Turns SIGINT, SIGTERM and SIGHUP into one polled flag for the life of a scope. The constructor
 * installs a handler that only sets the flag, Interrupted reads it, and the destructor restores
 * the handlers saved at construction.
 */
#include "CliInterrupt.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int)
{
    g_interrupted = 1;
}

struct sigaction g_oldInt {};
struct sigaction g_oldTerm {};
struct sigaction g_oldHup {};

} // namespace

CInterruptScope::CInterruptScope()
{
    // Cleared at each scope's start, so a signal caught in an earlier scope does not end this one.
    g_interrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &g_oldInt);
    sigaction(SIGTERM, &action, &g_oldTerm);
    sigaction(SIGHUP, &action, &g_oldHup);
}

CInterruptScope::~CInterruptScope()
{
    sigaction(SIGINT, &g_oldInt, nullptr);
    sigaction(SIGTERM, &g_oldTerm, nullptr);
    sigaction(SIGHUP, &g_oldHup, nullptr);
}

bool CInterruptScope::Interrupted()
{
    return g_interrupted != 0;
}
