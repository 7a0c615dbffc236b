// The engine of a session: compiled units (compiled in the session on first use, dropped when the
// schema changes), package state, anonymous blocks, calls and the function KS_PLCALL through
// which SQL calls PL/SQL functions.

#include "platform/dac/standin/plsql/PlsqlArith.h"
#include "platform/dac/standin/plsql/PlsqlCompiler.h"
#include "platform/dac/standin/plsql/PlsqlRun.h"
#include "platform/dac/standin/plsql/PlsqlStack.h"
#include "platform/dac/standin/StandinFunctions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"

#include "platform/dac/standin/StandinSqlite.h"

#include <QRegularExpression>

#include <algorithm>

namespace dac::standin {
// Compiles stored PL/SQL units and anonymous blocks for a session, runs them, and lets SQL call
// stored functions by a site number. Lookups go through Unit, which first retires what a schema
// change touched and then loads and compiles on a miss. Blocks pass from RunBlock to the deep
// stack, are taken from the block cache or compiled, and run in RunCompiled under a savepoint. SQL
// comes back in through PlCall, which joins the run in progress or starts its own. Retired units
// are kept until FDepth is 0, because running code may still point into them.
QVariant NaturalValue(sqlite3_stmt* st, int i);
}

namespace dac::standin::plsql {

namespace {

// The built-in packages, as their specifications read; their bodies are the engine's.
const char* const BuiltinSpecs[][2] = {
    {"STANDARD", "PACKAGE STANDARD IS\n"
                 "  PROCEDURE RAISE_APPLICATION_ERROR(NUM BINARY_INTEGER, MSG VARCHAR2, KEEPERRORSTACK BOOLEAN DEFAULT FALSE);\n"
                 "  FUNCTION ORA_SQL_TXT(SQL_TEXT OUT ORA_NAME_LIST_T) RETURN BINARY_INTEGER;\n"
                 "END;"},
    {"DBMS_OUTPUT", "PACKAGE DBMS_OUTPUT IS\n"
                    "  TYPE CHARARR IS TABLE OF VARCHAR2(32767) INDEX BY BINARY_INTEGER;\n"
                    "  PROCEDURE ENABLE(BUFFER_SIZE INTEGER DEFAULT 20000);\n"
                    "  PROCEDURE DISABLE;\n"
                    "  PROCEDURE PUT(A VARCHAR2);\n"
                    "  PROCEDURE PUT_LINE(A VARCHAR2);\n"
                    "  PROCEDURE NEW_LINE;\n"
                    "  PROCEDURE GET_LINE(LINE OUT VARCHAR2, STATUS OUT INTEGER);\n"
                    "  PROCEDURE GET_LINES(LINES OUT CHARARR, NUMLINES IN OUT INTEGER);\n"
                    "END;"},
    {"DBMS_PROFILER", "PACKAGE DBMS_PROFILER IS\n"
                      "  FUNCTION START_PROFILER(RUN_COMMENT VARCHAR2 DEFAULT NULL, RUN_COMMENT1 VARCHAR2 DEFAULT NULL) RETURN BINARY_INTEGER;\n"
                      "  PROCEDURE START_PROFILER(RUN_COMMENT VARCHAR2 DEFAULT NULL, RUN_COMMENT1 VARCHAR2 DEFAULT NULL);\n"
                      "  FUNCTION STOP_PROFILER RETURN BINARY_INTEGER;\n"
                      "  PROCEDURE STOP_PROFILER;\n"
                      "  FUNCTION FLUSH_DATA RETURN BINARY_INTEGER;\n"
                      "  PROCEDURE FLUSH_DATA;\n"
                      "  FUNCTION PAUSE_PROFILER RETURN BINARY_INTEGER;\n"
                      "  FUNCTION RESUME_PROFILER RETURN BINARY_INTEGER;\n"
                      "END;"},
    {"DBMS_UTILITY", "PACKAGE DBMS_UTILITY IS\n"
                     "  PROCEDURE NAME_RESOLVE(NAME VARCHAR2, CONTEXT NUMBER, SCHEMA OUT VARCHAR2, PART1 OUT VARCHAR2, PART2 OUT VARCHAR2,\n"
                     "                         DBLINK OUT VARCHAR2, PART1_TYPE OUT NUMBER, OBJECT_NUMBER OUT NUMBER);\n"
                     "END;"},
    {"DBMS_DEBUG", "PACKAGE DBMS_DEBUG IS\n"
                   "  SUCCESS CONSTANT BINARY_INTEGER := 0;\n"
                   "  ERROR_BOGUS_FRAME CONSTANT BINARY_INTEGER := 1;\n"
                   "  ERROR_NO_DEBUG_INFO CONSTANT BINARY_INTEGER := 2;\n"
                   "  ERROR_NO_SUCH_OBJECT CONSTANT BINARY_INTEGER := 3;\n"
                   "  ERROR_UNKNOWN_TYPE CONSTANT BINARY_INTEGER := 4;\n"
                   "  ERROR_ILLEGAL_VALUE CONSTANT BINARY_INTEGER := 5;\n"
                   "  ERROR_ILLEGAL_NULL CONSTANT BINARY_INTEGER := 6;\n"
                   "  ERROR_VALUE_MALFORMED CONSTANT BINARY_INTEGER := 7;\n"
                   "  ERROR_OTHER CONSTANT BINARY_INTEGER := 8;\n"
                   "  ERROR_NAME_INCOMPLETE CONSTANT BINARY_INTEGER := 11;\n"
                   "  ERROR_ILLEGAL_LINE CONSTANT BINARY_INTEGER := 12;\n"
                   "  ERROR_NO_SUCH_BREAKPT CONSTANT BINARY_INTEGER := 13;\n"
                   "  ERROR_IDLE_BREAKPT CONSTANT BINARY_INTEGER := 14;\n"
                   "  ERROR_BAD_HANDLE CONSTANT BINARY_INTEGER := 16;\n"
                   "  ERROR_UNIMPLEMENTED CONSTANT BINARY_INTEGER := 17;\n"
                   "  ERROR_INDEXED_TABLE CONSTANT BINARY_INTEGER := 18;\n"
                   "  ERROR_ILLEGAL_INDEX CONSTANT BINARY_INTEGER := 19;\n"
                   "  ERROR_COMMUNICATION CONSTANT BINARY_INTEGER := 29;\n"
                   "  ERROR_TIMEOUT CONSTANT BINARY_INTEGER := 31;\n"
                   "  ERROR_NULLVALUE CONSTANT BINARY_INTEGER := 32;\n"
                   "  ERROR_NULLCOLLECTION CONSTANT BINARY_INTEGER := 40;\n"
                   "  NAMESPACE_CURSOR CONSTANT BINARY_INTEGER := 0;\n"
                   "  NAMESPACE_PKGSPEC_OR_TOPLEVEL CONSTANT BINARY_INTEGER := 1;\n"
                   "  NAMESPACE_PKG_BODY CONSTANT BINARY_INTEGER := 2;\n"
                   "  NAMESPACE_TRIGGER CONSTANT BINARY_INTEGER := 3;\n"
                   "  NAMESPACE_NONE CONSTANT BINARY_INTEGER := 255;\n"
                   "  LIBUNITTYPE_CURSOR CONSTANT BINARY_INTEGER := 0;\n"
                   "  LIBUNITTYPE_PROCEDURE CONSTANT BINARY_INTEGER := 7;\n"
                   "  LIBUNITTYPE_FUNCTION CONSTANT BINARY_INTEGER := 8;\n"
                   "  LIBUNITTYPE_PACKAGE CONSTANT BINARY_INTEGER := 9;\n"
                   "  LIBUNITTYPE_PACKAGE_BODY CONSTANT BINARY_INTEGER := 11;\n"
                   "  LIBUNITTYPE_TRIGGER CONSTANT BINARY_INTEGER := 12;\n"
                   "  LIBUNITTYPE_UNKNOWN CONSTANT BINARY_INTEGER := -1;\n"
                   "  BREAKPOINT_STATUS_UNUSED CONSTANT BINARY_INTEGER := 0;\n"
                   "  BREAKPOINT_STATUS_ACTIVE CONSTANT BINARY_INTEGER := 1;\n"
                   "  BREAKPOINT_STATUS_DISABLED CONSTANT BINARY_INTEGER := 4;\n"
                   "  BREAK_EXCEPTION CONSTANT PLS_INTEGER := 2;\n"
                   "  BREAK_ANY_CALL CONSTANT PLS_INTEGER := 12;\n"
                   "  BREAK_RETURN CONSTANT PLS_INTEGER := 16;\n"
                   "  BREAK_NEXT_LINE CONSTANT PLS_INTEGER := 32;\n"
                   "  BREAK_ANY_RETURN CONSTANT PLS_INTEGER := 512;\n"
                   "  INFO_GETSTACKDEPTH CONSTANT PLS_INTEGER := 2;\n"
                   "  INFO_GETBREAKPOINT CONSTANT PLS_INTEGER := 4;\n"
                   "  INFO_GETLINEINFO CONSTANT PLS_INTEGER := 8;\n"
                   "  INFO_GETOERINFO CONSTANT PLS_INTEGER := 32;\n"
                   "  REASON_NONE CONSTANT BINARY_INTEGER := 0;\n"
                   "  REASON_INTERPRETER_STARTING CONSTANT BINARY_INTEGER := 2;\n"
                   "  REASON_BREAKPOINT CONSTANT BINARY_INTEGER := 3;\n"
                   "  REASON_ENTER CONSTANT BINARY_INTEGER := 6;\n"
                   "  REASON_RETURN CONSTANT BINARY_INTEGER := 7;\n"
                   "  REASON_FINISH CONSTANT BINARY_INTEGER := 8;\n"
                   "  REASON_LINE CONSTANT BINARY_INTEGER := 9;\n"
                   "  REASON_EXCEPTION CONSTANT BINARY_INTEGER := 11;\n"
                   "  REASON_EXIT CONSTANT BINARY_INTEGER := 15;\n"
                   "  REASON_TIMEOUT CONSTANT BINARY_INTEGER := 17;\n"
                   "  REASON_ABORT CONSTANT BINARY_INTEGER := 21;\n"
                   "  REASON_KNL_EXIT CONSTANT BINARY_INTEGER := 25;\n"
                   "  RETRY_ON_TIMEOUT CONSTANT BINARY_INTEGER := 0;\n"
                   "  CONTINUE_ON_TIMEOUT CONSTANT BINARY_INTEGER := 1;\n"
                   "  NODEBUG_ON_TIMEOUT CONSTANT BINARY_INTEGER := 2;\n"
                   "  ABORT_ON_TIMEOUT CONSTANT BINARY_INTEGER := 3;\n"
                   "  DEFAULT_TIMEOUT BINARY_INTEGER := 3600;\n"
                   "  TYPE PROGRAM_INFO IS RECORD (NAMESPACE BINARY_INTEGER, NAME VARCHAR2(128), OWNER VARCHAR2(128), DBLINK VARCHAR2(128),\n"
                   "    LINE# BINARY_INTEGER, LIBUNITTYPE BINARY_INTEGER, ENTRYPOINTNAME VARCHAR2(512));\n"
                   "  TYPE RUNTIME_INFO IS RECORD (LINE# BINARY_INTEGER, TERMINATED BINARY_INTEGER, BREAKPOINT BINARY_INTEGER,\n"
                   "    STACKDEPTH BINARY_INTEGER, INTERPRETERDEPTH BINARY_INTEGER, REASON BINARY_INTEGER, PROGRAM PROGRAM_INFO, OER PLS_INTEGER);\n"
                   "  TYPE BREAKPOINT_INFO IS RECORD (NAME VARCHAR2(128), OWNER VARCHAR2(128), DBLINK VARCHAR2(128), LINE# BINARY_INTEGER,\n"
                   "    LIBUNITTYPE BINARY_INTEGER, STATUS BINARY_INTEGER);\n"
                   "  TYPE BREAKPOINT_TABLE IS TABLE OF BREAKPOINT_INFO INDEX BY BINARY_INTEGER;\n"
                   "  TYPE BACKTRACE_TABLE IS TABLE OF PROGRAM_INFO INDEX BY BINARY_INTEGER;\n"
                   "  TYPE INDEX_TABLE IS TABLE OF BINARY_INTEGER INDEX BY BINARY_INTEGER;\n"
                   "  TYPE VC2_TABLE IS TABLE OF VARCHAR2(90) INDEX BY BINARY_INTEGER;\n"
                   "  FUNCTION INITIALIZE(DEBUG_SESSION_ID VARCHAR2 DEFAULT NULL, DIAGNOSTICS BINARY_INTEGER DEFAULT 0) RETURN VARCHAR2;\n"
                   "  PROCEDURE DEBUG_ON(NO_CLIENT_SIDE_PLSQL_ENGINE BOOLEAN DEFAULT TRUE, IMMEDIATE BOOLEAN DEFAULT FALSE);\n"
                   "  PROCEDURE DEBUG_OFF;\n"
                   "  PROCEDURE SET_TIMEOUT_BEHAVIOUR(BEHAVIOUR PLS_INTEGER);\n"
                   "  FUNCTION GET_TIMEOUT_BEHAVIOUR RETURN BINARY_INTEGER;\n"
                   "  PROCEDURE ATTACH_SESSION(DEBUG_SESSION_ID VARCHAR2, DIAGNOSTICS BINARY_INTEGER DEFAULT 0);\n"
                   "  PROCEDURE DETACH_SESSION;\n"
                   "  FUNCTION TARGET_PROGRAM_RUNNING RETURN BOOLEAN;\n"
                   "  FUNCTION SYNCHRONIZE(RUN_INFO OUT RUNTIME_INFO, INFO_REQUESTED BINARY_INTEGER DEFAULT NULL) RETURN BINARY_INTEGER;\n"
                   "  FUNCTION CONTINUE(RUN_INFO IN OUT RUNTIME_INFO, BREAKFLAGS BINARY_INTEGER, INFO_REQUESTED BINARY_INTEGER DEFAULT NULL)\n"
                   "    RETURN BINARY_INTEGER;\n"
                   "  FUNCTION GET_RUNTIME_INFO(INFO_REQUESTED BINARY_INTEGER, RUN_INFO OUT RUNTIME_INFO) RETURN BINARY_INTEGER;\n"
                   "  FUNCTION SET_BREAKPOINT(PROGRAM PROGRAM_INFO, LINE# BINARY_INTEGER, BREAKPOINT# OUT BINARY_INTEGER,\n"
                   "    FUZZY BINARY_INTEGER DEFAULT 0, ITERATIONS BINARY_INTEGER DEFAULT 0) RETURN BINARY_INTEGER;\n"
                   "  FUNCTION DELETE_BREAKPOINT(BREAKPOINT BINARY_INTEGER) RETURN BINARY_INTEGER;\n"
                   "  FUNCTION DISABLE_BREAKPOINT(BREAKPOINT BINARY_INTEGER) RETURN BINARY_INTEGER;\n"
                   "  FUNCTION ENABLE_BREAKPOINT(BREAKPOINT BINARY_INTEGER) RETURN BINARY_INTEGER;\n"
                   "  PROCEDURE SHOW_BREAKPOINTS(LISTING IN OUT VARCHAR2);\n"
                   "  PROCEDURE SHOW_BREAKPOINTS(LISTING OUT BREAKPOINT_TABLE);\n"
                   "  PROCEDURE PRINT_BACKTRACE(LISTING IN OUT VARCHAR2);\n"
                   "  PROCEDURE PRINT_BACKTRACE(BACKTRACE OUT BACKTRACE_TABLE);\n"
                   "  FUNCTION GET_VALUE(VARIABLE_NAME VARCHAR2, FRAME# BINARY_INTEGER, SCALAR_VALUE OUT VARCHAR2, FORMAT VARCHAR2 DEFAULT NULL)\n"
                   "    RETURN BINARY_INTEGER;\n"
                   "  FUNCTION GET_VALUE(VARIABLE_NAME VARCHAR2, HANDLE PROGRAM_INFO, SCALAR_VALUE OUT VARCHAR2, FORMAT VARCHAR2 DEFAULT NULL)\n"
                   "    RETURN BINARY_INTEGER;\n"
                   "  FUNCTION GET_INDEXES(VARNAME VARCHAR2, FRAME# BINARY_INTEGER, HANDLE PROGRAM_INFO, ENTRIES OUT INDEX_TABLE)\n"
                   "    RETURN BINARY_INTEGER;\n"
                   "  FUNCTION SET_VALUE(FRAME# BINARY_INTEGER, ASSIGNMENT_STATEMENT VARCHAR2) RETURN BINARY_INTEGER;\n"
                   "  FUNCTION SET_VALUE(HANDLE PROGRAM_INFO, ASSIGNMENT_STATEMENT VARCHAR2) RETURN BINARY_INTEGER;\n"
                   "  PROCEDURE EXECUTE(WHAT VARCHAR2, FRAME# BINARY_INTEGER, BIND_RESULTS BINARY_INTEGER,\n"
                   "    RESULTS IN OUT NOCOPY DBMS_DEBUG_VC2COLL, ERRM IN OUT NOCOPY VARCHAR2);\n"
                   "END;"},
    // Only SYS may run it unless granted EXECUTE on it (TCompiler::ResolveCallee).
    {"DBMS_SYSTEM", "PACKAGE DBMS_SYSTEM IS\n"
                    "  PROCEDURE SET_EV(SI BINARY_INTEGER, SE BINARY_INTEGER, EV BINARY_INTEGER, LE BINARY_INTEGER, NM VARCHAR2);\n"
                    "END;"},
    {"DBMS_ALERT", "PACKAGE DBMS_ALERT IS\n"
                   "  MAXWAIT CONSTANT INTEGER := 86400000;\n"
                   "  PROCEDURE REGISTER(NAME VARCHAR2, CLEANUP BOOLEAN DEFAULT TRUE);\n"
                   "  PROCEDURE REMOVE(NAME VARCHAR2);\n"
                   "  PROCEDURE REMOVEALL;\n"
                   "  PROCEDURE SET_DEFAULTS(SENSITIVITY NUMBER);\n"
                   "  PROCEDURE SIGNAL(NAME VARCHAR2, MESSAGE VARCHAR2);\n"
                   "  PROCEDURE WAITANY(NAME OUT VARCHAR2, MESSAGE OUT VARCHAR2, STATUS OUT INTEGER, TIMEOUT NUMBER DEFAULT 86400000);\n"
                   "  PROCEDURE WAITONE(NAME VARCHAR2, MESSAGE OUT VARCHAR2, STATUS OUT INTEGER, TIMEOUT NUMBER DEFAULT 86400000);\n"
                   "END;"},
    {"DBMS_PIPE", "PACKAGE DBMS_PIPE IS\n"
                  "  MAXWAIT CONSTANT INTEGER := 86400000;\n"
                  "  FUNCTION CREATE_PIPE(PIPENAME VARCHAR2, MAXPIPESIZE INTEGER DEFAULT 8192, PRIVATE BOOLEAN DEFAULT TRUE) RETURN INTEGER;\n"
                  "  FUNCTION REMOVE_PIPE(PIPENAME VARCHAR2) RETURN INTEGER;\n"
                  "  PROCEDURE PACK_MESSAGE(ITEM VARCHAR2);\n"
                  "  PROCEDURE PACK_MESSAGE(ITEM NUMBER);\n"
                  "  PROCEDURE PACK_MESSAGE(ITEM DATE);\n"
                  "  PROCEDURE PACK_MESSAGE_RAW(ITEM RAW);\n"
                  "  PROCEDURE UNPACK_MESSAGE(ITEM OUT VARCHAR2);\n"
                  "  PROCEDURE UNPACK_MESSAGE(ITEM OUT NUMBER);\n"
                  "  PROCEDURE UNPACK_MESSAGE(ITEM OUT DATE);\n"
                  "  PROCEDURE UNPACK_MESSAGE_RAW(ITEM OUT RAW);\n"
                  "  FUNCTION NEXT_ITEM_TYPE RETURN INTEGER;\n"
                  "  FUNCTION SEND_MESSAGE(PIPENAME VARCHAR2, TIMEOUT INTEGER DEFAULT 86400000, MAXPIPESIZE INTEGER DEFAULT 8192) RETURN INTEGER;\n"
                  "  FUNCTION RECEIVE_MESSAGE(PIPENAME VARCHAR2, TIMEOUT INTEGER DEFAULT 86400000) RETURN INTEGER;\n"
                  "  PROCEDURE RESET_BUFFER;\n"
                  "  PROCEDURE PURGE(PIPENAME VARCHAR2);\n"
                  "  FUNCTION UNIQUE_SESSION_NAME RETURN VARCHAR2;\n"
                  "END;"},
    {"DBMS_LOB", "PACKAGE DBMS_LOB IS\n"
                 "  LOB_READONLY CONSTANT BINARY_INTEGER := 0;\n"
                 "  LOB_READWRITE CONSTANT BINARY_INTEGER := 1;\n"
                 "  SESSION CONSTANT PLS_INTEGER := 10;\n"
                 "  CALL CONSTANT PLS_INTEGER := 12;\n"
                 "  DEFAULT_CSID CONSTANT INTEGER := 0;\n"
                 "  DEFAULT_LANG_CTX CONSTANT INTEGER := 0;\n"
                 "  NO_WARNING CONSTANT INTEGER := 0;\n"
                 "  WARN_INCONVERTIBLE_CHAR CONSTANT INTEGER := 1;\n"
                 "  PROCEDURE CREATETEMPORARY(LOB_LOC IN OUT NOCOPY CLOB, CACHE BOOLEAN, DUR PLS_INTEGER DEFAULT 10);\n"
                 "  PROCEDURE CREATETEMPORARY(LOB_LOC IN OUT NOCOPY BLOB, CACHE BOOLEAN, DUR PLS_INTEGER DEFAULT 10);\n"
                 "  PROCEDURE OPEN(LOB_LOC IN OUT NOCOPY CLOB, OPEN_MODE BINARY_INTEGER);\n"
                 "  PROCEDURE OPEN(LOB_LOC IN OUT NOCOPY BLOB, OPEN_MODE BINARY_INTEGER);\n"
                 "  PROCEDURE CLOSE(LOB_LOC IN OUT NOCOPY CLOB);\n"
                 "  PROCEDURE CLOSE(LOB_LOC IN OUT NOCOPY BLOB);\n"
                 "  PROCEDURE FREETEMPORARY(LOB_LOC IN OUT NOCOPY CLOB);\n"
                 "  PROCEDURE FREETEMPORARY(LOB_LOC IN OUT NOCOPY BLOB);\n"
                 "  PROCEDURE APPEND(DEST_LOB IN OUT NOCOPY CLOB, SRC_LOB CLOB);\n"
                 "  PROCEDURE APPEND(DEST_LOB IN OUT NOCOPY BLOB, SRC_LOB BLOB);\n"
                 "  PROCEDURE WRITEAPPEND(LOB_LOC IN OUT NOCOPY CLOB, AMOUNT BINARY_INTEGER, BUFFER VARCHAR2);\n"
                 "  PROCEDURE WRITEAPPEND(LOB_LOC IN OUT NOCOPY BLOB, AMOUNT BINARY_INTEGER, BUFFER RAW);\n"
                 "  FUNCTION GETLENGTH(LOB_LOC CLOB) RETURN INTEGER;\n"
                 "  FUNCTION GETLENGTH(LOB_LOC BLOB) RETURN INTEGER;\n"
                 "  FUNCTION SUBSTR(LOB_LOC CLOB, AMOUNT INTEGER DEFAULT 32767, OFFSET INTEGER DEFAULT 1) RETURN VARCHAR2;\n"
                 "  FUNCTION SUBSTR(LOB_LOC BLOB, AMOUNT INTEGER DEFAULT 32767, OFFSET INTEGER DEFAULT 1) RETURN RAW;\n"
                 "  FUNCTION INSTR(LOB_LOC CLOB, PATTERN VARCHAR2, OFFSET INTEGER DEFAULT 1, NTH INTEGER DEFAULT 1) RETURN INTEGER;\n"
                 "  FUNCTION INSTR(LOB_LOC BLOB, PATTERN RAW, OFFSET INTEGER DEFAULT 1, NTH INTEGER DEFAULT 1) RETURN INTEGER;\n"
                 "  FUNCTION COMPARE(LOB_1 CLOB, LOB_2 CLOB, AMOUNT INTEGER DEFAULT 4294967295, OFFSET_1 INTEGER DEFAULT 1,\n"
                 "    OFFSET_2 INTEGER DEFAULT 1) RETURN INTEGER;\n"
                 "  FUNCTION COMPARE(LOB_1 BLOB, LOB_2 BLOB, AMOUNT INTEGER DEFAULT 4294967295, OFFSET_1 INTEGER DEFAULT 1,\n"
                 "    OFFSET_2 INTEGER DEFAULT 1) RETURN INTEGER;\n"
                 "  PROCEDURE CONVERTTOCLOB(DEST_LOB IN OUT NOCOPY CLOB, SRC_BLOB BLOB, AMOUNT INTEGER, DEST_OFFSET IN OUT INTEGER,\n"
                 "    SRC_OFFSET IN OUT INTEGER, BLOB_CSID NUMBER, LANG_CONTEXT IN OUT INTEGER, WARNING OUT INTEGER);\n"
                 "END;"},
    {"DBMS_STATS", "PACKAGE DBMS_STATS IS\n"
                   "  AUTO_SAMPLE_SIZE CONSTANT NUMBER := 0;\n"
                   "  AUTO_DEGREE CONSTANT NUMBER := 32768;\n"
                   "  DEFAULT_DEGREE CONSTANT NUMBER := 32767;\n"
                   "  AUTO_CASCADE CONSTANT BOOLEAN := NULL;\n"
                   "  AUTO_INVALIDATE CONSTANT BOOLEAN := NULL;\n"
                   "  PROCEDURE GATHER_TABLE_STATS(OWNNAME VARCHAR2, TABNAME VARCHAR2, PARTNAME VARCHAR2 DEFAULT NULL,\n"
                   "    ESTIMATE_PERCENT NUMBER DEFAULT NULL, BLOCK_SAMPLE BOOLEAN DEFAULT FALSE, METHOD_OPT VARCHAR2 DEFAULT NULL,\n"
                   "    DEGREE NUMBER DEFAULT NULL, GRANULARITY VARCHAR2 DEFAULT NULL, CASCADE BOOLEAN DEFAULT NULL,\n"
                   "    STATTAB VARCHAR2 DEFAULT NULL, STATID VARCHAR2 DEFAULT NULL, STATOWN VARCHAR2 DEFAULT NULL,\n"
                   "    NO_INVALIDATE BOOLEAN DEFAULT NULL, STATTYPE VARCHAR2 DEFAULT 'DATA', FORCE BOOLEAN DEFAULT FALSE);\n"
                   "  PROCEDURE GATHER_SCHEMA_STATS(OWNNAME VARCHAR2, ESTIMATE_PERCENT NUMBER DEFAULT NULL, BLOCK_SAMPLE BOOLEAN DEFAULT FALSE,\n"
                   "    METHOD_OPT VARCHAR2 DEFAULT NULL, DEGREE NUMBER DEFAULT NULL, GRANULARITY VARCHAR2 DEFAULT NULL,\n"
                   "    CASCADE BOOLEAN DEFAULT NULL, STATTAB VARCHAR2 DEFAULT NULL, STATID VARCHAR2 DEFAULT NULL,\n"
                   "    OPTIONS VARCHAR2 DEFAULT 'GATHER', STATOWN VARCHAR2 DEFAULT NULL, NO_INVALIDATE BOOLEAN DEFAULT NULL,\n"
                   "    GATHER_TEMP BOOLEAN DEFAULT FALSE, GATHER_FIXED BOOLEAN DEFAULT FALSE, STATTYPE VARCHAR2 DEFAULT 'DATA',\n"
                   "    FORCE BOOLEAN DEFAULT FALSE);\n"
                   "END;"},
    {"DBMS_WORKLOAD_REPOSITORY", "PACKAGE DBMS_WORKLOAD_REPOSITORY IS\n"
                                 "  PROCEDURE CREATE_SNAPSHOT(FLUSH_LEVEL VARCHAR2 DEFAULT 'BESTEFFORT');\n"
                                 "  FUNCTION CREATE_SNAPSHOT(FLUSH_LEVEL VARCHAR2 DEFAULT 'BESTEFFORT') RETURN NUMBER;\n"
                                 "END;"},
    {"DBMS_METADATA", "PACKAGE DBMS_METADATA IS\n"
                      "  SESSION_TRANSFORM CONSTANT BINARY_INTEGER := -1;\n"
                      "  FUNCTION GET_DDL(OBJECT_TYPE VARCHAR2, NAME VARCHAR2, SCHEMA VARCHAR2 DEFAULT NULL,\n"
                      "    VERSION VARCHAR2 DEFAULT 'COMPATIBLE', MODEL VARCHAR2 DEFAULT 'ORACLE', TRANSFORM VARCHAR2 DEFAULT 'DDL') RETURN CLOB;\n"
                      "  FUNCTION GET_DEPENDENT_DDL(OBJECT_TYPE VARCHAR2, BASE_OBJECT_NAME VARCHAR2, BASE_OBJECT_SCHEMA VARCHAR2 DEFAULT NULL,\n"
                      "    VERSION VARCHAR2 DEFAULT 'COMPATIBLE', MODEL VARCHAR2 DEFAULT 'ORACLE', TRANSFORM VARCHAR2 DEFAULT 'DDL',\n"
                      "    OBJECT_COUNT NUMBER DEFAULT 10000) RETURN CLOB;\n"
                      "  FUNCTION GET_XML(OBJECT_TYPE VARCHAR2, NAME VARCHAR2, SCHEMA VARCHAR2 DEFAULT NULL,\n"
                      "    VERSION VARCHAR2 DEFAULT 'COMPATIBLE', MODEL VARCHAR2 DEFAULT 'ORACLE', TRANSFORM VARCHAR2 DEFAULT NULL) RETURN CLOB;\n"
                      "  PROCEDURE SET_TRANSFORM_PARAM(TRANSFORM_HANDLE NUMBER, NAME VARCHAR2, VALUE BOOLEAN DEFAULT TRUE,\n"
                      "    OBJECT_TYPE VARCHAR2 DEFAULT NULL);\n"
                      "END;"},
    {"DBMS_ERRLOG", "PACKAGE DBMS_ERRLOG IS\n"
                    "  PROCEDURE CREATE_ERROR_LOG(DML_TABLE_NAME VARCHAR2, ERR_LOG_TABLE_NAME VARCHAR2 DEFAULT NULL,\n"
                    "    ERR_LOG_TABLE_OWNER VARCHAR2 DEFAULT NULL, ERR_LOG_TABLE_SPACE VARCHAR2 DEFAULT NULL,\n"
                    "    SKIP_UNSUPPORTED BOOLEAN DEFAULT FALSE);\n"
                    "END;"},
    {"DBMS_JOB", "PACKAGE DBMS_JOB IS\n"
                 "  ANY_INSTANCE CONSTANT BINARY_INTEGER := 0;\n"
                 "  PROCEDURE SUBMIT(JOB OUT BINARY_INTEGER, WHAT VARCHAR2, NEXT_DATE DATE DEFAULT SYSDATE, INTERVAL VARCHAR2 DEFAULT 'null',\n"
                 "    NO_PARSE BOOLEAN DEFAULT FALSE, INSTANCE BINARY_INTEGER DEFAULT 0, FORCE BOOLEAN DEFAULT FALSE);\n"
                 "  PROCEDURE CHANGE(JOB BINARY_INTEGER, WHAT VARCHAR2, NEXT_DATE DATE, INTERVAL VARCHAR2,\n"
                 "    INSTANCE BINARY_INTEGER DEFAULT NULL, FORCE BOOLEAN DEFAULT FALSE);\n"
                 "  PROCEDURE WHAT(JOB BINARY_INTEGER, WHAT VARCHAR2);\n"
                 "  PROCEDURE NEXT_DATE(JOB BINARY_INTEGER, NEXT_DATE DATE);\n"
                 "  PROCEDURE INTERVAL(JOB BINARY_INTEGER, INTERVAL VARCHAR2);\n"
                 "  PROCEDURE BROKEN(JOB BINARY_INTEGER, BROKEN BOOLEAN, NEXT_DATE DATE DEFAULT SYSDATE);\n"
                 "  PROCEDURE REMOVE(JOB BINARY_INTEGER);\n"
                 "END;"},
    {"DBMS_AQADM", "PACKAGE DBMS_AQADM IS\n"
                   "  NORMAL_QUEUE CONSTANT BINARY_INTEGER := 0;\n"
                   "  EXCEPTION_QUEUE CONSTANT BINARY_INTEGER := 1;\n"
                   "  NON_PERSISTENT_QUEUE CONSTANT BINARY_INTEGER := 2;\n"
                   "  NONE CONSTANT BINARY_INTEGER := 0;\n"
                   "  TRANSACTIONAL CONSTANT BINARY_INTEGER := 1;\n"
                   "  INFINITE CONSTANT BINARY_INTEGER := -1;\n"
                   "  PROCEDURE CREATE_QUEUE_TABLE(QUEUE_TABLE VARCHAR2, QUEUE_PAYLOAD_TYPE VARCHAR2, STORAGE_CLAUSE VARCHAR2 DEFAULT NULL,\n"
                   "    SORT_LIST VARCHAR2 DEFAULT NULL, MULTIPLE_CONSUMERS BOOLEAN DEFAULT FALSE, MESSAGE_GROUPING BINARY_INTEGER DEFAULT 0,\n"
                   "    COMMENT VARCHAR2 DEFAULT NULL, AUTO_COMMIT BOOLEAN DEFAULT TRUE, PRIMARY_INSTANCE BINARY_INTEGER DEFAULT 0,\n"
                   "    SECONDARY_INSTANCE BINARY_INTEGER DEFAULT 0, COMPATIBLE VARCHAR2 DEFAULT NULL, SECURE BOOLEAN DEFAULT FALSE);\n"
                   "  PROCEDURE CREATE_QUEUE(QUEUE_NAME VARCHAR2, QUEUE_TABLE VARCHAR2, QUEUE_TYPE BINARY_INTEGER DEFAULT 0,\n"
                   "    MAX_RETRIES NUMBER DEFAULT NULL, RETRY_DELAY NUMBER DEFAULT 0, RETENTION_TIME NUMBER DEFAULT 0,\n"
                   "    DEPENDENCY_TRACKING BOOLEAN DEFAULT FALSE, COMMENT VARCHAR2 DEFAULT NULL, AUTO_COMMIT BOOLEAN DEFAULT TRUE);\n"
                   "  PROCEDURE START_QUEUE(QUEUE_NAME VARCHAR2, ENQUEUE BOOLEAN DEFAULT TRUE, DEQUEUE BOOLEAN DEFAULT TRUE);\n"
                   "  PROCEDURE STOP_QUEUE(QUEUE_NAME VARCHAR2, ENQUEUE BOOLEAN DEFAULT TRUE, DEQUEUE BOOLEAN DEFAULT TRUE,\n"
                   "    WAIT BOOLEAN DEFAULT TRUE);\n"
                   "  PROCEDURE ALTER_QUEUE(QUEUE_NAME VARCHAR2, MAX_RETRIES NUMBER DEFAULT NULL, RETRY_DELAY NUMBER DEFAULT NULL,\n"
                   "    RETENTION_TIME NUMBER DEFAULT NULL, AUTO_COMMIT BOOLEAN DEFAULT TRUE, COMMENT VARCHAR2 DEFAULT NULL);\n"
                   "  PROCEDURE DROP_QUEUE(QUEUE_NAME VARCHAR2, AUTO_COMMIT BOOLEAN DEFAULT TRUE);\n"
                   "  PROCEDURE DROP_QUEUE_TABLE(QUEUE_TABLE VARCHAR2, FORCE BOOLEAN DEFAULT FALSE, AUTO_COMMIT BOOLEAN DEFAULT TRUE);\n"
                   "END;"},
    {"DBMS_SCHEDULER", "PACKAGE DBMS_SCHEDULER IS\n"
                       "  LOGGING_OFF CONSTANT PLS_INTEGER := 32;\n"
                       "  LOGGING_RUNS CONSTANT PLS_INTEGER := 64;\n"
                       "  LOGGING_FAILED_RUNS CONSTANT PLS_INTEGER := 128;\n"
                       "  LOGGING_FULL CONSTANT PLS_INTEGER := 256;\n"
                       "  PROCEDURE CREATE_CHAIN(CHAIN_NAME VARCHAR2, RULE_SET_NAME VARCHAR2 DEFAULT NULL,\n"
                       "    EVALUATION_INTERVAL VARCHAR2 DEFAULT NULL, COMMENTS VARCHAR2 DEFAULT NULL);\n"
                       "  PROCEDURE DEFINE_CHAIN_STEP(CHAIN_NAME VARCHAR2, STEP_NAME VARCHAR2, PROGRAM_NAME VARCHAR2);\n"
                       "  PROCEDURE DEFINE_CHAIN_EVENT_STEP(CHAIN_NAME VARCHAR2, STEP_NAME VARCHAR2, EVENT_SCHEDULE_NAME VARCHAR2,\n"
                       "    TIMEOUT VARCHAR2 DEFAULT NULL);\n"
                       "  PROCEDURE DEFINE_CHAIN_EVENT_STEP(CHAIN_NAME VARCHAR2, STEP_NAME VARCHAR2, EVENT_CONDITION VARCHAR2,\n"
                       "    QUEUE_SPEC VARCHAR2, TIMEOUT VARCHAR2 DEFAULT NULL);\n"
                       "  PROCEDURE DEFINE_CHAIN_RULE(CHAIN_NAME VARCHAR2, CONDITION VARCHAR2, ACTION VARCHAR2,\n"
                       "    RULE_NAME VARCHAR2 DEFAULT NULL, COMMENTS VARCHAR2 DEFAULT NULL);\n"
                       "  PROCEDURE ALTER_CHAIN(CHAIN_NAME VARCHAR2, STEP_NAME VARCHAR2, ATTRIBUTE VARCHAR2, VALUE BOOLEAN);\n"
                       "  PROCEDURE DROP_CHAIN(CHAIN_NAME VARCHAR2, FORCE BOOLEAN DEFAULT FALSE);\n"
                       "  PROCEDURE ENABLE(NAME VARCHAR2, COMMIT_SEMANTICS VARCHAR2 DEFAULT 'STOP_ON_FIRST_ERROR');\n"
                       "  PROCEDURE DISABLE(NAME VARCHAR2, FORCE BOOLEAN DEFAULT FALSE, COMMIT_SEMANTICS VARCHAR2 DEFAULT 'STOP_ON_FIRST_ERROR');\n"
                       "  PROCEDURE CREATE_PROGRAM(PROGRAM_NAME VARCHAR2, PROGRAM_TYPE VARCHAR2, PROGRAM_ACTION VARCHAR2,\n"
                       "    NUMBER_OF_ARGUMENTS PLS_INTEGER DEFAULT 0, ENABLED BOOLEAN DEFAULT FALSE, COMMENTS VARCHAR2 DEFAULT NULL);\n"
                       "  PROCEDURE DEFINE_PROGRAM_ARGUMENT(PROGRAM_NAME VARCHAR2, ARGUMENT_POSITION PLS_INTEGER,\n"
                       "    ARGUMENT_NAME VARCHAR2 DEFAULT NULL, ARGUMENT_TYPE VARCHAR2, DEFAULT_VALUE VARCHAR2 DEFAULT NULL,\n"
                       "    OUT_ARGUMENT BOOLEAN DEFAULT FALSE);\n"
                       "  PROCEDURE DEFINE_METADATA_ARGUMENT(PROGRAM_NAME VARCHAR2, METADATA_ATTRIBUTE VARCHAR2,\n"
                       "    ARGUMENT_POSITION PLS_INTEGER, ARGUMENT_NAME VARCHAR2 DEFAULT NULL);\n"
                       "  PROCEDURE CREATE_JOB(JOB_NAME VARCHAR2, JOB_TYPE VARCHAR2, JOB_ACTION VARCHAR2, NUMBER_OF_ARGUMENTS PLS_INTEGER DEFAULT 0,\n"
                       "    START_DATE TIMESTAMP DEFAULT NULL, REPEAT_INTERVAL VARCHAR2 DEFAULT NULL, END_DATE TIMESTAMP DEFAULT NULL,\n"
                       "    JOB_CLASS VARCHAR2 DEFAULT 'DEFAULT_JOB_CLASS', ENABLED BOOLEAN DEFAULT FALSE, AUTO_DROP BOOLEAN DEFAULT TRUE,\n"
                       "    COMMENTS VARCHAR2 DEFAULT NULL);\n"
                       "  PROCEDURE CREATE_JOB(JOB_NAME VARCHAR2, PROGRAM_NAME VARCHAR2, START_DATE TIMESTAMP DEFAULT NULL,\n"
                       "    REPEAT_INTERVAL VARCHAR2 DEFAULT NULL, END_DATE TIMESTAMP DEFAULT NULL, JOB_CLASS VARCHAR2 DEFAULT 'DEFAULT_JOB_CLASS',\n"
                       "    ENABLED BOOLEAN DEFAULT FALSE, AUTO_DROP BOOLEAN DEFAULT TRUE, COMMENTS VARCHAR2 DEFAULT NULL);\n"
                       "  PROCEDURE CREATE_JOB(JOB_NAME VARCHAR2, PROGRAM_NAME VARCHAR2, SCHEDULE_NAME VARCHAR2,\n"
                       "    JOB_CLASS VARCHAR2 DEFAULT 'DEFAULT_JOB_CLASS', ENABLED BOOLEAN DEFAULT FALSE, AUTO_DROP BOOLEAN DEFAULT TRUE,\n"
                       "    COMMENTS VARCHAR2 DEFAULT NULL);\n"
                       "  PROCEDURE SET_JOB_ARGUMENT_VALUE(JOB_NAME VARCHAR2, ARGUMENT_POSITION PLS_INTEGER, ARGUMENT_VALUE VARCHAR2);\n"
                       "  PROCEDURE SET_JOB_ARGUMENT_VALUE(JOB_NAME VARCHAR2, ARGUMENT_NAME VARCHAR2, ARGUMENT_VALUE VARCHAR2);\n"
                       "  PROCEDURE CREATE_JOB_CLASS(JOB_CLASS_NAME VARCHAR2, RESOURCE_CONSUMER_GROUP VARCHAR2 DEFAULT NULL,\n"
                       "    SERVICE VARCHAR2 DEFAULT NULL, LOGGING_LEVEL PLS_INTEGER DEFAULT 64, LOG_HISTORY PLS_INTEGER DEFAULT NULL,\n"
                       "    COMMENTS VARCHAR2 DEFAULT NULL);\n"
                       "  PROCEDURE DROP_JOB(JOB_NAME VARCHAR2, FORCE BOOLEAN DEFAULT FALSE, DEFER BOOLEAN DEFAULT FALSE,\n"
                       "    COMMIT_SEMANTICS VARCHAR2 DEFAULT 'STOP_ON_FIRST_ERROR');\n"
                       "  PROCEDURE DROP_PROGRAM(PROGRAM_NAME VARCHAR2, FORCE BOOLEAN DEFAULT FALSE);\n"
                       "  PROCEDURE DROP_JOB_CLASS(JOB_CLASS_NAME VARCHAR2, FORCE BOOLEAN DEFAULT FALSE);\n"
                       "  PROCEDURE CREATE_SCHEDULE(SCHEDULE_NAME VARCHAR2, START_DATE TIMESTAMP DEFAULT NULL, REPEAT_INTERVAL VARCHAR2,\n"
                       "    END_DATE TIMESTAMP DEFAULT NULL, COMMENTS VARCHAR2 DEFAULT NULL);\n"
                       "  PROCEDURE DROP_SCHEDULE(SCHEDULE_NAME VARCHAR2, FORCE BOOLEAN DEFAULT FALSE);\n"
                       "  PROCEDURE SET_ATTRIBUTE(NAME VARCHAR2, ATTRIBUTE VARCHAR2, VALUE VARCHAR2);\n"
                       "  PROCEDURE SET_ATTRIBUTE(NAME VARCHAR2, ATTRIBUTE VARCHAR2, VALUE TIMESTAMP);\n"
                       "  PROCEDURE SET_ATTRIBUTE(NAME VARCHAR2, ATTRIBUTE VARCHAR2, VALUE BOOLEAN);\n"
                       "  PROCEDURE SET_ATTRIBUTE_NULL(NAME VARCHAR2, ATTRIBUTE VARCHAR2);\n"
                       "  PROCEDURE CREATE_WINDOW(WINDOW_NAME VARCHAR2, RESOURCE_PLAN VARCHAR2, SCHEDULE_NAME VARCHAR2, DURATION VARCHAR2,\n"
                       "    WINDOW_PRIORITY VARCHAR2 DEFAULT 'LOW', COMMENTS VARCHAR2 DEFAULT NULL);\n"
                       "  PROCEDURE CREATE_WINDOW(WINDOW_NAME VARCHAR2, RESOURCE_PLAN VARCHAR2, START_DATE TIMESTAMP DEFAULT NULL,\n"
                       "    REPEAT_INTERVAL VARCHAR2, END_DATE TIMESTAMP DEFAULT NULL, DURATION VARCHAR2,\n"
                       "    WINDOW_PRIORITY VARCHAR2 DEFAULT 'LOW', COMMENTS VARCHAR2 DEFAULT NULL);\n"
                       "  PROCEDURE DROP_WINDOW(WINDOW_NAME VARCHAR2, FORCE BOOLEAN DEFAULT FALSE);\n"
                       "  PROCEDURE CREATE_WINDOW_GROUP(GROUP_NAME VARCHAR2, WINDOW_LIST VARCHAR2 DEFAULT NULL, COMMENTS VARCHAR2 DEFAULT NULL);\n"
                       "  PROCEDURE ADD_WINDOW_GROUP_MEMBER(GROUP_NAME VARCHAR2, WINDOW_LIST VARCHAR2);\n"
                       "  PROCEDURE REMOVE_WINDOW_GROUP_MEMBER(GROUP_NAME VARCHAR2, WINDOW_LIST VARCHAR2);\n"
                       "  PROCEDURE DROP_WINDOW_GROUP(GROUP_NAME VARCHAR2, FORCE BOOLEAN DEFAULT FALSE);\n"
                       "END;"},
    {"UTL_RAW", "PACKAGE UTL_RAW IS\n"
                "  FUNCTION CAST_TO_RAW(C IN VARCHAR2) RETURN RAW;\n"                "  FUNCTION LENGTH(R IN RAW) RETURN NUMBER;\n"
                "END;"},
    {"DBMS_TRANSACTION", "PACKAGE DBMS_TRANSACTION IS\n"
                         "  FUNCTION LOCAL_TRANSACTION_ID(CREATE_TRANSACTION BOOLEAN DEFAULT FALSE) RETURN VARCHAR2;\n"
                         "  PROCEDURE COMMIT;\n"
                         "  PROCEDURE ROLLBACK;\n"
                         "  PROCEDURE SAVEPOINT(SAVEPT VARCHAR2);\n"
                         "  PROCEDURE ROLLBACK_SAVEPOINT(SAVEPT VARCHAR2);\n"
                         "END;"},
};

} // namespace

// Looks at the header alone: the kind of unit, a name with an optional owner, then the word
// WRAPPED, in upper or lower case. "FUNCTION HR.F wrapped" matches; the same word further down in
// the source does not, since the pattern is anchored at the start of the text.
bool IsWrappedSource(const QString& source)
{
    // "PROCEDURE [owner.]name WRAPPED ...": the text the wrap program makes.
    static const QRegularExpression wrapped(
        QStringLiteral("^\\s*(procedure|function|package(\\s+body)?|type(\\s+body)?|library)\\s+"
                       "(\"[^\"]+\"|[\\w$#]+)(\\s*\\.\\s*(\"[^\"]+\"|[\\w$#]+))?\\s+wrapped\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return wrapped.match(source).hasMatch();
}

namespace {

// Notes the offset at which each line of the source begins, counted from 0: "A\nBC\n" gives 0, 2
// and 5. RunBlockHere uses the table to turn an error's line and column into a position in the
// text.
void Lines(TUnit& u)
{
    // The first line is entered without a search, so even an empty source has one line start.
    u.LineStarts = {0};
    for (qsizetype i = u.Source.indexOf(u'\n'); i >= 0; i = u.Source.indexOf(u'\n', i + 1)) u.LineStarts.push_back(static_cast<int>(i + 1));
}

// The key of FUnits, in the same form as the entries of TUnit::Uses. Forget matches its first two
// parts as a prefix and RetireNaming cuts out the middle one, so the order and the line feeds must
// stay.
QString Key(const QString& owner, const QString& name, const QString& type) { return owner + u'\n' + name + u'\n' + type; }

// The body of KS_PLCALL(site, value, ...): finds the call site by number, turns the SQLite values
// into PL/SQL values, invokes the subprogram and hands its result back. PL/SQL and Oracle errors
// are caught and set as the SQL function's error, because the caller is SQLite's C code.
void PlCall(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto* engine = static_cast<TEngine*>(sqlite3_user_data(ctx));
    // The local shared pointer keeps the site alive for the whole call, even if the callee changes
    // the schema and the site is retired meanwhile.
    const std::shared_ptr<TCallSite> site = argc > 0 ? engine->Site(sqlite3_value_int(argv[0])) : nullptr;
    if (!site) {
        sqlite3_result_error(ctx, "ORA-06508: PL/SQL: could not find program unit being called", -1);
        return;
    }
    // SQL of the client calls a function: a run of its own (on the deep stack), whose error the
    // statement reports.
    TRun* run = engine->Running();
    // Without a run the call comes straight from client SQL, on whatever stack that has. The
    // function calls itself once on the deep stack, where OnDeepStack() holds and this branch is
    // not taken again.
    if (!run && !OnDeepStack()) {
        RunOnDeepStack([&] { PlCall(ctx, argc, argv); });
        return;
    }
    // Set only if this call has to make the run itself. Further down it also decides who reports
    // an error in full: this function for its own run, the enclosing run otherwise.
    std::unique_ptr<TRun> own;
    if (!run) {
        own = std::make_unique<TRun>(*engine, nullptr, nullptr);
        run = own.get();
        engine->SetRunning(run);
    }
    // Takes the engine's pointer to the run back on every way out. It is declared after own and so
    // destroyed before it; the engine does not point at a run that is already gone.
    struct TOwn {
        TEngine* E;
        bool Own;
        ~TOwn()
        {
            if (Own) E->SetRunning(nullptr);
        }
    } ownRun{engine, own != nullptr};
    TClientCallDebug debug(*engine);
    // A call from a SQL statement, not from a PL/SQL expression SQLite evaluates: only such calls
    // are recursive SQL, and only there a NO_DATA_FOUND is the row's NULL.
    TFunctionContext& fn = engine->Host().Functions();
    // Read before the flag is cleared below; the rest of the function needs to know how it was
    // called, not how the callee is to run.
    const bool fromSql = !fn.PlSql;
    // Puts the caller's PlSql flag back on return and on error alike. Otherwise the rest of a
    // PL/SQL expression would be evaluated by the rules of SQL after its first function call.
    struct TRestore {
        TFunctionContext& Fn;
        bool Was;
        ~TRestore() { Fn.PlSql = Was; }
    } restore{fn, fn.PlSql};
    fn.PlSql = false;   // the callee's statements are SQL again
    // A call from a PL/SQL expression adds nothing to the depth of recursive SQL; one from a
    // statement adds a level until it returns.
    const int sqlLevel = fromSql ? 1 : 0;
    try {
        // Only a run started here is announced to the debugger; a nested call belongs to a client
        // call already under way. It stands inside the try so that an error in it is reported like
        // one of the function.
        if (own) debug.Begin();
        // The level is added before the test. If that goes over the limit it must be taken off by
        // hand, because the guard TLeave does not exist yet at that point.
        if ((run->SqlDepth += sqlLevel) > kMaxSqlRecursion) {
            run->SqlDepth -= sqlLevel;
            run->Raise(36);
        }
        // From here on the level is taken off by the destructor, whether Invoke returns or throws.
        struct TLeave {
            int& D;
            int N;
            ~TLeave() { D -= N; }
        } leave{run->SqlDepth, sqlLevel};
        // Target is used when the site has no alternatives, or when none of them fits the values.
        TSubprogram* sp = site->Target;
        // Overloads SQL may mean: the one whose parameters take the values' kinds.
        for (TSubprogram* alt : site->Alternatives) {
            bool fits = true;
            // Values are shifted by one against parameters, since argv[0] is the site number. For
            // a site with Given below 0 the loop does not run.
            for (int p = 0; p < site->Given && p + 1 < argc; ++p) {
                // The kind of the value is known only now, not when the statement was resolved.
                // With F(VARCHAR2) declared before F(NUMBER), the value 5 rules out the first and
                // takes the second. NULL and BLOB values rule out nothing, and neither do
                // parameters that are neither text nor number, such as DATE.
                const int t = sqlite3_value_type(argv[p + 1]);
                const auto k = alt->Params[size_t(p)].Type ? alt->Params[size_t(p)].Type->Kind : TType::K::Any;
                const bool text = k == TType::K::Varchar || k == TType::K::Char || k == TType::K::Clob;
                const bool number = k == TType::K::Number || k == TType::K::Integer;
                if ((t == SQLITE_TEXT && number) || ((t == SQLITE_INTEGER || t == SQLITE_FLOAT) && text)) fits = false;
            }
            // The first that fits wins, so between equals the order in which SqlSite collected the
            // candidates decides.
            if (fits) {
                sp = alt;
                break;
            }
        }
        // Both vectors have an entry for each parameter, also for those without a value; given
        // tells Invoke which entries of args hold one.
        std::vector<TValue> args(sp->Params.size());
        std::vector<char> given(sp->Params.size());
        for (size_t p = 0; p < sp->Params.size() && int(p) + 1 < argc; ++p) {
            // Two kinds of site meet here. One made by SqlSite says how many leading parameters
            // have values. One with Given below 0 marks them by Actuals, and there an omitted
            // parameter still takes up its place in argv, since the value is read at p + 1 either
            // way.
            given[p] = site->Given >= 0 ? int(p) < site->Given : site->Actuals[p] != nullptr;
            if (!given[p]) continue;
            sqlite3_stmt* none = nullptr;
            Q_UNUSED(none);
            sqlite3_value* v = argv[p + 1];
            switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER: args[p].V = QVariant::fromValue<qint64>(sqlite3_value_int64(v)); break;
            case SQLITE_FLOAT: args[p].V = sqlite3_value_double(v); break;
            case SQLITE_TEXT: args[p].V = rtl::Utf8Value(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)); break;
            case SQLITE_BLOB: args[p].V = QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)); break;
            // An SQL NULL leaves the value empty but given set, so an explicit NULL is told apart
            // from an omitted parameter.
            default: break;
            }
        }
        TFrame* caller = run->Current;
        const TValue r = run->Invoke(sp, args, given, caller, site->Pos);
        const QVariant& x = r.V;
        // The 1 set for a PL/SQL expression carries no content; it merely is not NULL, which is
        // what the expression tests.
        if (r.Coll || r.Fields || dac::CarriesElements(x)) {
            // A record or collection: in a PL/SQL expression only IS [NOT] NULL can read it (the
            // interpreter calls the function itself where the value is used whole); SQL here
            // carries no such values.
            if (fromSql) sqlite3_result_error(ctx, "ORA-03001: unimplemented feature: a function's record, object or collection result in SQL", -1);
            else sqlite3_result_int64(ctx, 1);
            return;
        }
        // Null is tested before the types, because a typed but null QVariant would otherwise pass
        // on as 0 or as an empty value.
        if (!x.isValid() || x.isNull()) sqlite3_result_null(ctx);
        else if (x.typeId() == QMetaType::LongLong || x.typeId() == QMetaType::Int) sqlite3_result_int64(ctx, x.toLongLong());
        else if (x.typeId() == QMetaType::Double) sqlite3_result_double(ctx, x.toDouble());
        else if (x.typeId() == QMetaType::QByteArray) {
            const QByteArray b = x.toByteArray();
            // SQLITE_TRANSIENT makes SQLite take its own copy; the byte array is a local that ends
            // with this branch.
            sqlite3_result_blob(ctx, b.constData(), b.size(), SQLITE_TRANSIENT);
        } else {
            const QByteArray t = ValueText(x).toUtf8();
            // Other values, dates among them, go back as their text. An empty text becomes NULL,
            // since Oracle knows no empty string apart from NULL.
            if (t.isEmpty()) sqlite3_result_null(ctx);
            else sqlite3_result_text(ctx, t.constData(), t.size(), SQLITE_TRANSIENT);
        }
    } catch (TPlError& e) {
        // NO_DATA_FOUND that leaves a function called from a statement gives NULL for that row, as
        // in Oracle. From a PL/SQL expression it goes on as an error, and so does an error that
        // carries an exception object.
        if (fromSql && e.Code == 1403 && !e.Exception) {
            sqlite3_result_null(ctx);
            return;
        }
        QString text = e.Message;
        // The stack lines are added only for a run of its own, where the client gets this text
        // directly. For a nested call they stay in the error kept in Pending.
        if (own)
            for (const QString& line : e.Stack) text += u'\n' + line;
        const QByteArray m = text.toUtf8();
        // SQLite carries no more than a message, so the whole error is left with the enclosing
        // run. The text must be taken out before this line, since the move empties e.
        if (!own) run->Pending = std::make_unique<TPlError>(std::move(e));
        sqlite3_result_error(ctx, m.constData(), m.size());
    } catch (const rtl::EOraError& x) {
        // An Oracle error raised below PL/SQL is turned into a PL/SQL error by the run, so that
        // Pending holds one form of error in both handlers.
        if (!own) run->Pending = std::make_unique<TPlError>(run->ErrorOf(x));
        const QByteArray m = x.Message().toUtf8();
        sqlite3_result_error(ctx, m.constData(), m.size());
    }
}

} // namespace

