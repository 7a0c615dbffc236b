// What a word names, asked of the server in one block: its name resolution under
// each context, then a role, an index, a constraint, a private synonym and a user;
// a package member returning a collection and a materialized view are told apart.

#include "core/UDM.h"

#include "core/UDM_SPR.h"
#include "core/UFunc_Names.h"
#include "platform/dac/OraAccess.h"

namespace {

// Codes of its own: 92 synonym, 93 materialized view, 94 index, 95 constraint, 96 role,
// 97 package member, 98 package function returning a collection, 99 user.
const char* const kWhatTheWordBlock = R"(declare
  n number;
  s varchar2(200);
begin
  for i in 1 .. 8 loop
    begin
      :t := null;
      sys.dbms_utility.name_resolve(:q, i, :o, :p, :p2, :l, :t, n);
    exception
      when others then
        :t := null;
    end;
    exit when :t is not null;
  end loop;
  if :t is null then
    begin
      select role into :p from sys.session_roles where role = :q;
      :t := 96;
    exception
      when others then
        begin
          select table_name into :p from sys.all_indexes where owner = :u2 and index_name = :q2;
          :t := 94;
        exception
          when others then
            begin
              select table_name, constraint_type into :p, :p2 from sys.all_constraints
              where owner = :u2 and constraint_name = :q2;
              :t := 95;
            exception
              when no_data_found then
                begin
                  select 92 into :t from sys.all_synonyms where owner = :u2 and synonym_name = :q2;
                exception
                  when others then
                    begin
                      select 99 into :t from sys.all_users where username = :u;
                    exception
                      when others then
                        :t := null;
                    end;
                end;
              when others then
                null;
            end;
        end;
    end;
  elsif :t = 9 and :p2 is not null then
    select min(position || data_type) into s from sys.all_arguments
    where owner = :o and package_name = :p and object_name = :p2 and position in (0, 1);
    if s = '0TABLE' then
      :t := 98;
    elsif s is not null then
      :t := 97;
    end if;
  elsif :t = 2 then
    begin
      select 93 into :t from sys.all_mviews where owner = :o and mview_name = :p;
    exception
      when others then
        :t := 2;
    end;
  end if;
end;)";

} // namespace

namespace UDM {

void InitWhatTheWord(dac::TOraSQL* sql)
{
    sql->SetSQL(QString::fromLatin1(kWhatTheWordBlock));
    // Names of up to 128 characters; the name asked and the link up to 4000.
    const struct { const char* Name; db::TParamType Dir; int Size; } params[] = {
        {"t", db::ptOutput, 0}, {"q", db::ptInput, 4000}, {"o", db::ptOutput, 128}, {"p", db::ptOutput, 128},
        {"p2", db::ptOutput, 128}, {"l", db::ptOutput, 4000}, {"u2", db::ptInput, 128}, {"q2", db::ptInput, 128},
        {"u", db::ptInput, 128}};
    for (const auto& p : params) {
        dac::TOraParam* param = sql->ParamByName(QString::fromLatin1(p.Name));
        param->SetDataType(p.Size ? db::ftString : db::ftFloat);
        param->SetParamType(p.Dir);
        if (p.Size) param->SetSize(p.Size);
    }
}

} // namespace UDM

void TDM::OraSQLWhatTheWordSetParams(QString& AName, QString& AMember)
{
    AName = UFunc::AnsiUpperCaseForObjNameCharByChar(AName.trimmed());
    AMember.clear();
    QString q2, u, u2;
    const int dot = AName.indexOf(u'.');
    if (dot < 0) {
        q2 = UFunc::DeleteKavichki(AName);
        u = AName;
        u2 = User;
    } else {
        const QString first = AName.left(dot);
        const QString rest = AName.mid(dot + 1);
        q2 = UFunc::DeleteKavichki(rest);
        u = first.toUpper();
        u2 = UFunc::DeleteKavichki(first.toUpper());
        const int second = rest.indexOf(u'.');
        const bool isUser = DM_SPR && DM_SPR->UsersList.contains(UFunc::DeleteKavichki(first));
        if (!isUser) {
            AMember = second < 0 ? rest : rest.left(second);
            AName = first;
        } else if (second >= 0) {
            AMember = rest.mid(second + 1);
            AName = UFunc::DeleteKavichki(first) == User ? rest.left(second) : AName.left(dot + 1 + second);
        }
    }
    dac::TOraSQL* s = OraSQLWhatTheWord;
    for (const char* out : {"t", "o", "p", "p2"}) s->ParamByName(QString::fromLatin1(out))->Clear();
    s->ParamByName(QStringLiteral("q"))->SetAsString(AName);
    s->ParamByName(QStringLiteral("q2"))->SetAsString(q2);
    s->ParamByName(QStringLiteral("u"))->SetAsString(u);
    s->ParamByName(QStringLiteral("u2"))->SetAsString(u2);
}
