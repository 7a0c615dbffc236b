// The result page's copy and export commands: the Export menus (toolbar and grid
// popup), SaveSelectedInGridInto, "Copy for IN clause", the column-name copies and the
// one-record grid's XML-spreadsheet export.
//
// SaveSelectedInGridInto: a closed result says "Dataset is empty."; a key kind needs the
// main session. The range defaults to "Selected" when the grid has a selection (several
// cells or marked rows), and a left-over "Selected" becomes "Fetched" when it has none.
// "All" first fetches every row and exports only when that fetch ended with the last
// row (a broken or failed fetch ends the export with a message). Targets: a temp file
// "temp_<32 hex>.<ext>" in QDir::tempPath() opened with OpenUrl (also a chosen SQL or XML
// file is opened), a chosen file, or the clipboard (the text as written, no byte-order
// mark). Grid titles switched off for a headerless export are switched on again on every
// way out. A write that fails shows the error and leaves no half file.

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSpinBox>
#include <QUrl>

#include "core/DBGridEhExportAsDBF.h"
#include "core/DBGridEhExportAsSQL.h"
#include "core/DBGridEhExportAsXML.h"
#include "core/UDM.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_Strings.h"
#include "core/UObjectsOperations.h"
#include "platform/dac/OraAccess.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEhExportFormats.h"
#include "platform/grid/DBGridEhExportXlsx.h"
#include "platform/grid/DBVertGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "sqlwindows/UFrmGridExportSettings.h"
#include "sqlwindows/UFrmQuerySelectResult.h"

namespace {

struct TExportItem {
    const char* Toolbar;
    const char* Popup;
    const char* Caption;
    TigExportType Kind;
};

const TExportItem SqlItems[] = {
    {"expGridSQLtbInsert1", "QSGridExportInsert1", "Insert", etSQL_InsertIg},
    {"InserAll1", "InsertAll1", "Insert All", etSQL_InsertAllIg},
    {"InsertasSelect2", "InsertasSelect1", "Insert as Select", etSQL_InsertAsSelectIg},
    {"expGridSQLtbInsertDelete1", "QSGridExportDeleteInsert1", "Delete && Insert", etSQL_InsertDeleteIg},
    {"expGridSQLtbUpdate1", "QSGridExportUpdate1", "Update", etSQL_UpdateIg},
    {"expGridSQLtbMerge1", "QSGridExportMerge1", "Merge", etSQL_MergeIg},
    {"expGridSQLtbMergeInsertOnly1", "QSGridExportMergeInsertOnly1", "Merge (Insert only)", etSQL_MergeInsertIg},
};
const TExportItem OtherItems[] = {
    {"expGridCSVtb", "CSVfile1", "CSV", etCSVIg},    {"expGridXLStb", "XLSfile1", "XLS", etXLSIg},
    {"expGridXLSxtb", "XLSxfile1", "XLSX", etXLSxIg}, {"expGridXMLtb", "XMLfile1", "XML", etXMLIg},
    {"expGridHTMLtb", "HTMLfile1", "HTML", etHTMLIg}, {"expGridTXTtb", "TXTfile1", "TXT", etTXTIg},
    {"expGridRTFtb", "RTFfile1", "RTF", etRTFIg},    {"expGridDBFtb", "DBFfile1", "DBF", etDBFIg},
};

QString TextOf(const QByteArray& bytes, bool unicode)
{
    return unicode ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2)
                   : QString::fromUtf8(bytes);
}

// Export through an exporter to the clipboard or a file.
void Run(grid::TDBGridEhExport& e, const QString& fileName, bool exportAll)
{
    if (fileName.isEmpty()) {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        e.ExportToStream(&b, exportAll);
        QApplication::clipboard()->setText(TextOf(b.data(), e.bUnicode));
    } else {
        e.ExportToFile(fileName, exportAll);
    }
}

} // namespace