TEngine::~TEngine() = default;

// Makes KS_PLCALL and the PL/SQL arithmetic known to the session's connection. The function gets
// the engine's address as its user data and no destructor, so the engine must stay where it is as
// long as the connection can still call the function.
TEngine::TEngine(IHost& host) : FHost(host)
{
    // The -1 accepts any number of arguments, as calls differ in how many values follow the site
    // number.
    sqlite3_create_function_v2(host.Db(), "KS_PLCALL", -1, SQLITE_UTF8, this, &PlCall, nullptr, nullptr, nullptr);
    RegisterPlsqlArithmetic(host.Db());
}


// Gives the connection on which PL/SQL expressions are evaluated: the host's separate one if it
// has one, otherwise the session's own.
sqlite3* TEngine::ExpressionDb()
{
    // The flag is kept apart from the pointer because null is a valid answer; testing the pointer
    // alone would ask the host again at each call.
    if (!FExpressionDbAsked) {
        FExpressionDbAsked = true;
        FExpressionDb = FHost.ExpressionDb();
        if (FExpressionDb) {
            // A separate connection knows none of the functions registered in the constructor.
            // Without this an expression that calls a stored function or does arithmetic would
            // fail there.
            sqlite3_create_function_v2(FExpressionDb, "KS_PLCALL", -1, SQLITE_UTF8, this, &PlCall, nullptr, nullptr, nullptr);
            RegisterPlsqlArithmetic(FExpressionDb);
        }
    }
    return FExpressionDb ? FExpressionDb : FHost.Db();
}

