#include "sqlwindows/UFrmDBFViewer.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QActionGroup>
#include <QDateTime>
#include <QHeaderView>
#include <QDir>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/DBGridEhExportAsDBF.h"
#include "core/DBGridEhExportAsXML.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_Strings.h"
#include "platform/grid/DBGridEhExportFormats.h"
#include "platform/grid/DBGridEhExportXlsx.h"
#include "platform/vcl/Dialogs.h"
#include "sqlwindows/UFrmExportToTable.h"
#include "sqlwindows/UFrmGridExportSettings.h"
#include "core/UPreferenceAppliers.h"
#include "core/UPreferences.h"
#include "platform/data/DbfFile.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_FilterRow.h"
#include "platform/grid/DBGridEh_Grouping.h"
#include "platform/grid/DBVertGridEh.h"
#include "sqlwindows/UFrmValueEditor.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"

const QString TFrmDBFViewer::kRecordField = QStringLiteral("DBF_RECORD_NUMBER");

namespace {

// The memory table's type of a DBF field.
db::TFieldType FieldTypeOf(const db::TDbfFileField& f)
{
    switch (f.Type) {
    case 'N': case 'F': return f.Width <= 15 ? db::ftFloat : db::ftString;
    case 'D': return db::ftDate;
    case 'L': return db::ftBoolean;
    default: return db::ftString;
    }
}

} // namespace

