/*
 * Shows one advanced queue from sys.all_queues in a form. LoadData fixes the identifying fields,
 * then starts a background step that copies the row as text into a shared TQueueRow; a second step
 * turns these texts into list positions, ticks and times with units. CBForeverClick keeps the
 * retention fields in line with the Forever box, both on a click and after a load. GenerateSQL
 * stores the owner and name from the form and puts a fixed block into the SQL memo, whatever the
 * other fields hold.
 */
#include "editors/UFrmEditorQueue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <memory>

#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UFunc.h"
#include "core/UFunc_Messages.h"
#include "editors/UEditorControls.h"
#include "editors/UObjectEditors.h"
#include "platform/dac/OraDataSet.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/ExtCtrls.h"

using UEditorControls::TOwnerComboBox;

namespace {

// Background of fields that are locked: the table and type of an existing queue, and the retention
// time while Forever is ticked.
const QColor kGrey(0xE1, 0xE1, 0xE1);

// The queue's row as the dictionary gave it (texts as read).
struct TQueueRow {
    // Stays false until a row has been read; the texts are then empty too, which blanks the form.
    bool Found = false;
    QString Comment, Table, Type, Enqueue, Dequeue, MaxRetries, RetryDelay, Retention;
};

// Changes the palette of this one widget. Both roles are set because line edits paint with Base
// while combo boxes may paint with Button.
void SetBase(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// "YES" or "NO", padded as the view pads them; any other value checks no item.
int EnabledIndex(const QString& v)
{
    // Trimming matters because of the padding: "  YES  " gives 0 and "  NO  " gives 1, while an
    // empty text gives -1.
    const QString t = v.trimmed();
    return t == QLatin1String("YES") ? 0 : t == QLatin1String("NO") ? 1 : -1;
}

} // namespace

TFrmEditorQueue::TFrmEditorQueue(QWidget* owner, const QString& ACaption)
    : TFrmTemplateObjectEditor(owner, ACaption.isEmpty() ? QStringLiteral("Editor Queue") : ACaption)
{
    setObjectName(QStringLiteral("FrmEditorQueue"));
    resize(640, 300);
    PanelQueue = new QWidget(this);
    PanelQueue->setObjectName(QStringLiteral("PanelQueue"));
    PanelQueue->setMinimumSize(600, 190);
    auto* grid = new QGridLayout(PanelQueue);
    const auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    const QStringList units{QStringLiteral("seconds"), QStringLiteral("minutes"), QStringLiteral("hours"), QStringLiteral("days")};
    // Accepts digits or nothing while the user types. It does not hold back setText, so LoadData
    // can still show a value such as -1. The three number edits share this one validator, which
    // the window owns.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), this);
    const auto numberEdit = [&](const char* name, QWidget* parent) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QLatin1String(name));
        e->setValidator(digits);
        return e;
    };
    const auto unitList = [&](const char* name, QWidget* parent) {
        auto* c = new QComboBox(parent);
        c->setObjectName(QLatin1String(name));
        c->addItems(units);
        c->setCurrentIndex(0);
        return c;
    };
    CBOwner = new TOwnerComboBox(PanelQueue);
    named(CBOwner, "CBOwner");
    EName = new QLineEdit(PanelQueue);
    named(EName, "EName");
    EName->setMaxLength(128);
    CBTableName = new QComboBox(PanelQueue);
    named(CBTableName, "CBTableName");
    CBTableName->setEditable(true);
    btnCreateQueueTable = new QPushButton(QStringLiteral("Create..."), PanelQueue);
    named(btnCreateQueueTable, "btnCreateQueueTable");
    CBQueueType = new QComboBox(PanelQueue);
    named(CBQueueType, "CBQueueType");
    CBQueueType->addItems({QStringLiteral("Normal"), QStringLiteral("Exception")});
    CBQueueType->setCurrentIndex(0);
    EComment = new QLineEdit(PanelQueue);
    named(EComment, "EComment");
    GroupBox1 = new QGroupBox(QStringLiteral("Retries"), PanelQueue);
    named(GroupBox1, "GroupBox1");
    auto* retries = new QGridLayout(GroupBox1);
    EMaxRetries = numberEdit("EMaxRetries", GroupBox1);
    EDelayRetries = numberEdit("EDelayRetries", GroupBox1);
    CBDelayRetries = unitList("CBDelayRetries", GroupBox1);
    UEditorControls::AddRow(retries, 0, 0, QStringLiteral("Max"), EMaxRetries);
    UEditorControls::AddRow(retries, 1, 0, QStringLiteral("Delay"), EDelayRetries);
    retries->addWidget(CBDelayRetries, 1, 2);
    ERetentionTime = numberEdit("ERetentionTime", PanelQueue);
    CBRetentionTime = unitList("CBRetentionTime", PanelQueue);
    CBForever = new QCheckBox(QStringLiteral("Forever"), PanelQueue);
    named(CBForever, "CBForever");
    const auto radioGroup = [this](const char* name, const QString& caption) {
        auto* g = new vcl::TRadioGroup(PanelQueue);
        g->setObjectName(QLatin1String(name));
        g->setTitle(caption);
        g->SetItems({QStringLiteral("Enabled"), QStringLiteral("Disabled")});
        // A new queue starts with both flags enabled; a load replaces this with what the row says.
        g->SetItemIndex(0);
        return g;
    };
    RGEnqueue = radioGroup("RGEnqueue", QStringLiteral("Enqueue"));
    RGDequeue = radioGroup("RGDequeue", QStringLiteral("Dequeue"));

    using UEditorControls::AddRow;
    AddRow(grid, 0, 0, QStringLiteral("Owner"), CBOwner);
    AddRow(grid, 1, 0, QStringLiteral("Queue name"), EName);
    AddRow(grid, 2, 0, QStringLiteral("Table name"), CBTableName);
    grid->addWidget(btnCreateQueueTable, 2, 2);
    AddRow(grid, 3, 0, QStringLiteral("Queue type"), CBQueueType);
    AddRow(grid, 4, 0, QStringLiteral("Comment"), EComment);
    // The retries group spans rows 0 to 2 and columns 3 to 5, to the right of the owner, name and
    // table rows.
    grid->addWidget(GroupBox1, 0, 3, 3, 3);
    AddRow(grid, 3, 3, QStringLiteral("Retention time"), ERetentionTime);
    grid->addWidget(CBRetentionTime, 3, 5);
    grid->addWidget(CBForever, 4, 4);
    auto* flags = new QHBoxLayout;
    flags->addWidget(RGEnqueue);
    flags->addWidget(RGDequeue);
    grid->addLayout(flags, 5, 0, 1, 6);
    grid->setRowStretch(6, 1);

    connect(CBForever, &QCheckBox::toggled, this, [this] { CBForeverClick(); });
    // The button is there to be seen; it opens nothing.
    connect(btnCreateQueueTable, &QPushButton::clicked, this, [] {});
    QQueueInfo = new dac::TOraQuery(this);
    QQueueInfo->setObjectName(QStringLiteral("QQueueInfo"));
    // The columns are read by name in LoadData, so their order in the view does not matter.
    QQueueInfo->SetSQL(QStringLiteral("select\n  *\nfrom\n  sys.all_queues\nwhere\n  owner = :o\n  and name = :n"));
    SetUIObjectControl(PanelQueue);
    FormCreate();
    // A window with an owner skips this; LoadData gives QQueueInfo the editor's session before
    // each read in either case.
    if (!HasOwner()) UDM::SetMainSessionForAllDS(this);
}

