#include "platform/editor/SyntLexer.h"

#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "platform/editor/SyntaxMemo.h"

namespace editor {

namespace {

// Fold levels published per slice after an analysis completes.
constexpr int kFoldLinesPerSlice = 20000;
// A screen this far beyond the tokens is styled from a window lexed for it rather than by
// lexing all that lies before it.
constexpr int kFarAhead = 1 << 16;
// Bytes of plainly styled text given their own styles per slice.
constexpr int kPlainSlice = 1 << 16;
// A line of up to this many bytes is walked whole when painted; a longer one over its visible
// columns.
constexpr long kShownWhole = 4096;
// An edit's changed tokens are styled at once up to this many characters.
constexpr int kEditStyled = 1 << 14;
// Staples of at most this many blocks round the first visible line: the text's depth never
// makes a painting grow.
constexpr int kStapleReach = 256;

Qt::PenStyle QtPenStyle(TPenStyle s)
{
    switch (s) {
    case TPenStyle::Dash: return Qt::DashLine;
    case TPenStyle::Dot: return Qt::DotLine;
    case TPenStyle::DashDot: return Qt::DashDotLine;
    case TPenStyle::DashDotDot: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

QPen RulePen(const TSyntBlockRule& rule, const QColor& fallback)
{
    const QColor color = rule.Pen.Color == vcl::clNone ? fallback : vcl::ColorToQColor(rule.Pen.Color);
    return QPen(color, std::max(1, rule.Pen.Width), QtPenStyle(rule.Pen.Style));
}

int UnitsOfLead(unsigned char u, int& bytes)
{
    bytes = u < 0x80 ? 1 : u >= 0xF0 ? 4 : u >= 0xE0 ? 3 : u >= 0xC0 ? 2 : 1;
    return bytes == 4 ? 2 : 1;
}

} // namespace

TSyntLexer::TSyntLexer(TSyntAnalyzer* analyzer, TSyntaxMemo* memo)
    : QsciLexerCustom(memo), FAnalyzer(analyzer), FMemo(memo), FResults(new TSyntResults(analyzer, this)), FFoldTimer(new QTimer(this)), FPlainTimer(new QTimer(this))
{
    FFoldTimer->setSingleShot(true);
    FFoldTimer->setInterval(0);
    FPlainTimer->setSingleShot(true);
    FPlainTimer->setInterval(0);
    connect(FPlainTimer, &QTimer::timeout, this, &TSyntLexer::StylePlainSlice);
    connect(FFoldTimer, &QTimer::timeout, this, &TSyntLexer::PublishFolds);
    connect(memo, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char* text, int length, int, int, int, int, int, int) {
                Modified(position, type, text, length);
            });
    connect(memo, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        if (updated & (QsciScintillaBase::SC_UPDATE_SELECTION | QsciScintillaBase::SC_UPDATE_V_SCROLL)) UpdateIndicators();
    });
    connect(FResults, &TSyntResults::Completed, this, [this] {
        FFoldNext = 0;
        FFoldTimer->start();
        UpdateIndicators();
        FMemo->viewport()->update();
    });
    FResults->SetText(memo->Text());
    FResults->SetBackground(true);
}

TSyntLexer::~TSyntLexer() = default;

const char* TSyntLexer::language() const
{
    return "PLSQL";
}

QString TSyntLexer::description(int style) const
{
    return style >= 0 && style < FAnalyzer->Formats.size() ? FAnalyzer->Formats[style].Name : QString();
}

void TSyntLexer::ApplyFormats()
{
    const QFont base = FMemo->Font();
    const QColor paper = FMemo->paper();
    const QList<TSyntFormat>& formats = FAnalyzer->Formats;
    for (int i = 0; i < formats.size(); ++i) {
        // A format switched off looks like plain text.
        const TSyntFormat& f = formats[i].Enabled || i == 0 ? formats[i] : formats[0];
        QFont font = base;
        font.setBold(f.Bold);
        font.setItalic(f.Italic);
        setFont(font, i);
        setColor(vcl::ColorToQColor(f.FontColor), i);
        setPaper(f.BgColor == vcl::clNone ? paper : vcl::ColorToQColor(f.BgColor), i);
    }
    setDefaultFont(base);
    setDefaultPaper(paper);
    for (int i = 0; i < formats.size(); ++i) {
        // Case is shown, never written: Scintilla's style case.
        int sciCase = QsciScintillaBase::SC_CASE_MIXED;
        if (formats[i].Enabled) switch (formats[i].ChangeCase) {
            case TChangeCase::Upper: sciCase = QsciScintillaBase::SC_CASE_UPPER; break;
            case TChangeCase::Lower: sciCase = QsciScintillaBase::SC_CASE_LOWER; break;
            case TChangeCase::Title: sciCase = QsciScintillaBase::SC_CASE_CAMEL; break;
            default: break;
            }
        FMemo->SendScintilla(QsciScintillaBase::SCI_STYLESETCASE, i, long(sciCase));
    }
    // The marks of the blocks at the caret, from the editor's pool.
    auto bg = [&](int index, const QColor& fallback) {
        return index >= 0 && index < formats.size() && formats[index].BgColor != vcl::clNone ? vcl::ColorToQColor(formats[index].BgColor) : fallback;
    };
    const int current = FAnalyzer->FormatByName(QStringLiteral("Current block"));
    const int brackets = FAnalyzer->FormatByName(QStringLiteral("()"));
    FMemo->DefineUserStyle({QStringLiteral("Current block"), QsciScintilla::StraightBoxIndicator, bg(current, QColor(0xc0, 0xdc, 0xc0)), true});
    FMemo->DefineUserStyle({QStringLiteral("()"), QsciScintilla::StraightBoxIndicator, bg(brackets, QColor(0xc0, 0xdc, 0xc0)), true});
    FMemo->DefineUserStyle({FunctionRangeStyle(), QsciScintilla::FullBoxIndicator, QColor(0xe8, 0xe8, 0xd8), true});
    FMemo->SendScintilla(QsciScintillaBase::SCI_FOLDDISPLAYTEXTSETSTYLE, long(QsciScintillaBase::SC_FOLDDISPLAYTEXT_BOXED));
}

void TSyntLexer::Modified(int position, int type, const char* text, int length)
{
    using QSB = QsciScintillaBase;
    if (type & (QSB::SC_MOD_BEFOREINSERT | QSB::SC_MOD_BEFOREDELETE)) {
        FStyledBefore = long(static_cast<QSB*>(FMemo)->SendScintilla(QSB::SCI_GETENDSTYLED));
        FPlainAfter = !FPlain.empty() && FPlain.back().second > position;
    }
    if (type & (QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT)) DropPlainFrom(position);
    // Through the line index, not by counting every character of what goes: deleting 10 MB
    // would cost a walk over all of it.
    if (type & QsciScintillaBase::SC_MOD_BEFOREDELETE) FPendingDelete = FMemo->ByteToCharPos(long(position) + length) - FMemo->ByteToCharPos(position);
    if (type & QsciScintillaBase::SC_MOD_DELETETEXT) {
        FResults->ApplyEdit(FMemo->ByteToCharPos(position), FPendingDelete, QString());
        FPendingDelete = 0;
    }
    // Decoded straight into the analysis' text: a whole text set at once lands in a block with
    // room at both ends for typing, with no copy of its own on the way.
    if (type & QsciScintillaBase::SC_MOD_INSERTTEXT)
        FResults->ApplyEditUtf8(FMemo->ByteToCharPos(position), 0, QByteArrayView(text, text ? length : 0));
    if (type & (QSB::SC_MOD_INSERTTEXT | QSB::SC_MOD_DELETETEXT)) StyleEdit(position, type & QSB::SC_MOD_INSERTTEXT ? length : -length);
}

void TSyntLexer::StyleEdit(int position, int delta)
{
    using QSB = QsciScintillaBase;
    // Only within the styled text, and only a few tokens (a comment opened above the rest of the
    // text is styled as Scintilla shows it).
    const TSyntResults::TEditSpan span = FResults->LastEditSpan();
    if (!span.Kept || span.To - span.From > kEditStyled || FStyledBefore <= position) return;
    const int from = int(FMemo->CharToBytePos(span.From));
    const int to = int(FMemo->CharToBytePos(span.To));
    StyleBytes(from, to);
    if (FPlainAfter) return;
    const long length = long(FMemo->SendScintilla(QSB::SCI_GETLENGTH));
    FMemo->SendScintilla(QSB::SCI_STARTSTYLING, std::min(length, std::max(long(to), FStyledBefore + delta)), 0L);
}

void TSyntLexer::DropPlainFrom(int position)
{
    // Scintilla styles all from an edit on again: plain runs there are no more.
    while (!FPlain.empty() && FPlain.back().first >= position) FPlain.pop_back();
    if (!FPlain.empty()) FPlain.back().second = std::min(FPlain.back().second, position);
}

void TSyntLexer::SpanReplaced(int From, int To, int Removed)
{
    DropPlainFrom(From);
    const auto* bytes = reinterpret_cast<const char*>(FMemo->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, long(From), long(To - From)));
    FResults->ApplyEditUtf8(FMemo->ByteToCharPos(From), Removed, QByteArrayView(bytes, bytes ? To - From : 0));
}

