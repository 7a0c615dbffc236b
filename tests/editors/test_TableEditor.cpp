// The table editor's loading against a named stand-in: a DDL fixture declares a table, and the
// editor's grids and snapshots show exactly what it declared.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabBar>
#include <QTest>
#include <QThread>
#include <QToolBar>
#include <gtest/gtest.h>
#include <array>
#include <atomic>
#include <memory>

#include "core/UDM.h"
#include "core/UFunc_UIHelpers.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "editors/UFrmEditorTable.h"
#include "editors/UObjectEditors.h"
#include "editors/UTableParts.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/CellTextWidthsEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/dac/standin/StandinServer.h"
#include "support/SQLWindowFixture.h"

using dac::standin::TStandinAnswer;
using dac::standin::TStandinCall;

namespace {

class TableEditorTest : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        // The routes are one shared object that tests write into, so a copy is taken before the
        // first change and TearDown puts it back. Without that a route set by one test would still
        // answer in the next.
        Saved = UObjectsOperations::Routes();
        // Opening an editor calls this route, and an empty function keeps the openings of the
        // tests out of the list of recent objects.
        UObjectsOperations::Routes().AddIntoRecentObjects = [](TObjectTypeIg, const QString&, const QString&) {};
        TFrmEditorTable::Register();
        // The order matters: PARENT must exist before the foreign key names it, and the indexes
        // and comments need ORDERS. The table gathers the awkward cases in one place: a mixed-case
        // name, a default that is the word null, a length in characters, a check worded like the
        // server's own NOT NULL, a descending index column and an index that belongs to no key.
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
        // Tests count and search the statements of the editor, so those that made the tables are
        // taken out of the log.
        Server->ClearLog();
    }
    void TearDown() override
    {
        UObjectEditors::UnregisterEditorClass(igTable);
        UObjectsOperations::Routes() = Saved;
        TSQLWindowFixture::TearDown();
    }
    // The load goes on after the window is made, so the function waits for bLoadDataComplete
    // before it hands the editor out. A new table is opened without an owner, an existing one as
    // SCOTT's. If the class or the window is wrong the failure is recorded and null comes back,
    // which callers check with ASSERT_NE.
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
        // The walk moves the current row, so the place is kept and taken up again if it is still
        // valid. Tests can thus read a table between two edits, or after a hint has chosen a row.
        const db::TBookmark at = t->GetBookmark();
        for (t->First(); !t->Eof(); t->Next()) {
            QStringList row;
            for (const QString& f : fields) row << t->FieldByName(f)->AsString();
            out << row.join(u'|');
        }
        if (t->BookmarkValid(at)) t->GotoBookmark(at);
        return out;
    }
    // A single text with line breaks lets GoogleTest print which lines differ, and it compares
    // directly with a literal.
    static std::string J(const QStringList& l) { return l.join(u'\n').toStdString(); }
    // The routes as they were before the test.
    UObjectsOperations::TRoutes Saved;
};

} // namespace

// The expected rows show how the declaration is worded for the grid: a plain name stands in
// capitals, a mixed-case one in quotes, and "default null" shows as no default at all. OLD_NAME
// repeats the loaded name, and it is by this field that later edits of the row are traced back to
// the stored column.
TEST_F(TableEditorTest, ATableOpensEditableWithItsColumnsAndComments)
{
    TFrmEditorTable* e = Open(QStringLiteral("ORDERS"));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->windowTitle().endsWith(QLatin1String("Edit table ORDERS"))) << e->windowTitle().toStdString();
    // Placed in the main window (once its load had started) with its panel in the window list.
    EXPECT_NE(qobject_cast<QMdiSubWindow*>(e->parentWidget()), nullptr);
    ASSERT_NE(e->pLWindow, nullptr);
    EXPECT_TRUE(e->pLWindow->text().endsWith(QLatin1String("ORDERS"))) << e->pLWindow->text().toStdString();
    EXPECT_EQ(J(Ui.Texts()), "");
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
    // The second table is the snapshot of what was loaded. Right after a load it must equal the
    // grid's table field by field, or an untouched form would count as changed.
    EXPECT_EQ(J(Rows(e->MT_Columns1, fields)), J(expected));
    // The form is editable; what no ALTER statement changes (owner, name) only shows.
    EXPECT_TRUE(e->bApply->isEnabled());
    EXPECT_TRUE(e->bSQLMode->isEnabled());
    EXPECT_TRUE(e->bQuery->isVisible());
    EXPECT_TRUE(e->ETableName->isReadOnly());
    // Owner and name are held back in two ways: the box is disabled, and the edit is read-only but
    // can still be selected and copied from.
    EXPECT_FALSE(e->CBOwner->isEnabled());
    EXPECT_FALSE(e->ETableComment->isReadOnly());
    EXPECT_TRUE(e->MT_Columns->CanModify());
    EXPECT_TRUE(e->MT_Keys->CanModify());
    // A trigger's state is edited, not its name (nothing would write a rename).
    EXPECT_TRUE(e->DBGridTriggers->FindFieldColumn(QStringLiteral("TRIGGER_NAME"))->ReadOnly());
    EXPECT_FALSE(e->DBGridTriggers->FindFieldColumn(QStringLiteral("STATUS"))->ReadOnly());
    // The name's menu and the comment's editor are offered, and the pages' tool bars add rows.
    EXPECT_TRUE(e->bTableName->isEnabled());
    EXPECT_TRUE(e->bTableComment->isEnabled());
    EXPECT_TRUE(e->tbEditTableAddColumn->isEnabled());
    // Each page has one tool bar, above its grid (the Columns page's made with its grid, the
    // others' later).
    for (const auto& [page, bar] : std::initializer_list<std::pair<QWidget*, QToolBar*>>{
             {e->TSColumns, e->TBColumns}, {e->TSKeys, e->TBKeys}, {e->TSIndexes, e->TBIndexes}, {e->TSPrivileges, e->TBPrivileges},
             {e->TSTriggers, e->TBTriggers}}) {
        ASSERT_NE(page->layout(), nullptr) << page->objectName().toStdString();
        EXPECT_EQ(page->layout()->itemAt(0)->widget(), bar) << page->objectName().toStdString();
        // Direct children alone are counted, so a bar added a second time by a later step of the
        // load would be found even if the first one still stood on top.
        EXPECT_EQ(page->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly).size(), 1) << page->objectName().toStdString();
    }
    EXPECT_EQ(e->TBColumns->actions(), (QList<QAction*>{e->tbEditTableAddColumn, e->tbEditTableDelColumn}));
    e->close();
}

// The window's first paint shows the Columns page as it stays through the load: its tool bar
// above a grid that shows its loading state (or, after a quick read, its rows), never an empty
// grid that the load's steps lay out and paint again.
TEST_F(TableEditorTest, TheFirstPaintShowsTheColumnsPageLoading)
{
    // Installed on the application, the filter sees an event before its receiver does. It notes
    // the state of the Columns grid at its first paint and answers false each time, so the paint
    // goes on as usual.
    struct TFirstPaint : QObject {
        bool Seen = false, Enabled = false, Loading = false, Filled = false, BarShown = false;
        bool eventFilter(QObject* o, QEvent* ev) override
        {
            // A scroll area is painted through its viewport, which Qt names
            // "qt_scrollarea_viewport", so the grid itself is the parent of the object that gets
            // the event.
            if (Seen || ev->type() != QEvent::Paint || o->objectName() != QLatin1String("qt_scrollarea_viewport")) return false;
            auto* grid = qobject_cast<grid::TDBGridEh*>(o->parent());
            QObject* owner = grid;
            while (owner && !qobject_cast<TFrmEditorTable*>(owner)) owner = owner->parent();
            auto* e = qobject_cast<TFrmEditorTable*>(owner);
            if (!e || grid != e->DBGridColumns) return false;
            // The first matching paint settles the record, and Seen makes the filter pass over
            // those that follow. The fields are examined after the load, when the grid looks
            // different.
            Seen = true;
            Enabled = grid->isEnabled();
            Loading = !grid->LoadingCaption().isEmpty();
            Filled = !e->MT_Columns->IsEmpty();
            BarShown = e->TBColumns->isVisible() && e->TBColumns->geometry().bottom() < grid->geometry().top();
            return false;
        }
    } first;
    qApp->installEventFilter(&first);
    // The guard is declared after the filter object, so it runs before that object goes, also when
    // an ASSERT leaves the test early.
    auto removed = qScopeGuard([&first] { qApp->removeEventFilter(&first); });
    TFrmEditorTable* e = Open(QStringLiteral("ORDERS"));
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(first.Seen);
    EXPECT_TRUE(first.BarShown);
    // A quick read may have filled the grid before its first paint, and then it need not look as
    // if it were loading. Without rows it must be disabled and carry a caption. The tool bar has
    // to stand above it in either case.
    if (!first.Filled) {
        EXPECT_FALSE(first.Enabled);
        EXPECT_TRUE(first.Loading);
    }
    EXPECT_TRUE(e->DBGridColumns->isEnabled());
    EXPECT_TRUE(e->DBGridColumns->LoadingCaption().isEmpty());
    e->close();
}

// The header (owner, name and their buttons) and the tab bar show only as the load leaves them,
// from the moment the window shows: no paint, whenever it comes, shows an empty name, an editable
// owner, disabled buttons or a tab the table does not have (each such paint is followed by
// another). The comment comes with the load's rows.
TEST_F(TableEditorTest, TheHeaderAndTabsShowOnlyAsTheLoadLeavesThem)
{
    // What a widget shows is put into a short text, so two paints can be compared as strings. The
    // same function describes the final state, which keeps the two sides alike.
    struct TPaintedStates : QObject {
        QStringList States;   // at the window's show and at each paint: what the widget showed
        static QString State(QObject* o, TFrmEditorTable* e)
        {
            // The flags come out as digits: "owner SCOTT 0" is a disabled box and "name ORDERS 1"
            // a read-only edit.
            if (o == e->CBOwner) return QStringLiteral("owner %1 %2").arg(e->CBOwner->currentText()).arg(e->CBOwner->isEnabled());
            if (o == e->ETableName) return QStringLiteral("name %1 %2").arg(e->ETableName->text()).arg(e->ETableName->isReadOnly());
            if (o == e->bTableName || o == e->bTableComment)
                return o->objectName() + QStringLiteral(" %1").arg(static_cast<QWidget*>(o)->isEnabled());
            if (o == e->PCEditTable->tabBar()) {
                QStringList tabs;
                // Only visible tabs are listed, so a tab that shows for a moment and is hidden
                // later by the load gives another text and is found.
                for (int i = 0; i < e->PCEditTable->count(); ++i)
                    if (e->PCEditTable->isTabVisible(i)) tabs << e->PCEditTable->tabText(i);
                return QStringLiteral("tabs ") + tabs.join(u',');
            }
            return QString();
        }
        static QList<QObject*> Shown(TFrmEditorTable* e)
        {
            // These five have to be right from the start. The comment's edit is not among them,
            // since its text arrives together with the rows.
            return {e->CBOwner, e->ETableName, e->bTableName, e->bTableComment, e->PCEditTable->tabBar()};
        }
        // The painted object can lie at any depth, so the parents are followed up to the editor;
        // an object outside an editor ends at null.
        static TFrmEditorTable* Window(QObject* o)
        {
            while (o && !qobject_cast<TFrmEditorTable*>(o)) o = o->parent();
            return qobject_cast<TFrmEditorTable*>(o);
        }
        bool eventFilter(QObject* o, QEvent* ev) override
        {
            // The window's show stands for a paint at once, which the platform may give.
            if (ev->type() == QEvent::Show)
                if (auto* e = qobject_cast<TFrmEditorTable*>(o))
                    for (QObject* w : Shown(e)) States << State(w, e);
            if (ev->type() != QEvent::Paint) return false;
            if (TFrmEditorTable* e = Window(o)) {
                const QString state = State(o, e);
                // A widget that is not one of the five gives an empty text and leaves no entry.
                if (!state.isEmpty()) States << state;
            }
            return false;
        }
    } painted;
    qApp->installEventFilter(&painted);
    auto removed = qScopeGuard([&painted] { qApp->removeEventFilter(&painted); });
    TFrmEditorTable* e = Open(QStringLiteral("ORDERS"));
    ASSERT_NE(e, nullptr);
    // What the window shows once loaded and painted.
    QApplication::processEvents();
    // The filter goes before the final state is read, and the scope guard's later removal of a
    // filter that is no longer installed does nothing.
    qApp->removeEventFilter(&painted);
    QStringList final;
    for (QObject* o : TPaintedStates::Shown(e)) final << TPaintedStates::State(o, e);
    EXPECT_EQ(J(final), J({QStringLiteral("owner SCOTT 0"), QStringLiteral("name ORDERS 1"), QStringLiteral("bTableName 1"),
                           QStringLiteral("bTableComment 1"), QStringLiteral("tabs Attributes,Columns,Keys,Checks,Indexes,Privileges,Triggers,Stats,Data")}));
    // The show and every paint showed those.
    QStringList seen = painted.States;
    // How often and in which order the platform paints is not fixed, so both lists are reduced to
    // sorted, distinct texts. Their being equal says two things: no other state was shown, and
    // each of the five was seen at least once.
    seen.removeDuplicates();
    seen.sort();
    final.sort();
    EXPECT_EQ(J(seen), J(final));
    e->close();
}

// The Columns grid is sized by the widths of its texts measured where the load shapes the rows,
// beside its worker: every text of the sized columns, each as wide as measured here, and the
// columns as wide as sizing them here makes them.
TEST_F(TableEditorTest, TheColumnsTextsMeasuredBesideTheWorkerSizeTheGridAsHere)
{
    // The widths that came with the load are compared twice: text by text with this thread's font
    // metrics, and then through the column widths that follow from them.
    TFrmEditorTable* e = Open(QStringLiteral("ORDERS"));
    ASSERT_NE(e, nullptr);
    grid::TDBGridEh* g = e->DBGridColumns;
    const grid::TCellTextWidthsEh* known = g->KnownTextWidths();
    ASSERT_NE(known, nullptr);
    const QStringList fields{QStringLiteral("COLUMN_NAME"), QStringLiteral("Type"), QStringLiteral("DATA_DEFAULT")};
    const QFontMetrics fm(g->font());
    // A text that stands in several cells is measured once, so the number of known widths must be
    // that of the distinct texts. This also shows that nothing outside the three sized columns was
    // measured.
    QSet<QString> texts;
    for (const QString& f : fields)
        for (int r = 0; r < e->MT_Columns->ViewRowCount(); ++r) {
            const QString text = e->MT_Columns->RowText(r, e->MT_Columns->FieldByName(f), true);
            texts << text;
            EXPECT_EQ(known->Width(text), fm.horizontalAdvance(text)) << text.toStdString();
        }
    EXPECT_EQ(known->Count(), texts.size());
    QList<int> loaded;
    for (const QString& f : fields) loaded << g->FieldColumns(f)->Width();
    // Without the known widths the same sizing call has to measure the cells itself. The pointer
    // taken from the grid above is not used after this line.
    g->SetKnownTextWidths(nullptr);
    TDBGridEhHelper::OptimizeColsWidth(g, fields, 20, 300);
    for (int i = 0; i < fields.size(); ++i) EXPECT_EQ(g->FieldColumns(fields[i])->Width(), loaded[i]) << fields[i].toStdString();
    e->close();
}

// The list leaves out the NOT NULL conditions the server made for ID and NOTE, but keeps QTY_NN,
// which the DDL named itself although its text has the same form. Keys stand as primary, unique,
// foreign, and only a foreign key has a referenced table and columns.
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
    // One statement reads the columns of every key and referenced key; the other tables' foreign
    // keys to them are left to a script that drops a key.
    int consColumns = 0, referencing = 0;
    for (const QString& s : Server->Statements())
        if (s.contains(QLatin1String("all_cons_columns"), Qt::CaseInsensitive))
            ++(s.contains(QLatin1String("c.r_owner = :o"), Qt::CaseInsensitive) ? referencing : consColumns);
    EXPECT_EQ(consColumns, 1);
    EXPECT_EQ(referencing, 0);
    e->close();
}

// Tables with keys and no checks, with the server's own NOT NULL checks only, with checks and no
// keys: each list holds its own kind, in the grid table and its snapshot alike.
TEST_F(TableEditorTest, KeysAndChecksListsOfTablesWithOnlyOneKind)
{
    // In NN the column a is NOT NULL by the server's own condition, which must not appear among
    // the checks. In CK there is a check and no key, so the keys' list has to end empty.
    for (const char* sql : {"create table nn (a number not null, b number, constraint nn_u unique (b))",
                            "create table ck (a number constraint ck_pos check (a > 0), b number)"})
        DM->OraSessionMain->ExecSQL(QLatin1String(sql));
    const struct {
        const char* Table;
        const char* Keys;     // type|columns
        const char* Checks;   // name|condition
    } cases[] = {{"PARENT", "P|ID", ""}, {"NN", "U|B", ""}, {"CK", "", "CK_POS|a > 0"}};
    // An empty text stands for a list without rows, because the joined rows of an empty table give
    // an empty string. The grid's table and its snapshot are held against the same text.
    for (const auto& c : cases) {
        TFrmEditorTable* e = Open(QLatin1String(c.Table));
        ASSERT_NE(e, nullptr) << c.Table;
        for (db::TMemTableEh* t : {e->MT_Keys, e->MT_Keys1})
            EXPECT_EQ(J(Rows(t, {QStringLiteral("CONSTRAINT_TYPE"), QStringLiteral("COLUMNS")})), c.Keys) << c.Table;
        for (db::TMemTableEh* t : {e->MT_Checks, e->MT_Checks1})
            EXPECT_EQ(J(Rows(t, {QStringLiteral("CONSTRAINT_NAME"), QStringLiteral("SEARCH_CONDITION")})), c.Checks) << c.Table;
        e->close();
    }
}

// ORDERS_PK and ORDERS_UK were made by their constraints and are listed beside the two created by
// name. The descending column shows as QTY DESC, not as the hidden column Oracle stores for it,
// and the mixed-case name keeps its quotes.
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

// The load's worker makes the columns', indexes' and grantees' rows as the grids show them; the
// pages filled from the queries on this thread (what LoadColumns, LoadIndexes and LoadPrivileges
// do outside a load) hold exactly the same rows, every field, snapshots included (outside a load
// the indexes' column lists are not read: they are left out of the comparison).
TEST_F(TableEditorTest, RowsMadeByTheLoadsWorkerAreThoseMadeFromTheQueries)
{
    // The grants bring a privilege with the grant option, one without and a second grantee. The
    // function-based index adds a hidden column to the dictionary that must not reach the columns'
    // list.
    for (const char* sql : {"create user bob identified by bob", "grant select on orders to bob with grant option",
                            "grant update, references on orders to bob", "grant insert on orders to public",
                            "create index orders_fn on orders (upper(note))"})
        DM->OraSessionMain->ExecSQL(QLatin1String(sql));
    TFrmEditorTable* e = Open(QStringLiteral("ORDERS"));
    ASSERT_NE(e, nullptr);
    // Reads every field the table has, so a field added to a list later is compared without a
    // change here.
    const auto all = [](db::TMemTableEh* t) {
        QStringList fields;
        for (db::TField* f : t->Fields()) fields << f->FieldName();
        return Rows(t, fields);
    };
    const auto allButColumnLists = [](db::TMemTableEh* t) {
        QStringList fields;
        for (db::TField* f : t->Fields())
            if (f->FieldName() != QLatin1String("COLUMNS")) fields << f->FieldName();
        return Rows(t, fields);
    };
    const QList<db::TMemTableEh*> tables{e->MT_Columns, e->MT_Columns1, e->MT_Privileges, e->MT_Privileges1, e->MT_Indexes, e->MT_Indexes1};
    const auto rows = [&](db::TMemTableEh* t) { return t == e->MT_Indexes || t == e->MT_Indexes1 ? allButColumnLists(t) : all(t); };
    // The worker's rows are kept as text before the calls below fill the same tables again.
    QList<QStringList> loaded;
    for (db::TMemTableEh* t : tables) loaded << rows(t);
    // The row counts keep the comparison from passing on two empty tables: five columns without
    // the hidden one, BOB and PUBLIC, and four indexes of the fixture with the new one.
    ASSERT_EQ(loaded[0].size(), 5) << "the function-based index's hidden column left out";
    ASSERT_EQ(loaded[2].size(), 2);
    ASSERT_EQ(loaded[4].size(), 5);
    ASSERT_EQ(Rows(e->MT_Indexes, {QStringLiteral("INDEX_NAME"), QStringLiteral("COLUMNS")}).filter(QStringLiteral("ORDERS_FN|UPPER(NOTE)")).size(), 1);
    // Called outside a load, these three fill the tables from the queries on this thread, and they
    // replace the rows the worker had made.
    e->LoadColumns();
    e->LoadPrivileges();
    e->LoadIndexes();
    for (int i = 0; i < tables.size(); ++i) EXPECT_EQ(J(rows(tables[i])), J(loaded[i])) << tables[i]->objectName().toStdString();

    // The columns and indexes are packed with the defaults of their new-row events: the rows are
    // those the events give appending each row through the fields.
    for (const auto& [t, q] : {std::pair{e->MT_Columns, e->QColumns}, std::pair{e->MT_Indexes, e->QIndexes}}) {
        ASSERT_TRUE(q->Active());
        t->SetReadOnly(false);
        // An index row's defaults depend on the owner in the box, while a column row's are fixed.
        // They stand for what the new-row event would have written into each row.
        const TMemTableEhHelper::TNewRowDefaults defaults = t == e->MT_Columns
            ? UTableParts::ColumnDefaults() : UTableParts::IndexDefaults(e->CBOwner->currentText().trimmed());
        TMemTableEhHelper::LoadFromDS(t, q, defaults);
        const QStringList packed = all(t);
        int events = 0;
        const auto event = t->OnNewRecord;
        // The event is wrapped to count its calls and still does its work. If the count equals the
        // number of rows, the second load did go row by row through the event, so two different
        // ways of loading are being compared. The saved handler is put back right after.
        t->OnNewRecord = [&events, event](db::TDataSet* d) {
            ++events;
            event(d);
        };
        TMemTableEhHelper::LoadFromDS(t, q);
        t->OnNewRecord = event;
        EXPECT_EQ(events, t->RecordCount()) << t->objectName().toStdString();
        EXPECT_EQ(J(all(t)), J(packed)) << t->objectName().toStdString();
    }
    // The lists were loaded again unshaped: nothing to save.
    e->HasCloseQuery = false;
    e->close();
}