// The index in FSites is the number handed to KS_PLCALL as its first argument. Numbers already
// given out stand for positions, so entries must not be removed or moved.
int TEngine::RegisterSite(const std::shared_ptr<TCallSite>& s)
{
    FSites.push_back(s);
    return static_cast<int>(FSites.size()) - 1;
}

// Finds the stored function that SQL means by a name of one to three parts called with argc
// values, and returns its site number, or -1 if no stored function fits. If nothing is found but
// the dictionary lists the unit as invalid, it raises ORA-06575 instead.
int TEngine::SqlSite(const QStringList& name, int argc)
{
    // The parts are joined as they come, without a change of case, and are looked up so among the
    // units as well; the caller has to bring names to the form in which the dictionary holds them.
    const QString upper = name.join(u'.');
    // A function SQLite already has takes precedence over a stored one of the same name. A name
    // with a dot cannot be one of those and goes straight on.
    if (name.size() == 1 && SqlFunctionExists(upper)) return -1;
    // Must come before the look into FSqlSites, which could otherwise return a site whose
    // subprogram was replaced by a schema change.
    CheckGeneration();
    // The number of values is part of the key because it decides which overloads can be meant:
    // PKG.F with two values is kept as "PKG.F/2", apart from "PKG.F/1".
    const QString key = upper + u'/' + QString::number(argc);
    // Failures are kept too, as an entry without a site, so a name that is no stored function is
    // not resolved again for each statement.
    if (auto it = FSqlSites.find(key); it != FSqlSites.end()) return it->second.first ? it->second.second : -1;
    std::vector<TSubprogram*> candidates;
    const QString schema = FHost.Schema();
    // Looks the name up in the specification, so what is declared only in the body cannot be
    // reached from SQL. The overloads are all taken over as candidates.
    auto member = [&](const QString& owner, const QString& pkg, const QString& fn) {
        TUnit* p = Unit(owner, pkg, QStringLiteral("PACKAGE"));
        if (!p || !p->SpecScope) return false;
        const auto f = p->SpecScope->Names.constFind(fn);
        if (f == p->SpecScope->Names.constEnd() || f->Kind != TSym::K::Subprograms) return false;
        candidates = f->Subprograms;
        return true;
    };
    // A standalone function has no overloads, so it is the single candidate. Unit gives null for
    // one that is missing or does not compile.
    auto standalone = [&](const QString& owner, const QString& fn) {
        TUnit* u = Unit(owner, fn, QStringLiteral("FUNCTION"));
        if (!u || !u->Main) return false;
        candidates = {u->Main.get()};
        return true;
    };
    // One part is a function of the current schema. Two parts, A.B, are first taken as member B of
    // package A in the current schema and only if that fails as function B of schema A. Three
    // parts leave no choice: schema, package, member.
    if (name.size() == 1) standalone(schema, name[0]);
    else if (name.size() == 2) member(schema, name[0], name[1]) || standalone(name[0], name[1]);
    else member(name[0], name[1], name[2]);
    if (candidates.empty()) {
        // A function or package that does not compile: SQL says so.
        const QString owner = name.size() == 3 || (name.size() == 2 && !Unit(schema, name[0], QStringLiteral("PACKAGE"))) ? name[0] : schema;
        const QString unit = name.size() == 1 ? name[0] : name[name.size() - 2];
        const auto invalid = FHost.Query(QStringLiteral("SELECT 1 FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2"
                                                        " AND OBJECT_TYPE IN ('FUNCTION', 'PACKAGE', 'PACKAGE BODY') AND STATUS = 'INVALID'"),
                                         {owner, unit});
        // Nothing has been stored in FSqlSites when this is thrown, so the next statement resolves
        // the name afresh. If the dictionary shows no invalid unit, the call ends with -1 as for
        // an unknown name.
        if (!invalid.isEmpty())
            throw rtl::EOraError(6575, QStringLiteral("ORA-06575: Package or function %1 is in an invalid state").arg(unit));
    }
    std::shared_ptr<TCallSite> site;
    for (TSubprogram* c : candidates) {
        // Procedures cannot be called from SQL, and a candidate with fewer parameters than values
        // cannot take them.
        if (!c->IsFunction || static_cast<int>(c->Params.size()) < argc) continue;
        bool fits = true;
        // Parameters beyond the given values need defaults. With one value F(A, B DEFAULT 1) fits,
        // while F(A, B) does not.
        for (size_t p = size_t(argc); p < c->Params.size(); ++p)
            if (!c->Params[p].Default) fits = false;
        // A parameter with mode OUT or IN OUT rules the candidate out, since an SQL expression has
        // no variable to receive the value.
        for (const TParam& p : c->Params)
            if (p.Mode != TParam::TMode::In) fits = false;
        if (!fits) continue;
        // Further candidates that fit join the first one's site. Which of them is meant depends on
        // the values' types, so the choice is left to PlCall.
        if (site) {
            site->Alternatives.push_back(c);
            continue;
        }
        site = std::make_shared<TCallSite>();
        site->Target = c;
        // The first candidate is listed among the alternatives as well, so PlCall tests it like
        // the others and in its turn.
        site->Alternatives.push_back(c);
        // Tells PlCall that the first argc parameters have values. The lists below are merely
        // sized to the parameters; their entries stay empty, as there is no PL/SQL call text
        // behind this site.
        site->Given = argc;
        site->Actuals.resize(c->Params.size());
        site->OutTargets.resize(c->Params.size());
        site->HasTarget.assign(c->Params.size(), false);
    }
    const int id = site ? RegisterSite(site) : -1;
    // Stored also when site is null and id is -1; this is the entry that the early return above
    // reads as a failure.
    FSqlSites[key] = {site, id};
    return id;
}

