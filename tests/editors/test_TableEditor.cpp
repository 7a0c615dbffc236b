// The table editor's loading against a named stand-in: a DDL fixture declares a table, and the
// editor's grids and snapshots show exactly what it declared.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UObjectsOperations.h"
#include "editors/UFrmEditorTable.h"
#include "editors/UObjectEditors.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/dac/standin/StandinServer.h"
#include "support/SQLWindowFixture.h"

using dac::standin::TStandinAnswer;

namespace {

class TableEditorTest : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        Saved = UObjectsOperations::Routes();
        UObjectsOperations::Routes().AddIntoRecentObjects = [](TObjectTypeIg, const QString&, const QString&) {};
        TFrmEditorTable::Register();
        for (const char* sql : {
                 "create table parent (id number(10) primary key, code varchar2(20 char))",
                 "create table orders (id number(10,2) not null, \"Mixed\" varchar2(30) default 'x' , qty number "
                 "default null, parent_id number(10), note varchar2(40 char) not null,"
                 " constraint orders_pk primary key (id), constraint orders_uk unique (note, qty),"
                 " constraint orders_fk foreign key (parent_id) references parent (id),"
                 " constraint qty_nn check (\"QTY\" IS NOT NULL), constraint qty_pos check (qty > 0))",
                 "create index orders_qd on orders (qty desc, \"Mixed\")",
                 "create unique index orders_pi on orders (parent_id)",
                 "comment on table orders is 'Customer orders'",
                 "comment on column orders.qty is 'How many'",
             })
            DM->OraSessionMain->ExecSQL(QLatin1String(sql));
        Server->ClearLog();
    }
    void TearDown() override
    {
        UObjectEditors::UnregisterEditorClass(igTable);
        UObjectsOperations::Routes() = Saved;
        TSQLWindowFixture::TearDown();
    }
    TFrmEditorTable* Open(const QString& name, const QString& page = QString(), bool isNew = false)
    {
        auto* e = dynamic_cast<TFrmEditorTable*>(UObjectEditors::OpenObjectEditor(
            igTable, isNew ? QString() : QStringLiteral("SCOTT"), name, QString(), isNew, false, page));
        EXPECT_NE(e, nullptr);
        if (e) {
            EXPECT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
        }
        return e;
    }
    // Every row of the table, the named fields joined by "|".
    static QStringList Rows(db::TMemTableEh* t, const QStringList& fields)
    {
        QStringList out;
        const db::TBookmark at = t->GetBookmark();
        for (t->First(); !t->Eof(); t->Next()) {
            QStringList row;
            for (const QString& f : fields) row << t->FieldByName(f)->AsString();
            out << row.join(u'|');
        }
        if (t->BookmarkValid(at)) t->GotoBookmark(at);
        return out;
    }
    static std::string J(const QStringList& l) { return l.join(u'\n').toStdString(); }
    UObjectsOperations::TRoutes Saved;
};

} // namespace

TEST_F(TableEditorTest, ATableOpensReadOnlyWithItsColumnsAndComments)
{
    TFrmEditorTable* e = Open(QStringLiteral("ORDERS"));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->windowTitle().endsWith(QLatin1String("Edit table ORDERS"))) << e->windowTitle().toStdString();
    EXPECT_EQ(J(Ui.Texts()), "") << J(Server->Statements());
    EXPECT_TRUE(UObjectsOperations::OpensInWindow(igTable));
    EXPECT_EQ(e->PCEditTable->ActivePage(), e->TSColumns);
    EXPECT_FALSE(e->TSExternal->TabVisible());
    EXPECT_TRUE(e->TSStats->TabVisible());
    EXPECT_FALSE(e->TSPartitions->TabVisible());
    EXPECT_EQ(e->CBOwner->currentText(), QStringLiteral("SCOTT"));
    EXPECT_EQ(e->ETableName->text(), QStringLiteral("ORDERS"));
    EXPECT_EQ(e->ETableComment->text(), QStringLiteral("Customer orders"));
    const QStringList fields{QStringLiteral("COLUMN_NAME"), QStringLiteral("Type"), QStringLiteral("NULLABLE"),
                             QStringLiteral("DATA_DEFAULT"), QStringLiteral("COMMENTS"), QStringLiteral("OLD_NAME")};
    const QStringList expected{
        QStringLiteral("ID|NUMBER(10,2)|N|||ID"),
        QStringLiteral("\"Mixed\"|VARCHAR2(30)|Y|'x'||\"Mixed\""),
        QStringLiteral("QTY|NUMBER|Y||How many|QTY"),
        QStringLiteral("PARENT_ID|NUMBER(10)|Y|||PARENT_ID"),
        QStringLiteral("NOTE|VARCHAR2(40 char)|N|||NOTE"),
    };
    EXPECT_EQ(J(Rows(e->MT_Columns, fields)), J(expected));
    EXPECT_EQ(J(Rows(e->MT_Columns1, fields)), J(expected));
    // Nothing writes a table's changes yet: the form only shows.
    EXPECT_FALSE(e->bApply->isEnabled());
    EXPECT_FALSE(e->bSQLMode->isEnabled());
    EXPECT_TRUE(e->bQuery->isVisible());
    EXPECT_TRUE(e->ETableName->isReadOnly());
    EXPECT_FALSE(e->MT_Columns->CanModify());
    e->close();
}

