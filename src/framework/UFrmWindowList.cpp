#include "framework/UFrmWindowList.h"

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QVBoxLayout>

TFrmWindowList* FrmWindowList = nullptr;

TFrmWindowList::TFrmWindowList(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("FrmWindowList"));
    FLayout = new QVBoxLayout(this);
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(0);
    FLayout->addStretch();
    PopupMenuPanelWindow = new QMenu(this);
    PopupMenuPanelWindow->setObjectName(QStringLiteral("PopupMenuPanelWindow"));
    ShortText1 = new QAction(QStringLiteral("Short Text"), this);
    ShortText1->setObjectName(QStringLiteral("ShortText1"));
    ShortText1->setCheckable(true);
    PopupMenuPanelWindow->addAction(ShortText1);
}

TFrmWindowList::~TFrmWindowList()
{
    if (FrmWindowList == this) FrmWindowList = nullptr;
}

void TFrmWindowList::AddPanel(QFrame* panel)
{
    FLayout->insertWidget(FLayout->count() - 1, panel);
}

void TFrmWindowList::SetActivePanel(QFrame* panel)
{
    // A panel freed by its window's close leaves no dangling mark.
    static const char* mark = "kestrinActivePanel";
    for (QFrame* p : findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly))
        p->setProperty(mark, p == panel);
    FActivePanel = panel;
}
