#include "core/UPreferenceAppliers.h"

#include <QRegularExpression>
#include <QTreeView>

#include "core/UDM.h"
#include "core/UFunc_OraHelpers.h"
#include "core/UPreferences.h"
#include "platform/dac/OraAccess.h"
#include "platform/editor/SyntAnalyzer.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBVertGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Graphics.h"

namespace UPreferences {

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

void UpdateNLSParams()
{
    TPreferences& p = Prefs();
    QString d = NLSDateMaskToDisplayFormat(p.Get(Pref::NLSDateUserValue));
    QString t = NLSTimeMaskToDisplayFormat(p.Get(Pref::NLSTimeUserValue));
    // An empty mask shows dates as the system does rather than blanking them.
    if (d.trimmed().isEmpty()) d = p.OriginalShortDateFormat;
    if (t.trimmed().isEmpty()) t = p.OriginalLongTimeFormat;
    p.GlobalDateDisplayFormat = d;
    p.GlobalTimeDisplayFormat = t;
    p.GlobalDateTimeDisplayFormat = d.isEmpty() ? QString() : d + u' ' + t;
    rtl::FormatSettings().ShortDateFormat = d;
    rtl::FormatSettings().LongTimeFormat = t;
}

QString ServerDateFormat()
{
    UDM::CheckMainSessionConn_Abort();
    dac::TOraQuery* q = DM->OraQuery1;
    q->Close();
    q->SetSQL(QStringLiteral("select value from v$nls_parameters where parameter='NLS_DATE_FORMAT'"));
    TOraDataSetHelper::OpenSafe(q);
    QString format = q->Eof() ? QString() : q->Fields().Fields(0)->AsString();
    format.replace(QLatin1Char('R'), QLatin1Char('Y'));
    q->Close();
    return format;
}

QString EndDMLChar()
{
    return Prefs().Get(Pref::CBSeparatorCharacterForDMLStatements) == 1 ? QStringLiteral("\r\n/") : QStringLiteral(";");
}

QString EndDDLChar()
{
    return Prefs().Get(Pref::CBSeparatorCharacterForDDLStatements) == 1 ? QStringLiteral("\r\n/") : QStringLiteral(";");
}

namespace {

// The highlighted formats of the analyzer and the keys that set them.
struct TStyleKeys {
    int Format;
    Pref::TKey<bool> Enabled, Bold, Italic;
    Pref::TKey<vcl::TColor> Text, Bkg;
};
const TStyleKeys kHighlightedStyles[] = {
    {1, Pref::CBEditorSHKeywords, Pref::CBEditorSHBoldKeywords, Pref::CBEditorSHItalicKeywords,
     Pref::PanelColorUISHTextKeywords, Pref::PanelColorUISHBkgKeywords},
    {2, Pref::CBEditorSHDatatypes, Pref::CBEditorSHBoldDatatypes, Pref::CBEditorSHItalicDatatypes,
     Pref::PanelColorUISHTextDatatypes, Pref::PanelColorUISHBkgDatatypes},
    {4, Pref::CBEditorSHStrings, Pref::CBEditorSHBoldStrings, Pref::CBEditorSHItalicStrings,
     Pref::PanelColorUISHTextStrings, Pref::PanelColorUISHBkgStrings},
    {5, Pref::CBEditorSHComments, Pref::CBEditorSHBoldComments, Pref::CBEditorSHItalicComments,
     Pref::PanelColorUISHTextComments, Pref::PanelColorUISHBkgComments},
    {6, Pref::CBEditorSHSymbols, Pref::CBEditorSHBoldSymbols, Pref::CBEditorSHItalicSymbols,
     Pref::PanelColorUISHTextSymbols, Pref::PanelColorUISHBkgSymbols},
    {7, Pref::CBEditorSHNumbers, Pref::CBEditorSHBoldNumbers, Pref::CBEditorSHItalicNumbers,
     Pref::PanelColorUISHTextNumbers, Pref::PanelColorUISHBkgNumbers},
};

TGridStyle StoredGridStyle()
{
    return GridStyle(Prefs().Get(Pref::RBGridFlatStyle), Prefs().Get(Pref::RBGrid3DStyle));
}

} // namespace

void LoadSynAnalyzerPreferences()
{
    if (!DM) return;
    const TPreferences& p = Prefs();
    editor::TSyntAnalyzer* a = DM->SyntAnalyzerPLSQL;
    const int keywordCase = p.Get(Pref::CBEditorKeywordCase);
    if (keywordCase >= -1 && keywordCase <= 4) {
        const editor::TChangeCase mode = keywordCase <= 0 ? editor::TChangeCase::None : editor::TChangeCase(keywordCase);
        a->Formats[1].ChangeCase = mode;
        a->Formats[2].ChangeCase = mode;
    }
    // Plain text and identifiers take the editor's font colour.
    a->Formats[0].FontColor = p.Get(Pref::PanelEditorFontColor);
    a->Formats[3].FontColor = p.Get(Pref::PanelEditorFontColor);
    const bool highlight = p.Get(Pref::CBEditorSHEnabled);
    const bool withBackground = p.Get(Pref::CBWordsWithBackground);
    // A background like the editor's own is no background of the word's.
    const QColor editorBackground = vcl::ColorToQColor(p.Get(Pref::PanelEditorBackgroundColor));
    for (const TStyleKeys& s : kHighlightedStyles) {
        editor::TSyntFormat& f = a->Formats[s.Format];
        f.Enabled = highlight && p.Get(s.Enabled);
        f.FontColor = p.Get(s.Text);
        const vcl::TColor bg = p.Get(s.Bkg);
        f.BgColor = withBackground && vcl::ColorToQColor(bg) != editorBackground ? bg : vcl::clNone;
        f.Bold = p.Get(s.Bold);
        f.Italic = p.Get(s.Italic);
    }

    const bool regions = p.Get(Pref::CBEditorUseUserRegions);
    for (const char* rule : {"User_Region", "User_Region end"})
        if (editor::TSyntBlockRule* r = a->BlockRuleByName(QString::fromLatin1(rule))) r->Enabled = regions;

    if (editor::TSyntBlockRule* sep = UDM::rGlobFuncSepr) {
        sep->Enabled = highlight && p.Get(Pref::CBEditorSHFunctionSeparator);
        const vcl::TColor pen = p.Get(Pref::PanelColorUISHBkgFunctionSeparator);
        sep->Pen.Color = vcl::ColorToQColor(pen) == editorBackground ? vcl::clNone : pen;
        sep->Pen.Width = p.Get(Pref::SESHFunctionSeparatorWidth);
        const int style = p.Get(Pref::CBSHFunctionSeparatorStyle);
        sep->Pen.Style = style >= 1 && style <= 4 ? editor::TPenStyle(style) : editor::TPenStyle::Solid;
    }

    const bool staples = highlight && p.Get(Pref::CBEditorSHMulticoloredBlocksStaples);
    const int stapleWidth = p.Get(Pref::SESHMulticoloredBlocksStaples);
    const std::pair<editor::TSyntBlockRule*, Pref::TKey<bool>> blocks[] = {
        {UDM::rGlobIf, Pref::CBUISHLC_IF}, {UDM::rGlobLoop, Pref::CBUISHLC_LOOP}, {UDM::rGlobCursor, Pref::CBUISHLC_Cursor}};
    for (const auto& [rule, key] : blocks) {
        if (!rule) continue;
        rule->DrawStaple = staples && p.Get(key);
        rule->UseCustomPen = rule->DrawStaple;
        rule->Pen.Width = stapleWidth;
    }
    a->Changed();
}

TGridStyle GridStyle(bool flat, bool solid3D)
{
    return {flat, solid3D, flat || solid3D};
}

void ApplyGridStyle(grid::TDBGridEh* Grid, const TGridStyle& style, grid::TDBGridEhOptions add)
{
    Grid->SetCtl3D(style.Ctl3D);
    Grid->SetFlat(style.Flat);
    grid::TDBGridEhOptions o = Grid->OptionsEh() | add;
    if (style.Fixed3D) o |= grid::dghFixed3D;
    else o &= ~grid::dghFixed3D;
    Grid->SetOptionsEh(o);
}

void LoadGridPreferences(grid::TDBGridEh* Grid)
{
    const TPreferences& p = Prefs();
    Grid->setFont(vcl::FontToQFont(p.Font(pfDBGridDemo)));
    Grid->SetTitleFont(vcl::FontToQFont(p.Font(pfDBGridDemoTitle)));
    Grid->SetColor(vcl::ColorToQColor(p.Get(Pref::PanelGridBackgroundColor)));
    ApplyGridStyle(Grid, StoredGridStyle(), grid::dghDblClickOptimizeColWidth);
}

void LoadVertGridPreferences(grid::TDBVertGridEh* Grid)
{
    const TPreferences& p = Prefs();
    const TGridStyle style = StoredGridStyle();
    Grid->setFont(vcl::FontToQFont(p.Font(pfDBGridDemo)));
    Grid->SetLabelColFont(vcl::FontToQFont(p.Font(pfDBGridDemoTitle)));
    Grid->SetColor(vcl::ColorToQColor(p.Get(Pref::PanelGridBackgroundColor)));
    Grid->SetCtl3D(style.Ctl3D);
    // Both the "Flat" and the "3D" styles give a flat record view; only "Solid" a framed one.
    Grid->SetFlat(style.Flat || style.Fixed3D);
}

void LoadSynMemoPreferences(editor::TSyntaxMemo* SynMemo)
{
    const TPreferences& p = Prefs();
    SynMemo->SetFont(vcl::FontToQFont(p.Font(pfSynMemoDemo)));
    SynMemo->setColor(vcl::ColorToQColor(p.Get(Pref::PanelEditorFontColor)));
    SynMemo->setPaper(vcl::ColorToQColor(p.Get(Pref::PanelEditorBackgroundColor)));
    const int tabMode = p.Get(Pref::CBEditorTabMode);
    SynMemo->SetTabMovesFocus(tabMode == 3);
    SynMemo->setIndentationsUseTabs(tabMode == 1);
    SynMemo->setTabIndents(tabMode != 0 && tabMode != 1);   // smart tabs indent to the block
    SynMemo->setTabWidth(std::max(1, p.Get(Pref::SEEditorTabsChars)));
    SynMemo->setAutoIndent(p.Get(Pref::CBEditorIndent) != 1);
    SynMemo->setIndentationWidth(std::max(1, p.Get(Pref::SEEditorIndentChars)));
    const bool special = p.Get(Pref::CBEditorShowSpecialCharactersByDefault);
    SynMemo->setWhitespaceVisibility(special ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
    SynMemo->setEolVisibility(special);
    SynMemo->setWrapMode(p.Get(Pref::CBEditorWrapLines) ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
    SynMemo->setMarginsBackgroundColor(vcl::ColorToQColor(0x00F0F0F0));
    for (int m = 1; m < SynMemo->margins(); ++m) SynMemo->setMarginBackgroundColor(m, vcl::ColorToQColor(0x00F4F4F4));
}

void LoadTreeViewPreferences(QTreeView* TreeView)
{
    TreeView->setAutoFillBackground(true);
    TreeView->setFont(vcl::FontToQFont(Prefs().Font(pfTreeViewDemo)));
    QPalette pal = TreeView->palette();
    pal.setColor(QPalette::Base, vcl::ColorToQColor(Prefs().Get(Pref::PanelBrowserBackgroundColor)));
    TreeView->setPalette(pal);
    TreeView->viewport()->update();
}

} // namespace UPreferences