TEST_F(TableEditorTest, KeysCarryTheirColumnsAndChecksLeaveOutTheServersNotNull)
{
    TFrmEditorTable* e = Open(QStringLiteral("ORDERS"));
    ASSERT_NE(e, nullptr);
    const QStringList keyFields{QStringLiteral("CONSTRAINT_NAME"), QStringLiteral("CONSTRAINT_TYPE"), QStringLiteral("COLUMNS"),
                                QStringLiteral("R_TABLE"), QStringLiteral("RefColumns")};
    const QStringList keys{
        QStringLiteral("ORDERS_PK|P|ID||"),
        QStringLiteral("ORDERS_UK|U|NOTE, QTY||"),
        QStringLiteral("ORDERS_FK|R|PARENT_ID|PARENT|ID"),
    };
    EXPECT_EQ(J(Rows(e->MT_Keys, keyFields)), J(keys));
    EXPECT_EQ(J(Rows(e->MT_Keys1, keyFields)), J(keys));
    const QStringList checkFields{QStringLiteral("CONSTRAINT_NAME"), QStringLiteral("SEARCH_CONDITION")};
    const QStringList checks{QStringLiteral("QTY_NN|\"QTY\" IS NOT NULL"), QStringLiteral("QTY_POS|qty > 0")};
    EXPECT_EQ(J(Rows(e->MT_Checks, checkFields)), J(checks));
    EXPECT_EQ(J(Rows(e->MT_Checks1, checkFields)), J(checks));
    // One statement reads the columns of every key and referenced key.
    int consColumns = 0;
    for (const QString& s : Server->Statements())
        if (s.contains(QLatin1String("all_cons_columns"), Qt::CaseInsensitive)) ++consColumns;
    EXPECT_EQ(consColumns, 1);
    e->close();
}

TEST_F(TableEditorTest, IndexesShowTheirTypeAndColumnsWithDesc)
{
    TFrmEditorTable* e = Open(QStringLiteral("ORDERS"));
    ASSERT_NE(e, nullptr);
    const QStringList fields{QStringLiteral("OWNER"), QStringLiteral("INDEX_NAME"), QStringLiteral("OLD_NAME"), QStringLiteral("Type"),
                             QStringLiteral("COLUMNS")};
    const QStringList expected{
        QStringLiteral("SCOTT|ORDERS_PI|ORDERS_PI|UNIQUE|PARENT_ID"),
        QStringLiteral("SCOTT|ORDERS_PK|ORDERS_PK|UNIQUE|ID"),
        QStringLiteral("SCOTT|ORDERS_UK|ORDERS_UK|UNIQUE|NOTE, QTY"),
        QStringLiteral("SCOTT|ORDERS_QD|ORDERS_QD|NORMAL|QTY DESC, \"Mixed\""),
    };
    EXPECT_EQ(J(Rows(e->MT_Indexes, fields)), J(expected));
    EXPECT_EQ(J(Rows(e->MT_Indexes1, fields)), J(expected));
    // One statement reads the columns of every index.
    int indColumns = 0;
    for (const QString& s : Server->Statements())
        if (s.contains(QLatin1String("all_ind_columns"), Qt::CaseInsensitive)) ++indColumns;
    EXPECT_EQ(indColumns, 1);
    e->close();
}