// The row per grantee packed whole, its source's cells read where they lie, is the row made a
// field at a time through the source's current record (a field with a validation event keeps the
// twin on that path): grantees in the identifier form, each privilege empty, YES or GRANTABLE,
// unknown privileges left out. Sources of other shapes: the fields in another order and among
// others, texts of two-byte letters, empty and NULL cells, a grantee that is a number, a source
// filtered or sorted (its view, not its stored order), a row in edit.
TEST(TableEditorParts, PrivilegeRowsPackedAreThoseMadeThroughTheFields)
{
    using TRows = QList<QVariantList>;
    // Seven rows of four grantees, each grantee's rows together. FLASHBACK and DEBUG have no
    // column in the list, so PUBLIC, with DEBUG alone, still gets a row, but an empty one.
    const TRows plain{{"BOB", "SELECT", "YES"},    {"BOB", "UPDATE", "NO"}, {"BOB", "FLASHBACK", "NO"}, {"Mixed", "INDEX", "NO"},
                      {"PUBLIC", "DEBUG", "NO"},   {"ZED", "REFERENCES", "YES"}, {"ZED", "ALTER", "NO"}};
    // Rows make one grantee as long as they follow each other. BOB stands in two places and counts
    // twice, bob and BOB differ, and the NULL and the empty name next to each other count as one,
    // which gives 8. Sorted by grantee the two BOBs meet, so the same rows give 7.
    const TRows odd{{QString::fromUtf8("ИВАН"), "SELECT", "YES"}, {QString::fromUtf8("ИВАН"), "delete", "YES"},
                    {QString::fromUtf8("ИВАНА"), "INSERT", QVariant()}, {"bob", "SELECT", "yes"}, {"BOB", "SELECT", "YES"},
                    {QVariant(), "ALTER", "YES"},   {"", "INDEX", "NO"},   {"CAROL", QVariant(), "YES"}, {"CAROL", "", "NO"},
                    {"CAROL", "UPDATE", QString::fromUtf8("ДА")},       {"DAVE", "UPDATE", "YES"}, {"BOB", "DELETE", "NO"}};
    struct TCase {
        const char* What;
        QStringList Fields;   // the source's fields in their order; GRANTEE, PRIVILEGE and GRANTABLE among them
        db::TFieldType GranteeType;
        TRows Rows;           // values in the order GRANTEE, PRIVILEGE, GRANTABLE
        int Grantees;
        // Changes the filled source before it is read: a filter, an order or a row left in edit.
        // Empty when the source is taken as it is.
        std::function<void(db::TMemTableEh&)> Shape;
    };
    const QStringList usual{"GRANTEE", "PRIVILEGE", "GRANTABLE"};
    const std::vector<TCase> cases{
        {"plain", usual, db::ftString, plain, 4, {}},
        {"fields in another order, among others", {"OWNER", "GRANTABLE", "TABLE_NAME", "PRIVILEGE", "GRANTEE"}, db::ftString, plain, 4, {}},
        {"two-byte letters, empty and NULL cells, grantees apart again", usual, db::ftString, odd, 8, {}},
        {"a grantee that is a number", usual, db::ftInteger, {{7, "SELECT", "YES"}, {7, "INSERT", "NO"}, {12, "ALTER", "YES"}, {QVariant(), "INDEX", "NO"}}, 3, {}},
        {"filtered", usual, db::ftString, plain, 2,
         [](db::TMemTableEh& t) {
             // Two rows have YES, BOB's SELECT and ZED's REFERENCES, so two grantees remain. A
             // reader that went by the stored rows would find four.
             t.SetFilter(QStringLiteral("GRANTABLE = 'YES'"));
             t.SetFiltered(true);
         }},
        {"sorted", usual, db::ftString, odd, 7, [](db::TMemTableEh& t) { t.SetIndexFieldNames(QStringLiteral("GRANTEE")); }},
        {"a row in edit", usual, db::ftString, plain, 4,
         [](db::TMemTableEh& t) {
             // The second row is left in edit without a Post, so its new value lies in the edit
             // buffer. Both ways of filling have to agree on what they take from it.
             t.First();
             t.Next();
             t.Edit();
             t.FieldByName(QStringLiteral("GRANTABLE"))->SetAsString(QStringLiteral("YES"));
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        db::TMemTableEh source;
        for (const QString& f : c.Fields)
            if (f == QLatin1String("GRANTEE")) source.FieldDefs().Add(f, c.GranteeType, c.GranteeType == db::ftString ? 40 : 0);
            else source.FieldDefs().Add(f, db::ftString, 40);
        source.CreateDataSet();
        for (const QVariantList& r : c.Rows) {
            source.Append();
            // The values are set by field name in the order of the usual list, so a source with
            // other fields in another order holds the same data and its additional fields stay
            // NULL.
            for (int k = 0; k < 3; ++k) source.FieldByName(usual[k])->SetValue(r[k]);
            source.Post();
        }
        if (c.Shape) c.Shape(source);
        std::unique_ptr<db::TMemTableEh> packed(UTableParts::MakePrivilegesTable(nullptr, "Packed"));
        std::unique_ptr<db::TMemTableEh> fielded(UTableParts::MakePrivilegesTable(nullptr, "Fielded"));
        for (db::TMemTableEh* t : {packed.get(), fielded.get()}) TMemTableEhHelper::CloseAndCreateDataSet(t);
        // A validation handler on one field is enough to make the table load through its fields.
        // The two checks that follow make sure that one table takes the packed way and the other
        // does not; otherwise the test would compare a way with itself.
        fielded->Fields()[0]->OnValidate = [](db::TField*) {};
        ASSERT_TRUE(packed->CanLoadPacked());
        ASSERT_FALSE(fielded->CanLoadPacked());
        UTableParts::FillPrivileges(&source, packed.get());
        UTableParts::FillPrivileges(&source, fielded.get());
        ASSERT_EQ(packed->RecordCount(), c.Grantees);
        ASSERT_EQ(fielded->RecordCount(), c.Grantees);
        EXPECT_EQ(packed->RecNo(), fielded->RecNo());
        for (int row = 0; row < c.Grantees; ++row)
            for (int f = 0; f < packed->Fields().Count(); ++f) {
                const QVariant a = packed->RowValue(row, packed->Fields()[f]), b = fielded->RowValue(row, fielded->Fields()[f]);
                EXPECT_EQ(a, b) << "row " << row << ", field " << f;
                // Two variants of different types can be equal in value, so the type is compared
                // on its own.
                EXPECT_EQ(a.typeId(), b.typeId()) << "row " << row << ", field " << f;
            }
        // The comparison above would also accept two equally wrong tables, so a few cells are held
        // against fixed values: YES in the source becomes GRANTABLE, and a mixed-case grantee is
        // quoted.
        if (c.Rows == plain && c.Grantees == 4) {
            EXPECT_EQ(packed->RowValue(0, packed->FieldByName(QStringLiteral("Select"))), QVariant("GRANTABLE"));
            EXPECT_EQ(packed->RowValue(1, packed->FieldByName(QStringLiteral("GRANTEE"))), QVariant("\"Mixed\""));
            EXPECT_TRUE(packed->RowValue(2, packed->FieldByName(QStringLiteral("Select"))).isNull()) << "a grantee of unknown privileges only";
        }
    }
}

// The Keys list loaded packed holds what appending each row through the fields (with the new-row
// and deferral events) holds; rows the events would change are appended through the fields.
TEST_F(TableEditorTest, KeyRowsPackedAreThoseAppendedThroughTheFields)
{
    // The window is opened for its keys table, which has the new-row and deferral events attached.
    // The rows loaded into it come from a source made in the test.
    TFrmEditorTable* e = Open(QStringLiteral("ORDERS"));
    ASSERT_NE(e, nullptr);
    // The keys query's fields, in its order.
    const QStringList fields{"OWNER",  "CONSTRAINT_NAME", "CONSTRAINT_TYPE", "SEARCH_CONDITION", "R_OWNER",
                             "R_CONSTRAINT_NAME", "DELETE_RULE", "STATUS", "DEFERRABLE", "DEFERRED",
                             "GENERATED", "LAST_CHANGE", "INDEX_OWNER", "INDEX_NAME"};
    // An empty variant is stored as NULL, which has to be told apart from the empty texts in the
    // row named empties.
    const QVariant none;
    const QVariant when = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    using TRow = QVariantList;
    // Each row gives its values in the order of the fields above: place 2 is the type, 8 is
    // DEFERRABLE and 9 is DEFERRED. The variants further down change a copy at these places.
    const TRow pk{"SCOTT", "T_PK", "P", none, none, none, none, "ENABLED", "NOT DEFERRABLE", "IMMEDIATE", "USER NAME", when, "SCOTT", "T_PK"};
    const TRow uk{"SCOTT", "t uk", "U", none, none, none, none, "DISABLED", "DEFERRABLE", "DEFERRED", "USER NAME", when, none, none};
    const TRow fk{"SCOTT", "T_FK", "R", none, "HR", "DEPT_PK", "CASCADE", "ENABLED", "DEFERRABLE", "IMMEDIATE", "USER NAME", none, none, none};
    const TRow check{"SCOTT", "SYS_C001", "C", "qty > 0", none, none, none, "ENABLED", "NOT DEFERRABLE", "IMMEDIATE", "GENERATED NAME", when, none, none};
    const TRow bare{"SCOTT", "T_BARE", "U", none, none, none, none, none, none, none, none, none, none, none};
    const TRow empties{"", "", "R", "", "", "", "", "", "", "", "", none, "", ""};
    TRow untyped = pk;
    untyped[2] = none;
    // A key that is initially deferred has to be deferrable too, which the events put right. The
    // row uk says both, so it can be packed. Once DEFERRABLE is "NOT DEFERRABLE" or NULL, the row
    // has to go through the fields.
    TRow deferredOnly = uk;
    deferredOnly[8] = "NOT DEFERRABLE";
    TRow deferredNull = uk;
    deferredNull[8] = none;
    TRow deferredLower = uk;
    deferredLower[8] = none;
    deferredLower[9] = "deferred";
    struct TCase {
        const char* What;
        QList<TRow> Rows;
        // Whether LoadKeyRows is expected to pack the rows. With false it has loaded them through
        // the fields, and the resulting rows must be the same either way.
        bool Packed;
    };
    const std::vector<TCase> cases{
        {"as the dictionary gives them", {pk, uk, fk, check, check, fk}, true},
        {"nulls take the new row's defaults", {bare, pk, bare}, true},
        {"empty texts", {empties, pk}, true},
        {"none", {}, true},
        {"a row without its type takes it by its place", {untyped, pk, untyped}, false},
        {"initially deferred, not deferrable", {pk, deferredOnly}, false},
        {"initially deferred, deferrable not said", {deferredNull, pk}, false},
        {"initially deferred in small letters", {pk, deferredLower}, false},
    };
    // Each row's values with their types, one line a row.
    const auto rowsOf = [](db::TMemTableEh* t) {
        QStringList rows;
        for (int row = 0; row < t->RecordCount(); ++row) {
            QStringList r;
            for (const db::TField* f : t->Fields()) {
                const QVariant v = t->RowValue(row, f);
                r << (v.isNull() ? QStringLiteral("(null)") : v.toString() + u'/' + QLatin1String(v.typeName()));
            }
            rows << r.join(u'|');
        }
        return J(rows);
    };
    db::TMemTableEh* keys = e->MT_Keys;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        db::TMemTableEh source;
        for (const QString& f : fields)
            source.FieldDefs().Add(f, f == QLatin1String("LAST_CHANGE") ? db::ftDateTime
                                      : f == QLatin1String("SEARCH_CONDITION") ? db::ftMemo : db::ftString,
                                   f == QLatin1String("LAST_CHANGE") || f == QLatin1String("SEARCH_CONDITION") ? 0 : 128);
        source.CreateDataSet();
        for (const TRow& r : c.Rows) {
            source.Append();
            for (int k = 0; k < fields.size(); ++k) source.FieldByName(fields[k])->SetValue(r[k]);
            source.Post();
        }
        keys->SetReadOnly(false);
        // The reference load: without defaults given, each row is appended through the fields and
        // their events. Its rows and the place of the cursor are kept, and LoadKeyRows then fills
        // the same table from the same source.
        TMemTableEhHelper::LoadFromDS(keys, &source);
        const std::string fielded = rowsOf(keys);
        const int fieldedAt = keys->RecNo();
        EXPECT_EQ(e->LoadKeyRows(&source), c.Packed);
        EXPECT_EQ(rowsOf(keys), fielded);
        EXPECT_EQ(keys->RecNo(), fieldedAt);
        EXPECT_EQ(keys->RecordCount(), c.Rows.size());
    }
    // The list was loaded here, not by the window: nothing to save.
    e->HasCloseQuery = false;
    e->close();
}

// The Columns list loaded packed with the new-row defaults holds what appending each row through
// the fields (with the new-row event) holds: a null of a defaulted field, whatever the other
// cells hold, takes the default; an empty or null text, a text of any letters, does not. The
// source has the list's own fields, so that the rows without a default are taken where they lie.
TEST_F(TableEditorTest, ColumnRowsPackedWithDefaultsAreThoseAppendedThroughTheFields)
{
    // As with the keys, the window lends its columns table with the events attached, and the test
    // supplies the rows.
    TFrmEditorTable* e = Open(QStringLiteral("ORDERS"));
    ASSERT_NE(e, nullptr);
    db::TMemTableEh* columns = e->MT_Columns;
    const QVariant none;
    struct TCase {
        const char* What;
        // The three fields that have a default. The cases move a NULL through each place, because
        // filling one place must not disturb the cells beside it.
        QList<std::array<QVariant, 3>> Rows;   // NULLABLE, HIDDEN_COLUMN, VIRTUAL_COLUMN
    };
    const std::vector<TCase> cases{
        {"as the dictionary gives them", {{"N", "NO", "NO"}, {"Y", "YES", "NO"}, {"N", "NO", "YES"}}},
        {"all null", {{none, none, none}, {"N", "NO", "NO"}, {none, none, none}}},
        {"one null among texts, in each place",
         {{none, "YES", "YES"}, {"N", none, "YES"}, {"N", "YES", none}, {"N", "YES", "YES"}}},
        {"empty and null texts are no nulls", {{QString(""), QString(""), QString("")}, {QString(), QString(), QString()}}},
        {"letters of two bytes", {{QString::fromUtf8("\xce\xa9"), QString::fromUtf8("\xc3\xbc"), none}, {none, QString::fromUtf8("\xe4\xb8\xad"), "NO"}}},
        {"none", {}},
    };
    const auto rowsOf = [](db::TMemTableEh* t) {
        QStringList rows;
        for (int row = 0; row < t->RecordCount(); ++row) {
            QStringList r;
            for (const db::TField* f : t->Fields()) {
                const QVariant v = t->RowValue(row, f);
                r << (v.isNull() ? QStringLiteral("(null)") : v.toString() + u'/' + QLatin1String(v.typeName()));
            }
            rows << r.join(u'|');
        }
        return J(rows);
    };
    const char* defaulted[] = {"NULLABLE", "HIDDEN_COLUMN", "VIRTUAL_COLUMN"};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        db::TMemTableEh source;
        // Name, type and size are taken from the list itself, so the source's rows have the same
        // layout as the target's.
        for (const db::TField* f : columns->Fields()) source.FieldDefs().Add(f->FieldName(), f->DataType(), f->Size());
        source.CreateDataSet();
        int n = 0;
        for (const auto& r : c.Rows) {
            source.Append();
            // The names C1, C2 and so on keep the rows apart in the output, so a row in the wrong
            // place would show.
            source.FieldByName(QStringLiteral("COLUMN_NAME"))->SetAsString(QStringLiteral("C%1").arg(++n));
            source.FieldByName(QStringLiteral("Type"))->SetAsString(QStringLiteral("NUMBER"));
            for (int k = 0; k < 3; ++k) source.FieldByName(QLatin1String(defaulted[k]))->SetValue(r[size_t(k)]);
            source.Post();
        }
        columns->SetReadOnly(false);
        // First without defaults, which appends row by row through the event, then with the
        // defaults given, which may pack. The result of the first load is what the second has to
        // reach.
        TMemTableEhHelper::LoadFromDS(columns, &source);
        const std::string fielded = rowsOf(columns);
        TMemTableEhHelper::LoadFromDS(columns, &source, UTableParts::ColumnDefaults());
        EXPECT_EQ(rowsOf(columns), fielded);
        EXPECT_EQ(columns->RecordCount(), c.Rows.size());
    }
    e->HasCloseQuery = false;
    e->close();
}

TEST_F(TableEditorTest, PrivilegesAreARowPerGranteeAndTriggersShowTheirState)
{
    // Delete is granted to PUBLIC and revoked again, so its cell must be empty while the insert
    // granted in the same statement stays. REFERENCES and UPDATE come without the grant option and
    // SELECT with it, which shows as YES and GRANTABLE.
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
    // Revoking a privilege that was not granted has to raise ORA-01927. If no exception comes,
    // ADD_FAILURE reports it, as the statement would otherwise pass in silence.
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
    // One line a grantee, with the privileges in the order of the fields, so BOB has select,
    // update and references, and PUBLIC has insert.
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
    // The click starts a new load and the wait is for its end, so the flag must have been lowered
    // by the time the click returns. After it, BOB's row remains with two privileges and the
    // trigger is enabled.
    QTest::mouseClick(e->bRefresh, Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_EQ(J(Rows(e->MT_Privileges, fields)), J({QStringLiteral("BOB|||YES||YES||"), QStringLiteral("PUBLIC||YES|||||")}));
    EXPECT_EQ(J(Rows(e->MT_Triggers, triggerFields)), J({QStringLiteral("SCOTT|ORDERS_BI|BEFORE EACH ROW|INSERT|ENABLED")}));
    e->close();
}

TEST_F(TableEditorTest, AViewFailingMidLoadLeavesTheLaterPagesEmpty)
{
    // Every statement that matches all_indexes gets this error. The keys are read before the
    // indexes and stay, while the privileges and triggers come after them and are not read any
    // more, so their tables end empty. The table's comment still shows.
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

// The Indexes page fills while the worker reads the grantees: the grantees' statement waits in
// the server until the page shows (or a while, then answers all the same). The table has no
// LONG value to read (a deferred one is read through the session the statement holds). Whatever
// the grantees' views answer, the Attributes page shows the table.
TEST_F(TableEditorTest, TheIndexesPageFillsWhileTheGranteesAreRead)
{
    struct TCase {
        const char* Table;
        bool AllRefused;
        int Grantees;
        const char* Message;
    };
    // Each case its own table: a window closed is gone only later.
    for (const TCase& c : {TCase{"PG1", false, 1, ""}, TCase{"PG2", true, 0, "Caught async exception Exception:\r\nORA-00942: no all"}}) {
        SCOPED_TRACE(c.Table);
        const QString table = QLatin1String(c.Table);
        DM->OraSessionMain->ExecSQL(QStringLiteral("create table %1 (id number primary key, a number, b varchar2(10))").arg(table));
        DM->OraSessionMain->ExecSQL(QStringLiteral("create index %1_ab on %1 (a, b desc)").arg(table));
        DM->OraSessionMain->ExecSQL(QStringLiteral("grant select on %1 to public").arg(table));
        // Written by the server's handler on the worker's thread and by the test on the window's
        // thread, hence atomic.
        std::atomic<bool> indexesShown{false}, indexesBeforeGrantees{false};
        // The handler holds the statement until the page shows, at most 300 times 10 ms, which is
        // 3 seconds, and so a failure cannot hang the test. Its error then sends the editor on to
        // all_tab_privs, which in the second case is refused as well.
        const int dba = Server->OnMatch(QStringLiteral("dba_tab_privs"), [&](const TStandinCall&) {
            for (int i = 0; i < 300 && !indexesShown; ++i) QThread::msleep(10);
            indexesBeforeGrantees = indexesShown.load();
            return TStandinAnswer::Error(942, QStringLiteral("no dba"));
        });
        const int all = c.AllRefused ? Server->OnMatch(QStringLiteral("all_tab_privs"), TStandinAnswer::Error(942, QStringLiteral("no all"))) : 0;
        // Opened directly and not through Open, which would come back after the load, when there
        // is no waiting worker left to look at.
        auto* e = dynamic_cast<TFrmEditorTable*>(
            UObjectEditors::OpenObjectEditor(igTable, QStringLiteral("SCOTT"), table, QString(), false, false, QString()));
        ASSERT_NE(e, nullptr);
        // Looked at here, on the window's thread, while the worker waits.
        EXPECT_TRUE(testsupport::WaitUntil([&] {
            // Two rows are the primary key's index and the one created above. The flag is raised
            // from within the wait, which is what lets the held statement go on.
            if (e->MT_Indexes->Active() && e->MT_Indexes->RecordCount() == 2) indexesShown = true;
            return e->bLoadDataComplete;
        }));
        // The handler refers to variables of this turn of the loop, so it has to be removed before
        // they go.
        Server->RemoveHandler(dba);
        if (all) Server->RemoveHandler(all);
        EXPECT_TRUE(indexesBeforeGrantees);
        EXPECT_TRUE(Rows(e->MT_Indexes, {QStringLiteral("INDEX_NAME"), QStringLiteral("COLUMNS")}).contains(table + QStringLiteral("_AB|A, B DESC")));
        // With the DBA view refused alone, the ALL view still gives PUBLIC. With both refused the
        // list is empty and one message shows, but the page of attributes is filled all the same.
        EXPECT_EQ(e->MT_Privileges->RecordCount(), c.Grantees);
        EXPECT_EQ(e->EPctFree->text(), QStringLiteral("10"));
        EXPECT_EQ(e->CBTablespace->currentText(), QStringLiteral("USERS"));
        EXPECT_EQ(J(Ui.Texts(QStringLiteral("errorwindow"))), c.Message) << J(Ui.Texts());
        Ui.Messages.clear();
        e->HasCloseQuery = false;
        e->close();
    }
}

// The Keys/Checks page fills, a check's condition (a LONG) with it, while the worker's next
// statement is held in the server with the session: the condition was read before the step was
// handed, not by the page through the session the statement holds.
TEST_F(TableEditorTest, TheChecksPageFillsWhileTheNextStatementHoldsTheSession)
{
    DM->OraSessionMain->ExecSQL(QStringLiteral("create table ckh (a number default 7 constraint ckh_pos check (a > 0), b number)"));
    // The table has no key: the indexes' query is the statement after the keys' one.
    const auto latch = Server->BlockNextCall(QStringLiteral("all_indexes"), 3000);
    auto* e = dynamic_cast<TFrmEditorTable*>(
        UObjectEditors::OpenObjectEditor(igTable, QStringLiteral("SCOTT"), QStringLiteral("CKH"), QString(), false, false, QString()));
    ASSERT_NE(e, nullptr);
    // Should an ASSERT leave the test while the server holds the statement, the guard releases it,
    // waits for the load to end and then closes the window. In the normal course it releases a
    // second time and closes.
    auto closed = qScopeGuard([&] {
        latch->Release();
        EXPECT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
        e->close();
    });
    ASSERT_TRUE(latch->WaitUntilBlocked());
    const QStringList checkFields{QStringLiteral("CONSTRAINT_NAME"), QStringLiteral("SEARCH_CONDITION")};
    bool heldWhenShown = false;
    // The question is asked at the moment the check's row appears: is the next statement still
    // held? Asking later would prove nothing, as the latch may have been released by then.
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        if (!e->MT_Checks->Active() || e->MT_Checks->RecordCount() != 1) return false;
        heldWhenShown = latch->IsBlocked();
        return true;
    }));
    EXPECT_TRUE(heldWhenShown);
    EXPECT_EQ(J(Rows(e->MT_Checks, checkFields)), "CKH_POS|a > 0");
    // A column's default is a LONG as well, so it too must have been read before the session was
    // taken by the held statement.
    EXPECT_EQ(J(Rows(e->MT_Columns, {QStringLiteral("COLUMN_NAME"), QStringLiteral("DATA_DEFAULT")})), "A|7\nB|");
    latch->Release();
    // If the latch had let go by itself after its time, the page might have filled only because
    // the session was free again.
    EXPECT_FALSE(latch->TimedOut());
}

// The table loads share one thread: a load held in the server keeps the next editor's load and
// its own refresh waiting, and once it goes on every one of them fills its pages.
TEST_F(TableEditorTest, LoadsWaitingBehindAHeldOneAllFill)
{
    // Two tables, because opening the same one again would not give a second editor whose load has
    // to wait.
    for (const char* t : {"HLD1", "HLD2"})
        DM->OraSessionMain->ExecSQL(QStringLiteral("create table %1 (id number primary key, a number)").arg(QLatin1String(t)));
    const auto latch = Server->BlockNextCall(QStringLiteral("all_indexes"), 5000);
    const auto open = [](const char* t) {
        return dynamic_cast<TFrmEditorTable*>(
            UObjectEditors::OpenObjectEditor(igTable, QStringLiteral("SCOTT"), QLatin1String(t), QString(), false, false, QString()));
    };
    TFrmEditorTable* first = open("HLD1");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(latch->WaitUntilBlocked());
    TFrmEditorTable* second = open("HLD2");
    ASSERT_NE(second, nullptr);
    // A refresh asked for while the editor's own first load is held. It must neither be lost nor
    // mix its rows with those of the held load.
    first->LoadData(false);
    latch->Release();
    EXPECT_FALSE(latch->TimedOut());
    for (TFrmEditorTable* e : {first, second}) {
        EXPECT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
        // The rows are compared exactly, so a load that filled the table twice would show here.
        // One index and one key are what the primary key makes.
        EXPECT_EQ(J(Rows(e->MT_Columns, {QStringLiteral("COLUMN_NAME")})), "ID\nA");
        EXPECT_EQ(e->MT_Indexes->RecordCount(), 1);
        EXPECT_EQ(e->MT_Keys->RecordCount(), 1);
        e->HasCloseQuery = false;
        e->close();
    }
    EXPECT_EQ(J(Ui.Texts(QStringLiteral("errorwindow"))), "");
}

