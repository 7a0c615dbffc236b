/*
 * Lets code written with SQLite's ordinary call names run against a library found at run time. One
 * macro list of function names produces both the members of a table of function pointers and, in
 * LoadSqlite, the lookups that fill them. At the end of the header each listed name except
 * sqlite3_config becomes a macro that fetches the table through Sqlite() and picks the member of
 * that name. The first such call loads the library under a mutex and publishes the table in
 * gSqliteApi; later calls read that pointer and jump. The order here matters: <sqlite3.h>, then
 * the table, then the redirecting macros.
 */
#pragma once
// SQLite for the stand-in, opened (dlopen, local symbols) at the first stand-in database rather
// than loaded with the program: the stand-in is registered at start, but most runs never log on
// to it. Stand-in units include this header instead of <sqlite3.h>; the calls keep their names
// and go through the table of the loaded library.

// The row locks follow every change through the pre-update hook (Debian builds it in).
#ifndef SQLITE_ENABLE_PREUPDATE_HOOK
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#endif
#include <sqlite3.h>

#include <atomic>

namespace dac::standin {

#define KESTRIN_SQLITE_FUNCTIONS(X)                                                                  \
    X(sqlite3_bind_blob) X(sqlite3_bind_double) X(sqlite3_bind_int) X(sqlite3_bind_int64)            \
    X(sqlite3_bind_null) X(sqlite3_bind_text) X(sqlite3_busy_timeout) X(sqlite3_changes64)           \
    X(sqlite3_config)                                                                                \
    X(sqlite3_close_v2) X(sqlite3_column_blob) X(sqlite3_column_bytes) X(sqlite3_column_count)       \
    X(sqlite3_column_decltype) X(sqlite3_column_double) X(sqlite3_column_int) X(sqlite3_column_int64) \
    X(sqlite3_column_name) X(sqlite3_column_origin_name) X(sqlite3_column_table_name)                \
    X(sqlite3_column_text) X(sqlite3_column_type) X(sqlite3_create_collation_v2)                    \
    X(sqlite3_create_function_v2) X(sqlite3_create_window_function) X(sqlite3_db_config) \
    X(sqlite3_errmsg) X(sqlite3_error_offset) X(sqlite3_exec) X(sqlite3_finalize) X(sqlite3_free)    \
    X(sqlite3_interrupt) X(sqlite3_limit) X(sqlite3_open_v2) X(sqlite3_prepare_v2)                   \
    X(sqlite3_progress_handler) X(sqlite3_result_blob) X(sqlite3_result_double)                      \
    X(sqlite3_result_error) X(sqlite3_result_int) X(sqlite3_result_int64) X(sqlite3_result_null)     \
    X(sqlite3_result_text) X(sqlite3_result_value) X(sqlite3_result_zeroblob) X(sqlite3_sql)         \
    X(sqlite3_step) X(sqlite3_user_data) X(sqlite3_value_blob) X(sqlite3_value_bytes)                \
    X(sqlite3_value_double) X(sqlite3_value_int) X(sqlite3_value_int64) X(sqlite3_value_text)        \
    X(sqlite3_value_type) X(sqlite3_aggregate_context) X(sqlite3_value_dup) X(sqlite3_value_free)      \
    X(sqlite3_reset) X(sqlite3_stmt_busy) X(sqlite3_table_column_metadata) X(sqlite3_column_value)    \
    X(sqlite3_db_handle) X(sqlite3_db_mutex) X(sqlite3_mutex_enter) X(sqlite3_mutex_leave)          \
    X(sqlite3_preupdate_hook) X(sqlite3_bind_value) X(sqlite3_get_autocommit)                       \
    X(sqlite3_preupdate_count) X(sqlite3_preupdate_old) X(sqlite3_bind_parameter_count)          \
    X(sqlite3_txn_state)

// A table that callers see has all its pointers set: LoadSqlite deletes a partly filled one and
// throws, leaving gSqliteApi null so that the next call tries again. Once published it is const
// and stays allocated, so references to it can be kept.
struct TSqliteApi {
// decltype does not evaluate its operand, so naming the function here takes its exact type from
// the header without making the program link to the library. The leading :: picks the global
// function rather than the member being declared under the same name.
#define KESTRIN_SQLITE_MEMBER(name) decltype(&::name) name = nullptr;
    // Has to expand while the redirecting macros are undefined, or the names passed on would
    // themselves turn into calls of Sqlite(). That is why those macros stand last, and why the
    // unit that expands the list again defines KESTRIN_SQLITE_NO_REDIRECT.
    KESTRIN_SQLITE_FUNCTIONS(KESTRIN_SQLITE_MEMBER)
#undef KESTRIN_SQLITE_MEMBER
};

// Null until a load has succeeded. LoadSqlite stores it as its last step, after the sqlite3_config
// calls, because SQLite takes those settings only before it is initialized and a redirected call
// could start it.
extern std::atomic<const TSqliteApi*> gSqliteApi;

// Loads the library (once); raises rtl::Exception saying why when it cannot.
const TSqliteApi& LoadSqlite();

// The memory SQLite is given as it is loaded (StandinSqliteMemory.cpp): blocks a thread freed
// are kept, by size, for its next ones.
const sqlite3_mem_methods& KeptBlocksMemory();
// Bytes the calling thread keeps of blocks the size of an n-byte request (for the tests).
size_t KeptBlocksBytes(int n);

// The library's functions: one load and a branch per call once loaded.
inline const TSqliteApi& Sqlite()
{
    // Acquire pairs with the release store in LoadSqlite: a thread that sees the pointer also sees
    // the members filled in before it.
    const TSqliteApi* api = gSqliteApi.load(std::memory_order_acquire);
    // Threads that find null together all enter LoadSqlite, where the mutex and a second look at
    // the pointer leave one of them to load. Since that can throw, so can whichever SQLite call
    // happens to come first.
    return api ? *api : LoadSqlite();
}

} // namespace dac::standin

