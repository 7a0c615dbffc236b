/*
 * Counts the rows of a table, view or materialized view on a worker thread while a modal dialog
 * stays responsive. ShowFrmRecordCount fills in the object, and showing the dialog starts the
 * first count; a changed name starts another. QueryRecordCount shares a TCount with the worker,
 * and the watcher's finished signal brings the result back to CountFinished on the dialog's
 * thread. FCount is set exactly while the dialog waits for a count and keeps a second from
 * starting. Closing the dialog abandons the count rather than waiting for it.
 */
#include "browser/UFrmRecordCount.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_OraHelpers.h"
#include "core/UMainWindow.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace UFrmRecordCount {
// Carries the check box's state from one dialog to the next while the program runs.
bool bCBIncludeObjectInfo = true;
} // namespace UFrmRecordCount

// One count: its own query, the result or the error, and whether the dialog still wants it.
struct TFrmRecordCount::TCount {
    // A count abandoned by its dialog ends on the worker: its query is still deleted on the
    // thread that made it.
    struct TDeleter {
        void operator()(dac::TOraQuery* q) const
        {
            // Off the main thread the deletion is queued to qApp, whose event loop carries it out
            // on the main thread.
            if (QThread::currentThread() == qApp->thread()) delete q;
            else QMetaObject::invokeMethod(qApp, [q] { delete q; }, Qt::QueuedConnection);
        }
    };
    std::unique_ptr<dac::TOraQuery, TDeleter> Query;
    // Written by the worker and read by CountFinished only after the worker has ended, so they
    // need no lock.
    QString Result, Error;
    // Set and read on the dialog's thread only; the worker does not look at it.
    bool Abandoned = false;
};

TFrmRecordCount::TFrmRecordCount(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmRecordCount"));
    setWindowTitle(QStringLiteral("Record Count"));
    CBType = new QComboBox(this);
    CBType->setObjectName(QStringLiteral("CBType"));
    CBType->addItems({QStringLiteral("Table"), QStringLiteral("View"), QStringLiteral("Materialized view")});
    CBOwner = new QComboBox(this);
    CBOwner->setObjectName(QStringLiteral("CBOwner"));
    CBOwner->setEditable(true);
    CBOwner->setInsertPolicy(QComboBox::NoInsert);
    CBOwner->setMaxVisibleItems(15);
    CBName = new QComboBox(this);
    CBName->setObjectName(QStringLiteral("CBName"));
    CBName->setEditable(true);
    CBName->setInsertPolicy(QComboBox::NoInsert);
    CBName->setMaxVisibleItems(15);
    CBName->installEventFilter(this);
    // In an editable combo box the focus can arrive at the inner line edit, so both widgets are
    // watched.
    CBName->lineEdit()->installEventFilter(this);
    LabelRecordCount = new QLabel(this);
    LabelRecordCount->setObjectName(QStringLiteral("LabelRecordCount"));
    QFont bold = LabelRecordCount->font();
    bold.setBold(true);
    LabelRecordCount->setFont(bold);
    CBIncludeObjectInfo = new QCheckBox(QStringLiteral("Include object info"), this);
    CBIncludeObjectInfo->setObjectName(QStringLiteral("CBIncludeObjectInfo"));
    bCopyToClipboard = new QPushButton(QStringLiteral("Copy to Clipboard"), this);
    bCopyToClipboard->setObjectName(QStringLiteral("bCopyToClipboard"));
    bOK = new QPushButton(QStringLiteral("OK"), this);
    bOK->setObjectName(QStringLiteral("bOK"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Type"), CBType);
    form->addRow(QStringLiteral("Owner"), CBOwner);
    form->addRow(QStringLiteral("Name"), CBName);
    form->addRow(QStringLiteral("Record Count:"), LabelRecordCount);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CBIncludeObjectInfo);
    buttons->addStretch(1);
    buttons->addWidget(bCopyToClipboard);
    buttons->addWidget(bOK);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addLayout(buttons);
    resize(420, 170);

    LabelRecordCount->clear();
    CBIncludeObjectInfo->setChecked(UFrmRecordCount::bCBIncludeObjectInfo);
    FWatcher = new QFutureWatcher<void>(this);
    connect(FWatcher, &QFutureWatcher<void>::finished, this, [this] { CountFinished(); });
    connect(CBType, &QComboBox::currentIndexChanged, this, [this] { CBTypeChange(); });
    connect(CBOwner, &QComboBox::editTextChanged, this, [this] { CBOwnerChange(); });
    connect(CBName, &QComboBox::currentTextChanged, this, [this] { CBNameChange(); });
    connect(bCopyToClipboard, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { bCopyToClipboardClick(); }); });
    connect(bOK, &QPushButton::clicked, this, &QDialog::accept);
}

