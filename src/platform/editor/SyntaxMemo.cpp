#include "platform/editor/SyntaxMemo.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjava.h>
#include <Qsci/qscilexerxml.h>
#include <algorithm>
#include <climits>

#include "platform/editor/SyntAnalyzer.h"
#include "platform/editor/SyntLexer.h"
#include "platform/rtl/SysUtils.h"

namespace editor {

namespace {

// QScintilla's accessible text interface counts the characters from the start of the
// text to the caret after every caret move (at each painting of a moved caret): with
// the caret deep in a 10 MB script that is tens of milliseconds per painting. While no
// assistive tool listens, an editor is offered as a plain editable widget; when one
// starts, the editors' interfaces are made again, now with their text.
bool GAssistiveToolActive = false;

QAccessibleInterface* PlainMemoAccessible(const QString&, QObject* object)
{
    if (GAssistiveToolActive || QAccessible::isActive()) return nullptr;
    auto* memo = qobject_cast<TSyntaxMemo*>(object);
    return memo ? new QAccessibleWidget(memo, QAccessible::EditableText) : nullptr;
}

// The modification events Scintilla sends while no assistive tool listens: those before an
// edit, fold changes (QsciScintilla's folding follows them) and the container actions
// ReplaceRanges brackets its edits with. QScintilla's accessibility events come with the events
// after an edit (SyntaxMemo.h, "Edits"); marker changes have no listener and come once a line
// when an edit marks 100,000 lines. While a tool listens it gets them all.
long ModEventMask()
{
    using B = QsciScintillaBase;
    if (GAssistiveToolActive || QAccessible::isActive()) return B::SC_MODEVENTMASKALL;
    return B::SC_MOD_BEFOREINSERT | B::SC_MOD_BEFOREDELETE | B::SC_MOD_CHANGEFOLD | B::SC_MOD_CONTAINER;
}

class TMemoAccessibilityObserver : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override
    {
        GAssistiveToolActive = active;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* memo = qobject_cast<TSyntaxMemo*>(w)) {
                memo->FinishEdits();
                memo->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, ModEventMask());
                if (!active) continue;
                if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w); iface && !iface->textInterface())
                    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
            }
    }
};

void InstallPlainAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(PlainMemoAccessible);
        static TMemoAccessibilityObserver observer;
        QAccessible::installActivationObserver(&observer);
        return true;
    }();
    (void)installed;
}

} // namespace

TSyntaxMemo::TSyntaxMemo(QWidget* parent) : QsciScintilla(parent)
{
    InstallPlainAccessibility();
    SendScintilla(SCI_SETMODEVENTMASK, ModEventMask());
    setUtf8(true);
    // Character positions become a line lookup and a count within the line.
    SendScintilla(SCI_ALLOCATELINECHARACTERINDEX, long(SC_LINECHARACTERINDEX_UTF16));
    setEolMode(EolWindows);
    FColor = QsciScintilla::color();
    FPaper = QsciScintilla::paper();
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    SetFont(font);
    InitLineStates();
    InitReplaceRanges();
    connect(this, &QsciScintilla::cursorPositionChanged, this, [this] { emit CaretPosChanged(); });
}

TSyntaxMemo::~TSyntaxMemo()
{
    // QScintilla's own document goes with the view, the plain one with it.
    if (FStyledDoc) {
        QsciScintillaBase::SendScintilla(SCI_SETDOCPOINTER, 0UL, FStyledDoc);
        QsciScintillaBase::SendScintilla(SCI_RELEASEDOCUMENT, 0UL, FStyledDoc);
    }
}

qsizetype TSyntaxMemo::ReservedBytes(qsizetype Bytes)
{
    return Bytes + std::clamp<qsizetype>(Bytes / 8, 64 * 1024, 8 * 1024 * 1024);
}

void TSyntaxMemo::ReserveText(qsizetype Bytes)
{
    // Scintilla sizes its text and style buffers to what goes in, so the first edit that
    // outgrows them copies both whole (a stall of hundreds of milliseconds on 40 MB). The
    // room for edits is made while the buffers are empty; an empty buffer grows without a copy.
    // What an edit deep in a long text still costs is QScintilla's own count of the characters
    // before it (its accessibility events), which grows with the edit's position.
    SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(ReservedBytes(Bytes)));
}