TEST_F(TableEditorTest, ARefusedDbaPrivilegesViewFallsBackToTheAllView)
{
    // The grant option is given so that the fallback is seen to carry it too: the row has to show
    // GRANTABLE and not just the privilege.
    DM->OraSessionMain->ExecSQL(QStringLiteral("grant select on orders to public with grant option"));
    Server->OnMatch(QStringLiteral("dba_tab_privs"), TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    TFrmEditorTable* e = Open(QStringLiteral("ORDERS"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(J(Rows(e->MT_Privileges, {QStringLiteral("GRANTEE"), QStringLiteral("Select")})), "PUBLIC|GRANTABLE");
    // Which of the two queries is open afterwards tells where the rows came from.
    EXPECT_TRUE(e->QPrivileges_all->Active());
    EXPECT_FALSE(e->QPrivileges_dba->Active());
    e->close();
}

TEST_F(TableEditorTest, DefaultOnNullShowsAsTheDictionarySaysIt)
{
    // The dictionary keeps the value and the "on null" apart, so the default shows as 5 and the
    // other field says YES.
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
    // The window stays open after the message and goes on as one for a new table. The constraints
    // are not asked for, because the load ends once the columns turn out to be none.
    EXPECT_EQ(J(Ui.Texts(QStringLiteral("errorwindow"))), "Table NO_SUCH not found in database");
    Ui.Messages.clear();
    EXPECT_TRUE(e->bNewObject);
    EXPECT_TRUE(e->MT_Columns->IsEmpty());
    for (const QString& s : Server->Statements())
        EXPECT_FALSE(s.contains(QLatin1String("all_constraints"), Qt::CaseInsensitive)) << s.toStdString();
    e->close();
}

// An existing table's columns are read while its window is made; the first load takes those rows.
// Whatever that reading meets, the editor ends as a load reading its own columns query: the same
// rows in the grid table, its snapshot and the editor's query, the same messages, the query run
// once (twice only when it fails, the load's own run giving the message).
TEST_F(TableEditorTest, ColumnsReadBeforeTheWindowLoadAsTheLoadsOwnQuery)
{
    DM->OraSessionMain->ExecSQL(QStringLiteral("create table idt (id number generated by default on null as identity, "
                                               "who varchar2(30) default user, n number default 5)"));
    DM->OraSessionMain->ExecSQL(QStringLiteral("comment on column idt.n is 'A count'"));
    // Reads a query as well as a memory table, and a query that is not open, as after a failure,
    // gives no rows.
    const auto rows = [](db::TDataSet* t) {
        QStringList out;
        if (!t->Active()) return out;
        for (t->First(); !t->Eof(); t->Next()) {
            QStringList row;
            for (db::TField* f : t->Fields()) row << f->AsString();
            out << row.join(u'|');
        }
        return out;
    };
    const auto columnsRuns = [this] {
        int runs = 0;
        for (const QString& s : Server->Statements()) runs += s.contains(QLatin1String("all_tab_cols"), Qt::CaseInsensitive);
        return runs;
    };
    struct TCase {
        const char* Table;
        bool ColumnsFail;
        // The reading before the window replaces the load's own run, so the count is 1. It is 2 in
        // the failing case, where the load runs the query again and so gives the usual message.
        int Runs;   // of the columns query with the reading ahead
        int Columns;
    } cases[] = {{"ORDERS", false, 1, 5}, {"IDT", false, 1, 3}, {"NO_SUCH", false, 1, 0}, {"ORDERS", true, 2, 0}};
    // The loop registers a plain factory in place of the editor's own, and this puts the editor's
    // registration back however the test ends.
    const auto restore = qScopeGuard([] { TFrmEditorTable::Register(); });
    for (const TCase& c : cases) {
        const std::string hint = std::string(c.Table) + (c.ColumnsFail ? " failing" : "");
        // The handler's number is kept to remove it after the case; 0 means that none was set.
        const int failing = c.ColumnsFail ? Server->OnMatch(QStringLiteral("all_tab_cols"),
                                                            TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")))
                                          : 0;
        QStringList outcome[2];
        // The first turn uses the normal registration, which reads the columns ahead. The second
        // registers a factory that only makes the window, so the load runs its own query. What
        // either leaves behind is stored under its own index and compared at the end.
        for (int ahead = 1; ahead >= 0; --ahead) {
            if (ahead) TFrmEditorTable::Register();
            else UObjectEditors::RegisterEditorClass(igTable, [](QWidget* o, const QString& t) { return new TFrmEditorTable(o, t); });
            Server->ClearLog();
            TFrmEditorTable* e = Open(QLatin1String(c.Table));
            ASSERT_NE(e, nullptr) << hint;
            QStringList& out = outcome[ahead];
            // The outcome takes in messages, the new-table flag, the read-only state and three
            // sets of rows, separated by lines of dashes so that rows cannot pass from one set to
            // the next unnoticed.
            out << Ui.Texts(QStringLiteral("errorwindow")) << QString::number(e->bNewObject) << QString::number(e->MT_Columns->ReadOnly());
            out << rows(e->MT_Columns) << QStringLiteral("--") << rows(e->MT_Columns1) << QStringLiteral("--") << rows(e->QColumns);
            if (ahead) EXPECT_EQ(columnsRuns(), c.Runs) << hint;
            EXPECT_EQ(e->MT_Columns->RecordCount(), c.Columns) << hint;
            Ui.Messages.clear();
            // Gone, so that the next opening makes and loads a new window.
            QPointer<TFrmEditorTable> gone(e);
            e->HasCloseQuery = false;
            e->parentWidget()->close();
            // Closing posts the deletion, which would wait for the event loop. Sent at once, it
            // makes the window go before the next turn, and the pointer's check proves it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(gone.isNull()) << hint;
        }
        if (failing) Server->RemoveHandler(failing);
        // The messages in the window are part of this text, so a failure reported twice or not at
        // all makes the two ways differ.
        EXPECT_EQ(J(outcome[1]), J(outcome[0])) << hint;
    }
}

TEST_F(TableEditorTest, AnOwnerlessEditorReadsNoTriggers)
{
    // The DDL generator's editor: never shown, on the main session.
    std::unique_ptr<TFrmTemplateObjectEditor> hidden(UObjectEditors::GetObjectEditorFrm(igTable, QString(), nullptr));
    auto* e = dynamic_cast<TFrmEditorTable*>(hidden.get());
    ASSERT_NE(e, nullptr);
    // Outside a window these three fields have to be filled by hand before LoadData, since they
    // tell the load what to read.
    e->ObjectOwner = QStringLiteral("SCOTT");
    e->ObjectName = QStringLiteral("ORDERS");
    e->ft = igTable;
    e->LoadData(true);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_EQ(e->MT_Columns->RecordCount(), 5);
    EXPECT_EQ(e->MT_Keys->RecordCount(), 3);
    for (const QString& s : Server->Statements())
        EXPECT_FALSE(s.contains(QLatin1String("all_triggers"), Qt::CaseInsensitive)) << s.toStdString();
    // Nor the tablespace list: its box holds the table's own tablespace only.
    for (const QString& s : Server->Statements())
        EXPECT_FALSE(s.contains(QLatin1String("user_tablespaces"), Qt::CaseInsensitive)) << s.toStdString();
    // The list of tablespaces is not read here, so the one entry comes from the table's own row.
    EXPECT_EQ(e->CBTablespace->count(), 1);
}

// The size is shown in the largest unit that leaves no remainder: 65536 is 64 times 1024 and too
// small for MB, 3221225472 is 3 times 1073741824, and 1000 cannot be divided by 1024 and stays in
// bytes. Zero shows as an empty text with KB.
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
    // The dictionary pads the degree with blanks to ten characters. The information row keeps it
    // so, and the edit shows "1" without them.
    EXPECT_EQ(e->MTTableInfo->FieldByName(QStringLiteral("DEGREE"))->AsString(), QStringLiteral("         1"));
    // Sizes are split between an edit and a unit box: 64 and KB, 1 and MB. The unlimited number of
    // extents is shown by the checked box, and its edit stays empty.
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
    // Asked relative to the page, so the answer does not depend on whether the page's own parents
    // are enabled. The box for the kind of compression is off because the table is not compressed.
    EXPECT_FALSE(e->CBoxCompress->isEnabledTo(e->TSAttributes));
    EXPECT_TRUE(e->GBStorage->isEnabledTo(e->TSAttributes));
    // The page is editable but for what no ALTER statement changes.
    EXPECT_TRUE(e->TSAttributes->isEnabled());
    // The tablespace, the first extent and the kind of table cannot be altered in place, so these
    // controls are disabled although the page around them is enabled.
    for (QWidget* w : std::initializer_list<QWidget*>{e->CBTablespace, e->EInitialExtent, e->EMinExtent, e->CBTemporary, e->CBRowDependencies,
                                                      e->RBOrganizationHeap})
        EXPECT_FALSE(w->isEnabledTo(e->TSAttributes)) << w->objectName().toStdString();
    EXPECT_TRUE(e->EPctFree->isEnabledTo(e->TSAttributes));
    e->close();
}

TEST_F(TableEditorTest, OpeningWithAHintTurnsToThePageAndRow)
{
    // The hint is a kind and a name joined by an underscore. CONSTRAINT_ leads to the keys or to
    // the checks, according to the list that holds the name. For a name that is not there the page
    // is still turned to, and the empty field tells the loop to check no row.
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
            // The row counts as found when it is both the current one and the single selected one.
            auto* t = static_cast<db::TMemTableEh*>(grid->DataSource()->DataSet());
            EXPECT_EQ(t->FieldByName(QLatin1String(c.Field))->AsString(), QLatin1String(c.Row)) << c.Hint;
            EXPECT_EQ(const_cast<grid::TDBGridEh*>(grid)->SelectedRows().Count(), 1) << c.Hint;
        }
        e->close();
        // The closed window is deleted here, so the next hint is given to a newly made window and
        // not to one that is already loaded.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(TableEditorTest, ANewTableReadsNothingAndAFailingColumnsQueryEndsTheLoad)
{
    // A new table has nothing to read, so no statement on the dictionary's views may run. Its
    // statistics page is hidden, and the partitions page shows because partitions can be defined
    // for it.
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
    // The replacement keeps both parameters and the macro, so the load can fill them as usual, and
    // the failure comes from the view that does not exist.
    f->QColumns->SetSQL(QStringLiteral("select * from no_such_view where :o = :n &DBLink"));
    Server->ClearLog();
    f->LoadData(false);
    EXPECT_TRUE(testsupport::WaitUntil([f] { return f->bLoadDataComplete; }));
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1) << J(Ui.Texts());
    // Nothing more was read and the failed columns take no edits.
    for (const QString& s : Server->Statements()) EXPECT_FALSE(s.contains(QLatin1String("all_constraints"), Qt::CaseInsensitive)) << s.toStdString();
    // The list stays read-only after the failure, since edits could not be compared with what is
    // stored.
    EXPECT_TRUE(f->MT_Columns->ReadOnly()) << J(Ui.Texts());
    Ui.Messages.clear();
    f->close();
}

namespace {

// A scripted answer of one query: the named columns (NUMBER when the first row holds a number)
// and the rows.
TStandinAnswer Answer(const QStringList& columns, const QList<QVariantList>& rows)
{
    // A column's type is decided by the first row alone. A NULL or a text there makes it VARCHAR2,
    // and so does an answer without rows.
    std::vector<dac::standin::TStandinCol> cols;
    for (int i = 0; i < columns.size(); ++i) {
        const bool number = !rows.isEmpty() && (rows.first().value(i).typeId() == QMetaType::Int
                                                || rows.first().value(i).typeId() == QMetaType::LongLong
                                                || rows.first().value(i).typeId() == QMetaType::Double);
        cols.push_back({columns[i], number ? QStringLiteral("NUMBER") : QStringLiteral("VARCHAR2")});
    }
    return TStandinAnswer::Query(cols, rows);
}

// The dictionary row of a table the stand-in cannot make, over SALES's real columns.
TStandinAnswer TableRow(const QVariant& tablespace, const QString& partitioned, const QVariant& iotType, const QString& logging,
                        int pctFree, int pctUsed, int iniTrans, int maxTrans)
{
    // Gives one row of all_tables with the values that vary between the tests, and fixed ones for
    // the rest. The name in the row is SALES whatever table the editor has asked for, because a
    // scripted answer does not look at the parameters.
    return Answer({QStringLiteral("OWNER"), QStringLiteral("TABLE_NAME"), QStringLiteral("TABLESPACE_NAME"), QStringLiteral("PARTITIONED"),
                   QStringLiteral("IOT_TYPE"), QStringLiteral("LOGGING"), QStringLiteral("PCT_FREE"), QStringLiteral("PCT_USED"),
                   QStringLiteral("INI_TRANS"), QStringLiteral("MAX_TRANS"), QStringLiteral("TEMPORARY"), QStringLiteral("INITIAL_EXTENT"),
                   QStringLiteral("MAX_EXTENTS"), QStringLiteral("DEGREE"), QStringLiteral("INSTANCES")},
                  {{QStringLiteral("SCOTT"), QStringLiteral("SALES"), tablespace, partitioned, iotType, logging, pctFree, pctUsed, iniTrans,
                    maxTrans, QStringLiteral("N"), 65536, 2147483645, QStringLiteral("         1"), QStringLiteral("         1")}});
}

// The statements run since the log was last cleared that contain the text, without regard to case.
// An empty result thus proves that a view was not read.
QStringList Statements(dac::standin::TStandinServer* server, const char* containing)
{
    QStringList out;
    for (const QString& s : server->Statements())
        if (s.contains(QLatin1String(containing), Qt::CaseInsensitive)) out << s;
    return out;
}

} // namespace

TEST_F(TableEditorTest, PartitionedTablesShowTheirPartitionsFromTheDictionary)
{
    const QStringList partTableColumns{QStringLiteral("OWNER"), QStringLiteral("TABLE_NAME"), QStringLiteral("PARTITIONING_TYPE"),
                                       QStringLiteral("SUBPARTITIONING_TYPE"), QStringLiteral("DEF_TABLESPACE_NAME"),
                                       QStringLiteral("DEF_PCT_FREE"), QStringLiteral("DEF_INITIAL_EXTENT"), QStringLiteral("DEF_LOGGING"),
                                       QStringLiteral("INTERVAL"), QStringLiteral("DEF_BUFFER_POOL"), QStringLiteral("DEF_FREELISTS"),
                                       QStringLiteral("DEF_FREELIST_GROUPS"), QStringLiteral("DEF_INI_TRANS"), QStringLiteral("DEF_MAX_EXTENTS"),
                                       QStringLiteral("DEF_MAX_TRANS"), QStringLiteral("DEF_MIN_EXTENTS"), QStringLiteral("DEF_NEXT_EXTENT"),
                                       QStringLiteral("DEF_PCT_USED")};
    const QStringList partColumns{QStringLiteral("PARTITION_NAME"), QStringLiteral("HIGH_VALUE"), QStringLiteral("TABLESPACE_NAME"),
                                  QStringLiteral("SUBPARTITION_COUNT"), QStringLiteral("NUM_ROWS"), QStringLiteral("PARTITION_POSITION")};
    // The first half of a case is what the dictionary answers and the second half what the page
    // has to show. Strings with line breaks are the rows of the grids.
    const struct {
        const char* Type;
        const char* SubType;
        const char* Interval;
        QList<QVariantList> Partitions;
        QList<QVariantList> Subpartitions;
        const char* ShownType;
        bool SubpartitionsShown;
        bool HighValueShown;
        const char* HighValueTitle;
        const char* PartRows;
        const char* SubpartRows;
    } cases[] = {
        {"RANGE", "LIST", "",
         {{QStringLiteral("P1"), QStringLiteral("100"), QStringLiteral("USERS"), 2, 12345, 1},
          {QStringLiteral("p2"), QStringLiteral("MAXVALUE"), QStringLiteral("USERS"), 2, QVariant(), 2}},
         {{QStringLiteral("P1"), QStringLiteral("P1_A"), QStringLiteral("USERS"), QStringLiteral("'A'"), 5},
          {QStringLiteral("P1"), QStringLiteral("P1_B"), QStringLiteral("USERS"), QStringLiteral("DEFAULT"), 12340}},
         "Range", true, true, "Value less then", "P1|100|P1|12 345\n\"p2\"|MAXVALUE|\"p2\"|",
         "P1|P1_A|'A'|P1_A|5\nP1|P1_B|DEFAULT|P1_B|12 340"},
        {"RANGE", "NONE", "NUMTOYMINTERVAL(1,'MONTH')",
         {{QStringLiteral("P0"), QStringLiteral("TO_DATE(' 2024-01-01 00:00:00', 'SYYYY-MM-DD HH24:MI:SS')"), QStringLiteral("USERS"), 0, 7, 1}},
         {}, "Interval", false, true, "Value less then", "P0|TO_DATE(' 2024-01-01 00:00:00', 'SYYYY-MM-DD HH24:MI:SS')|P0|7", ""},
        {"LIST", "NONE", "", {{QStringLiteral("EAST"), QStringLiteral("'E', 'N'"), QStringLiteral("USERS"), 0, 0, 1}}, {}, "List", false,
         true, "Values", "EAST|'E', 'N'|EAST|0", ""},
        {"HASH", "NONE", "", {{QStringLiteral("SYS_P1"), QVariant(), QStringLiteral("USERS"), 0, 3, 1}}, {}, "Hash", false, false,
         "Value less then", "SYS_P1||SYS_P1|3", ""},
    };
    for (const auto& c : cases) {
        // The same patterns are scripted again in each turn, so the answers of the turn before
        // have to go first.
        Server->ClearHandlers();
        // The pattern is a regular expression: the dot is escaped, and the blank at the end keeps
        // names that only begin with all_tables from matching.
        Server->OnMatch(QStringLiteral("from sys\\.all_tables "), TableRow(QVariant(), QStringLiteral("YES"), QVariant(), QStringLiteral("YES"), 10, 40, 1, 255));
        Server->OnMatch(QStringLiteral("all_part_tables"),
                        Answer(partTableColumns, {{QStringLiteral("SCOTT"), QStringLiteral("SALES"), QLatin1String(c.Type), QLatin1String(c.SubType),
                                                   QStringLiteral("USERS"), 20, QStringLiteral("DEFAULT"), QStringLiteral("NO"),
                                                   *c.Interval ? QVariant(QLatin1String(c.Interval)) : QVariant(),
                                                   QStringLiteral("DEFAULT"), QStringLiteral("DEFAULT"), QStringLiteral("DEFAULT"), 1,
                                                   QStringLiteral("DEFAULT"), 255, QStringLiteral("DEFAULT"), QStringLiteral("DEFAULT"), 40}}));
        // The first value of a row says whose key it is, 1 for the partitions and 2 for the
        // subpartitions, as the expected texts show: ID and "sold" above, CODE below. The
        // lower-case name has to come out in quotes.
        Server->OnMatch(QStringLiteral("all_part_key_columns"),
                        Answer({QStringLiteral("T"), QStringLiteral("COLUMN_NAME"), QStringLiteral("COLUMN_POSITION")},
                               {{1, QStringLiteral("ID"), 1}, {1, QStringLiteral("sold"), 2}, {2, QStringLiteral("CODE"), 1}}));
        Server->OnMatch(QStringLiteral("all_tab_partitions"), Answer(partColumns, c.Partitions));
        Server->OnMatch(QStringLiteral("all_tab_subpartitions"),
                        Answer({QStringLiteral("PARTITION_NAME"), QStringLiteral("SUBPARTITION_NAME"), QStringLiteral("TABLESPACE_NAME"),
                                QStringLiteral("HIGH_VALUE"), QStringLiteral("NUM_ROWS")},
                               c.Subpartitions));
        const QString table = QStringLiteral("SALES_") + QString::fromLatin1(c.ShownType).toUpper();
        DM->OraSessionMain->ExecSQL(QStringLiteral("create table %1 (id number, code varchar2(10), sold date)").arg(table));
        Server->ClearLog();
        TFrmEditorTable* e = Open(table);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->TSPartitions->TabVisible()) << c.ShownType;
        EXPECT_EQ(e->CBPartitionsType->currentText().toStdString(), c.ShownType);
        EXPECT_EQ(e->EPartitionsColumns->text(), QStringLiteral("ID, \"sold\"")) << c.ShownType;
        EXPECT_EQ(!e->PanelSubpartitions->isHidden(), c.SubpartitionsShown) << c.ShownType;
        // An interval table is a RANGE table to the dictionary. What makes it "Interval" on the
        // page is the filled interval column, and the box for the interval shows only then.
        EXPECT_EQ(!e->CBPartitionInterval->isHidden(), *c.Interval != 0) << c.ShownType;
        EXPECT_EQ(e->CBPartitionInterval->isHidden() ? std::string() : e->CBPartitionInterval->currentText().toStdString(), c.Interval);
        EXPECT_EQ(e->MTTableInfo->FieldByName(QStringLiteral("PARTITION_INTERVAL"))->AsString().toStdString(), c.Interval);
        grid::TColumnEh* high = e->DBGridPartitions->FindFieldColumn(QStringLiteral("HIGH_VALUE"));
        // A hash partition has no bound, so its column is hidden. Otherwise the title depends on
        // the kind: a list has values, a range a limit.
        EXPECT_EQ(high->Visible(), c.HighValueShown) << c.ShownType;
        EXPECT_EQ(high->Title().Caption().toStdString(), c.HighValueTitle);
        const QStringList partFields{QStringLiteral("PARTITION_NAME"), QStringLiteral("HIGH_VALUE"), QStringLiteral("OLD_PARTITION_NAME"),
                                     QStringLiteral("NUM_ROWS")};
        EXPECT_EQ(J(Rows(e->MT_Part, partFields)), c.PartRows);
        EXPECT_EQ(J(Rows(e->MT_Part1, {QStringLiteral("PARTITION_NAME"), QStringLiteral("OLD_PARTITION_NAME")})),
                  J(Rows(e->MT_Part, {QStringLiteral("PARTITION_NAME"), QStringLiteral("OLD_PARTITION_NAME")})));
        const QStringList subFields{QStringLiteral("PARTITION_NAME"), QStringLiteral("SUBPARTITION_NAME"), QStringLiteral("HIGH_VALUE"),
                                    QStringLiteral("OLD_SUBPARTITION_NAME"), QStringLiteral("NUM_ROWS")};
        EXPECT_EQ(J(Rows(e->MT_Subpart, subFields)), c.SubpartRows);
        // The subpartitions are read by a statement of their own, and it must not run for a table
        // that has none.
        EXPECT_EQ(Statements(Server.get(), "all_tab_subpartitions").size(), c.SubpartitionsShown ? 1 : 0) << c.ShownType;
        if (c.SubpartitionsShown) {
            EXPECT_EQ(e->CBSubpartitionsType->currentText(), QStringLiteral("List"));
            EXPECT_EQ(e->ESubpartitionsColumns->text(), QStringLiteral("CODE"));
            EXPECT_TRUE(e->DBGridSubpartitions->FindFieldColumn(QStringLiteral("HIGH_VALUE"))->Visible());
        }
        // The partitioning of an existing table only shows: boxes disabled, column edits grey and read-only.
        EXPECT_FALSE(e->CBPartitionsType->isEnabled());
        EXPECT_FALSE(e->CBSubpartitionsType->isEnabled());
        for (QLineEdit* edit : std::initializer_list<QLineEdit*>{e->EPartitionsColumns, e->ESubpartitionsColumns}) {
            EXPECT_TRUE(edit->isReadOnly());
            // The grey background makes the read-only edits look like the disabled boxes beside
            // them.
            EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(225, 225, 225));
        }
        EXPECT_FALSE(e->bPartitionsColumns->isEnabled());
        // The Attributes page shows the partitioning defaults; "DEFAULT" sizes are empty.
        EXPECT_EQ(e->EPctFree->text(), QStringLiteral("20")) << c.ShownType;
        // The scripted all_tables row says 65536 here, and the partitioning row says "DEFAULT".
        // The empty edit shows that the second one decides, as do the 20 for pctfree against 10
        // and the logging that is off.
        EXPECT_EQ(e->EInitialExtent->text(), QString()) << c.ShownType;
        EXPECT_FALSE(e->CBLogging->isChecked()) << c.ShownType;
        // A partitioned table is not taken for an external one.
        EXPECT_TRUE(Statements(Server.get(), "all_external_tables").isEmpty());
        e->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Server->ClearHandlers();
}

TEST_F(TableEditorTest, AnIndexOrganisedTableShowsItsTopIndexsStorage)
{
    DM->OraSessionMain->ExecSQL(QStringLiteral("create table sales (id number primary key, code varchar2(10))"));
    // The table's own row has zeros for its storage and NO for logging. None of these may reach
    // the page, because an index-organised table lives in its index.
    Server->OnMatch(QStringLiteral("from sys\\.all_tables "), TableRow(QVariant(), QStringLiteral("NO"), QStringLiteral("IOT"), QStringLiteral("NO"),
                                                                    0, 0, 0, 0));
    // The quoted text occurs in the statement that reads the top index, so this row answers it.
    // Its sizes divide evenly: 1048576 shows as 1 MB and 1073741824 as 1 GB.
    Server->OnMatch(QStringLiteral("'IOT - TOP'"),
                    Answer({QStringLiteral("OWNER"), QStringLiteral("INDEX_NAME"), QStringLiteral("TABLESPACE_NAME"), QStringLiteral("PCT_FREE"),
                            QStringLiteral("INI_TRANS"), QStringLiteral("MAX_TRANS"), QStringLiteral("INITIAL_EXTENT"),
                            QStringLiteral("NEXT_EXTENT"), QStringLiteral("MIN_EXTENTS"), QStringLiteral("MAX_EXTENTS"),
                            QStringLiteral("PCT_INCREASE"), QStringLiteral("LOGGING"), QStringLiteral("DEGREE"), QStringLiteral("INSTANCES"),
                            QStringLiteral("BUFFER_POOL"), QStringLiteral("PARTITIONED"), QStringLiteral("TEMPORARY"),
                            QStringLiteral("GLOBAL_STATS"), QStringLiteral("LAST_ANALYZED"), QStringLiteral("SECONDARY"),
                            QStringLiteral("USER_STATS"), QStringLiteral("DURATION"), QStringLiteral("FREELISTS"),
                            QStringLiteral("FREELIST_GROUPS"), QStringLiteral("NUM_ROWS"), QStringLiteral("SAMPLE_SIZE")},
                           {{QStringLiteral("SCOTT"), QStringLiteral("SYS_IOT_TOP_1"), QStringLiteral("SYSAUX"), 15, 4, 255, 1048576,
                             1073741824, 1, 200, QVariant(), QStringLiteral("YES"), QStringLiteral("DEFAULT"), QStringLiteral("1"),
                             QStringLiteral("KEEP"), QStringLiteral("NO"), QStringLiteral("N"), QStringLiteral("NO"), QVariant(),
                             QStringLiteral("N"), QStringLiteral("NO"), QVariant(), QVariant(), QVariant(), 42, QVariant()}}));
    TFrmEditorTable* e = Open(QStringLiteral("SALES"));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->RBOrganizationIndex->isChecked());
    EXPECT_FALSE(e->TSExternal->TabVisible());
    EXPECT_TRUE(e->TSKeys->TabVisible());
    EXPECT_FALSE(e->TSPartitions->TabVisible());
    const struct { QWidget* W; const char* Text; } shown[] = {
        {e->CBTablespace, "SYSAUX"}, {e->EPctFree, "15"}, {e->EInitialTrans, "4"}, {e->EInitialExtent, "1"},
        {e->CBInitialExtentSize, "MB"}, {e->ENextExtent, "1"}, {e->CBNextExtentSize, "GB"}, {e->EMaxExtent, "200"},
        {e->EDegree, ""}, {e->CBBufferPool, "Keep"},
    };
    for (const auto& c : shown) {
        // The list mixes edits and boxes, so the kind of the widget is found by a cast and the
        // text taken from the one it is.
        const QString text = qobject_cast<QLineEdit*>(c.W) ? qobject_cast<QLineEdit*>(c.W)->text() : qobject_cast<QComboBox*>(c.W)->currentText();
        EXPECT_EQ(text.toStdString(), c.Text) << c.W->objectName().toStdString();
    }
    // 200 extents were given, so the box for unlimited is off and the number stands in its edit.
    EXPECT_FALSE(e->CBMaxExtentUnlimited->isChecked());
    EXPECT_TRUE(e->CBLogging->isChecked());
    // The index's "DEFAULT" degree is no number: empty.
    EXPECT_TRUE(e->MTTableInfo->FieldByName(QStringLiteral("DEGREE"))->IsNull());
    e->close();
    Server->ClearHandlers();
}

TEST_F(TableEditorTest, AnExternalTableShowsItsExternalPage)
{
    DM->OraSessionMain->ExecSQL(QStringLiteral("create table sales (id number, code varchar2(10))"));
    // No tablespace, no partitions and no index organisation make the table look like an external
    // one. The first half of the test shows that this is not enough without a row in
    // all_external_tables.
    Server->OnMatch(QStringLiteral("from sys\\.all_tables "), TableRow(QVariant(), QStringLiteral("NO"), QVariant(), QStringLiteral("YES"), 0, 0, 0, 0));
    // Without its row in the external tables' view the table is not taken for an external one.
    TFrmEditorTable* plain = Open(QStringLiteral("SALES"));
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->bExternalTable);
    EXPECT_FALSE(plain->TSExternal->TabVisible());
    EXPECT_TRUE(plain->TSKeys->TabVisible());
    EXPECT_TRUE(Statements(Server.get(), "all_external_locations").isEmpty());
    plain->close();
    // The first window is gone before the handlers for the second half are set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    Server->OnMatch(QStringLiteral("all_external_tables"),
                    Answer({QStringLiteral("OWNER"), QStringLiteral("TABLE_NAME"), QStringLiteral("TYPE_OWNER"), QStringLiteral("TYPE_NAME"),
                            QStringLiteral("DEFAULT_DIRECTORY_OWNER"), QStringLiteral("DEFAULT_DIRECTORY_NAME"), QStringLiteral("REJECT_LIMIT"),
                            QStringLiteral("ACCESS_TYPE"), QStringLiteral("ACCESS_PARAMETERS"), QStringLiteral("PROPERTY")},
                           {{QStringLiteral("SCOTT"), QStringLiteral("SALES"), QStringLiteral("SYS"), QStringLiteral("ORACLE_LOADER"),
                             QStringLiteral("SYS"), QStringLiteral("DATA_DIR"), QStringLiteral("UNLIMITED"), QStringLiteral("CLOB"),
                             QStringLiteral("  records delimited by newline  "), QStringLiteral("REFERENCED")}}));
    Server->OnMatch(QStringLiteral("all_external_locations"),
                    Answer({QStringLiteral("OWNER"), QStringLiteral("TABLE_NAME"), QStringLiteral("LOCATION"), QStringLiteral("DIRECTORY_OWNER"),
                            QStringLiteral("DIRECTORY_NAME")},
                           {{QStringLiteral("SCOTT"), QStringLiteral("SALES"), QStringLiteral("sales1.csv"), QStringLiteral("SYS"), QVariant()},
                            {QStringLiteral("SCOTT"), QStringLiteral("SALES"), QStringLiteral("sales2.csv"), QStringLiteral("SYS"),
                             QStringLiteral("OLD_DIR")}}));
    // A second table gives a second window. The scripted rows still say SALES, and the answers are
    // found by the statement's text and not by the name.
    DM->OraSessionMain->ExecSQL(QStringLiteral("create table sales_ext (id number, code varchar2(10))"));
    Server->ClearLog();
    TFrmEditorTable* e = Open(QStringLiteral("SALES_EXT"));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->bExternalTable);
    EXPECT_TRUE(e->TSExternal->TabVisible());
    for (vcl::TTabSheet* t : {e->TSKeys, e->TSChecks, e->TSIndexes, e->TSPartitions}) EXPECT_FALSE(t->TabVisible()) << t->objectName().toStdString();
    EXPECT_TRUE(e->RBOrganizationExternal->isChecked());
    // The group around the radio buttons is disabled, since the organisation of an existing table
    // cannot be changed.
    EXPECT_FALSE(e->RBOrganizationExternal->parentWidget()->isEnabled());
    EXPECT_EQ(e->CBExternalType->currentText(), QStringLiteral("ORACLE_LOADER"));
    EXPECT_EQ(e->CBExternalDefaultDirectory->currentText(), QStringLiteral("DATA_DIR"));
    // The blanks around the stored parameters are cut off for the page, and those between the
    // words stay.
    EXPECT_EQ(e->MemoExternalAccessParameters->toPlainText(), QStringLiteral("records delimited by newline"));
    EXPECT_EQ(e->CBExternalProjectColumn->currentText(), QStringLiteral("Referenced"));
    EXPECT_TRUE(e->CBExternalRejectLimitUnlimited->isChecked());
    EXPECT_EQ(e->EExternalRejectLimit->text(), QString());
    EXPECT_EQ(J(Rows(e->MT_ExternalLoc, {QStringLiteral("Directory_Name"), QStringLiteral("Location")})), "|sales1.csv\nOLD_DIR|sales2.csv");
    EXPECT_EQ(J(Rows(e->MT_ExternalLoc1, {QStringLiteral("Directory_Name"), QStringLiteral("Location")})), "|sales1.csv\nOLD_DIR|sales2.csv");
    EXPECT_EQ(e->MTExternal->RecordCount(), 1);
    // An external table has no keys, checks or indexes to read.
    EXPECT_TRUE(Statements(Server.get(), "all_constraints").isEmpty());
    EXPECT_TRUE(Statements(Server.get(), "all_indexes").isEmpty());
    // Unchanged, its SQL is the CREATE script; the changes of its properties make an ALTER block.
    EXPECT_FALSE(e->DataOnFormIsChanged());
    e->CBExternalRejectLimitUnlimited->setChecked(false);
    e->EExternalRejectLimit->setText(QStringLiteral("10"));
    e->CBExternalProjectColumn->setCurrentIndex(0);
    // The locations are edited directly in the memory table, which first has to accept changes,
    // and Last picks the file in OLD_DIR.
    e->MT_ExternalLoc->SetReadOnly(false);
    e->MT_ExternalLoc->Last();
    e->MT_ExternalLoc->Edit();
    e->MT_ExternalLoc->FieldByName(QStringLiteral("Location"))->SetAsString(QStringLiteral("sales3.csv"));
    e->MT_ExternalLoc->Post();
    e->GenerateSQL2();
    EXPECT_EQ(e->SMSQLWin->Text().toStdString(), "-- Alter table\nalter table SALES_EXT\n  location (:'sales1.csv', OLD_DIR:'sales3.csv')\n"
                                                 "  reject limit 10\n  project column all;\n");
    e->HasCloseQuery = false;
    // Deleting the surrounding window deletes the editor with it at once, without a question about
    // the changes.
    delete e->parentWidget();
    Server->ClearHandlers();
}