TEST_F(TableEditorTest, PrivilegesAreARowPerGranteeAndTriggersShowTheirState)
{
    for (const char* sql : {
             "create user bob identified by bob",
             "grant select on orders to bob with grant option",
             "grant update, references on orders to bob",
             "grant insert, delete on orders to public",
             "revoke delete on orders from public",
             "create or replace trigger orders_bi before insert on orders for each row begin null; end;",
             "alter trigger orders_bi disable",
         })
        DM->OraSessionMain->ExecSQL(QLatin1String(sql));
    try {
        DM->OraSessionMain->ExecSQL(QStringLiteral("revoke alter on orders from bob"));
        ADD_FAILURE() << "revoked what was not granted";
    } catch (const rtl::Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QLatin1String("ORA-01927"))) << e.Message().toStdString();
    }
    TFrmEditorTable* e = Open(QStringLiteral("ORDERS"));
    ASSERT_NE(e, nullptr);
    const QStringList fields{QStringLiteral("GRANTEE"), QStringLiteral("Select"), QStringLiteral("Insert"), QStringLiteral("Update"),
                             QStringLiteral("Delete"), QStringLiteral("References"), QStringLiteral("Alter"), QStringLiteral("Index")};
    const QStringList privileges{QStringLiteral("BOB|GRANTABLE||YES||YES||"), QStringLiteral("PUBLIC||YES|||||")};
    EXPECT_EQ(J(Rows(e->MT_Privileges, fields)), J(privileges));
    EXPECT_EQ(J(Rows(e->MT_Privileges1, fields)), J(privileges));
    const QStringList triggerFields{QStringLiteral("OWNER"), QStringLiteral("TRIGGER_NAME"), QStringLiteral("TRIGGER_TYPE"),
                                    QStringLiteral("TRIGGERING_EVENT"), QStringLiteral("STATUS")};
    const QStringList triggers{QStringLiteral("SCOTT|ORDERS_BI|BEFORE EACH ROW|INSERT|DISABLED")};
    EXPECT_EQ(J(Rows(e->MT_Triggers, triggerFields)), J(triggers));
    EXPECT_EQ(J(Rows(e->MT_Triggers1, triggerFields)), J(triggers));

    // Refresh shows exactly what another session changed.
    DM->OraSessionMain->ExecSQL(QStringLiteral("revoke select on orders from bob"));
    DM->OraSessionMain->ExecSQL(QStringLiteral("alter trigger orders_bi enable"));
    QTest::mouseClick(e->bRefresh, Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_EQ(J(Rows(e->MT_Privileges, fields)), J({QStringLiteral("BOB|||YES||YES||"), QStringLiteral("PUBLIC||YES|||||")}));
    EXPECT_EQ(J(Rows(e->MT_Triggers, triggerFields)), J({QStringLiteral("SCOTT|ORDERS_BI|BEFORE EACH ROW|INSERT|ENABLED")}));
    e->close();
}

