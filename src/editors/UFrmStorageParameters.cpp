#include "editors/UFrmStorageParameters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <limits>

#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UFunc_Messages.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/vcl/Dialogs.h"

namespace {

const QStringList kUnits{QStringLiteral("Bytes"), QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB"), QStringLiteral("TB")};

qint64 Factor(int unit)
{
    return qint64(1) << (10 * std::clamp(unit, 0, 4));
}

} // namespace

TFrmStorageParameters::TFrmStorageParameters(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmStorageParameters"));
    setWindowTitle(QStringLiteral("Storage parameters"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(546, 202);
    auto* box = new QVBoxLayout(this);
    GBStorage = new QGroupBox(this);
    GBStorage->setObjectName(QStringLiteral("GBStorage"));
    auto* g = new QGridLayout(GBStorage);
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    const auto edit = [&](const char* name) {
        auto* e = new QLineEdit(GBStorage);
        e->setObjectName(QLatin1String(name));
        e->setValidator(digits);
        return e;
    };
    const auto units = [&](const char* name) {
        auto* c = new QComboBox(GBStorage);
        c->setObjectName(QLatin1String(name));
        c->addItems(kUnits);
        c->setCurrentIndex(1);
        return c;
    };
    CBTablespace = new QComboBox(GBStorage);
    CBTablespace->setObjectName(QStringLiteral("CBTablespace"));
    CBTablespace->setEditable(true);
    EPctFree = edit("EPctFree");
    EPctUsed = edit("EPctUsed");
    EPctUsed->setReadOnly(true);
    QPalette grey = EPctUsed->palette();
    grey.setColor(QPalette::Base, QColor(0xDA, 0xDA, 0xDA));
    EPctUsed->setPalette(grey);
    EInitialTrans = edit("EInitialTrans");
    EMaxTrans = edit("EMaxTrans");
    EInitialExtent = edit("EInitialExtent");
    CBInitialExtentSize = units("CBInitialExtentSize");
    ENextExtent = edit("ENextExtent");
    CBNextExtentSize = units("CBNextExtentSize");
    EPctIncrease = edit("EPctIncrease");
    EMinExtent = edit("EMinExtent");
    EMaxExtent = edit("EMaxExtent");
    CBMaxExtentUnlimited = new QCheckBox(QStringLiteral("Unlimited"), GBStorage);
    CBMaxExtentUnlimited->setObjectName(QStringLiteral("CBMaxExtentUnlimited"));
    const auto label = [&](const QString& text, int row, int col) {
        auto* l = new QLabel(text, GBStorage);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(l, row, col);
    };
    label(QStringLiteral("Tablespace"), 0, 0);
    g->addWidget(CBTablespace, 0, 1);
    label(QStringLiteral("%Free"), 1, 0);
    g->addWidget(EPctFree, 1, 1);
    label(QStringLiteral("%Used"), 2, 0);
    g->addWidget(EPctUsed, 2, 1);
    label(QStringLiteral("Initial Trans"), 3, 0);
    g->addWidget(EInitialTrans, 3, 1);
    label(QStringLiteral("Max Trans"), 4, 0);
    g->addWidget(EMaxTrans, 4, 1);
    label(QStringLiteral("Initial Extent"), 0, 2);
    g->addWidget(EInitialExtent, 0, 3);
    g->addWidget(CBInitialExtentSize, 0, 4);
    label(QStringLiteral("Next Extent"), 1, 2);
    g->addWidget(ENextExtent, 1, 3);
    g->addWidget(CBNextExtentSize, 1, 4);
    label(QStringLiteral("%Increase"), 2, 2);
    g->addWidget(EPctIncrease, 2, 3);
    label(QStringLiteral("Min Extent"), 3, 2);
    g->addWidget(EMinExtent, 3, 3);
    label(QStringLiteral("Max Extent"), 4, 2);
    g->addWidget(EMaxExtent, 4, 3);
    g->addWidget(CBMaxExtentUnlimited, 4, 4);
    box->addWidget(GBStorage, 1);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(34);
    auto* bottom = new QHBoxLayout(Panel1);
    bottom->setContentsMargins(0, 0, 0, 0);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), Panel1);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    btnOK = new QPushButton(QStringLiteral("OK"), Panel1);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    bottom->addWidget(btnCancel);
    bottom->addStretch();
    bottom->addWidget(btnOK);
    box->addWidget(Panel1);
    setTabOrder(CBTablespace, EPctFree);
    setTabOrder(EPctFree, EPctUsed);
    setTabOrder(EPctUsed, EInitialTrans);
    setTabOrder(EInitialTrans, EMaxTrans);
    setTabOrder(EMaxTrans, EInitialExtent);
    setTabOrder(EInitialExtent, CBInitialExtentSize);
    setTabOrder(CBInitialExtentSize, ENextExtent);
    setTabOrder(ENextExtent, CBNextExtentSize);
    setTabOrder(CBNextExtentSize, EPctIncrease);
    setTabOrder(EPctIncrease, EMinExtent);
    setTabOrder(EMinExtent, EMaxExtent);
    setTabOrder(EMaxExtent, CBMaxExtentUnlimited);
    connect(btnOK, &QPushButton::clicked, this, &TFrmStorageParameters::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmStorageParameters::btnCancelClick);
    connect(CBMaxExtentUnlimited, &QCheckBox::clicked, this, &TFrmStorageParameters::CBMaxExtentUnlimitedClick);
    connect(EMaxExtent, &QLineEdit::textChanged, this, &TFrmStorageParameters::EMaxExtentChange);
    connect(CBTablespace, &QComboBox::currentTextChanged, this, &TFrmStorageParameters::CBTablespaceChange);
}

TFrmStorageParameters::~TFrmStorageParameters() = default;

void TFrmStorageParameters::SizeToText(qint64 Bytes, QString& Text, int& Unit)
{
    Text.clear();
    Unit = 1;
    if (Bytes == 0) return;
    for (int u = 4; u >= 2; --u)
        if (Bytes % Factor(u) == 0) {
            Text = QString::number(Bytes / Factor(u));
            Unit = u;
            return;
        }
    if (Bytes % 1024 != 0) {
        Text = QString::number(Bytes);
        Unit = 0;
    } else {
        Text = QString::number(Bytes / 1024);
        Unit = 1;
    }
}

void TFrmStorageParameters::ShowSize(qint64 Bytes, QLineEdit* Edit, QComboBox* Unit)
{
    QString text;
    int unit = 1;
    SizeToText(Bytes, text, unit);
    Edit->setText(text);
    Unit->setCurrentIndex(unit);
}

bool TFrmStorageParameters::ReadSize(const QLineEdit* Edit, const QComboBox* Unit, qint64& Bytes, bool& Empty)
{
    Bytes = 0;
    const QString text = Edit->text().trimmed();
    Empty = text.isEmpty();
    if (Empty) return true;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    const qint64 factor = Factor(Unit->currentIndex());
    if (!ok || n < 0 || n > std::numeric_limits<qint64>::max() / factor) return false;
    Bytes = n * factor;
    return true;
}

void TFrmStorageParameters::ShowMaxExtent(const QString& Value)
{
    const bool unlimited = Value.trimmed() == QString::number(UnlimitedExtents);
    CBMaxExtentUnlimited->setChecked(unlimited);
    EMaxExtent->setText(unlimited ? QString() : Value.trimmed());
}

QString TFrmStorageParameters::MaxExtentText() const
{
    return CBMaxExtentUnlimited->isChecked() ? QString::number(UnlimitedExtents) : EMaxExtent->text().trimmed();
}

void TFrmStorageParameters::btnOKClick()
{
    for (const auto& [edit, unit, name] : {std::tuple{EInitialExtent, CBInitialExtentSize, "Initial Extent"},
                                           std::tuple{ENextExtent, CBNextExtentSize, "Next Extent"}}) {
        qint64 bytes = 0;
        bool empty = false;
        if (!ReadSize(edit, unit, bytes, empty)) {
            edit->setFocus();
            UFunc::ShowErrorMsg(QStringLiteral("The size in \"%1\" is too large.").arg(QLatin1String(name)));
            return;
        }
    }
    done(vcl::mrOk);
}

void TFrmStorageParameters::btnCancelClick()
{
    done(vcl::mrCancel);
}

void TFrmStorageParameters::CBMaxExtentUnlimitedClick()
{
    if (CBMaxExtentUnlimited->isChecked()) EMaxExtent->clear();
}

void TFrmStorageParameters::EMaxExtentChange()
{
    if (!EMaxExtent->text().isEmpty()) CBMaxExtentUnlimited->setChecked(false);
}

void TFrmStorageParameters::CBTablespaceChange()
{
    // The caller's filling before the dialog shows changes nothing.
    if (!FShowing || !DM_SPR || !DM || !DM->OraSessionMain->Connected()) return;
    dac::TOraQuery* q = DM_SPR->QTablespaces;
    if (!q->Active()) q->Open();
    const QString name = CBTablespace->currentText().trimmed();
    db::TField* fName = q->FieldByName(QStringLiteral("TABLESPACE_NAME"));
    int row = -1;
    for (int r = 0; r < q->ViewRowCount() && row < 0; ++r)
        if (q->RowText(r, fName, false).compare(name, Qt::CaseInsensitive) == 0) row = r;
    if (row < 0) return;
    const auto value = [&](const char* field) { return q->RowValue(row, q->FieldByName(QLatin1String(field))); };
    ShowSize(value("INITIAL_EXTENT").toLongLong(), EInitialExtent, CBInitialExtentSize);
    ShowSize(value("NEXT_EXTENT").toLongLong(), ENextExtent, CBNextExtentSize);
    const auto text = [&](const char* field) { return q->RowText(row, q->FieldByName(QLatin1String(field)), false); };
    EPctIncrease->setText(text("PCT_INCREASE"));
    EMinExtent->setText(text("MIN_EXTENTS"));
    ShowMaxExtent(text("MAX_EXTENTS"));
}

void TFrmStorageParameters::showEvent(QShowEvent* e)
{
    TBaseForm::showEvent(e);
    FShowing = true;
}

void TFrmStorageParameters::hideEvent(QHideEvent* e)
{
    FShowing = false;
    TBaseForm::hideEvent(e);
}