TEST_F(TableEditorTest, TheTablespaceBoxListsTheUsersTablespaces)
{
    TFrmEditorTable* e = Open(QStringLiteral("ORDERS"));
    ASSERT_NE(e, nullptr);
    QStringList items;
    // The user's tablespaces stand in the order of their names. The same items fill the pick list
    // of the subpartitions' grid, so a name chosen there is one the user can use.
    for (int i = 0; i < e->CBTablespace->count(); ++i) items << e->CBTablespace->itemText(i);
    EXPECT_EQ(J(items), "SYSAUX\nSYSTEM\nTEMP\nUSERS");
    EXPECT_EQ(e->CBTablespace->currentText(), QStringLiteral("USERS"));
    EXPECT_EQ(J(e->DBGridSubpartitions->FindFieldColumn(QStringLiteral("TABLESPACE_NAME"))->PickList()), J(items));
    e->close();
}

TEST_F(TableEditorTest, BitmapAndFunctionBasedIndexesShowAsOracleReportsThem)
{
    // Three indexes beside the fixture's ORDERS_QD: a bitmap, a unique one over a function and a
    // descending column, and one over a mixed-case name. Their order of creation decides the
    // numbers of the hidden columns further down.
    for (const char* sql : {"create bitmap index orders_bm on orders (note)", "create unique index orders_fn on orders (upper(note), qty desc)",
                            "create index orders_mx on orders (upper(\"Mixed\"))"})
        DM->OraSessionMain->ExecSQL(QLatin1String(sql));
    // The dictionary as Oracle has it: hidden columns with their expressions.
    auto* q = new dac::TOraQuery(nullptr);
    std::unique_ptr<dac::TOraQuery> owned(q);
    q->SetSession(DM->OraSessionMain);
    // The outer join keeps columns without an expression. ORDERS_QD shows both kinds: a hidden
    // column with the expression "QTY" and the plain column Mixed.
    q->SetSQL(QStringLiteral("select i.index_name, i.index_type, c.column_name, e.column_expression, c.descend from user_indexes i, "
                             "user_ind_columns c, user_ind_expressions e where i.index_name in ('ORDERS_BM', 'ORDERS_FN', 'ORDERS_MX', "
                             "'ORDERS_QD') and c.index_name = i.index_name and e.index_name(+) = c.index_name and "
                             "e.column_position(+) = c.column_position order by 1, c.column_position"));
    q->Open();
    QStringList dictionary;
    for (; !q->Eof(); q->Next()) {
        QStringList row;
        for (int i = 0; i < 5; ++i) row << q->Fields()[i]->AsString();
        dictionary << row.join(u'|');
    }
    // ORDERS has five columns, so hidden ones count from 6: the fixture's descending QTY is
    // SYS_NC00006$, then come the two of ORDERS_FN and the one of ORDERS_MX. Descending QTY gets a
    // hidden column for each index that uses it, 6 and 8.
    EXPECT_EQ(J(dictionary), J({QStringLiteral("ORDERS_BM|BITMAP|NOTE||ASC"),
                                QStringLiteral("ORDERS_FN|FUNCTION-BASED NORMAL|SYS_NC00007$|UPPER(\"NOTE\")|ASC"),
                                QStringLiteral("ORDERS_FN|FUNCTION-BASED NORMAL|SYS_NC00008$|\"QTY\"|DESC"),
                                QStringLiteral("ORDERS_MX|FUNCTION-BASED NORMAL|SYS_NC00009$|UPPER(\"Mixed\")|ASC"),
                                QStringLiteral("ORDERS_QD|FUNCTION-BASED NORMAL|SYS_NC00006$|\"QTY\"|DESC"),
                                QStringLiteral("ORDERS_QD|FUNCTION-BASED NORMAL|Mixed||ASC")}));
    // Their hidden columns are in TAB_COLS only: virtual, without a COLUMN_ID, typed as their values
    // (a text function's value as the stand-in describes it).
    auto columnRows = [&](const char* view) {
        q->Close();
        q->SetSQL(QStringLiteral("select column_name, column_id, data_type, data_length, hidden_column, virtual_column, user_generated, "
                                 "data_default from %1 where table_name = 'ORDERS' order by internal_column_id")
                      .arg(QLatin1String(view)));
        // USER_TAB_COLUMNS has no internal_column_id to sort by, so the other number takes its
        // place in the statement.
        if (QLatin1String(view) == QLatin1String("user_tab_columns")) q->SetSQL(q->SQL().replace(QStringLiteral("internal_column_id"), QStringLiteral("column_id")));
        q->Open();
        QStringList rows;
        for (; !q->Eof(); q->Next()) {
            QStringList row;
            for (int i = 0; i < 8; ++i) row << q->Fields()[i]->AsString();
            // From the first view just the hidden columns are kept. From the second every row is
            // kept, so a hidden column that did appear there would be seen by the search below.
            if (row[0].startsWith(QLatin1String("SYS_NC")) || QLatin1String(view) == QLatin1String("user_tab_columns")) rows << row.join(u'|');
        }
        return rows;
    };
    EXPECT_EQ(J(columnRows("user_tab_cols")), J({QStringLiteral("SYS_NC00006$||RAW|23|YES|YES|NO|\"QTY\""),
                                                 QStringLiteral("SYS_NC00007$||VARCHAR2|4000|YES|YES|NO|UPPER(\"NOTE\")"),
                                                 QStringLiteral("SYS_NC00008$||RAW|23|YES|YES|NO|\"QTY\""),
                                                 QStringLiteral("SYS_NC00009$||VARCHAR2|4000|YES|YES|NO|UPPER(\"Mixed\")")}));
    EXPECT_EQ(J(columnRows("user_tab_columns")).find("SYS_NC"), std::string::npos);
    q->Close();
    TFrmEditorTable* e = Open(QStringLiteral("ORDERS"));
    ASSERT_NE(e, nullptr);
    const QStringList fields{QStringLiteral("INDEX_NAME"), QStringLiteral("Type"), QStringLiteral("COLUMNS")};
    QStringList rows = Rows(e->MT_Indexes, fields);
    rows.sort();
    // The grid says UNIQUE for the unique function-based index and NORMAL for the others that
    // Oracle calls FUNCTION-BASED. The column lists show the expressions without the quotes Oracle
    // adds around plain names.
    EXPECT_EQ(J(rows), J({QStringLiteral("ORDERS_BM|BITMAP|NOTE"), QStringLiteral("ORDERS_FN|UNIQUE|UPPER(NOTE), QTY DESC"),
                          QStringLiteral("ORDERS_MX|NORMAL|UPPER(\"Mixed\")"), QStringLiteral("ORDERS_PI|UNIQUE|PARENT_ID"),
                          QStringLiteral("ORDERS_PK|UNIQUE|ID"), QStringLiteral("ORDERS_QD|NORMAL|QTY DESC, \"Mixed\""),
                          QStringLiteral("ORDERS_UK|UNIQUE|NOTE, QTY")}));
    EXPECT_EQ(J(Rows(e->MT_Columns, {QStringLiteral("COLUMN_NAME")})).find("SYS_NC"), std::string::npos);
    e->close();
}

TEST_F(TableEditorTest, SqlShowsTheLoadedTablesCreateScript)
{
    // Privileges to one grantee are gathered by their grant option: select and update go into one
    // statement, and insert, which has the option, into another.
    DM->OraSessionMain->ExecSQL(QStringLiteral("grant select, update on orders to public"));
    DM->OraSessionMain->ExecSQL(QStringLiteral("grant insert on orders to public with grant option"));
    TFrmEditorTable* e = Open(QStringLiteral("ORDERS"));
    ASSERT_NE(e, nullptr);
    QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
    ASSERT_TRUE(e->bSQLCodeMode);
    // The names of the columns are padded to the longest, parent_id, so that the types line up.
    // ORDERS_PK and ORDERS_UK are not among the created indexes, because the key statements
    // further down make them. The raw string ends at the first parenthesis followed by a quote, so
    // an expected text must not contain that pair.
    EXPECT_EQ(e->SMSQLWin->Text().toStdString(), R"(-- Create table
create table ORDERS
(
  id        NUMBER(10,2) not null,
  "Mixed"   VARCHAR2(30) default 'x',
  qty       NUMBER,
  parent_id NUMBER(10),
  note      VARCHAR2(40 char) not null
)
tablespace USERS
  pctfree 10
  pctused 40
  initrans 1
  maxtrans 255
  storage
  (
    initial 64K
    next 1M
    minextents 1
    maxextents unlimited
  );

-- Add comments to the table
comment on table ORDERS
  is 'Customer orders';

-- Add comments to the columns
comment on column ORDERS.qty
  is 'How many';

-- Privileges
grant select, update on ORDERS to PUBLIC;
grant insert on ORDERS to PUBLIC with grant option;

-- Add indexes
create unique index ORDERS_PI on ORDERS (PARENT_ID)
  tablespace USERS
  pctfree 10
  initrans 2
  maxtrans 255
  storage
  (
    initial 64K
    next 1M
    minextents 1
    maxextents unlimited
  );
create index ORDERS_QD on ORDERS (QTY DESC, "Mixed")
  tablespace USERS
  pctfree 10
  initrans 2
  maxtrans 255
  storage
  (
    initial 64K
    next 1M
    minextents 1
    maxextents unlimited
  );

-- Add keys constraints
alter table ORDERS
  add constraint orders_pk primary key (ID);
alter table ORDERS
  add constraint orders_uk unique (NOTE, QTY);
alter table ORDERS
  add constraint orders_fk foreign key (PARENT_ID)
  references PARENT (ID);

-- Add checks constraints
alter table ORDERS
  add constraint qty_nn
  check ("QTY" IS NOT NULL);
alter table ORDERS
  add constraint qty_pos
  check (qty > 0);)");
    e->close();
}

namespace {

// Appends a row of the named field values to a memory table of the form.
void AddRow(db::TMemTableEh* t, std::initializer_list<std::pair<const char*, QString>> values)
{
    // A load may leave the table read-only, so it is opened for changes first. Append gives the
    // row its new-row defaults, and the named values are then written over them; fields not named
    // keep the defaults.
    t->SetReadOnly(false);
    t->Append();
    for (const auto& [field, value] : values) t->FieldByName(QLatin1String(field))->SetAsString(value);
    t->Post();
}

// Sets VIRTUAL_COLUMN to NO expressly and turns a missing default into an empty text. Virtual
// columns are added by the tests through AddRow.
void AddColumn(TFrmEditorTable* e, const QString& name, const QString& type, const QString& nullable = QStringLiteral("Y"),
               const QString& def = QString())
{
    AddRow(e->MT_Columns, {{"COLUMN_NAME", name}, {"Type", type}, {"NULLABLE", nullable}, {"DATA_DEFAULT", def}, {"VIRTUAL_COLUMN", QStringLiteral("NO")}});
}

QString L(const char* s) { return QString::fromUtf8(s); }

// A preference set for one case and put back after it.
template <typename T>
struct TPrefGuard {
    Pref::TKey<T> Key;
    T Saved;
    // The members are initialised in the order they are declared, so the old value is read before
    // the new one is set.
    TPrefGuard(Pref::TKey<T> key, T value) : Key(key), Saved(Prefs().Get(key)) { Prefs().Set(key, value); }
    ~TPrefGuard() { Prefs().Set(Key, Saved); }
};

} // namespace