TFrmDBFViewer::TFrmDBFViewer(QWidget* owner) : TFrmMDIChildWithScript(owner), DbfDSet(std::make_unique<db::TDbfFile>())
{
    setObjectName(QStringLiteral("FrmDBFViewer"));
    setWindowTitle(QStringLiteral("New"));
    resize(800, 500);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    tbarSelectButtons = new QToolBar(this);
    tbarSelectButtons->setObjectName(QStringLiteral("tbarSelectButtons"));
    const auto action = [this](const char* name, const QString& text, auto handler) {
        QAction* a = tbarSelectButtons->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(text);
        connect(a, &QAction::triggered, this, [this, handler] { vcl::RunHandled(this, [handler] { handler(); }); });
        return a;
    };
    tbInsert = action("tbInsert", QStringLiteral("Insert"), [this] {
        if (SmartQuery->Active()) SmartQuery->Insert();
    });
    tbDelete = action("tbDelete", QStringLiteral("Delete"), [this] { DeleteRows(); });
    tbPost = action("tbPost", QStringLiteral("Post"), [this] {
        if (SmartQuery->Active()) SmartQuery->Post();
    });
    tbCancel = action("tbCancel", QStringLiteral("Cancel"), [this] {
        if (SmartQuery->Active()) SmartQuery->Cancel();
    });
    tbCopyRow = action("tbCopyRow", QStringLiteral("Copy Row"), [this] { tbCopyRowClick(); });
    tbTranspose = action("tbTranspose", QStringLiteral("Row as List"), [this] {
        const bool list = tbTranspose->isChecked();
        DBVertGridSelectResult->setVisible(list);
        DBGridSelectResult->setVisible(!list);
    });
    tbTranspose->setCheckable(true);
    tbPreviousRecord = action("tbPreviousRecord", QStringLiteral("Previous record"), [this] {
        if (SmartQuery->Active() && !SmartQuery->IsEmpty()) SmartQuery->Prior();
    });
    tbNextRecord = action("tbNextRecord", QStringLiteral("Next record"), [this] {
        if (SmartQuery->Active() && !SmartQuery->IsEmpty()) SmartQuery->Next();
    });
    tbExport = action("tbExport", QStringLiteral("Export"), [] {});
    tbExport->setToolTip(QStringLiteral("Export Query Result"));
    PMExport = new QMenu(this);
    PMExport->setObjectName(QStringLiteral("PMExport"));
    PopupMenuQGrid = new QMenu(this);
    PopupMenuQGrid->setObjectName(QStringLiteral("PopupMenuQGrid"));
    struct TItem {
        const char* Caption;
        TigExportType Kind;
    };
    const TItem sqlItems[] = {{"Insert", etSQL_InsertIg},
                              {"Insert All", etSQL_InsertAllIg},
                              {"Insert as Select", etSQL_InsertAsSelectIg},
                              {"Update", etSQL_UpdateIg},
                              {"Delete && Insert", etSQL_InsertDeleteIg},
                              {"Merge", etSQL_MergeIg},
                              {"Merge (Insert only)", etSQL_MergeInsertIg}};
    const TItem otherItems[] = {{"CSV", etCSVIg},   {"XLS", etXLSIg},   {"XLSx", etXLSxIg}, {"XML", etXMLIg},
                                {"HTML", etHTMLIg}, {"TXT", etTXTIg},   {"RTF", etRTFIg},   {"DBF", etDBFIg}};
    for (QMenu* menu : {PMExport, PopupMenuQGrid->addMenu(QStringLiteral("Export"))}) {
        QMenu* sql = menu->addMenu(QStringLiteral("SQL"));
        const auto add = [this](QMenu* m, const TItem& i) {
            QAction* a = m->addAction(QString::fromLatin1(i.Caption));
            a->setObjectName(QStringLiteral("export_") + QString::number(int(i.Kind)));
            connect(a, &QAction::triggered, this, [this, k = i.Kind] { vcl::RunHandled(this, [this, k] { SaveSelectedInGridInto(k); }); });
        };
        for (const TItem& i : sqlItems) add(sql, i);
        for (const TItem& i : otherItems) add(menu, i);
    }
    tbExport->setMenu(PMExport);
    if (auto* b = qobject_cast<QToolButton*>(tbarSelectButtons->widgetForAction(tbExport))) b->setPopupMode(QToolButton::InstantPopup);
    CBOEM = new QCheckBox(QStringLiteral("DOS (OEM)"), tbarSelectButtons);
    CBOEM->setObjectName(QStringLiteral("CBOEM"));
    tbarSelectButtons->addWidget(CBOEM);
    connect(CBOEM, &QCheckBox::clicked, this, [this] { vcl::RunHandled(this, [this] { CBOEMClick(); }); });
    main->addWidget(tbarSelectButtons);

    SmartQuery = new db::TMemTableEh(this);
    SmartQuery->setObjectName(QStringLiteral("SmartQuery"));
    DS_SmartQuery = new db::TDataSource(this);
    DS_SmartQuery->SetDataSet(SmartQuery);
    DBGridSelectResult = new grid::TDBGridEh(this);
    DBGridSelectResult->setObjectName(QStringLiteral("DBGridSelectResult"));
    DBGridSelectResult->SetOptions(DBGridSelectResult->Options() | grid::dgMultiSelect);
    DBGridSelectResult->SetOptionsEh(DBGridSelectResult->OptionsEh() | grid::dghShowRecNo | grid::dghAutoSortMarking);
    DBGridSelectResult->SetSortLocal(true);
    DBGridSelectResult->STFilter().SetLocal(true);
    DBGridSelectResult->STFilter().SetVisible(true);
    DBGridSelectResult->SetDataSource(DS_SmartQuery);
    CreateMenus();
    DBGridSelectResult->OnColEnter = [this](grid::TDBGridEh*) {
        const grid::TColumnEh* c = DBGridSelectResult->SelectedColumn();
        SetFieldStatus(c && DbfDSet->IsOpen() ? DbfDSet->FieldIndex(c->FieldName()) : -1);
    };
    main->addWidget(DBGridSelectResult, 1);
    DBVertGridSelectResult = new grid::TDBVertGridEh(this);
    DBVertGridSelectResult->setObjectName(QStringLiteral("DBVertGridSelectResult"));
    DBVertGridSelectResult->SetDataSource(DS_SmartQuery);
    DBVertGridSelectResult->setVisible(false);
    DBVertGridSelectResult->OnRowEnter = [this](grid::TDBVertGridEh*) {
        const grid::TFieldRowEh* r = DBVertGridSelectResult->SelectedRow();
        SetFieldStatus(r && DbfDSet->IsOpen() ? DbfDSet->FieldIndex(r->FieldName()) : -1);
    };
    main->addWidget(DBVertGridSelectResult, 1);
    DBGridSelectResult->SetOnCellClick([this](grid::TColumnEh* c) {
        if (c) CellClicked(c->Field());
    });

    StatusBarDBFWindow = new QStatusBar(this);
    StatusBarDBFWindow->setObjectName(QStringLiteral("StatusBarDBFWindow"));
    StatusBarDBFWindow->setSizeGripEnabled(false);
    const auto panel = [this](const char* name, int width) {
        auto* l = new QLabel(StatusBarDBFWindow);
        l->setObjectName(QLatin1String(name));
        l->setMinimumWidth(width);
        StatusBarDBFWindow->addWidget(l);
        return l;
    };
    StatusFile = panel("StatusFile", 220);
    StatusRows = panel("StatusRows", 120);
    StatusField = panel("StatusField", 120);
    StatusWarning = panel("StatusWarning", 50);
    main->addWidget(StatusBarDBFWindow);

    const auto editing = [this] {
        const bool e = SmartQuery->State() == db::dsEdit || SmartQuery->State() == db::dsInsert;
        tbPost->setEnabled(e);
        tbCancel->setEnabled(e);
    };
    connect(DS_SmartQuery, &db::TDataSource::OnStateChange, this, editing);
    editing();

    // Each post and delete reaches the file at once, at the row's own record.
    SmartQuery->BeforePost = [this](db::TDataSet* ds) {
        if (!DbfDSet->IsOpen()) return;
        const bool inserting = ds->State() == db::dsInsert;
        std::vector<std::pair<int, QVariant>> values;
        const std::vector<db::TDbfFileField>& fields = DbfDSet->Fields();
        for (size_t i = 0; i < fields.size(); ++i) {
            db::TField* f = ds->FieldByName(fields[i].Name);
            if (!f || !(inserting ? !f->IsNull() : f->Value() != f->OldValue())) continue;
            if (!fields[i].Writable())
                UFunc::ShowError(fields[i].Type == 'M' ? QStringLiteral("Memo fields cannot be edited here.")
                                                       : QStringLiteral("Field %1 of type %2 cannot be edited here.")
                                                             .arg(fields[i].Name, QChar::fromLatin1(fields[i].Type)));
            values.emplace_back(int(i), f->Value());
        }
        db::TField* record = ds->FieldByName(kRecordField);
        if (inserting) record->SetValue(DbfDSet->Post(-1, values));
        else if (!values.empty()) DbfDSet->Post(record->AsInteger(), values);
    };
    SmartQuery->AfterPost = [this](db::TDataSet*) { UpdateRowsStatus(); };
    SmartQuery->BeforeDelete = [this](db::TDataSet* ds) {
        if (!DbfDSet->IsOpen()) return;
        if (ds->State() == db::dsInsert) return;
        DbfDSet->MarkDeleted(ds->FieldByName(kRecordField)->AsInteger());
    };
    SmartQuery->AfterDelete = [this](db::TDataSet*) { UpdateRowsStatus(); };

    FormCreate();
    LoadPreferences();
}

