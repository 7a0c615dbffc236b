// What Apply does: the date and time display formats, and the appliers that
// copy the look chosen in the preferences onto the grids, editors and trees of
// the other windows.

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTreeView>
#include <QTreeWidget>

#include "browser/UFrmObjects.h"
#include "core/UDM.h"
#include "core/UFrmConnections.h"
#include "framework/UFrmMDIChild.h"
#include "platform/editor/SyntAnalyzer.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBVertGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Graphics.h"
#include "shell/UFrmMain.h"
#include "shell/UFrmPreferences.h"
#include "shell/UMainToolbar.h"

namespace UFrmPreferences {

QString NLSDateMaskToDisplayFormat(const QString& mask)
{
    QString d = mask;
    d.replace(QStringLiteral("MONTH"), QStringLiteral("mmmm"), Qt::CaseInsensitive);
    d.replace(QRegularExpression(QStringLiteral("MON(?!TH)"), QRegularExpression::CaseInsensitiveOption), QStringLiteral("mmm"));
    return d;
}

QString NLSTimeMaskToDisplayFormat(const QString& mask)
{
    QString t = mask;
    t.replace(QStringLiteral("MI"), QStringLiteral("NN"), Qt::CaseInsensitive);
    t.replace(QStringLiteral("HH24"), QStringLiteral("HH"), Qt::CaseInsensitive);
    t.replace(QStringLiteral("HH12"), QStringLiteral("HH"), Qt::CaseInsensitive);
    // A lone M is minutes too; the M of AM and PM stays.
    t.replace(QRegularExpression(QStringLiteral("(?<![AP])M"), QRegularExpression::CaseInsensitiveOption), QStringLiteral("N"));
    return t.toUpper();
}

QString EndDMLChar()
{
    const bool slash = FrmPreferences && FrmPreferences->Value(QStringLiteral("CBSeparatorCharacterForDMLStatements")) == 1;
    return slash ? QStringLiteral("\r\n/") : QStringLiteral(";");
}

QString EndDDLChar()
{
    const bool slash = FrmPreferences && FrmPreferences->Value(QStringLiteral("CBSeparatorCharacterForDDLStatements")) == 1;
    return slash ? QStringLiteral("\r\n/") : QStringLiteral(";");
}

void LoadAppStyle() {}
void ApplyAppStyle() {}

} // namespace UFrmPreferences

void TFrmPreferences::UpdateNLSParams()
{
    QString d = UFrmPreferences::NLSDateMaskToDisplayFormat(ENLSDate->text());
    QString t = UFrmPreferences::NLSTimeMaskToDisplayFormat(ENLSTime->text());
    // An empty mask shows dates as the system does rather than blanking them.
    if (d.trimmed().isEmpty()) d = OriginalShortDateFormat;
    if (t.trimmed().isEmpty()) t = OriginalLongTimeFormat;
    GlobalDateDisplayFormat = d;
    GlobalTimeDisplayFormat = t;
    GlobalDateTimeDisplayFormat = d.isEmpty() ? QString() : d + u' ' + t;
    rtl::FormatSettings().ShortDateFormat = d;
    rtl::FormatSettings().LongTimeFormat = t;
}

void TFrmPreferences::RBNLSDateUserDefClick()
{
    ENLSDate->setEnabled(true);
    ENLSDate->setText(QString(rtl::FormatSettings().ShortDateFormat).replace(u'/', rtl::FormatSettings().DateSeparator));
}

void TFrmPreferences::RBNLSDateWindowsFormatClick()
{
    ENLSDate->setText(QString(OriginalShortDateFormat).replace(u'/', rtl::FormatSettings().DateSeparator));
    ENLSDate->setEnabled(false);
}

void TFrmPreferences::RBNLSTimeUserDefClick()
{
    ENLSTime->setEnabled(true);
}

void TFrmPreferences::RBNLSTimeWindowsFormatClick()
{
    ENLSTime->setText(OriginalLongTimeFormat);
    ENLSTime->setEnabled(false);
}

void TFrmPreferences::ApplyPreferences()
{
    UpdateNLSParams();
    if (FrmObjects) FrmObjects->LoadPreferences();
    if (FrmConnections) FrmConnections->LoadPreferences();
    LoadSynAnalyzerPreferences();
    if (DM) UDM::UpdateSessionNLSOptions(DM->OraSessionMain);
    if (FrmMain) {
        for (TFrmMDIChild* child : FrmMain->MDIChildren()) {
            child->LoadPreferences();
            if (child->OraSession1) UDM::UpdateSessionNLSOptions(child->OraSession1);
        }
    }
    if (bToolbarButtonsListChanged) {
        UMainToolbar::SaveToolbarSelectedButtons();
        bToolbarButtonsListChanged = false;
    }
    if (FrmMain) FrmMain->LoadPreferences();
}

