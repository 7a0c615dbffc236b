/*
 * Supplies the second half of the named SQL texts as constant data, which FillTexts copies into
 * the text store behind the first half. Besides dictionary queries it holds scripts that create
 * objects, a trigger body with its exception filter, and PL/SQL blocks that return DDL or XML
 * through bind parameters. Several queries come in pairs, one on the all_ views with an owner and
 * one on the user_ views without it, and deliver the same columns. Nothing is executed or replaced
 * here; macros and parameters are left for the user of each text.
 */
#include "core/UDM_TextsTable.h"

// Rules for these texts: they are minimised before use, so no "--" comment may
// follow code on a line, no quoted text may hold comment marks or the other
// kind of quote, and no quoted text may span lines. Placeholders: ":name" is a
// parameter the caller binds, "&name" a macro the caller replaces (empty, or a
// condition that begins with "and" where a text has "where 1=1").

namespace UDM_Texts {

// A const array at namespace scope is private to its source file unless an extern declaration
// comes before it. FillTexts reads this table from another source file, so the include above has
// to stay ahead of the definition. Each raw string ends at the first closing parenthesis directly
// followed by a double quote. In SessionInfo the blank between the parenthesis and "Current User"
// therefore matters: without it the C++ literal would end in the middle of the query. Names are
// looked up as written, including the blank in "Create Plan_Table".
const TNamedText kTextsPart2[] = {
{"create_table_ddl_history", R"(create table &owner.ddl_history(
  id number(28),
  object_type varchar2(30),
  owner varchar2(128),
  object_name varchar2(128),
  ddl_type varchar2(30),
  ddl_script clob,
  ddl_date date,
  user_name varchar2(128),
  osuser varchar2(100),
  program varchar2(100),
  comp_name varchar2(256),
  comp_ip varchar2(256)
);

create sequence &trigger_owner.seq_ddl_history;)"},

{"Create_trigger_ddl_history", R"(create or replace trigger &trigger_owner.trg_ddl_history&before_after_name
 &before_after_ddl
 &on_database_schema
declare
  li ora_name_list_t;
  l_n number;
  txt raw(1000);
  txt_blob blob;
  v_ddl clob;

  convert_warn integer;
  dest_offset  integer := 1;
  src_offset   integer := 1;
  lang_context integer := sys.dbms_lob.default_lang_ctx;
  csid         integer := sys.dbms_lob.default_csid;
begin
  &schemas_for_monitoring
  &except_actions

  l_n := ora_sql_txt(li);
  sys.dbms_lob.CreateTemporary(txt_blob, True);
  sys.dbms_lob.Open(txt_blob, sys.dbms_lob.Lob_ReadWrite);
  for i in 1 .. l_n loop
    txt := sys.utl_raw.cast_to_raw(li(i));
    sys.dbms_lob.WriteAppend(txt_blob, sys.utl_raw.Length(txt), txt);
  end loop;

  sys.dbms_lob.CreateTemporary(v_ddl, True);
  sys.dbms_lob.ConvertToClob(v_ddl,
                             txt_blob,
                             sys.dbms_lob.GetLength(txt_blob),
                             dest_offset,
                             src_offset,
                             csid,
                             lang_context,
                             convert_warn);

  sys.dbms_lob.Close(txt_blob);
  sys.dbms_lob.FreeTemporary(txt_blob);

  insert into &trigger_owner.ddl_history(
    id,
    object_type,
    owner,
    object_name,
    ddl_type,
    ddl_script,
    ddl_date,
    user_name,
    osuser,
    program,
    comp_name,
    comp_ip
  )
  values(
    &trigger_owner.seq_ddl_history.nextval,
    ora_dict_obj_type,
    ora_dict_obj_owner,
    ora_dict_obj_name,
    ora_sysevent,
    v_ddl,
    sysdate,
    ora_login_user,
    sys_context('userenv', 'os_user'),
    sys_context('userenv', 'module'),
    sys_context('userenv', 'host'),
    sys_context('userenv', 'ip_address')
  );

  &exceptions
end;)"},

{"ddl_history_trigger_except_actions", R"(if (ora_sysevent = 'GRANT' and substr(ora_dict_obj_name, 1, 4) = 'SYS_')
  or substr(ora_dict_obj_name, 1, 9) = 'ORA_TEMP_'
  or substr(ora_dict_obj_name, 1, 10) = 'SYS_PLSQL_'
  or ora_dict_obj_name in ('DBMS_TABCOMP_TEMP_CMP', 'DBMS_TABCOMP_TEMP_UNCMP')
  or upper(sys_context('userenv', 'module')) in ('DATA PUMP WORKER', 'MMON_SLAVE')
  or (substr(ora_dict_obj_name, 1, 5) = 'DBMS_' and ora_sysevent = 'ALTER')
  or (ora_sysevent in ('CREATE','GRANT') and ora_dict_obj_type in ('TYPE', 'OBJECT PRIVILEGE') and ora_dict_obj_name like 'SYS%==')
  or (ora_sysevent in ('CREATE','ALTER') and ora_dict_obj_type = 'VIEW' and ora_dict_obj_owner = 'SYS' and substr(ora_dict_obj_name, 1, 3) in ('AQ$', 'KU$'))
then
  return;
end if;)"},

{"GetConstraintsForChangeTableType", R"(select
  c.owner,
  c.constraint_name,
  c.table_name,
  c.status,
  c.deferrable,
  c.deferred,
  c.delete_rule,
  r.constraint_name cn
from
  sys.all_constraints&DBLink c,
  sys.all_constraints&DBLink r
where
  r.owner = :o
  and r.table_name = :n
  and r.constraint_type in ('P', 'U')
  and c.constraint_type = 'R'
  and c.r_owner = r.owner
  and c.r_constraint_name = r.constraint_name
order by c.owner, c.constraint_name)"},

{"GetErrors2Ora9", R"(select decode(type, &t1, 1, 2) t, 'error' attribute, line, position, text
from  sys.&view_errors
where &owner name = :n and type in (&t1, &t2)
order by sequence)"},

{"GetErrorsOra9", R"(select 'error' attribute, line, position, text
from  sys.&view_errors
where &owner name = :n and type = :t
order by sequence)"},

{"DBA_Jobs", R"(select
  schema_user,
  job,
  what
from
  sys.dba_jobs
where
  1=1
  &o
order by 1)"},

{"ALL_Jobs", R"(select
  schema_user,
  job,
  what
from
  all_jobs
where
  1=1
  &o
order by 1)"},

{"ALL_Chains", R"(select
  owner,
  chain_name
from
  sys.all_scheduler_chains
where
  1=1
  &o
order by 1, 2)"},

{"ALL_Schedule_Jobs", R"(select
  owner,
  job_name,
  enabled
from
  sys.all_scheduler_jobs
where
  1=1
  &o
order by 1, 2)"},

{"ALL_Schedule_job_classes", R"(select
  job_class_name
from
  sys.all_scheduler_job_classes
order by 1)"},

{"ALL_Schedule_programs", R"(select
  owner,
  program_name
from
  sys.all_scheduler_programs
where
  1=1
  &o
order by 1, 2)"},

{"ALL_Schedule_schedules", R"(select
  owner,
  schedule_name
from
  sys.all_scheduler_schedules
where
  1=1
  &o
order by 1, 2)"},

{"ALL_Scheduler_windows", R"(select
  window_name
from
  sys.all_scheduler_windows
order by 1)"},

{"ALL_Scheduler_groups", R"(select
  owner,
  group_name
from
  sys.all_scheduler_groups
order by 1, 2)"},

{"Trace_File_Path", R"(-- The trace file of the current session: the dump folder, the instance name
-- and the number of the server process that serves the session.
select
  p.value || '\' || lower(t.instance) || '_ORA_' || pr.spid || '.trc' trace_file
from
  v$parameter p,
  v$thread t,
  v$process pr,
  v$session s
where
  p.name = 'user_dump_dest'
  and t.instance = (select instance_name from v$instance)
  and s.audsid = userenv('SESSIONID')
  and pr.addr = s.paddr)"},

{"Default_Trace_File", R"(select
  value
from
  v$diag_info
where
  name = 'Default Trace File')"},

{"Diag_Trace", R"(select
  value
from
  V$DIAG_INFO
where
  name = 'Diag Trace')"},

{"Create Plan_Table", R"(create global temporary table PLAN_TABLE (
  statement_id varchar2(30),
  plan_id number,
  timestamp date,
  remarks varchar2(4000),
  operation varchar2(30),
  options varchar2(255),
  object_node varchar2(128),
  object_owner varchar2(30),
  object_name varchar2(30),
  object_alias varchar2(65),
  object_instance numeric,
  object_type varchar2(30),
  optimizer varchar2(255),
  search_columns number,
  id numeric,
  parent_id numeric,
  depth numeric,
  position numeric,
  cost numeric,
  cardinality numeric,
  bytes numeric,
  other_tag varchar2(255),
  partition_start varchar2(255),
  partition_stop varchar2(255),
  partition_id numeric,
  other long,
  other_xml clob,
  distribution varchar2(30),
  cpu_cost numeric,
  io_cost numeric,
  temp_space numeric,
  access_predicates varchar2(4000),
  filter_predicates varchar2(4000),
  projection varchar2(4000),
  time numeric,
  qblock_name varchar2(30)
) on commit preserve rows)"},

