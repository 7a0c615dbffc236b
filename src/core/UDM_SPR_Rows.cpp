// The fixed vocabulary of the reference lists: keywords, templates, dictionary
// names, data types and SQL functions, as the code assistant offers them.

#include "core/UDM_SPR.h"
#include "core/UDM_SyntKeywords.h"
#include "platform/data/MemTableEh.h"

#include <QSet>

namespace {

// The conditional-compilation words, after the keywords and in this order.
const char* const kConditionalWords[] = {
    "$IF", "$THEN", "$ELSE", "$ELSIF", "$END", "$ERROR", "$$PLSQL_LINE", "$$PLSQL_UNIT", "$$PLSQL_UNIT_OWNER",
    "$$PLSQL_UNIT_TYPE", "$$PLSQL_WARNINGS", "$$PLSQL_CODE_TYPE", "$$PLSQL_OPTIMIZE_LEVEL", "$$PLSQL_CCFLAGS",
    "$$PLSCOPE_SETTINGS", "$$NLS_LENGTH_SEMANTICS"};

// Names are kept in lower case and alphabetical order by hand: FillMemoryTables copies them to
// MT_DataTypes as they stand, without the sorting that the keywords get. This list is separate
// from UDM::SyntDataTypes(), which decides what is taken out of the keywords, so a type added here
// alone may still be listed as a keyword too. An entry may hold a space, as "long raw" does.
const char* const kDataTypes[] = {
    "bfile", "binary_double", "binary_float", "binary_integer", "blob", "boolean", "byte", "char", "character", "clob",
    "date", "dec", "decimal", "double", "exception", "float", "int", "integer", "interval", "long", "long raw", "mlslabel",
    "natural", "naturaln", "nchar", "nclob", "number", "numeric", "nvarchar2", "pls_integer", "positive", "positiven",
    "precision", "raw", "real", "rowid", "signtype", "smallint", "string", "timestamp", "uritype", "urowid", "varchar",
    "varchar2", "varray", "xmltype"};

// Name and comment (the argument list and what it gives); empty where nothing is said.
const char* const kSQLFunctions[][2] = {
    {"abs", "(n) Absolute value of number"}, {"acos", "(n) Arc cosine of n"},
    {"add_months", "(date,num_months) Returns date + num_months"}, {"ascii", "(char) Code of the first character"},
    {"asciistr", "(char) ASCII form of a string"}, {"asin", "(n) Arc sine of n"}, {"atan", "(n) Arc tangent of n"},
    {"atan2", "(n, m) Arc tangent of n and m"}, {"avg", "([DISTINCT] n) Average value"},
    {"bfilename", "(directory, filename) Locator of a file"}, {"bin_to_num", "(bit, ...) Number of a bit vector"},
    {"bitand", "(n, m) Bitwise AND"}, {"cast", "(expr AS type) Converts to a type"}, {"ceil", "(n) Smallest integer >= n"},
    {"chartorowid", "(char) Converts to ROWID"}, {"chr", "(n) Character of a code"},
    {"coalesce", "(expr, ...) First non-null expression"}, {"compose", "(char) Unicode composed form"},
    {"concat", "(char1, char2) Concatenates"}, {"convert", "(char, dest_set[, source_set]) Converts a character set"},
    {"corr", "(expr1, expr2) Coefficient of correlation"}, {"cos", "(n) Cosine of n"}, {"cosh", "(n) Hyperbolic cosine of n"},
    {"count", "(* | [DISTINCT] expr) Number of rows"}, {"covar_pop", "(expr1, expr2) Population covariance"},
    {"covar_samp", "(expr1, expr2) Sample covariance"}, {"cume_dist", ""}, {"current_date", "Current date of the session"},
    {"current_timestamp", "([precision]) Current timestamp of the session"}, {"dbtimezone", "Time zone of the database"},
    {"decode", "(expr, search, result [, search, result]... [, default])"}, {"decompose", "(char) Unicode decomposed form"},
    {"dense_rank", ""}, {"depth", ""}, {"deref", ""}, {"dump", "(expr[, fmt[, start[, length]]]) Internal representation"},
    {"empty_blob", "() Empty BLOB locator"}, {"empty_clob", "() Empty CLOB locator"}, {"existsnode", ""},
    {"exp", "(n) e raised to n"}, {"extract", "(part FROM datetime) Part of a date or time"}, {"extractvalue", ""},
    {"first", ""}, {"floor", "(n) Largest integer <= n"}, {"from_tz", "(timestamp, zone) Timestamp with time zone"},
    {"greatest", "(expr, ...) Greatest value"}, {"group_id", ""}, {"grouping", ""}, {"grouping_id", ""},
    {"hextoraw", "(char) Converts hexadecimal to RAW"}, {"initcap", "(char) First letter of each word upper-cased"},
    {"instr", "(string, substring[, position[, occurrence]]) Position of a substring"}, {"last", ""},
    {"last_day", "(date) Last day of the month"}, {"least", "(expr, ...) Least value"}, {"length", "(char) Length of a string"},
    {"ln", "(n) Natural logarithm"}, {"localtimestamp", "([precision]) Current local timestamp"},
    {"log", "(m, n) Logarithm base m of n"}, {"lower", "(char) Lower case"},
    {"lpad", "(char, n[,PadChar]) Left Pad char with n spaces [or PadChars]"}, {"ltrim", "(char[, set]) Left trim"},
    {"make_ref", ""}, {"max", "([DISTINCT] expr) Maximum value"}, {"min", "([DISTINCT] expr) Minimum value"},
    {"mod", "(m, n) Remainder of m divided by n"}, {"months_between", "(date1, date2) Months between two dates"},
    {"new_time", "(date, zone1, zone2) Date in another zone"}, {"next_day", "(date, char) Next named weekday"},
    {"nls_charset_decl_len", ""}, {"nls_charset_id", ""}, {"nls_charset_name", ""}, {"nls_initcap", ""}, {"nls_lower", ""},
    {"nls_upper", ""}, {"nlssort", ""}, {"nullif", "(expr1, expr2) Null when equal, else expr1"},
    {"numtodsinterval", "(n, unit) Day to second interval"}, {"numtoyminterval", "(n, unit) Year to month interval"},
    {"nvl", "(expr1, expr2) expr2 when expr1 is null"}, {"nvl2", "(expr1, expr2, expr3) expr2 when expr1 is not null, else expr3"},
    {"path", ""}, {"percent_rank", ""}, {"percentile_cont", ""}, {"percentile_disc", ""}, {"power", "(m, n) m raised to n"},
    {"rank", ""}, {"rawtohex", "(raw) Hexadecimal text of a RAW"}, {"rawtonhex", ""}, {"ref", ""}, {"reftohex", ""},
    {"regr_avgx", ""}, {"regr_avgy", ""}, {"regr_count", ""}, {"regr_intercept", ""}, {"regr_r2", ""}, {"regr_slope", ""},
    {"regr_sxx", ""}, {"regr_sxy", ""}, {"regr_syy", ""}, {"round", "(n[, places]) Rounded number or date"},
    {"rowidtochar", "(rowid) Text of a ROWID"}, {"rowidtonchar", ""}, {"rpad", "(char, n[,PadChar]) Right Pad char with n spaces [or PadChars]"},
    {"rtrim", "(char[, set]) Right trim"}, {"sessiontimezone", "Time zone of the session"}, {"sign", "(n) Sign of n"},
    {"sin", "(n) Sine of n"}, {"sinh", "(n) Hyperbolic sine of n"}, {"soundex", "(char) Phonetic form"},
    {"sqrt", "(n) Square root"}, {"stddev", "([DISTINCT] expr) Standard deviation"}, {"stddev_pop", ""}, {"stddev_samp", ""},
    {"substr", "(char, position[, length]) Part of a string"}, {"sum", "([DISTINCT] expr) Sum of values"},
    {"sys_connect_by_path", "(column, char) Path of a hierarchical row"}, {"sys_context", "(namespace, parameter) Context value"},
    {"sys_dburigen", ""}, {"sys_extract_utc", "(timestamp) UTC time"}, {"sys_guid", "() Globally unique identifier"},
    {"sys_typeid", ""}, {"sys_xmlagg", ""}, {"sys_xmlgen", ""}, {"sysdate", "Current date and time of the server"},
    {"systimestamp", "Current timestamp of the server"}, {"tan", "(n) Tangent of n"}, {"tanh", "(n) Hyperbolic tangent of n"},
    {"to_binary_double", ""}, {"to_binary_float", ""}, {"to_char", "(expr[, fmt[, nls]]) Converts to text"},
    {"to_clob", "(char) Converts to CLOB"}, {"to_date", "(char[, fmt[, nls]]) Converts to a date"},
    {"to_dsinterval", "(char) Day to second interval"}, {"to_lob", "(long) Converts a LONG to a LOB"},
    {"to_multi_byte", ""}, {"to_nchar", "(expr[, fmt[, nls]]) Converts to national text"}, {"to_nclob", ""},
    {"to_number", "(char[, fmt[, nls]]) Converts to a number"}, {"to_single_byte", ""},
    {"to_timestamp", "(char[, fmt[, nls]]) Converts to a timestamp"}, {"to_timestamp_tz", ""},
    {"to_yminterval", "(char) Year to month interval"}, {"translate", "(char, from, to) Replaces characters"},
    {"treat", ""}, {"trim", "([LEADING|TRAILING|BOTH [char] FROM] source) Trims"}, {"trunc", "(n[, places]) Truncated number or date"},
    {"tz_offset", "(zone) Offset of a time zone"}, {"uid", "Number of the session's user"}, {"unistr", "(char) Unicode text of escapes"},
    {"updatexml", ""}, {"upper", "(char) Upper case"}, {"user", "Name of the session's user"},
    {"userenv", "(parameter) Information of the session"}, {"using", ""}, {"value", ""}, {"var_pop", ""}, {"var_samp", ""},
    {"variance", "([DISTINCT] expr) Variance"}, {"vsize", "(expr) Bytes of the internal representation"},
    {"width_bucket", "(expr, min, max, n) Bucket of a value"}, {"xmlagg", ""}, {"xmlcolattval", ""}, {"xmlconcat", ""},
    {"xmlforest", ""}, {"xmlsequence", ""}, {"xmltransform", ""}};

// Name and template ("[#]" where the caret goes; lines joined with CR LF).
const char* const kTemplates[][2] = {
    {"begin ... end;", "begin\r\n  [#]\r\nend;"},
    {"select * from ...", "select\r\n  *\r\nfrom\r\n  [#]"},
    {"insert into ... values", "insert into [#]\r\n ()\r\nvalues\r\n ();"},
    {"declare ... begin ... end", "declare\r\n  [#]\r\nbegin\r\n  \r\nend;"},
    {"update ... set ... where", "update [#]\r\nset\r\n  \r\nwhere\r\n  \r\n"},
    {"delete ... where", "delete from [#]\r\nwhere\r\n\r\n"},
    {"open ... fetch ... close", "open [#];\r\nfetch  into ;\r\nclose ;"},
    {"open ... loop ... fetch", "open [#];\r\nloop\r\n  fetch  into ;\r\n  exit when %notfound;\r\n\r\nend loop;\r\nclose ;"},
    {"loop ... end loop", "loop\r\n  [#]\r\n  exit when ;\r\nend loop;"},
    {"if ... end if", "if [#] then\r\n  \r\nend if;\r\n"},
    {"if ... else ... end if", "if [#] then\r\n  \r\nelse\r\n  \r\nend if;\r\n"},
    {"case ... (sql)", "case [#]\r\n  when  then \r\n  when  then \r\n  else\r\nend"},
    {"case ... (pl/sql)", "case [#]\r\n  when  then \r\n  when  then \r\n  else\r\nend case;\r\n"},
    {"while ...", "while [#] loop\r\n  \r\nend loop;"},
    {"for ...", "for [#] in  loop\r\n  \r\nend loop;"}};

// The dictionary objects the program's texts and the stand-in know, by kind.
const char* const kDictionaryViews[] = {
    "all_arguments", "all_clusters", "all_col_comments", "all_cons_columns", "all_constraints", "all_db_links",
    "all_dependencies", "all_directories", "all_errors", "all_ind_columns", "all_ind_expressions", "all_indexes",
    "all_jobs", "all_mview_logs", "all_mviews", "all_object_tables", "all_objects", "all_probe_objects", "all_procedures",
    "all_queue_tables", "all_refresh", "all_scheduler_chain_rules", "all_scheduler_chain_steps", "all_scheduler_chains",
    "all_scheduler_groups", "all_scheduler_job_classes", "all_scheduler_jobs", "all_scheduler_programs",
    "all_scheduler_schedules", "all_scheduler_window_groups", "all_scheduler_windows", "all_sequences", "all_snapshots",
    "all_source", "all_synonyms", "all_tab_cols", "all_tab_columns", "all_tab_comments", "all_tab_partitions",
    "all_tab_privs", "all_tables", "all_triggers", "all_users", "all_views", "dba_arguments", "dba_col_comments",
    "dba_cons_columns", "dba_constraints", "dba_db_links", "dba_dependencies", "dba_directories", "dba_errors",
    "dba_hist_active_sess_history", "dba_ind_columns", "dba_indexes", "dba_jobs", "dba_mviews", "dba_objects",
    "dba_procedures", "dba_profiles", "dba_recyclebin", "dba_role_privs", "dba_roles", "dba_sequences", "dba_source",
    "dba_synonyms", "dba_sys_privs", "dba_tab_columns", "dba_tab_comments", "dba_tab_privs", "dba_tables",
    "dba_tablespaces", "dba_triggers", "dba_ts_quotas", "dba_users", "dba_views", "global_name", "nls_database_parameters",
    "nls_session_parameters", "product_component_version", "public_dependency", "session_roles", "system_privilege_map",
    "user_arguments", "user_col_comments", "user_cons_columns", "user_constraints", "user_db_links", "user_dependencies",
    "user_errors", "user_ind_columns", "user_ind_expressions", "user_indexes", "user_jobs", "user_mviews", "user_objects",
    "user_procedures", "user_recyclebin", "user_role_privs", "user_scheduler_chain_rules", "user_scheduler_chain_steps",
    "user_scheduler_chains", "user_scheduler_groups", "user_scheduler_jobs", "user_scheduler_programs",
    "user_scheduler_schedules", "user_sequences", "user_source", "user_synonyms",
    "user_sys_privs", "user_tab_cols", "user_tab_columns", "user_tab_comments", "user_tables", "user_tablespaces",
    "user_triggers", "user_ts_quotas", "user_users", "user_views", "v$database", "v$instance", "v$nls_parameters",
    "v$session", "v$session_longops", "v$session_wait", "v$version"};
// The kind of an object is not stored with its name. It comes from the loop that reads the array,
// so moving a name to another array changes the kind shown for it, and a name put in two arrays
// gives two rows.
const char* const kDictionaryPackages[] = {
    "dbms_alert", "dbms_application_info", "dbms_aqadm", "dbms_debug", "dbms_errlog", "dbms_job", "dbms_lob",
    "dbms_metadata", "dbms_output", "dbms_pipe", "dbms_profiler", "dbms_scheduler", "dbms_session", "dbms_sql",
    "dbms_stats", "dbms_system", "dbms_transaction", "dbms_utility", "dbms_workload_repository", "dbms_xplan", "htp",
    "standard", "utl_file", "utl_raw"};
// "xmltype" is also in kDataTypes and so reaches two tables, once as a data type and once as a
// dictionary object. "dbms_debug_vc2coll" belongs here in spite of its prefix, because it is a
// collection type and not a package.
const char* const kDictionaryTypes[] = {"anydata", "dbms_debug_vc2coll", "xmltype"};

} // namespace

