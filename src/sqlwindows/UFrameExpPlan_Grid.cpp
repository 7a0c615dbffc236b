// The plan grid's menu: commands on the database object of the current plan row (open it,
// query its data, analyze it, rebuild an index) on the main session, copying the plan, the
// statement and plan as forum-style CSV on the clipboard, and the visible-columns dialog.

#include "sqlwindows/UFrameExpPlan.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QScopeGuard>
#include <QToolButton>

#include "core/UDM.h"
#include "core/UFrmTextEditor.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_Strings.h"
#include "core/UMainWindow.h"
#include "core/UObjectTypes.h"
#include "core/UObjectsOperations.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/IniFiles.h"
#include "platform/vcl/Forms.h"
#include "framework/UFrmVisibleColumns.h"

namespace {

const QString kNotConnected = QStringLiteral("You haven't connected to database");

// The object kind of a plan row: PLAN_TABLE writes an index as "INDEX (UNIQUE)" and the like.
TObjectTypeIg RowKind(const QString& ObjectType)
{
    TObjectTypeIg kind = UObjectTypes::GetObjectTypeFromText(ObjectType);
    if (kind == igUnknown && ObjectType.left(5) == QLatin1String("INDEX")) kind = igIndex;
    return kind;
}

bool Allows(const QString& Check, TObjectTypeIg Kind)
{
    const auto& check = UObjectsOperations::Routes().CheckMenuItem;
    return check && check(Check, Kind);
}

} // namespace

void TFrameExpPlan::CreateGridMenu()
{
    PM_ExplPlanGrid = new QMenu(this);
    PM_ExplPlanGrid->setObjectName(QStringLiteral("PM_ExplPlanGrid"));
    const auto item = [this](const char* name, const QString& text, int image, void (TFrameExpPlan::*handler)()) {
        QAction* a = PM_ExplPlanGrid->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (image >= 0 && DM) a->setIcon(DM->ImageList16_Object.Icon(image));
        connect(a, &QAction::triggered, this, [this, handler] { vcl::RunHandled(this, [this, handler] { (this->*handler)(); }); });
        return a;
    };
    epOpen1 = item("epOpen1", QStringLiteral("Open"), 128, &TFrameExpPlan::epOpen1Click);
    epQuerydata1 = item("epQuerydata1", QStringLiteral("Query data"), 130, &TFrameExpPlan::epQuerydata1Click);
    PM_ExplPlanGrid->addSeparator();
    epAnalyze1 = item("epAnalyze1", QStringLiteral("Analyze"), 185, &TFrameExpPlan::epAnalyze1Click);
    epAnalyzeAdvanced1 = item("epAnalyzeAdvanced1", QStringLiteral("Analyze Advanced ..."), 185,
                              &TFrameExpPlan::epAnalyzeAdvanced1Click);
    epRebuild1 = item("epRebuild1", QStringLiteral("Rebuild"), 133, &TFrameExpPlan::epRebuild1Click);
    PM_ExplPlanGrid->addSeparator();
    epCopySelected1 = item("epCopySelected1", QStringLiteral("Copy Selected as text"), 145,
                           &TFrameExpPlan::epCopySelected1Click);
    epCopyAll1 = item("epCopyAll1", QStringLiteral("Copy All as text"), 123, &TFrameExpPlan::epCopyAll1Click);
    epCSVExport1 = item("epCSVExport1", QStringLiteral("SQL + Plan CSV Export to clipboard"), -1,
                        &TFrameExpPlan::epCSVExport1Click);
    PM_ExplPlanGrid->addSeparator();
    epPreferences1 = item("epPreferences1", QStringLiteral("Preferences"), 137, &TFrameExpPlan::epPreferences1Click);
    connect(PM_ExplPlanGrid, &QMenu::aboutToShow, this, [this] { PM_ExplPlanGridPopup(); });
    DBGridExpl_plan->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridExpl_plan, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PM_ExplPlanGrid->popup(DBGridExpl_plan->viewport()->mapToGlobal(p)); });
}

