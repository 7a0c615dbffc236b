#pragma once
// The program's code editor over QScintilla. Kept thin on purpose: text, caret,
// selection, read-only, font and styled user ranges now; lexers, completion and
// hints plug in later as further members without changing what is here.
//
// Every position the editor's callers see counts characters as QString does
// (UTF-16 code units); QScintilla counts bytes of UTF-8. The two are converted
// only by CharToBytePos and ByteToCharPos (and CharCount), through Scintilla's
// UTF-16 line index. The caret's line and column (CaretPos, SetCaretPos) are
// counted within their line, so they cost the same at the end of a long text.
// Text() decodes the document's own buffer, with no copy of the bytes first.
//
// While no assistive tool listens the editor is offered to accessibility as a
// plain editable widget (the factory in SyntaxMemo.cpp): QScintilla's text
// interface counts the characters from the start of the text to the caret at
// every caret move, tens of milliseconds per painting deep in a 10 MB script.
// When a tool starts, the editors' interfaces are made again with their text.
//
// Line states (SyntaxMemo_Events.cpp): two markers in a band of the gutter
// (margin 3) mark the lines changed since the load and those saved since
// (ResetLineStates, MarkLinesSaved); each SCN_MODIFIED marks only the lines the
// edit touched and the marks move with their lines, so an edit costs what it
// changes. SetText and SetTextFrom (another editor's bytes, no conversion) load
// without marks, into a buffer with room for typing (Scintilla's gap buffer would
// otherwise be full and grow, copying the whole text, a few keys later). A command over many
// lines builds their new text and puts it in with ReplaceLines (one edit, one undo step,
// markers kept).
//
// Edits (SyntaxMemo_Edits.cpp): QScintilla spends on each SC_MOD_INSERTTEXT/DELETETEXT event
// a count of the characters from the text's start to the edit and a QString of its bytes (its
// accessibility events, whether or not a tool listens): 160 ms an edit deep in 40 MB. So
// Scintilla tells the editor only the events before an edit (SC_MOD_BEFOREINSERT/BEFOREDELETE,
// which carry position and length) and fold changes (SCI_SETMODEVENTMASK); the
// editor keeps the edit and, once Scintilla has made it, sends SCN_MODIFIED as Scintilla would
// have (textChanged, linesChanged, the line states and the analysis follow it as before). An
// edit is finished at the first of: the next edit; before and after each SendScintilla of
// TSyntaxMemo; before SyntResults(); after each event of the editor or its viewport (keys,
// mouse, drops, menus) and before painting; after QsciScintilla's editing slots (insert, undo,
// setText...); at the latest when the event loop runs. A caller that edits through
// QsciScintillaBase itself calls FinishEdits. While an assistive tool listens Scintilla sends
// every event itself. Many replacements within their lines (Replace All) go in one by one
// with ReplaceRanges (SyntaxMemo_Replace.cpp): Scintilla's events are held meanwhile and in
// its undo and redo (which would otherwise finish each of its steps), and the span is told once.
// A key that types or deletes a character in the first 2 MB of a highlighted text is the
// exception: Scintilla tells it at once, as it makes it, so that the highlighter styles the
// changed tokens before Scintilla lays the line out to place the caret; told after, the new
// styles would make it measure the line again at the next painting (twice per key on a long line).
//
// The text as a file (SyntaxMemoFile.cpp): TextCoding (tcAnsi = Windows-1252,
// tcUnicode, tcSwapUnicode, tcUTF8 with Utf8Bom as loaded, on for a text that
// becomes UTF-8) and TextFormat (tfDefault writes the breaks as they are; new
// lines take the loaded file's first break, LF in a new text). LoadFromFile finds
// the coding by byte-order mark, then asks OnCheckTextCoding; the document's
// UTF-8 buffer is filled in one append (NUL bytes kept, no undo step); broken
// bytes read as U+FFFD (LoadReplacedBytes); 2 GB or more is refused. SaveToFile
// writes from the document's buffer through rtl::WriteFileAtomically, other
// codings and breaks converted in 1 MB chunks; TextFitsCoding tells whether ANSI
// holds the text (never written as "?").

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QPen>
#include <QString>
#include <Qsci/qsciscintilla.h>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QDragMoveEvent;
class QDropEvent;
class QMouseEvent;
class QWheelEvent;

