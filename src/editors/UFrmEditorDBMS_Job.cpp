#include "editors/UFrmEditorDBMS_Job.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/UDM.h"
#include "core/UFrmList.h"
#include "core/UFrmSQLTextEditor.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UPreferenceAppliers.h"
#include "editors/UObjectEditors.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQLText.h"
#include "platform/dac/OraScript.h"
#include "platform/dac/OraSession.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

namespace {

// The interval presets: display text and the expression written into the interval field.
const char* const kPresets[][2] = {
    {"", ""},
    {"Every day at midnight", "TRUNC(SYSDATE+1)"},
    {"Every 7 days at midnight", "TRUNC(SYSDATE+7)"},
    {"Every 30 days at midnight", "TRUNC(SYSDATE+30)"},
    {"Every Sunday at midnight", "NEXT_DAY(TRUNC(SYSDATE), 'SUNDAY')"},
    {"Every day at 6am", "TRUNC(SYSDATE+1)+6/24"},
    {"Every 30 minutes", "SYSDATE+30/1440"},
    {"Every 1st of the month at midnight", "TRUNC(LAST_DAY(SYSDATE)) + 1"},
    {"Every 1st of the month at 8:30 am", "TRUNC(LAST_DAY(SYSDATE)) + 1 + 8/24 + 30/1440"},
};

const QString kParamLine = QStringLiteral("                      ");   // 22 spaces before each parameter

// The procedures of a schema a job can call: stand-alone ones and those of its packages (a
// packaged function, whose result is argument 0, is no statement).
const QString kProceduresSQL = QStringLiteral(
    "select p.object_name, p.procedure_name\n"
    "from sys.all_procedures p\n"
    "where p.owner = :o\n"
    "  and (p.object_type = 'PROCEDURE'\n"
    "       or p.object_type = 'PACKAGE' and p.procedure_name is not null\n"
    "          and not exists (select null from sys.all_arguments a\n"
    "                          where a.owner = p.owner and a.package_name = p.object_name\n"
    "                            and a.subprogram_id = p.subprogram_id and a.position = 0))\n"
    "order by p.object_name, p.procedure_name");

const QString kJobSQL = QStringLiteral("select *\nfrom sys.dba_jobs\nwhere\nschema_user = :o\nand job = :n");

} // namespace

