// The grids' dialogs on small grids and tables of the tests' own: finding a column,
// the parent-value drop-down, the auto-refresh delays and the visible columns.

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/UPreferences.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_SearchPanel.h"
#include "platform/rtl/IniFiles.h"
#include "sqlwindows/UFrmConfigRefreshGridDataSet.h"
#include "sqlwindows/UFrmDropDownFromGrid.h"
#include "framework/UFrmFindColumn.h"
#include "framework/UFrmVisibleColumns.h"
#include "support/ScriptedUI.h"

namespace {

TEST(FindColumn, EnterSearchesWithTheTypedTextAndEscapeCancels)
{
    testsupport::TScriptedUI ui;
    for (const bool enter : {true, false}) {
        TFrmFindColumn frm;
        for (const char* n : {"EMPNO", "ENAME", "HIREDATE", "DEPTNO"}) frm.AddColumn(QString::fromLatin1(n));
        int filtered = -1;
        ui.OnDialog([&](QDialog* d) {
            auto* cb = d->findChild<QComboBox*>(QStringLiteral("CBColumns"));
            EXPECT_EQ(cb->count(), 4);
            QTest::keyClicks(cb->lineEdit(), QStringLiteral("no"));
            filtered = cb->completer()->completionCount();
            QTest::keyClick(cb->lineEdit(), enter ? Qt::Key_Return : Qt::Key_Escape);
            if (!enter && d->isVisible()) QTest::keyClick(cb->lineEdit(), Qt::Key_Escape);
        });
        const int result = vcl::UI().ExecDialog(&frm);
        EXPECT_EQ(result, enter ? int(vcl::mrOk) : int(QDialog::Rejected));
        EXPECT_EQ(frm.CBColumns->currentText(), QStringLiteral("no"));
        EXPECT_EQ(filtered, 2);   // EMPNO and DEPTNO hold "no"
    }
}

// A parent table: a NUMBER key, a long description, a column of nulls only and a BLOB.
struct TParents {
    db::TMemTableEh Table;
    TParents()
    {
        Table.FieldDefs().Add(QStringLiteral("ID"), db::ftOraNumber);
        Table.FieldDefs().Add(QStringLiteral("DESCR"), db::ftString, 1000);
        Table.FieldDefs().Add(QStringLiteral("NOTHING"), db::ftString, 10);
        Table.FieldDefs().Add(QStringLiteral("PIC"), db::ftBlob);
        Table.CreateDataSet();
        Table.AppendRecord({QStringLiteral("10"), QString(1000, u'w'), QVariant(), QByteArray("x")});
        Table.AppendRecord({QStringLiteral("20"), QStringLiteral("twenty"), QVariant(), QVariant()});
        Table.AppendRecord({QStringLiteral("30"), QStringLiteral("thirty"), QVariant(), QVariant()});
    }
};

TEST(DropDownFromGrid, ShowsTheFilledScalarColumnsNarrowedAndWritesTheChosenKey)
{
    TParents parents;
    db::TMemTableEh child;
    child.FieldDefs().Add(QStringLiteral("DEPT"), db::ftOraNumber);
    child.CreateDataSet();
    child.AppendRecord({QVariant()});

    TFrmDropDownFromGrid dd;
    dd.LoadDataSet(&parents.Table);
    dd.KeyField = child.FieldByName(QStringLiteral("DEPT"));
    dd.KeyFieldNameOnDS = QStringLiteral("ID");
    EXPECT_EQ(dd.MT_DS_DD->RecordCount(), 3);
    grid::TDBGridEh* g = dd.DBGridEhDropDown;
    QStringList shown;
    for (const auto& c : g->Columns())
        if (c->Visible()) shown << c->FieldName();
    EXPECT_EQ(shown, (QStringList{"ID", "DESCR"}));
    EXPECT_LE(g->FieldColumns(QStringLiteral("DESCR"))->Width(), 300);

    // An empty key, then a key not listed, stand on the first row; a listed key on its own.
    dd.CustomDropDownFormEhInitForm();
    EXPECT_EQ(dd.MT_DS_DD->RecNo(), 1);
    child.Edit();
    child.FieldByName(QStringLiteral("DEPT"))->SetAsString(QStringLiteral("99"));
    child.Post();
    dd.MT_DS_DD->Last();
    dd.CustomDropDownFormEhInitForm();
    EXPECT_EQ(dd.MT_DS_DD->RecNo(), 1);
    child.Edit();
    child.FieldByName(QStringLiteral("DEPT"))->SetAsString(QStringLiteral("20"));
    child.Post();
    dd.CustomDropDownFormEhInitForm();
    EXPECT_EQ(dd.MT_DS_DD->RecNo(), 2);

    // Enter in the list writes the current row's key and closes it.
    dd.DropDown(QPoint(0, 0));
    dd.MT_DS_DD->Last();
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(child.State(), db::dsEdit);
    EXPECT_EQ(child.FieldByName(QStringLiteral("DEPT"))->AsString(), QStringLiteral("30"));
    EXPECT_FALSE(dd.isVisible());
    child.Cancel();
    dd.DropDown(QPoint(0, 0));
    QTest::keyClick(g, Qt::Key_Escape);
    EXPECT_FALSE(dd.isVisible());
    EXPECT_EQ(child.FieldByName(QStringLiteral("DEPT"))->AsString(), QStringLiteral("20"));
}

TEST(ConfigRefreshGridDataSet, DefaultRestoresTheListAndOkWritesTheKeyAlone)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prefs.ini"));
    {
        rtl::TIniFile ini(file);
        ini.WriteString(QStringLiteral("Other"), QStringLiteral("Key"), QStringLiteral("kept"));
        ini.UpdateFile();
    }
    UPreferences::SetFileNameOverride(&file);
    testsupport::TScriptedUI ui;
    struct TCase { const char* Typed; bool Default; bool Ok; const char* Stored; };
    const TCase cases[] = {
        {"7, x, 9", false, false, ""},
        {"7, x, 9", false, true, "7, x, 9"},
        {"3", true, true, "1, 2, 3, 5, 10, 15, 20, 30, 45, 60"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        TFrmConfigRefreshGridDataSet frm;
        frm.ERefreshDelays->setText(QStringLiteral("1"));
        ui.OnDialog([&](QDialog*) {
            frm.ERefreshDelays->setText(QString::fromLatin1(c.Typed));
            if (c.Default) emit frm.LabelSetDefault->linkActivated(QStringLiteral("#"));
            (c.Ok ? frm.BOk : frm.BCancel)->click();
        });
        EXPECT_EQ(vcl::UI().ExecDialog(&frm), c.Ok ? int(vcl::mrOk) : int(QDialog::Rejected));
        const rtl::TIniFile ini(file);
        EXPECT_EQ(ini.ReadString(QStringLiteral("ConfigRefreshGridDataSet"), QStringLiteral("RefreshDelays"), QString()),
                  QString::fromLatin1(c.Stored));
        EXPECT_EQ(ini.ReadString(QStringLiteral("Other"), QStringLiteral("Key"), QString()), QStringLiteral("kept"));
    }
    UPreferences::SetFileNameOverride(nullptr);
}

// A grid of its own with columns captioned as given, all shown.
struct TGrid {
    db::TMemTableEh Table;
    db::TDataSource Source;
    grid::TDBGridEh Grid;
    explicit TGrid(const QStringList& captions)
    {
        for (int i = 0; i < captions.size(); ++i) Table.FieldDefs().Add(QStringLiteral("F%1").arg(i), db::ftString, 10);
        Table.CreateDataSet();
        Source.SetDataSet(&Table);
        Grid.SetDataSource(&Source);
        for (int i = 0; i < captions.size(); ++i) Grid.Columns()[i]->Title().SetCaption(captions[i]);
    }
    QString Shown() const
    {
        QString s;
        for (const auto& c : Grid.Columns()) s += c->Visible() ? u'1' : u'0';
        return s;
    }
};

TEST(VisibleColumns, RowsSortedByNameChooseAllAndOkAppliesEveryRowEvenFiltered)
{
    testsupport::TScriptedUI ui;
    TGrid g({"b", "a", "c", "a"});
    g.Grid.Columns()[2]->SetVisible(false);
    QStringList names;
    ui.OnDialog([&](QDialog* d) {
        auto* frm = static_cast<TFrmVisibleColumns*>(d);
        db::TMemTableEh* t = frm->MT_VisColumns;
        for (int r = 0; r < t->ViewRowCount(); ++r) names << t->RowText(r, t->FieldByName(QStringLiteral("Name")));
        frm->CBChooseAll->click();   // all ticked
        frm->CBChooseAll->click();   // all cleared
        // The first "a" row (column 1) ticked again, then the list filtered to "b".
        t->First();
        t->Edit();
        t->FieldByName(QStringLiteral("Vis"))->SetAsBoolean(true);
        t->Post();
        frm->DBGridEhVisColumns->SearchPanel().SetSearchText(QStringLiteral("b"));
        EXPECT_EQ(t->ViewRowCount(), 1);
        frm->btnOK->click();
    });
    EXPECT_TRUE(UFrmVisibleColumns::ShowSelectVisibleColumnsDlg(&g.Grid));
    EXPECT_EQ(names, (QStringList{"a", "a", "b", "c"}));
    EXPECT_EQ(g.Shown(), QStringLiteral("0100"));

    ui.OnDialog([](QDialog* d) {
        static_cast<TFrmVisibleColumns*>(d)->CBChooseAll->click();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_FALSE(UFrmVisibleColumns::ShowSelectVisibleColumnsDlg(&g.Grid));
    EXPECT_EQ(g.Shown(), QStringLiteral("0100"));
}

} // namespace
