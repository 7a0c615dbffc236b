#pragma once
// The data-access layer in one include: sessions, datasets (query, table, stored procedure),
// SQL and script components, parameters and macros, the statement monitor, and the Oracle
// homes and server enumerator.

#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraDriver.h"
#include "platform/dac/OraParams.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSQLMonitor.h"
#include "platform/dac/OraScript.h"
#include "platform/dac/OraServerEnumerator.h"
#include "platform/dac/OraSession.h"