TEST_F(TableEditorTest, TheCreateScriptOfFormStates)
{
    // Form fills in a new table's editor and Script is the complete text it must give, without a
    // line break at the end. The table is named "t" in the loop and written as T.
    const struct {
        const char* What;
        std::function<void(TFrmEditorTable*)> Form;
        const char* Script;
    } cases[] = {
        {"the shape: a name one blank before its type",
         [](TFrmEditorTable* e) {
             // The longest name has four letters, so id is padded by two blanks and one more
             // separates it from its type.
             AddColumn(e, L("ID"), L("NUMBER"), L("N"));
             AddColumn(e, L("NAME"), L("VARCHAR2(30)"));
         },
         "-- Create table\ncreate table T\n(\n  id   NUMBER not null,\n  name VARCHAR2(30)\n);"},
        {"one column, index-organised with its key inline",
         [](TFrmEditorTable* e) {
             // An index-organised table cannot be created without its primary key, so the key goes
             // inside the parentheses and is not added by a later ALTER.
             AddColumn(e, L("ID"), L("NUMBER"), L("N"));
             AddRow(e->MT_Keys, {{"CONSTRAINT_NAME", L("T_PK")}, {"CONSTRAINT_TYPE", L("P")}, {"COLUMNS", L("id")}});
             e->RBOrganizationIndex->setChecked(true);
         },
         "-- Create table\ncreate table T\n(\n  id NUMBER not null,\nconstraint t_pk primary key (ID)\n)\norganization index;"},
        {"a virtual column without type, not null",
         [](TFrmEditorTable* e) {
             // The empty type leaves its place blank, which explains the two blanks before "as".
             // NOT NULL comes after "virtual", where Oracle's syntax has it.
             AddColumn(e, L("A"), L("NUMBER"));
             AddRow(e->MT_Columns, {{"COLUMN_NAME", L("LONGER")}, {"Type", QString()}, {"NULLABLE", L("N")}, {"DATA_DEFAULT", L("a * 2")},
                                    {"VIRTUAL_COLUMN", L("YES")}});
         },
         "-- Create table\ncreate table T\n(\n  a      NUMBER,\n  longer  as (a * 2) virtual not null\n);"},
        {"typed defaults: a number, sysdate, a quoted text, a bare text, on null",
         [](TFrmEditorTable* e) {
             // The column's type decides about quotes. 5 and sysdate stay as they are, 'a' is
             // already quoted, and the bare it's of a VARCHAR2 column becomes 'it''s'.
             AddColumn(e, L("N"), L("NUMBER"), L("Y"), L("5"));
             AddColumn(e, L("D"), L("DATE"), L("Y"), L("sysdate"));
             AddColumn(e, L("Q"), L("VARCHAR2(5)"), L("Y"), L("'a'"));
             AddColumn(e, L("B"), L("VARCHAR2(5)"), L("Y"), L("it's"));
             AddRow(e->MT_Columns, {{"COLUMN_NAME", L("O")}, {"Type", L("NUMBER")}, {"NULLABLE", L("Y")}, {"DATA_DEFAULT", L("0")},
                                    {"DEFAULT_ON_NULL", L("YES")}});
         },
         "-- Create table\ncreate table T\n(\n  n NUMBER default 5,\n  d DATE default sysdate,\n  q VARCHAR2(5) default 'a',\n"
         "  b VARCHAR2(5) default 'it''s',\n  o NUMBER default on null 0\n);"},
        {"temporary, rows kept at commit, storage group off",
         [](TFrmEditorTable* e) {
             AddColumn(e, L("ID"), L("NUMBER"));
             e->CBTemporary->setChecked(true);
             e->CBPreserveRowsOnCommit->setChecked(true);
             // The page has a pctfree, but the storage group is disabled as for a temporary table,
             // so nothing of it is written.
             e->EPctFree->setText(L("10"));
             e->GBStorage->setEnabled(false);
         },
         "-- Create table\ncreate global temporary table T\n(\n  id NUMBER\n)\non commit preserve rows;"},
        {"external with locations and referenced columns",
         [](TFrmEditorTable* e) {
             // The lines of the access parameters are indented one by one and the apostrophe in a
             // file name is doubled. The pctfree and the extent set at the end must not appear,
             // since an external table has no storage. The project column is written as an ALTER
             // after the CREATE.
             AddColumn(e, L("ID"), L("NUMBER"));
             e->RBOrganizationExternal->setChecked(true);
             e->CBExternalType->setCurrentText(L("ORACLE_LOADER"));
             e->CBExternalDefaultDirectory->setCurrentText(L("DATA_DIR"));
             e->MemoExternalAccessParameters->setPlainText(L("records delimited by newline\n  fields terminated by ','"));
             AddRow(e->MT_ExternalLoc, {{"Directory_Name", L("DATA_DIR")}, {"Location", L("a'1.csv")}});
             AddRow(e->MT_ExternalLoc, {{"Directory_Name", L("OLD_DIR")}, {"Location", L("b.csv")}});
             e->CBExternalRejectLimitUnlimited->setChecked(true);
             e->CBExternalProjectColumn->setCurrentIndex(1);
             e->EPctFree->setText(L("10"));
             e->EInitialExtent->setText(L("64"));
         },
         "-- Create table\ncreate table T\n(\n  id NUMBER\n)\norganization external\n(\n  type ORACLE_LOADER\n  default directory  DATA_DIR\n"
         "  access parameters\n  (\n    records delimited by newline\n    fields terminated by ','\n  )\n"
         "  location (DATA_DIR:'a''1.csv', OLD_DIR:'b.csv')\n)\nreject limit UNLIMITED;\n-- Set project column property\n"
         "alter table T\n  project column referenced;"},
        {"external without locations, a reject limit",
         [](TFrmEditorTable* e) {
             // No directory, no parameters and no files: each of these parts is left out, and the
             // limit comes as a number.
             AddColumn(e, L("ID"), L("NUMBER"));
             e->RBOrganizationExternal->setChecked(true);
             e->CBExternalType->setCurrentText(L("ORACLE_DATAPUMP"));
             e->CBExternalDefaultDirectory->setCurrentText(QString());
             e->EExternalRejectLimit->setText(QStringLiteral("10"));
         },
         "-- Create table\ncreate table T\n(\n  id NUMBER\n)\norganization external\n(\n  type ORACLE_DATAPUMP\n)\nreject limit 10;"},
        {"storage: 2 GB as 2048M, unlimited, pools, compress, result cache, cache, parallel default, row options",
         [](TFrmEditorTable* e) {
             AddColumn(e, L("ID"), L("NUMBER"));
             e->CBTablespace->setCurrentIndex(e->CBTablespace->findText(L("USERS")));
             e->EInitialTrans->setText(L("2"));
             // 2 with the unit at index 3, GB, is written as 2 times 1024 in M, so 2048M. 1000
             // with the unit at index 0 is a number of bytes and has no letter.
             e->EInitialExtent->setText(L("2"));
             e->CBInitialExtentSize->setCurrentIndex(3);
             e->ENextExtent->setText(L("1000"));
             e->CBNextExtentSize->setCurrentIndex(0);
             e->EMaxExtent->setText(L("5"));
             // The checked box wins over the 5 in the edit beside it, so "unlimited" is written.
             // The number of instances is left empty while the degree is 4, and the script then
             // says "instances default".
             e->CBMaxExtentUnlimited->setChecked(true);
             e->EPctIncrease->setText(L("0"));
             e->CBBufferPool->setCurrentIndex(1);
             e->CBCellFlashCache->setCurrentIndex(2);
             e->CBCompress->setChecked(true);
             e->CBoxCompress->setCurrentIndex(3);
             e->CBResultCache->setCurrentIndex(1);
             e->CBCache->setChecked(true);
             e->CBParallel->setChecked(true);
             e->EDegree->setText(L("4"));
             e->CBRowDependencies->setChecked(true);
             e->CBEnableRowMovement->setChecked(true);
         },
         "-- Create table\ncreate table T\n(\n  id NUMBER\n)\ntablespace USERS\n  initrans 2\n  storage\n  (\n    initial 2048M\n    next 1000\n"
         "    maxextents unlimited\n    pctincrease 0\n    buffer_pool KEEP\n    cell_flash_cache NONE\n  )\ncompress for ARCHIVE HIGH\n"
         "result_cache (mode FORCE)\ncache\nparallel ( degree 4 instances default )\nrowdependencies\nenable row movement;"},
        {"storage preferences off: no tablespace, no storage",
         [](TFrmEditorTable* e) {
             AddColumn(e, L("ID"), L("NUMBER"));
             e->CBTablespace->setCurrentIndex(e->CBTablespace->findText(L("USERS")));
             e->EPctFree->setText(L("10"));
             e->EInitialExtent->setText(L("64"));
             e->CBInitialExtentSize->setCurrentIndex(1);
             // The preferences are changed inside the case. The guards made at the top of the loop
             // had saved the earlier values, so they also undo this.
             Prefs().Set(Pref::CBIncludeTablespaceInformationForTableScript, false);
             Prefs().Set(Pref::CBIncludeStorageInformationForTableScript, false);
         },
         "-- Create table\ncreate table T\n(\n  id NUMBER\n);"},
        {"range partitions with list subpartitions",
         [](TFrmEditorTable* e) {
             AddColumn(e, L("ID"), L("NUMBER"));
             AddColumn(e, L("CODE"), L("VARCHAR2(1)"));
             e->CBPartitionsType->setCurrentIndex(0);
             e->EPartitionsColumns->setText(L("id"));
             e->CBSubpartitionsType->setCurrentIndex(1);
             e->ESubpartitionsColumns->setText(L("code"));
             // The subpartitions are added as P1_A, P2_A, P1_B, and the script gathers them under
             // their partitions: both of P1 first, then the one of P2. P3 has none and gets no
             // parentheses. The extent is given in bytes, and 65536 is written as 64K.
             AddRow(e->MT_Part, {{"PARTITION_NAME", L("P1")}, {"HIGH_VALUE", L("100")}, {"TABLESPACE_NAME", L("USERS")}, {"INITIAL_EXTENT", L("65536")}});
             AddRow(e->MT_Part, {{"PARTITION_NAME", L("P2")}, {"HIGH_VALUE", L("MAXVALUE")}});
             AddRow(e->MT_Part, {{"PARTITION_NAME", L("P3")}, {"HIGH_VALUE", L("MAXVALUE")}});
             AddRow(e->MT_Subpart, {{"PARTITION_NAME", L("P1")}, {"SUBPARTITION_NAME", L("P1_A")}, {"HIGH_VALUE", L("'A'")}});
             AddRow(e->MT_Subpart, {{"PARTITION_NAME", L("P2")}, {"SUBPARTITION_NAME", L("P2_A")}, {"HIGH_VALUE", L("'A'")}, {"TABLESPACE_NAME", L("USERS")}});
             AddRow(e->MT_Subpart, {{"PARTITION_NAME", L("P1")}, {"SUBPARTITION_NAME", L("P1_B")}, {"HIGH_VALUE", L("DEFAULT")}});
         },
         "-- Create table\ncreate table T\n(\n  id   NUMBER,\n  code VARCHAR2(1)\n)\npartition by RANGE (ID)\nsubpartition by list (CODE)\n(\n"
         "  partition P1 values less than (100)\n    tablespace USERS\n  storage\n  (\n      initial 64K\n  )\n  (\n"
         "    subpartition P1_A values ('A'),\n    subpartition P1_B values (DEFAULT)\n  ),\n  partition P2 values less than (MAXVALUE)\n  (\n"
         "    subpartition P2_A values ('A') tablespace USERS\n  ),\n  partition P3 values less than (MAXVALUE)\n);"},
        {"an interval",
         [](TFrmEditorTable* e) {
             AddColumn(e, L("ID"), L("NUMBER"));
             // An interval table is written as a RANGE with an INTERVAL clause behind it, the
             // reverse of how the loaded page tells it from the dictionary.
             e->CBPartitionsType->setCurrentIndex(3);
             e->CBPartitionInterval->setCurrentText(L("100"));
             e->EPartitionsColumns->setText(L("id"));
             AddRow(e->MT_Part, {{"PARTITION_NAME", L("P0")}, {"HIGH_VALUE", L("100")}});
         },
         "-- Create table\ncreate table T\n(\n  id NUMBER\n)\npartition by RANGE (ID)\nINTERVAL(100)\n(\n  partition P0 values less than (100)\n);"},
        {"hash partitions carry no bound",
         [](TFrmEditorTable* e) {
             AddColumn(e, L("ID"), L("NUMBER"));
             e->CBPartitionsType->setCurrentIndex(1);
             e->EPartitionsColumns->setText(L("id"));
             // The bound x is given on purpose and must be ignored, as a hash partition has none.
             // The name h1 is written in capitals.
             AddRow(e->MT_Part, {{"PARTITION_NAME", L("h1")}, {"HIGH_VALUE", L("x")}});
             AddRow(e->MT_Part, {{"PARTITION_NAME", L("H2")}});
         },
         "-- Create table\ncreate table T\n(\n  id NUMBER\n)\npartition by HASH (ID)\n(\n  partition H1\n,\n  partition H2\n);"},
        {"list partitions and the \"/\" terminator",
         [](TFrmEditorTable* e) {
             AddColumn(e, L("C"), L("CHAR(1)"));
             e->CBPartitionsType->setCurrentIndex(2);
             e->EPartitionsColumns->setText(L("c"));
             AddRow(e->MT_Part, {{"PARTITION_NAME", L("EAST")}, {"HIGH_VALUE", L("'E', 'N'")}});
             // With this choice the statement ends with a slash on a line of its own, and there is
             // no semicolon after the parenthesis.
             Prefs().Set(Pref::CBSeparatorCharacterForDDLStatements, 1);
         },
         "-- Create table\ncreate table T\n(\n  c CHAR(1)\n)\npartition by LIST (C)\n(\n  partition EAST values ('E', 'N')\n)\n/"},
        {"blocks: comments with quotes, privileges, indexes, keys, checks",
         [](TFrmEditorTable* e) {
             AddRow(e->MT_Columns, {{"COLUMN_NAME", L("ID")}, {"Type", L("NUMBER")}, {"COMMENTS", L("the 'key'")}});
             AddRow(e->MT_Columns, {{"COLUMN_NAME", L("\"Odd\"")}, {"Type", L("NUMBER")}, {"COMMENTS", L("x")}});
             e->ETableComment->setText(L("it's"));
             // BOB's two plain privileges share a statement, and the one with the grant option
             // follows in its own. NOBODY has a row without a privilege and gets no statement. The
             // quoted name stays in its quotes.
             AddRow(e->MT_Privileges, {{"GRANTEE", L("BOB")}, {"Select", L("YES")}, {"Update", L("GRANTABLE")}, {"Insert", L("YES")}});
             AddRow(e->MT_Privileges, {{"GRANTEE", L("NOBODY")}});
             AddRow(e->MT_Privileges, {{"GRANTEE", L("\"lower\"")}, {"Index", L("GRANTABLE")}});
             AddRow(e->MT_Keys, {{"OWNER", L("SCOTT")}, {"CONSTRAINT_NAME", L("T_PK")}, {"CONSTRAINT_TYPE", L("P")}, {"COLUMNS", L("ID")},
                                 {"DEFERRABLE", L("DEFERRABLE")}, {"DEFERRED", L("DEFERRED")}});
             // The referenced table may carry its owner already or leave it to R_OWNER, as the
             // next key does. Both have to come out as BOB.PARENT, with the owner written once.
             // "NO ACTION" is Oracle's default and is not written.
             AddRow(e->MT_Keys, {{"OWNER", L("SCOTT")}, {"CONSTRAINT_NAME", L("T_FK")}, {"CONSTRAINT_TYPE", L("R")}, {"COLUMNS", L("ID")},
                                 {"R_TABLE", L("BOB.PARENT")}, {"R_OWNER", L("BOB")}, {"RefColumns", L("id")}, {"DELETE_RULE", L("CASCADE")}});
             AddRow(e->MT_Keys, {{"OWNER", L("SCOTT")}, {"CONSTRAINT_NAME", L("T_FK2")}, {"CONSTRAINT_TYPE", L("R")}, {"COLUMNS", L("ID")},
                                 {"R_TABLE", L("PARENT")}, {"R_OWNER", L("BOB")}, {"RefColumns", L("ID")}, {"DELETE_RULE", L("NO ACTION")},
                                 {"STATUS", L("DISABLED")}});
             // This index has the name of the primary key, which makes it by itself, so it gets no
             // statement.
             AddRow(e->MT_Indexes, {{"OWNER", L("SCOTT")}, {"INDEX_NAME", L("T_PK")}, {"Type", L("UNIQUE")}, {"COLUMNS", L("ID")}});
             // The storage is written with its bytes turned into 64K and 2147483645 extents into
             // "unlimited". The prefix length follows "compress", and the index without one gets
             // the bare word.
             AddRow(e->MT_Indexes, {{"OWNER", L("SCOTT")}, {"INDEX_NAME", L("T_B")}, {"Type", L("BITMAP")}, {"COLUMNS", L("\"Odd\", upper(id)")},
                                    {"TABLESPACE_NAME", L("USERS")}, {"StorageInfo", L("x")}, {"INITIAL_EXTENT", L("65536")},
                                    {"MAX_EXTENTS", L("2147483645")}, {"COMPRESSION", L("ENABLED")}, {"PREFIX_LENGTH", L("1")}});
             AddRow(e->MT_Indexes, {{"OWNER", L("SCOTT")}, {"INDEX_NAME", L("T_S")}, {"Type", L("NORMAL")}, {"COLUMNS", L("id desc")},
                                    {"PCT_FREE", L("5")}, {"StorageInfo", L("x")}, {"COMPRESSION", L("ENABLED")}});
             AddRow(e->MT_Indexes, {{"OWNER", L("SCOTT")}, {"INDEX_NAME", L("T_D")}, {"Type", L("DOMAIN")}, {"COLUMNS", L("ID")},
                                    {"ITYP_OWNER", L("CTXSYS")}, {"ITYP_NAME", L("CONTEXT")}, {"PARAMETERS", L("sync (on commit)")}});
             // The server makes and drops LOB indexes with their columns, so this row is left out
             // of the script.
             AddRow(e->MT_Indexes, {{"OWNER", L("SCOTT")}, {"INDEX_NAME", L("SYS_IL0001$$")}, {"Type", L("LOB")}, {"COLUMNS", L("ID")}});
             // A condition with a server-given name is added without a name, so that the server
             // gives it one again. T_CK has its own name and keeps it.
             AddRow(e->MT_Checks, {{"CONSTRAINT_NAME", L("SYS_C001")}, {"GENERATED", L("GENERATED NAME")}, {"SEARCH_CONDITION", L("id > 0")}});
             AddRow(e->MT_Checks, {{"CONSTRAINT_NAME", L("T_CK")}, {"GENERATED", L("USER NAME")}, {"SEARCH_CONDITION", L("id < 9")},
                                   {"STATUS", L("DISABLED")}});
         },
         "-- Create table\ncreate table T\n(\n  id    NUMBER,\n  \"Odd\" NUMBER\n);\n\n-- Add comments to the table\ncomment on table T\n  is 'it''s';\n\n"
         "-- Add comments to the columns\ncomment on column T.id\n  is 'the ''key''';\ncomment on column T.\"Odd\"\n  is 'x';\n\n-- Privileges\n"
         "grant select, insert on T to BOB;\ngrant update on T to BOB with grant option;\ngrant index on T to \"lower\" with grant option;\n\n"
         "-- Add indexes\ncreate bitmap index T_B on T (\"Odd\", UPPER(ID))\n  tablespace USERS\n  storage\n  (\n    initial 64K\n"
         "    maxextents unlimited\n  )\n  compress 1;\ncreate index T_S on T (ID DESC)\n  compress;\ncreate index T_D on T (ID)\n"
         "  indextype is CTXSYS.CONTEXT\n  parameters ('sync (on commit)');\n\n-- Add keys constraints\nalter table T\n"
         "  add constraint t_pk primary key (ID)\n  deferrable initially deferred;\nalter table T\n  add constraint t_fk foreign key (ID)\n"
         "  references BOB.PARENT (ID) on delete cascade;\nalter table T\n  add constraint t_fk2 foreign key (ID)\n  references BOB.PARENT (ID)\n"
         "  disable;\n\n-- Add checks constraints\nalter table T\n  add check (id > 0);\nalter table T\n  add constraint t_ck\n  check (id < 9)\n  disable;"},
        {"a blank table comment writes nothing",
         [](TFrmEditorTable* e) {
             AddColumn(e, L("ID"), L("NUMBER"));
             e->ETableComment->setText(L("   "));
         },
         "-- Create table\ncreate table T\n(\n  id NUMBER\n);"},
    };
    for (const auto& c : cases) {
        // The three preferences are fixed for each case and put back at its end, also when the
        // case itself has changed them.
        TPrefGuard<bool> tablespace(Pref::CBIncludeTablespaceInformationForTableScript, true);
        TPrefGuard<bool> storage(Pref::CBIncludeStorageInformationForTableScript, true);
        TPrefGuard<int> separator(Pref::CBSeparatorCharacterForDDLStatements, 0);
        TFrmEditorTable* e = Open(QString(), QString(), true);
        ASSERT_NE(e, nullptr);
        // A new table starts without a chosen tablespace, so a case that does not pick one must
        // not get a tablespace clause.
        EXPECT_EQ(e->CBTablespace->currentIndex(), -1) << c.What;
        e->ETableName->setText(L("t"));
        c.Form(e);
        QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
        ASSERT_TRUE(e->bSQLCodeMode) << c.What;
        EXPECT_EQ(e->SMSQLWin->Text().toStdString(), c.Script) << c.What;
        e->HasCloseQuery = false;
        e->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(TableEditorSizes, ExtentsAndBytesTakeDigitsOnlyIn64Bits)
{
    // Unit counts bytes, KB, MB and GB from 0. StrToBytes leaves out what is no digit, so "1a2" is
    // 12 and with KB 12288. 2 GB and more no longer fit in 32 signed bits: 3000 GB are
    // 3221225472000 bytes. The written size turns GB into M, 2 into 2048M.
    const struct { const char* Value; int Unit; qint64 Bytes; const char* Word; } cases[] = {
        {"64", 1, 65536, "64K"}, {"1", 2, 1048576, "1M"}, {"2", 3, 2147483648LL, "2048M"}, {"4", 3, 4294967296LL, "4096M"},
        {"1000", 0, 1000, "1000"}, {"1a2", 1, 12288, "1a2K"}, {"", 2, 0, "M"}, {"3000", 3, 3221225472000LL, "3072000M"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TFrmEditorTable::StrToBytes(QLatin1String(c.Value), c.Unit), c.Bytes) << c.Value;
        EXPECT_EQ(TFrmEditorTable::GetExtendWord(QLatin1String(c.Value), c.Unit).toStdString(), c.Word) << c.Value;
    }
}

TEST_F(TableEditorTest, LoadedDefaultsAreWrittenAsLoadedAndIdentityColumnsAsIdentity)
{
    DM->OraSessionMain->ExecSQL(QStringLiteral("create table idt (id number generated by default on null as identity, "
                                               "k number generated always as identity, who varchar2(30) default user, n number default 5)"));
    // Without storage and tablespace the expected text is just the columns, which are what this
    // test is about.
    TPrefGuard<bool> storage(Pref::CBIncludeStorageInformationForTableScript, false);
    TPrefGuard<bool> tablespace(Pref::CBIncludeTablespaceInformationForTableScript, false);
    TFrmEditorTable* e = Open(QStringLiteral("IDT"));
    ASSERT_NE(e, nullptr);
    QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
    // DEFAULT USER stays the function, and the identity columns keep their own sequences.
    EXPECT_EQ(e->SMSQLWin->Text().toStdString(),
              "-- Create table\ncreate table IDT\n(\n  id  NUMBER generated by default on null as identity not null,\n"
              "  k   NUMBER generated always as identity not null,\n  who VARCHAR2(30) default user,\n  n   NUMBER default 5\n);");
    e->close();
}

namespace {

// Every row of a memory table, every field but those named, joined; the number of an identity
// column's sequence, which the server makes, left out.
QStringList AllRows(db::TMemTableEh* t, const QStringList& except = {})
{
    // The sequence's number is replaced by a fixed text, because a table made again gets a new
    // sequence and its default names it. The pattern is static, so it is built once for all calls.
    static const QRegularExpression sequence(QStringLiteral("ISEQ\\$\\$_[0-9]+"));
    QStringList out;
    for (t->First(); !t->Eof(); t->Next()) {
        QStringList row;
        for (int i = 0; i < t->Fields().Count(); ++i) {
            db::TField* f = t->Fields()[i];
            // The field's name stands before its value, so a difference in the output says which
            // field it is in.
            if (!except.contains(f->FieldName())) row << f->FieldName() + u'=' + f->AsString().replace(sequence, QStringLiteral("ISEQ$$_n"));
        }
        out << row.join(u'|');
    }
    return out;
}

// Closes the editor's window, so that the next opening of the same table makes a new one.
void CloseWindow(TFrmEditorTable* e)
{
    // Without the question a changed form would not hold the close up. Deleting the surrounding
    // window destroys the editor at once, so the pointer handed in must not be used afterwards.
    e->HasCloseQuery = false;
    delete e->parentWidget();
}

} // namespace

TEST_F(TableEditorTest, TheCreateScriptRunMakesTheSameTableAgain)
{
    // The table sets as many properties as it can to other than their usual values, such as
    // pctfree 20, initrans 3 and a finite number of extents. A property that the script forgot
    // would then come back as the server's default and show in the comparison.
    for (const char* sql : {
             "create table rt (id number(6) not null, name varchar2(30 char) default user, amount number(10,2) default 0 not null,"
             " who varchar2(10) default 'it''s', made date default sysdate, k number generated by default on null as identity,"
             " constraint rt_pk primary key (id), constraint rt_uk unique (name, amount),"
             " constraint rt_fk foreign key (id) references parent (id) on delete cascade, constraint rt_ck check (amount >= 0))"
             " tablespace users pctfree 20 pctused 50 initrans 3 maxtrans 100 storage (initial 128K next 2M minextents 1 maxextents 500"
             " pctincrease 0 buffer_pool keep) nologging compress for oltp cache result_cache (mode force) parallel (degree 4 instances 1)"
             " rowdependencies enable row movement",
             "alter table rt add check (id > 0)",
             "create index rt_amount on rt (amount desc, upper(name)) pctfree 5 initrans 4 storage (initial 1M) compress 1",
             "create bitmap index rt_who on rt (who) tablespace sysaux",
             "comment on table rt is 'Round ''trip'''",
             "comment on column rt.name is 'Who''s name'",
             "grant select, insert on rt to public",
             "grant update on rt to public with grant option",
         })
        DM->OraSessionMain->ExecSQL(QLatin1String(sql));
    TFrmEditorTable* e = Open(QStringLiteral("RT"));
    ASSERT_NE(e, nullptr);
    QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
    const QString script = e->SMSQLWin->Text();
    // Names the server gives again differ: the generated check's and its not-null checks'.
    const QStringList serverNames{QStringLiteral("CONSTRAINT_NAME"), QStringLiteral("LAST_CHANGE")};
    // The lists are turned into text while the window still exists, since CloseWindow destroys the
    // tables with it.
    const QStringList columns = AllRows(e->MT_Columns), columns1 = AllRows(e->MT_Columns1);
    const QStringList keys = AllRows(e->MT_Keys), indexes = AllRows(e->MT_Indexes), privileges = AllRows(e->MT_Privileges);
    const QStringList checks = AllRows(e->MT_Checks, serverNames), info = AllRows(e->MTTableInfo);
    const QString comment = e->ETableComment->text();
    CloseWindow(e);
    DM->OraSessionMain->ExecSQL(QStringLiteral("drop table rt purge"));
    // The script run as Apply runs it, from a new table's editor.
    TFrmEditorTable* n = Open(QString(), QString(), true);
    ASSERT_NE(n, nullptr);
    n->ETableName->setText(QStringLiteral("RT"));
    // In SQL mode Apply runs the text of the memo, so the form behind it can stay empty but for
    // the name that the editor loads afterwards.
    QTest::mouseClick(n->bSQLMode, Qt::LeftButton);
    n->SMSQLWin->SetText(script);
    Server->ClearLog();
    QTest::mouseClick(n->bApply, Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil([n] { return n->bLoadDataComplete; }));
    EXPECT_TRUE(n->ApplySucceeded()) << J(Ui.Texts());
    // Once applied, the window no longer stands for a new table, so a second Apply would alter it
    // and not create it.
    EXPECT_FALSE(n->bNewObject);
    CloseWindow(n);

    TFrmEditorTable* again = Open(QStringLiteral("RT"));
    ASSERT_NE(again, nullptr);
    // The names of the checks are left out on both sides, because the unnamed check gets a new one
    // from the server. The other lists are compared with their names.
    EXPECT_EQ(J(AllRows(again->MT_Columns)), J(columns));
    EXPECT_EQ(J(AllRows(again->MT_Columns1)), J(columns1));
    EXPECT_EQ(J(AllRows(again->MT_Keys)), J(keys));
    EXPECT_EQ(J(AllRows(again->MT_Checks, serverNames)), J(checks));
    EXPECT_EQ(J(AllRows(again->MT_Indexes)), J(indexes));
    EXPECT_EQ(J(AllRows(again->MT_Privileges)), J(privileges));
    EXPECT_EQ(J(AllRows(again->MTTableInfo)), J(info));
    EXPECT_EQ(again->ETableComment->text(), comment);
    QTest::mouseClick(again->bSQLMode, Qt::LeftButton);
    // The script of the new table has to be the same text, so making the table from its script
    // again and again would change nothing.
    EXPECT_EQ(again->SMSQLWin->Text().toStdString(), script.toStdString());
    CloseWindow(again);
}

TEST_F(TableEditorTest, AFormTheServerDoesNotRunIsRefusedAndMarkedByApply)
{
    TFrmEditorTable* e = Open(QString(), QString(), true);
    ASSERT_NE(e, nullptr);
    e->ETableName->setText(QStringLiteral("PT"));
    AddColumn(e, L("ID"), L("NUMBER"));
    AddColumn(e, L("CODE"), L("VARCHAR2(2)"));
    // List subpartitions on several columns, which the stand-in does not make.
    e->CBPartitionsType->setCurrentIndex(0);
    e->EPartitionsColumns->setText(L("id"));
    e->CBSubpartitionsType->setCurrentIndex(1);
    // Two columns are what makes the server refuse the statement. The rows below are complete, so
    // the error cannot come from an unfinished form.
    e->ESubpartitionsColumns->setText(L("id, code"));
    AddRow(e->MT_Part, {{"PARTITION_NAME", L("P1")}, {"HIGH_VALUE", L("10")}});
    AddRow(e->MT_Subpart, {{"PARTITION_NAME", L("P1")}, {"SUBPARTITION_NAME", L("P1_A")}, {"HIGH_VALUE", L("(1, 'A')")}});
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_FALSE(e->ApplySucceeded());
    const QStringList errors = Ui.Texts(QStringLiteral("errorwindow"));
    ASSERT_EQ(errors.size(), 1) << J(Ui.Texts());
    EXPECT_TRUE(errors.first().startsWith(QLatin1String("ORA-03001"))) << errors.first().toStdString();
    EXPECT_TRUE(errors.first().contains(QLatin1String("PARTITION BY"))) << errors.first().toStdString();
    Ui.Messages.clear();
    // The window still stands for a table that does not exist, so the user can correct the form
    // and apply it again. The flag for the error is what marks the statement in the script.
    EXPECT_TRUE(e->bNewObject);
    EXPECT_TRUE(e->ErrorInScript);
    // Nothing was made.
    auto* q = new dac::TOraQuery(nullptr);
    std::unique_ptr<dac::TOraQuery> owned(q);
    q->SetSession(DM->OraSessionMain);
    q->SetSQL(QStringLiteral("select count(*) from user_tables where table_name = 'PT'"));
    q->Open();
    // The count is asked of the dictionary itself, apart from what the editor believes.
    EXPECT_EQ(q->Fields()[0]->AsInteger(), 0);
    CloseWindow(e);
}

TEST_F(TableEditorTest, BeforeRelease18ReadOnlyFollowsAsAnAlter)
{
    // The clause inside CREATE TABLE is used from release 18 on. Before that the table is created
    // first and an ALTER follows it.
    const struct { const char* Release; const char* Script; } cases[] = {
        {"12.2.0.1.0", "-- Create table\ncreate table T\n(\n  id NUMBER\n);\nalter table T read only;"},
        {"19.0.0.0.0", "-- Create table\ncreate table T\n(\n  id NUMBER\n)\nread only;"},
    };
    const QString saved = Server->ServerVersion();
    for (const auto& c : cases) {
        Server->SetServerVersion(QLatin1String(c.Release));
        // The release is learned on connecting, so the session is closed and opened again after
        // each change, and once more at the end to give the next test the usual server.
        DM->OraSessionMain->Disconnect();
        DM->OraSessionMain->Connect();
        TPrefGuard<bool> storage(Pref::CBIncludeStorageInformationForTableScript, false);
        TPrefGuard<bool> tablespace(Pref::CBIncludeTablespaceInformationForTableScript, false);
        TFrmEditorTable* e = Open(QString(), QString(), true);
        ASSERT_NE(e, nullptr);
        e->ETableName->setText(L("T"));
        AddColumn(e, L("ID"), L("NUMBER"));
        e->CBReadOnly->setChecked(true);
        QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
        EXPECT_EQ(e->SMSQLWin->Text().toStdString(), c.Script) << c.Release;
        CloseWindow(e);
    }
    Server->SetServerVersion(saved);
    DM->OraSessionMain->Disconnect();
    DM->OraSessionMain->Connect();
}

TEST_F(TableEditorTest, AnIndexOrganisedTablesScriptMakesItAgain)
{
    // Tablespace, pctfree, initrans and the first extent differ from the defaults. The script adds
    // what the server chose itself: maxtrans, the next extent and the limit of extents.
    DM->OraSessionMain->ExecSQL(QStringLiteral("create table iot (id number constraint iot_pk primary key, v varchar2(10)) organization index"
                                               " tablespace sysaux pctfree 5 initrans 3 storage (initial 128K)"));
    TFrmEditorTable* e = Open(QStringLiteral("IOT"));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->RBOrganizationIndex->isChecked());
    EXPECT_EQ(e->CBTablespace->currentText(), QStringLiteral("SYSAUX"));
    QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
    const QString script = e->SMSQLWin->Text();
    EXPECT_EQ(script.toStdString(), "-- Create table\ncreate table IOT\n(\n  id NUMBER not null,\n  v  VARCHAR2(10),\nconstraint iot_pk primary key (ID)\n)\n"
                                    "organization index\ntablespace SYSAUX\n  pctfree 5\n  initrans 3\n  maxtrans 255\n  storage\n  (\n"
                                    "    initial 128K\n    next 1M\n    minextents 1\n    maxextents unlimited\n  );");
    const QStringList info = AllRows(e->MTTableInfo), indexes = AllRows(e->MT_Indexes);
    CloseWindow(e);
    DM->OraSessionMain->ExecSQL(QStringLiteral("drop table iot purge"));
    // The session runs a single statement without its terminator, so the last character, the
    // semicolon, is cut off.
    DM->OraSessionMain->ExecSQL(script.chopped(1));
    TFrmEditorTable* again = Open(QStringLiteral("IOT"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(J(AllRows(again->MTTableInfo)), J(info));
    EXPECT_EQ(J(AllRows(again->MT_Indexes)), J(indexes));
    QTest::mouseClick(again->bSQLMode, Qt::LeftButton);
    EXPECT_EQ(again->SMSQLWin->Text().toStdString(), script.toStdString());
    CloseWindow(again);
}

namespace {

// Sets the named fields of the row of MT_Columns whose loaded name is given.
void EditColumn(TFrmEditorTable* e, const char* old, std::initializer_list<std::pair<const char*, QString>> values)
{
    e->MT_Columns->SetReadOnly(false);
    // The row is found by its loaded name, which stays while COLUMN_NAME is edited, so a column
    // that has been renamed can be edited again. A name that is not found ends this helper and
    // marks the test as failed.
    ASSERT_TRUE(e->MT_Columns->Locate(QStringLiteral("OLD_NAME"), QLatin1String(old))) << old;
    e->MT_Columns->Edit();
    for (const auto& [field, value] : values) e->MT_Columns->FieldByName(QLatin1String(field))->SetAsString(value);
    e->MT_Columns->Post();
}

} // namespace

TEST_F(TableEditorTest, TheAlterScriptOfColumnAndCommentEdits)
{
    // Edit changes a freshly loaded ORDERS. A null Script says that the edit is no change at all,
    // and then the editor must still give the CREATE script.
    const struct {
        const char* What;
        std::function<void(TFrmEditorTable*)> Edit;
        const char* Script;
    } cases[] = {
        {"rename and retype", [](TFrmEditorTable* e) { EditColumn(e, "QTY", {{"COLUMN_NAME", L("QUANTITY")}, {"Type", L("NUMBER(12,2)")}}); },
         "-- Rename columns\nalter table ORDERS rename column qty to quantity;\n\n-- Modify columns\nalter table ORDERS modify QUANTITY NUMBER(12,2);\n"},
        {"a plain name's case alone is no rename", [](TFrmEditorTable* e) { EditColumn(e, "QTY", {{"COLUMN_NAME", L("qty")}}); }, nullptr},
        {"a quoted name's case is a rename", [](TFrmEditorTable* e) { EditColumn(e, "\"Mixed\"", {{"COLUMN_NAME", L("\"MIXED\"")}}); },
         "-- Rename columns\nalter table ORDERS rename column \"Mixed\" to \"MIXED\";\n"},
        {"blanks in a type change nothing", [](TFrmEditorTable* e) { EditColumn(e, "ID", {{"Type", L("number( 10 , 2 )")}}); }, nullptr},
        {"default and comment removed, nullability changed",
         [](TFrmEditorTable* e) {
             // A default cannot be taken away in Oracle, so removing it is written as "default
             // null"; likewise an emptied comment is written as an empty text. The nullability has
             // a statement of its own, without the type, which did not change.
             EditColumn(e, "\"Mixed\"", {{"DATA_DEFAULT", QString()}, {"NULLABLE", L("N")}});
             EditColumn(e, "QTY", {{"COMMENTS", QString()}});
         },
         "-- Modify columns\nalter table ORDERS modify \"Mixed\" not null;\nalter table ORDERS modify \"Mixed\" default null;\n\n"
         "-- Add comments to the columns\ncomment on column ORDERS.QTY\n  is '';\n"},
        {"a typed default is quoted by its type", [](TFrmEditorTable* e) { EditColumn(e, "NOTE", {{"DATA_DEFAULT", L("it's")}}); },
         "-- Modify columns\nalter table ORDERS modify NOTE default 'it''s';\n"},
        {"a dropped column as stored, an added one with its default and comment",
         [](TFrmEditorTable* e) {
             // A row that is in the snapshot but not in the grid's table is a dropped column, and
             // a row without a loaded name is an added one. Drops are written before additions.
             e->MT_Columns->SetReadOnly(false);
             ASSERT_TRUE(e->MT_Columns->Locate(QStringLiteral("OLD_NAME"), L("\"Mixed\"")));
             e->MT_Columns->Delete();
             AddRow(e->MT_Columns, {{"COLUMN_NAME", L("ADDED")}, {"Type", L("NUMBER")}, {"DATA_DEFAULT", L("5")}, {"NULLABLE", L("N")},
                                    {"COMMENTS", L("new")}, {"VIRTUAL_COLUMN", L("NO")}});
         },
         "-- Drop columns\nalter table ORDERS drop column \"Mixed\";\n\n-- Add columns\nalter table ORDERS add added NUMBER default 5 not null;\n\n"
         "-- Add comments to the columns\ncomment on column ORDERS.ADDED\n  is 'new';\n"},
        {"the table comment", [](TFrmEditorTable* e) { e->ETableComment->setText(L("Orders' book")); },
         "\n-- Modify table comment\ncomment on table ORDERS is 'Orders'' book';\n"},
        {"next extent 1 MB to 2 MB and logging off",
         [](TFrmEditorTable* e) {
             // Two separate statements come out, one with the storage clause and one with the
             // attributes of the table, and only the values that differ from the snapshot stand in
             // them.
             e->ENextExtent->setText(L("2"));
             e->CBLogging->setChecked(false);
         },
         "-- Alter table\nalter table ORDERS\n  storage\n  (\n    next 2M\n  );\n-- Alter table\nalter table ORDERS\n  nologging;\n"},
        {"2 GB as 2048M", [](TFrmEditorTable* e) { e->ENextExtent->setText(L("2")); e->CBNextExtentSize->setCurrentIndex(3); },
         "-- Alter table\nalter table ORDERS\n  storage\n  (\n    next 2048M\n  );"},
        {"the same size in another unit changes nothing", [](TFrmEditorTable* e) { e->ENextExtent->setText(L("1024")); e->CBNextExtentSize->setCurrentIndex(1); },
         nullptr},
        {"read only, parallel, pctfree, cache",
         [](TFrmEditorTable* e) {
             // The attributes share one statement in a fixed order, not in that of the edits. The
             // instances were not touched and are written with the loaded value, because the
             // parallel clause is written as a whole.
             e->CBReadOnly->setChecked(true);
             e->CBParallel->setChecked(true);
             e->EDegree->setText(L("4"));
             e->EPctFree->setText(L("20"));
             e->CBCache->setChecked(true);
         },
         "-- Alter table\nalter table ORDERS\n  pctfree 20\n  cache\n  read only\n  parallel\n  (\n    degree 4\n    instances 1\n  );\n"},
        {"unlimited to a number, compress, monitoring off",
         [](TFrmEditorTable* e) {
             // The number counts only once the box for unlimited is off, so both are changed. The
             // compression and the monitoring go into the second statement.
             e->CBMaxExtentUnlimited->setChecked(false);
             e->EMaxExtent->setText(L("300"));
             e->CBCompress->setChecked(true);
             e->CBoxCompress->setCurrentIndex(1);
             e->CBMonitoring->setChecked(false);
         },
         "-- Alter table\nalter table ORDERS\n  storage\n  (\n    maxextents 300\n  );\n-- Alter table\nalter table ORDERS\ncompress basic\n"
         "  nomonitoring;\n"},
    };
    for (const auto& c : cases) {
        // The editor is made without a window or a parent, so the test owns it and each case
        // starts from a newly loaded table.
        std::unique_ptr<TFrmTemplateObjectEditor> hidden(UObjectEditors::GetObjectEditorFrm(igTable, QString(), nullptr));
        auto* e = dynamic_cast<TFrmEditorTable*>(hidden.get());
        ASSERT_NE(e, nullptr);
        e->ObjectOwner = QStringLiteral("SCOTT");
        e->ObjectName = QStringLiteral("ORDERS");
        e->ft = igTable;
        e->LoadData(true);
        ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
        // Asked before the edit: the load alone must not count as a change, or the cases that
        // expect none would fail for another reason.
        EXPECT_FALSE(e->DataOnFormIsChanged()) << c.What;
        c.Edit(e);
        e->GenerateSQL2();
        if (c.Script) {
            EXPECT_TRUE(e->DataOnFormIsChanged()) << c.What;
            // The script is made once more after the question about changes. It has to be built
            // from the beginning each time and not grow by what was there before.
            e->GenerateSQL2();
            EXPECT_EQ(e->SMSQLWin->Text().toStdString(), c.Script) << c.What;
        } else {
            // Unchanged: the CREATE script.
            EXPECT_FALSE(e->DataOnFormIsChanged()) << c.What;
            e->GenerateSQL2();
            EXPECT_TRUE(e->SMSQLWin->Text().startsWith(QLatin1String("-- Create table"))) << c.What;
        }
    }
}

TEST_F(TableEditorTest, SizesOf2GbAndMoreCompareIn64Bits)
{
    // 4 GB is 4294967296, one more than 32 bits can hold. Cut to 32 bits it would be 0, and the
    // untouched table would look changed.
    DM->OraSessionMain->ExecSQL(QStringLiteral("create table big (a number) storage (initial 64K next 4G maxextents unlimited) parallel (degree 4)"));
    std::unique_ptr<TFrmTemplateObjectEditor> hidden(UObjectEditors::GetObjectEditorFrm(igTable, QString(), nullptr));
    auto* e = dynamic_cast<TFrmEditorTable*>(hidden.get());
    ASSERT_NE(e, nullptr);
    e->ObjectOwner = QStringLiteral("SCOTT");
    e->ObjectName = QStringLiteral("BIG");
    e->ft = igTable;
    e->LoadData(true);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_EQ(e->ENextExtent->text(), QStringLiteral("4"));
    EXPECT_EQ(e->CBNextExtentSize->currentText(), QStringLiteral("GB"));
    // 4 GB unchanged is no change; a parallel table made serial is.
    EXPECT_FALSE(e->DataOnFormIsChanged());
    e->CBParallel->setChecked(false);
    e->GenerateSQL2();
    EXPECT_EQ(e->SMSQLWin->Text().toStdString(), "-- Alter table\nalter table BIG\n  noparallel;\n");
}

TEST_F(TableEditorTest, TheAlterScriptOfPrivilegeChanges)
{
    // BOB has a privilege with the grant option and two without, and ANN one. This allows for each
    // kind of change: an option lost, an option gained, a privilege lost, a grantee gone and a new
    // one.
    for (const char* sql : {"create user bob identified by bob", "create user ann identified by ann",
                            "grant select on orders to bob with grant option", "grant update, delete on orders to bob",
                            "grant select on orders to ann"})
        DM->OraSessionMain->ExecSQL(QLatin1String(sql));
    std::unique_ptr<TFrmTemplateObjectEditor> hidden(UObjectEditors::GetObjectEditorFrm(igTable, QString(), nullptr));
    auto* e = dynamic_cast<TFrmEditorTable*>(hidden.get());
    ASSERT_NE(e, nullptr);
    e->ObjectOwner = QStringLiteral("SCOTT");
    e->ObjectName = QStringLiteral("ORDERS");
    e->ft = igTable;
    e->LoadData(true);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_FALSE(e->DataOnFormIsChanged());
    e->MT_Privileges->SetReadOnly(false);
    // BOB: select loses its grant option, update gains one, delete goes; ANN goes; PUBLIC comes.
    ASSERT_TRUE(e->MT_Privileges->Locate(QStringLiteral("GRANTEE"), L("BOB")));
    e->MT_Privileges->Edit();
    e->MT_Privileges->FieldByName(QStringLiteral("Select"))->SetAsString(L("YES"));
    e->MT_Privileges->FieldByName(QStringLiteral("Update"))->SetAsString(L("GRANTABLE"));
    // An empty text in the cell means that the privilege is not held, so it is compared with the
    // snapshot's YES and gives a revoke.
    e->MT_Privileges->FieldByName(QStringLiteral("Delete"))->SetAsString(QString());
    e->MT_Privileges->Post();
    ASSERT_TRUE(e->MT_Privileges->Locate(QStringLiteral("GRANTEE"), L("ANN")));
    e->MT_Privileges->Delete();
    AddRow(e->MT_Privileges, {{"GRANTEE", L("PUBLIC")}, {"Insert", L("YES")}, {"Index", L("GRANTABLE")}});
    e->GenerateSQL2();
    // Oracle cannot take back the grant option alone, so select is revoked from BOB and granted
    // again without it. The remark in the script warns that the revoke also reaches those to whom
    // BOB had passed it on. Gaining the option needs just a grant.
    EXPECT_EQ(e->SMSQLWin->Text().toStdString(),
              "\n-- Grant/Revoke object privileges\nrevoke select on SCOTT.ORDERS from ANN;\n"
              "-- The revoke also takes back what BOB granted of select with the grant option\n"
              "revoke select on SCOTT.ORDERS from BOB;\ngrant select on SCOTT.ORDERS to BOB;\n"
              "grant update on SCOTT.ORDERS to BOB with grant option;\nrevoke delete on SCOTT.ORDERS from BOB;\n"
              "grant insert on SCOTT.ORDERS to PUBLIC;\ngrant index on SCOTT.ORDERS to PUBLIC with grant option;");
    // The script runs on the server and leaves what the form shows.
    for (const QString& statement : e->SMSQLWin->Text().split(u'\n'))
        if (statement.startsWith(QLatin1String("grant")) || statement.startsWith(QLatin1String("revoke")))
            DM->OraSessionMain->ExecSQL(statement.chopped(1));
    e->LoadData(false);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_EQ(J(Rows(e->MT_Privileges, {QStringLiteral("GRANTEE"), QStringLiteral("Select"), QStringLiteral("Insert"), QStringLiteral("Update"),
                                        QStringLiteral("Delete"), QStringLiteral("Index")})),
              "BOB|YES||GRANTABLE||\nPUBLIC||YES|||GRANTABLE");
    // After the reload the snapshot holds the new state, so nothing is left to change.
    EXPECT_FALSE(e->DataOnFormIsChanged());
}

TEST_F(TableEditorTest, TheAlterScriptOfTriggerChanges)
{
    for (const char* sql : {"create trigger orders_bi before insert on orders for each row begin null; end;",
                            "create trigger orders_bu before update on orders for each row begin null; end;"})
        DM->OraSessionMain->ExecSQL(QLatin1String(sql));
    TFrmEditorTable* e = Open(QStringLiteral("ORDERS"));
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->MT_Triggers->RecordCount(), 2);
    // The table is opened for changes by the test. In the window, the grid's column for the name
    // is read-only and the state is what can be edited.
    e->MT_Triggers->SetReadOnly(false);
    ASSERT_TRUE(e->MT_Triggers->Locate(QStringLiteral("TRIGGER_NAME"), L("ORDERS_BI")));
    e->MT_Triggers->Edit();
    e->MT_Triggers->FieldByName(QStringLiteral("STATUS"))->SetAsString(L("DISABLED"));
    e->MT_Triggers->Post();
    ASSERT_TRUE(e->MT_Triggers->Locate(QStringLiteral("TRIGGER_NAME"), L("ORDERS_BU")));
    e->MT_Triggers->Delete();
    e->GenerateSQL2();
    // The deleted row gives a drop and the changed state a disable. The drops come first in the
    // script.
    EXPECT_EQ(e->SMSQLWin->Text().toStdString(), "-- Drop triggers\ndrop trigger ORDERS_BU;\n\n-- Modify triggers\nalter trigger ORDERS_BI disable;\n");
    CloseWindow(e);

    // A hidden editor reads no triggers and writes none of their changes.
    std::unique_ptr<TFrmTemplateObjectEditor> hidden(UObjectEditors::GetObjectEditorFrm(igTable, QString(), nullptr));
    auto* h = dynamic_cast<TFrmEditorTable*>(hidden.get());
    ASSERT_NE(h, nullptr);
    h->ObjectOwner = QStringLiteral("SCOTT");
    h->ObjectName = QStringLiteral("ORDERS");
    h->ft = igTable;
    // The hidden editor does not read triggers at all, so its empty list must not be taken for one
    // from which all triggers were deleted.
    h->LoadData(true);
    ASSERT_TRUE(testsupport::WaitUntil([h] { return h->bLoadDataComplete; }));
    EXPECT_TRUE(h->MT_Triggers->IsEmpty());
    EXPECT_FALSE(h->DataOnFormIsChanged());
}

TEST_F(TableEditorTest, TheAlterScriptOfCheckChanges)
{
    // The check has no name of its own, so the server gives it one. The later steps find it by its
    // GENERATED field.
    DM->OraSessionMain->ExecSQL(QStringLiteral("alter table orders add check (id < 1000000)"));
    std::unique_ptr<TFrmTemplateObjectEditor> hidden(UObjectEditors::GetObjectEditorFrm(igTable, QString(), nullptr));
    auto* e = dynamic_cast<TFrmEditorTable*>(hidden.get());
    ASSERT_NE(e, nullptr);
    e->ObjectOwner = QStringLiteral("SCOTT");
    e->ObjectName = QStringLiteral("ORDERS");
    e->ft = igTable;
    e->LoadData(true);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_FALSE(e->DataOnFormIsChanged());
    e->MT_Checks->SetReadOnly(false);
    // QTY_NN goes, QTY_POS only changes its state, the server-named check changes its condition
    // while disabled, and a new one comes.
    ASSERT_TRUE(e->MT_Checks->Locate(QStringLiteral("CONSTRAINT_NAME"), L("QTY_NN")));
    e->MT_Checks->Delete();
    ASSERT_TRUE(e->MT_Checks->Locate(QStringLiteral("CONSTRAINT_NAME"), L("QTY_POS")));
    e->MT_Checks->Edit();
    e->MT_Checks->FieldByName(QStringLiteral("STATUS"))->SetAsString(L("DISABLED"));
    e->MT_Checks->Post();
    ASSERT_TRUE(e->MT_Checks->Locate(QStringLiteral("GENERATED"), L("GENERATED NAME")));
    // The server's name is not known beforehand, so it is read from the row and put into the
    // expected text.
    const QString serverName = e->MT_Checks->FieldByName(QStringLiteral("CONSTRAINT_NAME"))->AsString();
    e->MT_Checks->Edit();
    e->MT_Checks->FieldByName(QStringLiteral("SEARCH_CONDITION"))->SetAsString(L("id < 2000000"));
    e->MT_Checks->FieldByName(QStringLiteral("STATUS"))->SetAsString(L("DISABLED"));
    // A changed condition cannot be altered in place: the check is dropped by the server's name
    // and added again without one, with "disable" in the same statement. It must therefore not
    // appear a second time in the block that enables and disables.
    e->MT_Checks->Post();
    AddRow(e->MT_Checks, {{"CONSTRAINT_NAME", L("NOTE_NE")}, {"SEARCH_CONDITION", L("note <> 'x'")}, {"STATUS", L("ENABLED")}});
    e->GenerateSQL2();
    EXPECT_EQ(e->SMSQLWin->Text().toStdString(),
              "-- Drop check constraints \nalter table SCOTT.ORDERS drop constraint QTY_NN;\n\n-- Modify checks\nalter table ORDERS drop constraint "
                  + serverName.toStdString()
                  + ";\nalter table ORDERS\n  add check (id < 2000000)\n  disable;\n\n-- Add checks\nalter table ORDERS\n  add constraint note_ne\n"
                    "  check (note <> 'x');\n\n-- Enable/Disable check constraints \nalter table ORDERS\n  disable constraint QTY_POS;\n");
}

TEST_F(TableEditorTest, TheAlterScriptOfIndexChanges)
{
    // The index is compressed by one column, so that there is something to take away in the edit.
    DM->OraSessionMain->ExecSQL(QStringLiteral("create index orders_note on orders (note, qty) compress 1"));
    std::unique_ptr<TFrmTemplateObjectEditor> hidden(UObjectEditors::GetObjectEditorFrm(igTable, QString(), nullptr));
    auto* e = dynamic_cast<TFrmEditorTable*>(hidden.get());
    ASSERT_NE(e, nullptr);
    e->ObjectOwner = QStringLiteral("SCOTT");
    e->ObjectName = QStringLiteral("ORDERS");
    e->ft = igTable;
    e->LoadData(true);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_FALSE(e->DataOnFormIsChanged());
    e->MT_Indexes->SetReadOnly(false);
    // Finds the index by its loaded name, since the new name may be among the values set.
    const auto edit = [e](const char* name, std::initializer_list<std::pair<const char*, QString>> values) {
        ASSERT_TRUE(e->MT_Indexes->Locate(QStringLiteral("OLD_NAME"), QLatin1String(name))) << name;
        e->MT_Indexes->Edit();
        for (const auto& [field, value] : values) e->MT_Indexes->FieldByName(QLatin1String(field))->SetAsString(value);
        e->MT_Indexes->Post();
    };
    // Renamed and recompressed and moved; new columns; dropped; added.
    edit("ORDERS_NOTE", {{"INDEX_NAME", L("ORDERS_NOTE_QTY")}, {"COMPRESSION", L("DISABLED")}, {"PREFIX_LENGTH", QString()},
                         {"TABLESPACE_NAME", L("SYSAUX")}});
    // New columns cannot be given to an existing index, so it is dropped and created again. With
    // StorageInfo emptied the new statement carries no storage clause.
    edit("ORDERS_QD", {{"COLUMNS", L("QTY")}, {"StorageInfo", QString()}});
    ASSERT_TRUE(e->MT_Indexes->Locate(QStringLiteral("OLD_NAME"), L("ORDERS_PI")));
    e->MT_Indexes->Delete();
    AddRow(e->MT_Indexes, {{"OWNER", L("SCOTT")}, {"INDEX_NAME", L("ORDERS_NEW")}, {"Type", L("NORMAL")}, {"COLUMNS", L("parent_id")}});
    e->GenerateSQL2();
    const QString script = e->SMSQLWin->Text();
    // The rename comes first, and the statements that follow use the new name. Compression and
    // tablespace are two rebuilds. ORDERS_PI goes before anything is added, so a new index could
    // take over its name or its columns.
    EXPECT_EQ(script.toStdString(),
              "-- Drop indexes\ndrop index ORDERS_PI;\n\n-- Add indexes\ncreate index ORDERS_NEW on ORDERS (PARENT_ID);\n\n"
              "-- Modify indexes\nalter index ORDERS_NOTE rename to ORDERS_NOTE_QTY;\nalter index ORDERS_NOTE_QTY rebuild nocompress;\n"
              "alter index ORDERS_NOTE_QTY rebuild tablespace SYSAUX;\ndrop index ORDERS_QD;\ncreate index ORDERS_QD on ORDERS (QTY);\n");
    // The script runs on the server, which then holds what the form shows.
    for (QString statement : script.split(u'\n'))
        if (statement.startsWith(QLatin1String("drop")) || statement.startsWith(QLatin1String("create")) || statement.startsWith(QLatin1String("alter")))
            DM->OraSessionMain->ExecSQL(statement.chopped(1));
    e->LoadData(false);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    QStringList rows = Rows(e->MT_Indexes, {QStringLiteral("INDEX_NAME"), QStringLiteral("COLUMNS"), QStringLiteral("COMPRESSION"),
                                            QStringLiteral("TABLESPACE_NAME")});
    // The new and the renamed index may be given in any order by the server, so the rows are
    // sorted before the comparison.
    rows.sort();
    EXPECT_EQ(J(rows), "ORDERS_NEW|PARENT_ID|DISABLED|USERS\nORDERS_NOTE_QTY|NOTE, QTY|DISABLED|SYSAUX\nORDERS_PK|ID|DISABLED|USERS\n"
                       "ORDERS_QD|QTY|DISABLED|USERS\nORDERS_UK|NOTE, QTY|DISABLED|USERS");
}

TEST_F(TableEditorTest, AnIndexsOtherStorageIsRebuiltAndKept)
{
    std::unique_ptr<TFrmTemplateObjectEditor> hidden(UObjectEditors::GetObjectEditorFrm(igTable, QString(), nullptr));
    auto* e = dynamic_cast<TFrmEditorTable*>(hidden.get());
    ASSERT_NE(e, nullptr);
    e->ObjectOwner = QStringLiteral("SCOTT");
    e->ObjectName = QStringLiteral("ORDERS");
    e->ft = igTable;
    e->LoadData(true);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    // The emptied MAX_EXTENTS is not among these fields, because the server keeps its own value
    // and the reloaded row would differ from the form there.
    const QStringList fields{QStringLiteral("INDEX_NAME"), QStringLiteral("PCT_FREE"), QStringLiteral("INI_TRANS"), QStringLiteral("MAX_TRANS"),
                             QStringLiteral("INITIAL_EXTENT"), QStringLiteral("NEXT_EXTENT"), QStringLiteral("MIN_EXTENTS"),
                             QStringLiteral("PCT_INCREASE")};
    e->MT_Indexes->SetReadOnly(false);
    ASSERT_TRUE(e->MT_Indexes->Locate(QStringLiteral("OLD_NAME"), L("ORDERS_QD")));
    e->MT_Indexes->Edit();
    // An emptied value writes nothing: the server keeps its own.
    for (const auto& [field, value] : {std::pair{"PCT_FREE", "20"}, {"INI_TRANS", "4"}, {"MAX_TRANS", "100"}, {"INITIAL_EXTENT", "131072"},
                                       {"NEXT_EXTENT", "2147483648"}, {"MIN_EXTENTS", "2"}, {"PCT_INCREASE", "0"}, {"MAX_EXTENTS", ""}})
        e->MT_Indexes->FieldByName(QLatin1String(field))->SetAsString(QLatin1String(value));
    e->MT_Indexes->Post();
    e->GenerateSQL2();
    const QString script = e->SMSQLWin->Text();
    // Bytes are written in the largest unit that divides them: 131072 is 128K and 2147483648 is
    // 2G. All the changes go into one rebuild.
    EXPECT_EQ(script.toStdString(), "-- Modify indexes\nalter index ORDERS_QD rebuild pctfree 20 initrans 4 maxtrans 100 storage "
                                    "(initial 128K minextents 2 next 2G pctincrease 0);\n");
    const QStringList edited = Rows(e->MT_Indexes, fields);
    // The statement runs on the server, which then holds what the form shows, and nothing is left to write.
    DM->OraSessionMain->ExecSQL(script.section(u'\n', 1, 1).chopped(1));
    e->LoadData(false);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_EQ(J(Rows(e->MT_Indexes, fields)), J(edited));
    EXPECT_FALSE(e->DataOnFormIsChanged());
}

namespace {

// A hidden editor loaded with the named table of SCOTT.
std::unique_ptr<TFrmEditorTable> Hidden(const char* table)
{
    // The owner passes from the base pointer to one of the editor's own class, so the caller can
    // use its members and still has it deleted at the end of the scope. The three fields say what
    // LoadData reads, and the wait ends the function with a loaded form.
    std::unique_ptr<TFrmTemplateObjectEditor> made(UObjectEditors::GetObjectEditorFrm(igTable, QString(), nullptr));
    std::unique_ptr<TFrmEditorTable> e(dynamic_cast<TFrmEditorTable*>(made.release()));
    if (!e) return e;
    e->ObjectOwner = QStringLiteral("SCOTT");
    e->ObjectName = QLatin1String(table);
    e->ft = igTable;
    e->LoadData(true);
    EXPECT_TRUE(testsupport::WaitUntil([&e] { return e->bLoadDataComplete; }));
    return e;
}

// Sets the named fields of the row of the table whose field holds the value.
void EditRow(db::TMemTableEh* t, const char* field, const char* value, std::initializer_list<std::pair<const char*, QString>> values)
{
    // Works like EditColumn but for any table and field. The row is found by the value given, and
    // an ASSERT that fails leaves just this helper, so the test goes on with a failure recorded.
    t->SetReadOnly(false);
    ASSERT_TRUE(t->Locate(QLatin1String(field), QLatin1String(value))) << field << "=" << value;
    t->Edit();
    for (const auto& [f, v] : values) t->FieldByName(QLatin1String(f))->SetAsString(v);
    t->Post();
}

// The row goes from the grid's table and stays in the snapshot, and that difference is what the
// script writes as a drop.
void DeleteRow(db::TMemTableEh* t, const char* field, const char* value)
{
    t->SetReadOnly(false);
    ASSERT_TRUE(t->Locate(QLatin1String(field), QLatin1String(value))) << field << "=" << value;
    t->Delete();
}

} // namespace

TEST_F(TableEditorTest, TheAlterScriptOfKeyAndPartitionEdits)
{
    // PARENT2 is another table that a foreign key can turn to. LINES has a key that references
    // ORDERS, so changing the primary key of ORDERS touches a table that the editor does not show.
    for (const char* sql : {"create table parent2 (id number constraint parent2_pk primary key)",
                            "create table lines (order_id number(10,2) constraint lines_fk references orders (id) on delete cascade, n number)"})
        DM->OraSessionMain->ExecSQL(QLatin1String(sql));
    // Partitions as a partitioned table's load leaves them: the stand-in makes no such table.
    const auto partitions = [](TFrmEditorTable* e, int type) {
        // The rows go into the grid's table and into its snapshot alike, so the partitions count
        // as loaded and unchanged. The bounds come from the digit of the name: P1 has 10, P2 20
        // and P3 30. The number handed in picks the kind: 0 range, 1 hash, 2 list.
        e->CBPartitionsType->setCurrentIndex(type);
        for (const char* p : {"P1", "P2", "P3"})
            for (db::TMemTableEh* t : {e->MT_Part, e->MT_Part1})
                AddRow(t, {{"PARTITION_NAME", L(p)}, {"OLD_PARTITION_NAME", L(p)}, {"HIGH_VALUE", QString::number((p[1] - '0') * 10)}});
    };
    const struct {
        const char* What;
        std::function<void(TFrmEditorTable*)> Edit;
        const char* Script;
    } cases[] = {
        {"a key's status alone", [](TFrmEditorTable* e) { EditRow(e->MT_Keys, "CONSTRAINT_NAME", "ORDERS_UK", {{"STATUS", L("DISABLED")}}); },
         "-- Enable/Disable primary, unique, foreign key constraints\nalter table ORDERS\n  disable constraint ORDERS_UK;\n"},
        {"a foreign key to another table is a changed key",
         [](TFrmEditorTable* e) { EditRow(e->MT_Keys, "CONSTRAINT_NAME", "ORDERS_FK", {{"R_TABLE", L("PARENT2")}}); },
         "-- Drop primary, unique, foreign key constraints\nalter table ORDERS\n  drop constraint ORDERS_FK;\n\n"
         "-- Add primary, unique, foreign key constraints\nalter table ORDERS\n  add constraint orders_fk foreign key (PARENT_ID)\n"
         "  references PARENT2 (ID);\n"},
        {"a primary key on new columns: the foreign keys that cannot follow are named",
         [](TFrmEditorTable* e) { EditRow(e->MT_Keys, "CONSTRAINT_NAME", "ORDERS_PK", {{"COLUMNS", L("ID, NOTE")}}); },
         "-- Drop primary, unique, foreign key constraints\n-- The cascade also drops the foreign keys that reference it: LINES_FK of LINES\n"
         "alter table ORDERS\n  drop constraint ORDERS_PK cascade;\n\n-- Add primary, unique, foreign key constraints\nalter table ORDERS\n"
         "  add constraint orders_pk primary key (ID, NOTE);\n"},
        {"a renamed primary key takes the other table's foreign key along",
         [](TFrmEditorTable* e) { EditRow(e->MT_Keys, "CONSTRAINT_NAME", "ORDERS_PK", {{"CONSTRAINT_NAME", L("ORDERS_KEY")}}); },
         "-- Drop primary, unique, foreign key constraints\nalter table ORDERS\n  drop constraint ORDERS_PK cascade;\n\n"
         "-- Add primary, unique, foreign key constraints\nalter table ORDERS\n  add constraint orders_key primary key (ID);\nalter table LINES\n"
         "  add constraint LINES_FK foreign key (ORDER_ID)\n  references SCOTT.ORDERS (ID) on delete cascade;\n"},
        {"a deleted unique key and a new deferred, disabled foreign key",
         [](TFrmEditorTable* e) {
             // The unique key disappears with a plain drop and without "cascade", which the
             // primary key's drop has in the cases above. The new key is given in small letters
             // and without an owner, and its clauses follow in Oracle's order: delete rule,
             // deferral, state.
             DeleteRow(e->MT_Keys, "CONSTRAINT_NAME", "ORDERS_UK");
             AddRow(e->MT_Keys, {{"CONSTRAINT_NAME", L("ORDERS_P2")}, {"CONSTRAINT_TYPE", L("R")}, {"COLUMNS", L("parent_id")},
                                 {"R_TABLE", L("parent2")}, {"RefColumns", L("id")}, {"DELETE_RULE", L("SET NULL")},
                                 {"DEFERRABLE", L("DEFERRABLE")}, {"DEFERRED", L("DEFERRED")}, {"STATUS", L("DISABLED")}});
         },
         "-- Drop primary, unique, foreign key constraints\nalter table ORDERS\n  drop constraint ORDERS_UK;\n\n"
         "-- Add primary, unique, foreign key constraints\nalter table ORDERS\n  add constraint orders_p2 foreign key (PARENT_ID)\n"
         "  references PARENT2 (ID) on delete set null\n  deferrable initially deferred\n  disable;\n"},
        {"a key's name in other letters is the same key",
         [](TFrmEditorTable* e) { EditRow(e->MT_Keys, "CONSTRAINT_NAME", "ORDERS_UK", {{"CONSTRAINT_NAME", L("orders_uk")}, {"COLUMNS", L("note,qty")}}); },
         nullptr},
        {"partitions renamed, deleted, deleted and added again, added",
         [&partitions](TFrmEditorTable* e) {
             // P3 is deleted and a row of the same name is added. The new row has no loaded name,
             // so it is a new partition and the old one is dropped, with its rows. Drops come
             // first, which frees the name and the range, then the rename, then the additions.
             partitions(e, 0);
             EditRow(e->MT_Part, "PARTITION_NAME", "P1", {{"PARTITION_NAME", L("P1A")}});
             DeleteRow(e->MT_Part, "PARTITION_NAME", "P2");
             DeleteRow(e->MT_Part, "PARTITION_NAME", "P3");
             AddRow(e->MT_Part, {{"PARTITION_NAME", L("P3")}, {"HIGH_VALUE", L("35")}});
             AddRow(e->MT_Part, {{"PARTITION_NAME", L("P4")}, {"HIGH_VALUE", L("MAXVALUE")}, {"TABLESPACE_NAME", L("USERS")}});
         },
         "-- Drop partitions\nalter table ORDERS\n  drop partition P2;\nalter table ORDERS\n  drop partition P3;\n\n"
         "-- Rename partitions\nalter table ORDERS\n  rename partition P1 to P1A;\n\n-- Add new partitions\nalter table ORDERS\n"
         "  add partition P3 values less than (35);\nalter table ORDERS\n  add partition P4 values less than (MAXVALUE) tablespace USERS;\n"},
        {"a partition added to a hash table has no bound",
         [&partitions](TFrmEditorTable* e) {
             // With the type at 1 the added partition has a name only, as the server spreads the
             // rows by itself.
             partitions(e, 1);
             AddRow(e->MT_Part, {{"PARTITION_NAME", L("P4")}});
         },
         "-- Add new partitions\nalter table ORDERS\n  add partition P4;\n"},
        {"a list partition and a subpartition",
         [&partitions](TFrmEditorTable* e) {
             partitions(e, 2);
             AddRow(e->MT_Part, {{"PARTITION_NAME", L("P4")}, {"HIGH_VALUE", L("'X', 'Y'")}});
             e->CBSubpartitionsType->setCurrentIndex(1);
             // A new subpartition is added by modifying its partition, and its line comes after
             // those for the new partitions.
             AddRow(e->MT_Subpart, {{"PARTITION_NAME", L("P1")}, {"SUBPARTITION_NAME", L("P1_B")}, {"HIGH_VALUE", L("'B'")},
                                    {"TABLESPACE_NAME", L("USERS")}});
         },
         "-- Add new partitions\nalter table ORDERS\n  add partition P4 values ('X', 'Y');\nalter table ORDERS\n  modify partition P1\n"
         "    add subpartition P1_B values ('B') tablespace USERS;\n"},
        {"a range bound moved: the partition merged with the next and split again at the new bound",
         [&partitions](TFrmEditorTable* e) {
             // A bound cannot be altered in place. P1 ends at 10 and P2 at 20, so the two are
             // merged into P2 and this is split at 15, which gives back both names and keeps the
             // rows. The tablespace has to be named in the split, since P1 is made anew there.
             partitions(e, 0);
             EditRow(e->MT_Part, "PARTITION_NAME", "P1", {{"HIGH_VALUE", L("15")}, {"TABLESPACE_NAME", L("USERS")}});
         },
         "-- Modify partitions\nalter table ORDERS\n  merge partitions P1, P2 into partition P2 update indexes;\nalter table ORDERS\n"
         "  split partition P2 at (15) into (partition P1 tablespace users, partition P2) update indexes;\n"},
        {"the last range partition's bound: a partition added up to it and merged",
         [&partitions](TFrmEditorTable* e) {
             // The last partition has no next one to merge with. One is added up to the new bound
             // under the name BOUND$3, P3A is merged into it, and the result gets the name P3A
             // back. The rename of the user comes first, so the later statements use the new name.
             partitions(e, 0);
             EditRow(e->MT_Part, "PARTITION_NAME", "P3", {{"PARTITION_NAME", L("P3A")}, {"HIGH_VALUE", L("MAXVALUE")}});
         },
         "-- Rename partitions\nalter table ORDERS\n  rename partition P3 to P3A;\n\n-- Modify partitions\nalter table ORDERS\n"
         "  add partition BOUND$3 values less than (MAXVALUE);\nalter table ORDERS\n"
         "  merge partitions P3A, BOUND$3 into partition BOUND$3 update indexes;\nalter table ORDERS\n  rename partition BOUND$3 to P3A;\n"},
        {"list bounds gain and lose values",
         [&partitions](TFrmEditorTable* e) {
             // The commas inside 'a,b' and f(1, 2) do not divide, so P1 gains two values. P2
             // changes from 20 to 25: the new value is added before the old one is dropped, as
             // Oracle does not let a list partition lose its last value.
             partitions(e, 2);
             EditRow(e->MT_Part, "PARTITION_NAME", "P1", {{"HIGH_VALUE", L("10, 'a,b', f(1, 2)")}});
             EditRow(e->MT_Part, "PARTITION_NAME", "P2", {{"HIGH_VALUE", L("25")}});
         },
         "-- Modify partitions\nalter table ORDERS\n  modify partition P1 add values ('a,b', f(1, 2));\nalter table ORDERS\n"
         "  modify partition P2 add values (25);\nalter table ORDERS\n  modify partition P2 drop values (20);\n"},
        {"a partition moved to another tablespace with a new initial extent; its other storage modified in place",
         [&partitions](TFrmEditorTable* e) {
             // A new tablespace or first extent needs the partition's data moved. The other values
             // can be modified in place, so they get a second statement, and P3, with nothing to
             // move, gets just that one.
             partitions(e, 0);
             EditRow(e->MT_Part, "PARTITION_NAME", "P2",
                     {{"TABLESPACE_NAME", L("SYSAUX")}, {"INITIAL_EXTENT", L("131072")}, {"PCT_FREE", L("20")}, {"INI_TRANS", L("4")},
                      {"NEXT_EXTENT", L("1048576")}, {"MAX_EXTENT", L("2147483645")}});
             EditRow(e->MT_Part, "PARTITION_NAME", "P3", {{"PCT_USED", L("60")}});
         },
         "-- Modify partitions\nalter table ORDERS\n  move partition P2 tablespace SYSAUX storage (initial 128K) update indexes;\n"
         "alter table ORDERS\n  modify partition P2 pctfree 20 initrans 4 storage (next 1M maxextents unlimited);\nalter table ORDERS\n"
         "  modify partition P3 pctused 60;\n"},
        {"a list subpartition's values and tablespace",
         [&partitions](TFrmEditorTable* e) {
             // The subpartition is put into both tables as a load would have left it and is then
             // edited. Its values are changed in the same order as a partition's, added before
             // dropped, and the move comes last.
             partitions(e, 0);
             e->CBSubpartitionsType->setCurrentIndex(1);
             for (db::TMemTableEh* t : {e->MT_Subpart, e->MT_Subpart1})
                 AddRow(t, {{"PARTITION_NAME", L("P1")}, {"SUBPARTITION_NAME", L("P1_A")}, {"OLD_SUBPARTITION_NAME", L("P1_A")},
                            {"HIGH_VALUE", L("'A'")}, {"TABLESPACE_NAME", L("USERS")}});
             EditRow(e->MT_Subpart, "SUBPARTITION_NAME", "P1_A", {{"HIGH_VALUE", L("'B'")}, {"TABLESPACE_NAME", L("SYSAUX")}});
         },
         "-- Modify partitions\nalter table ORDERS\n  modify subpartition P1_A add values ('B');\nalter table ORDERS\n"
         "  modify subpartition P1_A drop values ('A');\nalter table ORDERS\n  move subpartition P1_A tablespace SYSAUX update indexes;\n"},
        {"a partition's name in other letters is no rename",
         [&partitions](TFrmEditorTable* e) {
             // A plain name means the same in either case, so p1 is still P1. A null script is
             // expected, as for a form without a change.
             partitions(e, 0);
             EditRow(e->MT_Part, "PARTITION_NAME", "P1", {{"PARTITION_NAME", L("p1")}});
         },
         nullptr},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TFrmEditorTable> e = Hidden("ORDERS");
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(e->DataOnFormIsChanged()) << c.What;
        c.Edit(e.get());
        // The answer about changes must agree with the script: an ALTER text where one is
        // expected, else the CREATE text.
        EXPECT_EQ(e->DataOnFormIsChanged(), c.Script != nullptr) << c.What;
        e->GenerateSQL2();
        if (c.Script) EXPECT_EQ(e->SMSQLWin->Text().toStdString(), c.Script) << c.What;
        else EXPECT_TRUE(e->SMSQLWin->Text().startsWith(QLatin1String("-- Create table"))) << c.What;
    }
}

// The other tables' foreign keys to the table's keys are read by the first script that drops a
// primary or unique key, once a load; a reload reads them again, as they are then.
TEST_F(TableEditorTest, OtherTablesForeignKeysAreReadOnceByTheFirstScriptThatDropsAKey)
{
    DM->OraSessionMain->ExecSQL(QStringLiteral("create table lines (order_id number(10,2) constraint lines_fk references orders (id))"));
    // Counts the statements that ask for foreign keys pointing at this table, told by their
    // condition on r_owner. The log is not cleared between the cases, so the callers compare
    // counts.
    const auto reads = [this] {
        int n = 0;
        for (const QString& s : Server->Statements()) n += s.contains(QLatin1String("c.r_owner = :o"), Qt::CaseInsensitive);
        return n;
    };
    const struct {
        const char* What;
        std::function<void(TFrmEditorTable*)> Edit;
        // Dropping a foreign key or changing a state cannot affect another table, so the count
        // stays 0. Dropping the unique key needs the reading even though nothing turns out to
        // reference it.
        int Reads;              // after the script is made twice
        const char* Named;      // what the script says of the other table's key
    } cases[] = {
        {"nothing changed", [](TFrmEditorTable*) {}, 0, nullptr},
        {"a key's status", [](TFrmEditorTable* e) { EditRow(e->MT_Keys, "CONSTRAINT_NAME", "ORDERS_UK", {{"STATUS", L("DISABLED")}}); }, 0,
         nullptr},
        {"the foreign key dropped", [](TFrmEditorTable* e) { DeleteRow(e->MT_Keys, "CONSTRAINT_NAME", "ORDERS_FK"); }, 0, nullptr},
        {"the unique key dropped", [](TFrmEditorTable* e) { DeleteRow(e->MT_Keys, "CONSTRAINT_NAME", "ORDERS_UK"); }, 1, nullptr},
        {"the primary key on new columns",
         [](TFrmEditorTable* e) { EditRow(e->MT_Keys, "CONSTRAINT_NAME", "ORDERS_PK", {{"COLUMNS", L("ID, NOTE")}}); }, 1,
         "-- The cascade also drops the foreign keys that reference it: LINES_FK of LINES"},
        {"the primary key renamed",
         [](TFrmEditorTable* e) { EditRow(e->MT_Keys, "CONSTRAINT_NAME", "ORDERS_PK", {{"CONSTRAINT_NAME", L("ORDERS_KEY")}}); }, 1,
         "alter table LINES\n  add constraint LINES_FK foreign key (ORDER_ID)"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TFrmEditorTable> e = Hidden("ORDERS");
        ASSERT_NE(e, nullptr);
        // Taken after the load, so a reading done by the load itself would escape this count; the
        // test of the keys covers that.
        const int before = reads();
        EXPECT_FALSE(e->DataOnFormIsChanged()) << c.What;
        c.Edit(e.get());
        // The script is made twice and the count must still be 1, so the second time works from
        // what was kept.
        for (int i = 0; i < 2; ++i) {
            e->GenerateSQL2();
            if (c.Named) {
                EXPECT_TRUE(e->SMSQLWin->Text().contains(QLatin1String(c.Named))) << c.What << "\n" << e->SMSQLWin->Text().toStdString();
            }
        }
        EXPECT_EQ(reads() - before, c.Reads) << c.What;
        // A reload forgets them: the same edit reads them again.
        e->LoadData(false);
        ASSERT_TRUE(testsupport::WaitUntil([&e] { return e->bLoadDataComplete; })) << c.What;
        c.Edit(e.get());
        e->GenerateSQL2();
        // The reload forgets the kept keys, because another session may have changed them. The
        // same edit therefore reads once more, and the total is twice that of the case, or still
        // 0.
        EXPECT_EQ(reads() - before, 2 * c.Reads) << c.What;
    }
}

TEST_F(TableEditorTest, TheAlterScriptEndsStatementsWithTheChosenTerminator)
{
    // The preference is put back when the guard goes, after the editor, which was made later.
    TPrefGuard<int> separator(Pref::CBSeparatorCharacterForDDLStatements, 1);
    std::unique_ptr<TFrmEditorTable> e = Hidden("ORDERS");
    ASSERT_NE(e, nullptr);
    // The edits touch two blocks of the script, so the slash is seen after each. The comments'
    // block comes before that of the keys, although the key was edited first.
    EditRow(e->MT_Keys, "CONSTRAINT_NAME", "ORDERS_UK", {{"STATUS", L("DISABLED")}});
    EditRow(e->MT_Columns, "OLD_NAME", "QTY", {{"COMMENTS", L("Count")}});
    e->GenerateSQL2();
    EXPECT_EQ(e->SMSQLWin->Text().toStdString(),
              "-- Add comments to the columns\ncomment on column ORDERS.QTY\n  is 'Count'\n/\n\n"
              "-- Enable/Disable primary, unique, foreign key constraints\nalter table ORDERS\n  disable constraint ORDERS_UK\n/\n");
}

namespace {

// The first columns of every row the query gives, joined.
QStringList Data(const char* sql, int columns)
{
    // Uses the main session, so it sees what the statements of the test have done. Just the first
    // columns are read, which lets a caller go on comparing after a column has been added at the
    // end.
    dac::TOraQuery q;
    q.SetSession(DM->OraSessionMain);
    q.SetSQL(QLatin1String(sql));
    q.Open();
    QStringList rows;
    for (; !q.Eof(); q.Next()) {
        QStringList row;
        for (int i = 0; i < columns; ++i) row << q.Fields()[i]->AsString();
        rows << row.join(u'|');
    }
    return rows;
}

// What the form shows, compared as the ALTER script compares it: names in identifier form,
// types without blanks in upper case, lists of rows whose order the server chooses sorted.
QStringList Shown(TFrmEditorTable* e)
{
    const auto f = [](db::TDataSet* t, const char* n) { return t->FieldByName(QLatin1String(n))->AsString(); };
    // A quoted name loses its quotes and keeps its letters, a plain one goes to upper case.
    // "Mixed" and MIXED thus stay different, while rtp_pk and RTP_PK become the same.
    const auto name = [](QString n) {
        n = n.trimmed();
        return n.startsWith(u'"') ? n.mid(1, n.size() - 2) : n.toUpper();
    };
    const auto list = [&name](const QString& l) {
        QStringList out;
        for (const QString& n : l.split(u',', Qt::SkipEmptyParts)) out << name(n);
        return out.join(u',');
    };
    // The columns keep their order, which belongs to the table. The other lists are sorted,
    // because after an edit the server may give them in another order than the form had.
    const auto rows = [](db::TMemTableEh* t, const std::function<QString()>& row, bool sorted) {
        QStringList out;
        for (t->First(); !t->Eof(); t->Next()) out << row();
        if (sorted) out.sort();
        return out;
    };
    QStringList out;
    out << rows(e->MT_Columns, [&] {
        QString type = f(e->MT_Columns, "Type").toUpper();
        type.remove(u' ');
        // The comparison is made on NULLABLE's first letter, so a longer wording of the same
        // answer is no difference.
        return QStringLiteral("column ") + name(f(e->MT_Columns, "COLUMN_NAME")) + u'|' + type + u'|' + f(e->MT_Columns, "NULLABLE").left(1) + u'|'
               + f(e->MT_Columns, "DATA_DEFAULT") + u'|' + f(e->MT_Columns, "COMMENTS");
    }, false);
    out << rows(e->MT_Keys, [&] {
        return QStringLiteral("key ") + name(f(e->MT_Keys, "CONSTRAINT_NAME")) + u'|' + f(e->MT_Keys, "CONSTRAINT_TYPE") + u'|' + list(f(e->MT_Keys, "COLUMNS"))
               + u'|' + f(e->MT_Keys, "STATUS");
    }, true);
    // An index a key makes comes and goes with its key, under the key's name.
    QSet<QString> keyNames;
    // Names come from the grid's table and from the snapshot, so the index of a key just renamed
    // is recognised by the old name before Apply and by the new one after it.
    for (db::TMemTableEh* t : {e->MT_Keys, e->MT_Keys1})
        for (t->First(); !t->Eof(); t->Next()) keyNames.insert(name(f(t, "CONSTRAINT_NAME")));
    out << rows(e->MT_Indexes, [&] {
        // Such an index gives an empty line and not no line, so the number of lines is the same
        // before and after the key is made again.
        if (keyNames.contains(name(f(e->MT_Indexes, "INDEX_NAME")))) return QString();
        return QStringLiteral("index ") + name(f(e->MT_Indexes, "INDEX_NAME")) + u'|' + f(e->MT_Indexes, "Type") + u'|' + list(f(e->MT_Indexes, "COLUMNS"))
               + u'|' + f(e->MT_Indexes, "COMPRESSION") + u'|' + f(e->MT_Indexes, "PREFIX_LENGTH") + u'|' + f(e->MT_Indexes, "TABLESPACE_NAME");
    }, true);
    out << rows(e->MT_Privileges, [&] {
        QStringList p{name(f(e->MT_Privileges, "GRANTEE"))};
        for (const char* k : {"Select", "Insert", "Update", "Delete", "References", "Alter", "Index"}) p << f(e->MT_Privileges, k);
        return QStringLiteral("grant ") + p.join(u'|');
    }, true);
    out << rows(e->MT_Triggers, [&] { return QStringLiteral("trigger ") + name(f(e->MT_Triggers, "TRIGGER_NAME")) + u'|' + f(e->MT_Triggers, "STATUS"); }, true);
    out << QStringLiteral("pctfree ") + e->EPctFree->text() << QStringLiteral("logging %1").arg(e->CBLogging->isChecked())
        << QStringLiteral("comment ") + e->ETableComment->text();
    return out;
}

} // namespace

TEST_F(TableEditorTest, AppliedEditsComeBackFromTheServerAndTheRowsStay)
{
    // RTP has rows with NULLs, decimals and a flag, and RTC has rows that point at it. The test is
    // about these rows: whatever is altered, they have to remain.
    for (const char* sql : {
             "create table rtp (id number(6) constraint rtp_pk primary key, code varchar2(10), amount number(8,2), note varchar2(20), flag char(1))",
             "create index rtp_amount on rtp (amount, code)",
             "create table rtc (rtp_id number(6) constraint rtc_fk references rtp (id), v number)",
             "create user bob identified by bob", "grant select on rtp to bob with grant option", "grant insert on rtp to bob",
             "create trigger rtp_bi before insert on rtp for each row begin null; end;",
             "insert into rtp values (1, 'a', 1.5, 'first', 'Y')", "insert into rtp values (2, 'b', 22.25, 'second', null)",
             "insert into rtp values (3, 'c', null, null, 'N')", "insert into rtc values (1, 10)", "insert into rtc values (2, 20)", "commit",
         })
        DM->OraSessionMain->ExecSQL(QLatin1String(sql));
    // The first five columns are read, so the STATE column added later, the sixth, does not
    // disturb the comparison, and the renamed one keeps its place.
    const QStringList rows = Data("select * from rtp order by 1", 5), children = Data("select * from rtc order by 1", 2);
    ASSERT_EQ(rows.size(), 3);
    const struct {
        const char* What;
        std::function<void(TFrmEditorTable*)> Edit;
    } cases[] = {
        {"renamed and widened", [](TFrmEditorTable* e) { EditColumn(e, "NOTE", {{"COLUMN_NAME", L("REMARK")}, {"Type", L("VARCHAR2(40)")}}); }},
        {"added with a default, made not null, commented",
         [](TFrmEditorTable* e) {
             // The table has rows, so a new NOT NULL column needs its default: the server puts
             // 'new' into the three rows, as is checked after the loop.
             AddRow(e->MT_Columns, {{"COLUMN_NAME", L("STATE")}, {"Type", L("VARCHAR2(10)")}, {"DATA_DEFAULT", L("'new'")}, {"NULLABLE", L("N")},
                                    {"VIRTUAL_COLUMN", L("NO")}, {"COMMENTS", L("State")}});
             EditColumn(e, "CODE", {{"NULLABLE", L("N")}});
             EditColumn(e, "AMOUNT", {{"COMMENTS", L("Sum")}});
         }},
        {"a key other tables reference made again", [](TFrmEditorTable* e) { EditRow(e->MT_Keys, "CONSTRAINT_NAME", "RTP_PK", {{"CONSTRAINT_NAME", L("RTP_KEY")}}); }},
        {"an index renamed and compressed",
         [](TFrmEditorTable* e) {
             EditRow(e->MT_Indexes, "OLD_NAME", "RTP_AMOUNT", {{"INDEX_NAME", L("RTP_AMT")}, {"COMPRESSION", L("ENABLED")}, {"PREFIX_LENGTH", L("1")}});
         }},
        {"a grant option taken back", [](TFrmEditorTable* e) { EditRow(e->MT_Privileges, "GRANTEE", "BOB", {{"Select", L("YES")}}); }},
        {"a trigger disabled", [](TFrmEditorTable* e) { EditRow(e->MT_Triggers, "TRIGGER_NAME", "RTP_BI", {{"STATUS", L("DISABLED")}}); }},
        {"pctfree, logging and the comment",
         [](TFrmEditorTable* e) {
             e->EPctFree->setText(L("25"));
             e->CBLogging->setChecked(false);
             e->ETableComment->setText(L("Round trip"));
         }},
    };
    TFrmEditorTable* e = Open(QStringLiteral("RTP"));
    ASSERT_NE(e, nullptr);
    // All cases run in one window, one after the other, so each starts from the table the one
    // before has left. After the index case, for instance, the later ones see RTP_AMT.
    for (const auto& c : cases) {
        c.Edit(e);
        // What the form shows is kept before Apply. Afterwards the same function describes the
        // reloaded form, and the two have to be equal.
        const QStringList edited = Shown(e);
        ASSERT_TRUE(e->DataOnFormIsChanged()) << c.What;
        QTest::mouseClick(e->bApply, Qt::LeftButton);
        ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; })) << c.What;
        ASSERT_TRUE(e->ApplySucceeded()) << c.What << "\n" << J(Ui.Texts()) << "\n" << e->SMSQLWin->Text().toStdString();
        EXPECT_EQ(J(Shown(e)), J(edited)) << c.What;
        EXPECT_FALSE(e->DataOnFormIsChanged()) << c.What << "\n" << e->SMSQLWin->Text().toStdString();
        EXPECT_EQ(J(Data("select * from rtp order by 1", 5)), J(rows)) << c.What;
        EXPECT_EQ(J(Data("select * from rtc order by 1", 2)), J(children)) << c.What;
    }
    // The other table's foreign key came back with the key under its new name.
    EXPECT_EQ(J(Data("select constraint_name, r_constraint_name from user_constraints where table_name = 'RTC'", 2)), "RTC_FK|RTP_KEY");
    EXPECT_EQ(J(Data("select state from rtp order by id", 1)), "new\nnew\nnew");
    CloseWindow(e);

    // What the server refuses is marked, and the form keeps the edit: nothing is reloaded.
    const struct {
        const char* What;
        std::function<void(TFrmEditorTable*)> Edit;
        const char* Error;
        const char* Naming;
    } refusals[] = {
        {"narrowed below a value", [](TFrmEditorTable* e) { EditColumn(e, "REMARK", {{"Type", L("VARCHAR2(3)")}}); }, "ORA-01441", "modify REMARK"},
        {"a partition added to a table that is not partitioned",
         [](TFrmEditorTable* e) { AddRow(e->MT_Part, {{"PARTITION_NAME", L("P1")}, {"HIGH_VALUE", L("10")}}); }, "ORA-14501",
         "object is not partitioned"},
    };
    for (const auto& r : refusals) {
        // A new window for each refusal, because the refused edit stays in the form.
        TFrmEditorTable* w = Open(QStringLiteral("RTP"));
        ASSERT_NE(w, nullptr);
        r.Edit(w);
        QTest::mouseClick(w->bApply, Qt::LeftButton);
        EXPECT_FALSE(w->ApplySucceeded()) << r.What;
        const QStringList errors = Ui.Texts(QStringLiteral("errorwindow"));
        ASSERT_EQ(errors.size(), 1) << r.What << J(Ui.Texts());
        EXPECT_TRUE(errors.first().startsWith(QLatin1String(r.Error))) << errors.first().toStdString();
        EXPECT_TRUE(errors.first().contains(QLatin1String(r.Naming))) << errors.first().toStdString();
        Ui.Messages.clear();
        EXPECT_TRUE(w->ErrorInScript) << r.What;
        EXPECT_GE(w->ErrorInScriptStartLine, 0) << r.What;
        // The form still differs from what is stored, so the edit can be corrected and applied
        // again.
        EXPECT_TRUE(w->DataOnFormIsChanged()) << r.What;
        // The columns are named here, since NOTE is called REMARK by now.
        EXPECT_EQ(J(Data("select id, code, amount, remark, flag from rtp order by 1", 5)), J(rows)) << r.What;
        CloseWindow(w);
    }
}