void TSyntaxMemo::ReserveLineMarks()
{
    // Scintilla makes its array of marks per line at the first mark set: at the load, not at
    // the first key (a changed line is marked).
    constexpr int kMinLines = 1 << 12;
    if (lines() < kMinLines) return;
    const long handle = long(SendScintilla(SCI_MARKERADD, 0L, 0L));
    if (handle >= 0) SendScintilla(SCI_MARKERDELETEHANDLE, handle);
}

void TSyntaxMemo::SetText(const QString& value)
{
    FLineStatesOff = true;
    // Bytes counted as characters: a text beyond ASCII takes a little of the room for edits.
    if (value.size() > 1024 * 1024 && !isReadOnly()) {
        SendScintilla(SCI_CLEARALL);
        ReserveText(value.size());
    }
    setText(value);
    FLineStatesOff = false;
    ResetLineStates();
    ReserveLineMarks();
}

void TSyntaxMemo::SetTextUtf8(const QByteArray& Utf8)
{
    if (!isUtf8()) {
        SetText(QString::fromUtf8(Utf8));
        return;
    }
    if (LoadsQuietly()) {
        LoadQuietly(Utf8.size(), [&] { AppendUtf8(Utf8); });
        return;
    }
    // A highlighter reads the insert's notice.
    const bool ro = isReadOnly();
    if (ro) setReadOnly(false);
    FLineStatesOff = true;
    if (Utf8.size() > 1024 * 1024) {
        SendScintilla(SCI_CLEARALL);
        ReserveText(Utf8.size());
    }
    // Not through the undo buffer: it would hold a copy of the whole text only to be emptied.
    SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
    SendScintilla(SCI_SETTEXT, Utf8.constData());
    SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    FRangesEdits.clear();
    FLineStatesOff = false;
    if (ro) setReadOnly(true);
    ResetLineStates();
    ReserveLineMarks();
}

void TSyntaxMemo::SetTextFrom(const TSyntaxMemo& source)
{
    if (source.isUtf8() != isUtf8()) {
        SetText(source.Text());
        return;
    }
    // The document's buffer ends with a NUL, as SCI_SETTEXT wants it.
    const auto* bytes = static_cast<const char*>(source.SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    FLineStatesOff = true;
    if (const auto n = qsizetype(source.SendScintilla(SCI_GETLENGTH)); n > 1024 * 1024) {
        SendScintilla(SCI_CLEARALL);
        ReserveText(n);
    }
    SendScintilla(SCI_SETTEXT, bytes);
    FLineStatesOff = false;
    ResetLineStates();
    ReserveLineMarks();
}

void TSyntaxMemo::TakeTextFrom(TSyntaxMemo& source)
{
    if (source.isUtf8() != isUtf8() || PlainDocument() || source.PlainDocument()) {
        SetTextFrom(source);
        return;
    }
    FinishEdits();
    source.FinishEdits();
    FLineStatesOff = true;
    setDocument(source.document());
    source.setDocument(QsciDocument());
    FLineStatesOff = false;
    source.DocumentReplaced();
    DocumentReplaced();
}

void TSyntaxMemo::DocumentReplaced()
{
    // The code page and the character index belong to the document.
    setUtf8(true);
    SendScintilla(SCI_ALLOCATELINECHARACTERINDEX, long(SC_LINECHARACTERINDEX_UTF16));
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    FRangesEdits.clear();
    if (TSyntResults* results = SyntResults()) results->SetText(Text());
    ResetLineStates();
}

int TSyntaxMemo::LinesCount() const
{
    const int n = lines();
    if (n <= 1) return length() == 0 ? 0 : 1;
    // Scintilla counts the empty line after a final line break; a string list does not.
    return LineLength(n - 1) == 0 ? n - 1 : n;
}

int TSyntaxMemo::LineLength(int line) const
{
    // Counted within the line: counting from the text's start would make every
    // caret query as slow as the text is long.
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, line);
    return int(SendScintilla(SCI_COUNTCODEUNITS, start, end));
}