TFrmRecordCount::~TFrmRecordCount()
{
    // Covers a dialog destroyed without done(). After done() there is no count left and the call
    // does nothing.
    AbandonCount();
}

void TFrmRecordCount::showEvent(QShowEvent* e)
{
    TBaseForm::showEvent(e);
    // Comes after the base call, and changes made before the dialog shows start no count, because
    // QueryRecordCount wants a visible dialog.
    QueryRecordCount();
}

void TFrmRecordCount::done(int r)
{
    // Both OK and cancelling end in done(), so the choice is kept either way.
    UFrmRecordCount::bCBIncludeObjectInfo = CBIncludeObjectInfo->isChecked();
    AbandonCount();
    TBaseForm::done(r);
}

bool TFrmRecordCount::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn && (watched == CBName || watched == CBName->lineEdit()))
        vcl::RunHandled(this, [this] { CBNameEnter(); });
    return TBaseForm::eventFilter(watched, e);
}

void TFrmRecordCount::CBTypeChange()
{
    // Clearing the name would otherwise run CBNameChange in the middle of the change. The emptied
    // list makes CBNameEnter load the names anew for the new type or owner.
    const QSignalBlocker block(CBName);
    CBName->clear();
    CBName->setEditText(QString());
}

void TFrmRecordCount::CBOwnerChange()
{
    CBTypeChange();
}

void TFrmRecordCount::CBNameEnter()
{
    // The names are loaded when the box is first entered, and again only after the list was
    // emptied or came back empty. While a count runs nothing is loaded.
    if (CBName->count() > 0 || !DM || Counting()) return;
    dac::TOraQuery* q = DM->OraQuery1;
    q->Close();
    q->SetSQL(QStringLiteral("select object_name from sys.all_objects where owner = :o and object_type = :t"));
    q->ParamByName(QStringLiteral("o"))->SetAsString(CBOwner->currentText());
    // The captions double as the dictionary's type names: "Materialized view" becomes MATERIALIZED
    // VIEW. Rewording a caption would break this query.
    q->ParamByName(QStringLiteral("t"))->SetAsString(CBType->currentText().toUpper());
    TOraDataSetHelper::OpenSafe(q);
    QStringList names;
    for (q->First(); !q->Eof(); q->Next()) names << q->Fields().Fields(0)->AsString();
    q->Close();
    names.sort();
    // Adding items to an empty combo box selects the first one and overwrites the typed text, so
    // that text is kept and put back. The blocker keeps this from starting a count.
    const QString text = CBName->currentText();
    const QSignalBlocker block(CBName);
    CBName->addItems(names);
    CBName->setEditText(text);
}

void TFrmRecordCount::CBNameChange()
{
    QueryRecordCount();
}

void TFrmRecordCount::SetControlState(bool Enabled)
{
    // The inputs are locked during a count, so the number that arrives belongs to the object
    // shown. Enabling them leaves the label to the caller.
    CBType->setEnabled(Enabled);
    CBOwner->setEnabled(Enabled);
    CBName->setEnabled(Enabled);
    if (!Enabled) LabelRecordCount->setText(QStringLiteral("Query..."));
}

bool TFrmRecordCount::Counting() const
{
    return FCount != nullptr;
}

