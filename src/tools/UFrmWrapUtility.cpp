#include "tools/UFrmWrapUtility.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMimeData>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <cstring>

#include "core/UConsoleOutput.h"
#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_UIRoutines.h"
#include "core/UMainWindow.h"
#include "core/UPreferenceAppliers.h"
#include "platform/dac/OraScript.h"
#include "platform/dac/OraSession.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace {

const QString kErrorMarker = QStringLiteral("PL/SQL Wrapper error:");

bool IsBlank(const QString& text)
{
    for (QChar c : text)
        if (!c.isSpace()) return false;
    return true;
}

// The stored units whose DDL the wrap program takes.
bool IsWrappableKind(TObjectTypeIg kind)
{
    switch (kind) {
    case igFunction: case igPackage: case igPackage_Header: case igPackage_Body: case igProcedure:
    case igTrigger: case igType: case igType_Body:
        return true;
    default:
        return false;
    }
}

QWidget* Header(QWidget* parent, const char* name, const QString& caption)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, QColor(0xA7, 0xA7, 0xAB));   // the colour 11249575
    pal.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(pal);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

TFrmWrapUtility::TFrmWrapUtility(QWidget* owner) : TFrmMDIChildWithScript(owner)
{
    setObjectName(QStringLiteral("FrmWrapUtility"));
    setWindowTitle(QStringLiteral("Wrap Utility"));
    resize(900, 560);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    main->addWidget(Splitter1, 1);

    const auto tool = [this](QToolBar* bar, const char* name, const QString& caption, auto click) {
        QAction* a = bar->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(caption);
        connect(a, &QAction::triggered, this, [this, click] { vcl::RunHandled(this, [this, click] { click(); }); });
        return a;
    };

    PanelOriginal = new QWidget(Splitter1);
    PanelOriginal->setObjectName(QStringLiteral("PanelOriginal"));
    auto* left = new QVBoxLayout(PanelOriginal);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(Header(PanelOriginal, "PanelOriginalHeader", QStringLiteral("  Input Text")));
    ToolBar1 = new QToolBar(PanelOriginal);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    left->addWidget(ToolBar1);
    SynMemoOriginal = new editor::TSyntaxMemo(PanelOriginal);
    SynMemoOriginal->setObjectName(QStringLiteral("SynMemoOriginal"));
    left->addWidget(SynMemoOriginal, 1);

    PanelWrap = new QWidget(Splitter1);
    PanelWrap->setObjectName(QStringLiteral("PanelWrap"));
    auto* right = new QVBoxLayout(PanelWrap);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(Header(PanelWrap, "PanelWrapHeader", QStringLiteral("  Wrapped Text")));
    ToolBar2 = new QToolBar(PanelWrap);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setToolButtonStyle(Qt::ToolButtonTextOnly);
    right->addWidget(ToolBar2);
    SynMemoWrap = new editor::TSyntaxMemo(PanelWrap);
    SynMemoWrap->setObjectName(QStringLiteral("SynMemoWrap"));
    right->addWidget(SynMemoWrap, 1);
    Splitter1->addWidget(PanelOriginal);
    Splitter1->addWidget(PanelWrap);

    tbClearAll = tool(ToolBar1, "tbClearAll", QStringLiteral("Clear all"), [this] {
        SynMemoOriginal->clear();
        SynMemoWrap->clear();
    });
    tbClearForInputText = tool(ToolBar1, "tbClearForInputText", QStringLiteral("Clear"), [this] { SynMemoOriginal->clear(); });
    tbOpenForInputText = tool(ToolBar1, "tbOpenForInputText", QStringLiteral("Open file"), [this] { OpenFile(SynMemoOriginal); });
    tbSaveForInputText = tool(ToolBar1, "tbSaveForInputText", QStringLiteral("Save file"), [this] { SaveFile(SynMemoOriginal); });
    tbPasteForInputText = tool(ToolBar1, "tbPasteForInputText", QStringLiteral("Paste from clipboard"), [this] { SynMemoOriginal->paste(); });
    tbCopyForInputText = tool(ToolBar1, "tbCopyForInputText", QStringLiteral("Copy to clipboard"), [this] { CopyToClipboard(SynMemoOriginal); });
    tbExecuteForInputText = tool(ToolBar1, "tbExecuteForInputText", QStringLiteral("Execute"), [this] { tbExecuteForInputTextClick(); });
    tbWrap = tool(ToolBar1, "tbWrap", QStringLiteral("Wrap code"), [this] { tbWrapClick(); });
    tbClearForWrapText = tool(ToolBar2, "tbClearForWrapText", QStringLiteral("Clear"), [this] { SynMemoWrap->clear(); });
    tbOpenForWrapText = tool(ToolBar2, "tbOpenForWrapText", QStringLiteral("Open file"), [this] { OpenFile(SynMemoWrap); });
    tbSaveForWrapText = tool(ToolBar2, "tbSaveForWrapText", QStringLiteral("Save file"), [this] { SaveFile(SynMemoWrap); });
    tbCopyForWrapText = tool(ToolBar2, "tbCopyForWrapText", QStringLiteral("Copy to clipboard"), [this] { CopyToClipboard(SynMemoWrap); });
    tbExecuteForWrapText = tool(ToolBar2, "tbExecuteForWrapText", QStringLiteral("Execute"), [this] { tbExecuteForWrapTextClick(); });

    // The status bar: the execution indicator, the caret, the status text.
    StatusBarSQLWindow = new QStatusBar(this);
    StatusBarSQLWindow->setObjectName(QStringLiteral("StatusBarSQLWindow"));
    StatusBarSQLWindow->setSizeGripEnabled(false);
    main->addWidget(StatusBarSQLWindow);
    CreateStatusbarExecutionIndicator(StatusBarSQLWindow);
    PanelCaret = new QLabel(StatusBarSQLWindow);
    PanelCaret->setObjectName(QStringLiteral("StatusPanelCaret"));
    PanelCaret->setFixedWidth(220);
    StatusBarSQLWindow->addWidget(PanelCaret);
    PanelStatus = new QLabel(StatusBarSQLWindow);
    PanelStatus->setObjectName(QStringLiteral("StatusPanelStatus"));
    PanelStatus->setMinimumWidth(50);
    PanelStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusBarSQLWindow->addWidget(PanelStatus, 1);

    // The tree's drops are the window's own (before the base sets up the editor).
    connect(SynMemoOriginal, &editor::TSyntaxMemo::DragOver, this, [this](QDragMoveEvent* e, bool& accept) {
        if (!e->mimeData() || !e->mimeData()->hasFormat(QLatin1String(UObjectsOperations::ObjectTreeDragType()))) return;
        UObjectsOperations::TObjectIdentity unit;
        accept = DraggedUnit(e->mimeData(), unit);
        if (!accept) e->ignore();
    });
    connect(SynMemoOriginal, &editor::TSyntaxMemo::DragDrop, this, [this](QDropEvent* e, bool& handled) {
        if (!e->mimeData() || !e->mimeData()->hasFormat(QLatin1String(UObjectsOperations::ObjectTreeDragType()))) return;
        handled = true;
        vcl::RunHandled(this, [this, e] {
            UObjectsOperations::TObjectIdentity unit;
            if (!DraggedUnit(e->mimeData(), unit)) return;
            SynMemoOriginal->SetText(UObjectsOperations::GetDDLForObj(unit.Kind, unit.Owner, unit.Name, unit.DBLink));
        });
    });

    FormCreate();
    SetCanAddDelComments(true);
    SetCanExecute(true);
    OraScriptMDIChild->SetSession(DM ? DM->OraSessionMain : nullptr);
    InitSynMemoEvents(SynMemoOriginal, true);
    for (editor::TSyntaxMemo* memo : {SynMemoOriginal, SynMemoWrap}) {
        SetTextPopupMenu(memo);
        if (DM) memo->SetSyntAnalyzer(DM->SyntAnalyzerPLSQL);
        memo->setTabWidth(4);
        memo->setMarginLineNumbers(0, true);
        connect(memo, &QsciScintilla::cursorPositionChanged, this, [this, memo] { ChangeSMSQLWinCaretPosition(memo); });
    }
    SetCurrentSynMemo(SynMemoOriginal);
    LoadPreferences();
}

