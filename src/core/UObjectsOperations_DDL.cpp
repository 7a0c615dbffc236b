// The DDL the program writes itself from the dictionary: views and indexes, and the closing of
// a stored unit's text. Kinds with an editor or a program window take theirs from hidden
// windows (the browser's dispatch, browser/UObjectsOperations_DDL.cpp).

#include "core/UObjectsOperations.h"

#include <QScopeGuard>

#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UFunc.h"
#include "core/UPreferenceAppliers.h"
#include "core/UPreferences.h"
#include "platform/dac/OraAccess.h"

namespace UObjectsOperations {

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Works on its own copy and leaves leading blanks alone; a text of blanks becomes empty.
QString TrimRight(QString Text)
{
    qsizetype end = Text.size();
    while (end > 0 && Text.at(end - 1).isSpace()) --end;
    Text.truncate(end);
    return Text;
}

// Writes the text as an SQL string: inner quotes are doubled, so it's becomes 'it''s'.
QString Literal(const QString& Text)
{
    QString t = Text;
    return QLatin1Char('\'') + t.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// A named text on the shared query with its parameters; the rows are read by Read.
template <class F>
void OpenNamed(const QString& Sql, const QStringList& Names, const QVariantList& Values, F Read)
{
    // The query is shared and closes when this function ends, by an exception too. Read must
    // therefore copy the values it needs, and must not call OpenNamed itself, which would close
    // the rows under it.
    dac::TOraQuery* q = DM->QExecSQLCmd;
    q->Close();
    auto close = qScopeGuard([q] { q->Close(); });
    q->SetSession(DM->OraSessionMain);
    q->SetSQL(Sql);
    // Names and Values pair up by position. They are set after the text that declares them.
    UDM::SetQueryParams(q, Names, Values);
    q->Open();
    Read(q);
}

QString Text(const QString& Name) { return DM->TS->TextsCollection()->GetText(Name); }

// A column the query lacks and a null value both give an empty string, so callers test isEmpty()
// and one reader serves texts with different column lists.
QString Field(dac::TOraQuery* q, const char* Name)
{
    db::TField* f = q->FindField(QLatin1String(Name));
    return f && !f->IsNull() ? f->AsString() : QString();
}

} // namespace

// The semicolon is added when the text is not blank, does not end in one and the preference asks
// for it; the "/" line follows in every case. With the preference on ";", "end" gives "end;", then
// "/" on its own line and a blank line.
QString EndScriptText(const QString& Text)
{
    QString s = TrimRight(Text);
    if (!s.isEmpty() && !s.endsWith(QLatin1Char(';')) && UPreferences::EndDDLChar() == QLatin1String(";"))
        s += QLatin1Char(';');
    return s + QStringLiteral("\r\n/\r\n\r\n");
}

// Gives the list in parentheses, as in (ID, NAME), in column order. No connection, a preference of
// 0 or no rows gives an empty string, so the caller can append the result without a test.
QString GetViewFields(const QString& FObjectOwner, const QString& FObjectName, const QString& FObjectDBLink)
{
    if (!DM || !DM->OraSessionMain->Connected() || Prefs().Get(Pref::CBAddFieldsListIntoViewScript) == 0) return QString();
    dac::TOraQuery* q = DM->OraQuery1;
    q->Close();
    auto close = qScopeGuard([q] { q->Close(); });
    // The link is appended straight to the dictionary view's name, so a link that is not empty has
    // to bring its own "@". Owner and name are bound.
    q->SetSQL(QStringLiteral("select column_name from sys.all_tab_columns") + FObjectDBLink
              + QStringLiteral(" where owner=:o and table_name=:n order by column_id"));
    UDM::SetQueryParams(q, {QStringLiteral("o"), QStringLiteral("n")}, {FObjectOwner, FObjectName});
    q->Open();
    QStringList names;
    for (q->First(); !q->Eof(); q->Next()) names << UFunc::AnsiUpperCaseForObjName(q->Fields().Fields(0)->AsString());
    return names.isEmpty() ? QString() : QLatin1Char('(') + names.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Builds the statement in steps: the view's text and object type from the dictionary, then the
// heading, the query and the comment. The link directs the dictionary queries and does not appear
// in the script, whose names are local ones.
QString GetViewScript(const QString& AObjectOwner, const QString& AObjectName, const QString& AObjectDBLink)
{
    const QString name = GetFullVariantObjName(AObjectOwner, AObjectName, QString());
    const QString term = UPreferences::EndDDLChar();
    QString text, typeText, oidText;
    // Through a link the remote user's own view is as foreign as any other.
    const bool own = AObjectDBLink.isEmpty() && DM && AObjectOwner == DM->User;
    // The user's variant takes the name alone and the other takes owner and name. The text, the
    // parameter names and the values must switch together, so all three depend on the same flag.
    QString sql = Text(own ? QStringLiteral("GetViewTextUser") : QStringLiteral("GetViewText"));
    if (!AObjectDBLink.isEmpty()) sql.replace(QStringLiteral("sys.all_views"), QStringLiteral("sys.all_views") + AObjectDBLink);
    const QStringList names = own ? QStringList{QStringLiteral("n")} : QStringList{QStringLiteral("o"), QStringLiteral("n")};
    const QVariantList values = own ? QVariantList{AObjectName} : QVariantList{AObjectOwner, AObjectName};
    OpenNamed(sql, names, values, [&](dac::TOraQuery* q) {
        if (q->Eof()) return;
        text = Field(q, "TEXT");
        typeText = Field(q, "TYPE_TEXT");
        oidText = Field(q, "OID_TEXT");
    });
    QString s = QStringLiteral("CREATE OR REPLACE VIEW ") + name;
    // An object view is defined by its type and object identifier, so it gets these in place of
    // the column list.
    if (!typeText.isEmpty())
        s += QStringLiteral(" OF ") + typeText.trimmed() + QStringLiteral(" WITH OBJECT OID (") + oidText.trimmed() + QLatin1Char(')');
    else
        s += GetViewFields(AObjectOwner, AObjectName, AObjectDBLink);
    // Trimming the text puts the terminator directly behind its last character instead of on a
    // line of its own.
    s += QStringLiteral(" AS") + CRLF + text.trimmed() + term + CRLF;
    QString sqlComment = Text(QStringLiteral("all_tab_comments"));
    // With no link the macro becomes empty and the query reads the local dictionary.
    sqlComment.replace(QStringLiteral("&DBLink"), AObjectDBLink);
    const QString comment = UDM::SelectSQLCommandDM_Safe(sqlComment, {QStringLiteral("o"), QStringLiteral("n")},
                                                         {AObjectOwner, AObjectName});
    // A view's comment is set with "comment on table", as Oracle has no separate form for views.
    // Literal keeps quotes in the comment from ending the string.
    if (!comment.isEmpty())
        s += CRLF + QStringLiteral("-- Add comments to the view") + CRLF + QStringLiteral("comment on table ") + name
             + QStringLiteral(" is ") + Literal(comment) + term + CRLF;
    return s;
}

// Runs two queries one after the other, since both use the shared query of OpenNamed: first the
// columns, then the index's attributes, whose reader puts the finished column list into the
// statement. If either finds nothing, the result is empty.
QString GetIndexScript(const QString& AObjectOwner, const QString& AObjectName, const QString& AObjectDBLink)
{
    Q_UNUSED(AObjectDBLink);
    const bool own = DM && AObjectOwner == DM->User;
    const QStringList names = own ? QStringList{QStringLiteral("n")} : QStringList{QStringLiteral("o"), QStringLiteral("n")};
    const QVariantList values = own ? QVariantList{AObjectName} : QVariantList{AObjectOwner, AObjectName};
    // The local dictionary: the texts' link macros stay empty.
    const auto local = [](QString sql) { return sql.replace(QStringLiteral("&DBLink"), QString()); };
    QStringList columns;
    OpenNamed(local(Text(own ? QStringLiteral("GetUserIndexColumns") : QStringLiteral("GetIndexColumns"))), names, values,
              [&](dac::TOraQuery* q) {
                  for (q->First(); !q->Eof(); q->Next()) {
                      const QString column = Field(q, "COLUMN_NAME");
                      QString c;
                      if (column.startsWith(QLatin1String("SYS_"))) {
                          // The hidden column of an expression: the expression, whose quotes the
                          // server adds around plain names.
                          const QString e = Field(q, "COLUMN_EXPRESSION");
                          // The hidden name stands in when no expression was read.
                          c = UFunc::AnsiUpperCaseForObjName(column);
                          if (!e.isEmpty()) {
                              // Quotes stay only around names that need them.
                              QString out;
                              // The loop has no step of its own; each branch moves i or leaves.
                              // For UPPER("NAME") the first six characters are copied singly, the
                              // quote at 6 finds its partner at 11, the four characters between go
                              // through the name function, and i continues at 12 with the closing
                              // parenthesis.
                              for (qsizetype i = 0; i < e.size();) {
                                  if (e.at(i) == QLatin1Char('"')) {
                                      const qsizetype end = e.indexOf(QLatin1Char('"'), i + 1);
                                      // A quote without a partner: the rest is copied unchanged
                                      // and the scan ends.
                                      if (end < 0) { out += e.mid(i); break; }
                                      out += UFunc::AnsiUpperCaseForObjName(e.mid(i + 1, end - i - 1));
                                      i = end + 1;
                                  } else if (e.at(i) == QLatin1Char('\'')) {
                                      // String constants are copied with their quotes, so a double
                                      // quote inside one is not taken for a name. A doubled quote
                                      // needs no special case: 'it''s' passes as the two
                                      // neighbours 'it' and 's'.
                                      const qsizetype end = e.indexOf(QLatin1Char('\''), i + 1);
                                      if (end < 0) { out += e.mid(i); break; }
                                      out += e.mid(i, end - i + 1);
                                      i = end + 1;
                                  } else {
                                      out += e.at(i++);
                                  }
                              }
                              c = out;
                          }
                      } else {
                          c = UFunc::AnsiUpperCaseForObjName(column);
                      }
                      // Oracle keeps a descending column as an expression under a hidden name, so
                      // the word is added after the expression has been resolved.
                      if (Field(q, "DESCEND") == QLatin1String("DESC")) c += QStringLiteral(" DESC");
                      columns << c;
                  }
              });
    // Without columns there is no statement to write, and the second query is spared.
    if (columns.isEmpty()) return QString();
    QString s;
    OpenNamed(Text(own ? QStringLiteral("GetUserIndexInfo") : QStringLiteral("GetAllIndexInfo")), names, values,
              [&](dac::TOraQuery* q) {
                  if (q->Eof()) return;
                  // A bitmap index cannot be unique, so the order of the two tests loses nothing.
                  const QString kind = Field(q, "INDEX_TYPE") == QLatin1String("BITMAP")   ? QStringLiteral("bitmap ")
                                       : Field(q, "UNIQUENESS") == QLatin1String("UNIQUE") ? QStringLiteral("unique ")
                                                                                           : QString();
                  // The table is qualified with its own owner, because an index may belong to
                  // another schema than its table.
                  s = QStringLiteral("create ") + kind + QStringLiteral("index ")
                      + UFunc::AnsiUpperCaseForObjOwnName(AObjectOwner, Field(q, "INDEX_NAME")) + QStringLiteral(" on ")
                      + GetFullVariantObjName(Field(q, "TABLE_OWNER"), Field(q, "TABLE_NAME"), QString()) + QStringLiteral(" (")
                      + columns.join(QStringLiteral(", ")) + QLatin1Char(')') + CRLF;
                  if (Prefs().Get(Pref::CBIncludeStorageInformationForTableScript) != 0) {
                      // An empty tablespace clause is no valid DDL.
                      if (!Field(q, "TABLESPACE_NAME").isEmpty())
                          s += QStringLiteral("  tablespace ") + Field(q, "TABLESPACE_NAME") + CRLF;
                      // Pairs each clause with the dictionary column that supplies its value; a
                      // null column leaves its clause out.
                      for (const auto& [word, field] : {std::pair{"  pctfree ", "PCT_FREE"}, {"  initrans ", "INI_TRANS"},
                                                        {"  maxtrans ", "MAX_TRANS"}})
                          if (!Field(q, field).isEmpty()) s += QLatin1String(word) + Field(q, field) + CRLF;
                      const QString initial = Field(q, "INITIAL_EXTENT"), next = Field(q, "NEXT_EXTENT"),
                                    minExtents = Field(q, "MIN_EXTENTS"), maxExtents = Field(q, "MAX_EXTENTS");
                      // The block is opened if at least one of the four values exists, so its
                      // parentheses are not left empty.
                      if (!initial.isEmpty() || !next.isEmpty() || !minExtents.isEmpty() || !maxExtents.isEmpty()) {
                          s += QStringLiteral("  storage") + CRLF + QStringLiteral("  (") + CRLF;
                          // The two extent sizes are byte counts and pass through BytesToStr; the
                          // minimum and maximum below are numbers of extents and are written as
                          // read.
                          if (!initial.isEmpty()) s += QStringLiteral("    initial ") + UFunc::BytesToStr(initial.toLongLong()) + CRLF;
                          if (!next.isEmpty()) s += QStringLiteral("    next ") + UFunc::BytesToStr(next.toLongLong()) + CRLF;
                          if (!minExtents.isEmpty()) s += QStringLiteral("    minextents ") + minExtents + CRLF;
                          if (!maxExtents.isEmpty())
                              s += QStringLiteral("    maxextents ")
                                   + (maxExtents == QLatin1String("2147483645") ? QStringLiteral("unlimited") : maxExtents) + CRLF;
                          s += QStringLiteral("  )") + CRLF;
                      }
                  }
                  // Stands outside the storage preference, so it is written in either case.
                  // PREFIX_LENGTH is the number of leading columns compressed.
                  if (Field(q, "COMPRESSION") == QLatin1String("ENABLED")) s += QStringLiteral("  compress ") + Field(q, "PREFIX_LENGTH");
              });
    if (s.isEmpty()) return QString();
    // The clauses end in a line break or possibly a blank; cutting these puts the terminator right
    // behind the last one.
    return TrimRight(s) + UPreferences::EndDDLChar() + CRLF;
}

} // namespace UObjectsOperations