void TSyntLexer::styleText(int start, int end)
{
    if (end <= start) return;
    // Scintilla asks for all the text from where styling stopped down to what it shows. A
    // screen far below (a jump to the end) gets its own styles at once; the text between
    // keeps the ones it had and gets its own when shown or when the analysis comes by.
    using QSB = QsciScintillaBase;
    const long firstShown = LineStartAt(std::max(0L, long(FMemo->SendScintilla(QSB::SCI_DOCLINEFROMVISIBLE, FMemo->SendScintilla(QSB::SCI_GETFIRSTVISIBLELINE))) - 2));
    if (firstShown - start > kFarAhead && end >= firstShown && FMemo->ByteToCharPos(firstShown) > FResults->LexedTo() + kFarAhead) {
        // Left as they are (never shown so: painting styles them first), not filled byte by byte.
        FMemo->SendScintilla(QSB::SCI_STARTSTYLING, firstShown, 0L);
        AddPlain(start, int(firstShown));
        start = int(firstShown);
        FPlainTimer->start();
    }
    StyleBytes(start, end);
}

void TSyntLexer::AddPlain(int from, int to)
{
    // Kept in order and apart: a new run joins the one it touches.
    auto it = std::lower_bound(FPlain.begin(), FPlain.end(), from, [](const std::pair<int, int>& r, int p) { return r.second < p; });
    while (it != FPlain.end() && it->first <= to) {
        from = std::min(from, it->first);
        to = std::max(to, it->second);
        it = FPlain.erase(it);
    }
    FPlain.insert(it, {from, to});
}

