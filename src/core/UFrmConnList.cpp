/*
 * Fills a dockable panel with a private copy of the saved connections and lets a double-click
 * start a logon. The table exists from construction, while the search box and grid are made only
 * when the panel is first shown. UpdateConnListFromDS empties that table and copies the rows from
 * FrmConnections, building the display text and the current-connection mark as it goes. Typing in
 * the search box changes only the filter on the copy, not the saved rows. A double-click passes
 * the row's ID to the main window, which does the logon.
 */
#include "core/UFrmConnList.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/UDM.h"
#include "core/UFrmConnections.h"
#include "core/UImageTable.h"
#include "core/UMainWindow.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/ExtCtrls.h"

// Null until a panel is assigned from outside; the destructor resets it, so users test it before
// each call.
TFrmConnList* FrmConnList = nullptr;

namespace {
// The saved fields the panel needs to log on, then its own two.
const char* const kCopied[] = {"ID", "username", "password", "mode", "ConnType"};
} // namespace


// Builds the data half of the panel only: table, data source and mark images. DBGridConnList and
// ESearch stay null until CreateList, so code running before that must not touch them.
TFrmConnList::TFrmConnList(QWidget* owner) : QDockWidget(owner), FMarkImages(QSize(16, 16), UImageTable::kConnMarkImageCount, UImageTable::ConnMarkImage)
{
    setObjectName(QStringLiteral("FrmConnList"));
    setWindowTitle(QStringLiteral("Connections"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    MT_Connections = new db::TMemTableEh(this);
    MT_Connections->setObjectName(QStringLiteral("MT_Connections"));
    MT_Connections->CreateField(QStringLiteral("ID"), db::ftInteger);
    MT_Connections->CreateField(QStringLiteral("username"), db::ftString, 255);
    MT_Connections->CreateField(QStringLiteral("password"), db::ftString, 255);
    MT_Connections->CreateField(QStringLiteral("mode"), db::ftString, 255);
    MT_Connections->CreateField(QStringLiteral("ConnType"), db::ftInteger);
    MT_Connections->CreateField(QStringLiteral("Server"), db::ftString, 700);
    MT_Connections->CreateField(QStringLiteral("ImgInd"), db::ftInteger);
    MT_Connections->CreateField(QStringLiteral("DBAndDirect"), db::ftString, 700);
    MT_Connections->CreateDataSet();
    // The search text is compared in code, so no character of it is syntax.
    MT_Connections->OnFilterRecord = [this](db::TDataSet* t, bool& accept) {
        // Reads ESearch directly, so filtering may be switched on only after CreateList has made
        // the box. Matching is by substring and ignores case: "ORC" finds "scott@orcl".
        accept = t->FieldByName(QStringLiteral("DBAndDirect"))->AsString().contains(ESearch->text(), Qt::CaseInsensitive);
    };
    DSConnList = new db::TDataSource(this);
    DSConnList->SetDataSet(MT_Connections);
}

TFrmConnList::~TFrmConnList()
{
    // Compares with this first, so destroying a second instance does not clear a pointer that
    // belongs to another panel.
    if (FrmConnList == this) FrmConnList = nullptr;
}

void TFrmConnList::CreateList()
{
    // The grid doubles as the "already made" flag, so repeated shows keep the same widgets and
    // search text.
    if (DBGridConnList) return;
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    ESearch = new QLineEdit(body);
    ESearch->setObjectName(QStringLiteral("ESearch"));
    ESearch->setPlaceholderText(QStringLiteral(" Search..."));
    vcl::SetClearButtonOnShow(ESearch);
    connect(ESearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            // Setting the upper-case text fires textChanged again, and that nested call does the
            // filtering. The return keeps the outer call from filtering a second time with the old
            // text.
            ESearch->setText(upper);
            return;
        }
        MT_Connections->SetFiltered(!text.isEmpty());
        // Going from "A" to "AB" leaves the filter switched on, so SetFiltered alone sees no
        // change; the rows have to be tested again explicitly.
        MT_Connections->RefilterRecords();
    });
    DBGridConnList = new grid::TDBGridEh(body);
    DBGridConnList->setObjectName(QStringLiteral("DBGridConnList"));
    DBGridConnList->SetReadOnly(true);
    DBGridConnList->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridConnList->SetDataSource(DSConnList);
    grid::TDBGridColumnsEh& cols = DBGridConnList->Columns();
    cols.BeginUpdate();
    cols.Clear();
    grid::TColumnEh* mark = cols.Add();
    mark->SetFieldName(QStringLiteral("ImgInd"));
    mark->SetImageList(&FMarkImages);
    mark->SetAlignment(Qt::AlignHCenter);
    mark->SetWidth(18);
    cols.Add()->SetFieldName(QStringLiteral("DBAndDirect"));
    cols.EndUpdate();
    // Takes out the title and indicator bits, keeps the other options and adds row selection, so
    // the grid looks like a plain list.
    DBGridConnList->SetOptions((DBGridConnList->Options() & ~(grid::dgTitles | grid::dgIndicator)) | grid::dgRowSelect);
    DBGridConnList->horizontalHeader()->setStretchLastSection(true);
    connect(DBGridConnList, &QAbstractItemView::doubleClicked, this, [this] { DBGridConnListDblClick(); });
    layout->addWidget(ESearch);
    layout->addWidget(DBGridConnList);
    setWidget(body);
}

