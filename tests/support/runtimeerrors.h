#pragma once

#include "platform/runtime/runtimeerror.h"

#include <optional>
#include <utility>

namespace testsupport {

// The number of the run-time error a call raised, or nothing when it raised none.
template <typename Call>
std::optional<int> RaisedErrorNumber(Call&& call)
{
    try {
        std::forward<Call>(call)();
    } catch (const RuntimeError& error) {
        return error.number();
    }
    return std::nullopt;
}

// The run-time error a call raised, with its text and source, or nothing.
template <typename Call>
std::optional<RuntimeError> RaisedError(Call&& call)
{
    try {
        std::forward<Call>(call)();
    } catch (const RuntimeError& error) {
        return error;
    }
    return std::nullopt;
}

}  // namespace testsupport