QString TSyntaxMemo::Text() const
{
    // Decoded straight from the document's buffer: a script of many megabytes is not
    // copied out of the editor first.
    const auto length = qsizetype(SendScintilla(SCI_GETLENGTH));
    const auto* bytes = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return isUtf8() ? QString::fromUtf8(bytes, length) : QString::fromLatin1(bytes, length);
}

QByteArray TSyntaxMemo::TextUtf8() const
{
    // The document's bytes as they are: one copy, no decoding.
    if (!isUtf8()) return Text().toUtf8();
    const QByteArray bytes = BytesInPlace();
    if (QByteArrayView(bytes).isValidUtf8()) return QByteArray(bytes.constData(), bytes.size());
    return Text().toUtf8();
}

QByteArray TSyntaxMemo::BytesInPlace() const
{
    const auto length = qsizetype(SendScintilla(SCI_GETLENGTH));
    const auto* bytes = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    if (isUtf8()) return QByteArray::fromRawData(bytes, length);
    return Text().toUtf8();
}

QString TSyntaxMemo::LineText(int line) const
{
    if (line < 0 || line >= lines()) return QString();
    QString s = text(line);
    while (s.endsWith(QLatin1Char('\n')) || s.endsWith(QLatin1Char('\r'))) s.chop(1);
    return s;
}

TPoint TSyntaxMemo::CaretPos() const
{
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    const int line = int(SendScintilla(SCI_LINEFROMPOSITION, pos));
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    return TPoint{int(SendScintilla(SCI_COUNTCODEUNITS, start, pos)), line};
}

void TSyntaxMemo::SetCaretPos(const TPoint& pos)
{
    const int line = std::clamp(pos.Y, 0, std::max(0, lines() - 1));
    const int column = std::clamp(pos.X, 0, LineLength(line));
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    SendScintilla(SCI_GOTOPOS, column == 0 ? start : long(SendScintilla(SCI_POSITIONRELATIVECODEUNITS, start, long(column))));
}

void TSyntaxMemo::SetSelText(const QString& value)
{
    if (hasSelectedText()) {
        replaceSelectedText(value);
    } else {
        insert(value);
        SendScintilla(SCI_GOTOPOS, SendScintilla(SCI_GETCURRENTPOS) + long(value.toUtf8().size()));
    }
}

TSyntAnalyzer* TSyntaxMemo::SyntAnalyzer() const
{
    return FSyntAnalyzer.data();
}

void TSyntaxMemo::SetSyntAnalyzer(TSyntAnalyzer* value)
{
    if (value == FSyntAnalyzer) return;
    disconnect(FSyntAnalyzerChange);
    FSyntAnalyzer = value;
    QsciLexer* old = lexer();
    setLexer(nullptr);
    if (old && old->parent() == this) old->deleteLater();
    FSyntLexer = nullptr;
    if (!value) return;
    switch (value->StockLexer) {
    case TSyntAnalyzer::TStockLexer::Java: setLexer(new QsciLexerJava(this)); break;
    case TSyntAnalyzer::TStockLexer::XML: setLexer(new QsciLexerXML(this)); break;
    case TSyntAnalyzer::TStockLexer::HTML: setLexer(new QsciLexerHTML(this)); break;
    case TSyntAnalyzer::TStockLexer::None:
        FSyntLexer = new TSyntLexer(value, this);
        setLexer(FSyntLexer);
        break;
    }
    if (lexer()) lexer()->setDefaultFont(FFont), lexer()->setFont(FFont);
    setFolding(BoxedTreeFoldStyle);
    // Folding a block shows its folded text.
    disconnect(this, SIGNAL(SCN_MARGINCLICK(int,int,int)), this, SLOT(handleMarginClick(int,int,int)));
    connect(this, &QsciScintillaBase::SCN_MARGINCLICK, this, [this](int position, int, int margin) { MarginClicked(position, margin); });
    FSyntAnalyzerChange = connect(value, &TSyntAnalyzer::Change, this, [this] { ApplySyntAnalyzer(); });
    ApplySyntAnalyzer();
}

