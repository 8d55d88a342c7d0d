// The editor's side of the C interface: a plug-in calls its procedures from C, where an exception
// cannot be caught, so a procedure that can throw runs its body through guardedCall and answers a
// code instead.
#pragma once

#include <new>
#include <utility>

namespace maridex::editor {

// What `body` answers; `outOfMemory` when an allocation fails inside it, `failure` for any other
// exception.
template <class Result, class Body>
Result guardedCall(Result outOfMemory, Result failure, Body&& body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (const std::bad_alloc&) {
        return outOfMemory;
    } catch (...) {
        return failure;
    }
}

// For procedures that answer nothing: an exception ends the body and is dropped.
template <class Body>
void guardedCall(Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (...) {
    }
}

}  // namespace maridex::editor