void TFrmQuerySelectResult::InitExportCommands()
{
    // The items join the popups the view commands made (PopupMenuQGrid, PopupMenuTitle,
    // PopupMenuQVGrid), which also say which column the popup was opened on.
    QMenu* pm = tbExport->menu();
    tbExport->setEnabled(true);
    // The button has no command of its own: a click on it opens its menu too.
    if (auto* b = qobject_cast<QToolButton*>(tbarSelectButtons->widgetForAction(tbExport)))
        b->setPopupMode(QToolButton::InstantPopup);
    auto addAction = [](QMenu* m, const char* name, const QString& caption, auto&& fn) {
        QAction* a = m->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        QObject::connect(a, &QAction::triggered, m, fn);
        return a;
    };
    for (QMenu* menu : {pm, PopupMenuQGrid->addMenu(QStringLiteral("Export"))}) {
        if (!menu) continue;
        const bool toolbar = menu == pm;
        if (!toolbar) menu->setObjectName(QStringLiteral("PopupMenuGridExport"));
        QMenu* sql = menu->addMenu(QStringLiteral("SQL"));
        for (const TExportItem& i : SqlItems)
            addAction(sql, toolbar ? i.Toolbar : i.Popup, QString::fromLatin1(i.Caption),
                      [this, k = i.Kind] { SaveSelectedInGridInto(k); });
        for (const TExportItem& i : OtherItems) {
            QAction* a = addAction(menu, toolbar ? i.Toolbar : i.Popup, QString::fromLatin1(i.Caption),
                                   [this, k = i.Kind] { SaveSelectedInGridInto(k); });
            // Greyed when the workbook writer's library cannot load (asked when the menu opens).
            if (i.Kind == etXLSxIg)
                connect(menu, &QMenu::aboutToShow, a, [a] { a->setEnabled(grid::TDBGridEhExportAsXlsx::WriterError().isEmpty()); });
        }
    }
    PopupMenuQGrid->addSeparator();
    InitClipboardCommands();
    addAction(PopupMenuQGrid, "miCopyForINClause", QStringLiteral("Copy for IN clause"), [this] { CopyForINClause(); });
    addAction(PopupMenuQGrid, "miCopyColumnName", QStringLiteral("Copy column name"),
              [this] { CopyColumnsNamesToClipboard(true, false, false); });
    QMenu* names = PopupMenuQGrid->addMenu(QStringLiteral("Copy columns names"));
    names->setObjectName(QStringLiteral("miCopyColumnsNames"));
    const struct { const char* Name; const char* Caption; bool Sel, Comma, Column; } nameItems[] = {
        {"miAllWithCommaInColumn", "All with comma (in column)", false, true, true},
        {"miAllWithCommaRow", "All with comma (row)", false, true, false},
        {"miAllInColumn", "All (in column)", false, false, true},
        {"miAllInRow", "All (in row)", false, false, false},
        {"miSelectedWithCommaInColumn", "Selected with comma (in column)", true, true, true},
        {"miSelectedWithCommaRow", "Selected with comma (row)", true, true, false},
        {"miSelectedInColumn", "Selected (in column)", true, false, true},
        {"miSelectedInRow", "Selected (in row)", true, false, false},
    };
    for (const auto& n : nameItems)
        addAction(names, n.Name, QString::fromLatin1(n.Caption),
                  [this, n] { CopyColumnsNamesToClipboard(n.Sel, n.Comma, n.Column); });

    PopupMenuQVGrid->addSeparator();
    addAction(PopupMenuQVGrid, "miVertExport", QStringLiteral("Export"), [this] { ExportVertGrid(); });
    InitVertClipboardCommands();
}