TEST_F(TableEditorTest, AnUnchangedTableAppliesNothingAndAsksNothing)
{
    TFrmEditorTable* e = Open(QStringLiteral("ORDERS"));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->bApply->isEnabled());
    Server->ClearLog();
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_TRUE(e->ApplySucceeded());
    // The blank after each word keeps names that merely begin like it, such as a column called
    // created, from being taken for a statement.
    for (const QString& s : Server->Statements())
        EXPECT_FALSE(s.contains(QLatin1String("create "), Qt::CaseInsensitive) || s.contains(QLatin1String("alter "), Qt::CaseInsensitive))
            << s.toStdString();
    // It was reloaded: the columns were read again.
    EXPECT_FALSE(Statements(Server.get(), "all_tab_cols").isEmpty());
    // The first click turns to the SQL and the second turns back to the form, so the steps after
    // it run in the usual mode.
    QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
    EXPECT_TRUE(e->SMSQLWin->Text().startsWith(QLatin1String("-- Create table\ncreate table ORDERS")));
    QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
    // Refresh and Close ask nothing (an unexpected question fails the test).
    QTest::mouseClick(e->bRefresh, Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    // close answers true when the window has agreed to go, so a form that wrongly counts as
    // changed would show by its question or by its refusal.
    EXPECT_TRUE(e->parentWidget()->close());
    EXPECT_TRUE(Ui.Messages.isEmpty()) << J(Ui.Texts());

    // A changed one asks on Close; No closes without applying.
    TFrmEditorTable* c = Open(QStringLiteral("ORDERS"));
    ASSERT_NE(c, nullptr);
    c->ETableComment->setText(L("Changed"));
    // The answer has to be waiting before the close, since the question is asked and answered
    // inside that call.
    Ui.Answer(vcl::IDNO);
    EXPECT_TRUE(c->parentWidget()->close());
    EXPECT_EQ(J(Ui.Texts(QStringLiteral("question"))), "Save changes?");
    Ui.Messages.clear();
    // Read from the dictionary: after No the stored comment is still the old one.
    EXPECT_EQ(J(Data("select comments from user_tab_comments where table_name = 'ORDERS'", 1)), "Customer orders");
}