bool TFrameExpPlan::PlanShown() const
{
    // While a run fills the table it is the worker's.
    return !bExecuting && MT_Expl_plan->Active() && !MT_Expl_plan->IsEmpty();
}

QString TFrameExpPlan::CurrentString(const QString& Field) const
{
    if (!PlanShown()) return QString();
    return MT_Expl_plan->FieldByName(Field)->AsString();
}

void TFrameExpPlan::PM_ExplPlanGridPopup()
{
    const TObjectTypeIg kind = RowKind(CurrentString(QStringLiteral("OBJECT_TYPE")));
    using UObjectsOperations::IsRouted;
    using UObjectsOperations::TRoutes;
    epOpen1->setVisible(Allows(QStringLiteral("Open"), kind));
    epOpen1->setEnabled(IsRouted(&TRoutes::GlobOpenObjectEditor));
    epQuerydata1->setVisible(Allows(QStringLiteral("Query"), kind));
    epQuerydata1->setEnabled(IsRouted(&TRoutes::QueryObject));
    epAnalyze1->setVisible(Allows(QStringLiteral("Analyze"), kind));
    epAnalyzeAdvanced1->setVisible(epAnalyze1->isVisible());
    epAnalyzeAdvanced1->setEnabled(IsRouted(&TRoutes::ShowFrmAnalyzeAdvanced));
    epRebuild1->setVisible(kind == igIndex);
}

void TFrameExpPlan::epOpen1Click()
{
    if (!DM || !DM->OraSessionMain->Connected()) {
        UFunc::ShowErrorMsg(kNotConnected);
        return;
    }
    const QString type = CurrentString(QStringLiteral("OBJECT_TYPE"));
    const QString owner = CurrentString(QStringLiteral("OBJECT_OWNER"));
    const QString name = CurrentString(QStringLiteral("OBJECT_NAME"));
    TObjectTypeIg kind = UObjectTypes::GetObjectTypeFromText(type);
    QString table;
    if ((kind == igUnknown || kind == igIndex) && type.startsWith(QLatin1String("INDEX"))) {
        table = UDM::SelectSQLCommandDM_Safe(
            QStringLiteral("select table_owner||'.'||table_name from sys.all_indexes where owner = :o and index_name = :n"),
            {QStringLiteral("o"), QStringLiteral("n")}, {owner, name});
        if (table.isEmpty())
            UFunc::ShowError(QStringLiteral("Table for index ")
                             + UObjectsOperations::GetFullVariantObjName(owner, name, QString())
                             + QStringLiteral(" not found"));
        kind = igIndex;
    }
    UObjectsOperations::GlobOpenObjectEditor(kind, owner, name, table, QString(), false);
}

void TFrameExpPlan::epQuerydata1Click()
{
    UObjectsOperations::QueryObject(UObjectTypes::GetObjectTypeFromText(CurrentString(QStringLiteral("OBJECT_TYPE"))),
                                    CurrentString(QStringLiteral("OBJECT_OWNER")),
                                    CurrentString(QStringLiteral("OBJECT_NAME")), false, QString(), QString());
}

void TFrameExpPlan::RunObjectStatement(bool Rebuild)
{
    const QString type = CurrentString(QStringLiteral("OBJECT_TYPE"));
    const QString word = UFunc::AnsiInitCapsCase(type.startsWith(QLatin1String("INDEX")) ? QStringLiteral("INDEX") : type);
    const QString object = word + u' ' + UFunc::GetEngName(CurrentString(QStringLiteral("OBJECT_OWNER"))) + u'.'
                           + UFunc::GetEngName(CurrentString(QStringLiteral("OBJECT_NAME")));
    const vcl::TCursor was = vcl::ScreenCursor();
    vcl::SetScreenCursor(vcl::crSQLWait);
    const auto restore = qScopeGuard([was] { vcl::SetScreenCursor(was); });
    QCoreApplication::processEvents();
    try {
        // On the main session: the window's session stays the user's.
        UDM::ExecuteSQLCommandDM(Rebuild ? QStringLiteral("alter ") + object + QStringLiteral(" rebuild")
                                         : QStringLiteral("analyze ") + object + QStringLiteral(" compute statistics"));
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        UFunc::ShowError(e.Message());
    }
    if (SetStatusBarStatus) SetStatusBarStatus(object + (Rebuild ? QStringLiteral(" rebuilded") : QStringLiteral(" analyzed")));
}