#ifndef KESTRIN_SQLITE_NO_REDIRECT
// sqlite3_step(s) becomes dac::standin::Sqlite().sqlite3_step(s). The name inside the result is
// not expanded again, as a macro is not replaced within its own expansion.
#define KESTRIN_SQLITE_REDIRECT(name) dac::standin::Sqlite().name
// A function used without a line here would still compile, but as a direct reference to the
// library's symbol, which the program would then have to be linked with. sqlite3_config has no
// line because the loader calls it through the table itself.
#define sqlite3_bind_blob KESTRIN_SQLITE_REDIRECT(sqlite3_bind_blob)
#define sqlite3_preupdate_hook KESTRIN_SQLITE_REDIRECT(sqlite3_preupdate_hook)
#define sqlite3_preupdate_count KESTRIN_SQLITE_REDIRECT(sqlite3_preupdate_count)
#define sqlite3_preupdate_old KESTRIN_SQLITE_REDIRECT(sqlite3_preupdate_old)
#define sqlite3_bind_value KESTRIN_SQLITE_REDIRECT(sqlite3_bind_value)
#define sqlite3_create_window_function KESTRIN_SQLITE_REDIRECT(sqlite3_create_window_function)
#define sqlite3_bind_parameter_count KESTRIN_SQLITE_REDIRECT(sqlite3_bind_parameter_count)
#define sqlite3_get_autocommit KESTRIN_SQLITE_REDIRECT(sqlite3_get_autocommit)
#define sqlite3_txn_state KESTRIN_SQLITE_REDIRECT(sqlite3_txn_state)
#define sqlite3_bind_double KESTRIN_SQLITE_REDIRECT(sqlite3_bind_double)
#define sqlite3_bind_int KESTRIN_SQLITE_REDIRECT(sqlite3_bind_int)
#define sqlite3_bind_int64 KESTRIN_SQLITE_REDIRECT(sqlite3_bind_int64)
#define sqlite3_bind_null KESTRIN_SQLITE_REDIRECT(sqlite3_bind_null)
#define sqlite3_bind_text KESTRIN_SQLITE_REDIRECT(sqlite3_bind_text)
#define sqlite3_busy_timeout KESTRIN_SQLITE_REDIRECT(sqlite3_busy_timeout)
#define sqlite3_changes64 KESTRIN_SQLITE_REDIRECT(sqlite3_changes64)
#define sqlite3_close_v2 KESTRIN_SQLITE_REDIRECT(sqlite3_close_v2)
#define sqlite3_column_blob KESTRIN_SQLITE_REDIRECT(sqlite3_column_blob)
#define sqlite3_column_bytes KESTRIN_SQLITE_REDIRECT(sqlite3_column_bytes)
#define sqlite3_column_count KESTRIN_SQLITE_REDIRECT(sqlite3_column_count)
#define sqlite3_column_decltype KESTRIN_SQLITE_REDIRECT(sqlite3_column_decltype)
#define sqlite3_column_double KESTRIN_SQLITE_REDIRECT(sqlite3_column_double)
#define sqlite3_column_int KESTRIN_SQLITE_REDIRECT(sqlite3_column_int)
#define sqlite3_column_int64 KESTRIN_SQLITE_REDIRECT(sqlite3_column_int64)
#define sqlite3_column_name KESTRIN_SQLITE_REDIRECT(sqlite3_column_name)
#define sqlite3_column_origin_name KESTRIN_SQLITE_REDIRECT(sqlite3_column_origin_name)
#define sqlite3_column_table_name KESTRIN_SQLITE_REDIRECT(sqlite3_column_table_name)
#define sqlite3_table_column_metadata KESTRIN_SQLITE_REDIRECT(sqlite3_table_column_metadata)
#define sqlite3_column_text KESTRIN_SQLITE_REDIRECT(sqlite3_column_text)
#define sqlite3_column_type KESTRIN_SQLITE_REDIRECT(sqlite3_column_type)
#define sqlite3_create_collation_v2 KESTRIN_SQLITE_REDIRECT(sqlite3_create_collation_v2)
#define sqlite3_create_function_v2 KESTRIN_SQLITE_REDIRECT(sqlite3_create_function_v2)
#define sqlite3_db_config KESTRIN_SQLITE_REDIRECT(sqlite3_db_config)
#define sqlite3_errmsg KESTRIN_SQLITE_REDIRECT(sqlite3_errmsg)
#define sqlite3_error_offset KESTRIN_SQLITE_REDIRECT(sqlite3_error_offset)
#define sqlite3_exec KESTRIN_SQLITE_REDIRECT(sqlite3_exec)
#define sqlite3_finalize KESTRIN_SQLITE_REDIRECT(sqlite3_finalize)
// These macros take no parameters, so a bare name is redirected too: sqlite3_free passed as a
// destructor yields the loaded library's function pointer.
#define sqlite3_free KESTRIN_SQLITE_REDIRECT(sqlite3_free)
#define sqlite3_interrupt KESTRIN_SQLITE_REDIRECT(sqlite3_interrupt)
#define sqlite3_limit KESTRIN_SQLITE_REDIRECT(sqlite3_limit)
#define sqlite3_open_v2 KESTRIN_SQLITE_REDIRECT(sqlite3_open_v2)
#define sqlite3_prepare_v2 KESTRIN_SQLITE_REDIRECT(sqlite3_prepare_v2)
#define sqlite3_progress_handler KESTRIN_SQLITE_REDIRECT(sqlite3_progress_handler)
#define sqlite3_result_blob KESTRIN_SQLITE_REDIRECT(sqlite3_result_blob)
#define sqlite3_result_double KESTRIN_SQLITE_REDIRECT(sqlite3_result_double)
#define sqlite3_result_error KESTRIN_SQLITE_REDIRECT(sqlite3_result_error)
#define sqlite3_result_int KESTRIN_SQLITE_REDIRECT(sqlite3_result_int)
#define sqlite3_result_int64 KESTRIN_SQLITE_REDIRECT(sqlite3_result_int64)
#define sqlite3_result_null KESTRIN_SQLITE_REDIRECT(sqlite3_result_null)
#define sqlite3_result_text KESTRIN_SQLITE_REDIRECT(sqlite3_result_text)
#define sqlite3_result_value KESTRIN_SQLITE_REDIRECT(sqlite3_result_value)
#define sqlite3_result_zeroblob KESTRIN_SQLITE_REDIRECT(sqlite3_result_zeroblob)
#define sqlite3_sql KESTRIN_SQLITE_REDIRECT(sqlite3_sql)
#define sqlite3_step KESTRIN_SQLITE_REDIRECT(sqlite3_step)
#define sqlite3_aggregate_context KESTRIN_SQLITE_REDIRECT(sqlite3_aggregate_context)
#define sqlite3_value_dup KESTRIN_SQLITE_REDIRECT(sqlite3_value_dup)
#define sqlite3_value_free KESTRIN_SQLITE_REDIRECT(sqlite3_value_free)
#define sqlite3_user_data KESTRIN_SQLITE_REDIRECT(sqlite3_user_data)
#define sqlite3_value_blob KESTRIN_SQLITE_REDIRECT(sqlite3_value_blob)
#define sqlite3_value_bytes KESTRIN_SQLITE_REDIRECT(sqlite3_value_bytes)
#define sqlite3_value_double KESTRIN_SQLITE_REDIRECT(sqlite3_value_double)
#define sqlite3_value_int KESTRIN_SQLITE_REDIRECT(sqlite3_value_int)
#define sqlite3_value_int64 KESTRIN_SQLITE_REDIRECT(sqlite3_value_int64)
#define sqlite3_value_text KESTRIN_SQLITE_REDIRECT(sqlite3_value_text)
#define sqlite3_value_type KESTRIN_SQLITE_REDIRECT(sqlite3_value_type)
#define sqlite3_column_value KESTRIN_SQLITE_REDIRECT(sqlite3_column_value)
#define sqlite3_db_handle KESTRIN_SQLITE_REDIRECT(sqlite3_db_handle)
#define sqlite3_db_mutex KESTRIN_SQLITE_REDIRECT(sqlite3_db_mutex)
// Every call looks the table up anew, yet pairs such as enter and leave, or sqlite3_value_dup and
// sqlite3_value_free, reach the same library, since LoadSqlite returns early once the pointer is
// set.
#define sqlite3_mutex_enter KESTRIN_SQLITE_REDIRECT(sqlite3_mutex_enter)
#define sqlite3_mutex_leave KESTRIN_SQLITE_REDIRECT(sqlite3_mutex_leave)
#define sqlite3_reset KESTRIN_SQLITE_REDIRECT(sqlite3_reset)
#define sqlite3_stmt_busy KESTRIN_SQLITE_REDIRECT(sqlite3_stmt_busy)
#endif
