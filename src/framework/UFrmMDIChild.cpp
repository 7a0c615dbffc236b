#include "framework/UFrmMDIChild.h"

#include <QCloseEvent>

#include "core/UFunc_Messages.h"
#include "platform/dac/OraSession.h"
#include "platform/vcl/Dialogs.h"
#include "shell/UFrmPreferences.h"

TFrmMDIChild::TFrmMDIChild(QWidget* owner) : QWidget(owner) {}

TFrmMDIChild::~TFrmMDIChild() = default;

void TFrmMDIChild::BreakSQL()
{
    FCanBreak = false;
}

void TFrmMDIChild::closeEvent(QCloseEvent* e)
{
    if (HasCloseQuery && !FormCloseQuery()) {
        e->ignore();
        return;
    }
    e->accept();
}

bool TFrmMDIChild::ResolveOpenTransaction()
{
    if (!OraSession1 || !OraSession1->Connected()) return true;
    try {
        if (!FCanCommitRollback && !OraSession1->InTransaction()) return true;
        switch (FrmPreferences ? FrmPreferences->Value(QStringLiteral("CBLogoffWithOpenTransaction")) : 0) {
        case 1: OraSession1->Commit(); break;
        case 2: OraSession1->Rollback(); break;
        default:
            switch (UFunc::UserQ_Confirm(QStringLiteral("Commit transaction of ") + windowTitle() + u'?')) {
            case vcl::IDYES: OraSession1->Commit(); break;
            case vcl::IDNO: OraSession1->Rollback(); break;
            default: return false;
            }
        }
        FCanCommitRollback = false;
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception&) {
        // A dead connection has no transaction left to keep.
        UFunc::pNull();
    }
    return true;
}
