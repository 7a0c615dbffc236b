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
#include <vector>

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

namespace {

void AddItem(QListWidget* list, const QString& text, bool ticked)
{
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// Runs the dialog centred on the screen; true on OK.
bool Exec(TFrmList* frm)
{
    if (QScreen* scr = QGuiApplication::primaryScreen()) {
        const QRect g = scr->geometry();
        frm->move(g.x() + g.width() / 2 - frm->width() / 2, g.y() + g.height() / 2 - frm->height() / 2);
    }
    return vcl::UI().ExecDialog(frm) == vcl::mrOk;
}

QStringList Ticked(const QListWidget* list)
{
    QStringList ticked;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) ticked << list->item(i)->text();
    return ticked;
}

const QRegularExpression& Separators()
{
    static const QRegularExpression separators(QStringLiteral("[, ]"));
    return separators;
}

} // namespace

bool ShowFrmListDigInterval(QString& AText, int AFrom, int ATo, bool ALeadingZeros)
{
    const int width = int(QString::number(ATo).size());
    auto pad = [&](const QString& s) { return ALeadingZeros ? UFunc::N_format(s, width, QStringLiteral("0"), true) : s; };

    auto frm = std::make_unique<TFrmList>(nullptr);
    QListWidget* list = frm->CLB_List;
    for (qint64 n = AFrom; n <= ATo; ++n) AddItem(list, pad(QString::number(n)), false);

    const QStringList parts = AText.split(Separators(), Qt::SkipEmptyParts);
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

    if (!Exec(frm.get())) return false;
    AText = Ticked(list).join(QStringLiteral(", "));
    return true;
}

bool ShowFrmListNames(QString& AText, const QStringList& AItems, bool ANumbered)
{
    auto frm = std::make_unique<TFrmList>(nullptr);
    QListWidget* list = frm->CLB_List;
    // Each item as the text wrote it when it named it ("1" or "jan" for JAN), else as listed.
    QStringList shown = AItems;
    std::vector<bool> ticked(size_t(AItems.size()), false);
    QStringList others;
    for (const QString& part : AText.split(Separators(), Qt::SkipEmptyParts)) {
        qsizetype at = -1;
        for (qsizetype i = 0; i < AItems.size() && at < 0; ++i)
            if (part.compare(AItems[i], Qt::CaseInsensitive) == 0) at = i;
        bool number = false;
        const int n = part.toInt(&number);
        if (at < 0 && ANumbered && number && n >= 1 && n <= AItems.size()) at = n - 1;
        if (at < 0) {
            others << part;
            continue;
        }
        ticked[size_t(at)] = true;
        shown[at] = part;
    }
    for (qsizetype i = 0; i < AItems.size(); ++i) AddItem(list, ticked[size_t(i)] ? shown[i] : AItems[i], ticked[size_t(i)]);
    for (const QString& part : others) AddItem(list, part, true);

    if (!Exec(frm.get())) return false;
    AText = Ticked(list).join(QStringLiteral(", "));
    return true;
}

bool ShowFrmListChoice(QString& AChoice, const QStringList& AItems, const QString& ACaption)
{
    auto frm = std::make_unique<TFrmList>(nullptr);
    if (!ACaption.isEmpty()) frm->setWindowTitle(ACaption);
    QListWidget* list = frm->CLB_List;
    list->addItems(AItems);
    if (const qsizetype at = AItems.indexOf(AChoice); at >= 0) list->setCurrentRow(int(at));
    TFrmList* dialog = frm.get();
    QObject::connect(list, &QListWidget::itemDoubleClicked, dialog, [dialog, list](QListWidgetItem* item) {
        list->setCurrentItem(item);
        dialog->done(vcl::mrOk);
    });
    if (!Exec(dialog) || !list->currentItem()) return false;
    AChoice = list->currentItem()->text();
    return true;
}

} // namespace UFrmList