TSyntResults* TSyntaxMemo::SyntResults() const
{
    // The analysis includes the last edit.
    if (FEdit.Pending) const_cast<TSyntaxMemo*>(this)->FinishEdits();
    return FSyntLexer ? FSyntLexer->Results() : nullptr;
}

void TSyntaxMemo::MarginClicked(int position, int margin)
{
    const int line = int(SendScintilla(SCI_LINEFROMPOSITION, long(position)));
    if (margin != 2 || !(SendScintilla(SCI_GETFOLDLEVEL, long(line)) & SC_FOLDLEVELHEADERFLAG)) return;
    const QString text = FSyntLexer && SendScintilla(SCI_GETFOLDEXPANDED, long(line)) ? FSyntLexer->FoldedText(line) : QString();
    if (text.isEmpty()) {
        SendScintilla(SCI_TOGGLEFOLD, long(line));
    } else {
        const QByteArray utf8 = text.toUtf8();
        SendScintilla(SCI_TOGGLEFOLDSHOWTEXT, long(line), utf8.constData());
    }
}

void TSyntaxMemo::ApplySyntAnalyzer()
{
    if (!FSyntAnalyzer || FSyntAnalyzer->Formats.isEmpty()) return;
    setColor(vcl::ColorToQColor(FSyntAnalyzer->Formats.first().FontColor));
    if (FSyntLexer) {
        FSyntLexer->ApplyFormats();
        // Restyled as Scintilla asks again (the visible lines first, not the whole text).
        SendScintilla(SCI_CLEARDOCUMENTSTYLE);
        // The analysis follows changed rules; its fold levels come back when it completes.
        FSyntLexer->Results()->LexTo(0);
        FSyntLexer->UpdateIndicators();
    }
    viewport()->update();
}

void TSyntaxMemo::paintEvent(QPaintEvent* e)
{
    if (FSyntLexer) FSyntLexer->StyleShown();
    QsciScintilla::paintEvent(e);
    if (!FSyntLexer) return;
    QPainter painter(viewport());
    FSyntLexer->Paint(painter);
}

void TSyntaxMemo::setColor(const QColor& c)
{
    FColor = c;
    QsciScintilla::setColor(c);
    if (lexer() && !FSyntLexer) lexer()->setDefaultColor(c);
}

void TSyntaxMemo::setPaper(const QColor& c)
{
    FPaper = c;
    QsciScintilla::setPaper(c);
    if (FSyntLexer) FSyntLexer->ApplyFormats();
    else if (lexer()) lexer()->setDefaultPaper(c);
}

void TSyntaxMemo::SetFont(const QFont& value)
{
    FFont = value;
    setFont(value);
    setMarginsFont(value);
    if (FSyntLexer) FSyntLexer->ApplyFormats();
    else if (lexer()) lexer()->setFont(value);
}

int TSyntaxMemo::CharCount() const
{
    return ByteToCharPos(long(SendScintilla(SCI_GETLENGTH)));
}

long TSyntaxMemo::CharToBytePos(int pos) const
{
    if (pos <= 0) return 0;
    const long length = long(SendScintilla(SCI_GETLENGTH));
    if (pos >= CharCount()) return length;
    const int line = int(SendScintilla(SCI_LINEFROMINDEXPOSITION, long(pos), long(SC_LINECHARACTERINDEX_UTF16)));
    const long lineByte = long(SendScintilla(SCI_POSITIONFROMLINE, long(line)));
    const int lineChar = int(SendScintilla(SCI_INDEXPOSITIONFROMLINE, long(line), long(SC_LINECHARACTERINDEX_UTF16)));
    if (pos <= lineChar) return lineByte;
    return long(SendScintilla(SCI_POSITIONRELATIVECODEUNITS, lineByte, long(pos - lineChar)));
}

int TSyntaxMemo::CharAtPoint(const QPoint& At, bool Close) const
{
    if (At.x() < 0 || At.y() < 0) return -1;
    const long pos = long(SendScintilla(Close ? SCI_POSITIONFROMPOINTCLOSE : SCI_POSITIONFROMPOINT, long(At.x()), long(At.y())));
    return pos < 0 ? -1 : ByteToCharPos(pos);
}