// Keeps a bare pointer and returns its index. The expression belongs to its compiled unit, which
// is why units go to FRetired instead of being freed while calls may be running.
int TEngine::RegisterExpr(TExpr* e)
{
    FExprs.push_back(e);
    return static_cast<int>(FExprs.size()) - 1;
}

// Tells whether SQLite has a function of this name. The list is read once, at the first question,
// and put in upper case; a function registered later is not seen, and the name asked for must be
// in upper case too.
bool TEngine::SqlFunctionExists(const QString& name)
{
    if (FSqlFunctions.isEmpty()) {
        for (const QVariantList& row : FHost.Query(QStringLiteral("SELECT name FROM pragma_function_list")))
            FSqlFunctions.insert(row.value(0).toString().toUpper());
    }
    return FSqlFunctions.contains(name);
}

// Drops the compiled units of this owner and name, whatever their type, so a package goes together
// with its body.
void TEngine::Forget(const QString& owner, const QString& name)
{
    for (auto it = FUnits.begin(); it != FUnits.end();) {
        // The line feed at the end of the prefix closes the name; without it, forgetting PKG would
        // also drop PKG2.
        if (it->first.startsWith(owner + u'\n' + name + u'\n')) {
            // The unit is moved, not freed: a call in progress may be executing it, and registered
            // expressions point into it.
            FRetired.push_back(it->second);
            it = FUnits.erase(it);
        } else {
            ++it;
        }
    }
}