void TSyntLexer::StyleOver(int from, int to)
{
    // Styled out of Scintilla's order: where it thinks styling stopped stays.
    const long endStyled = long(FMemo->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED));
    std::vector<std::pair<int, int>> runs;
    for (const auto& r : FPlain)
        if (r.first < to && r.second > from) runs.push_back({std::max(r.first, from), std::min(r.second, to)});
    if (runs.empty()) return;
    for (const auto& r : runs) {
        StyleBytes(r.first, r.second);
        // Cut out of the plain runs.
        std::vector<std::pair<int, int>> kept;
        for (const auto& p : FPlain) {
            if (p.second <= r.first || p.first >= r.second) kept.push_back(p);
            else {
                if (p.first < r.first) kept.push_back({p.first, r.first});
                if (p.second > r.second) kept.push_back({r.second, p.second});
            }
        }
        FPlain.swap(kept);
    }
    FMemo->SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, endStyled, 0L);
}

void TSyntLexer::StyleShown()
{
    if (FPlain.empty()) return;
    using QSB = QsciScintillaBase;
    const long first = long(FMemo->SendScintilla(QSB::SCI_DOCLINEFROMVISIBLE, FMemo->SendScintilla(QSB::SCI_GETFIRSTVISIBLELINE)));
    const long last = long(FMemo->SendScintilla(QSB::SCI_DOCLINEFROMVISIBLE,
                                                FMemo->SendScintilla(QSB::SCI_GETFIRSTVISIBLELINE) + FMemo->SendScintilla(QSB::SCI_LINESONSCREEN) + 1));
    StyleOver(LineStartAt(first), LineStartAt(last + 1));
}

int TSyntLexer::LineStartAt(long line) const
{
    // The text's end past its last line.
    const long pos = long(FMemo->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line));
    return pos < 0 ? int(FMemo->SendScintilla(QsciScintillaBase::SCI_GETLENGTH)) : int(pos);
}

void TSyntLexer::StylePlainSlice()
{
    if (FPlain.empty()) return;
    // From the top, a piece per slice: the analysis lexes its way down with it.
    const int from = FPlain.front().first;
    const long line = long(FMemo->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, long(from + kPlainSlice)));
    StyleOver(from, std::min(FPlain.front().second, LineStartAt(line + 1)));
    if (!FPlain.empty()) FPlainTimer->start();
}

