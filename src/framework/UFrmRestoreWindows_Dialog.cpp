// The offer of the last session: the start-up check, what the file offers, and the dialog
// "Restore Last Session" with its reconnect.

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/UFrmConnPassword.h"
#include "core/UFrmConnections.h"
#include "core/UFunc_Messages.h"
#include "core/UImageTable.h"
#include "core/UMainWindow.h"
#include "core/UNativeXmlIg.h"
#include "core/USavedConnections.h"
#include "framework/UFrmRestoreWindows.h"
#include "platform/data/MemTableEh.h"
#include "platform/rtl/DamagedFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace UFrmRestoreWindows {

TFrmRestoreWindows::TFrmRestoreWindows(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmRestoreWindows"));
    setWindowTitle(QStringLiteral("Restore Last Session"));
    setStyleSheet(QStringLiteral("#FrmRestoreWindows { background: white; }"));
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedSize(464, 280);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 12);
    outer->setSpacing(16);
    ImgRestore = new QLabel(this);
    ImgRestore->setObjectName(QStringLiteral("ImgRestore"));
    ImgRestore->setPixmap(QIcon(UImageTable::ProgramIconFile()).pixmap(48, 48));
    ImgRestore->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    outer->addWidget(ImgRestore);

    auto* column = new QVBoxLayout();
    column->setSpacing(6);
    outer->addLayout(column, 1);
    Label1 = new QLabel(QStringLiteral("Kestrin was not terminated properly."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    column->addWidget(Label1);
    CBRestoreConnection = new QCheckBox(QStringLiteral("Restore Connection"), this);
    CBRestoreConnection->setObjectName(QStringLiteral("CBRestoreConnection"));
    column->addWidget(CBRestoreConnection);
    auto* dateRow = new QHBoxLayout();
    Label2 = new QLabel(QStringLiteral("Date and time recovery file:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    LabelDateAndTimeRecoveryFail = new QLabel(this);
    LabelDateAndTimeRecoveryFail->setObjectName(QStringLiteral("LabelDateAndTimeRecoveryFail"));
    dateRow->addWidget(Label2);
    dateRow->addWidget(LabelDateAndTimeRecoveryFail, 1);
    column->addLayout(dateRow);
    ListBoxRestoreWindows = new QListWidget(this);
    ListBoxRestoreWindows->setObjectName(QStringLiteral("ListBoxRestoreWindows"));
    ListBoxRestoreWindows->setFrameShape(QFrame::NoFrame);
    ListBoxRestoreWindows->setSelectionMode(QAbstractItemView::NoSelection);
    ListBoxRestoreWindows->setFocusPolicy(Qt::NoFocus);
    column->addWidget(ListBoxRestoreWindows, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnRestore = new QPushButton(QStringLiteral("Restore"), this);
    btnRestore->setObjectName(QStringLiteral("btnRestore"));
    btnRestore->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    buttons->addWidget(btnRestore);
    buttons->addWidget(btnClose);
    column->addLayout(buttons);
    connect(btnRestore, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { btnRestoreClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { btnCloseClick(); }); });
}

TFrmRestoreWindows::~TFrmRestoreWindows() = default;

void TFrmRestoreWindows::reject()
{
    btnCloseClick();
}

void TFrmRestoreWindows::btnCloseClick()
{
    // The file stays: the next backup writes over it, a normal exit deletes it.
    if (UFunc::UserQ(QStringLiteral("Close Restore window?"))) done(vcl::mrCancel);
}

void TFrmRestoreWindows::btnRestoreClick()
{
    TMainWindow* main = UMainWindow::Get();
    if (!CBRestoreConnection->isHidden() && CBRestoreConnection->isChecked() && FrmConnections && main) {
        db::TMemTableEh* t = FrmConnections->MT_Connections;
        if (!t->Active()) FrmConnections->LoadMT();
        const int id = FrmConnections->CurrentDBConnectionID;
        bool failed = false;
        FrmConnections->Connections->ForAllRows([&] {
            if (!t->Locate(QStringLiteral("ID"), id)) return;
            const QString user = t->FieldByName(QStringLiteral("username"))->AsString();
            const QString server = FrmConnections->GetDatabaseStringFromMT();
            const QString mode = t->FieldByName(QStringLiteral("mode"))->AsString();
            const bool direct = t->FieldByName(QStringLiteral("ConnType"))->AsInteger() != 0;
            QString password;
            // A saved password that does not decipher counts as none: it is asked for.
            bool logon = FrmConnections->Connections->SavedPassword(password);
            if (!logon)
                logon = UFrmConnPassword::ShowFrmConnPasswordDialog(user, password, server,
                                                                    USavedConnections::ConnectModeIndex(mode), true)
                        == vcl::mrOk;
            if (logon && !main->ReconnectDatabase(id, user, password, server, mode, direct)) {
                failed = true;
                return;
            }
            t->Locate(QStringLiteral("ID"), id);
            main->ActiveConnectionSettings.SetSettings();
        });
        // A failed logon keeps the offer open: the user may untick the connection or close.
        if (failed) return;
    }
    done(vcl::mrOk);
}

namespace {

// A whole number, "True" or "False"; anything else counts as not kept.
bool ReadsAsTrue(const QString& Value)
{
    const QString v = Value.trimmed();
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok) return n != 0;
    return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// The saved connection of the file: shown on the check box, made the current one.
void OfferConnection(TFrmRestoreWindows* Dialog, const TXmlNodeIg* Node)
{
    QCheckBox* box = Dialog ? Dialog->CBRestoreConnection : nullptr;
    if (box) box->setVisible(false);
    if (!Node || !FrmConnections) return;
    bool ok = false;
    const int id = Node->Value.trimmed().toInt(&ok);
    if (!ok) return;
    db::TMemTableEh* t = FrmConnections->MT_Connections;
    if (!t->Active()) FrmConnections->LoadMT();
    FrmConnections->Connections->ForAllRows([&] {
        if (!t->Locate(QStringLiteral("ID"), id)) return;
        FrmConnections->CurrentDBConnectionID = id;
        if (!box) return;
        box->setVisible(true);
        box->setText(QStringLiteral("Restore connection ") + t->FieldByName(QStringLiteral("username"))->AsString()
                     + u'@' + FrmConnections->GetDatabaseStringFromMT());
        box->setChecked(true);
    });
}

} // namespace

namespace {

// Reads one restore file for the offer; null when it cannot be read (kept aside and named) or
// holds no window.
std::shared_ptr<TNativeXmlIg> ReadSession(const QString& FileName)
{
    std::shared_ptr<TNativeXmlIg> doc;
    // A file that cannot be read is kept aside and named; start-up goes on.
    try {
        doc = ReadRestoreFile(FileName);
    } catch (const rtl::EDamagedFileError& e) {
        rtl::KeepDamagedFile(FileName, e.Reason());
        return nullptr;
    } catch (const rtl::EInOutError& e) {
        rtl::KeepDamagedFile(FileName, e.Message());
        return nullptr;
    }
    const TXmlNodeIg* root = doc->Root();
    if (root->Name.compare(QLatin1String("restore_data"), Qt::CaseInsensitive) != 0 || root->Nodes.isEmpty()) {
        rtl::KeepDamagedFile(FileName, QStringLiteral("it is cut off or holds no session"));
        return nullptr;
    }
    const TXmlNodeIg* windows = root->NodeByName(QStringLiteral("windows"));
    if (!windows || windows->NodeCount() == 0) {
        // Nothing to bring back: this run's next backup or its exit replaces it.
        AdoptRestoreFiles({FileName});
        return nullptr;
    }
    return doc;
}

QString DateOf(const TNativeXmlIg& Document)
{
    const TXmlNodeIg* date = Document.Root()->NodeByName(QStringLiteral("date_save"));
    return date && !date->Value.isEmpty() ? date->Value : QStringLiteral("unknown");
}

// The captions of a session's windows; a window without caption is restored as "New".
QStringList CaptionsOf(const TNativeXmlIg& Document)
{
    QStringList result;
    const TXmlNodeIg* windows = Document.Root()->NodeByName(QStringLiteral("windows"));
    for (const TXmlNodeIg* w : windows->Nodes) {
        if (w->Name.compare(QLatin1String("window"), Qt::CaseInsensitive) != 0 || w->IsEmpty()) continue;
        const TXmlNodeIg* caption = w->NodeByName(QStringLiteral("caption"));
        result << (caption && !caption->Value.isEmpty() ? caption->Value : QStringLiteral("New"));
    }
    return result;
}

} // namespace

bool CanShowingRestoreWindows(TFrmRestoreWindows* Dialog)
{
    QList<TOfferedSession> sessions;
    for (const QString& file : RestoreFileNames()) {
        // The copy that wrote the file still runs: its session is its own.
        if (WrittenByRunningCopy(file)) continue;
        std::shared_ptr<TNativeXmlIg> doc = ReadSession(file);
        if (!doc) continue;
        const TXmlNodeIg* kept = doc->Root()->NodeByName(QStringLiteral("saved_session"));
        sessions << TOfferedSession{file, doc, kept && ReadsAsTrue(kept->Value)};
    }
    if (sessions.isEmpty()) return false;
    // The offer shows the sessions that ended by a crash; kept ones come back without it.
    QList<TOfferedSession> offered;
    for (const TOfferedSession& s : sessions)
        if (!s.Kept) offered << s;
    if (Dialog) {
        Dialog->FSessions = sessions;
        Dialog->FRestoreLastSession = offered.isEmpty();
        Dialog->FDocument = sessions.first().Document;
    }
    const QList<TOfferedSession>& shown = offered.isEmpty() ? sessions : offered;
    for (const TOfferedSession& s : sessions)
        if (s.Kept) OfferConnection(nullptr, s.Document->Root()->NodeByName(QStringLiteral("DBConnectionID")));
    OfferConnection(Dialog, shown.first().Document->Root()->NodeByName(QStringLiteral("DBConnectionID")));
    if (Dialog) {
        QStringList dates;
        for (const TOfferedSession& s : shown) dates << DateOf(*s.Document);
        Dialog->LabelDateAndTimeRecoveryFail->setText(dates.join(QStringLiteral(", ")));
        for (const TOfferedSession& s : shown) {
            // Several sessions: each is named by its time, its windows below it.
            if (shown.size() > 1) Dialog->ListBoxRestoreWindows->addItem(QStringLiteral("Session of ") + DateOf(*s.Document) + u':');
            for (const QString& caption : CaptionsOf(*s.Document))
                Dialog->ListBoxRestoreWindows->addItem(shown.size() > 1 ? QStringLiteral("    ") + caption : caption);
        }
    }
    return true;
}

void CheckRestoreWindows()
{
    try {
        TFrmRestoreWindows dialog;
        dialog.FRestoreLastSession = false;
        if (CanShowingRestoreWindows(&dialog)) {
            QList<TOfferedSession> crashed;
            bool restored = false;
            // Kept sessions come back without a question.
            for (const TOfferedSession& s : std::as_const(dialog.FSessions)) {
                if (!s.Kept) {
                    crashed << s;
                    continue;
                }
                RestoreBackupWindows(*s.Document, s.FileName);
                restored = true;
            }
            if (!crashed.isEmpty()) {
                if (vcl::UI().ExecDialog(&dialog) == vcl::mrOk) {
                    for (const TOfferedSession& s : std::as_const(crashed)) RestoreBackupWindows(*s.Document, s.FileName);
                    restored = true;
                } else {
                    // Declined: this run's backups write over them, its exit deletes them.
                    QStringList files;
                    for (const TOfferedSession& s : std::as_const(crashed)) files << s.FileName;
                    AdoptRestoreFiles(files);
                }
            }
            // The restored windows are kept again at once, not only at the next backup.
            if (restored) SaveBackupWindowsForRestore(false);
        }
    } catch (...) {
        EndStartupCheck();
        throw;
    }
    EndStartupCheck();
}

} // namespace UFrmRestoreWindows