TFrmDBFViewer::~TFrmDBFViewer()
{
    SmartQuery->BeforePost = nullptr;
    SmartQuery->BeforeDelete = nullptr;
}

void TFrmDBFViewer::LoadFromFile(const QString& FileName)
{
    SmartQuery->Close();
    DbfDSet->Close();
    StatusWarning->clear();
    SetStatusBarStatus(QString());
    FFileName = FileName;
    // A damaged or locked file leaves the window empty; the caller says why.
    DbfDSet->Open(FileName, CBOEM->isChecked());
    // No change watch: the window writes the file itself, and its lock keeps others out.
    SetPanelCaption(FileName, true);
    FNeedSave = false;

    SmartQuery->ClearFields();
    const std::vector<db::TDbfFileField>& fields = DbfDSet->Fields();
    for (const db::TDbfFileField& f : fields) {
        const db::TFieldType type = FieldTypeOf(f);
        SmartQuery->CreateField(f.Name, type, type == db::ftString ? (f.Type == 'M' ? 0 : f.Width) : 0);
    }
    SmartQuery->CreateField(kRecordField, db::ftInteger);
    SmartQuery->CreateDataSet();
    // Loading writes nothing back and tells the views once.
    const auto before = std::move(SmartQuery->BeforePost);
    const auto after = std::move(SmartQuery->AfterPost);
    SmartQuery->BeforePost = nullptr;
    SmartQuery->AfterPost = nullptr;
    const auto restore = qScopeGuard([this, &before, &after] {
        SmartQuery->BeforePost = before;
        SmartQuery->AfterPost = after;
    });
    // "Row as List" offers the grid's buttons on the same fields, for the current record; its rows
    // follow the fields once the views are told (after the guard below).
    const auto rowButtons = qScopeGuard([this, &fields] {
        for (const auto& row : DBVertGridSelectResult->Rows()) {
            const int i = DbfDSet->FieldIndex(row->FieldName());
            const db::TDbfFileField* f = i >= 0 ? &fields[size_t(i)] : nullptr;
            row->OnEditButtonClick = nullptr;
            if (f && (f->Type == 'M' || (f->Type == 'C' && f->Width >= 20)))
                row->OnEditButtonClick = [this](grid::TFieldRowEh* r) { OpenFieldEditor(SmartQuery->FindField(r->FieldName())); };
        }
    });
    SmartQuery->DisableControls();
    const auto enable = qScopeGuard([this] { SmartQuery->EnableControls(); });
    SmartQuery->ReplaceRecords([&] {
        std::vector<db::TField*> targets;
        for (const db::TDbfFileField& f : fields) targets.push_back(SmartQuery->FieldByName(f.Name));
        db::TField* record = SmartQuery->FieldByName(kRecordField);
        for (int r = 0; r < DbfDSet->RecordCount(); ++r) {
            if (DbfDSet->IsDeleted(r)) continue;
            SmartQuery->Append();
            for (size_t i = 0; i < fields.size(); ++i) {
                const QVariant v = DbfDSet->Value(r, int(i));
                if (targets[i]->DataType() == db::ftFloat && v.isValid()) targets[i]->SetValue(v.toString().toDouble());
                else if (v.isValid()) targets[i]->SetValue(v);
            }
            record->SetValue(r);
            SmartQuery->Post();
        }
    });
    // Read-only once loaded: memos, other types, a file that cannot be written.
    for (const db::TDbfFileField& f : fields) SmartQuery->FieldByName(f.Name)->SetReadOnly(!f.Writable() || DbfDSet->ReadOnly());
    SmartQuery->First();
    DBGridSelectResult->Columns().BeginUpdate();
    DBGridSelectResult->Columns().Clear();
    for (const db::TDbfFileField& f : fields) {
        grid::TColumnEh* c = DBGridSelectResult->Columns().Add();
        c->SetFieldName(f.Name);
        c->Title().SetCaption(f.Name);
        c->SetReadOnly(!f.Writable() || DbfDSet->ReadOnly());
        c->SetWidth(qBound(40, f.Width * 8 + 16, 450));
        // Long texts and memos open in the value editor from their cell's button.
        if ((f.Type == 'C' || f.Type == 'M') && (f.Width >= 20 || f.Type == 'M')) {
            c->SetButtonStyle(grid::cbsEllipsis);
            c->OnEditButtonClick = [this](grid::TColumnEh* column) { OpenFieldEditor(column->Field()); };
        }
    }
    DBGridSelectResult->Columns().EndUpdate();
    DBGridSelectResult->SetReadOnly(DbfDSet->ReadOnly());
    SmartQueryAfterOpen();
}