void TSyntLexer::StyleBytes(int start, int end)
{
    if (end <= start) return;
    const int charStart = FMemo->ByteToCharPos(start);
    const int charEnd = FMemo->ByteToCharPos(end);
    const bool window = charStart > FResults->LexedTo() + kFarAhead;
    if (window) FResults->LexWindow(charStart, charEnd, FWindow);
    else FResults->LexTo(charEnd);
    const int length = end - start;
    QByteArray styles(length, '\0');
    const auto* bytes = reinterpret_cast<const unsigned char*>(
        FMemo->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, long(start), long(length)));
    if (!bytes) return;
    char* out = styles.data();
    int b = 0;
    int c = charStart;
    auto advance = [&](int toChar, char style) {
        while (c < toChar && b < length) {
            if (bytes[b] < 0x80) {
                // A run of ASCII: a byte per character.
                const int stop = std::min(length, b + (toChar - c));
                int e = b;
                for (; e < stop && bytes[e] < 0x80; ++e) out[e] = style;
                c += e - b;
                b = e;
                continue;
            }
            int n;
            c += UnitsOfLead(bytes[b], n);
            for (const int stop = std::min(length, b + n); b < stop; ++b) out[b] = style;
        }
    };
    const QList<TSyntFormat>& formats = FAnalyzer->Formats;
    const int count = window ? int(FWindow.size()) : FResults->TokenCount();
    for (int k = window ? 0 : FResults->TokenAtOrAfter(charStart); k < count; ++k) {
        const TSyntToken& t = window ? FWindow[size_t(k)] : FResults->Token(k);
        if (t.Start >= charEnd) break;
        advance(t.Start, 0);
        const int f = t.Format >= 0 && t.Format < formats.size() && formats[t.Format].Enabled ? t.Format : 0;
        advance(t.End(), char(f));
    }
    advance(charEnd, 0);
    FMemo->SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, long(start), 0L);
    FMemo->SendScintilla(QsciScintillaBase::SCI_SETSTYLINGEX, long(length), styles.constData());
    if (window) FWindow = std::vector<TSyntToken>();
    if (FResults->Complete()) {
        const int first = int(FMemo->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, long(start)));
        const int last = int(FMemo->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, long(end)));
        for (int line = first; line <= last; ++line) SetLineFold(line);
    }
}

void TSyntLexer::SetLineFold(int line)
{
    int level = QsciScintillaBase::SC_FOLDLEVELBASE + std::min(FResults->FoldLevel(line), 0xFFF - QsciScintillaBase::SC_FOLDLEVELBASE);
    if (FResults->FoldHeader(line)) level |= QsciScintillaBase::SC_FOLDLEVELHEADERFLAG;
    if (int(FMemo->SendScintilla(QsciScintillaBase::SCI_GETFOLDLEVEL, long(line))) != level)
        FMemo->SendScintilla(QsciScintillaBase::SCI_SETFOLDLEVEL, long(line), long(level));
}

void TSyntLexer::PublishFolds()
{
    if (!FResults->Complete()) return;
    const int lines = std::min(FResults->LineCount(), int(FMemo->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT)));
    const int stop = std::min(lines, FFoldNext + kFoldLinesPerSlice);
    for (; FFoldNext < stop; ++FFoldNext) SetLineFold(FFoldNext);
    if (FFoldNext < lines) FFoldTimer->start();
}

QString TSyntLexer::FoldedText(int line) const
{
    if (!FResults->Complete()) return QString();
    const int k = FResults->FoldRangeAtLine(line);
    return k < 0 ? QString() : FResults->RangeFoldedText(k);
}