TEST_F(TableEditorTest, AnalyzeIndexAnalysesTheSelectedIndexesOrTheCurrentOne)
{
    TFrmEditorTable* e = Open(QStringLiteral("ORDERS"));
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->PM_Indexes->actions().contains(e->mtableEditorAnalyzeIndex));
    EXPECT_EQ(e->mtableEditorAnalyzeIndex->text(), QStringLiteral("Analyze Index"));
    // Without a selection: the current index.
    ASSERT_TRUE(e->MT_Indexes->Locate(QStringLiteral("INDEX_NAME"), L("ORDERS_PI")));
    Server->ClearLog();
    e->mtableEditorAnalyzeIndex->trigger();
    EXPECT_EQ(J(Statements(Server.get(), "analyze")), "analyze index ORDERS_PI compute statistics");
    EXPECT_EQ(J(Ui.Texts(QStringLiteral("information"))), "Index analyzed");
    Ui.Messages.clear();
    // With a selection: each selected one, in selection order.
    for (const char* name : {"ORDERS_QD", "ORDERS_PK"}) {
        ASSERT_TRUE(e->MT_Indexes->Locate(QStringLiteral("INDEX_NAME"), QLatin1String(name)));
        // Marks the row just located. ORDERS_QD is marked before ORDERS_PK, and the statements
        // have to follow in that order, not in the grid's.
        e->DBGridIndexes->SelectedRows().SetCurrentRowSelected(true);
    }
    Server->ClearLog();
    e->mtableEditorAnalyzeIndex->trigger();
    EXPECT_EQ(J(Statements(Server.get(), "analyze")), "analyze index ORDERS_QD compute statistics\nanalyze index ORDERS_PK compute statistics");
    EXPECT_EQ(J(Ui.Texts(QStringLiteral("information"))), "Indexes analyzed");
    Ui.Messages.clear();
    // A failing analyze shows the server's message and stops; the cursor is back.
    DM->OraSessionMain->ExecSQL(QStringLiteral("drop index orders_qd"));
    Server->ClearLog();
    // Both rows are still marked, but the first index no longer exists on the server. The second
    // is not analysed after the failure, so the log holds one statement and no success is
    // announced.
    e->mtableEditorAnalyzeIndex->trigger();
    EXPECT_EQ(J(Statements(Server.get(), "analyze")), "analyze index ORDERS_QD compute statistics");
    const QStringList errors = Ui.Texts(QStringLiteral("errorwindow"));
    ASSERT_EQ(errors.size(), 1) << J(Ui.Texts());
    EXPECT_TRUE(errors.first().startsWith(QLatin1String("ORA-01418"))) << errors.first().toStdString();
    EXPECT_TRUE(Ui.Texts(QStringLiteral("information")).isEmpty());
    // The wait cursor has to be taken back on the way out through the error too, or the whole
    // application would go on showing it.
    EXPECT_EQ(vcl::ScreenCursor(), vcl::crDefault);
    Ui.Messages.clear();
    CloseWindow(e);
    // An empty index grid: nothing.
    TFrmEditorTable* n = Open(QString(), QString(), true);
    ASSERT_NE(n, nullptr);
    Server->ClearLog();
    n->mtableEditorAnalyzeIndex->trigger();
    EXPECT_TRUE(Statements(Server.get(), "analyze").isEmpty());
    EXPECT_TRUE(Ui.Messages.isEmpty());
    CloseWindow(n);
}