TFrmWrapUtility::~TFrmWrapUtility() = default;

void TFrmWrapUtility::resizeEvent(QResizeEvent* e)
{
    TFrmMDIChildWithScript::resizeEvent(e);
    const int half = width() / 2;
    Splitter1->setSizes({width() - half, half});
}

editor::TSyntaxMemo* TFrmWrapUtility::GetActiveSynMemo()
{
    QWidget* f = focusWidget();
    if (f == SynMemoOriginal || f == SynMemoWrap) return static_cast<editor::TSyntaxMemo*>(f);
    return nullptr;
}

void TFrmWrapUtility::SetStatusBarStatus(const QString& text)
{
    TFrmMDIChildWithScript::SetStatusBarStatus(text);
    PanelStatus->setText(text);
    StatusBarSQLWindow->repaint();
}

QString TFrmWrapUtility::StatusText() const
{
    return PanelStatus->text();
}

void TFrmWrapUtility::LoadPreferences()
{
    TFrmMDIChildWithScript::LoadPreferences();
    UPreferences::LoadSynMemoPreferences(SynMemoOriginal);
    UPreferences::LoadSynMemoPreferences(SynMemoWrap);
}

void TFrmWrapUtility::ChangeSMSQLWinCaretPosition(editor::TSyntaxMemo* Editor)
{
    const QString text = UFunc::GetUsefulTextInfo(Editor);
    if (PanelCaret->text() != text) PanelCaret->setText(text);
    UpdateSyncEditingCount(Editor);
}

