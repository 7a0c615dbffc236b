#include "editors/UFrmFilterUsers.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UFunc_SqlText.h"
#include "platform/dac/OraAccess.h"

TFrmFilterUsers* FrmFilterUsers = nullptr;

TFrmFilterUsers::TFrmFilterUsers(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmFilterUsers"));
    setWindowTitle(QStringLiteral("Users filter"));
    auto* box = new QVBoxLayout(this);
    EDefualtUser = new QLineEdit(this);
    EDefualtUser->setObjectName(QStringLiteral("EDefualtUser"));
    SMWhereClause = new QPlainTextEdit(this);
    SMWhereClause->setObjectName(QStringLiteral("SMWhereClause"));
    SMOrderByClause = new QPlainTextEdit(this);
    SMOrderByClause->setObjectName(QStringLiteral("SMOrderByClause"));
    SMOrderByClause->setMaximumHeight(60);
    if (DM) {
        SMWhereClause->setPlainText(DM->TS->TextsCollection()->GetText(QStringLiteral("UsersFilterWhere")));
        SMOrderByClause->setPlainText(DM->TS->TextsCollection()->GetText(QStringLiteral("UsersFilterOrderBy")));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    box->addWidget(new QLabel(QStringLiteral("Default users (separated by \";\")"), this));
    box->addWidget(EDefualtUser);
    box->addWidget(new QLabel(QStringLiteral("where"), this));
    box->addWidget(SMWhereClause, 1);
    box->addWidget(new QLabel(QStringLiteral("order by"), this));
    box->addWidget(SMOrderByClause);
    box->addWidget(buttons);
    resize(420, 360);
}

TFrmFilterUsers::~TFrmFilterUsers()
{
    if (FrmFilterUsers == this) FrmFilterUsers = nullptr;
}

void TFrmFilterUsers::DoChangeUsersFilterForDataSet()
{
    if (!DM_SPR) return;
    QString sql = QStringLiteral("select username from sys.all_users");
    const QString where = SMWhereClause->toPlainText().trimmed();
    const QString order = SMOrderByClause->toPlainText().trimmed();
    if (!where.isEmpty()) sql += QStringLiteral("\nwhere ") + where;
    if (!order.isEmpty()) sql += QStringLiteral("\norder by ") + order;
    DM_SPR->QUsers->Close();
    DM_SPR->QUsers->SetSQL(UFunc::Delete__Comments(sql));
}