// Brings the caches up to the host's schema generation. The lookups call it first, so that nothing
// compiled against an older schema is handed out. If the host can name what changed, just what
// depends on those names goes; otherwise everything does.
void TEngine::CheckGeneration()
{
    const int g = FHost.Generation();
    // The usual case, and the reason the check can stand in front of each lookup: nothing has
    // changed since the last one.
    if (g == FGeneration) return;
    QSet<QString> changed;
    // A negative generation means that none has been seen yet, so there is no starting point from
    // which to ask for changes. That case, and a host that cannot tell, lead to the full clearing
    // below.
    const bool known = FGeneration >= 0 && FHost.ChangedSince(FGeneration, g, changed);
    FGeneration = g;
    if (known) {
        RetireNaming(std::move(changed));
    } else {
        // Units, SQL call sites and blocks are cleared together, as sites point to subprograms
        // inside the units and blocks may call them. Each goes to a retired list first for the
        // sake of running calls.
        for (auto& [k, u] : FUnits) FRetired.push_back(u);
        FUnits.clear();
        for (auto& [k, s] : FSqlSites) FRetiredSites.push_back(s.first);
        FSqlSites.clear();
        for (auto& [k, b] : FBlocks) FRetired.push_back(b);
        FBlocks.clear();
    }
    // What stays is compiled for this generation as well.
    for (auto& [k, u] : FUnits)
        if (u) u->Generation = g;
    // Generation alone is moved on. CompiledGeneration keeps the number from the compile, and
    // StatementGeneration relies on the difference.
    for (auto& [k, b] : FBlocks) b->Generation = g;
    // With a call in progress the retired objects must stay, as its frames and sites can still
    // point to them. They are freed at a later check or when the outermost block ends.
    if (FDepth == 0) {
        FRetired.clear();
        FRetiredSites.clear();
    }
}