void TFrmWrapUtility::ExecuteSQL()
{
    editor::TSyntaxMemo* memo = GetActiveSynMemo();
    if (!memo) UFunc::ShowError(QStringLiteral("Please set focus to script for execute"));
    TFrmMDIChildWithScript::ExecuteSQL();
    const auto done = qScopeGuard([this] {
        SetCanBreak(false);
        SetCanExecute(true);
    });
    if (memo == SynMemoOriginal) tbExecuteForInputText->trigger();
    else tbExecuteForWrapText->trigger();
}

void TFrmWrapUtility::BreakSQL()
{
    SetCanBreak(false);
    TFrmMDIChildWithScript::BreakSQL();
    SetCanExecute(true);
}

void TFrmWrapUtility::tbExecuteForInputTextClick()
{
    ExecuteText(SynMemoOriginal, true);
}

void TFrmWrapUtility::tbExecuteForWrapTextClick()
{
    ExecuteText(SynMemoWrap, false);
}

void TFrmWrapUtility::ExecuteText(editor::TSyntaxMemo* Editor, bool Input)
{
    UDM::CheckMainSessionConn_Abort();
    const QString side = Input ? QStringLiteral("Input text") : QStringLiteral("Wrapped text");
    const QString text = Editor->Text();
    if (IsBlank(text)) UFunc::ShowError(side + QStringLiteral(" is empty"));
    SetStatusBarStatus(side + QStringLiteral(" is executing..."));
    OraScriptMDIChild->SetSession(DM->OraSessionMain);
    OraScriptMDIChild->SetSQL(text);
    try {
        OraScriptMDIChild->Execute();
    } catch (const rtl::Exception& e) {
        SetStatusBarStatus(side + QStringLiteral(" was executed with errors."));
        UFunc::ShowErrorMsg(e.Message());
        return;
    }
    SetStatusBarStatus(side + QStringLiteral(" was executed."));
}

QString TFrmWrapUtility::FindWrapProgram()
{
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("wrap"));
    if (!onPath.isEmpty()) return onPath;
    QString home = DM ? DM->OraSessionMain->HomeName() : QString();
    if (home.isEmpty() || !QDir::isAbsolutePath(home)) return QString();
    return QStandardPaths::findExecutable(QStringLiteral("wrap"), {QDir(home).filePath(QStringLiteral("bin"))});
}

