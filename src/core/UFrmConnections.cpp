#include "core/UFrmConnections.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "core/UFunc_Messages.h"
#include "platform/data/MemTableEh.h"

TFrmConnections* FrmConnections = nullptr;

TFrmConnections::TFrmConnections(QWidget* owner)
    : TBaseForm(owner), Connections(new TSavedConnections(this)), MT_Connections(Connections->MT_Connections),
      CurrentDBConnectionID(Connections->CurrentDBConnectionID)
{
    setObjectName(QStringLiteral("FrmConnections"));
    setWindowTitle(QStringLiteral("Connection"));
    EUsername = new QLineEdit(this);
    EUsername->setObjectName(QStringLiteral("EUsername"));
    EPassword = new QLineEdit(this);
    EPassword->setObjectName(QStringLiteral("EPassword"));
    EPassword->setEchoMode(QLineEdit::Password);
    CBConnectMode = new QComboBox(this);
    CBConnectMode->setObjectName(QStringLiteral("CBConnectMode"));
    CBConnectMode->addItems(USavedConnections::ConnectModeTexts());
    bConnect = new QPushButton(QStringLiteral("Connect"), this);
    bConnect->setObjectName(QStringLiteral("bConnect"));
    miEdit1 = new QAction(QStringLiteral("Edit"), this);
    miEdit1->setObjectName(QStringLiteral("miEdit1"));

    // The list is in memory from start-up on.
    MT_Connections->Close();
    MT_Connections->CreateDataSet();
    bool haveFolder = true;
    try {
        (void)GetXMLFileName();
    } catch (const rtl::EInOutError&) {
        // A settings folder that cannot be made is reported once by the main window.
        haveFolder = false;
    }
    if (haveFolder) {
        try {
            LoadMT();
        } catch (const rtl::Exception& e) {
            UFunc::ShowErrorMsg(e.Message());
        }
    }
}

TFrmConnections::~TFrmConnections()
{
    if (FrmConnections == this) FrmConnections = nullptr;
}

void TFrmConnections::ShowLogonDialog()
{
    // The saved connections and the logon itself come with the logon dialog.
}

void TFrmConnections::ClearAllFields()
{
    EUsername->clear();
    EPassword->clear();
    CBConnectMode->setCurrentIndex(0);
}
