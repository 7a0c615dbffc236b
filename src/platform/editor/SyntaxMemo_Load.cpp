// Loading a whole text without Scintilla's events, and the plain document of an editor that
// never colours its text.
//
// A load of tens of megabytes costs what it touches: every megabyte first written is paid
// again in page faults. So the text goes in piece by piece (a piece converted or scanned while
// it is still in the cache), a plain editor's document keeps no style byte per character, and
// Scintilla's UTF-16 line index is counted once over the loaded text rather than kept up
// along the way (which costs half again as much).

#include <QAccessible>
#include <algorithm>

#include "platform/editor/SyntaxMemo.h"
#include "platform/editor/SyntLexer.h"

namespace editor {

namespace {

// Small enough to stay in the cache between its conversion and Scintilla's copy and scan.
constexpr qsizetype kPiece = 1 << 15;

// The settings Scintilla keeps with a document rather than with the view.
struct TDocumentSettings {
    long CodePage, EolMode, TabWidth, Indent, UseTabs, TabIndents, BackspaceUnindents, ReadOnly;
    long LineEndTypes, CharacterIndex;
};

TDocumentSettings ReadSettings(const QsciScintillaBase& e)
{
    using B = QsciScintillaBase;
    return {long(e.SendScintilla(B::SCI_GETCODEPAGE)), long(e.SendScintilla(B::SCI_GETEOLMODE)),
            long(e.SendScintilla(B::SCI_GETTABWIDTH)), long(e.SendScintilla(B::SCI_GETINDENT)),
            long(e.SendScintilla(B::SCI_GETUSETABS)), long(e.SendScintilla(B::SCI_GETTABINDENTS)),
            long(e.SendScintilla(B::SCI_GETBACKSPACEUNINDENTS)), long(e.SendScintilla(B::SCI_GETREADONLY)),
            long(e.SendScintilla(B::SCI_GETLINEENDTYPESALLOWED)), long(e.SendScintilla(B::SCI_GETLINECHARACTERINDEX))};
}

void ApplySettings(QsciScintillaBase& e, const TDocumentSettings& s)
{
    using B = QsciScintillaBase;
    e.SendScintilla(B::SCI_SETCODEPAGE, s.CodePage);
    e.SendScintilla(B::SCI_SETEOLMODE, s.EolMode);
    e.SendScintilla(B::SCI_SETTABWIDTH, s.TabWidth);
    e.SendScintilla(B::SCI_SETINDENT, s.Indent);
    e.SendScintilla(B::SCI_SETUSETABS, s.UseTabs);
    e.SendScintilla(B::SCI_SETTABINDENTS, s.TabIndents);
    e.SendScintilla(B::SCI_SETBACKSPACEUNINDENTS, s.BackspaceUnindents);
    e.SendScintilla(B::SCI_SETLINEENDTYPESALLOWED, s.LineEndTypes);
    if (s.CharacterIndex != B::SC_LINECHARACTERINDEX_NONE)
        e.SendScintilla(B::SCI_ALLOCATELINECHARACTERINDEX, s.CharacterIndex);
    e.SendScintilla(B::SCI_SETREADONLY, s.ReadOnly);
}

} // namespace

bool TSyntaxMemo::LoadsQuietly() const
{
    // Without a highlighter nothing of ours reads the insert's notice, while QScintilla would
    // turn the whole text into UTF-16 for its accessibility event. An assistive tool gets it.
    return isUtf8() && !FSyntLexer && !QAccessible::isActive();
}

void TSyntaxMemo::LoadQuietly(qsizetype Bytes, const std::function<void()>& Fill)
{
    const bool ro = isReadOnly();
    if (ro) setReadOnly(false);
    FLineStatesOff = true;
    // (A notice goes out when any of its flags is in the mask, "performed by the user" too.)
    const long mask = long(SendScintilla(SCI_GETMODEVENTMASK));
    SendScintilla(SCI_SETMODEVENTMASK, 0L);
    // Not through the undo buffer: it would hold a copy of the whole text only to be emptied.
    SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
    SendScintilla(SCI_CLEARALL);
    int indexes = 0;
    for (; SendScintilla(SCI_GETLINECHARACTERINDEX) & SC_LINECHARACTERINDEX_UTF16; ++indexes)
        SendScintilla(SCI_RELEASELINECHARACTERINDEX, long(SC_LINECHARACTERINDEX_UTF16));
    if (Bytes > 1024 * 1024) ReserveText(Bytes);
    Fill();
    for (int i = 0; i < indexes; ++i)
        SendScintilla(SCI_ALLOCATELINECHARACTERINDEX, long(SC_LINECHARACTERINDEX_UTF16));
    SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    FRangesEdits.clear();
    SendScintilla(SCI_SETMODEVENTMASK, mask);
    FLineStatesOff = false;
    if (ro) setReadOnly(true);
    ResetLineStates();
    ReserveLineMarks();
    // The change announced once.
    emit textChanged();
    emit linesChanged();
}

void TSyntaxMemo::AppendUtf8(QByteArrayView Text)
{
    for (qsizetype at = 0; at < Text.size(); at += kPiece) {
        const QByteArrayView piece = Text.sliced(at, std::min(kPiece, Text.size() - at));
        const qsizetype nul = piece.indexOf('\0');
        const qsizetype n = nul < 0 ? piece.size() : nul;
        SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(n), piece.data());
        if (nul >= 0) return;
    }
}

