// Program-unit files and the new-unit wizard: a package file of 2 x 50,000 lines loaded into
// and saved from a program window (against a SQL window loading and saving the same bytes),
// and the trigger wizard shown with 20,000 tables in the user's list (against a dialog whose
// combo box gets the same 20,000 names).

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QVBoxLayout>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "core/UDM.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/TextEncoding.h"
#include "plsql/UFrmProcWindow.h"
#include "plsql/UFrmProgramUnitTemplateWizard.h"

namespace {

constexpr int kLines = 50000;
constexpr int kTables = 20000;

const QString& PackageFile()
{
    static const QString file = [] {
        QString s = QStringLiteral("create or replace package big is\r\n");
        for (int i = 1; i <= kLines - 2; ++i) s += QStringLiteral("  v_%1 number := %1;\r\n").arg(i, 5, 10, QLatin1Char('0'));
        s += QStringLiteral("end big;\r\n/\r\n\r\ncreate or replace package body big is\r\n");
        for (int i = 1; i <= (kLines - 2) / 4; ++i)
            s += QStringLiteral("  procedure p_%1 is\r\n  begin\r\n    v_%1 := v_%1 + 1;\r\n  end;\r\n").arg(i, 5, 10, QLatin1Char('0'));
        s += QStringLiteral("end big;\r\n/\r\n");
        const QString path = bench::TempPath("units_big.pck");
        rtl::SaveTextFile(path, s, rtl::TTextEncoding::Utf8);
        return path;
    }();
    return file;
}

TFrmProcWindow*& ProgramWindow()
{
    static TFrmProcWindow* w = nullptr;
    return w;
}

TFrmSQLWindow*& SqlWindow()
{
    static TFrmSQLWindow* w = nullptr;
    return w;
}

void Windows()
{
    bench::SharedSQLWindow();
    if (!ProgramWindow()) ProgramWindow() = new TFrmProcWindow(FrmMain);
    if (!SqlWindow()) SqlWindow() = new TFrmSQLWindow(FrmMain);
    PackageFile();
}

const bench::TRegister rLoad(
    "program unit file: load a package of 2 x 50,000 lines over both tabs (vs the SQL window loading the same file)",
    [] {
        ProgramWindow()->LoadFromFile(PackageFile());
        bench::ReportNote(QStringLiteral("%1 + %2 lines").arg(ProgramWindow()->SynMemo1->LinesCount()).arg(ProgramWindow()->SynMemo2->LinesCount()));
    },
    [] { SqlWindow()->LoadFromFile(PackageFile()); }, Windows);

const bench::TRegister rSave(
    "program unit file: save a package of 2 x 50,000 lines from both tabs (vs the SQL window saving the same bytes)",
    [] { ProgramWindow()->SaveTextToFile(false); },
    [] { SqlWindow()->SaveTextToFile(false); },
    [] {
        Windows();
        ProgramWindow()->LoadFromFile(PackageFile());
        const QString copy = bench::TempPath("units_big_sql.pck");
        QFile::remove(copy);
        QFile::copy(PackageFile(), copy);
        SqlWindow()->LoadFromFile(copy);
    });

QList<QDialog*>& Shown()
{
    static QList<QDialog*> d;
    return d;
}

const bench::TRegister rTrigger(
    "program unit wizard: the trigger's dialog shown with 20,000 tables in the user's list (vs a dialog given the same names)",
    [] {
        auto* d = new TFrmProgramUnitTemplateWizard();
        d->FPUType = igTrigger;
        d->Prepare();
        d->show();
        QCoreApplication::processEvents();
        bench::ReportNote(QStringLiteral("%1 tables listed").arg(d->CBTriggerTableView->count()));
        Shown() << d;
    },
    [] {
        QStringList names;
        names.reserve(kTables);
        for (int i = 0; i < kTables; ++i) names << QStringLiteral("TABLE_%1").arg(i, 5, 10, QLatin1Char('0'));
        auto* d = new QDialog;
        auto* box = new QComboBox(d);
        box->setEditable(true);
        (new QVBoxLayout(d))->addWidget(box);
        box->addItems(names);
        d->show();
        QCoreApplication::processEvents();
        Shown() << d;
    },
    [] {
        bench::SharedSQLWindow();
        db::TMemTableEh* t = DM->MT_CurrentUserObjects;
        t->EmptyTable();
        for (int i = 0; i < kTables; ++i) t->AppendRecord({QStringLiteral("TABLE_%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("TABLE")});
        for (int i = 0; i < kTables; ++i) t->AppendRecord({QStringLiteral("VIEW_%1").arg(i), QStringLiteral("VIEW")});
    },
    [] {
        qDeleteAll(Shown());
        Shown().clear();
        DM->MT_CurrentUserObjects->EmptyTable();
    });

} // namespace