namespace {

// The highlighted formats of the analyzer and the controls that set them.
struct TStyleControls { int Format; const char* Suffix; };
const TStyleControls kHighlightedStyles[] = {
    {1, "Keywords"}, {2, "Datatypes"}, {4, "Strings"}, {5, "Comments"}, {6, "Symbols"}, {7, "Numbers"},
};

} // namespace

void TFrmPreferences::LoadSynAnalyzerPreferences()
{
    if (!DM) return;
    editor::TSyntAnalyzer* a = DM->SyntAnalyzerPLSQL;
    const int keywordCase = Value(QStringLiteral("CBEditorKeywordCase"));
    if (keywordCase >= -1 && keywordCase <= 4) {
        const editor::TChangeCase mode = keywordCase <= 0 ? editor::TChangeCase::None : editor::TChangeCase(keywordCase);
        a->Formats[1].ChangeCase = mode;
        a->Formats[2].ChangeCase = mode;
    }
    const bool highlight = Checked(QStringLiteral("CBEditorSHEnabled"));
    const bool withBackground = Checked(QStringLiteral("CBWordsWithBackground"));
    // A background like the editor's own is no background of the word's.
    const QColor editorBackground = vcl::ColorToQColor(Color(QStringLiteral("PanelEditorBackgroundColor")));
    for (const TStyleControls& s : kHighlightedStyles) {
        const QString suffix = QString::fromLatin1(s.Suffix);
        editor::TSyntFormat& f = a->Formats[s.Format];
        f.Enabled = highlight && Checked(QStringLiteral("CBEditorSH") + suffix);
        f.FontColor = Color(QStringLiteral("PanelColorUISHText") + suffix);
        const vcl::TColor bg = Color(QStringLiteral("PanelColorUISHBkg") + suffix);
        f.BgColor = withBackground && vcl::ColorToQColor(bg) != editorBackground ? bg : vcl::clNone;
        f.Bold = Checked(QStringLiteral("CBEditorSHBold") + suffix);
        f.Italic = Checked(QStringLiteral("CBEditorSHItalic") + suffix);
    }

    const bool regions = Checked(QStringLiteral("CBEditorUseUserRegions"));
    for (const char* rule : {"User_Region", "User_Region end"})
        if (editor::TSyntBlockRule* r = a->BlockRuleByName(QString::fromLatin1(rule))) r->Enabled = regions;

    if (editor::TSyntBlockRule* sep = UDM::rGlobFuncSepr) {
        sep->Enabled = highlight && Checked(QStringLiteral("CBEditorSHFunctionSeparator"));
        const vcl::TColor pen = Color(QStringLiteral("PanelColorUISHBkgFunctionSeparator"));
        sep->Pen.Color = vcl::ColorToQColor(pen) == editorBackground ? vcl::clNone : pen;
        sep->Pen.Width = Value(QStringLiteral("SESHFunctionSeparatorWidth"));
        const int style = Value(QStringLiteral("CBSHFunctionSeparatorStyle"));
        sep->Pen.Style = style >= 1 && style <= 4 ? editor::TPenStyle(style) : editor::TPenStyle::Solid;
    }

    const bool staples = highlight && Checked(QStringLiteral("CBEditorSHMulticoloredBlocksStaples"));
    const int stapleWidth = Value(QStringLiteral("SESHMulticoloredBlocksStaples"));
    const std::pair<editor::TSyntBlockRule*, const char*> blocks[] = {
        {UDM::rGlobIf, "CBUISHLC_IF"}, {UDM::rGlobLoop, "CBUISHLC_LOOP"}, {UDM::rGlobCursor, "CBUISHLC_Cursor"}};
    for (const auto& [rule, box] : blocks) {
        if (!rule) continue;
        rule->DrawStaple = staples && Checked(QString::fromLatin1(box));
        rule->UseCustomPen = rule->DrawStaple;
        rule->Pen.Width = stapleWidth;
    }
    a->Changed();
}