TFrmEditorQueue::~TFrmEditorQueue() = default;

void TFrmEditorQueue::Register()
{
    UObjectEditors::RegisterNoDDLClass(igQueue);
    UObjectEditors::RegisterEditorClass(igQueue, [](QWidget* owner, const QString& caption) {
        return new TFrmEditorQueue(owner, caption);
    });
}

// Refills the owner list but keeps the text: clearing and filling an editable combo box would
// replace what it shows.
void TFrmEditorQueue::LoadUsers()
{
    if (!DM_SPR) return;
    const QString text = CBOwner->currentText();
    CBOwner->clear();
    CBOwner->addItems(DM_SPR->UsersList);
    CBOwner->setEditText(text);
}

void TFrmEditorQueue::CBForeverClick()
{
    const bool always = CBForever->isChecked();
    // The number and its unit are locked, not erased, so unticking the box brings the earlier
    // value back into use.
    ERetentionTime->setEnabled(!always);
    CBRetentionTime->setEnabled(!always);
    // The normal colour comes from the window's palette, because the edit's own palette may
    // already hold the grey.
    SetBase(ERetentionTime, always ? kGrey : palette().color(QPalette::Base));
}

void TFrmEditorQueue::SecondsToText(const QString& Seconds, QString& Text, int& Unit)
{
    bool number = false;
    const qint64 s = Seconds.trimmed().toLongLong(&number);
    Unit = 0;
    // An empty text takes this path as well and is shown as empty, with unit 0.
    if (!number) {
        Text = Seconds;
        return;
    }
    // The largest unit is tried first: 172800 is also a whole number of hours and minutes, but
    // shows as 2 days. 7200 gives 2 hours, 300 gives 5 minutes, 90 stays 90 seconds, and -1
    // divides by none of them and stays -1 seconds.
    if (s % 86400 == 0) {
        Text = QString::number(s / 86400);
        Unit = 3;
    } else if (s % 3600 == 0) {
        Text = QString::number(s / 3600);
        Unit = 2;
    } else if (s % 60 != 0) {
        Text = QString::number(s);
    } else {
        Text = QString::number(s / 60);
        Unit = 1;
    }
}