TEST_F(TableEditorTest, ANewTableStartsWithTheBrowsersSingleUserElseTheConnectedOne)
{
    const struct {
        int Index;
        const char* Text;
        const char* Owner;
    } cases[] = {{0, "<CURRENT USER>", "SCOTT"}, {1, "<ALL USERS>", "SCOTT"}, {2, "HR", "HR"}};
    for (const auto& c : cases) {
        const int index = c.Index;
        const QString text = QLatin1String(c.Text);
        // The values are copied into the function, because the route keeps it after this turn of
        // the loop has ended. TearDown puts the old routes back.
        UObjectsOperations::Routes().BrowserOwnerList = [index, text](int& i, QString& t) {
            i = index;
            t = text;
            return true;
        };
        TFrmEditorTable* e = Open(QString(), QString(), true);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->CBOwner->currentText(), QLatin1String(c.Owner)) << c.Text;
        CloseWindow(e);
    }
}

TEST_F(TableEditorTest, AReadOnlyTableWithFiniteExtentsMadeWritableAndUnlimited)
{
    // The opposite start to that of ORDERS: a finite number of extents and a table that cannot be
    // written to.
    DM->OraSessionMain->ExecSQL(QStringLiteral("create table ro (a number) storage (maxextents 100) read only"));
    std::unique_ptr<TFrmEditorTable> e = Hidden("RO");
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->CBReadOnly->isChecked());
    EXPECT_FALSE(e->DataOnFormIsChanged());
    e->CBReadOnly->setChecked(false);
    e->CBMaxExtentUnlimited->setChecked(true);
    // The edit is emptied as well, so "unlimited" can come from the checked box alone.
    e->EMaxExtent->clear();
    e->GenerateSQL2();
    // The storage is a statement of its own before the other attributes, and the reverse of "read
    // only" is written as "read write".
    EXPECT_EQ(e->SMSQLWin->Text().toStdString(),
              "-- Alter table\nalter table RO\n  storage\n  (\n    maxextents unlimited\n  );\n-- Alter table\nalter table RO\n  read write;\n");
}

namespace {

// Partitioned tables the stand-in makes: each method the editor writes, with its subpartitions.
struct TPartitionedTable {
    // One declaration with what the page must show for it. The same table of cases serves two
    // tests, the loading and the making again by the script.
    const char* What;
    const char* Ddl;
    const char* Type;        // the partitions' type box
    const char* Columns;
    // As the box shows it, so "100" and not the clause around it. Empty when the table has none.
    const char* Interval;
    const char* Partitions;  // name|bound|tablespace, a line each
    const char* SubType;     // empty: no subpartitions shown
    const char* Subpartitions;
};

// Every declaration makes a table named PT, so the tests drop it at the end of each turn.
// Partitions without a tablespace of their own show USERS, and a subpartition takes that of its
// partition, as P10_A does with SYSAUX.
const TPartitionedTable kPartitionedTables[] = {
    {"range with list subpartitions",
     "create table pt (id number(6), code varchar2(2), note varchar2(10)) partition by range (id) subpartition by list (code)"
     " (partition p10 values less than (10) tablespace sysaux (subpartition p10_a values ('A', 'B'), subpartition p10_z values (default)),"
     "  partition pmax values less than (maxvalue) (subpartition pmax_a values ('A') tablespace sysaux, subpartition pmax_z values (default)))",
     "Range", "ID", "", "P10|10|SYSAUX\nPMAX|MAXVALUE|USERS", "List",
     // In the order the editor reads them: by position within their partitions.
     "P10|P10_A|'A', 'B'|SYSAUX\nPMAX|PMAX_A|'A'|SYSAUX\nP10|P10_Z|DEFAULT|SYSAUX\nPMAX|PMAX_Z|DEFAULT|USERS"},
    {"interval", "create table pt (id number(6), code varchar2(2), note varchar2(10)) partition by range (id) interval (100)"
                 " (partition p0 values less than (100), partition p1 values less than (200))",
     "Interval", "ID", "100", "P0|100|USERS\nP1|200|USERS", "", ""},
    {"list", "create table pt (id number(6), code varchar2(2), note varchar2(10)) partition by list (code)"
             " (partition east values ('E', 'N'), partition west values ('W'), partition other values (default))",
     "List", "CODE", "", "EAST|'E', 'N'|USERS\nWEST|'W'|USERS\nOTHER|DEFAULT|USERS", "", ""},
    {"hash", "create table pt (id number(6), code varchar2(2), note varchar2(10)) partition by hash (id, code)"
             " (partition h1 tablespace sysaux, partition h2)",
     "Hash", "ID, CODE", "", "H1||SYSAUX\nH2||USERS", "", ""},
    {"list on two columns",
     "create table pt (id number(6), code varchar2(2), note varchar2(10)) partition by list (code, note)"
     " (partition p1 values (('A', 'x'), ('B', null)) tablespace sysaux, partition p2 values ('C', 'z'), partition other values (default))",
     "List", "CODE, NOTE", "", "P1|( 'A', 'x' ), ( 'B', null )|SYSAUX\nP2|( 'C', 'z' )|USERS\nOTHER|DEFAULT|USERS", "", ""},
    {"hash with list subpartitions",
     "create table pt (id number(6), code varchar2(2), note varchar2(10)) partition by hash (id) subpartition by list (code)"
     " subpartition template (subpartition a values ('A', 'B'), subpartition z values (default)) (partition h1 tablespace sysaux, partition h2)",
     "Hash", "ID", "", "H1||SYSAUX\nH2||USERS", "List", "H1|H1_A|'A', 'B'|SYSAUX\nH2|H2_A|'A', 'B'|USERS\nH1|H1_Z|DEFAULT|SYSAUX\nH2|H2_Z|DEFAULT|USERS"},
    {"hash with hash subpartitions",
     "create table pt (id number(6), code varchar2(2), note varchar2(10)) partition by hash (id) subpartition by hash (code)"
     " (partition h1 (subpartition h1_a, subpartition h1_b tablespace sysaux), partition h2 (subpartition h2_a))",
     "Hash", "ID", "", "H1||USERS\nH2||USERS", "Hash", "H1|H1_A||USERS\nH2|H2_A||USERS\nH1|H1_B||SYSAUX"},
};

// One line a partition, with the name, the bound and the tablespace in the order of the grid's
// table. The walk leaves the cursor at the end.
QStringList PartitionsShown(TFrmEditorTable* e)
{
    QStringList out;
    for (e->MT_Part->First(); !e->MT_Part->Eof(); e->MT_Part->Next())
        out << QStringList{e->MT_Part->FieldByName(L("PARTITION_NAME"))->AsString(), e->MT_Part->FieldByName(L("HIGH_VALUE"))->AsString(),
                           e->MT_Part->FieldByName(L("TABLESPACE_NAME"))->AsString()}.join(u'|');
    return out;
}

// The partition's name comes first, because the subpartitions of different partitions stand mixed:
// those at position 1 of each partition, then those at position 2.
QStringList SubpartitionsShown(TFrmEditorTable* e)
{
    QStringList out;
    for (e->MT_Subpart->First(); !e->MT_Subpart->Eof(); e->MT_Subpart->Next())
        out << QStringList{e->MT_Subpart->FieldByName(L("PARTITION_NAME"))->AsString(), e->MT_Subpart->FieldByName(L("SUBPARTITION_NAME"))->AsString(),
                           e->MT_Subpart->FieldByName(L("HIGH_VALUE"))->AsString(), e->MT_Subpart->FieldByName(L("TABLESPACE_NAME"))->AsString()}
                   .join(u'|');
    return out;
}

} // namespace

// The partition views of the stand-in's own tables fill the Partitions page.
TEST_F(TableEditorTest, PartitionedTablesOfTheServerLoadWithTheirPartitions)
{
    for (const TPartitionedTable& c : kPartitionedTables) {
        DM->OraSessionMain->ExecSQL(QLatin1String(c.Ddl));
        TFrmEditorTable* e = Open(QStringLiteral("PT"));
        ASSERT_NE(e, nullptr) << c.What;
        EXPECT_TRUE(e->TSPartitions->TabVisible()) << c.What;
        EXPECT_EQ(e->CBPartitionsType->currentText().toStdString(), c.Type) << c.What;
        EXPECT_EQ(e->EPartitionsColumns->text().toStdString(), c.Columns) << c.What;
        // A hidden box may still hold a text, so it counts as empty.
        EXPECT_EQ(e->CBPartitionInterval->isHidden() ? std::string() : e->CBPartitionInterval->currentText().toStdString(), c.Interval) << c.What;
        EXPECT_EQ(J(PartitionsShown(e)), c.Partitions) << c.What;
        // The subpartitions' panel shows under range partitions only; the grid holds them under any.
        EXPECT_EQ(!e->PanelSubpartitions->isHidden(), *c.SubType != 0 && std::string(c.Type) == "Range") << c.What;
        if (*c.SubType) {
            EXPECT_EQ(e->CBSubpartitionsType->currentText().toStdString(), c.SubType) << c.What;
            EXPECT_EQ(e->ESubpartitionsColumns->text(), QStringLiteral("CODE")) << c.What;
            EXPECT_EQ(J(SubpartitionsShown(e)), c.Subpartitions) << c.What;
        }
        EXPECT_EQ(e->MTTableInfo->FieldByName(L("PARTITIONED"))->AsString(), L("YES")) << c.What;
        // The partitions as loaded must equal their snapshot, or opening the table would already
        // call for an ALTER script.
        EXPECT_FALSE(e->DataOnFormIsChanged()) << c.What;
        CloseWindow(e);
        // The next case uses the same name, so the table has to go first, and "purge" keeps it
        // from staying in the recycle bin.
        DM->OraSessionMain->ExecSQL(QStringLiteral("drop table pt purge"));
    }
}

// A partitioned table's CREATE script, run as Apply runs it, makes the same table again.
TEST_F(TableEditorTest, APartitionedTablesCreateScriptMakesItAgain)
{
    for (const TPartitionedTable& c : kPartitionedTables) {
        DM->OraSessionMain->ExecSQL(QLatin1String(c.Ddl));
        TFrmEditorTable* e = Open(QStringLiteral("PT"));
        ASSERT_NE(e, nullptr) << c.What;
        QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
        const QString script = e->SMSQLWin->Text();
        // Kept as text before the window is destroyed. Beside the partitions it takes in the
        // table's information row, where the kind of partitioning and the defaults are.
        const QStringList parts = AllRows(e->MT_Part), subparts = AllRows(e->MT_Subpart), info = AllRows(e->MTTableInfo);
        CloseWindow(e);
        DM->OraSessionMain->ExecSQL(QStringLiteral("drop table pt purge"));
        TFrmEditorTable* n = Open(QString(), QString(), true);
        ASSERT_NE(n, nullptr);
        n->ETableName->setText(QStringLiteral("PT"));
        QTest::mouseClick(n->bSQLMode, Qt::LeftButton);
        // The script is put into a new table's editor in SQL mode and applied there, so it goes
        // through the same splitting into statements as a user's own text.
        n->SMSQLWin->SetText(script);
        QTest::mouseClick(n->bApply, Qt::LeftButton);
        ASSERT_TRUE(testsupport::WaitUntil([n] { return n->bLoadDataComplete; }));
        EXPECT_TRUE(n->ApplySucceeded()) << c.What << "\n" << J(Ui.Texts()) << "\n" << script.toStdString();
        Ui.Messages.clear();
        CloseWindow(n);
        TFrmEditorTable* again = Open(QStringLiteral("PT"));
        ASSERT_NE(again, nullptr);
        // Not just the script but each field of the reloaded rows is compared, since a property
        // missing from the script would leave two equal scripts.
        EXPECT_EQ(J(AllRows(again->MT_Part)), J(parts)) << c.What;
        EXPECT_EQ(J(AllRows(again->MT_Subpart)), J(subparts)) << c.What;
        EXPECT_EQ(J(AllRows(again->MTTableInfo)), J(info)) << c.What;
        QTest::mouseClick(again->bSQLMode, Qt::LeftButton);
        EXPECT_EQ(again->SMSQLWin->Text().toStdString(), script.toStdString()) << c.What;
        CloseWindow(again);
        DM->OraSessionMain->ExecSQL(QStringLiteral("drop table pt purge"));
    }
}

// Partition edits applied to a table with rows: the server's partitions become the form's, and
// the rows stay but those of a partition asked to be dropped.
TEST_F(TableEditorTest, PartitionEditsApplyAndTheRowsStay)
{
    // The four rows of each table are 5, 12, 18 and 25 with the codes A to D. Rows is what has to
    // be left of them, and a difference to these four appears just where a partition is dropped.
    const struct {
        const char* What;
        const char* Ddl;
        std::function<void(TFrmEditorTable*)> Edit;
        const char* Partitions;
        const char* Subpartitions;
        const char* Rows;
    } cases[] = {
        {"a range partition renamed, its bound moved, the last one raised to MAXVALUE",
         "create table pe (id number, code varchar2(2)) partition by range (id)"
         " (partition p10 values less than (10), partition p20 values less than (20), partition p30 values less than (30))",
         [](TFrmEditorTable* e) {
             // The bound moves from 10 to 15, so the row 12 passes from P20 to the first
             // partition. Raising the last bound leaves 25 where it is. All four rows have to
             // survive the merging and splitting.
             EditRow(e->MT_Part, "PARTITION_NAME", "P10", {{"PARTITION_NAME", L("FIRST")}, {"HIGH_VALUE", L("15")}});
             EditRow(e->MT_Part, "PARTITION_NAME", "P30", {{"HIGH_VALUE", L("MAXVALUE")}});
         },
         "FIRST|15|USERS\nP20|20|USERS\nP30|MAXVALUE|USERS", "", "5|A\n12|B\n18|C\n25|D"},
        {"a range partition dropped, one added, one moved to another tablespace",
         "create table pe (id number, code varchar2(2)) partition by range (id)"
         " (partition p10 values less than (10), partition p20 values less than (20), partition p30 values less than (30))",
         [](TFrmEditorTable* e) {
             // P20 holds 12 and 18, which go with it, so 5 and 25 remain. P30 then takes in the
             // range from 10 on, and its own bound does not change.
             DeleteRow(e->MT_Part, "PARTITION_NAME", "P20");
             AddRow(e->MT_Part, {{"PARTITION_NAME", L("P40")}, {"HIGH_VALUE", L("40")}});
             EditRow(e->MT_Part, "PARTITION_NAME", "P10", {{"TABLESPACE_NAME", L("SYSAUX")}});
         },
         "P10|10|SYSAUX\nP30|30|USERS\nP40|40|USERS", "", "5|A\n25|D"},
        {"list values added and dropped, a list partition added",
         "create table pe (id number, code varchar2(2)) partition by list (code)"
         " (partition pab values ('A', 'B'), partition pcd values ('C', 'D', 'X'))",
         [](TFrmEditorTable* e) {
             // A value can belong to one partition of a list at a time, so PX can have 'X' only
             // when PCD has given it up. 'E' is a new value and comes from nowhere.
             EditRow(e->MT_Part, "PARTITION_NAME", "PAB", {{"HIGH_VALUE", L("'A', 'B', 'E'")}});
             EditRow(e->MT_Part, "PARTITION_NAME", "PCD", {{"HIGH_VALUE", L("'C', 'D'")}});
             AddRow(e->MT_Part, {{"PARTITION_NAME", L("PX")}, {"HIGH_VALUE", L("'X'")}});
         },
         "PAB|'A', 'B', 'E'|USERS\nPCD|'C', 'D'|USERS\nPX|'X'|USERS", "", "5|A\n12|B\n18|C\n25|D"},
        {"a partition added to a hash table",
         "create table pe (id number, code varchar2(2)) partition by hash (id) (partition h1, partition h2)",
         [](TFrmEditorTable* e) { AddRow(e->MT_Part, {{"PARTITION_NAME", L("H3")}}); }, "H1||USERS\nH2||USERS\nH3||USERS", "",
         "5|A\n12|B\n18|C\n25|D"},
        {"a subpartition renamed, given values and a tablespace, one added",
         "create table pe (id number, code varchar2(2)) partition by range (id) subpartition by list (code)"
         " subpartition template (subpartition ab values ('A', 'B'), subpartition cd values ('C', 'D'))"
         " (partition p20 values less than (20), partition pmax values less than (maxvalue))",
         [](TFrmEditorTable* e) {
             // The template made the names, partition and template part joined by an underscore:
             // P20_AB. The one edit is a rename, a new value and a move together, and the
             // statements after the rename have to find the subpartition under its new name.
             EditRow(e->MT_Subpart, "SUBPARTITION_NAME", "P20_AB",
                     {{"SUBPARTITION_NAME", L("P20_ABE")}, {"HIGH_VALUE", L("'A', 'B', 'E'")}, {"TABLESPACE_NAME", L("SYSAUX")}});
             EditRow(e->MT_Subpart, "SUBPARTITION_NAME", "PMAX_CD", {{"HIGH_VALUE", L("'C', 'D', 'Y'")}});
             AddRow(e->MT_Subpart, {{"PARTITION_NAME", L("PMAX")}, {"SUBPARTITION_NAME", L("PMAX_X")}, {"HIGH_VALUE", L("'X'")}});
         },
         "P20|20|USERS\nPMAX|MAXVALUE|USERS",
         "P20|P20_ABE|'A', 'B', 'E'|SYSAUX\nPMAX|PMAX_AB|'A', 'B'|USERS\nP20|P20_CD|'C', 'D'|USERS\nPMAX|PMAX_CD|'C', 'D', 'Y'|USERS\n"
         "PMAX|PMAX_X|'X'|USERS",
         "5|A\n12|B\n18|C\n25|D"},
    };
    for (const auto& c : cases) {
        // The declaration goes first and the rows after it; the commit ends the transaction before
        // the editor alters the table.
        for (const char* sql : {c.Ddl, "insert into pe values (5, 'A')", "insert into pe values (12, 'B')", "insert into pe values (18, 'C')",
                                "insert into pe values (25, 'D')", "commit"})
            DM->OraSessionMain->ExecSQL(QLatin1String(sql));
        TFrmEditorTable* e = Open(QStringLiteral("PE"));
        ASSERT_NE(e, nullptr) << c.What;
        c.Edit(e);
        ASSERT_TRUE(e->DataOnFormIsChanged()) << c.What;
        QTest::mouseClick(e->bApply, Qt::LeftButton);
        ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; })) << c.What;
        EXPECT_TRUE(e->ApplySucceeded()) << c.What << "\n" << J(Ui.Texts()) << "\n" << e->SMSQLWin->Text().toStdString();
        Ui.Messages.clear();
        // Read from the window after its reload, so these are the server's partitions and not the
        // edited rows.
        EXPECT_EQ(J(PartitionsShown(e)), c.Partitions) << c.What;
        EXPECT_EQ(J(SubpartitionsShown(e)), c.Subpartitions) << c.What;
        EXPECT_FALSE(e->DataOnFormIsChanged()) << c.What;
        EXPECT_EQ(J(Data("select id, code from pe order by 1", 2)), c.Rows) << c.What;
        CloseWindow(e);
        DM->OraSessionMain->ExecSQL(QStringLiteral("drop table pe purge"));
    }
}

// An external table the stand-in keeps opens on its External page, and its CREATE script makes it again.
TEST_F(TableEditorTest, AnExternalTableOfTheServerLoadsAndItsScriptMakesItAgain)
{
    // The directories have to exist before the table names them. The second file has a directory
    // of its own, and the first takes the default one, which the loaded row shows as DATA_DIR.
    for (const char* sql : {"create directory data_dir as '/tmp'", "create directory old_dir as '/var/tmp'",
                            "create table ext (id number(6), name varchar2(20)) organization external (type oracle_loader"
                            " default directory data_dir access parameters (records delimited by newline fields terminated by ',')"
                            " location ('sales1.csv', old_dir:'sales2.csv')) reject limit unlimited"})
        DM->OraSessionMain->ExecSQL(QLatin1String(sql));
    TFrmEditorTable* e = Open(QStringLiteral("EXT"));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->bExternalTable);
    EXPECT_TRUE(e->TSExternal->TabVisible());
    EXPECT_TRUE(e->RBOrganizationExternal->isChecked());
    EXPECT_EQ(e->CBExternalType->currentText(), QStringLiteral("ORACLE_LOADER"));
    EXPECT_EQ(e->CBExternalDefaultDirectory->currentText(), QStringLiteral("DATA_DIR"));
    // The inner parentheses are no part of the stored parameters, so the memo shows just what
    // stood between them.
    EXPECT_EQ(e->MemoExternalAccessParameters->toPlainText(), QStringLiteral("records delimited by newline fields terminated by ','"));
    EXPECT_TRUE(e->CBExternalRejectLimitUnlimited->isChecked());
    EXPECT_EQ(J(Rows(e->MT_ExternalLoc, {QStringLiteral("Directory_Name"), QStringLiteral("Location")})), "DATA_DIR|sales1.csv\nOLD_DIR|sales2.csv");
    EXPECT_FALSE(e->DataOnFormIsChanged());
    QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
    const QString script = e->SMSQLWin->Text();
    // The access parameters come back as the script wrote them, on lines of their own; the page shows them trimmed.
    const QStringList info = AllRows(e->MTTableInfo), external = AllRows(e->MTExternal, {QStringLiteral("ACCESS_PARAMETERS")}),
                      locations = AllRows(e->MT_ExternalLoc);
    // ACCESS_PARAMETERS is left out of the compared rows, since its blanks and line breaks change
    // on the way, and the trimmed text of the page is compared in its place.
    const QString parameters = e->MemoExternalAccessParameters->toPlainText();
    CloseWindow(e);
    DM->OraSessionMain->ExecSQL(QStringLiteral("drop table ext purge"));
    TFrmEditorTable* n = Open(QString(), QString(), true);
    ASSERT_NE(n, nullptr);
    // The name in the form is what the editor loads after the script has run, so it must be that
    // of the table in the script.
    n->ETableName->setText(QStringLiteral("EXT"));
    QTest::mouseClick(n->bSQLMode, Qt::LeftButton);
    n->SMSQLWin->SetText(script);
    QTest::mouseClick(n->bApply, Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil([n] { return n->bLoadDataComplete; }));
    EXPECT_TRUE(n->ApplySucceeded()) << J(Ui.Texts()) << "\n" << script.toStdString();
    Ui.Messages.clear();
    CloseWindow(n);
    TFrmEditorTable* again = Open(QStringLiteral("EXT"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(J(AllRows(again->MTTableInfo)), J(info));
    EXPECT_EQ(J(AllRows(again->MTExternal, {QStringLiteral("ACCESS_PARAMETERS")})), J(external));
    EXPECT_EQ(again->MemoExternalAccessParameters->toPlainText(), parameters);
    EXPECT_EQ(J(AllRows(again->MT_ExternalLoc)), J(locations));
    QTest::mouseClick(again->bSQLMode, Qt::LeftButton);
    // The second script equals the first, so the added line breaks around the parameters do not
    // grow with each round.
    EXPECT_EQ(again->SMSQLWin->Text().toStdString(), script.toStdString());
    CloseWindow(again);
}

// An external table's properties edited in the editor are applied by its ALTER script: the table
// loaded again shows them; a directory the server does not have is refused and changes nothing.
TEST_F(TableEditorTest, AnExternalTablesEditedPropertiesAreAppliedAndLoadAgain)
{
    for (const char* sql : {"create directory data_dir as '/tmp'", "create directory old_dir as '/var/tmp'",
                            "create table ext (id number(6), name varchar2(20)) organization external (type oracle_loader"
                            " default directory data_dir access parameters (records delimited by newline fields terminated by ',')"
                            " location ('sales1.csv', old_dir:'sales2.csv')) reject limit unlimited"})
        DM->OraSessionMain->ExecSQL(QLatin1String(sql));
    const auto locations = [](TFrmEditorTable* e) { return J(Rows(e->MT_ExternalLoc, {QStringLiteral("Directory_Name"), QStringLiteral("Location")})); };
    // The four properties as the server stores them, read once after the successful Apply and once
    // after the refused one.
    const char* const kept = "select default_directory_name, reject_limit, access_parameters, property from user_external_tables";
    TFrmEditorTable* e = Open(QStringLiteral("EXT"));
    ASSERT_NE(e, nullptr);
    // The edits cover each part that the ALTER statement can change: the directory, the
    // parameters, a changed file, an added file, the limit and the project column.
    e->CBExternalDefaultDirectory->setCurrentText(QStringLiteral("OLD_DIR"));
    e->MemoExternalAccessParameters->setPlainText(QStringLiteral("records delimited by newline fields terminated by ';'"));
    e->MT_ExternalLoc->SetReadOnly(false);
    e->MT_ExternalLoc->Last();
    e->MT_ExternalLoc->Edit();
    e->MT_ExternalLoc->FieldByName(QStringLiteral("Location"))->SetAsString(QStringLiteral("sales3.csv"));
    e->MT_ExternalLoc->Post();
    // Last had put the cursor on the second file, and Append adds the new one behind it, so the
    // order of the files is kept in the reloaded list.
    e->MT_ExternalLoc->Append();
    e->MT_ExternalLoc->FieldByName(QStringLiteral("Directory_Name"))->SetAsString(QStringLiteral("DATA_DIR"));
    e->MT_ExternalLoc->FieldByName(QStringLiteral("Location"))->SetAsString(QStringLiteral("sales4.csv"));
    e->MT_ExternalLoc->Post();
    e->CBExternalRejectLimitUnlimited->setChecked(false);
    e->EExternalRejectLimit->setText(QStringLiteral("25"));
    e->CBExternalProjectColumn->setCurrentIndex(1);
    ASSERT_TRUE(e->DataOnFormIsChanged());
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_TRUE(e->ApplySucceeded()) << J(Ui.Texts()) << "\n" << e->SMSQLWin->Text().toStdString();
    Ui.Messages.clear();
    CloseWindow(e);

    TFrmEditorTable* again = Open(QStringLiteral("EXT"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->CBExternalDefaultDirectory->currentText(), QStringLiteral("OLD_DIR"));
    EXPECT_EQ(again->MemoExternalAccessParameters->toPlainText(), QStringLiteral("records delimited by newline fields terminated by ';'"));
    // The first file's directory is written out, so it stays DATA_DIR although the default
    // directory is now OLD_DIR.
    EXPECT_EQ(locations(again), "DATA_DIR|sales1.csv\nOLD_DIR|sales3.csv\nDATA_DIR|sales4.csv");
    EXPECT_FALSE(again->CBExternalRejectLimitUnlimited->isChecked());
    EXPECT_EQ(again->EExternalRejectLimit->text(), QStringLiteral("25"));
    EXPECT_EQ(again->CBExternalProjectColumn->currentText(), QStringLiteral("Referenced"));
    EXPECT_FALSE(again->DataOnFormIsChanged());
    const QStringList applied = Data(kept, 4);

    // A directory the server does not have: refused, marked, nothing changed.
    again->CBExternalDefaultDirectory->setCurrentText(QStringLiteral("NO_DIR"));
    // A valid change goes along with the bad directory. Since the stored properties must stay as
    // they were, the limit of 7 must not have been applied either.
    again->EExternalRejectLimit->setText(QStringLiteral("7"));
    QTest::mouseClick(again->bApply, Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil([again] { return again->bLoadDataComplete; }));
    EXPECT_FALSE(again->ApplySucceeded());
    const QStringList errors = Ui.Texts(QStringLiteral("errorwindow"));
    ASSERT_EQ(errors.size(), 1) << J(Ui.Texts());
    EXPECT_TRUE(errors.first().startsWith(QLatin1String("ORA-06564"))) << errors.first().toStdString();
    Ui.Messages.clear();
    // The error is marked in the script as with any other refused statement, and the two queries
    // that follow show that neither the properties nor the files were touched.
    EXPECT_TRUE(again->ErrorInScript);
    EXPECT_EQ(J(Data(kept, 4)), J(applied));
    EXPECT_EQ(J(Data("select directory_name, location from user_external_locations", 2)),
              "DATA_DIR|sales1.csv\nOLD_DIR|sales3.csv\nDATA_DIR|sales4.csv");
    CloseWindow(again);
}