{"GetMatViewTableInfo", R"(select
  tablespace_name, pct_free, pct_used, ini_trans, max_trans, initial_extent, next_extent,
  min_extents, max_extents, pct_increase, logging, cache
from
  sys.all_object_tables
where
  owner = :o
  and table_name = :n
-- the container of an object materialized view is an object table
union all
select
  tablespace_name, pct_free, pct_used, ini_trans, max_trans, initial_extent, next_extent,
  min_extents, max_extents, pct_increase, logging, cache
from
  sys.all_tables
where
  owner = :o
  and table_name = :n)"},

{"GetColumnsForTablesList", R"(select
  c.owner,
  c.table_name,
  c.column_name,
  c.data_type,
  c.data_precision,
  c.data_scale,
  c.data_length,
  c.char_col_decl_length,
  c.char_used,
  c.char_length,
  cc.comments
from
  sys.all_tab_columns c,
  sys.all_col_comments cc
where
  (c.owner, c.table_name) in (&n)
  and cc.owner(+) = c.owner
  and cc.table_name(+) = c.table_name
  and cc.column_name(+) = c.column_name
order by c.column_name)"},

{"DescTable", R"(select
  c.*,
  cc.comments
from
  sys.all_tab_columns c,
  sys.all_col_comments cc
where
  c.owner = :o
  and c.table_name = :n
  and cc.owner(+) = c.owner
  and cc.table_name(+) = c.table_name
  and cc.column_name(+) = c.column_name
order by c.column_id)"},

