#pragma once
// The native stack the PL/SQL interpreter and compiler run on. A call of the client runs on a
// stack of its own, large enough for recursion as deep as a real program goes (each PL/SQL call
// takes native stack: the interpreter walks the tree and SQLite evaluates expressions by
// recursion); the interpreter and the parser check what is left where they grow, so nesting and
// recursion end with an error the user can read instead of ending the process.

#include <functional>

namespace dac::standin::plsql {

// Runs fn on the deep stack (in place when already on it); whatever fn throws comes back out.
void RunOnDeepStack(const std::function<void()>& fn);

// Whether this thread runs on the deep stack now.
bool OnDeepStack();

// Whether the stack this code runs on has less left than a call of the interpreter or a level
// of the parser may use before its next check (the thread's own stack, or the deep one).
bool StackNearlyFull();

} // namespace dac::standin::plsql