void TFrmRecordCount::QueryRecordCount()
{
    // A change during a running count is dropped, not queued.
    if (!isVisible() || Counting()) return;
    const QString owner = CBOwner->currentText(), name = CBName->currentText();
    if (owner.isEmpty() || name.isEmpty()) {
        LabelRecordCount->clear();
        return;
    }
    if (!DM) return;
    SetControlState(false);
    // The boxes just disabled cannot keep the focus, so OK takes it.
    if (bOK->isEnabled()) bOK->setFocus();
    auto count = std::make_shared<TCount>();
    count->Query.reset(new dac::TOraQuery());
    count->Query->SetSession(DM->OraSessionMain);
    // Owner and name by the identifier rule, so a mixed-case table is counted.
    count->Query->SetSQL(QStringLiteral("select count(*) from ") + UFunc::GetEngName2(owner, name));
    FCount = count;
    // The worker captures the shared count and not the dialog, which may be gone before the query
    // ends. Errors are caught here and carried as text, to be shown on the dialog's thread.
    FWatcher->setFuture(QtConcurrent::run([count] {
        try {
            count->Query->Open();
            if (count->Query->Active()) count->Result = count->Query->Fields().Fields(0)->AsString();
            count->Query->Close();
        } catch (const rtl::Exception& e) {
            count->Error = e.Message();
        } catch (const std::exception& e) {
            count->Error = QString::fromLocal8Bit(e.what());
        }
    }));
}

void TFrmRecordCount::CountFinished()
{
    // Moving empties FCount, so Counting() is false again before anything else happens, on the
    // error path too.
    const std::shared_ptr<TCount> count = std::move(FCount);
    if (!count || count->Abandoned) return;
    SetControlState(true);
    if (!count->Error.isEmpty()) {
        LabelRecordCount->clear();
        UFunc::ShowErrorMsg(count->Error);
        return;
    }
    LabelRecordCount->setText(count->Result);
}

void TFrmRecordCount::AbandonCount()
{
    if (!FCount) return;
    FCount->Abandoned = true;
    // Asks the running statement to stop, so that the worker does not go on counting for nobody.
    FCount->Query->BreakExec();
    // The worker keeps the count (and its query) alive until it ends; nothing here waits.
    FWatcher->disconnect(this);
    // Gives up the dialog's share only. If the worker has already let go, the query is deleted
    // right here; otherwise the worker's release triggers the queued deletion.
    FCount.reset();
}

void TFrmRecordCount::bCopyToClipboardClick()
{
    const QString owner = CBOwner->currentText(), name = CBName->currentText();
    if (owner.isEmpty() || name.isEmpty()) UFunc::ShowError(QStringLiteral("Please select object owner and name"));
    QString text = LabelRecordCount->text();
    // With the box checked, a table HR.JOBS of 19 rows gives "Table HR.JOBS record count: 19";
    // unchecked, only "19" is copied.
    if (CBIncludeObjectInfo->isEnabled() && CBIncludeObjectInfo->isChecked())
        text = CBType->currentText() + u' ' + owner + u'.' + name + QStringLiteral(" record count: ") + text;
    QGuiApplication::clipboard()->setText(text);
}

namespace UFrmRecordCount {

void ShowFrmRecordCount(TObjectTypeIg AType, const QString& AOwner, const QString& AName)
{
    TFrmRecordCount dialog(UMainWindow::Form());
    {
        // Keeps the change handlers from clearing the name or acting on half-filled fields. The
        // blockers end with this scope, before the dialog runs, so the user's own changes do
        // count.
        const QSignalBlocker t(dialog.CBType), o(dialog.CBOwner), n(dialog.CBName);
        // The positions follow the order in which the constructor adds the captions. Any other
        // type selects nothing.
        dialog.CBType->setCurrentIndex(AType == igTable ? 0 : AType == igView ? 1 : AType == igMaterialized_View ? 2 : -1);
        if (DM_SPR) dialog.CBOwner->addItems(DM_SPR->UsersList);
        // Set after the list is filled, since adding the first items changes the text.
        dialog.CBOwner->setEditText(AOwner);
        dialog.CBName->setEditText(AName);
    }
    vcl::UI().ExecDialog(&dialog);
}

} // namespace UFrmRecordCount