void TSyntaxMemo::LoadText(QStringView value)
{
    if (!LoadsQuietly()) {
        SetTextUtf8(value.toUtf8());
        return;
    }
    LoadQuietly(value.size(), [&] {
        // Room was made for one byte a character; a text beyond ASCII takes more, and the room
        // grows once by what the text so far foretells rather than by Scintilla's sixths.
        qsizetype room = value.size() > 1024 * 1024 ? ReservedBytes(value.size()) : 0;
        qsizetype written = 0;
        for (qsizetype at = 0; at < value.size();) {
            qsizetype n = std::min(kPiece, value.size() - at);
            if (at + n < value.size() && value[at + n - 1].isHighSurrogate()) --n;   // a pair stays whole
            QStringView piece = value.sliced(at, n);
            const qsizetype nul = piece.indexOf(QChar(0));
            if (nul >= 0) piece = piece.first(nul);
            // QString's own conversion, as QScintilla's setText makes it.
            const QByteArray bytes = piece.toUtf8();
            if (room && written + bytes.size() > room) {
                const double perChar = double(written + bytes.size()) / double(at + n);
                room = ReservedBytes(written + bytes.size() + qsizetype(perChar * double(value.size() - at - n)));
                SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(room));
            }
            SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()), bytes.constData());
            written += bytes.size();
            if (nul >= 0) return;
            at += n;
        }
    });
}

void TSyntaxMemo::UsePlainDocument()
{
    if (FStyledDoc || lexer()) return;
    using B = QsciScintillaBase;
    FinishEdits();
    const TDocumentSettings settings = ReadSettings(*this);
    const QByteArray text = length() > 0 ? TextUtf8() : QByteArray();
    if (!text.isEmpty()) {
        B::SendScintilla(SCI_SETREADONLY, 0L);
        B::SendScintilla(SCI_CLEARALL);
    }
    // QScintilla's document object names the document it made: that one is kept alive (empty)
    // while the plain one is shown, so the object stays true.
    FStyledDoc = SendScintillaPtrResult(SCI_GETDOCPOINTER);
    B::SendScintilla(SCI_ADDREFDOCUMENT, 0UL, FStyledDoc);
    void* plain = reinterpret_cast<void*>(B::SendScintilla(SCI_CREATEDOCUMENT, 0UL, long(SC_DOCUMENTOPTION_STYLES_NONE)));
    B::SendScintilla(SCI_SETDOCPOINTER, 0UL, plain);
    B::SendScintilla(SCI_RELEASEDOCUMENT, 0UL, plain);
    ApplySettings(*this, settings);
    if (!text.isEmpty()) LoadQuietly(text.size(), [&] { AppendUtf8(text); });
    else ResetLineStates();
}

void TSyntaxMemo::UseStyledDocument()
{
    if (!FStyledDoc) return;
    using B = QsciScintillaBase;
    FinishEdits();
    const TDocumentSettings settings = ReadSettings(*this);
    // The plain document's bytes stay where they are until they are copied.
    void* plain = SendScintillaPtrResult(SCI_GETDOCPOINTER);
    B::SendScintilla(SCI_ADDREFDOCUMENT, 0UL, plain);
    const qsizetype n = qsizetype(B::SendScintilla(SCI_GETLENGTH));
    const char* bytes = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    void* styled = std::exchange(FStyledDoc, nullptr);
    B::SendScintilla(SCI_SETDOCPOINTER, 0UL, styled);
    B::SendScintilla(SCI_RELEASEDOCUMENT, 0UL, styled);
    ApplySettings(*this, settings);
    if (n > 0) {
        // Bytes as they lie, NUL bytes too.
        LoadQuietly(n, [&] { SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(n), bytes); });
    } else {
        ResetLineStates();
    }
    B::SendScintilla(SCI_RELEASEDOCUMENT, 0UL, plain);
}

void TSyntaxMemo::setLexer(QsciLexer* lexer)
{
    // A lexer's styles need a document that keeps them.
    if (lexer) UseStyledDocument();
    QsciScintilla::setLexer(lexer);
}

} // namespace editor