void TFrameExpPlan::epAnalyze1Click() { RunObjectStatement(false); }

void TFrameExpPlan::epRebuild1Click() { RunObjectStatement(true); }

void TFrameExpPlan::epAnalyzeAdvanced1Click()
{
    const QString type = CurrentString(QStringLiteral("OBJECT_TYPE"));
    const QString word = type.startsWith(QLatin1String("INDEX")) ? QStringLiteral("INDEX") : type;
    UObjectsOperations::ShowFrmAnalyzeAdvanced(word, CurrentString(QStringLiteral("OBJECT_OWNER")),
                                               CurrentString(QStringLiteral("OBJECT_NAME")));
}

void TFrameExpPlan::epCopySelected1Click() { DBGridExpl_plan->CopyToClipboard(); }

void TFrameExpPlan::epCopyAll1Click()
{
    DBGridExpl_plan->Selection().SelectAll();
    DBGridExpl_plan->CopyToClipboard();
    DBGridExpl_plan->Selection().Clear();
}

QStringList TFrameExpPlan::PlanExportLines()
{
    QStringList lines{QStringLiteral("[SRC PLSQL]"), pSMSQLWin ? pSMSQLWin->Text().trimmed() : QString(),
                      QStringLiteral("[/SRC]"), QStringLiteral("[CSV]")};
    std::vector<grid::TColumnEh*> columns;
    for (const auto& c : DBGridExpl_plan->Columns())
        if (c->Visible()) columns.push_back(c.get());
    QStringList header;
    for (grid::TColumnEh* c : columns) header << c->Title().Caption();
    lines << header.join(u',');
    // Row by row in the view's (tree) order, the current record left where it is.
    db::TMemTableEh* mt = MT_Expl_plan;
    const int count = mt->ViewRowCount();
    for (int r = 0; r < count; ++r) {
        QStringList values;
        for (grid::TColumnEh* c : columns) {
            QString text = c->Field() ? mt->RowText(r, c->Field(), true) : QString();
            if (text == QLatin1String("TABLE ACCESS FULL")) text = QStringLiteral("[color=red]TABLE ACCESS FULL[/color]");
            else text.replace(u',', QLatin1String(" - "));
            values << text;
        }
        lines << QStringLiteral("--").repeated(qMax(0, PlanRowLevel(r) - 1)) + values.join(u',');
    }
    lines << QStringLiteral("[/CSV]");
    return lines;
}

void TFrameExpPlan::epCSVExport1Click()
{
    if (!PlanShown()) UFunc::ShowError(QStringLiteral("Dataset is empty."));
    QString text;
    for (const QString& line : PlanExportLines()) text += line + QStringLiteral("\r\n");
    QGuiApplication::clipboard()->setText(text);
}

void TFrameExpPlan::epPreferences1Click() { SBExpPlanGridPref->click(); }

void TFrameExpPlan::SBExpPlanGridPrefClick()
{
    if (!UFrmVisibleColumns::ShowSelectVisibleColumnsDlg(DBGridExpl_plan)) return;
    TMainWindow* main = UMainWindow::Get();
    if (!main || main->IniPropStorageEh.IniFileName.isEmpty()) return;
    rtl::TIniFile ini(main->IniPropStorageEh.IniFileName);
    DBGridExpl_plan->SaveColumnsLayoutIni(ini, GridLayoutSection());
    ini.UpdateFile();
}

void TFrameExpPlan::PredicateEditButtonClick(const QString& FieldName)
{
    QString text = CurrentString(FieldName);
    if (!text.isEmpty()) UFrmTextEditor::ShowTextEditor(text, 500, true);
}