// Works in waves until nothing more is found. If table T changes, function F reads T and package P
// calls F, the first wave retires F and passes its name on, the second retires P, and the third
// finds no one naming P and ends the loop.
void TEngine::RetireNaming(QSet<QString> names)
{
    // A unit depends on what it names (a new object may take a name it resolved elsewhere) and
    // on what its names led to (a table behind a synonym); a unit that calls a retired one
    // names it.
    const auto mentions = [](TUnit& u) -> const QSet<QString>& {
        // The set is built once per unit and kept. It has at least the unit's own name in it, so
        // an empty set can only mean that it has not been built.
        if (u.Mentions.isEmpty()) {
            u.Mentions.insert(u.Name);
            // A unit whose source could not be split into tokens has none; it is then known by its
            // own name and by what Uses lists.
            if (u.Toks)
                for (const TTok& t : *u.Toks)
                    if (t.IsName()) u.Mentions.insert(t.Name());
            // Takes the middle part of owner, name and type. This adds objects that the text does
            // not name, such as the table a synonym leads to.
            for (const QString& used : u.Uses) u.Mentions.insert(used.section(u'\n', 1, 1));
        }
        return u.Mentions;
    };
    // The names already dealt with. A name goes into the next wave only if it is not here, so two
    // units that name each other cannot keep the loop going.
    QSet<QString> all = names;
    while (!names.isEmpty()) {
        QSet<QString> next;
        for (auto it = FUnits.begin(); it != FUnits.end();) {
            // The name comes from the key, not from the unit, because an entry may be null for an
            // object that did not exist. Such an entry must go when an object of that name is
            // created, or the object would stay unknown.
            const QString name = it->first.section(u'\n', 1, 1);
            if (!names.contains(name) && !(it->second && mentions(*it->second).intersects(names))) {
                ++it;
                continue;
            }
            if (!all.contains(name)) next.insert(name);
            FRetired.push_back(it->second);
            it = FUnits.erase(it);
        }
        // Blocks have no name by which others could call them, so retiring one adds nothing to the
        // next wave.
        for (auto it = FBlocks.begin(); it != FBlocks.end();) {
            if (!mentions(*it->second).intersects(names)) {
                ++it;
                continue;
            }
            FRetired.push_back(it->second);
            it = FBlocks.erase(it);
        }
        all.unite(next);
        names = std::move(next);
    }
    // SQL's calls of stored functions, by the name called ("PKG.F/2").
    for (auto it = FSqlSites.begin(); it != FSqlSites.end();) {
        // Cuts the number of values off the key: "PKG.F/2" becomes "PKG.F".
        const QString called = it->first.section(u'/', 0, 0);
        bool hit = all.contains(called);
        // A change to the schema part, the package or the function itself is enough. This may
        // retire a site without need, which costs no more than resolving the name again.
        for (const QString& part : called.split(u'.')) hit = hit || all.contains(part);
        if (!hit) {
            ++it;
            continue;
        }
        FRetiredSites.push_back(it->second.first);
        it = FSqlSites.erase(it);
    }
}

