#include "editors/UFrmMatViewLogEditor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UPreferenceAppliers.h"
#include "editors/UColumnPicker.h"
#include "editors/UEditorControls.h"
#include "editors/UFrmSelectColumns.h"
#include "editors/UObjectEditors.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/MemTableEh.h"
#include "platform/rtl/SysUtils.h"

using UEditorControls::TOwnerComboBox;

namespace {

QCheckBox* Check(QWidget* parent, const char* name, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

QLineEdit* Edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// What the load read: the log's row (empty when there is none), its table's row and its filter columns.
struct TLogRow {
    bool Found = false;
    QString Owner, Master, LogTable, Rowids, PrimaryKey, ObjectId, Sequence, NewValues;
    QString Degree, Instances, Logging, Cache, RowMovement;
    QStringList Filter;
    // The master's columns: id, name, comment.
    QList<QStringList> Columns;
};

const char* const kColumnFields[] = {"COLUMN_ID", "COLUMN_NAME", "COMMENTS"};

} // namespace

TFrmMatViewLogEditor::TFrmMatViewLogEditor(QWidget* owner, const QString& ACaption)
    : TFrmTemplateObjectEditor(owner, ACaption.isEmpty() ? QStringLiteral("Materialized View Log") : ACaption)
{
    setObjectName(QStringLiteral("FrmMatViewLogEditor"));
    resize(603, 377 + 40);
    Panel_MatViewLog = new QWidget(this);
    Panel_MatViewLog->setObjectName(QStringLiteral("Panel_MatViewLog"));
    auto* main = new QVBoxLayout(Panel_MatViewLog);
    PanelHead = new QWidget(Panel_MatViewLog);
    PanelHead->setObjectName(QStringLiteral("PanelHead"));
    auto* head = new QGridLayout(PanelHead);
    CBOwner = new TOwnerComboBox(PanelHead);
    CBOwner->setObjectName(QStringLiteral("CBOwner"));
    ETableName = Edit(PanelHead, "ETableName");
    ETableName->setMaxLength(128);
    EMVLTableName = Edit(PanelHead, "EMVLTableName");
    EMVLTableName->setReadOnly(true);
    UEditorControls::AddRow(head, 0, 0, QStringLiteral("Owner:"), CBOwner);
    UEditorControls::AddRow(head, 1, 0, QStringLiteral("Table name:"), ETableName);
    UEditorControls::AddRow(head, 2, 0, QStringLiteral("Materialized view log table name:"), EMVLTableName);
    main->addWidget(PanelHead);

    auto* body = new QGridLayout;
    GBNewValues = new QGroupBox(Panel_MatViewLog);
    GBNewValues->setObjectName(QStringLiteral("GBNewValues"));
    auto* nv = new QHBoxLayout(GBNewValues);
    CBNewValues = Check(GBNewValues, "CBNewValues", QStringLiteral("New Values"));
    RBIncluding = new QRadioButton(QStringLiteral("Including"), GBNewValues);
    RBIncluding->setObjectName(QStringLiteral("RBIncluding"));
    RBIncluding->setChecked(true);
    RBIncluding->setEnabled(false);
    RBExcluding = new QRadioButton(QStringLiteral("Excluding"), GBNewValues);
    RBExcluding->setObjectName(QStringLiteral("RBExcluding"));
    RBExcluding->setEnabled(false);
    nv->addWidget(CBNewValues);
    nv->addWidget(RBIncluding);
    nv->addWidget(RBExcluding);
    body->addWidget(GBNewValues, 0, 0, 1, 2);
    CBLogging = Check(Panel_MatViewLog, "CBLogging", QStringLiteral("Logging"));
    CBLogging->setChecked(true);
    CBCache = Check(Panel_MatViewLog, "CBCache", QStringLiteral("Cache"));
    // CREATE MATERIALIZED VIEW LOG has no row movement clause: the box shows the log table's state.
    CBEnableRowMovement = Check(Panel_MatViewLog, "CBEnableRowMovement", QStringLiteral("Enable Row Movement"));
    CBEnableRowMovement->setEnabled(false);
    body->addWidget(CBLogging, 1, 0);
    body->addWidget(CBCache, 2, 0);
    body->addWidget(CBEnableRowMovement, 3, 0);
    GBParallel = new QGroupBox(Panel_MatViewLog);
    GBParallel->setObjectName(QStringLiteral("GBParallel"));
    auto* par = new QGridLayout(GBParallel);
    CBParallel = Check(GBParallel, "CBParallel", QStringLiteral("Parallel"));
    EDegree = Edit(GBParallel, "EDegree");
    EInstances = Edit(GBParallel, "EInstances");
    par->addWidget(CBParallel, 0, 0);
    UEditorControls::AddRow(par, 1, 0, QStringLiteral("Degree"), EDegree);
    UEditorControls::AddRow(par, 2, 0, QStringLiteral("Instances"), EInstances);
    body->addWidget(GBParallel, 1, 1, 3, 1);
    GBWith = new QGroupBox(QStringLiteral("With"), Panel_MatViewLog);
    GBWith->setObjectName(QStringLiteral("GBWith"));
    auto* with = new QGridLayout(GBWith);
    CBRowid = Check(GBWith, "CBRowid", QStringLiteral("Rowid"));
    CBPrimaryKey = Check(GBWith, "CBPrimaryKey", QStringLiteral("Primary Key"));
    CBObjectID = Check(GBWith, "CBObjectID", QStringLiteral("Object ID"));
    CBSequence = Check(GBWith, "CBSequence", QStringLiteral("Sequence"));
    EColumns = Edit(GBWith, "EColumns");
    with->addWidget(CBRowid, 0, 0);
    with->addWidget(CBPrimaryKey, 0, 1);
    with->addWidget(CBObjectID, 0, 2);
    with->addWidget(CBSequence, 0, 3);
    bColumns = new QPushButton(QStringLiteral("..."), GBWith);
    bColumns->setObjectName(QStringLiteral("bColumns"));
    bColumns->setFixedWidth(28);
    auto* columnsRow = new QWidget(GBWith);
    auto* columnsLayout = new QHBoxLayout(columnsRow);
    columnsLayout->setContentsMargins(0, 0, 0, 0);
    columnsLayout->setSpacing(2);
    columnsLayout->addWidget(EColumns, 1);
    columnsLayout->addWidget(bColumns);
    UEditorControls::AddRow(with, 1, 0, QStringLiteral("Columns"), columnsRow);
    MT_Columns = new db::TMemTableEh(this);
    MT_Columns->setObjectName(QStringLiteral("MT_Columns"));
    for (const char* f : kColumnFields) MT_Columns->CreateField(QLatin1String(f), db::ftString, 4000);
    TMemTableEhHelper::CloseAndCreateDataSet(MT_Columns);
    body->addWidget(GBWith, 4, 0, 1, 2);
    main->addLayout(body);
    main->addStretch(1);
    connect(CBNewValues, &QCheckBox::toggled, this, [this] { CBNewValuesClick(); });
    connect(bColumns, &QPushButton::clicked, this, [this] { DBEditEh1EditButtons0Click(); });
    SetUIObjectControl(Panel_MatViewLog);
    FormCreate();
    UDM::SetMainSessionForAllDS(this);
}

void TFrmMatViewLogEditor::Register()
{
    UObjectEditors::RegisterEditorClass(igMaterialized_View_Log, [](QWidget* owner, const QString& caption) {
        return new TFrmMatViewLogEditor(owner, caption);
    });
}

void TFrmMatViewLogEditor::CBNewValuesClick()
{
    RBIncluding->setEnabled(CBNewValues->isChecked());
    RBExcluding->setEnabled(CBNewValues->isChecked());
}

void TFrmMatViewLogEditor::DBEditEh1EditButtons0Click()
{
    if (EColumns->isReadOnly()) return;
    // A new log offers the columns of the master chosen in the form, read again when it changed.
    if (bNewObject) {
        const QString owner = UFunc::DeleteKavichki(UFunc::AnsiUpperCaseForObjNameIgnoreCase(CBOwner->currentText().trimmed()));
        const QString master = UFunc::DeleteKavichki(UFunc::AnsiUpperCaseForObjNameIgnoreCase(ETableName->text().trimmed()));
        const std::pair<QString, QString> chosen{owner, master};
        if (chosen != FPickerMaster) {
            FPickerMaster = chosen;
            QString error;
            if (master.isEmpty()) {
                UColumnPicker::SetRows(MT_Columns, {});
            } else {
                dac::TOraSession* session = EditorSession();
                const QString link = ObjectDBLink;
                error = UColumnPicker::Fill(MT_Columns, [session, owner, master, link] { return UColumnPicker::ReadTableColumns(session, owner, master, link); });
            }
            if (!error.isEmpty()) {
                // Asked again at the next click.
                FPickerMaster = {};
                UFunc::ShowErrorMsg(error);
                return;
            }
        }
    }
    QString list = EColumns->text();
    if (UFrmSelectColumns::ShowFrmSelectColumns(MT_Columns, list, scIndexes)) EColumns->setText(list);
}

void TFrmMatViewLogEditor::LoadData(bool bFirst)
{
    TFrmTemplateObjectEditor::LoadData(bFirst);
    TMemTableEhHelper::CloseAndCreateDataSet(MT_Columns);
    FPickerMaster = {};
    if (DM_SPR) {
        CBOwner->clear();
        CBOwner->addItems(DM_SPR->UsersList);
    }
    CBOwner->setEditText(!ObjectOwner.isEmpty() ? ObjectOwner : UEditorControls::DefaultOwner());
    if (bNewObject) {
        EndLoadData();
        return;
    }
    UEditorControls::SetFixed(CBOwner);
    UEditorControls::SetFixed(ETableName);
    UEditorControls::SetFixed(EMVLTableName);
    ETableName->setText(ObjectName);
    EMVLTableName->setText(ObjectName);
    dac::TOraSession* session = EditorSession();
    const QString owner = ObjectOwnerLD, master = ObjectNameLD, link = ObjectDBLink;
    auto row = std::make_shared<TLogRow>();
    StartBackgroundLoad(
        [session, owner, master, link, row] {
            const auto open = [session](dac::TOraQuery& q, const QString& sql, const QString& o, const QString& n) {
                q.SetSession(session);
                q.SetSQL(sql);
                UDM::SetQueryParams(&q, {QStringLiteral("o"), QStringLiteral("n")}, {o, n});
                q.Open();
            };
            dac::TOraQuery log;
            open(log, QStringLiteral("select\n  *\nfrom\n  sys.all_mview_logs") + link + QStringLiteral("\nwhere\n  log_owner = :o\n  and master = :n"),
                 owner, master);
            const auto at = [&log](const char* f) { return log.FieldByName(QLatin1String(f))->AsString(); };
            if (!log.Eof()) {
                row->Found = true;
                row->Owner = at("LOG_OWNER");
                row->Master = at("MASTER");
                row->LogTable = at("LOG_TABLE");
                row->Rowids = at("ROWIDS");
                row->PrimaryKey = at("PRIMARY_KEY");
                row->ObjectId = at("OBJECT_ID");
                row->Sequence = at("SEQUENCE");
                row->NewValues = at("INCLUDE_NEW_VALUES");
            }
            log.Close();
            if (!row->Found) return;
            dac::TOraQuery table;
            open(table, QStringLiteral("select\n  table_name,\n  logging,\n  cache,\n  degree,\n  instances,\n  row_movement\nfrom sys.all_tables") + link
                            + QStringLiteral("\nwhere owner = :o\nand table_name = :n"),
                 row->Owner, row->LogTable);
            if (!table.Eof()) {
                const auto t = [&table](const char* f) { return table.FieldByName(QLatin1String(f))->AsString(); };
                row->Logging = t("LOGGING");
                row->Cache = t("CACHE");
                row->Degree = t("DEGREE").trimmed();
                row->Instances = t("INSTANCES").trimmed();
                row->RowMovement = t("ROW_MOVEMENT");
            }
            table.Close();
            // The filter columns' view needs DBA rights; without it they are the log table's own
            // columns less the log's ("...$$", the object id) and the master's key.
            try {
                dac::TOraQuery filter;
                open(filter, QStringLiteral("select column_name\nfrom sys.dba_mview_log_filter_cols") + link + QStringLiteral("\nwhere owner = :o\nand name = :n"),
                     row->Owner, row->Master);
                for (; !filter.Eof(); filter.Next()) row->Filter << filter.Fields().Fields(0)->AsString();
                filter.Close();
            } catch (const rtl::Exception&) {
                dac::TOraQuery cols;
                open(cols, QStringLiteral("select column_name from sys.all_tab_columns") + link
                               + QStringLiteral(" where owner = :o and table_name = :n order by column_id"),
                     row->Owner, row->LogTable);
                QStringList names;
                for (; !cols.Eof(); cols.Next()) names << cols.Fields().Fields(0)->AsString();
                cols.Close();
                QStringList key;
                if (row->PrimaryKey == QLatin1String("YES")) {
                    dac::TOraQuery k;
                    open(k, QStringLiteral("select c.column_name from sys.all_constraints") + link + QStringLiteral(" k, sys.all_cons_columns") + link
                                + QStringLiteral(" c where k.owner = :o and k.table_name = :n and k.constraint_type = 'P'"
                                                 " and c.owner = k.owner and c.constraint_name = k.constraint_name"),
                         row->Owner, row->Master);
                    for (; !k.Eof(); k.Next()) key << k.Fields().Fields(0)->AsString();
                    k.Close();
                }
                for (const QString& n : names)
                    if (!n.endsWith(QLatin1String("$$")) && n != QLatin1String("SYS_NC_OID$") && !key.contains(n)) row->Filter << n;
            }
            // The master's columns for the picker.
            row->Columns = UColumnPicker::ReadTableColumns(session, row->Owner, row->Master, link);
        },
        [this, row] {
            if (!row->Found) {
                bNewObject = true;
                UFunc::ShowInfoMsg(QStringLiteral("MV Log ") + ObjectName + QStringLiteral(" not found in database"));
            }
            CBOwner->setEditText(row->Found ? row->Owner : CBOwner->currentText());
            ETableName->setText(row->Found ? row->Master : ETableName->text());
            EMVLTableName->setText(row->LogTable);
            RBIncluding->setChecked(row->NewValues == QLatin1String("YES"));
            RBExcluding->setChecked(row->NewValues == QLatin1String("NO"));
            CBNewValues->setChecked(RBIncluding->isChecked() || RBExcluding->isChecked());
            CBNewValuesClick();
            CBRowid->setChecked(row->Rowids == QLatin1String("YES"));
            CBPrimaryKey->setChecked(row->PrimaryKey == QLatin1String("YES"));
            CBObjectID->setChecked(row->ObjectId == QLatin1String("YES"));
            CBSequence->setChecked(row->Sequence == QLatin1String("YES"));
            EDegree->setText(row->Degree);
            EInstances->setText(row->Instances);
            CBParallel->setChecked(!row->Degree.isEmpty() && !(row->Degree == QLatin1String("1") && row->Instances == QLatin1String("1")));
            CBLogging->setChecked(row->Logging == QLatin1String("YES"));
            CBCache->setChecked(row->Cache.trimmed() == QLatin1String("Y"));
            CBEnableRowMovement->setChecked(row->Found && row->RowMovement != QLatin1String("DISABLED"));
            EColumns->setText(row->Filter.join(QStringLiteral(", ")));
            UColumnPicker::SetRows(MT_Columns, row->Columns);
            FPickerMaster = {row->Owner, row->Master};
        });
}

void TFrmMatViewLogEditor::DisableFormControls()
{
    ObjectOwner = UFunc::GetEngNameIgnoreCase(CBOwner->currentText().trimmed());
    ObjectName = UFunc::GetEngNameIgnoreCase(ETableName->text().trimmed());
    InitFullObjectName();
}

void TFrmMatViewLogEditor::GenerateSQL()
{
    TFrmTemplateObjectEditor::GenerateSQL();
    QStringList lines;
    lines << QStringLiteral("CREATE MATERIALIZED VIEW LOG ON ") + FullObjectName();
    lines << (CBCache->isChecked() ? QStringLiteral("CACHE") : QStringLiteral("NOCACHE"));
    lines << (CBLogging->isChecked() ? QStringLiteral("LOGGING") : QStringLiteral("NOLOGGING"));
    lines << (CBParallel->isChecked() ? QStringLiteral("PARALLEL ( DEGREE ") + EDegree->text() + QStringLiteral(" INSTANCES ") + EInstances->text()
                                            + QStringLiteral(" )")
                                      : QStringLiteral("NOPARALLEL"));
    QStringList with;
    if (CBRowid->isChecked()) with << QStringLiteral("ROWID");
    if (CBPrimaryKey->isChecked()) with << QStringLiteral("PRIMARY KEY");
    if (CBObjectID->isChecked()) with << QStringLiteral("OBJECT ID");
    if (CBSequence->isChecked()) with << QStringLiteral("SEQUENCE");
    QString list = with.join(QStringLiteral(", "));
    if (!EColumns->text().trimmed().isEmpty()) list += u'(' + EColumns->text() + u')';
    if (!list.isEmpty()) lines << QStringLiteral("WITH ") + list;
    if (CBNewValues->isChecked())
        lines << (RBIncluding->isChecked() ? QStringLiteral("INCLUDING") : QStringLiteral("EXCLUDING")) + QStringLiteral(" NEW VALUES");
    QString text = lines.join(u'\n');
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    SMSQLWin->SetText(SMSQLWin->Text() + text + UPreferences::EndDDLChar());
}