bool TFrmDBFViewer::FormCloseQuery()
{
    if (SmartQuery->State() == db::dsEdit || SmartQuery->State() == db::dsInsert) {
        try {
            SmartQuery->Post();
        } catch (const rtl::Exception& e) {
            UFunc::ShowErrorMsg(e.Message());
            return false;
        }
    }
    return TFrmMDIChildWithScript::FormCloseQuery();
}

void TFrmDBFViewer::FormClose()
{
    TFrmMDIChildWithScript::FormClose();
    if (SmartQuery->State() == db::dsEdit || SmartQuery->State() == db::dsInsert) SmartQuery->Cancel();
    SmartQuery->Close();
    DbfDSet->Close();
}

void TFrmDBFViewer::LoadPreferences()
{
    TFrmMDIChildWithScript::LoadPreferences();
    UPreferences::LoadGridPreferences(DBGridSelectResult);
    UPreferences::LoadVertGridPreferences(DBVertGridSelectResult);
    const bool rowColours = Prefs().Get(Pref::CBGridRowsColors);
    const QColor odd = rowColours ? vcl::ColorToQColor(Prefs().Get(Pref::PanelGridColor1)) : QColor();
    const QColor even = rowColours ? vcl::ColorToQColor(Prefs().Get(Pref::PanelGridColor2)) : QColor();
    DBGridSelectResult->OnGetCellParams = [odd, even](grid::TDBGridEh*, grid::TGridCellParamsEh& p) {
        // Rows count from 1 for the user: the first row is odd.
        const QColor& c = (p.Row % 2 == 0) ? odd : even;
        if (c.isValid()) p.Background = c;
    };
    DBGridSelectResult->viewport()->update();
}

void TFrmDBFViewer::SmartQueryAfterOpen()
{
    StatusFile->setText(QFileInfo(FFileName).fileName());
    UpdateRowsStatus();
    StatusWarning->setText(DbfDSet->Warnings().join(u' '));
}

