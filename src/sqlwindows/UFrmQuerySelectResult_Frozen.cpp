// The result page's "Columns" commands of the grid popup: frozen columns at either side and
// the horizontal scroll bar's panel.

#include "sqlwindows/UFrmQuerySelectResult.h"

#include <QAction>
#include <QMenu>

#include "platform/grid/DBGridEh.h"

namespace {

QAction* AddItem(QMenu* menu, const QString& name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

QString SideName(int side)
{
    return side == grid::fsLeftEh ? QStringLiteral("Left") : QStringLiteral("Right");
}

} // namespace

void TFrmQuerySelectResult::CreateColumnsCommands()
{
    QMenu* columns = PopupMenuQGrid->addMenu(QStringLiteral("Columns"));
    columns->setObjectName(QStringLiteral("QSGridColumns1"));
    columns->menuAction()->setObjectName(QStringLiteral("QSGridColumns1"));
    QMenu* frozen = columns->addMenu(QStringLiteral("Frozen columns"));
    frozen->setObjectName(QStringLiteral("QSGridFrozenColumns1"));
    frozen->menuAction()->setObjectName(QStringLiteral("QSGridFrozenColumns1"));
    connect(AddItem(frozen, QStringLiteral("QSGridFrozenClear1"), QStringLiteral("Clear")), &QAction::triggered, this,
            [this] { QSGridFrozenClearClick(); });
    connect(frozen, &QMenu::aboutToShow, this, [this] { QSGridFrozenColumnsPopup(); });
    for (int side : {int(grid::fsLeftEh), int(grid::fsRightEh)}) {
        const QString prefix = QStringLiteral("QSGridFrozen") + SideName(side);
        QMenu* at = frozen->addMenu(side == grid::fsLeftEh ? QStringLiteral("at left") : QStringLiteral("at right"));
        at->setObjectName(prefix + QStringLiteral("1"));
        at->menuAction()->setObjectName(prefix + QStringLiteral("1"));
        connect(AddItem(at, prefix + QStringLiteral("Clear1"), QStringLiteral("Clear")), &QAction::triggered, this,
                [this, side] { QSGridFrozenSideClearClick(side); });
        connect(AddItem(at, prefix + QStringLiteral("UpToSelected1"), QStringLiteral("Up to selected")),
                &QAction::triggered, this, [this, side] { QSGridFrozenUpToSelectedClick(side); });
        for (int n = 1; n <= 4; ++n) {
            QAction* a = AddItem(at, prefix + QStringLiteral("Count%1").arg(n), QStringLiteral("&%1").arg(n));
            connect(a, &QAction::triggered, this, [this, side, a] { QSGridFrozenCountClick(side, a); });
        }
        connect(at, &QMenu::aboutToShow, this, [this, side] { QSGridFrozenSidePopup(side); });
    }
    QAction* panel = AddItem(columns, QStringLiteral("QSGridExtHorzScrollBar1"), QStringLiteral("ExtHorzScrollBar"));
    panel->setCheckable(true);
    connect(panel, &QAction::triggered, this, [this](bool on) { QSGridExtHorzScrollBar1Click(on); });

    connect(AddItem(PopupMenuQVGrid, QStringLiteral("mPrintVertGrid1"), QStringLiteral("Print")), &QAction::triggered,
            this, [this] { mPrintVertGrid1Click(); });
}

void TFrmQuerySelectResult::QSGridFrozenColumnsPopup()
{
    const grid::TDBGridEh* g = DBGridSelectResult;
    PopupMenuQGrid->findChild<QAction*>(QStringLiteral("QSGridFrozenClear1"))
        ->setVisible(g->FrozenCols(grid::fsLeftEh) > 0 || g->FrozenCols(grid::fsRightEh) > 0);
}

void TFrmQuerySelectResult::QSGridFrozenSidePopup(int side)
{
    PopupMenuQGrid->findChild<QAction*>(QStringLiteral("QSGridFrozen") + SideName(side) + QStringLiteral("Clear1"))
        ->setVisible(DBGridSelectResult->FrozenCols(grid::TFrozenSideEh(side)) > 0);
}

void TFrmQuerySelectResult::QSGridFrozenClearClick()
{
    DBGridSelectResult->SetFrozenCols(grid::fsLeftEh, 0);
    DBGridSelectResult->SetFrozenCols(grid::fsRightEh, 0);
}

void TFrmQuerySelectResult::QSGridFrozenSideClearClick(int side)
{
    DBGridSelectResult->SetFrozenCols(grid::TFrozenSideEh(side), 0);
}

void TFrmQuerySelectResult::QSGridFrozenUpToSelectedClick(int side)
{
    grid::TDBGridEh* g = DBGridSelectResult;
    const grid::TColumnEh* current = g->SelectedColumn();
    if (!current) return;
    // The current column's place among the visible ones.
    int place = -1, visible = 0;
    for (const auto& c : g->Columns()) {
        if (!c->Visible()) continue;
        if (c.get() == current) place = visible;
        ++visible;
    }
    if (place < 0) return;
    g->SetFrozenCols(grid::TFrozenSideEh(side), side == grid::fsLeftEh ? place + 1 : visible - place);
}

void TFrmQuerySelectResult::QSGridFrozenCountClick(int side, QAction* item)
{
    const int count = item->text().remove(u'&').toInt();
    if (count > 0) DBGridSelectResult->SetFrozenCols(grid::TFrozenSideEh(side), count);
}

void TFrmQuerySelectResult::QSGridExtHorzScrollBar1Click(bool checked)
{
    DBGridSelectResult->SetExtHorzScrollBarVisible(checked);
}