namespace editor {

class TSyntAnalyzer;
class TSyntLexer;
class TSyntResults;

// A caret position: X the column, Y the line, both counted from 0 in characters.
struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint& o) const { return X == o.X && Y == o.Y; }
    bool operator!=(const TPoint& o) const { return !(*this == o); }
};

// A named look of user ranges: how QScintilla draws it, in which colour, and
// whether under the text (a background) or over it.
struct TUserStyle {
    QString Name;
    QsciScintilla::IndicatorStyle Kind = QsciScintilla::StraightBoxIndicator;
    QColor Color = Qt::red;
    bool Under = true;
};

// A styled range of the text: character position and length.
struct TUserRange {
    int Start = 0;
    int Length = 0;
    bool operator==(const TUserRange& o) const { return Start == o.Start && Length == o.Length; }
};

// Character coding of a script file: ANSI (Windows-1252), UTF-16 little-endian,
// UTF-16 big-endian, UTF-8.
enum TTextCoding { tcAnsi, tcUnicode, tcSwapUnicode, tcUTF8 };
// Line breaks a file is written with: as the text has them, CR LF, CR, LF.
enum TTextFormat { tfDefault, tfCR_NL, tfCR, tfNL };
// The state of a line since the text was loaded: unchanged, changed, or changed
// and saved since.
enum TLineState { lsNormal, lsModified, lsSaved };