{"QRefToObjExt", R"(select
  c.owner,
  c.table_name,
  c.owner || '.' || c.table_name id,
  c.owner || '.' || c.table_name pid,
  t.constraint_name,
  t.status,
  t.delete_rule,
  t.r_constraint_name,
  t.validated,
  tb.num_rows
from
  sys.all_constraints t,
  sys.all_constraints c,
  sys.all_tables tb
where
  t.owner = :o
  and t.table_name = :t
  and t.constraint_type = 'R'
  and c.owner(+) = t.r_owner
  and c.constraint_name(+) = t.r_constraint_name
  and tb.owner = c.owner
  and tb.table_name = c.table_name
union all
select
  k.owner,
  k.table_name,
  k.id,
  k.pid,
  k.constraint_name,
  k.status,
  k.delete_rule,
  k.r_constraint_name,
  k.validated,
  k.num_rows
from
  (select
     c.owner,
     c.table_name,
     c.owner || '.' || c.table_name id,
     r.owner || '.' || r.table_name pid,
     r.owner r_owner,
     r.table_name r_table_name,
     c.constraint_name,
     c.status,
     c.delete_rule,
     '-' r_constraint_name,
     c.validated,
     tb.num_rows
   from
     sys.all_constraints r,
     sys.all_constraints c,
     sys.all_tables tb
   where
     r.constraint_type in ('P', 'U')
     and c.r_owner = r.owner
     and c.r_constraint_name = r.constraint_name
     and c.constraint_type = 'R'
     and tb.owner = c.owner
     and tb.table_name = c.table_name) k
start with k.r_owner = :o and k.r_table_name = :t
connect by nocycle prior k.owner = k.r_owner and prior k.table_name = k.r_table_name
order by 1, 2, 3)"},