int TSyntaxMemo::ByteToCharPos(long pos) const
{
    pos = std::clamp(pos, 0L, long(SendScintilla(SCI_GETLENGTH)));
    const int line = int(SendScintilla(SCI_LINEFROMPOSITION, pos));
    const long lineByte = long(SendScintilla(SCI_POSITIONFROMLINE, long(line)));
    return int(SendScintilla(SCI_INDEXPOSITIONFROMLINE, long(line), long(SC_LINECHARACTERINDEX_UTF16))) +
           int(SendScintilla(SCI_COUNTCODEUNITS, lineByte, pos));
}

int TSyntaxMemo::CaretCharPos() const
{
    return ByteToCharPos(long(SendScintilla(SCI_GETCURRENTPOS)));
}

void TSyntaxMemo::SetCaretCharPos(int pos)
{
    SendScintilla(SCI_GOTOPOS, CharToBytePos(pos));
}

void TSyntaxMemo::CenterCaretLine()
{
    const int line = int(SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS)));
    const int visible = int(SendScintilla(SCI_VISIBLEFROMDOCLINE, line));
    const int onScreen = int(SendScintilla(SCI_LINESONSCREEN));
    SendScintilla(SCI_SETFIRSTVISIBLELINE, std::max(0, visible - onScreen / 2));
}

int TSyntaxMemo::IndicatorOf(const QString& styleName) const
{
    for (const TStyleSlot& slot : FUserStyles)
        if (slot.Name.compare(styleName, Qt::CaseInsensitive) == 0) return slot.Indicator;
    return -1;
}

bool TSyntaxMemo::HasUserStyle(const QString& name) const
{
    return IndicatorOf(name) >= 0;
}

void TSyntaxMemo::DefineUserStyle(const TUserStyle& style)
{
    int indicator = IndicatorOf(style.Name);
    if (indicator < 0) {
        // The first 8 indicators belong to lexers.
        indicator = int(INDIC_CONTAINER + FUserStyles.size());
        if (indicator > INDIC_IME - 1)
            throw rtl::Exception(QStringLiteral("Too many user styles in one editor"));
        FUserStyles.append({style.Name, indicator});
    }
    indicatorDefine(style.Kind, indicator);
    setIndicatorForegroundColor(style.Color, indicator);
    setIndicatorDrawUnder(style.Under, indicator);
}

void TSyntaxMemo::AddUserRange(int start, int length, const QString& styleName)
{
    const int indicator = IndicatorOf(styleName);
    if (indicator < 0) throw rtl::Exception(QStringLiteral("Unknown user style \"%1\"").arg(styleName));
    const long from = CharToBytePos(start);
    const long to = CharToBytePos(start + std::max(0, length));
    if (to <= from) return;
    SendScintilla(SCI_SETINDICATORCURRENT, indicator);
    SendScintilla(SCI_INDICATORFILLRANGE, from, to - from);
}

void TSyntaxMemo::ClearUserRanges(const QString& styleName)
{
    const int indicator = IndicatorOf(styleName);
    if (indicator < 0) return;
    SendScintilla(SCI_SETINDICATORCURRENT, indicator);
    SendScintilla(SCI_INDICATORCLEARRANGE, 0L, long(SendScintilla(SCI_GETLENGTH)));
    viewport()->update();
}

QList<TUserRange> TSyntaxMemo::UserRanges(const QString& styleName) const
{
    QList<TUserRange> ranges;
    const int indicator = IndicatorOf(styleName);
    if (indicator < 0) return ranges;
    const long length = long(SendScintilla(SCI_GETLENGTH));
    long pos = 0;
    while (pos < length) {
        const long end = long(SendScintilla(SCI_INDICATOREND, indicator, pos));
        if (end <= pos) break;
        if (SendScintilla(SCI_INDICATORVALUEAT, indicator, pos) != 0) {
            const int from = ByteToCharPos(pos);
            ranges.append({from, ByteToCharPos(end) - from});
        }
        pos = end;
    }
    return ranges;
}

bool TSyntaxMemo::focusNextPrevChild(bool next)
{
    if (FTabMovesFocus) return QWidget::focusNextPrevChild(next);
    return QsciScintilla::focusNextPrevChild(next);
}

} // namespace editor