TFrmEditorDBMS_Job::TFrmEditorDBMS_Job(QWidget* owner, const QString& ACaption) : TFrmTemplateObjectEditor(owner, ACaption)
{
    setMinimumSize(480, 450);
    PanelDBMS_Job = new QWidget(this);
    PanelDBMS_Job->setObjectName(QStringLiteral("PanelDBMS_Job"));
    auto* form = new QFormLayout(PanelDBMS_Job);

    EJobID = new QLineEdit(PanelDBMS_Job);
    EJobID->setObjectName(QStringLiteral("EJobID"));
    EJobID->setEnabled(false);
    EJobID->setFocusPolicy(Qt::NoFocus);
    EJobID->setStyleSheet(QStringLiteral("QLineEdit { background-color: #E1E1E1; }"));
    form->addRow(QStringLiteral("Job ID"), EJobID);

    PanelFirstExecution = new QWidget(PanelDBMS_Job);
    PanelFirstExecution->setObjectName(QStringLiteral("PanelFirstExecution"));
    auto* first = new QHBoxLayout(PanelFirstExecution);
    first->setContentsMargins(0, 0, 0, 0);
    RBSpecify = new QRadioButton(QStringLiteral("Specify"), PanelFirstExecution);
    RBSpecify->setObjectName(QStringLiteral("RBSpecify"));
    RBUseExpression = new QRadioButton(QStringLiteral("Use expression"), PanelFirstExecution);
    RBUseExpression->setObjectName(QStringLiteral("RBUseExpression"));
    RBSpecify->setChecked(true);
    first->addWidget(RBSpecify);
    first->addWidget(RBUseExpression);
    first->addStretch(1);
    form->addRow(QStringLiteral("First Execution"), PanelFirstExecution);

    PanelSpecify = new QWidget(PanelDBMS_Job);
    PanelSpecify->setObjectName(QStringLiteral("PanelSpecify"));
    auto* specify = new QHBoxLayout(PanelSpecify);
    specify->setContentsMargins(0, 0, 0, 0);
    DBDateTimeEdit = new QDateTimeEdit(PanelSpecify);
    DBDateTimeEdit->setObjectName(QStringLiteral("DBDateTimeEdit"));
    DBDateTimeEdit->setCalendarPopup(true);
    DBDateTimeEdit->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    // The lowest value stands for "no date": it shows empty.
    DBDateTimeEdit->setMinimumDateTime(QDateTime(QDate(100, 1, 1), QTime(0, 0)));
    DBDateTimeEdit->setSpecialValueText(QStringLiteral(" "));
    specify->addWidget(DBDateTimeEdit);
    specify->addStretch(1);
    form->addRow(QStringLiteral("Date && time"), PanelSpecify);

    CBExpression = new QComboBox(PanelDBMS_Job);
    CBExpression->setObjectName(QStringLiteral("CBExpression"));
    CBExpression->setMaxVisibleItems(9);
    for (const auto& p : kPresets) CBExpression->addItem(QString::fromLatin1(p[0]), QString::fromLatin1(p[1]));
    form->addRow(QStringLiteral("Interval"), CBExpression);
    EExpression = new QLineEdit(PanelDBMS_Job);
    EExpression->setObjectName(QStringLiteral("EExpression"));
    form->addRow(QString(), EExpression);

    SMScript = new editor::TSyntaxMemo(PanelDBMS_Job);
    SMScript->setObjectName(QStringLiteral("SMScript"));
    auto* whatButtons = new QVBoxLayout;
    bEditScript = new QPushButton(QStringLiteral("Edit"), PanelDBMS_Job);
    bEditScript->setObjectName(QStringLiteral("bEditScript"));
    bChooseProcFunc = new QPushButton(QStringLiteral("Choose"), PanelDBMS_Job);
    bChooseProcFunc->setObjectName(QStringLiteral("bChooseProcFunc"));
    whatButtons->addWidget(bEditScript);
    whatButtons->addWidget(bChooseProcFunc);
    whatButtons->addStretch(1);
    auto* what = new QHBoxLayout;
    what->addWidget(SMScript, 1);
    what->addLayout(whatButtons);
    form->addRow(QStringLiteral("What"), what);

    auto* flags = new QHBoxLayout;
    CBBroken = new QCheckBox(QStringLiteral("Broken"), PanelDBMS_Job);
    CBBroken->setObjectName(QStringLiteral("CBBroken"));
    CBNoParse = new QCheckBox(QStringLiteral("No parse"), PanelDBMS_Job);
    CBNoParse->setObjectName(QStringLiteral("CBNoParse"));
    flags->addWidget(CBBroken);
    flags->addWidget(CBNoParse);
    flags->addStretch(1);
    form->addRow(QString(), flags);

    LNLSenv = new QLabel(QStringLiteral("NLS env"), PanelDBMS_Job);
    LNLSenv->setObjectName(QStringLiteral("LNLSenv"));
    ENLSenv = new QLineEdit(PanelDBMS_Job);
    ENLSenv->setObjectName(QStringLiteral("ENLSenv"));
    ENLSenv->setReadOnly(true);
    ENLSenv->setStyleSheet(QStringLiteral("QLineEdit { background-color: #F3F3F3; }"));
    form->addRow(LNLSenv, ENLSenv);

    QDBMS_Job = new dac::TOraQuery(this);
    QDBMS_Job->setObjectName(QStringLiteral("QDBMS_Job"));
    QDBMS_Job->SetSQL(kJobSQL);

    connect(RBSpecify, &QRadioButton::toggled, this, [this] { RBSpecifyClick(); });
    connect(RBUseExpression, &QRadioButton::toggled, this, [this] { RBSpecifyClick(); });
    connect(CBExpression, &QComboBox::activated, this, [this] { CBExpressionChange(); });
    connect(bEditScript, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { bEditScriptClick(); }); });
    connect(bChooseProcFunc, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { bChooseProcFuncClick(); }); });

    SetUIObjectControl(PanelDBMS_Job);
    FormCreate();
    RBSpecifyClick();
}

TFrmEditorDBMS_Job::~TFrmEditorDBMS_Job() = default;

void TFrmEditorDBMS_Job::Register()
{
    UObjectEditors::RegisterEditorClass(igDBMS_Job, [](QWidget* owner, const QString& caption) {
        return new TFrmEditorDBMS_Job(owner, caption);
    });
    // A job's DDL is the server's: the block here changes a job by a number only this database has.
    UObjectEditors::RegisterNoDDLClass(igDBMS_Job);
}

void TFrmEditorDBMS_Job::LoadPreferences()
{
    TFrmTemplateObjectEditor::LoadPreferences();
    UPreferences::LoadSynMemoPreferences(SMScript);
}

void TFrmEditorDBMS_Job::RBSpecifyClick()
{
    DBDateTimeEdit->setEnabled(RBSpecify->isChecked());
}