{"QRefToObj", R"(select
  c.owner,
  c.table_name,
  t.constraint_name,
  t.status,
  t.delete_rule,
  t.r_constraint_name,
  t.validated,
  tb.num_rows
from
  sys.all_constraints t,
  sys.all_constraints c,
  sys.all_tables tb
where
  t.owner = :o
  and t.table_name = :t
  and t.constraint_type = 'R'
  and c.owner(+) = t.r_owner
  and c.constraint_name(+) = t.r_constraint_name
  and tb.owner = c.owner
  and tb.table_name = c.table_name
union all
select
  c.owner,
  c.table_name,
  c.constraint_name,
  c.status,
  c.delete_rule,
  '-',
  c.validated,
  tb.num_rows
from
  sys.all_constraints r,
  sys.all_constraints c,
  sys.all_tables tb
where
  r.owner = :o
  and r.table_name = :t
  and r.constraint_type in ('P', 'U')
  and c.r_constraint_name = r.constraint_name
  and c.r_owner = :o
  and c.constraint_type = 'R'
  and tb.owner = c.owner
  and tb.table_name = c.table_name
order by 1, 2, 3)"},

{"dbms_metadata_DDL", R"(declare
  v_ddl clob;
  procedure add_dependent(p_type varchar2) is
  begin
    dbms_lob.append(v_ddl, dbms_metadata.get_dependent_ddl(p_type, :n, :o));
  exception
    when others then
      null;
  end;
begin
  dbms_metadata.set_transform_param(dbms_metadata.session_transform, 'SQLTERMINATOR', true);
  dbms_metadata.set_transform_param(dbms_metadata.session_transform, 'PRETTY', true);
  v_ddl := dbms_metadata.get_ddl(:t, :n, :o);
  add_dependent('COMMENT');
  add_dependent('INDEX');
  add_dependent('CONSTRAINT');
  add_dependent('OBJECT_GRANT');
  :r := v_ddl;
end;)"},

{"dbms_metadata_XML", R"(begin
  :x := dbms_metadata.get_xml(:t, :n, :o);
end;)"},

{"all_tab_comments", R"(select
  comments
from
  sys.all_tab_comments&DBLink
where
  owner = :o
  and table_name = :n)"},

{"All_synonyms_and_type", R"(select
  o.owner,
  o.object_name,
  o.object_type
from
  sys.all_synonyms s,
  sys.all_objects o
where
  s.owner = :o
  and s.synonym_name = :t
  and s.db_link is null
  and o.owner = s.table_owner
  and o.object_name = s.table_name
  and o.object_type not in ('PACKAGE BODY', 'TYPE BODY'))"},

{"GetColumnsForTablesListUser", R"(select
  &o owner,
  c.table_name,
  c.column_name,
  c.data_type,
  c.data_precision,
  c.data_scale,
  c.data_length,
  c.char_col_decl_length,
  c.char_used,
  c.char_length,
  cc.comments
from
  sys.user_tab_columns c,
  sys.user_col_comments cc
where
  c.table_name in (&n)
  and cc.table_name(+) = c.table_name
  and cc.column_name(+) = c.column_name
order by c.column_name)"},

{"GetSourceTextUser", R"(select
  text
from
  sys.user_source
where
  type = :t
  and name = :n
order by line)"},

{"GetSourceText3User", R"(select
  line,
  text
from
  sys.user_source
where
  type in (:t1, :t2)
  and name = :n
order by type, line)"},

