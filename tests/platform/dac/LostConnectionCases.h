#pragma once
// The table of lost-connection cases the session is tested with, over any driver: whether the
// call runs again, and whether the session is connected afterwards.

#include <gtest/gtest.h>

#include "platform/dac/OraSession.h"

namespace dactest {

struct TLostCase {
    bool localFailover;
    dac::TRetryMode mode;
    bool inTransaction;
    bool executedAgain;
    bool connectedAfter;
};

inline auto LostCases()
{
    using namespace dac;
    return ::testing::Values(TLostCase{false, rmReconnectExecute, false, false, false},
                             TLostCase{true, rmRaise, false, false, false},
                             TLostCase{true, rmReconnect, false, false, true},
                             TLostCase{true, rmReconnectExecute, false, true, true},
                             // the transaction's changes are gone: never report the re-run as success
                             TLostCase{true, rmReconnectExecute, true, false, true});
}

} // namespace dactest