// Fills five in-memory tables from the arrays above and from the analyzer's word lists. Rows are
// only appended and nothing is cleared first, so a second call on filled tables would add every
// row again. AppendRecord takes its values by position: their order has to follow the fields of
// each table, and a field with nothing to say gets a null QVariant to hold its place.
void TDM_SPR::FillMemoryTables()
{
    // Keywords: the analyzer's reserved words less its data types, lower-cased and sorted.
    QSet<QString> types;
    // Both sides of the later comparison are lower-cased, so the case used in either word list
    // does not matter: a type written "NUMBER" takes out a reserved word written "Number". The set
    // makes each lookup a hash probe instead of a walk through the whole type list.
    for (const QString& t : UDM::SyntDataTypes()) types.insert(t.toLower());
    // The words are gathered in a list before anything is appended, because sorting and removing
    // duplicates need all of them at once and the table takes rows in their final order.
    QStringList words;
    // Two groups are left out. Data types have a table of their own, and words that start with "$"
    // come from kConditionalWords further down. Without the second test, a "$if" among the
    // reserved words would be listed here in lower case and then again as "$IF".
    for (const QString& w : UDM::SyntReservedWords())
        if (!types.contains(w.toLower()) && !w.startsWith(u'$')) words << w.toLower();
    // Sorting compares character codes. As the words are already in lower case, this gives plain
    // alphabetical order, except that digits and "_" come before letters. Sorting the original
    // spelling would put all upper-case words ahead of the lower-case ones.
    words.sort();
    // Lower-casing can make two entries equal: "BEGIN" and "Begin" both become "begin". The first
    // of them stays and the order is kept, so this has to come after the lower-casing but would
    // work before the sort as well.
    words.removeDuplicates();
    // The second value is null because keywords carry no comment text.
    for (const QString& w : words) MT_Keywords->AppendRecord({w, QVariant()});
    // These go in after the sorted words and are not sorted with them. "$" has a lower code than
    // any letter, so a common sort would move them to the top and break the order of the array, in
    // which "$IF", "$THEN" and "$ELSE" follow each other as they do in code. They also keep their
    // upper case.
    for (const char* w : kConditionalWords) MT_Keywords->AppendRecord({QString::fromLatin1(w), QVariant()});
    // The name is the first value and the template text the fifth, with the kind and two nulls
    // between them. The text is stored with its "[#]" mark and CR LF breaks untouched, so whoever
    // inserts a template must take out the mark and place the caret. For "loop ... end loop" the
    // mark stands on the second line, indented by two spaces.
    for (const auto& t : kTemplates)
        MT_Template->AppendRecord({QString::fromLatin1(t[0]), QStringLiteral("Template"), QVariant(), QVariant(), QString::fromLatin1(t[1])});
    // Views, packages, types and the one table share MT_DataDictionaryViews, and only the second
    // value tells them apart: "v$session" is stored with "view", "dbms_output" with "package". The
    // rows stay in the order of these statements, so the groups follow one another and are not
    // merged alphabetically.
    for (const char* v : kDictionaryViews) MT_DataDictionaryViews->AppendRecord({QString::fromLatin1(v), QStringLiteral("view")});
    // The kind is plain text, so code that filters on it has to use exactly this lower-case
    // spelling.
    for (const char* p : kDictionaryPackages) MT_DataDictionaryViews->AppendRecord({QString::fromLatin1(p), QStringLiteral("package")});
    for (const char* t : kDictionaryTypes) MT_DataDictionaryViews->AppendRecord({QString::fromLatin1(t), QStringLiteral("type")});
    // "dual" is the only entry of kind "table", so it is written out here instead of having an
    // array of its own.
    MT_DataDictionaryViews->AppendRecord({QStringLiteral("dual"), QStringLiteral("table")});
    // Only the name is given. The second value stays null, as it does for the keywords.
    for (const char* t : kDataTypes) MT_DataTypes->AppendRecord({QString::fromLatin1(t), QVariant()});
    // The test on f[1][0] looks at the first character of the comment. An empty comment, as for
    // "cume_dist", is stored as null and not as an empty string, while "abs" gets its text "(n)
    // Absolute value of number". The test reads through the pointer, so each row of kSQLFunctions
    // needs both strings: a row with a name alone would hold a null pointer there.
    for (const auto& f : kSQLFunctions)
        MT_SQLFunctions->AppendRecord({QString::fromLatin1(f[0]), QStringLiteral("Function"),
                                        f[1][0] ? QVariant(QString::fromLatin1(f[1])) : QVariant()});
    // Appending moves the current record, so each table is put back on its first row for readers
    // that start from the current one. A further table filled in this method has to be added to
    // this list as well.
    for (db::TMemTableEh* t : {MT_Keywords, MT_Template, MT_DataDictionaryViews, MT_DataTypes, MT_SQLFunctions}) t->First();
}