class TSyntaxMemo : public QsciScintilla {
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ ReadOnly WRITE SetReadOnly)
public:
    explicit TSyntaxMemo(QWidget* parent = nullptr);
    ~TSyntaxMemo() override;

    QString Text() const;
    // The text as UTF-8, copied from the document without decoding it (Text().toUtf8() when the
    // document holds other bytes).
    QByteArray TextUtf8() const;
    // The same without the copy or the check: an array over the document's own bytes
    // (fromRawData), good until the text changes, so for use before the event loop runs
    // again. A UTF-8 document may hold bytes that are no UTF-8 (Text() reads them as
    // QString::fromUtf8 does); a document of another coding gives Text().toUtf8().
    QByteArray BytesInPlace() const;
    // Replaces the whole text as a load does: no line is marked changed.
    void SetText(const QString& value);
    // The same from UTF-8 bytes, put in as they lie without decoding them (the text up to a
    // NUL byte, as SetText takes it).
    void SetTextUtf8(const QByteArray& Utf8);
    // The same from a QString as SetTextUtf8 takes bytes: converted piece by piece straight into
    // the document, with no UTF-8 copy of the whole text on the way (SyntaxMemo_Load.cpp).
    void LoadText(QStringView value);
    // The same with the text of another editor, whose bytes are taken as they lie
    // (no conversion on the way: a text of many megabytes moves at copying speed).
    void SetTextFrom(const TSyntaxMemo& source);
    // Takes the other editor's document itself, which is left an empty one of its own: the
    // text moves without a copy, for an editor about to close. No line is marked; the text
    // starts a new undo history. A plain document's text is copied instead.
    void TakeTextFrom(TSyntaxMemo& source);
    // Makes this an editor of plain text: its document keeps no style byte per character (half
    // the memory of a long text; everything is drawn in the default style). Meant for an editor
    // that never gets a highlighter; a lexer set later brings back a styled document, the text
    // moved over as a load. Called before the text goes in (SyntaxMemo_Load.cpp).
    void UsePlainDocument();
    bool PlainDocument() const { return FStyledDoc != nullptr; }
    void setLexer(QsciLexer* lexer = nullptr) override;

    // Lines as a string list counts them: an empty text has none, and a final
    // line break does not begin another line.
    int LinesCount() const;
    // Text of a line counted from 0, without its line break; empty out of range.
    QString LineText(int line) const;

    // The caret, 0-based. Setting it clamps the line to the text and the column
    // to the line's end, clears the selection and scrolls the caret into view.
    TPoint CaretPos() const;
    void SetCaretPos(const TPoint& pos);

    QString SelText() const { return selectedText(); }
    // Replaces the selection (inserts at the caret when nothing is selected).
    void SetSelText(const QString& value);
    void SelectAll() { selectAll(true); }

    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool value) { setReadOnly(value); }

    QFont Font() const { return FFont; }
    void SetFont(const QFont& value);
    // Plain text's colour and the background, also under a lexer (QScintilla
    // leaves its own to the lexer then).
    void setColor(const QColor& c);
    QColor color() const { return FColor; }
    void setPaper(const QColor& c);
    QColor paper() const { return FPaper; }

    // Characters of the whole text.
    int CharCount() const;
    // The caret as a character position of the whole text (clamped to it).
    int CaretCharPos() const;
    void SetCaretCharPos(int pos);
    // Scrolls so that the caret's line stands in the middle of the view.
    void CenterCaretLine();

    // User ranges: styled ranges of the text that move with its edits. A style
    // is defined once per editor by name; defining a known name again changes
    // its look. Adding a range of an unknown style raises rtl::Exception.
    void DefineUserStyle(const TUserStyle& style);
    bool HasUserStyle(const QString& name) const;
    // Styles a range (clamped to the text; nothing for an empty one).
    void AddUserRange(int start, int length, const QString& styleName);
    // Removes every range of that style; ranges of other styles stay.
    void ClearUserRanges(const QString& styleName);
    // The ranges of that style in text order.
    QList<TUserRange> UserRanges(const QString& styleName) const;

    // The one conversion between character positions of the whole text and
    // QScintilla's byte positions; both clamp to the text. Through Scintilla's
    // UTF-16 line index: a line lookup and a count within the line.
    long CharToBytePos(int pos) const;
    int ByteToCharPos(long pos) const;
    // The character under a viewport point: the nearest one, or with Close only one the point
    // lies on; -1 for none, or for a point left or above the viewport (no mouse: (-1, -1)).
    int CharAtPoint(const QPoint& At, bool Close = true) const;

    // Tab and Shift+Tab move the focus between controls instead of editing.
    bool TabMovesFocus() const { return FTabMovesFocus; }
    void SetTabMovesFocus(bool value) { FTabMovesFocus = value; }

    // The shared analyzer the editor shows its text with; nullptr when none.
    // The editor colours, folds and marks its text by it, now and whenever the
    // analyzer changes; a stock lexer stands in for one that names it.
    TSyntAnalyzer* SyntAnalyzer() const;
    void SetSyntAnalyzer(TSyntAnalyzer* value);
    // The analysis of this editor's text; nullptr without a rule analyzer.
    TSyntResults* SyntResults() const;

    // The pen of a block's staple by its level; empty: the rule's own pen.
    std::function<QPen(int level)> StapleHook;

    // ---- the text as a file (SyntaxMemoFile.cpp)
    // The coding the text is written in; a text that becomes UTF-8 gets a byte-order mark.
    TTextCoding TextCoding() const { return FTextCoding; }
    void SetTextCoding(TTextCoding value);
    // Whether UTF-8 is written with its byte-order mark: as the loaded file had it, else yes.
    bool Utf8Bom() const { return FUtf8Bom; }
    void SetUtf8Bom(bool value) { FUtf8Bom = value; }
    // The line breaks the text is written with. tfDefault writes them as they
    // are; new lines then take the first line break of the loaded file (LF in a
    // new text); any other format also gives new lines its break.
    TTextFormat TextFormat() const { return FTextFormat; }
    void SetTextFormat(TTextFormat value);
    // The loader's coding check: called with the file's bytes and the coding its
    // byte-order mark gave (tcAnsi without one); it may change the coding.
    std::function<void(TSyntaxMemo* Sender, QByteArrayView Bytes, TTextCoding& Coding)> OnCheckTextCoding;
    // Loads a file: coding by byte-order mark and the check, the text as the
    // bytes give it (NUL bytes too), caret at the start, no undo step. Bytes that
    // are no text in their coding read as U+FFFD (LoadReplacedBytes). Raises
    // EFOpenError when the file cannot be read or holds 2 GB or more.
    void LoadFromFile(const QString& FileName);
    bool LoadReplacedBytes() const { return FLoadReplacedBytes; }
    void SetLoadReplacedBytes(bool value) { FLoadReplacedBytes = value; }
    // Whether the coding can hold every character of the text (only ANSI cannot).
    bool TextFitsCoding() const;
    // Whether that coding can hold the text (the text written in another editor's coding).
    bool TextFitsCoding(TTextCoding coding) const;
    // Writes the text in its coding and line breaks through a temporary file
    // renamed over FileName (rtl::WriteFileAtomically). EConvertError, nothing
    // written, for a text the coding cannot hold; EFCreateError for a failed write.
    // With Next, a line "/" and Next's text follow in this editor's coding and breaks
    // (the two parts of a program unit in one file).
    void SaveToFile(const QString& FileName, const TSyntaxMemo* Next = nullptr);

    // ---- line states (SyntaxMemo_Events.cpp): the band of the gutter that marks the
    // lines changed since the text was loaded and those saved since. An edit marks
    // only the lines it touches; the marks move with the lines.
    static constexpr int LineStateMargin = 3;
    TLineState LineState(int line) const;
    // After a load: no line is marked.
    void ResetLineStates();
    // Whether edits mark their lines (on by default). An editor that is no file's text (a
    // console) turns it off: no band, no marks, no cost per line written.
    bool TracksLineStates() const { return !FLineStatesNever; }
    void SetTracksLineStates(bool value);
    // After a save: the changed lines become saved lines.
    void MarkLinesSaved();

    // Replaces the text of the lines FirstLine..LastLine (the last one without its line
    // break) by Text, UTF-8 holding as many lines, in one edit and one undo step: many
    // small edits would each be told to textChanged and the analysis. The lines keep their markers; the Changed ones are
    // marked changed, the others keep their state.
    void ReplaceLines(int FirstLine, int LastLine, const QByteArray& Text, const QList<int>& Changed);
    // Replaces each byte range [first, second) of Ranges (in order, apart) by its text (Texts:
    // one for every range, or one per range), UTF-8, as one undo step. Neither a range nor a
    // text holds a line break, so the lines stay the lines they were, markers and all; the
    // Changed lines are marked changed (SyntaxMemo_Replace.cpp).
    void ReplaceRanges(const std::vector<std::pair<long, long>>& Ranges, const QByteArrayList& Texts,
                       const QList<int>& Changed);

    // Finishes the last edit once Scintilla has made it (nothing while none waits or it is being
    // made): SCN_MODIFIED for it, as Scintilla's own event after the edit would have been.
    void FinishEdits();
    // QsciScintillaBase's calls, with the last edit finished before (a query sees it) and after
    // (an edit is finished when the call returns).
    template <typename... TArgs>
    long SendScintilla(unsigned int msg, TArgs&&... args) const
    {
        if (FEdit.Pending) const_cast<TSyntaxMemo*>(this)->FinishEdits();
        const long result = QsciScintillaBase::SendScintilla(msg, std::forward<TArgs>(args)...);
        if (FEdit.Pending) const_cast<TSyntaxMemo*>(this)->FinishEdits();
        return result;
    }
    // QsciScintilla's editing slots, their edits finished when they return.
    void append(const QString& text) override;
    void clear() override;
    void cut() override;
    void paste() override;
    void insert(const QString& text) override;
    void insertAt(const QString& text, int line, int index) override;
    void undo() override;
    void redo() override;
    void removeSelectedText() override;
    void replaceSelectedText(const QString& text) override;
    void setText(const QString& text) override;
    void replace(const QString& replaceStr) override;
    void indent(int line) override;
    void unindent(int line) override;
    void setIndentation(int line, int indentation) override;

    // Whether a handler is connected to one of the signals below (a window leaves an
    // event to a handler its descendant connected first).
    bool HasHandler(const QMetaMethod& signal) const { return isSignalConnected(signal); }

    // Called by a MouseDown handler: the press neither moves the caret nor starts a selection.
    void AbortMouseDown() { FMouseDownAborted = true; }
    // A mouse cursor that stays over the text while set (QScintilla sets its own at every
    // move); none: QScintilla's.
    void SetMouseCursor(std::optional<Qt::CursorShape> Shape);