void TFrmDBFViewer::UpdateRowsStatus()
{
    if (!DbfDSet->IsOpen()) {
        StatusRows->clear();
        return;
    }
    const int deleted = DbfDSet->DeletedCount();
    QString text = QStringLiteral("%1 row(s)").arg(DbfDSet->RecordCount() - deleted);
    if (deleted > 0) text += QStringLiteral(", %1 deleted").arg(deleted);
    StatusRows->setText(text);
}

void TFrmDBFViewer::SetStatusBarStatus(const QString& Text)
{
    if (StatusField->text() == Text) return;
    TFrmMDIChildWithScript::SetStatusBarStatus(Text);
    StatusField->setText(Text);
}

void TFrmDBFViewer::SetFieldStatus(int DbfField)
{
    if (DbfField < 0 || DbfField >= int(DbfDSet->Fields().size())) {
        SetStatusBarStatus(QString());
        return;
    }
    const db::TDbfFileField& f = DbfDSet->Fields()[size_t(DbfField)];
    QString text;
    switch (f.Type) {
    case 'N': case 'F':
        text = QStringLiteral("Number(%1").arg(f.Width);
        if (f.Decimals != 0) text += QStringLiteral(", %1").arg(f.Decimals);
        text += u')';
        break;
    case 'C': text = QStringLiteral("Char(%1)").arg(f.Width); break;
    case 'D': text = QStringLiteral("Date"); break;
    default: text = QString(QChar::fromLatin1(f.Type)); break;
    }
    if (const db::TField* field = SmartQuery->Active() ? SmartQuery->FindField(f.Name) : nullptr; field && field->Required())
        text += QStringLiteral(" Required");
    SetStatusBarStatus(text);
}

void TFrmDBFViewer::DeleteRows()
{
    if (!SmartQuery->Active() || SmartQuery->IsEmpty()) return;
    grid::TBMListEh& rows = DBGridSelectResult->SelectedRows();
    if (tbTranspose->isChecked() || rows.Count() < 2) {
        SmartQuery->Delete();
        return;
    }
    for (int i = rows.Count() - 1; i >= 0; --i) {
        SmartQuery->GotoBookmark(rows[i]);
        SmartQuery->Delete();
    }
    rows.Clear();
}

void TFrmDBFViewer::CBOEMClick()
{
    // No record is written back in another code page: a pending edit is posted first.
    if (SmartQuery->State() == db::dsEdit || SmartQuery->State() == db::dsInsert) {
        try {
            SmartQuery->Post();
        } catch (...) {
            CBOEM->setChecked(!CBOEM->isChecked());
            throw;
        }
    }
    if (!FFileName.isEmpty()) LoadFromFile(FFileName);
}

namespace {

// Export through an exporter to the clipboard (empty file name) or a file.
void RunExport(grid::TDBGridEhExport& e, const QString& fileName, bool allRows)
{
    if (fileName.isEmpty()) {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        e.ExportToStream(&b, allRows);
        const QByteArray bytes = b.data();
        QApplication::clipboard()->setText(e.bUnicode ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()),
                                                                            bytes.size() / 2)
                                                      : QString::fromUtf8(bytes));
    } else {
        e.ExportToFile(fileName, allRows);
    }
}

} // namespace