// Gives the generation in which the unit was compiled, as long as CheckGeneration has carried the
// unit on to the present one. The number thus stays the same when unrelated objects change. For no
// unit, or for one retired since, it is the current generation.
int TEngine::StatementGeneration(const TUnit* unit)
{
    CheckGeneration();
    return unit && unit->Generation == FGeneration ? unit->CompiledGeneration : FGeneration;
}

// Finds a compiled unit, loading it at first use. The result is null both for a missing unit and
// for one with errors; the two can be told apart by the entry in FUnits, as IsInvalid does.
TUnit* TEngine::Unit(const QString& owner, const QString& name, const QString& type)
{
    CheckGeneration();
    const QString key = Key(owner, name, type);
    // Null and invalid entries answer as well, so a broken unit is not compiled again at each use
    // but only after a change has removed its entry.
    if (auto it = FUnits.find(key); it != FUnits.end()) return it->second && it->second->Valid ? it->second.get() : nullptr;
    // The pointer returned stays valid after u ends, because the cache holds the unit too.
    auto u = Load(owner, name, type);
    return u && u->Valid ? u.get() : nullptr;
}

// Takes the source from the built-in specifications or from KS$SOURCE, compiles it and enters it
// in FUnits. The unit is returned even if it has errors, with Valid unset; null means that no such
// object exists. Status and errors in the dictionary are brought in line with the outcome.
std::shared_ptr<TUnit> TEngine::Load(const QString& owner, const QString& name, const QString& type)
{
    const QString key = Key(owner, name, type);
    auto u = std::make_shared<TUnit>();
    u->Owner = owner;
    u->Name = name;
    u->Type = type;
    u->CompiledGeneration = u->Generation = FGeneration;
    // Entering it before the compile also ends the circle of two units that name each other: the
    // second finds the first here and does not load it again.
    FUnits[key] = u;   // a unit that names itself finds itself
    bool builtin = false;
    // The built-in table is consulted for packages of SYS alone. These have no rows to read, so
    // status, stamp and wrapped text are dealt with only for the others.
    if (owner == QLatin1String("SYS") && type == QLatin1String("PACKAGE"))
        for (const auto& b : BuiltinSpecs)
            if (name == QLatin1String(b[0])) {
                u->Source = QString::fromLatin1(b[1]);
                builtin = true;
            }
    if (!builtin) {
        const auto status = FHost.Query(QStringLiteral("SELECT STATUS, LAST_DDL_TIME, DEBUGINFO FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = ?3"),
                                        {owner, name, type});
        // The missing object is remembered as a null entry in place of the unit entered above, so
        // the dictionary is not asked again until the entry is retired.
        if (status.isEmpty()) {
            FUnits[key] = nullptr;
            return nullptr;
        }
        QString source;
        for (const QVariantList& row : FHost.Query(QStringLiteral("SELECT TEXT FROM \"KS$SOURCE\" WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = ?3 ORDER BY LINE"),
                                                   {owner, name, type}))
            source += row.value(0).toString();
        u->Source = source;
        // A wrapped unit is kept and listed, but the stand-in cannot read what it does.
        if (IsWrappedSource(source)) {
            // The entry made above is removed first, so that no unit without compiled code stays
            // behind in the cache.
            FUnits.erase(key);
            NotSupported(QStringLiteral("calling the wrapped unit %1.%2").arg(owner, name));
        }
        // The stamp tells PackageState whether the unit is still the one that its state belongs
        // to. It mixes the host's stamp with a hash of the text, so a change in either shows. The
        // sum is formed unsigned because it may overflow, which is well defined only there.
        u->Stamp = qint64(quint64(FHost.UnitStamp(owner, name, type)) * 1000003u + quint64(qHash(source)));
        u->Debug = status[0].value(2).toString() == QLatin1String("T");
        FHost.CountCompile();
    }
    // Done before the source is split into tokens, so the line table exists even for a text that
    // cannot be read.
    Lines(*u);
    try {
        u->Toks = std::make_shared<const TToks>(Tokenize(u->Source));
    } catch (const rtl::EOraError&) {
        return u;
    }
    TCompiler c(*this, *u);
    c.Compile();
    u->Valid = c.Errors.empty();
    if (!builtin) {
        // Used again after what it depends on changed: compiled, its status and errors say how.
        const QString now = u->Valid ? QStringLiteral("VALID") : QStringLiteral("INVALID");
        const auto was = FHost.Query(QStringLiteral("SELECT STATUS FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = ?3"),
                                     {owner, name, type});
        // A unit that compiles and is already listed as VALID causes no write. An invalid one is
        // written again even if its status stays the same, since its errors may be others now.
        if (!was.isEmpty() && (was[0].value(0).toString() != now || !u->Valid)) {
            FHost.Exec(QStringLiteral("UPDATE \"KS$OBJECTS\" SET STATUS = ?4 WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = ?3"),
                       {owner, name, type, now});
            // For a unit that has become valid the list is empty, and the call then clears the
            // errors of the earlier compile.
            RecordErrors(owner, name, type, c.Errors);
        }
    }
    // The body is loaded after the specification has compiled, as it needs the declarations in it.
    // A body that is missing or has errors leaves BodyUnit unset, and the specification stays
    // usable for compiling callers.
    if (u->Valid && type == QLatin1String("PACKAGE") && !builtin) {
        if (TUnit* body = Unit(owner, name, QStringLiteral("PACKAGE BODY"))) {
            // Unit gives a bare pointer; the shared one is fetched from the cache so that the body
            // lives as long as its specification.
            u->BodyUnit = FUnits[Key(owner, name, QStringLiteral("PACKAGE BODY"))];
            // With the body's stamp mixed in, a change to the body alone alters the package's
            // stamp too, and PackageState then discards the old variables.
            u->Stamp = qint64(quint64(u->Stamp) * 31u + quint64(body->Stamp));   // a hash: wraps
        }
    }
    return u;
}

// Compiles a unit that the caller holds, without entering it in a cache or touching the
// dictionary; what happens to the errors is up to the caller. Tokens that have already been read
// can be passed in to save reading the text twice.
std::vector<TCompileError> TEngine::CompileSource(TUnit& u, std::shared_ptr<const TToks> read)
{
    Lines(u);
    try {
        u.Toks = read ? std::move(read) : std::make_shared<const TToks>(Tokenize(u.Source));
    } catch (const rtl::EOraError& e) {
        return {{{1, 1}, QStringLiteral("PLS-00103: %1").arg(e.Message()), 103}};
    }
    TCompiler c(*this, u);
    c.Compile();
    u.Valid = c.Errors.empty();
    return c.Errors;
}

// Moves the compile to the deep stack, since nested source makes the compiler recurse, and returns
// true if the unit has errors.
bool TEngine::CompileUnit(const QString& owner, const QString& name, const QString& type, bool debug, const QStringList& external)
{
    bool failed = false;
    RunOnDeepStack([&] { failed = CompileUnitHere(owner, name, type, debug, external); });
    return failed;
}

// Records the outcome of creating or recompiling a unit. If external holds errors these are taken
// as they are; otherwise the stored source is compiled here. The result is true when there are
// errors.
bool TEngine::CompileUnitHere(const QString& owner, const QString& name, const QString& type, bool debug, const QStringList& external)
{
    Q_UNUSED(debug);
    CheckGeneration();
    // The old compiled form must go before the new source is compiled, or the unit could be
    // resolved against its own former version.
    Forget(owner, name);
    std::vector<TCompileError> errors;
    if (!external.isEmpty()) {
        for (const QString& e : external) {
            TCompileError x;
            x.Pos = {e.section(u':', 0, 0).toInt(), e.section(u':', 1, 1).toInt()};
            x.Text = e.section(u':', 2);
            // Takes the five digits after "PLS-", so "PLS-00201: ..." gives 201. A text that
            // begins otherwise has the number 0.
            x.Number = x.Text.startsWith(QLatin1String("PLS-")) ? x.Text.mid(4, 5).toInt() : 0;
            errors.push_back(x);
        }
    } else {
        // This unit serves to find errors and dependencies and does not enter FUnits; the first
        // use compiles the source again through Load.
        auto u = std::make_shared<TUnit>();
        u->Owner = owner;
        u->Name = name;
        u->Type = type;
        for (const QVariantList& row : FHost.Query(QStringLiteral("SELECT TEXT FROM \"KS$SOURCE\" WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = ?3 ORDER BY LINE"),
                                                   {owner, name, type}))
            u->Source += row.value(0).toString();
        // Wrapped text compiles as Oracle compiled it when it was wrapped: VALID, nothing to record.
        if (IsWrappedSource(u->Source)) {
            // Clears errors left from an earlier source of the same name. RecordUnit is not
            // called, as the text gives no arguments or dependencies to record.
            RecordErrors(owner, name, type, {});
            return false;
        }
        errors = CompileSource(*u);
        RecordUnit(*u);
        // Compiling may have registered expressions by bare pointer, so the unit is retired like a
        // used one and freed once no call is in progress.
        FRetired.push_back(u);
        if (FDepth == 0) FRetired.clear();
    }
    RecordErrors(owner, name, type, errors);
    return !errors.empty();
}

// Replaces the unit's rows in KS$ERRORS and numbers the new ones from 1 in the order found. An
// empty list just removes the old rows, which is how a successful compile is shown.
void TEngine::RecordErrors(const QString& owner, const QString& name, const QString& type, const std::vector<TCompileError>& errors)
{
    FHost.Exec(QStringLiteral("DELETE FROM \"KS$ERRORS\" WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = ?3"), {owner, name, type});
    int sequence = 0;
    for (const TCompileError& e : errors)
        FHost.Exec(QStringLiteral("INSERT INTO \"KS$ERRORS\" VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'ERROR', ?8)"),
                   {owner, name, type, ++sequence, e.Pos.Line, e.Pos.Col, e.Text, e.Number});
}

// ---------------------------------------------------------------------------
// Anonymous blocks

namespace {

// A block's compile errors as the server reports them (ORA-06550, each error's line and column).
[[noreturn]] void RaiseCompileErrors(const std::vector<TCompileError>& errors)
{
    // An error numbered 999 stands for something the engine does not support and is reported so,
    // ahead of real compile errors. The text after the first ") " is passed on: "(1,2) FOO" gives
    // "FOO".
    for (const TCompileError& e : errors)
        if (e.Number == 999) NotSupported(e.Text.mid(e.Text.indexOf(QLatin1String(") ")) + 2));
    // The message names an error before the statement it made Oracle ignore.
    std::vector<TCompileError> shown = errors;
    // Sorted by line, then column. At the same place an error with a number comes before one
    // without, and a stable sort leaves the rest in the order of the compile.
    std::stable_sort(shown.begin(), shown.end(), [](const TCompileError& a, const TCompileError& b) {
        if (a.Pos.Line != b.Pos.Line) return a.Pos.Line < b.Pos.Line;
        if (a.Pos.Col != b.Pos.Col) return a.Pos.Col < b.Pos.Col;
        return a.Number != 0 && b.Number == 0;
    });
    QStringList lines;
    // The error's text is filled in last, so a "%1" within it is not taken for a placeholder.
    for (const TCompileError& e : shown) lines << QStringLiteral("ORA-06550: line %1, column %2:\n%3").arg(e.Pos.Line).arg(e.Pos.Col).arg(e.Text);
    // However many errors there are, the client gets one exception with code 6550 whose message
    // lists them.
    throw rtl::EOraError(6550, lines.join(u'\n'));
}

} // namespace