void TFrmWrapUtility::tbWrapClick()
{
    SynMemoWrap->clear();
    if (IsBlank(SynMemoOriginal->Text())) UFunc::ShowError(QStringLiteral("Input text is empty"));
    const QString program = FindWrapProgram();
    if (program.isEmpty())
        UFunc::ShowError(QStringLiteral("The wrap program was not found on the search path "
                                        "(it comes with an Oracle Database home, bin/wrap)."));
    // A folder of this run's own, readable by its owner only: no other user or running copy
    // reads the source or puts a file in its place.
    QTemporaryDir folder(QDir(QDir::tempPath()).filePath(QStringLiteral("kestrin-wrap-XXXXXX")));
    if (!folder.isValid())
        UFunc::ShowError(QStringLiteral("Cannot create a temporary folder in \"%1\": %2").arg(QDir::tempPath(), folder.errorString()));
    const QString input = QDir::toNativeSeparators(folder.filePath(QStringLiteral("wrp_temp.wrp")));
    const QString output = QDir::toNativeSeparators(folder.filePath(QStringLiteral("wrp_temp.plb")));
    {
        QFile f(input);
        if (!f.open(QIODevice::WriteOnly) || f.write(SynMemoOriginal->Text().toUtf8()) < 0 || !f.flush())
            UFunc::ShowError(QStringLiteral("Cannot write file \"%1\": %2").arg(input, f.errorString()));
    }

    UConsoleOutput::TOutputLines lines;
    int exitCode = 0;
    unsigned startError = 0;
    tbWrap->setEnabled(false);
    {
        const auto enable = qScopeGuard([this] { tbWrap->setEnabled(true); });
        const QString command = QStringLiteral("\"%1\" iname=\"%2\" oname=\"%3\"").arg(program, input, output);
        startError = UConsoleOutput::RunCMD(command, &lines, folder.path(), &exitCode, {QStringLiteral("NLS_LANG=.AL32UTF8")});
    }
    if (startError != 0)
        UFunc::ShowError(QStringLiteral("The wrap program \"%1\" could not be started: %2")
                             .arg(program, QString::fromLocal8Bit(strerror(int(startError)))));
    const QString said = lines.Lines().join(u'\n');
    if (said.contains(QStringLiteral(" to ") + output)) {
        QFile f(output);
        if (!f.open(QIODevice::ReadOnly))
            UFunc::ShowError(QStringLiteral("Cannot open file \"%1\": %2").arg(output, f.errorString()));
        SynMemoWrap->SetText(rtl::DecodeText(f.readAll()));
        return;
    }
    const qsizetype marker = said.indexOf(kErrorMarker);
    if (marker >= 0) {
        UFunc::ShowErrorMsg(said.mid(marker).trimmed());
        return;
    }
    UFunc::ShowErrorMsg(QStringLiteral("The wrap program ended with exit code %1 without wrapping the text.%2")
                            .arg(exitCode)
                            .arg(said.trimmed().isEmpty() ? QString() : QStringLiteral("\n") + said.trimmed()));
}

void TFrmWrapUtility::OpenFile(editor::TSyntaxMemo* Editor)
{
    vcl::TOpenDialog plain;
    vcl::TOpenDialog* d = DM_Dlg ? DM_Dlg->OpenDialog1 : &plain;
    d->Filter.clear();
    d->DefaultExt.clear();
    d->FileName.clear();
    if (!d->Execute()) return;
    Editor->LoadFromFile(d->FileName);
}

void TFrmWrapUtility::SaveFile(editor::TSyntaxMemo* Editor)
{
    vcl::TSaveDialog plain;
    vcl::TSaveDialog* d = DM_Dlg ? DM_Dlg->SaveDialog1 : &plain;
    d->Filter.clear();
    d->DefaultExt.clear();
    if (!d->Execute()) return;
    Editor->SaveToFile(d->FileName);
}

void TFrmWrapUtility::CopyToClipboard(editor::TSyntaxMemo* Editor)
{
    const QString sel = Editor->SelText();
    QGuiApplication::clipboard()->setText(sel.isEmpty() ? Editor->Text() : sel);
}

bool TFrmWrapUtility::DraggedUnit(const QMimeData* Data, UObjectsOperations::TObjectIdentity& Unit)
{
    if (!UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::DraggedObjects)) return false;
    for (const UObjectsOperations::TObjectIdentity& o : UObjectsOperations::Routes().DraggedObjects(Data))
        if (IsWrappableKind(o.Kind)) {
            Unit = o;
            return true;
        }
    return false;
}

namespace UFrmWrapUtility {

TFrmWrapUtility* NewWrapUtilityWindow()
{
    auto* w = new TFrmWrapUtility(UMainWindow::Form());
    w->show();
    return w;
}

} // namespace UFrmWrapUtility