void TFrmEditorDBMS_Job::CBExpressionChange()
{
    EExpression->setText(CBExpression->currentData().toString());
}

void TFrmEditorDBMS_Job::bEditScriptClick()
{
    QString text = SMScript->Text();
    if (UFrmSQLTextEditor::ShowSQLTextEditor(text, false, steUnknown, nullptr, QString())) SMScript->SetText(text);
}

QString TFrmEditorDBMS_Job::JobOwner() const
{
    if (!ObjectOwnerLD.isEmpty()) return ObjectOwnerLD;
    return DM ? UFunc::DeleteKavichki(UFunc::AnsiUpperCaseForObjNameIgnoreCase(DM->User)) : QString();
}

void TFrmEditorDBMS_Job::bChooseProcFuncClick()
{
    // The session is the load's until it is done.
    if (!bLoadDataComplete) return;
    const QString owner = JobOwner();
    dac::TOraQuery q;
    q.SetSession(EditorSession());
    q.SetSQL(kProceduresSQL);
    UDM::SetQueryParams(&q, {QStringLiteral("o")}, {owner});
    q.Open();
    q.FetchAll();
    QStringList calls;
    db::TField* unit = q.Fields()[0];
    db::TField* sub = q.Fields()[1];
    for (q.First(); !q.Eof(); q.Next()) {
        const QString inPackage = sub->AsString();
        const QString call = inPackage.isEmpty() ? UFunc::GetEngName(unit->AsString())
                                                 : UFunc::GetEngName(unit->AsString()) + u'.' + UFunc::GetEngName(inPackage);
        // Overloads share their name.
        if (calls.isEmpty() || calls.back() != call) calls << call;
    }
    if (calls.isEmpty()) {
        UFunc::ShowInfoMsg(QStringLiteral("There is no procedure in schema ") + owner + u'.');
        return;
    }
    QString chosen;
    if (!UFrmList::ShowFrmListChoice(chosen, calls, QStringLiteral("Procedures of ") + owner)) return;
    // The job runs in its owner's schema: the call needs no owner. It goes where the cursor is.
    SMScript->SetSelText(chosen + u';');
}

void TFrmEditorDBMS_Job::ClearDate()
{
    DBDateTimeEdit->setDateTime(DBDateTimeEdit->minimumDateTime());
}

void TFrmEditorDBMS_Job::LoadData(bool bFirst)
{
    if (!bFirst) {
        if (ObjectOwner.isEmpty() && DM) ObjectOwner = UFunc::AnsiUpperCaseForObjNameIgnoreCase(DM->User);
        if (ObjectName.isEmpty())
            if (const dac::TOraBind* id = OraScript1->FindParam(QStringLiteral("jobID")); id && !id->IsNull)
                ObjectName = QString::number(id->Value.toLongLong());
    }
    TFrmTemplateObjectEditor::LoadData(bFirst);
    FLoadedBroken = false;
    if (bNewObject) {
        RBSpecify->setChecked(true);
        DBDateTimeEdit->setDateTime(QDateTime::currentDateTime());
        LNLSenv->setVisible(false);
        ENLSenv->setVisible(false);
        EndLoadData();
        return;
    }
    RBUseExpression->setChecked(true);
    dac::TOraQuery* q = QDBMS_Job;
    dac::TOraSession* session = EditorSession();
    const QString owner = ObjectOwnerLD, name = ObjectNameLD;
    StartBackgroundLoad(
        [q, session, owner, name] {
            if (name.isEmpty()) return;
            const auto open = [&] {
                q->Close();
                q->SetSession(session);
                UDM::SetQueryParams(q, {QStringLiteral("o")}, {owner});
                dac::TOraParam* n = q->ParamByName(QStringLiteral("n"));
                n->SetDataType(db::ftInteger);
                n->SetParamType(db::ptInput);
                n->SetValue(name.toLongLong());
                q->Open();
            };
            q->SetSQL(kJobSQL);
            try {
                open();
            } catch (const rtl::EOraError& e) {
                // A user without access to the DBA view still sees his own jobs.
                if (e.Code() != 942) throw;
                q->SetSQL(QString(kJobSQL).replace(QStringLiteral("sys.dba_jobs"), QStringLiteral("sys.all_jobs")));
                open();
            }
        },
        [this, q] {
            if (q->Active() && !q->IsEmpty()) {
                EJobID->setText(q->FieldByName(QStringLiteral("JOB"))->AsString());
                const QDateTime next = q->FieldByName(QStringLiteral("NEXT_DATE"))->AsDateTime();
                if (next.isValid()) DBDateTimeEdit->setDateTime(next);
                else ClearDate();
                EExpression->setText(q->FieldByName(QStringLiteral("INTERVAL"))->AsString());
                SMScript->SetText(q->FieldByName(QStringLiteral("WHAT"))->AsString());
                FLoadedBroken = q->FieldByName(QStringLiteral("BROKEN"))->AsString() == QLatin1String("Y");
                CBBroken->setChecked(FLoadedBroken);
                ENLSenv->setText(q->FieldByName(QStringLiteral("NLS_ENV"))->AsString());
                LNLSenv->setVisible(true);
                ENLSenv->setVisible(true);
            } else {
                bNewObject = true;
                // The number as the user knows it (the normalised name quotes a name of digits).
                UFunc::ShowInfoMsg(QStringLiteral("DBMS_Job ") + ObjectNameLD + QStringLiteral(" not found in database"));
            }
        });
}

