#pragma once

// Assertions on how a module operation ended; a failure prints the result's code, step and cause.
#include "ZelResult.h"

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const ZelResult& result, std::ostream* out)
{
    *out << "outcome " << static_cast<int>(result.outcome) << ", code " << result.code << ", step \"" << result.step
         << "\", cause \"" << result.cause << '"';
}

inline testing::AssertionResult Done(const ZelResult& result)
{
    if (result.Ok())
        return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << "code " << result.code << " at \"" << result.step << "\": " << result.cause;
    return failure;
}