TEST_F(TableEditorTest, AViewFailingMidLoadLeavesTheLaterPagesEmpty)
{
    Server->OnMatch(QStringLiteral("all_indexes"), TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    TFrmEditorTable* e = Open(QStringLiteral("ORDERS"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(J(Ui.Texts(QStringLiteral("errorwindow"))), "Caught async exception Exception:\r\nORA-00942: table or view does not exist");
    Ui.Messages.clear();
    EXPECT_EQ(e->MT_Keys->RecordCount(), 3);
    EXPECT_EQ(e->ETableComment->text(), QStringLiteral("Customer orders"));
    EXPECT_TRUE(e->MT_Indexes->IsEmpty());
    EXPECT_TRUE(e->MT_Privileges->IsEmpty());
    EXPECT_TRUE(e->MT_Triggers->IsEmpty());
    e->close();
}

TEST_F(TableEditorTest, ARefusedDbaPrivilegesViewFallsBackToTheAllView)
{
    DM->OraSessionMain->ExecSQL(QStringLiteral("grant select on orders to public with grant option"));
    Server->OnMatch(QStringLiteral("dba_tab_privs"), TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    TFrmEditorTable* e = Open(QStringLiteral("ORDERS"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(J(Rows(e->MT_Privileges, {QStringLiteral("GRANTEE"), QStringLiteral("Select")})), "PUBLIC|GRANTABLE");
    EXPECT_TRUE(e->QPrivileges_all->Active());
    EXPECT_FALSE(e->QPrivileges_dba->Active());
    e->close();
}

TEST_F(TableEditorTest, DefaultOnNullShowsAsTheDictionarySaysIt)
{
    DM->OraSessionMain->ExecSQL(QStringLiteral("create table dn (a number default on null 5, b number default 1)"));
    TFrmEditorTable* e = Open(QStringLiteral("DN"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(J(Rows(e->MT_Columns, {QStringLiteral("COLUMN_NAME"), QStringLiteral("DATA_DEFAULT"), QStringLiteral("DEFAULT_ON_NULL")})),
              "A|5|YES\nB|1|NO");
    e->close();
}

TEST_F(TableEditorTest, ATableTheDictionaryDoesNotHoldOpensAsANewOne)
{
    TFrmEditorTable* e = Open(QStringLiteral("NO_SUCH"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(J(Ui.Texts(QStringLiteral("errorwindow"))), "Table NO_SUCH not found in database");
    Ui.Messages.clear();
    EXPECT_TRUE(e->bNewObject);
    EXPECT_TRUE(e->MT_Columns->IsEmpty());
    for (const QString& s : Server->Statements())
        EXPECT_FALSE(s.contains(QLatin1String("all_constraints"), Qt::CaseInsensitive)) << s.toStdString();
    e->close();
}

TEST_F(TableEditorTest, AnOwnerlessEditorReadsNoTriggers)
{
    // The DDL generator's editor: never shown, on the main session.
    std::unique_ptr<TFrmTemplateObjectEditor> hidden(UObjectEditors::GetObjectEditorFrm(igTable, QString(), nullptr));
    auto* e = dynamic_cast<TFrmEditorTable*>(hidden.get());
    ASSERT_NE(e, nullptr);
    e->ObjectOwner = QStringLiteral("SCOTT");
    e->ObjectName = QStringLiteral("ORDERS");
    e->ft = igTable;
    e->LoadData(true);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_EQ(e->MT_Columns->RecordCount(), 5);
    EXPECT_EQ(e->MT_Keys->RecordCount(), 3);
    for (const QString& s : Server->Statements())
        EXPECT_FALSE(s.contains(QLatin1String("all_triggers"), Qt::CaseInsensitive)) << s.toStdString();
}

TEST(TableEditorSizes, ASizeShowsInTheLargestUnitThatDividesIt)
{
    const struct { qint64 Bytes; const char* Text; const char* Unit; } cases[] = {
        {65536, "64", "KB"}, {1048576, "1", "MB"}, {1000, "1000", "Bytes"}, {3221225472LL, "3", "GB"}, {0, "", "KB"},
    };
    for (const auto& c : cases) {
        QString text, unit;
        TFrmEditorTable::SizeToText(c.Bytes, text, unit);
        EXPECT_EQ(text.toStdString(), c.Text) << c.Bytes;
        EXPECT_EQ(unit.toStdString(), c.Unit) << c.Bytes;
    }
}

TEST_F(TableEditorTest, TheAttributesPageShowsTheTablesRow)
{
    TFrmEditorTable* e = Open(QStringLiteral("ORDERS"));
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->MTTableInfo->RecordCount(), 1);
    EXPECT_EQ(e->MTTableInfo->FieldByName(QStringLiteral("TABLE_NAME"))->AsString(), QStringLiteral("ORDERS"));
    EXPECT_EQ(e->MTTableInfo->FieldByName(QStringLiteral("DEGREE"))->AsString(), QStringLiteral("         1"));
    const struct { QLineEdit* Edit; const char* Text; } edits[] = {
        {e->EPctFree, "10"}, {e->EPctUsed, "40"}, {e->EInitialTrans, "1"}, {e->EMaxTrans, "255"}, {e->EMinExtent, "1"},
        {e->EPctIncrease, ""}, {e->EInitialExtent, "64"}, {e->ENextExtent, "1"}, {e->EMaxExtent, ""}, {e->EDegree, "1"},
        {e->EInstances, "1"},
    };
    for (const auto& c : edits) EXPECT_EQ(c.Edit->text().toStdString(), c.Text) << c.Edit->objectName().toStdString();
    const struct { QComboBox* Box; const char* Text; } boxes[] = {
        {e->CBTablespace, "USERS"}, {e->CBInitialExtentSize, "KB"}, {e->CBNextExtentSize, "MB"}, {e->CBBufferPool, "Default"},
        {e->CBResultCache, "Default"}, {e->CBFlashCache, "Default"}, {e->CBCellFlashCache, "Default"},
    };
    for (const auto& c : boxes) EXPECT_EQ(c.Box->currentText().toStdString(), c.Text) << c.Box->objectName().toStdString();
    const struct { QCheckBox* Box; bool Checked; } checks[] = {
        {e->CBMaxExtentUnlimited, true}, {e->CBLogging, true}, {e->CBCompress, false}, {e->CBCache, false},
        {e->CBMonitoring, true}, {e->CBReadOnly, false}, {e->CBRowDependencies, false}, {e->CBEnableRowMovement, false},
        {e->CBTemporary, false}, {e->CBPreserveRowsOnCommit, false}, {e->CBParallel, false},
    };
    for (const auto& c : checks) EXPECT_EQ(c.Box->isChecked(), c.Checked) << c.Box->objectName().toStdString();
    EXPECT_TRUE(e->RBOrganizationHeap->isChecked());
    EXPECT_FALSE(e->CBoxCompress->isEnabledTo(e->TSAttributes));
    EXPECT_TRUE(e->GBStorage->isEnabledTo(e->TSAttributes));
    // Nothing writes a change yet: the page only shows.
    EXPECT_FALSE(e->TSAttributes->isEnabled());
    e->close();
}

TEST_F(TableEditorTest, OpeningWithAHintTurnsToThePageAndRow)
{
    const struct {
        const char* Hint;
        const char* Page;
        const char* Field;
        const char* Row;
    } cases[] = {
        {"COLUMN_PARENT_ID", "TSColumns", "COLUMN_NAME", "PARENT_ID"},
        {"CONSTRAINT_ORDERS_UK", "TSKeys", "CONSTRAINT_NAME", "ORDERS_UK"},
        {"CONSTRAINT_QTY_POS", "TSChecks", "CONSTRAINT_NAME", "QTY_POS"},
        {"INDEX_ORDERS_QD", "TSIndexes", "INDEX_NAME", "ORDERS_QD"},
        {"INDEX_NO_SUCH", "TSIndexes", "", ""},
    };
    for (const auto& c : cases) {
        TFrmEditorTable* e = Open(QStringLiteral("ORDERS"), QLatin1String(c.Hint));
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->PCEditTable->ActivePage()->objectName().toStdString(), c.Page) << c.Hint;
        if (*c.Field) {
            const auto* grid = e->PCEditTable->ActivePage()->findChild<grid::TDBGridEh*>();
            ASSERT_NE(grid, nullptr);
            auto* t = static_cast<db::TMemTableEh*>(grid->DataSource()->DataSet());
            EXPECT_EQ(t->FieldByName(QLatin1String(c.Field))->AsString(), QLatin1String(c.Row)) << c.Hint;
            EXPECT_EQ(const_cast<grid::TDBGridEh*>(grid)->SelectedRows().Count(), 1) << c.Hint;
        }
        e->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(TableEditorTest, ANewTableReadsNothingAndAFailingColumnsQueryEndsTheLoad)
{
    TFrmEditorTable* e = Open(QString(), QString(), true);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->MT_Columns->IsEmpty());
    EXPECT_TRUE(e->MT_Keys->IsEmpty());
    EXPECT_FALSE(e->TSStats->TabVisible());
    EXPECT_TRUE(e->TSPartitions->TabVisible());
    for (const QString& s : Server->Statements()) EXPECT_FALSE(s.contains(QLatin1String("sys.all_"), Qt::CaseInsensitive)) << s.toStdString();
    e->close();

    TFrmEditorTable* f = Open(QStringLiteral("ORDERS"));
    ASSERT_NE(f, nullptr);
    f->QColumns->SetSQL(QStringLiteral("select * from no_such_view where :o = :n &DBLink"));
    f->LoadData(false);
    EXPECT_TRUE(f->bLoadDataComplete);
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1) << J(Ui.Texts());
    Ui.Messages.clear();
    f->close();
}
