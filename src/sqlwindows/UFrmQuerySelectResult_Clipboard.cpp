// The result page's "Copy", "Cut" and "Paste" of both grids: the grids' own clipboard actions.
// Pasted and cut cells are posted through the grid's dataset, so the page's write-back writes
// them to their rows as it writes typed edits; a refused record is shown and stays in edit.
// Cut and Paste are greyed while the grid cannot change (a read-only result).

#include <QAction>
#include <QMenu>

#include "core/UFunc_Messages.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBVertGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "sqlwindows/UFrmQuerySelectResult.h"

namespace {

template <typename Fn>
QAction* AddGuarded(QMenu* menu, const char* name, const QString& caption, Fn fn)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    QObject::connect(a, &QAction::triggered, menu, [fn] {
        try {
            fn();
        } catch (const rtl::EAbort&) {
        } catch (const rtl::Exception& e) {
            UFunc::ShowErrorMsg(e.Message());
        }
    });
    return a;
}

template <typename Grid>
void AddClipboardItems(QMenu* menu, Grid* g, const char* copy, const char* cut, const char* paste)
{
    AddGuarded(menu, copy, QStringLiteral("Copy"), [g] { g->CopyToClipboard(); });
    QAction* c = AddGuarded(menu, cut, QStringLiteral("Cut"), [g] { g->CutToClipboard(); });
    QAction* p = AddGuarded(menu, paste, QStringLiteral("Paste"), [g] { g->PasteFromClipboard(); });
    QObject::connect(menu, &QMenu::aboutToShow, c, [g, c, p] {
        const bool can = g->CanEditCells();
        c->setEnabled(can);
        p->setEnabled(can);
    });
}

} // namespace

void TFrmQuerySelectResult::InitClipboardCommands()
{
    AddClipboardItems(PopupMenuQGrid, DBGridSelectResult, "miCopy", "miCut", "miPaste");
}

void TFrmQuerySelectResult::InitVertClipboardCommands()
{
    AddClipboardItems(PopupMenuQVGrid, DBVertGridSelectResult, "miVertCopy", "miVertCut", "miVertPaste");
}