// Runs the block on the deep stack and brings the row count back through a captured variable.
qint64 TEngine::RunBlock(const QString& text, const std::shared_ptr<const TToks>& toks, TOraBinds& binds, bool isCall)
{
    qint64 rows = 0;
    RunOnDeepStack([&] { rows = RunBlockHere(text, toks, binds, isCall); });
    return rows;
}

// Checks a block without running it. It is not put in the block cache, and compile errors are
// raised just as they would be by running it.
void TEngine::CompileBlockOnly(const QString& text)
{
    CheckGeneration();
    auto u = std::make_shared<TUnit>();
    u->Owner = FHost.Schema();
    u->Source = text;
    const std::vector<TCompileError> errors = CompileSource(*u);
    // Compiled expressions may be registered while a call runs: the unit lives as long.
    FRetired.push_back(u);
    if (FDepth == 0) FRetired.clear();
    // Raised last, after the unit has been handed to FRetired, because this call does not return.
    if (!errors.empty()) RaiseCompileErrors(errors);
}

// Compiles the block, or finds it already compiled, and passes it to RunCompiled. A CALL statement
// is first rewritten as a block and is not cached.
qint64 TEngine::RunBlockHere(const QString& text, const std::shared_ptr<const TToks>& toks, TOraBinds& binds, bool isCall)
{
    CheckGeneration();
    // A block sent again (the debugger's, a window's reader) runs as compiled the first time,
    // unless that compile is running now (it is called from inside itself).
    const auto key = isCall ? std::tuple<QString, QString, QString>() : std::make_tuple(FHost.Schema(), FHost.NlsDateFormat(), text);
    // The key holds the schema and the date format besides the text, so the same block under
    // another schema or format is compiled anew and not run with the wrong meaning.
    if (!isCall)
        if (const auto it = FBlocks.find(key); it != FBlocks.end() && !it->second->Running) return RunCompiled(it->second, binds);
    auto u = std::make_shared<TUnit>();
    // Both numbers start equal. CheckGeneration later moves Generation alone, for as long as the
    // cached block stays usable.
    u->CompiledGeneration = u->Generation = FGeneration;
    u->Owner = FHost.Schema();
    if (isCall) {
        // CALL name(args): a block of one call
        QString body = text.trimmed();
        // Drops the word CALL. "CALL P(1);" becomes " P(1)" once the closing semicolon or slash is
        // off, and then "BEGIN  P(1); END;". Without the stripping the block would hold an empty
        // statement, which PL/SQL rejects.
        body = body.mid(4);
        while (body.endsWith(u';') || body.endsWith(u'/')) body.chop(1);
        u->Source = QStringLiteral("BEGIN ") + body + QStringLiteral("; END;");
    } else {
        u->Source = text;
    }
    // Cleared before each compile, so that a position left by an earlier failing block is not
    // taken for one in this text.
    FErrorOffset = 0;
    // A block's text is the statement the session has just read: its tokens are those.
    const std::vector<TCompileError> errors = CompileSource(*u, isCall ? nullptr : toks);
    if (!errors.empty()) {
        const TSrcPos p = errors.front().Pos;
        if (!isCall && p.Line >= 1 && p.Line <= static_cast<int>(u->LineStarts.size())) FErrorOffset = u->LineStarts[size_t(p.Line - 1)] + p.Col - 1;
        RaiseCompileErrors(errors);
    }
    if (!isCall) {
        // The cache is emptied as a whole at 64 blocks, which bounds it without keeping track of
        // use. The blocks go to FRetired, since one of them may be running right now.
        if (FBlocks.size() >= 64) {
            for (auto& [k, b] : FBlocks) FRetired.push_back(b);
            FBlocks.clear();
        }
        // Reached only after a compile without errors, so a failing block is compiled and reported
        // anew each time.
        FBlocks[key] = u;
    }
    return RunCompiled(u, binds);
}

// Runs a compiled block once: checks the binds, sets savepoints, makes its run the current one and
// executes it. On success the binds are written back and the row count is returned; on a PL/SQL
// error the changes of the call are undone and the error leaves as an Oracle error.
qint64 TEngine::RunCompiled(const std::shared_ptr<TUnit>& u, TOraBinds& binds)
{
    // Counts the runs of this unit in progress, and counts down also when a bind is missing or the
    // block fails. RunBlockHere takes a cached block only at 0, so a block that reaches itself
    // gets a compiled copy of its own.
    struct TRunning {
        int& N;
        ~TRunning() { --N; }
    } running{++u->Running};
    // Missing binds are found before a savepoint is set or a statement runs, so ORA-01008 leaves
    // nothing to undo. Names match without regard to case, with or without the leading colon:
    // ":ID" serves for id.
    for (const QString& name : u->Binds) {
        bool found = false;
        for (const TOraBind& b : binds)
            if (b.Name.compare(name, Qt::CaseInsensitive) == 0 || (b.Name.startsWith(u':') && b.Name.mid(1).compare(name, Qt::CaseInsensitive) == 0)) found = true;
        if (!found) throw rtl::EOraError(1008, QStringLiteral("ORA-01008: not all variables bound"));
    }
    // A failing call takes back its own changes, not the transaction's earlier ones.
    const bool inTxn = FHost.InTransaction();
    // Tells later whether the transaction is still the same one. If the block commits and begins
    // another, the number differs and the savepoint set here no longer exists.
    const int txn = FHost.TransactionNumber();
    // The depth is part of the name, so a call inside a call has a savepoint of its own: KS$CALL0
    // outside, KS$CALL1 one level down.
    const QString savepoint = QStringLiteral("KS$CALL%1").arg(FDepth.load());
    if (inTxn) FHost.Savepoint(savepoint);
    // Alerts signalled by the call go with its changes, also when it began no transaction.
    FHost.Messaging().Savepoint(FHost.SessionId(), savepoint);
    TRun run(*this, &binds, u.get());
    // A block can be started from within a running one. The outer run is kept here and put back on
    // each way out; left unrestored, FRun would point at a local that is gone.
    TRun* outer = FRun;
    TClientCallDebug debug(*this);
    // Set at each run rather than at the compile, since a cached block may have been compiled
    // under the other debug setting.
    u->Debug = FHost.PlsqlDebug();
    FRun = &run;
    TFrame frame;
    frame.Sp = u->Main.get();
    // The block's variables live in the slots of this frame; the compiler has counted how many are
    // needed.
    frame.Slots.resize(size_t(u->Main->Slots));
    try {
        // The debugger is told of the client's call alone. A block started by PL/SQL is part of a
        // call it already follows.
        if (!outer) {
            try {
                debug.Begin();
            } catch (const rtl::EOraError& x) {
                // Turned into a PL/SQL error so that a failure of the debugger's start takes the
                // same way through the handler below, with the same undoing.
                throw run.ErrorOf(x);
            }
        }
        run.RunMain(frame);
    } catch (TPlError& e) {
        FRun = outer;
        if (FHost.InTransaction()) {
            // If the transaction is the one that was open at the start, the changes since the
            // savepoint are taken back and the earlier ones stay. Otherwise the open transaction
            // was begun inside the call, and it is ended as a whole.
            if (inTxn && FHost.TransactionNumber() == txn) FHost.RollbackTo(savepoint);
            else FHost.EndTransaction(false);
        }
        FHost.Messaging().RollbackTo(FHost.SessionId(), savepoint);
        QString msg = e.Message;
        for (const QString& s : e.Stack) msg += u'\n' + s;
        if (FDepth == 0) FRetired.clear();
        // A user-defined exception has SQLCODE 1, yet unhandled it reaches the client as
        // ORA-06510. The test for e.Exception keeps it apart from the real ORA-00001 of a unique
        // constraint.
        throw rtl::EOraError(e.Exception && e.Code == 1 ? 6510 : e.Code, msg);
    } catch (...) {
        // Other exceptions pass through unchanged. The pointer must be put back first, as run is
        // about to be destroyed.
        FRun = outer;
        throw;
    }
    FRun = outer;
    // The savepoint is released only if its transaction is still open. After a COMMIT or ROLLBACK
    // in the block it is gone, and releasing it would raise an error after a successful run.
    if (inTxn && FHost.InTransaction() && FHost.TransactionNumber() == txn) FHost.Exec(QStringLiteral("RELEASE \"%1\"").arg(savepoint));
    // Reached on success only, so a failing block leaves the client's bind variables as they were.
    run.WriteBackBinds();
    if (FDepth == 0) FRetired.clear();
    return run.SqlRowCount;
}

// ---------------------------------------------------------------------------
// Package state

std::vector<TValue>* TEngine::PackageState(TUnit* spec)
{
    // A body's own variables live in its package's one state.
    if (spec && spec->Type == QLatin1String("PACKAGE BODY") && spec->SpecUnit) spec = spec->SpecUnit;
    // Specification and body share the one entry under this key, because a body has just been
    // replaced by its specification.
    const QString key = spec->Owner + u'.' + spec->Name;
    auto it = FPackages.find(key);
    if (it != FPackages.end()) {
        // Equal stamps mean that the package is the one whose variables these are. The stamp
        // covers the body as well, through Load.
        if (it->second.first == spec->Stamp) return &it->second.second;
        // Recompiled since this session used it: its state is gone, once with an error.
        const bool hadState = !it->second.second.empty();
        // Erased before the error is raised, so the next use finds no entry and sets the package
        // up afresh. A package without variables has lost nothing and is set up again at once,
        // with no error.
        FPackages.erase(it);
        if (hadState) {
            TPlError e;
            e.Code = 4068;
            e.Message = QStringLiteral("ORA-04068: existing state of packages has been discarded\n"
                                       "ORA-04061: existing state of package \"%1.%2\" has been invalidated\n"
                                       "ORA-04065: not executed, altered or dropped package \"%1.%2\"\n"
                                       "ORA-06508: PL/SQL: could not find program unit being called: \"%1.%2\"").arg(spec->Owner, spec->Name);
            throw e;
        }
    }
    TUnit* body = spec->BodyUnit.get();
    // With a body its slot count applies. Specification and body variables share one vector, so
    // that count has to cover those of the specification too.
    const int state = body ? body->PackageSlots : spec->PackageSlots;
    // Entered before the initialisation runs. Code there that reads the package's own variables
    // then finds this entry and does not start the initialisation over.
    auto& entry = FPackages[key];
    entry.first = spec->Stamp;
    entry.second.resize(size_t(state));
    if (!FRun) return &entry.second;
    // Declarations of the specification, then of the body, then the body's initialisation part.
    TRun& run = *FRun;
    TFrame frame;
    frame.Sp = spec->Main.get();
    try {
        run.DeclarePackage(*spec->Spec, entry.second, frame);
        // The state is looked up by the key again instead of through entry, so this holds even if
        // declaring the specification has changed the map.
        if (body && body->Body) run.DeclarePackage(*body->Body, FPackages[key].second, frame);
        if (body && body->Main) {
            // The initialisation part gets a frame with slots for its own locals; the package's
            // variables are not in it but in the state vector.
            TFrame init;
            init.Sp = body->Main.get();
            init.Slots.resize(size_t(body->Main->Slots));
            run.RunMain(init);
        }
    } catch (...) {
        // Half-initialised state must not stay, or the next use would take it as complete. With
        // the entry gone, that use starts from the beginning.
        FPackages.erase(key);
        throw;
    }
    return &FPackages[key].second;
}

} // namespace dac::standin::plsql