{"FindScheduler", R"(select * from (
  SELECT 'JOB' T, owner, job_name n, COMMENTS, JOB_ACTION p1, EVENT_CONDITION p2 FROM sys.ALL_SCHEDULER_JOBS
  UNION ALL
  SELECT 'CHAIN RULE', owner, rule_name, COMMENTS, CONDITION, ACTION FROM sys.ALL_SCHEDULER_CHAIN_RULES
  UNION ALL
  SELECT 'CHAIN STEP', owner, step_name, '', EVENT_CONDITION, '' FROM sys.ALL_SCHEDULER_CHAIN_STEPS
  UNION ALL
  SELECT 'PROGRAM', owner, program_name, COMMENTS, PROGRAM_ACTION, '' FROM sys.ALL_SCHEDULER_PROGRAMS
  UNION ALL
  SELECT 'SCHEDULE', owner, schedule_name, COMMENTS, EVENT_CONDITION, '' FROM sys.ALL_SCHEDULER_SCHEDULES
  UNION ALL
  SELECT 'CHAIN', owner, chain_name, COMMENTS, '', '' FROM sys.ALL_SCHEDULER_CHAINS
  UNION ALL
  SELECT 'GROUP', owner, group_name, COMMENTS, '', '' FROM sys.ALL_SCHEDULER_GROUPS
  UNION ALL
  SELECT 'JOB CLASS', '~', job_class_name, COMMENTS, '', '' FROM sys.ALL_SCHEDULER_JOB_CLASSES
  UNION ALL
  SELECT 'WINDOW', '~', window_name, COMMENTS, '', '' FROM sys.ALL_SCHEDULER_WINDOWS
  UNION ALL
  SELECT 'WINDOW_GROUP', '~', window_group_name, COMMENTS, '', '' FROM sys.ALL_SCHEDULER_WINDOW_GROUPS
  UNION ALL
  SELECT 'DBMS_JOB', SCHEMA_USER, to_char(JOB), '', WHAT, '' FROM ALL_JOBS
) t
where
  &owner
  &usl)"},

