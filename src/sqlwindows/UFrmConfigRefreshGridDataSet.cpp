#include "sqlwindows/UFrmConfigRefreshGridDataSet.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/UPreferences.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SharedFileSave.h"

namespace UFrmConfigRefreshGridDataSet {

const QString DefaultRefreshDelays = QStringLiteral("1, 2, 3, 5, 10, 15, 20, 30, 45, 60");
QString v_RefreshDelayList = DefaultRefreshDelays;

void SaveRefreshDelays(const QString& delays)
{
    const rtl::TIniFile read(UPreferences::FileName());
    rtl::TIniFile ini = read;
    ini.WriteString(QStringLiteral("ConfigRefreshGridDataSet"), QStringLiteral("RefreshDelays"), delays);
    rtl::SaveIniChanges(read, ini);
}

} // namespace UFrmConfigRefreshGridDataSet

TFrmConfigRefreshGridDataSet::TFrmConfigRefreshGridDataSet(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmConfigRefreshGridDataSet"));
    setWindowTitle(QStringLiteral("Auto refresh configuration"));
    auto* box = new QVBoxLayout(this);
    box->addWidget(new QLabel(QStringLiteral("Delays in seconds:"), this));
    ERefreshDelays = new QLineEdit(this);
    ERefreshDelays->setObjectName(QStringLiteral("ERefreshDelays"));
    ERefreshDelays->setMinimumWidth(300);
    box->addWidget(ERefreshDelays);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("list of comma separated values"), this), 1);
    LabelSetDefault = new QLabel(QStringLiteral("<a href=\"#\">Default</a>"), this);
    LabelSetDefault->setObjectName(QStringLiteral("LabelSetDefault"));
    LabelSetDefault->setCursor(Qt::PointingHandCursor);
    row->addWidget(LabelSetDefault);
    box->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BOk = new QPushButton(QStringLiteral("OK"), this);
    BOk->setObjectName(QStringLiteral("BOk"));
    BOk->setDefault(true);
    BCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BCancel->setObjectName(QStringLiteral("BCancel"));
    buttons->addWidget(BOk);
    buttons->addWidget(BCancel);
    box->addLayout(buttons);
    connect(LabelSetDefault, &QLabel::linkActivated, this, &TFrmConfigRefreshGridDataSet::LabelSetDefaultClick);
    connect(BOk, &QPushButton::clicked, this, &TFrmConfigRefreshGridDataSet::BOkClick);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmConfigRefreshGridDataSet::~TFrmConfigRefreshGridDataSet() = default;

void TFrmConfigRefreshGridDataSet::LabelSetDefaultClick()
{
    ERefreshDelays->setText(UFrmConfigRefreshGridDataSet::DefaultRefreshDelays);
}

void TFrmConfigRefreshGridDataSet::BOkClick()
{
    UFrmConfigRefreshGridDataSet::SaveRefreshDelays(ERefreshDelays->text());
    accept();
}
