#include "core/UFrmList.h"

#include "core/UFunc_Strings.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>
#include <memory>

#include "platform/vcl/Dialogs.h"

TFrmList::TFrmList(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmList"));
    setWindowTitle(QStringLiteral("List"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    resize(276, 334);

    CLB_List = new QListWidget(this);
    CLB_List->setObjectName(QStringLiteral("CLB_List"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, [this] { done(vcl::mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(vcl::mrCancel); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* root = new QVBoxLayout(this);
    root->addWidget(CLB_List, 1);
    root->addLayout(buttons);
}

TFrmList::~TFrmList() = default;

namespace UFrmList {

bool ShowFrmListDigInterval(QString& AText, int AFrom, int ATo, bool ALeadingZeros)
{
    const int width = int(QString::number(ATo).size());
    auto pad = [&](const QString& s) { return ALeadingZeros ? UFunc::N_format(s, width, QStringLiteral("0"), true) : s; };

    auto frm = std::make_unique<TFrmList>(nullptr);
    QListWidget* list = frm->CLB_List;
    for (qint64 n = AFrom; n <= ATo; ++n) {
        auto* item = new QListWidgetItem(pad(QString::number(n)), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }

    static const QRegularExpression separators(QStringLiteral("[, ]"));
    const QStringList parts = AText.split(separators, Qt::SkipEmptyParts);
    auto tick = [list](const QString& part) {
        bool any = false;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == part) {
                list->item(i)->setCheckState(Qt::Checked);
                any = true;
            }
        return any;
    };
    for (const QString& part : parts)
        if (!tick(part) && ALeadingZeros) tick(pad(part));

    if (QScreen* scr = QGuiApplication::primaryScreen()) {
        const QRect g = scr->geometry();
        frm->move(g.x() + g.width() / 2 - frm->width() / 2, g.y() + g.height() / 2 - frm->height() / 2);
    }
    if (vcl::UI().ExecDialog(frm.get()) != vcl::mrOk) return false;
    QStringList ticked;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) ticked << list->item(i)->text();
    AText = ticked.join(QStringLiteral(", "));
    return true;
}

} // namespace UFrmList