namespace {

// The look of the grid style radios: flat, 3D, and whether the fixed cells are drawn raised.
struct TGridStyle { bool Flat; bool Ctl3D; bool Fixed3D; };

TGridStyle GridStyleOf(const TFrmPreferences& p)
{
    const bool flat = p.Checked(QStringLiteral("RBGridFlatStyle"));
    const bool solid3D = p.Checked(QStringLiteral("RBGrid3DStyle"));
    return {flat, solid3D, flat || solid3D};
}

grid::TDBGridEhOptions WithFixed3D(grid::TDBGridEhOptions o, bool on)
{
    if (on) o |= grid::dghFixed3D;
    else o &= ~grid::dghFixed3D;
    return o;
}

} // namespace

void TFrmPreferences::GridStyleClick()
{
    if (!DBGridDemo) return;   // made with the pages, then styled here
    const TGridStyle style = GridStyleOf(*this);
    DBGridDemo->SetFlat(style.Flat);
    DBGridDemo->SetCtl3D(style.Ctl3D);
    DBGridDemo->SetOptionsEh(WithFixed3D(DBGridDemo->OptionsEh(), style.Fixed3D));
}

void TFrmPreferences::LoadGridPreferences(grid::TDBGridEh* Grid)
{
    const TGridStyle style = GridStyleOf(*this);
    Grid->setFont(vcl::FontToQFont(Font(pfDBGridDemo)));
    Grid->SetTitleFont(vcl::FontToQFont(Font(pfDBGridDemoTitle)));
    Grid->SetColor(vcl::ColorToQColor(Color(QStringLiteral("PanelGridBackgroundColor"))));
    Grid->SetCtl3D(style.Ctl3D);
    Grid->SetFlat(style.Flat);
    Grid->SetOptionsEh(WithFixed3D(Grid->OptionsEh() | grid::dghDblClickOptimizeColWidth, style.Fixed3D));
}

void TFrmPreferences::LoadVertGridPreferences(grid::TDBVertGridEh* Grid)
{
    const TGridStyle style = GridStyleOf(*this);
    Grid->setFont(vcl::FontToQFont(Font(pfDBGridDemo)));
    Grid->SetLabelColFont(vcl::FontToQFont(Font(pfDBGridDemoTitle)));
    Grid->SetColor(vcl::ColorToQColor(Color(QStringLiteral("PanelGridBackgroundColor"))));
    Grid->SetCtl3D(style.Ctl3D);
    // Both the "Flat" and the "3D" styles give a flat record view; only "Solid" a framed one.
    Grid->SetFlat(style.Flat || style.Fixed3D);
}

void TFrmPreferences::LoadSynMemoPreferences(editor::TSyntaxMemo* SynMemo)
{
    SynMemo->SetFont(vcl::FontToQFont(Font(pfSynMemoDemo)));
    SynMemo->setColor(vcl::ColorToQColor(Color(QStringLiteral("PanelEditorFontColor"))));
    SynMemo->setPaper(vcl::ColorToQColor(Color(QStringLiteral("PanelEditorBackgroundColor"))));
    const int tabMode = Value(QStringLiteral("CBEditorTabMode"));
    SynMemo->SetTabMovesFocus(tabMode == 3);
    SynMemo->setIndentationsUseTabs(tabMode == 1);
    SynMemo->setTabIndents(tabMode != 0 && tabMode != 1);   // smart tabs indent to the block
    SynMemo->setTabWidth(std::max(1, Value(QStringLiteral("SEEditorTabsChars"))));
    SynMemo->setAutoIndent(Value(QStringLiteral("CBEditorIndent")) != 1);
    SynMemo->setIndentationWidth(std::max(1, Value(QStringLiteral("SEEditorIndentChars"))));
    const bool special = Checked(QStringLiteral("CBEditorShowSpecialCharactersByDefault"));
    SynMemo->setWhitespaceVisibility(special ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
    SynMemo->setEolVisibility(special);
    SynMemo->setWrapMode(Checked(QStringLiteral("CBEditorWrapLines")) ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
    SynMemo->setMarginsBackgroundColor(vcl::ColorToQColor(0x00F0F0F0));
    for (int m = 1; m < SynMemo->margins(); ++m) SynMemo->setMarginBackgroundColor(m, vcl::ColorToQColor(0x00F4F4F4));
}

void TFrmPreferences::LoadTreeViewPreferences(QTreeView* TreeView)
{
    TreeView->setAutoFillBackground(true);
    TreeView->setFont(vcl::FontToQFont(Font(pfTreeViewDemo)));
    QPalette pal = TreeView->palette();
    pal.setColor(QPalette::Base, vcl::ColorToQColor(Color(QStringLiteral("PanelBrowserBackgroundColor"))));
    TreeView->setPalette(pal);
    TreeView->viewport()->update();
}
