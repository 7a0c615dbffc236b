/*
 * Holds the first half of a catalogue of Oracle dictionary queries and loads the whole catalogue,
 * both halves, into a text store. Each entry pairs a name with an SQL text, written as a raw
 * string so that line breaks and backslashes stand as typed. FillTexts empties the store's
 * collection, then walks the two constant tables in order and turns each pair into one item. The
 * tables are only read and hold no state. The SQL is not run here: its macros and bind parameters
 * are still open when the texts reach the store.
 */
#include "core/UDM_Texts.h"

#include "core/TextsStore.h"
#include "core/UDM_TextsTable.h"

// Rules for these texts: they are minimised before use, so no "--" comment may
// follow code on a line, no quoted text may hold comment marks or the other
// kind of quote, and no quoted text may span lines. Placeholders: ":name" is a
// parameter the caller binds, "&name" a macro the caller replaces (empty, or a
// condition that begins with "and" where a text has "where 1=1").

namespace UDM_Texts {

// The macros are plain text joins, so the place of each one decides what its value must look like.
// "all_source&DBLink" needs an empty value or one that brings its own "@". "where &owner name =
// :n" needs an empty value or a condition that ends with "and", the reverse of "&o" behind "1=1".
// "&owner__table_name" in KeysColumns may not be empty, because "and" follows it directly, and its
// columns need the prefix c or cc, since both views have owner and table_name. In GetErrors2 a
// "&t1" of 'PACKAGE' gives t = 1 for the specification's errors and 2 for the other type's.
const TNamedText kTextsPart1[] = {
{"GetViewText", R"(select
  text,
  type_text,
  oid_text
from
  sys.all_views
where
  owner = :o
  and view_name = :n)"},

{"GetSourceText", R"(select
  text
from
  sys.all_source&DBLink
where
  type = :t
  and owner = :o
  and name = :n
order by line)"},

{"GetTriggerText", R"(select
  description,
  when_clause,
  trigger_body
from
  sys.all_triggers
where
  owner = :o
  and trigger_name = :n)"},

{"GetErrors", R"(select attribute, line, position, text
from  sys.&view_errors
where &owner name = :n and type = :t
order by sequence)"},

{"GetColumnsForAutoSubstitution", R"(select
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
  c.owner = :o
  and c.table_name = :n
  and cc.owner(+) = c.owner
  and cc.table_name(+) = c.table_name
  and cc.column_name(+) = c.column_name
order by c.column_name)"},

{"GetObjectsForUser", R"(select
  o.object_name,
  o.object_type,
  c.comments
from
  sys.all_objects o,
  sys.all_tab_comments c
where
  o.owner = :o
  and o.object_type in (&uo)
  and o.object_name not like 'BIN$%'
  and (o.object_name not like 'SYS\_%' escape '\')
  and c.owner(+) = o.owner
  and c.table_name(+) = o.object_name
  and c.table_type(+) = o.object_type
order by 1)"},

{"GetKeyColumns", R"(select
  column_name
from
  sys.all_cons_columns
where
  owner = :o
  and table_name = :t
  and constraint_name = :c
order by position)"},

{"GetIndexColumns", R"(select
  c.index_owner,
  c.index_name,
  c.column_name,
  e.column_expression,
  c.descend
from
  sys.all_ind_columns&DBLink c,
  sys.all_ind_expressions&DBLink e
where
  c.index_owner = :o
  and c.index_name = :n
  and e.index_owner(+) = c.index_owner
  and e.index_name(+) = c.index_name
  and e.column_position(+) = c.column_position
order by c.column_position)"},

{"GetConstraintsList", R"(select
  owner,
  constraint_name,
  table_name,
  status,
  constraint_type
from
  sys.all_constraints&DBLink
where
  constraint_type in ('P', 'U', 'R', 'C')
  and constraint_name not like 'BIN$%'
  &o
  &t
order by owner, constraint_name)"},

{"GetDBLinks", R"(select
  owner,
  db_link
from
  sys.all_db_links&DBLink
where
  1=1
  &o
order by 1, 2)"},

{"GetRecyclebinTables_User", R"(select
  original_name,
  object_name
from
  sys.user_recyclebin
where
  type = 'TABLE')"},

{"GetRoles", R"(select
  role
from
  sys.dba_roles
order by role)"},

{"GetUsersList", R"(select
  username,
  account_status
from
  sys.dba_users&DBLink
union all
select
  'PUBLIC',
  null
from dual
order by 1)"},

{"GetProfiles", R"(select distinct
  profile
from
  sys.dba_profiles&DBLink
order by profile)"},

{"GetDirectoriesList", R"(select
  *
from
  sys.all_directories&DBLink
order by directory_name)"},

{"GetDebugType", R"(select
  object_type
from
  sys.all_objects
where
  owner = :o
  and object_name = :n
  and object_type in ('PROCEDURE', 'FUNCTION', 'PACKAGE BODY', 'TYPE BODY'))"},

{"GetMatViewText", R"(select
  s.query,
  s.type,
  s.refresh_method,
  s.refresh_mode,
  s.updatable,
  s.start_with,
  nvl2(s.refresh_group, to_char(s.next), r.interval) next,
  m.build_mode,
  m.rewrite_enabled,
  m.fast_refreshable,
  m.refresh_method mview_refresh_method,
  r.refgroup,
  r.job
from
  sys.all_snapshots s,
  sys.all_mviews m,
  sys.all_refresh r
where
  s.owner = :o
  and s.name = :n
  and m.owner = s.owner
  and m.mview_name = s.name
  and r.refgroup(+) = s.refresh_group)"},

{"GetUsersList2", R"(select
  username
from
  sys.all_users&DBLink
union all
select
  'PUBLIC'
from dual
order by 1)"},

{"GetFuncsFromPac", R"(select
  object_name,
  in_out,
  data_type,
  data_length,
  data_precision,
  data_scale,
  char_used,
  char_length
from
  sys.all_arguments
where
  owner = :o
  and package_name = :n
  and data_level = 0
  and position = 1
order by object_name)"},

{"GetSourceText2", R"(select
  text,
  type
from
  sys.all_source&DBLink
where
  type in (&macro_types)
  and owner = :o
  and name = :n
order by line)"},

{"GetIndexesList", R"(select
  owner,
  index_name,
  table_owner,
  table_name,
  status
from
  sys.all_indexes&DBLink
where
  1=1
  &o
order by 1, 2)"},

{"GetObjectsForSynonym", R"(select
  object_name
from
  sys.all_objects
where
  owner = :o
  and object_type in ('TABLE', 'VIEW', 'MATERIALIZED VIEW', 'SEQUENCE', 'FUNCTION',
                      'PROCEDURE', 'PACKAGE', 'TYPE', 'JAVA CLASS')
  and object_name not like 'BIN$%'
order by object_name)"},

{"GetRecyclebinTables_DBA", R"(select
  original_name,
  object_name,
  owner
from
  sys.dba_recyclebin
where
  type = 'TABLE'
  &o
order by 1)"},

{"GetQueueTablesList", R"(select
  owner,
  queue_table
from
  sys.all_queue_tables
where
  1=1
  &o
order by decode(owner, user, 0, 1), owner, queue_table)"},

{"GetReferences", R"(select distinct
  d.referenced_owner,
  d.referenced_name,
  d.referenced_type,
  o.status
from
  sys.all_dependencies&DBLink d,
  sys.all_objects&DBLink o
where
  d.owner = :o
  and d.name = :n
  and d.type in (&t)
  and d.referenced_type in ('TABLE', 'VIEW', 'PROCEDURE', 'FUNCTION', 'PACKAGE', 'PACKAGE BODY',
                            'TYPE', 'TYPE BODY', 'SEQUENCE', 'TRIGGER', 'SYNONYM', 'CLUSTER',
                            'LIBRARY', 'JAVA SOURCE', 'MATERIALIZED VIEW', 'QUEUE')
  and o.owner = d.referenced_owner
  and o.object_name = d.referenced_name
  and o.object_type = d.referenced_type
order by 3, 1, 2)"},

{"GetSynonymsForObject", R"(select
  owner,
  synonym_name
from
  all_synonyms&DBLink
where
  table_owner = :o
  and table_name = :n
order by decode(owner, user, 0, 1), owner, synonym_name)"},

{"GetColumnsForObject", R"(select
  column_name,
  data_type,
  data_precision,
  data_scale,
  data_length,
  char_col_decl_length,
  char_used,
  char_length
from
  sys.all_tab_columns&DBLink
where
  owner = :o
  and table_name = :n
order by column_name)"},

{"GetTriggersForObject", R"(select
  t.owner,
  t.trigger_name,
  t.status,
  o.status e
from
  sys.all_triggers&DBLink t,
  sys.all_objects&DBLink o
where
  t.table_owner = :o
  and t.table_name = :n
  and o.owner = t.owner
  and o.object_name = t.trigger_name
  and o.object_type = 'TRIGGER'
order by t.owner, t.trigger_name)"},

{"GrantedToUsers", R"(select distinct
  p.grantee
from
  sys.all_tab_privs&DBLink p
where
  p.table_schema = :o
  and p.table_name = :n
  and (p.grantee = 'PUBLIC'
       or exists (select 1 from sys.all_users&DBLink u where u.username = p.grantee))
order by 1)"},

{"GrantedToRoles", R"(select distinct
  p.grantee
from
  sys.all_tab_privs&DBLink p
where
  p.table_schema = :o
  and p.table_name = :n
  and p.grantee <> 'PUBLIC'
  and not exists (select 1 from sys.all_users&DBLink u where u.username = p.grantee)
order by 1)"},

{"KeysForObject", R"(select
  constraint_name,
  status
from
  sys.all_constraints&DBLink
where
  owner = :o
  and table_name = :n
  and constraint_type = :t
order by constraint_name)"},

{"ReferencedBy", R"(select distinct
  d.owner,
  d.name,
  d.type,
  o.status
from
  sys.all_dependencies&DBLink d,
  sys.all_objects&DBLink o
where
  d.referenced_owner = :o
  and d.referenced_name = :n
  and d.referenced_type = :t
  and o.owner = d.owner
  and o.object_name = d.name
  and o.object_type = d.type
order by d.type, d.owner, d.name)"},

{"IndexesForObject", R"(select
  owner,
  index_name
from
  sys.all_indexes&DBLink
where
  table_owner = :o
  and table_name = :n
order by owner, index_name)"},

{"TablesForTablespace", R"(select
  owner,
  table_name
from
  sys.all_tables&DBLink t
where
  (tablespace_name = :n and table_name not like 'BIN$%')
  or exists (select 1 from sys.all_tab_partitions&DBLink p
             where p.tablespace_name = :n
               and p.table_owner = t.owner
               and p.table_name = t.table_name)
order by decode(owner, user, 0, 1), owner, table_name)"},

{"IndexesForTablespace", R"(select
  owner,
  index_name
from
  sys.all_indexes&DBLink
where
  tablespace_name = :n
order by decode(owner, user, 0, 1), owner, index_name)"},

{"ClustersForTablespace", R"(select
  owner,
  cluster_name
from
  sys.all_clusters&DBLink
where
  tablespace_name = :n
order by decode(owner, user, 0, 1), owner, cluster_name)"},

{"KeysColumns", R"(select
  cc.column_name,
  cc.owner,
  cc.table_name,
  c.constraint_type
from
  sys.all_constraints c,
  sys.all_cons_columns cc
where
  &owner__table_name
  and c.constraint_type in ('P', 'U')
  and cc.owner = c.owner
  and cc.constraint_name = c.constraint_name
order by cc.position)"},

{"UsersFilterWhere", R"(username not in(
-- Admin Accounts
'ANONYMOUS', 'CTXSYS', 'DBSNMP', 'EXFSYS', 'LBACSYS', 'MDSYS', 'MGMT_VIEW', 'OLAPSYS', 'OWBSYS',
'ORDPLUGINS', 'ORDSYS', 'OUTLN', 'SI_INFORMTN_SCHEMA', 'SYSMAN', 'SYSTEM', 'SYS', 'WK_TEST',
'WKSYS', 'WKPROXY', 'WMSYS', 'XDB', 'TSMSYS',
-- Non-Admin Accounts
'APEX_PUBLIC_USER', 'DIP', 'FLOWS_30000', 'FLOWS_FILES', 'MDDATA', 'ORACLE_OCM',
'SPATIAL_CSW_ADMIN_USR', 'SPATIAL_WFS_ADMIN_USR', 'XS$NULL', 'ORDDATA',
-- Sample Schema Accounts
'BI', 'HR', 'OE', 'PM', 'IX', 'SH', 'APEX_030200', 'APPQOSSYS', 'DVSYS', 'OWBSYS_AUDIT'
))"},

{"UsersFilterOrderBy", R"(username)"},

{"UserPrivsDBA", R"(select privilege, owner, table_name, grantable from sys.dba_tab_privs where grantee = :n
union all
select privilege, admin_option, null, 'S' from sys.dba_sys_privs where grantee = :n
union all
select granted_role, admin_option, default_role, 'R' from sys.dba_role_privs where grantee = :n
union all
select tablespace_name, to_char(max_bytes), null, 'Q' from sys.dba_ts_quotas where username = :n
order by 1)"},

{"UserPrivsALL", R"(select privilege, table_schema owner, table_name, grantable from sys.all_tab_privs where grantee = :n
union all
select privilege, admin_option, null, 'S' from sys.user_sys_privs where username = :n
union all
select granted_role, admin_option, default_role, 'R' from sys.user_role_privs where username = :n
union all
select tablespace_name, to_char(max_bytes), null, 'Q' from sys.user_ts_quotas where max_bytes <> 0 and :n = user
order by 1)"},

{"ForeignKeyReferences", R"(select
  c.owner,
  c.constraint_name,
  c.table_name,
  c.status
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

{"GetErrors2", R"(select decode(type, &t1, 1, 2) t, attribute, line, position, text
from  sys.&view_errors
where &owner name = :n and type in (&t1, &t2)
order by sequence)"},

{"GetSourceText3", R"(select
  line,
  text
from
  sys.all_source&DBLink
where
  type in (:t1, :t2)
  and owner = :o
  and name = :n
order by type, line)"},

{"RolePrivsDBA", R"(select privilege, owner, table_name, grantable from sys.dba_tab_privs where grantee = :n
union all
select privilege, admin_option, null, 'S' from sys.dba_sys_privs where grantee = :n
union all
select granted_role, admin_option, default_role, 'R' from sys.dba_role_privs where grantee = :n
order by 1)"},

{"RolePrivsALL", R"(select privilege, table_schema owner, table_name, grantable from sys.all_tab_privs where grantee = :n
union all
select privilege, admin_option, null, 'S' from sys.user_sys_privs where username = :n
union all
select granted_role, admin_option, default_role, 'R' from sys.user_role_privs where username = :n
order by 1)"},
};
// Worked out from the initializer at compile time, so a new entry is counted without further
// edits; with the present 46 entries it gives 46. The division works only on the array itself, not
// on a pointer to it.
const std::size_t kTextsPart1Count = sizeof(kTextsPart1) / sizeof(kTextsPart1[0]);

// Rebuilds the collection from the start on each call, so changes made to the stored items before
// the call are lost. The first table fills positions 0 to 45 and the second goes on from 46 to 94.
void FillTexts(TTextsStoreEh& store)
{
    // The pointer is dereferenced without a test, so the store must already have its collection
    // when this is called.
    TTextsStoreItemsEh& items = *store.TextsCollection();
    // Has to come before the adding: otherwise a second call would append the same names again
    // behind the first set.
    items.Clear();
    // An array passed here decays to a pointer and loses its length, which is why the count
    // travels with it. The collection is captured by reference, which is enough because the lambda
    // is used only inside this function.
    auto add = [&items](const TNamedText* texts, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            TTextsStoreItemEh* item = items.Add();
            // Latin-1 turns each byte into one character, so names and texts must stay within that
            // set; a character saved as two UTF-8 bytes would arrive as two wrong ones.
            item->SetName(QString::fromLatin1(texts[i].Name));
            // A raw string holds a bare line feed at each line break, and the stored text gets the
            // pair CR LF instead: "select\n  text" grows by one character. The replacement does
            // not look for an existing CR, so a text that already held CR LF would end up with CR
            // CR LF.
            item->Data = QString::fromLatin1(texts[i].Text).replace(u'\n', QStringLiteral("\r\n"));
        }
    };
    // The order of these two calls fixes the order of the items, with the first table's entries in
    // front.
    add(kTextsPart1, kTextsPart1Count);
    add(kTextsPart2, kTextsPart2Count);
}

} // namespace UDM_Texts