void TSyntLexer::UpdateIndicators()
{
    const QString styles[] = {QStringLiteral("Current block"), QStringLiteral("()"), FunctionRangeStyle()};
    for (const QString& s : styles) FMemo->ClearUserRanges(s);
    if (!FResults->Complete() || !FMemo->HasUserStyle(styles[0])) return;
    const int caret = FMemo->CaretCharPos();
    // Over the visible lines only.
    const int firstVisible = int(FMemo->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE));
    const int onScreen = int(FMemo->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    const int firstLine = int(FMemo->SendScintilla(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE, long(firstVisible)));
    const int lastLine = int(FMemo->SendScintilla(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE, long(firstVisible + onScreen + 1)));
    const int visFrom = FResults->LineStart(std::clamp(firstLine, 0, FResults->LineCount() - 1));
    const int visTo = lastLine + 1 < FResults->LineCount() ? FResults->LineStart(lastLine + 1) : int(FResults->Text().size());

    // Bounds of the innermost block of each look ("Current block", "()").
    QHash<int, std::vector<const TSyntBlockRule*>> bounds;
    std::vector<const TSyntBlockRule*> inside;
    for (const TSyntBlockRule* r : FAnalyzer->BlockRules) {
        if (!r->Enabled) continue;
        if (r->HighlightBounds && r->Format >= 0) bounds[r->Format].push_back(r);
        if (r->HighlightInside) inside.push_back(r);
    }
    for (auto it = bounds.cbegin(); it != bounds.cend(); ++it) {
        if (it.key() >= FAnalyzer->Formats.size() || !FAnalyzer->Formats[it.key()].Enabled) continue;
        int k = FResults->RangeAt(caret, it.value());
        if (k < 0 && caret > 0) k = FResults->RangeAt(caret - 1, it.value());
        if (k < 0) continue;
        const QString style = FAnalyzer->Formats[it.key()].Name;
        if (!FMemo->HasUserStyle(style)) continue;
        const TSyntRange& rg = FResults->Range(k);
        for (int t : {rg.First, rg.Last}) {
            if (t < 0) continue;
            const TSyntToken& tok = FResults->Token(t);
            if (tok.End() >= visFrom && tok.Start <= visTo) FMemo->AddUserRange(tok.Start, tok.Length, style);
        }
    }
    if (!inside.empty()) {
        const int k = FResults->RangeAt(caret, inside);
        if (k >= 0) {
            const int from = std::max(FResults->RangeStartPos(k), visFrom);
            const int to = std::min(FResults->RangeEndPos(k), visTo);
            if (to > from) FMemo->AddUserRange(from, to - from, FunctionRangeStyle());
        }
    }
}

