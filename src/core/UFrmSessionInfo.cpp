#include "core/UFrmSessionInfo.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UFrmSQLTextEditor.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UMainWindow.h"
#include "platform/dac/OraDataSet.h"
#include "platform/grid/DBVertGridEh.h"
#include "platform/vcl/Dialogs.h"

TFrmSessionInfo::TFrmSessionInfo(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmSessionInfo"));
    setWindowTitle(QStringLiteral("Session Info"));
    resize(420, 480);
    QSessionInfo = new dac::TOraQuery(this);
    QSessionInfo->setObjectName(QStringLiteral("QSessionInfo"));
    DSSessionInfo = new db::TDataSource(this);
    DSSessionInfo->SetDataSet(QSessionInfo);

    auto* bar = new QToolBar(this);
    TBEditSQLSessionInfo = new QToolButton(bar);
    TBEditSQLSessionInfo->setObjectName(QStringLiteral("TBEditSQLSessionInfo"));
    TBEditSQLSessionInfo->setText(QStringLiteral("Edit SQL Session Info"));
    TBEditSQLSessionInfo->setToolTip(QStringLiteral("Edit SQL Session Info"));
    bar->addWidget(TBEditSQLSessionInfo);
    connect(TBEditSQLSessionInfo, &QToolButton::clicked, this, [this] { EditSQLSessionInfoClick(); });

    DBVertGridEhSessionInfo = new grid::TDBVertGridEh(this);
    DBVertGridEhSessionInfo->setObjectName(QStringLiteral("DBVertGridEhSessionInfo"));
    DBVertGridEhSessionInfo->SetReadOnly(true);
    DBVertGridEhSessionInfo->SetDataSource(DSSessionInfo);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(DBVertGridEhSessionInfo, 1);
}

TFrmSessionInfo::~TFrmSessionInfo() = default;

QString TFrmSessionInfo::SessionInfoFileName()
{
    return UFunc::GetProgramSettingsDir() + QStringLiteral("SessionInfoSQL.sql");
}

QString TFrmSessionInfo::GetSQLTextSessionInfo()
{
    const QString file = SessionInfoFileName();
    if (QFileInfo::exists(file)) return UFunc::LoadStringFromFile(file);
    return DM->TS->TextsCollection()->GetText(UDM::GetOracleVersion() > 9 ? QStringLiteral("SessionInfo")
                                                                           : QStringLiteral("SessionInfo9"));
}

void TFrmSessionInfo::OpenQuery()
{
    try {
        QSessionInfo->Open();
    } catch (const rtl::Exception& e) {
        // The window stays, empty, so the text can be mended.
        UFunc::ShowErrorMsg(e.Message());
    }
    DBVertGridEhSessionInfo->OptimizeLabelColWidth();
}

void TFrmSessionInfo::showEvent(QShowEvent* event)
{
    TBaseForm::showEvent(event);
    if (QWidget* main = UMainWindow::Form()) move(main->geometry().center() - rect().center());
    OpenQuery();
}

void TFrmSessionInfo::hideEvent(QHideEvent* event)
{
    QSessionInfo->Close();
    TBaseForm::hideEvent(event);
}

void TFrmSessionInfo::EditSQLSessionInfoClick()
{
    QString text = QSessionInfo->SQL();
    if (!UFrmSQLTextEditor::ShowSQLTextEditor(text, false, steUnknown, nullptr, QString())) return;
    // Only a text the server can prepare replaces the saved one.
    dac::TOraQuery* probe = DM->OraQuery1;
    try {
        probe->Close();
        probe->SetSQL(text);
        probe->Prepare();
        probe->UnPrepare();
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMsg(e.Message());
        return;
    }
    UFunc::SaveStringToFile(SessionInfoFileName(), text);
    QSessionInfo->Close();
    QSessionInfo->SetSQL(text);
    OpenQuery();
}

namespace UFrmSessionInfo {

void ShowSessionInfo(dac::TOraSession* Session)
{
    if (!DM->OraSessionMain->Connected()) {
        UFunc::ShowInfoMsg(QStringLiteral("You haven't connected to database"));
        return;
    }
    TFrmSessionInfo form(UMainWindow::Form());
    form.QSessionInfo->SetSession(Session ? Session : DM->OraSessionMain);
    form.QSessionInfo->SetSQL(TFrmSessionInfo::GetSQLTextSessionInfo());
    vcl::UI().ExecDialog(&form);
}

} // namespace UFrmSessionInfo