void TFrmEditorQueue::LoadData(bool bFirst)
{
    TFrmTemplateObjectEditor::LoadData(bFirst);
    LoadUsers();
    CBOwner->setEditText(!ObjectOwner.isEmpty() ? ObjectOwner : UEditorControls::DefaultOwner());
    if (bNewObject) {
        EndLoadData();
        return;
    }
    UEditorControls::SetFixed(CBOwner);
    EName->setText(ObjectName);
    UEditorControls::SetFixed(EName);
    // The table and type of an existing queue can be looked at but not changed.
    for (QComboBox* box : {CBTableName, CBQueueType}) {
        SetBase(box, kGrey);
        box->setEnabled(false);
    }
    dac::TOraQuery* q = QQueueInfo;
    q->Close();
    // Session and parameters are set here, on the closed query, so the background step just opens,
    // reads and closes it.
    q->SetSession(EditorSession());
    UDM::SetQueryParams(q, {QStringLiteral("o"), QStringLiteral("n")}, {ObjectOwnerLD, ObjectNameLD});
    auto row = std::make_shared<TQueueRow>();
    StartBackgroundLoad(
        [q, row] {
            q->Open();
            if (!q->Eof()) {
                // The row below is filled by position, so the order of these reads must match the
                // members of TQueueRow: Found, then the comment, the table, the type and so on.
                const auto at = [q](const char* name) { return q->FieldByName(QLatin1String(name))->AsString(); };
                *row = {true, at("USER_COMMENT"), at("QUEUE_TABLE"), at("QUEUE_TYPE"), at("ENQUEUE_ENABLED"), at("DEQUEUE_ENABLED"),
                        at("MAX_RETRIES"), at("RETRY_DELAY"), at("RETENTION")};
            }
            q->Close();
        },
        [this, row] {
            if (!row->Found) {
                bNewObject = true;
                UFunc::ShowInfoMsg(QStringLiteral("Queue ") + ObjectName + QStringLiteral(" not found in database"));
            }
            EComment->setText(row->Comment);
            CBTableName->setEditText(row->Table);
            // The type is compared exactly as read. Any value other than these two selects no
            // item, so an unknown type is not passed off as Normal.
            CBQueueType->setCurrentIndex(row->Type == QLatin1String("NORMAL_QUEUE")      ? 0
                                         : row->Type == QLatin1String("EXCEPTION_QUEUE") ? 1
                                                                                          : -1);
            RGEnqueue->SetItemIndex(EnabledIndex(row->Enqueue));
            RGDequeue->SetItemIndex(EnabledIndex(row->Dequeue));
            EMaxRetries->setText(row->MaxRetries);
            QString text;
            int unit = 0;
            SecondsToText(row->RetryDelay, text, unit);
            EDelayRetries->setText(text);
            CBDelayRetries->setCurrentIndex(unit);
            // Reusing text and unit is fine, since SecondsToText sets both on every path.
            SecondsToText(row->Retention, text, unit);
            ERetentionTime->setText(text);
            CBRetentionTime->setCurrentIndex(unit);
            const QString retention = row->Retention.trimmed();
            // Retention without limit is recognised in two spellings, as the number -1 or as a
            // word.
            CBForever->setChecked(retention == QLatin1String("-1") || retention == QLatin1String("FOREVER"));
            // Called directly because toggled fires only on a change. If the box already had this
            // state, the fields would otherwise keep their old look.
            CBForeverClick();
        });
}

void TFrmEditorQueue::GenerateSQL()
{
    TFrmTemplateObjectEditor::GenerateSQL();
    ObjectOwner = UFunc::AnsiUpperCaseForObjNameIgnoreCase(CBOwner->currentText());
    ObjectName = UFunc::AnsiUpperCaseForObjNameIgnoreCase(EName->text());
    // Comes after the owner and name have been stored, so the full name is built from what the
    // form now holds.
    InitFullObjectName();
    SMSQLWin->SetText(QStringLiteral("-- Create queue\nbegin\nend;\n/"));
}