void TSyntLexer::Paint(QPainter& painter)
{
    if (!FResults->Complete()) return;
    const int firstVisible = int(FMemo->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE));
    const int onScreen = int(FMemo->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    const int firstLine = int(FMemo->SendScintilla(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE, long(firstVisible)));
    const int lastLine = int(FMemo->SendScintilla(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE, long(firstVisible + onScreen + 1)));
    if (FResults->LineCount() == 0) return;
    const int visFrom = FResults->LineStart(std::clamp(firstLine, 0, FResults->LineCount() - 1));
    const int lineHeight = int(FMemo->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0L));
    const int width = FMemo->viewport()->width();
    auto lineTop = [&](int line) {
        const long pos = FMemo->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, long(line));
        return int(FMemo->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0L, pos));
    };
    auto visible = [&](int line) { return FMemo->SendScintilla(QsciScintillaBase::SCI_GETLINEVISIBLE, long(line)) != 0; };

    // The characters each visible line shows: a long line is walked over its visible columns
    // only, so a painting costs what it shows.
    // The caret's line is asked where its columns are (Scintilla keeps its layout); another long
    // line is taken from the first column's byte at a tab's width a character at most to the
    // last column's at a column a character.
    using QSB = QsciScintillaBase;
    const bool wraps = FMemo->SendScintilla(QSB::SCI_GETWRAPMODE) != QSB::SC_WRAP_NONE;
    const long caretLine = FMemo->SendScintilla(QSB::SCI_LINEFROMPOSITION, FMemo->SendScintilla(QSB::SCI_GETCURRENTPOS));
    const long xOffset = FMemo->SendScintilla(QSB::SCI_GETXOFFSET);
    const long column = std::max(1L, long(FMemo->SendScintilla(QSB::SCI_TEXTWIDTH, long(QSB::STYLE_DEFAULT), "M")));
    const long tab = std::max(2L, long(FMemo->SendScintilla(QSB::SCI_GETTABWIDTH)));
    std::vector<std::pair<int, int>> shown;   // tokens [first, past) per visible line
    for (int line = std::max(0, firstLine); line <= lastLine && line < FResults->LineCount(); ++line) {
        if (!visible(line)) continue;
        const long start = FMemo->SendScintilla(QSB::SCI_POSITIONFROMLINE, long(line));
        long from = start;
        long to = FMemo->SendScintilla(QSB::SCI_GETLINEENDPOSITION, long(line));
        if (!wraps && to - from > kShownWhole) {
            if (line == caretLine) {
                const long y = FMemo->SendScintilla(QSB::SCI_POINTYFROMPOSITION, 0L, start);
                from = std::max(from, long(FMemo->SendScintilla(QSB::SCI_POSITIONFROMPOINT, 0L, y)));
                to = std::min(to, long(FMemo->SendScintilla(QSB::SCI_POSITIONFROMPOINT, long(width), y)) + 1);
            } else {
                from = std::min(to, start + xOffset / column / tab);
                to = std::min(to, start + ((xOffset + width) / column + 1) * 4);   // UTF-8: four bytes at most
            }
        }
        shown.emplace_back(FResults->TokenAtOrAfter(FMemo->ByteToCharPos(from)), FResults->TokenAtOrAfter(FMemo->ByteToCharPos(to)));
    }

    // A line above each member of a package body.
    for (const TSyntBlockRule* r : FAnalyzer->BlockRules) {
        if (r->Kind != TSyntRuleKind::LineSeparator || !r->Enabled) continue;
        painter.setPen(RulePen(*r, Qt::lightGray));
        const std::vector<int>& seps = FResults->Separators();
        int drawn = -1;
        for (const auto& [fromTok, toTok] : shown)
            for (auto it = std::lower_bound(seps.begin(), seps.end(), fromTok); it != seps.end() && *it < toTok; ++it) {
                const int line = FResults->LineOf(FResults->Token(*it).Start);
                if (line == drawn) break;
                drawn = line;
                const int y = lineTop(line);
                painter.drawLine(0, y, width, y);
            }
    }

    // Staples joining the first and last lines of the blocks that ask for them.
    std::vector<const TSyntBlockRule*> stapled;
    for (const TSyntBlockRule* r : FAnalyzer->BlockRules)
        if (r->DrawStaple && r->Enabled && r->Kind == TSyntRuleKind::RangeStart) stapled.push_back(r);
    if (stapled.empty()) return;
    std::vector<int> ranges;
    // Those that hold the first visible line, as far out as an end rule looks.
    for (int k = FResults->RangeAt(visFrom, stapled), reach = 0; k >= 0 && reach < kStapleReach; k = FResults->Range(k).Parent, ++reach)
        if (std::find(stapled.begin(), stapled.end(), FResults->RangeRule(k)) != stapled.end()) ranges.push_back(k);
    // Those that begin in the visible columns.
    for (const auto& [fromTok, toTok] : shown)
        for (int k = FResults->FirstRangeFrom(fromTok); k < FResults->RangeCount(); ++k) {
            if (FResults->Range(k).First >= toTok) break;
            if (std::find(stapled.begin(), stapled.end(), FResults->RangeRule(k)) != stapled.end()) ranges.push_back(k);
        }
    std::sort(ranges.begin(), ranges.end());
    ranges.erase(std::unique(ranges.begin(), ranges.end()), ranges.end());
    for (int k : ranges) {
        const TSyntRange& rg = FResults->Range(k);
        if (!rg.Closed()) continue;
        const int startLine = FResults->LineOf(FResults->RangeStartPos(k));
        const int endLine = FResults->LineOf(FResults->Token(rg.Last).Start);
        if (endLine <= startLine || !visible(startLine)) continue;
        const TSyntBlockRule* rule = FResults->RangeRule(k);
        QPen pen = FMemo->StapleHook ? FMemo->StapleHook(rg.Level) : QPen();
        if (!FMemo->StapleHook) pen = rule->UseCustomPen ? RulePen(*rule, Qt::gray) : QPen(Qt::gray);
        painter.setPen(pen);
        // At the start line's indentation ("for r in c loop" starts at loop).
        const long bytePos = long(FMemo->SendScintilla(QsciScintillaBase::SCI_GETLINEINDENTPOSITION, long(startLine)));
        const int x = std::max(1, int(FMemo->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0L, bytePos)) - 3);
        const int y1 = lineTop(startLine) + lineHeight;
        const int y2 = lineTop(endLine) + lineHeight / 2;
        painter.drawLine(x, y1, x, y2);
        painter.drawLine(x, y2, x + 3, y2);
    }
}

} // namespace editor