void TFrmConnList::setVisible(bool visible)
{
    // Made before the panel shows, so they show with it.
    if (visible) CreateList();
    QDockWidget::setVisible(visible);
}

void TFrmConnList::showEvent(QShowEvent* event)
{
    QDockWidget::showEvent(event);
    // Updates are skipped while the panel is hidden, so each show has to catch up with whatever
    // changed meanwhile.
    UpdateConnListFromDS();
}

void TFrmConnList::UpdateConnListFromDS()
{
    // The visibility test also protects the later uses of ESearch and the grid, which may not
    // exist in a panel that was never shown.
    if (!isVisible() || !FrmConnections) return;
    db::TMemTableEh* t = MT_Connections;
    // The line text is remembered before the table is emptied, because it is the key by which the
    // selection is found again below.
    const QString current = t->IsEmpty() ? QString() : t->FieldByName(QStringLiteral("DBAndDirect"))->AsString();
    const bool connected = DM && DM->OraSessionMain->Connected();
    // Always a fresh copy: an edited row shows its new values, and a logon never
    // uses stale ones.
    t->SetFiltered(false);
    // The filter is taken off first, so the emptying and the appends work on the whole table and
    // not on a filtered view of it.
    t->EmptyTable();
    TSavedConnections* saved = FrmConnections->Connections;
    db::TMemTableEh* src = saved->MT_Connections;
    if (src->Active()) {
        saved->ForAllRows([&] {
            for (src->First(); !src->Eof(); src->Next()) {
                t->Append();
                for (const char* name : kCopied)
                    t->FieldByName(QString::fromLatin1(name))->SetValue(src->FieldByName(QString::fromLatin1(name))->Value());
                const QString server = saved->GetDatabaseStringFromMT();
                const QString user = src->FieldByName(QStringLiteral("username"))->AsString();
                t->FieldByName(QStringLiteral("Server"))->SetAsString(server);
                t->FieldByName(QStringLiteral("DBAndDirect"))->SetAsString(server.isEmpty() ? user : user + u'@' + server);
                // Without a live session no row is marked, even if its ID still equals the last
                // connection's.
                const bool mark = connected && src->FieldByName(QStringLiteral("ID"))->AsInteger() == FrmConnections->CurrentDBConnectionID;
                t->FieldByName(QStringLiteral("ImgInd"))->SetAsInteger(mark ? 0 : -1);
                t->Post();
            }
        });
    }
    t->SetIndexFieldNames(QStringLiteral("Server;username"));
    t->SetFiltered(!ESearch->text().isEmpty());
    // A row whose user or server was edited has a new line text and is no longer found; the
    // selection then falls back to the first row.
    if (current.isEmpty() || !t->Locate(QStringLiteral("DBAndDirect"), current)) t->First();
    // The text column fits its lines and fills the panel's width.
    DBGridConnList->FindFieldColumn(QStringLiteral("DBAndDirect"))->OptimizeWidth();
}

void TFrmConnList::DBGridConnListDblClick()
{
    db::TMemTableEh* t = MT_Connections;
    TMainWindow* main = UMainWindow::Get();
    if (t->IsEmpty() || !main) return;
    // The same logon as the connection menu's item of this row.
    QAction item;
    // The action is only a carrier for the ID and lives on the stack, so it is valid just for the
    // duration of the call below.
    item.setData(t->FieldByName(QStringLiteral("ID"))->AsInteger());
    main->miChangeConnClick(&item);
}