void TFrmQuerySelectResult::SaveSelectedInGridInto(int exportType)
{
    const auto kind = TigExportType(exportType);
    grid::TDBGridEh* g = DBGridSelectResult;
    if (!g->DataSource()) return;
    if (!g->DataSet() || !g->DataSet()->Active()) {
        UFunc::ShowErrorMsg(QStringLiteral("Dataset is empty."));
        return;
    }
    if (igExportTypeWhereNeedKey(kind) && !(DM && DM->OraSessionMain && DM->OraSessionMain->Connected())) {
        UFunc::ShowErrorMsg(QStringLiteral("You haven't connected to database"));
        return;
    }
    // Made at the first export and kept, as the other shared dialogs are (freed with them).
    if (!FrmGridExportSettings) FrmGridExportSettings = new TFrmGridExportSettings();
    TFrmGridExportSettings* dlg = FrmGridExportSettings;
    if (!g->Selection().IsEmpty()) dlg->RBExportSelected->setChecked(true);
    else if (dlg->RBExportSelected->isChecked()) dlg->RBExportFetched->setChecked(true);
    if (igExportTypeSQL(kind)) {
        QString table;
        if (pOraQuery) {
            const std::vector<dac::TOraTableInfo> tables = pOraQuery->TablesInfo();
            if (!tables.empty()) table = tables.front().TableName;
        }
        dlg->ETableName->setText(table);
        if (igExportTypeWhereNeedKey(kind)) {
            dlg->CBUnique->clear();
            const QString name = dlg->ETableName->text();
            QString owner = DM ? DM->User : QString(), table = name;
            if (const qsizetype dot = name.indexOf(u'.'); dot >= 0) {
                owner = name.left(dot);
                table = name.mid(dot + 1);
            }
            owner = UFunc::DeleteKavichki(owner);
            table = UFunc::DeleteKavichki(table);
            const vcl::TCursor cursor = vcl::ScreenCursor();
            vcl::SetScreenCursor(vcl::crSQLWait);
            const auto restore = qScopeGuard([cursor] { vcl::SetScreenCursor(cursor); });
            const QString keys = UObjectsOperations::GetUniqueIndexesColumns(owner, table);
            if (!keys.isEmpty()) dlg->CBUnique->addItems(keys.split(QStringLiteral("\r\n")));
            if (dlg->CBUnique->count()) dlg->CBUnique->setCurrentIndex(0);
        }
    }
    if (dlg->ShowModalWT(kind) != QDialog::Accepted) return;

    const QString ext = GetIgExportTypeExtension(kind);
    QString fileName;
    // A workbook has no text for the clipboard: it goes to a temp file instead.
    const bool toClipboard = dlg->RBToBuffer->isChecked() && kind != etDBFIg && kind != etXLSxIg;
    const bool toTemp = (dlg->RBToTempFile->isChecked() || (dlg->RBToBuffer->isChecked() && kind == etXLSxIg)) && kind != etDBFIg;
    if (!toClipboard && !toTemp) {
        if (!vcl::UI().PromptForFileName(fileName, ext + QStringLiteral("|*.") + ext, ext, QString(), QString(), true))
            return;
    } else if (toTemp) {
        fileName = QDir(QDir::tempPath()).filePath(QStringLiteral("temp_") + UFunc::GetNewGUID_OnlySymbol() + u'.' + ext);
    }
    const bool exportAll = dlg->RBExportAll->isChecked();
    if (exportAll) {
        if (tbFetchAllRecords->isEnabled()) tbFetchAllRecordsClick();
        if (!AFetchedAll() && pOraQuery && pOraQuery->Active()) {
            UFunc::ShowErrorMsg(FSessionBusy ? QStringLiteral("Not every row was fetched (the window is executing a "
                                                              "statement): the export was not written.")
                                             : QStringLiteral("Not every row was fetched: the export was not written."));
            return;
        }
    }
    // "Fetched" and "All" export every row the grid holds.
    const bool allRows = exportAll || dlg->RBExportFetched->isChecked();
    const bool unicode = dlg->CBUnicode->isChecked();
    try {
        if (igExportTypeSQL(kind)) {
            std::unique_ptr<TDBGridEhExportAsSQL> e;
            switch (kind) {
            case etSQL_UpdateIg: e = std::make_unique<TDBGridEhExportAsSQL_Update>(g); break;
            case etSQL_MergeIg: case etSQL_MergeInsertIg: e = std::make_unique<TDBGridEhExportAsSQL_Merge>(g); break;
            case etSQL_InsertAllIg: e = std::make_unique<TDBGridEhExportAsSQL_InsertAll>(g); break;
            case etSQL_InsertAsSelectIg: e = std::make_unique<TDBGridEhExportAsSQL_InsertAsSelect>(g); break;
            default: e = std::make_unique<TDBGridEhExportAsSQL>(g);
            }
            e->ExportType = kind;
            e->bUnicode = unicode;
            e->TableName = dlg->ETableName->text();
            e->HintsStr = dlg->HintsStr;
            e->SetDefineOff = dlg->CBAddSetDefineOff->isChecked();
            if (dlg->CBCommitEveryRows->isChecked()) e->CommitEveryRows = dlg->SECommitEveryRows->value();
            if (igExportTypeWhereNeedKey(kind))
                for (const QString& k : dlg->UniqueStr.split(u',', Qt::SkipEmptyParts)) {
                    const QString key = k.trimmed();
                    if (g->FindFieldColumn(UFunc::DeleteKavichki(key))) e->KeyColumns << key;
                }
            Run(*e, fileName, allRows);
            if (!toClipboard) vcl::UI().OpenUrl(QUrl::fromLocalFile(fileName));
        } else if (kind == etXMLIg) {
            TDBGridEhExportAsXML e(g);
            e.bUnicode = unicode;
            Run(e, fileName, allRows);
            if (!toClipboard) vcl::UI().OpenUrl(QUrl::fromLocalFile(fileName));
        } else if (kind == etDBFIg) {
            TDBGridEhExportAsDBF e(g);
            e.ExportToFile(fileName, allRows);
        } else {
            std::unique_ptr<grid::TDBGridEhExport> e = NewGridDocumentExport(kind, g, unicode, dlg->CBColumnsHeaders->isChecked());
            Run(*e, fileName, allRows);
            if (toTemp) vcl::UI().OpenUrl(QUrl::fromLocalFile(fileName));
        }
    } catch (const rtl::EAbort&) {
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMsg(e.Message());
    }
}

