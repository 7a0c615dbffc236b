#pragma once
// The stand-in server behind the driver interface: connections, statements
// and cursors over TStandinSession.

#include "platform/dac/OraDriver.h"

#include <memory>

namespace dac::standin {

class TStandinSession;
class TRowSource;

// A cursor the server hands out (ref cursor output bind): executed, only fetched.
TOraCursorRef MakeCursorStatement(std::weak_ptr<TStandinSession> session, std::shared_ptr<TRowSource> rows);

} // namespace dac::standin