void TFrmDBFViewer::SaveSelectedInGridInto(TigExportType kind)
{
    grid::TDBGridEh* g = DBGridSelectResult;
    if (!SmartQuery->Active()) UFunc::ShowError(QStringLiteral("Dataset is empty."));
    if (!FrmGridExportSettings) FrmGridExportSettings = new TFrmGridExportSettings();
    TFrmGridExportSettings* dlg = FrmGridExportSettings;
    if (!g->Selection().IsEmpty()) dlg->RBExportSelected->setChecked(true);
    else if (dlg->RBExportSelected->isChecked()) dlg->RBExportFetched->setChecked(true);
    if (dlg->ShowModalWT(kind) != QDialog::Accepted) return;
    const QString ext = GetIgExportTypeExtension(kind);
    if (kind == etDBFIg && dlg->RBToBuffer->isChecked())
        UFunc::ShowError(QStringLiteral("A DBF table cannot go to the clipboard; choose a file."));
    // A workbook has no text for the clipboard: it goes to a temp file instead.
    const bool toClipboard = dlg->RBToBuffer->isChecked() && kind != etXLSxIg;
    const bool toTemp = dlg->RBToTempFile->isChecked() || (dlg->RBToBuffer->isChecked() && kind == etXLSxIg);
    QString fileName;
    if (!toClipboard && !toTemp) {
        if (!vcl::UI().PromptForFileName(fileName, ext + QStringLiteral("|*.") + ext, ext, QString(), QString(), true)) return;
    } else if (toTemp) {
        fileName = QDir(QDir::tempPath()).filePath(QStringLiteral("temp_") + UFunc::GetNewGUID_OnlySymbol() + u'.' + ext);
    }
    // Every row is in the grid: "All" and "Fetched" are the same rows.
    const bool allRows = dlg->RBExportAll->isChecked() || dlg->RBExportFetched->isChecked();
    const bool unicode = dlg->CBUnicode->isChecked();
    if (igExportTypeSQL(kind)) {
        std::unique_ptr<TDBGridEhExportAsSQL> e;
        switch (kind) {
        case etSQL_UpdateIg: e = std::make_unique<TDBGridEhExportAsSQL_Update>(g); break;
        case etSQL_MergeIg: case etSQL_MergeInsertIg: e = std::make_unique<TDBGridEhExportAsSQL_Merge>(g); break;
        case etSQL_InsertAllIg: e = std::make_unique<TDBGridEhExportAsSQL_InsertAll>(g); break;
        case etSQL_InsertAsSelectIg: e = std::make_unique<TDBGridEhExportAsSQL_InsertAsSelect>(g); break;
        default: e = std::make_unique<TDBGridEhExportAsSQL>(g);
        }
        TFrmExportToTable target(this);
        target.VisibleKeyFields(igExportTypeWhereNeedKey(kind), g);
        if (vcl::UI().ExecDialog(&target) != QDialog::Accepted) return;
        e->ExportType = kind;
        e->bUnicode = unicode;
        e->TableName = target.TableName;
        e->KeyColumns = target.KeyFields;
        e->HintsStr = dlg->HintsStr;
        RunExport(*e, fileName, allRows);
        if (!toClipboard) vcl::UI().OpenUrl(QUrl::fromLocalFile(fileName));
    } else if (kind == etXMLIg) {
        TDBGridEhExportAsXML e(g);
        e.bUnicode = unicode;
        RunExport(e, fileName, allRows);
        if (!toClipboard) vcl::UI().OpenUrl(QUrl::fromLocalFile(fileName));
    } else if (kind == etDBFIg) {
        TDBGridEhExportAsDBF e(g);
        e.ExportToFile(fileName, allRows);
    } else {
        std::unique_ptr<grid::TDBGridEhExport> e = NewGridDocumentExport(kind, g, unicode, dlg->CBColumnsHeaders->isChecked());
        RunExport(*e, fileName, allRows);
        if (toTemp) vcl::UI().OpenUrl(QUrl::fromLocalFile(fileName));
    }
}

void TFrmDBFViewer::tbCopyRowClick()
{
    if (!SmartQuery->Active() || SmartQuery->IsEmpty() || DBGridSelectResult->isHidden()) return;
    grid::TDBGridEh* g = DBGridSelectResult;
    grid::TDBGridEhSelection& sel = g->Selection();
    std::vector<grid::TColumnEh*> columns;
    switch (sel.SelectionType()) {
    case grid::gstNon: case grid::gstRecordBookmarks:
        if (g->SelectedRows().Count() > 1) UFunc::ShowError(QStringLiteral("Please select only 1 row"));
        for (int i = 0; i < g->Columns().Count(); ++i)
            if (g->Columns()[i]->Visible()) columns.push_back(g->Columns()[i]);
        break;
    case grid::gstRectangle:
        for (int i = qMax(0, sel.RectLeftCol()); i <= sel.RectRightCol() && i < g->Columns().Count(); ++i)
            if (g->Columns()[i]->Visible()) columns.push_back(g->Columns()[i]);
        break;
    default: return;
    }
    std::vector<std::pair<QString, QVariant>> values;
    for (grid::TColumnEh* c : columns)
        if (const db::TField* f = c->Field(); f && !f->IsNull() && !f->ReadOnly()) values.emplace_back(c->FieldName(), f->Value());
    sel.Clear();
    g->SelectedRows().Clear();
    SmartQuery->Insert();
    for (const auto& [name, value] : values) SmartQuery->FieldByName(name)->SetValue(value);
}

void TFrmDBFViewer::OpenFieldEditor(db::TField* Field)
{
    if (Field) UFrmValueEditor::ShowValueEditorForField(Field);
}