signals:
    // ---- events of the editor that windows handle (SyntaxMemo_Events.cpp)
    void Enter();
    void MouseDown(QMouseEvent* event);
    void MouseMove(QMouseEvent* event);
    void MouseEnter();
    void MouseLeave();
    // A handler that sets Handled keeps the editor from scrolling (or zooming).
    void MouseWheel(QWheelEvent* event, bool& Handled);
    // The caret moved (line or column).
    void CaretPosChanged();
    // Something is dragged over the editor or dropped on it. A handler that sets
    // Accept (Handled) takes the drag (drop); otherwise the editor treats it as
    // text, as it always does.
    void DragOver(QDragMoveEvent* event, bool& Accept);
    void DragDrop(QDropEvent* event, bool& Handled);

protected:
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    int LineLength(int line) const;   // characters without the line break
    int IndicatorOf(const QString& styleName) const;   // -1 when unknown

    struct TStyleSlot {
        QString Name;
        int Indicator;
    };
    QList<TStyleSlot> FUserStyles;

    void ApplySyntAnalyzer();
    // The marks array per line made at the load rather than at the first changed line.
    void ReserveLineMarks();

    // The edit Scintilla announced and has not been finished yet.
    struct TPendingEdit {
        bool Pending = false;
        int Type = 0;            // the event's flags (SC_MOD_BEFOREINSERT or BEFOREDELETE...)
        long Position = 0;
        long Length = 0;
        long DocLength = 0;      // the document's length and line count before the edit
        long Lines = 0;
        bool LineStatesOff = false;
        QByteArray Deleted;      // the bytes a deletion takes
    };
    TPendingEdit FEdit;
    bool FFinishPosted = false;
    void EditComing(int position, int type, const char* text, int length);
    void FinishEdit();

    void InitLineStates();
    // Marks the lines changed (a saved line becomes a changed one).
    void MarkChanged(const QList<int>& Lines);

    // ReplaceRanges' edits in the undo history: Scintilla undoes and redoes them between two
    // marks of the edit's token, and the editor hears of the whole span at the second mark.
    struct TRangesEdit {
        long Token;
        long First;   // the first byte of the span
        long Tail;    // bytes after the span, the same before and after the edit
        QList<int> Changed;
    };
    std::vector<TRangesEdit> FRangesEdits;
    long FRangesToken = 0;
    long FHeldToken = 0;   // an edit of FRangesEdits being undone or redone, 0 none
    long FHeldMask = 0;    // Scintilla's event mask before it
    int FHeldChars = 0;    // characters before it
    void InitReplaceRanges();
    void RangesMark(long Token);
    void RangesReplaced(const TRangesEdit& Edit, int OldChars);
    void LineStatesModified(int position, int modificationType, const char* text, int length, int linesAdded);
    // A drag the DragOver handlers took (the drop goes to DragDrop then).
    bool FDragTaken = false;
    bool FLineStatesOff = false;   // while SetText loads a text
    bool FLineStatesNever = false; // SetTracksLineStates(false)
    bool FMouseDownAborted = false;
    std::optional<Qt::CursorShape> FMouseCursor;

    QFont FFont;
    TTextCoding FTextCoding = tcAnsi;
    TTextFormat FTextFormat = tfDefault;
    bool FUtf8Bom = true;
    bool FLoadReplacedBytes = false;
    QColor FColor;
    QColor FPaper;
    bool FTabMovesFocus = false;
    QPointer<TSyntAnalyzer> FSyntAnalyzer;
    QPointer<TSyntLexer> FSyntLexer;
    // After the document was exchanged: the analysis and line states follow its text.
    void DocumentReplaced();
    // Room for a text of Bytes and for edits after it, taken before the text goes in.
    void ReserveText(qsizetype Bytes);
    static qsizetype ReservedBytes(qsizetype Bytes);
    // Loads with Scintilla's events and undo off, the change announced once after: Fill
    // appends the text (of about Bytes) to the emptied document (SyntaxMemo_Load.cpp).
    bool LoadsQuietly() const;
    void LoadQuietly(qsizetype Bytes, const std::function<void()>& Fill);
    // Appends UTF-8 bytes up to a NUL, piece by piece.
    void AppendUtf8(QByteArrayView Text);
    // QScintilla's own document while a plain one is shown: kept alive (and empty) so that
    // QScintilla's document object stays true, shown again for a lexer and when the editor goes.
    void* FStyledDoc = nullptr;
    void UseStyledDocument();
    void MarginClicked(int position, int margin);
    QMetaObject::Connection FSyntAnalyzerChange;
};

} // namespace editor
