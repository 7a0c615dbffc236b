#include "sqlwindows/UFrmDBFViewer.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/UFunc_Messages.h"
#include "core/UPreferenceAppliers.h"
#include "platform/data/DbfFile.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_FilterRow.h"
#include "platform/vcl/Forms.h"

const QString TFrmDBFViewer::kRecordField = QStringLiteral("DBF_RECORD_NUMBER");

namespace {

const QString kNotBuilt = QStringLiteral("This command of the DBF viewer is not built yet.");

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
    tbCopyRow = action("tbCopyRow", QStringLiteral("Copy Row"), [] {});
    tbTranspose = action("tbTranspose", QStringLiteral("Row as List"), [] {});
    tbPreviousRecord = action("tbPreviousRecord", QStringLiteral("Previous record"), [this] {
        if (SmartQuery->Active() && !SmartQuery->IsEmpty()) SmartQuery->Prior();
    });
    tbNextRecord = action("tbNextRecord", QStringLiteral("Next record"), [this] {
        if (SmartQuery->Active() && !SmartQuery->IsEmpty()) SmartQuery->Next();
    });
    tbExport = action("tbExport", QStringLiteral("Export"), [] {});
    for (QAction* a : {tbCopyRow, tbTranspose, tbExport}) {
        a->setEnabled(false);
        a->setToolTip(kNotBuilt);
    }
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
    DBGridSelectResult->OnColEnter = [this](grid::TDBGridEh*) {
        const grid::TColumnEh* c = DBGridSelectResult->SelectedColumn();
        SetFieldStatus(c && DbfDSet->IsOpen() ? DbfDSet->FieldIndex(c->FieldName()) : -1);
    };
    main->addWidget(DBGridSelectResult, 1);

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
    if (FileInfo) FileInfo->SetFileName(FileName);
    SetPanelCaption(FileName, true);
    FNeedSave = false;

    SmartQuery->ClearFields();
    const std::vector<db::TDbfFileField>& fields = DbfDSet->Fields();
    for (const db::TDbfFileField& f : fields) {
        const db::TFieldType type = FieldTypeOf(f);
        db::TField* field = SmartQuery->CreateField(f.Name, type, type == db::ftString ? (f.Type == 'M' ? 0 : f.Width) : 0);
        field->SetReadOnly(!f.Writable() || DbfDSet->ReadOnly());
    }
    SmartQuery->CreateField(kRecordField, db::ftInteger);
    SmartQuery->CreateDataSet();
    const auto before = std::move(SmartQuery->BeforePost);
    SmartQuery->BeforePost = nullptr;
    SmartQuery->DisableControls();
    try {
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
    } catch (...) {
        SmartQuery->BeforePost = before;
        SmartQuery->EnableControls();
        throw;
    }
    SmartQuery->BeforePost = before;
    SmartQuery->First();
    SmartQuery->EnableControls();
    DBGridSelectResult->Columns().BeginUpdate();
    DBGridSelectResult->Columns().Clear();
    for (const db::TDbfFileField& f : fields) {
        grid::TColumnEh* c = DBGridSelectResult->Columns().Add();
        c->SetFieldName(f.Name);
        c->Title().SetCaption(f.Name);
        c->SetReadOnly(!f.Writable() || DbfDSet->ReadOnly());
        c->SetWidth(qBound(40, f.Width * 8 + 16, 450));
    }
    DBGridSelectResult->Columns().EndUpdate();
    DBGridSelectResult->SetReadOnly(DbfDSet->ReadOnly());
    SmartQueryAfterOpen();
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
    if (rows.Count() < 2) {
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