void TFrmDBFViewer::CellClicked(db::TField* Field)
{
    if (!Field || !SmartQuery->Active() || SmartQuery->IsEmpty()) return;
    const qint64 now = Clock ? Clock() : QDateTime::currentMSecsSinceEpoch();
    const int record = SmartQuery->FieldByName(kRecordField)->AsInteger();
    const bool again = FLastClick >= 0 && now - FLastClick < 400 && FLastField == Field->FieldName() && FLastRecord == record;
    if (again && Field->DataType() == db::ftString) {
        FLastClick = -1;
        OpenFieldEditor(Field);
        return;
    }
    FLastClick = now;
    FLastField = Field->FieldName();
    FLastRecord = record;
}

void TFrmDBFViewer::CreateMenus()
{
    grid::TDBGridEh* g = DBGridSelectResult;
    const auto item = [this](QMenu* m, const char* name, const QString& caption, auto handler) {
        QAction* a = m->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, handler](bool on) { vcl::RunHandled(this, [handler, on] { handler(on); }); });
        return a;
    };
    // The grid's pop-up: clipboard, filter row, grouping, the scroll bar's panel (Export is above).
    PopupMenuQGrid->addSeparator();
    item(PopupMenuQGrid, "miCopy", QStringLiteral("Copy"), [g](bool) { g->CopyToClipboard(); });
    QAction* cut = item(PopupMenuQGrid, "miCut", QStringLiteral("Cut"), [g](bool) { g->CutToClipboard(); });
    QAction* paste = item(PopupMenuQGrid, "miPaste", QStringLiteral("Paste"), [g](bool) { g->PasteFromClipboard(); });
    connect(PopupMenuQGrid, &QMenu::aboutToShow, this, [g, cut, paste] {
        cut->setEnabled(g->CanEditCells());
        paste->setEnabled(g->CanEditCells());
    });
    QMenu* filter = PopupMenuQGrid->addMenu(QStringLiteral("Filter"));
    filter->menuAction()->setObjectName(QStringLiteral("QSGridFilter1"));
    auto* filters = new QActionGroup(filter);
    QAction* none = item(filter, "QSGridFilterNone1", QStringLiteral("None"), [g](bool) {
        g->STFilter().Clear();
        g->ApplyFilter();
        g->STFilter().SetVisible(false);
    });
    QAction* local = item(filter, "QSGridFilterLocal1", QStringLiteral("Local"), [g](bool) {
        g->STFilter().SetLocal(true);
        g->STFilter().SetVisible(true);
    });
    for (QAction* a : {none, local}) {
        a->setCheckable(true);
        filters->addAction(a);
    }
    local->setChecked(true);
    QAction* groupPanel = item(PopupMenuQGrid, "QSGridGroupPanel1", QStringLiteral("Group panel"), [g](bool on) {
        g->DataGrouping().SetGroupPanelVisible(on);
        g->DataGrouping().SetActive(on);
    });
    groupPanel->setCheckable(true);
    QAction* panel = item(PopupMenuQGrid, "QSGridExtHorzScrollBar1", QStringLiteral("ExtHorzScrollBar"),
                          [g](bool on) { g->SetExtHorzScrollBarVisible(on); });
    panel->setCheckable(true);
    panel->setChecked(true);
    g->SetExtHorzScrollBarVisible(true);
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(g, &QWidget::customContextMenuRequested, this,
            [this, g](const QPoint& p) { PopupMenuQGrid->popup(g->viewport()->mapToGlobal(p)); });

    // The titles' pop-up, on the column under the mouse.
    PopupMenuTitle = new QMenu(this);
    PopupMenuTitle->setObjectName(QStringLiteral("PopupMenuTitle"));
    item(PopupMenuTitle, "miTitleGridCopySelectedColumnsHeading1", QStringLiteral("Copy selected columns headings"), [this, g](bool) {
        QStringList names;
        for (grid::TColumnEh* c : g->Selection().SelectedColumnsList()) names << UFunc::GetEngName(c->FieldName());
        if (names.isEmpty() && PopupColumn) names << UFunc::GetEngName(PopupColumn->FieldName());
        QApplication::clipboard()->setText(names.join(QStringLiteral(", ")));
    });
    QMenu* sort = PopupMenuTitle->addMenu(QStringLiteral("Sort"));
    sort->menuAction()->setObjectName(QStringLiteral("miTitleGridSort1"));
    auto* sorts = new QActionGroup(sort);
    // smDownEh is the grid's ascending marker, smUpEh its descending one.
    const auto sortBy = [this, g](grid::TSortMarkerEh marker, const QString& suffix) {
        g->ClearSortMarks();
        if (!PopupColumn || marker == grid::smNoneEh) {
            SmartQuery->SetSortOrder(QString());
            return;
        }
        PopupColumn->Title().SetSortMarker(marker);
        SmartQuery->SetSortOrder(PopupColumn->FieldName() + suffix);
    };
    QAction* sortNone = item(sort, "miTitleGridSortNone1", QStringLiteral("None"), [sortBy](bool) { sortBy(grid::smNoneEh, QString()); });
    QAction* sortAsc = item(sort, "miTitleGridSortAsc1", QStringLiteral("Asc"), [sortBy](bool) { sortBy(grid::smDownEh, QString()); });
    QAction* sortDesc = item(sort, "miTitleGridSortDesc1", QStringLiteral("Desc"),
                             [sortBy](bool) { sortBy(grid::smUpEh, QStringLiteral(" DESC")); });
    for (QAction* a : {sortNone, sortAsc, sortDesc}) {
        a->setCheckable(true);
        sorts->addAction(a);
    }
    PopupMenuTitle->addSeparator();
    item(PopupMenuTitle, "miTitleGridHideThisColumns1", QStringLiteral("Hide selected columns"), [this, g](bool) {
        const std::vector<grid::TColumnEh*> selected = g->Selection().SelectedColumnsList();
        if (selected.empty() && PopupColumn) PopupColumn->SetVisible(false);
        for (grid::TColumnEh* c : selected) c->SetVisible(false);
    });
    QMenu* show = PopupMenuTitle->addMenu(QStringLiteral("Show column"));
    show->setObjectName(QStringLiteral("miTitleGridShowColumn1"));
    show->menuAction()->setObjectName(QStringLiteral("miTitleGridShowColumn1"));
    PopupMenuTitle->addSeparator();
    item(PopupMenuTitle, "miTitleGridGroupByThisColumn1", QStringLiteral("Group by this column"), [this, g, groupPanel](bool) {
        if (!PopupColumn) return;
        g->DataGrouping().AddGroupLevel(PopupColumn->FieldName());
        g->DataGrouping().SetGroupPanelVisible(true);
        g->DataGrouping().SetActive(true);
        groupPanel->setChecked(true);
    });
    item(PopupMenuTitle, "miTitleGridResetGrouping1", QStringLiteral("Reset Grouping"), [g](bool) { g->DataGrouping().ClearGroupLevels(); });
    connect(PopupMenuTitle, &QMenu::aboutToShow, this, [this] { PopupMenuTitlePopup(); });
    QHeaderView* titles = g->horizontalHeader();
    titles->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(titles, &QWidget::customContextMenuRequested, this, [this, g, titles](const QPoint& pos) {
        PopupColumn = g->ColumnOfModelColumn(titles->logicalIndexAt(pos));
        PopupMenuTitle->popup(titles->mapToGlobal(pos));
    });
}

