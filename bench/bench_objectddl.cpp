// An object's DDL: a package of 20,000 lines through a hidden program window (against its
// source read by a query), 500 index scripts (against their two dictionary queries each), the
// server's DBMS_METADATA of a 200-column table on the stand-in (against its columns read by a
// query), and two 10 MB texts written for the compare program (against cp copying them).

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UFrmDBMS_metadata.h"
#include "core/UObjectsOperations.h"
#include "core/UObjectsOperations_Merge.h"
#include "core/UPreferences.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/standin/StandinServer.h"

namespace {

void Exec(const QString& sql) { DM->OraSessionMain->ExecSQL(sql); }

// Appends every field of every row with nothing between them. The peers use only the length of the
// result, so reading each value is the work that counts and the text need not be split again.
// Names and values are given in matching order.
QString QueryText(const QString& sql, const QStringList& names, const QVariantList& values)
{
    dac::TOraQuery q;
    q.SetSession(DM->OraSessionMain);
    q.SetSQL(sql);
    UDM::SetQueryParams(&q, names, values);
    q.Open();
    QString text;
    for (q.First(); !q.Eof(); q.Next())
        for (int i = 0; i < q.Fields().Count(); ++i) text += q.Fields()[i]->AsString();
    return text;
}

// ---- a package of 20,000 lines

void MakePackage()
{
    // Made once per process, as the result is kept in a static local.
    static bool made = [] {
        bench::SharedSQLWindow();
        QString spec = QStringLiteral("create or replace package bench_big as\n");
        QString body = QStringLiteral("create or replace package body bench_big as\n");
        for (int i = 0; i < 5000; ++i) {
            // Both %1 markers are filled by the one arg call. Each pass adds two lines to the
            // specification and four to the body, so 5,000 passes give the body its 20,000 lines,
            // besides its first and last.
            spec += QStringLiteral("  procedure p%1;\n  -- line %1\n").arg(i);
            body += QStringLiteral("  procedure p%1 is\n  begin\n    null;\n  end;\n").arg(i);
        }
        // The specification is created first, as the body implements the procedures it declares.
        Exec(spec + QStringLiteral("end;"));
        Exec(body + QStringLiteral("end;"));
        return true;
    }();
    (void)made;
}

const bench::TRegister rPackage(
    "object DDL: a package of 20,000 lines by GetDDLForObj, a hidden program window (vs its source read by a query)",
    [] { bench::Keep(UObjectsOperations::GetDDLForObj(igPackage, DM->User, QStringLiteral("BENCH_BIG"), QString()).size()); },
    [] {
        // There is no condition on the type, so specification and body are both read. Sorting by
        // type puts PACKAGE before PACKAGE BODY, and the line number keeps each source in order.
        bench::Keep(QueryText(QStringLiteral("select text from sys.all_source where owner = :o and name = :n order by type, line"),
                              {QStringLiteral("o"), QStringLiteral("n")}, {DM->User, QStringLiteral("BENCH_BIG")})
                        .size());
    },
    [] { MakePackage(); });

// ---- 500 index scripts

constexpr int kIndexes = 500;

// Creates 50 tables of ten columns with one index on each column, which makes the 500. An index is
// named by its table and column: bench_ix_23_7 is on column c7 of bench_ix_23.
void MakeIndexes()
{
    static bool made = [] {
        bench::SharedSQLWindow();
        for (int t = 0; t < kIndexes / 10; ++t) {
            QStringList columns;
            for (int c = 0; c < 10; ++c) columns << QStringLiteral("c%1 number").arg(c);
            Exec(QStringLiteral("create table bench_ix_%1 (%2)").arg(t).arg(columns.join(QStringLiteral(", "))));
            for (int c = 0; c < 10; ++c) Exec(QStringLiteral("create index bench_ix_%1_%2 on bench_ix_%1 (c%2)").arg(t).arg(c));
        }
        return true;
    }();
    (void)made;
}

const bench::TRegister rIndexes(
    "object DDL: 500 index scripts to the clipboard (vs their two dictionary queries each)",
    [] {
        auto server = dac::standin::TStandinServer::Find(bench::SQLWindowServerName());
        // The server's statement count is taken before the loop and subtracted at the end, so the
        // note tells how many statements the 500 scripts took.
        const int before = int(server->Statements().size());
        QString text;
        for (int i = 0; i < kIndexes; ++i)
            text += UObjectsOperations::GetIndexScript(DM->User, QStringLiteral("BENCH_IX_%1_%2").arg(i / 10).arg(i % 10), QString());
        QGuiApplication::clipboard()->setText(text);
        bench::ReportNote(QStringLiteral("%1 statements for %2 indexes").arg(int(server->Statements().size()) - before).arg(kIndexes));
    },
    [] {
        qsizetype chars = 0;
        for (int i = 0; i < kIndexes; ++i) {
            const QString name = QStringLiteral("BENCH_IX_%1_%2").arg(i / 10).arg(i % 10);
            // The peer uses the program's own query texts. The &DBLink placeholder must be
            // replaced before the text is run; nothing is put in its place, so the query reads the
            // local dictionary.
            chars += QueryText(DM->TS->TextsCollection()->GetText(QStringLiteral("GetUserIndexColumns")).replace(QStringLiteral("&DBLink"), QString()),
                               {QStringLiteral("n")}, {name})
                         .size();
            chars += QueryText(DM->TS->TextsCollection()->GetText(QStringLiteral("GetUserIndexInfo")), {QStringLiteral("n")}, {name}).size();
        }
        bench::Keep(chars);
    },
    [] { MakeIndexes(); });

// ---- DBMS_METADATA of a 200-column table

const bench::TRegister rMetadata(
    "object DDL: DBMS_METADATA of a 200-column table on the stand-in (vs its columns read by a query)",
    [] { bench::Keep(UFrmDBMS_metadata::Get_DBMS_Metadata_DDL(QStringLiteral("table"), DM->User, QStringLiteral("BENCH_WIDE")).size()); },
    [] {
        bench::Keep(QueryText(QStringLiteral("select column_name, data_type, data_length, data_precision, data_scale, nullable, data_default"
                                             " from sys.all_tab_columns where owner = :o and table_name = :n order by column_id"),
                              {QStringLiteral("o"), QStringLiteral("n")}, {DM->User, QStringLiteral("BENCH_WIDE")})
                        .size());
    },
    [] {
        static bool made = [] {
            bench::SharedSQLWindow();
            QStringList columns;
            // The lengths run from 10 for column_0 to 209 for column_199, so no two columns have
            // the same definition.
            for (int c = 0; c < 200; ++c) columns << QStringLiteral("column_%1 varchar2(%2)").arg(c).arg(10 + c);
            Exec(QStringLiteral("create table bench_wide (%1)").arg(columns.join(QStringLiteral(", "))));
            return true;
        }();
        (void)made;
    });

// ---- two 10 MB texts for the compare program

QString Text10MB(QChar mark)
{
    QString line = QStringLiteral("select column_a, column_b, column_c from some_table where id = 12345; -- ");
    line += mark;
    line += u'\n';
    QString text;
    // The loop can pass the limit by less than one line, so reserving one line more avoids any
    // reallocation. A line has 75 characters: 139,811 of them make 10,485,825, which is 65 over.
    // All are ASCII, so the UTF-8 files have as many bytes.
    text.reserve(10 * 1024 * 1024 + line.size());
    while (text.size() < 10 * 1024 * 1024) text += line;
    return text;
}

// Built in the setup and kept here, so that making the texts does not count in the measured call.
QString GTextA, GTextB;

const bench::TRegister rCompare(
    "compare: two 10 MB texts written for the compare program (a program that ends at once; vs cp copying both)",
    [] {
        QString merged;
        bench::Keep(UObjectsOperations::ShowMergeWindow(QStringLiteral("PACKAGE"), QStringLiteral("A"), QStringLiteral("P"),
                                                        QStringLiteral("PACKAGE"), QStringLiteral("A"), QStringLiteral("P"), GTextA,
                                                        GTextA, GTextB, true, merged));
    },
    [] {
        // The copies go to names of their own, so the two sources stay unchanged if the peer runs
        // again.
        bench::RunPeer(QStringLiteral("cp"), {bench::TempPath("compare_a.sql"), bench::TempPath("compare_a2.sql")});
        bench::RunPeer(QStringLiteral("cp"), {bench::TempPath("compare_b.sql"), bench::TempPath("compare_b2.sql")});
    },
    [] {
        bench::SharedSQLWindow();
        // The command named true exits at once with success, so the figure holds the writing of
        // the texts and the start of a program, not a comparison.
        Prefs().Set(Pref::EFileCompareProgram, QStringLiteral("true"));
        GTextA = Text10MB(u'a');
        GTextB = Text10MB(u'b');
        // Writes the peer's sources with the same content as the two texts in memory, so both
        // sides handle equal data. Each file is closed when f goes out of scope at the end of its
        // pass.
        for (const auto& [name, mark] : {std::pair{"compare_a.sql", u'a'}, std::pair{"compare_b.sql", u'b'}}) {
            QFile f(bench::TempPath(name));
            if (f.open(QIODevice::WriteOnly)) f.write(Text10MB(QChar(mark)).toUtf8());
        }
    },
    [] {
        Prefs().Set(Pref::EFileCompareProgram, QString());
        // Each text takes about 20 MB in memory, at two bytes per character, and is released here
        // so that later figures do not run with it.
        GTextA.clear();
        GTextB.clear();
    });

} // namespace