void TFrmQuerySelectResult::CopyForINClause()
{
    TDBGridEhExportForINClause e(DBGridSelectResult);
    e.bFirstRec = true;
    if (pOraQuery && pOraQuery->Active()) e.pOraQuery = pOraQuery;
    Run(e, QString(), false);
}

namespace {
// The grid's selected columns: of a column selection, or the columns of a rectangle.
std::vector<grid::TColumnEh*> SelectedColumns(grid::TDBGridEh* g)
{
    const grid::TDBGridEhSelection& sel = g->Selection();
    if (sel.SelectionType() == grid::gstColumns) return sel.SelectedColumnsList();
    if (sel.SelectionType() == grid::gstRectangle) return sel.Columns();
    return {};
}
} // namespace

void TFrmQuerySelectResult::CopyColumnsNamesToClipboard(bool selectedOnly, bool withComma, bool inColumn)
{
    grid::TDBGridEh* g = DBGridSelectResult;
    QStringList names;
    if (selectedOnly) {
        const std::vector<grid::TColumnEh*> cols = SelectedColumns(g);
        if (cols.empty()) {
            if (grid::TColumnEh* c = PopupColumn) names << c->FieldName();
        } else {
            for (grid::TColumnEh* c : cols) names << UFunc::GetEngName(c->FieldName());
        }
    } else {
        for (int i = 0; i < g->Columns().Count(); ++i) names << UFunc::GetEngName(g->Columns()[i]->FieldName());
    }
    const QString sep = (withComma ? QStringLiteral(",") : QString()) + (inColumn ? QStringLiteral("\r\n") : QStringLiteral(" "));
    QApplication::clipboard()->setText(names.join(sep));
}

void TFrmQuerySelectResult::CopySelectedColumnsHeadings()
{
    grid::TDBGridEh* g = DBGridSelectResult;
    QStringList names;
    for (grid::TColumnEh* c : SelectedColumns(g)) names << UFunc::GetEngName(c->FieldName());
    if (names.isEmpty())
        if (grid::TColumnEh* c = PopupColumn) names << UFunc::GetEngName(c->FieldName());
    QApplication::clipboard()->setText(names.join(QStringLiteral(", ")));
}

void TFrmQuerySelectResult::ExportVertGrid()
{
    QString fileName;
    if (!vcl::UI().PromptForFileName(fileName, QStringLiteral("xml|*.xml"), QStringLiteral("xml"), QString(), QString(), true))
        return;
    QStringList labels, values;
    QAbstractItemModel* m = DBVertGridSelectResult->model();
    for (int r = 0; m && r < m->rowCount(); ++r) {
        labels << m->headerData(r, Qt::Vertical).toString();
        values << m->index(r, m->columnCount() - 1).data(Qt::DisplayRole).toString();
    }
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(grid::XmlSpreadsheetOfPairs(labels, values).toUtf8()) < 0 || !f.commit())
        UFunc::ShowErrorMsg(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, f.errorString()));
}