void TFrmDBFViewer::PopupMenuTitlePopup()
{
    grid::TDBGridEh* g = DBGridSelectResult;
    const auto find = [this](const char* name) { return PopupMenuTitle->findChild<QAction*>(QLatin1String(name)); };
    find("miTitleGridResetGrouping1")->setEnabled(!g->DataGrouping().GroupLevels().empty());
    const grid::TSortMarkerEh marker = PopupColumn ? PopupColumn->Title().SortMarker() : grid::smNoneEh;
    find("miTitleGridSort1")->setEnabled(PopupColumn != nullptr);
    find("miTitleGridSortNone1")->setChecked(marker == grid::smNoneEh);
    find("miTitleGridSortAsc1")->setChecked(marker == grid::smDownEh);
    find("miTitleGridSortDesc1")->setChecked(marker == grid::smUpEh);
    QMenu* show = PopupMenuTitle->findChild<QMenu*>(QStringLiteral("miTitleGridShowColumn1"));
    show->clear();
    int visible = 0;
    for (int i = 0; i < g->Columns().Count(); ++i) {
        grid::TColumnEh* c = g->Columns()[i];
        if (c->Visible()) {
            ++visible;
            continue;
        }
        QAction* a = show->addAction(c->FieldName());
        connect(a, &QAction::triggered, this, [c] { c->SetVisible(true); });
    }
    show->menuAction()->setEnabled(visible < g->Columns().Count());
}