{"GetObjectForCurrentUser", R"(select
  o.object_name,
  o.object_type,
  c.comments
from
  sys.user_objects o,
  user_tab_comments c
where
  o.object_type in (&uo)
  and o.object_name not like 'BIN$%'
  and (o.object_name not like 'SYS\_%' escape '\')
  and o.object_name = c.table_name(+)
  and o.object_type = c.table_type(+)
order by 1)"},

{"GetColumnsForAutoSubstitutionCurrentUser", R"(select
  c.column_name,
  c.data_type,
  c.data_precision,
  c.data_scale,
  c.data_length,
  c.char_col_decl_length,
  c.char_used,
  c.char_length,
  cc.comments
from
  sys.user_tab_columns c,
  sys.user_col_comments cc
where
  c.table_name = :n
  and cc.table_name(+) = c.table_name
  and cc.column_name(+) = c.column_name
order by c.column_name)"},

{"GetTriggerTextUser", R"(select
  description,
  when_clause,
  trigger_body
from
  sys.user_triggers
where
  trigger_name = :n)"},

{"GetViewTextUser", R"(select
  text,
  type_text,
  oid_text
from
  sys.user_views
where
  view_name = :n)"},

{"GetFuncsFromPacUser", R"(select
  object_name,
  in_out,
  data_type,
  data_length,
  data_precision,
  data_scale,
  char_used,
  char_length
from
  sys.user_arguments
where
  package_name = :n
  and data_level = 0
  and position = 1
order by object_name)"},

{"SessionInfo", R"(select
  sys_context('USERENV', 'CURRENT_USER') "Current User",
  sys_context('USERENV', 'CURRENT_SCHEMA') "Current Schema",
  sys_context('USERENV', 'ISDBA') "IsDBA",
  sys_context('USERENV', 'PROXY_USER') "Proxy User",
  sys_context('USERENV', 'SID') "SID",
  sys_context('USERENV', 'SESSIONID') "Session ID",
  sys_context('USERENV', 'AUTHENTICATED_IDENTITY') "Authenticated Identity",
  sys_context('USERENV', 'OS_USER') "OS User",
  sys_context('USERENV', 'HOST') "Host",
  sys_context('USERENV', 'TERMINAL') "Terminal",
  sys_context('USERENV', 'IP_ADDRESS') "IP Address",
  sys_context('USERENV', 'INSTANCE_NAME') "Instance Name",
  sys_context('USERENV', 'MODULE') "Module",
  sys_context('USERENV', 'NLS_CALENDAR') nls_calendar,
  sys_context('USERENV', 'NLS_CURRENCY') nls_currency,
  sys_context('USERENV', 'NLS_DATE_FORMAT') nls_date_format,
  sys_context('USERENV', 'NLS_DATE_LANGUAGE') nls_date_language,
  sys_context('USERENV', 'NLS_SORT') nls_sort,
  sys_context('USERENV', 'NLS_TERRITORY') nls_territory
from dual)"},

{"GetUserIndexInfo", R"(select
  *
from
  user_indexes
where
  index_name = :n)"},

{"GetAllIndexInfo", R"(select
  *
from
  sys.all_indexes
where
  owner = :o
  and index_name = :n)"},

{"GetUserIndexColumns", R"(select
  c.index_name,
  c.column_name,
  e.column_expression,
  c.descend
from
  sys.user_ind_columns&DBLink c,
  sys.user_ind_expressions&DBLink e
where
  c.index_name = :n
  and e.index_name(+) = c.index_name
  and e.column_position(+) = c.column_position
order by c.column_position)"},

{"session_longops", R"(select
  *
from
  v$session_longops
where
  sid = &sid
  and time_remaining > 0)"},

{"session_wait", R"(select
  *
from
  v$session_wait
where
  sid = &sid)"},

{"dba_hist_active_sess_history", R"(select
  nvl(h.event, 'CPU') event,
  count(*) cnt
from
  dba_hist_active_sess_history h,
  v$session s
where
  h.session_id = &sid
  and h.dbid = (select dbid from v$database)
  and s.sid = &sid
  and h.session_serial# = s.serial#
  and h.sql_id = s.sql_id
group by nvl(h.event, 'CPU')
order by 2 desc)"},

{"SessionInfo9", R"(select
  sys_context('USERENV', 'CURRENT_USER') "Current User",
  sys_context('USERENV', 'CURRENT_SCHEMA') "Current Schema",
  sys_context('USERENV', 'ISDBA') "IsDBA",
  sys_context('USERENV', 'PROXY_USER') "Proxy User",
  sys_context('USERENV', 'SESSIONID') "Session ID",
  sys_context('USERENV', 'OS_USER') "OS User",
  sys_context('USERENV', 'HOST') "Host",
  sys_context('USERENV', 'TERMINAL') "Terminal",
  sys_context('USERENV', 'IP_ADDRESS') "IP Address",
  sys_context('USERENV', 'NLS_CALENDAR') nls_calendar,
  sys_context('USERENV', 'NLS_CURRENCY') nls_currency,
  sys_context('USERENV', 'NLS_DATE_FORMAT') nls_date_format,
  sys_context('USERENV', 'NLS_DATE_LANGUAGE') nls_date_language,
  sys_context('USERENV', 'NLS_SORT') nls_sort,
  sys_context('USERENV', 'NLS_TERRITORY') nls_territory
from dual)"},

{"Trace_file_11", R"(select
  p.tracefile
from
  v$process p,
  v$session s
where
  s.sid = sys_context('USERENV', 'SID')
  and p.addr = s.paddr)"},

{"GetMVLogsList", R"(select
  log_owner,
  master,
  log_table
from
  sys.all_mview_logs&DBLink
where
  1=1
  &o)"},

{"GetUniqueIndexes", R"(select
  i.index_name,
  c.column_name
from
  sys.all_indexes i,
  sys.all_ind_columns c
where
  i.table_owner = :o
  and i.table_name = :n
  and i.uniqueness = 'UNIQUE'
  and c.index_owner = i.owner
  and c.index_name = i.index_name
order by i.index_name, c.column_position)"},

{"GetRoleListOfPrivs", R"(select
  'TAB' type,
  owner || '.' || table_name || nvl2(column_name, '.' || column_name, null) object,
  privilege,
  grantable
from role_tab_privs
where role = :n
union all
select 'SYS', null, privilege, admin_option
from role_sys_privs
where role = :n
union all
select 'ROLE', null, granted_role, admin_option
from role_role_privs
where role = :n
order by 1, 3, 2)"},
};
// The count is defined beside the array because the initializer here sets its length; it now gives
// 49. As a compile-time constant it is ready before any dynamic initialization runs, so FillTexts
// can rely on it even if called during program start.
const std::size_t kTextsPart2Count = sizeof(kTextsPart2) / sizeof(kTextsPart2[0]);

} // namespace UDM_Texts