void TFrmEditorDBMS_Job::CheckBeforeGenerateSQL()
{
    QString what = SMScript->Text();
    while (!what.isEmpty() && what.back().isSpace()) what.chop(1);
    if (what.isEmpty()) UFunc::ShowError(QStringLiteral("The \"What to Execute\" must be specified!"));
    if (!what.endsWith(u';')) UFunc::ShowError(QStringLiteral("A semicolon is needed in the \"What\"."));
}

void TFrmEditorDBMS_Job::GenerateSQL()
{
    TFrmTemplateObjectEditor::GenerateSQL();
    InitFullObjectName();
    const QString job = EJobID->text().trimmed();
    const bool isNew = job.isEmpty();
    QStringList l;
    l << QStringLiteral("begin");
    l << (isNew ? QStringLiteral("  sys.dbms_job.submit(job => :jobID") : QStringLiteral("  sys.dbms_job.change(job => ") + job);
    l << kParamLine + QStringLiteral(",what       => ") + dac::SqlStringLiteral(SMScript->Text());
    // The first run: a date, the interval expression, or nothing (the server's default).
    QString nextDate;
    if (RBSpecify->isChecked()) {
        // Written from the value itself, whatever the regional settings separate dates with.
        const QDateTime when = DBDateTimeEdit->dateTime();
        if (when.isValid() && when != DBDateTimeEdit->minimumDateTime())
            nextDate = QStringLiteral("to_date('") + when.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss"))
                       + QStringLiteral("', 'dd-mm-yyyy hh24:mi:ss')");
    } else {
        nextDate = EExpression->text();
    }
    if (RBUseExpression->isChecked() || !nextDate.isEmpty()) l << kParamLine + QStringLiteral(",next_date  => ") + nextDate;
    // change has no default for it: null keeps the job's date.
    else if (!isNew) l << kParamLine + QStringLiteral(",next_date  => null");
    l << kParamLine + QStringLiteral(",interval   => ") + dac::SqlStringLiteral(EExpression->text());
    // Only submit parses or not: change has no such parameter.
    if (isNew && CBNoParse->isChecked()) l << kParamLine + QStringLiteral(",no_parse   => true");
    l << QString(21, u' ') + QStringLiteral(");");
    const QString jobRef = isNew ? QStringLiteral(":jobID") : job;
    if (CBBroken->isChecked()) {
        l << QString() << QStringLiteral("  sys.dbms_job.broken(job => ") + jobRef + u',';
        l << kParamLine + QStringLiteral("broken => true);");
    } else if (!isNew && FLoadedBroken) {
        // A broken job unticked is mended; leaving it out would keep it broken. Mending sets the
        // next run too (SYSDATE unless given): the one just written.
        l << QString() << QStringLiteral("  sys.dbms_job.broken(job => ") + jobRef + u',';
        if (nextDate.isEmpty()) {
            l << kParamLine + QStringLiteral("broken => false);");
        } else {
            l << kParamLine + QStringLiteral("broken => false,");
            l << kParamLine + QStringLiteral("next_date => ") + nextDate + QStringLiteral(");");
        }
    }
    l << QString() << QStringLiteral("  commit;") << QStringLiteral("end;") << QStringLiteral("/");
    SMSQLWin->SetText(l.join(u'\n') + u'\n');
}

void TFrmEditorDBMS_Job::AfterSetGeneratedSQL()
{
    if (OraScript1->FindParam(QStringLiteral("jobID"))) return;
    dac::TOraBind id;
    id.Name = QStringLiteral("jobID");
    id.TypeCode = dac::OraType::NUMBER;
    id.Direction = dac::TOraBindDirection::Output;
    OraScript1->Params().push_back(id);
}
