/*
 * RTF is turned into a document in one pass over the bytes, and a document into RTF in one pass
 * over its blocks. The reader keeps a state of format, fallback count, skipping and table, pushed
 * at an opening brace and restored at the closing one; text gathers in a buffer and is inserted
 * before the format changes. The font and colour tables are filled as they are met, so they must
 * come before the text that refers to them. The writer builds the text first, collecting fonts and
 * colours on the way, then puts the finished tables in front.
 */
#include "platform/vcl/RtfText.h"

#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/rtl/TextEncoding.h"

namespace vcl {

bool IsRtf(const QByteArray& bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == '\t')) ++i;
    return QByteArrayView(bytes).sliced(i).startsWith("{\\rtf");
}

namespace {

// What a group in braces owns: changes made inside it end with its closing brace.
struct TState {
    QTextCharFormat Format;
    int SkipAfterUnicode = 1;   // \ucN
    bool Skip = false;          // a destination not shown
    int Table = 0;              // 1 font table, 2 colour table
};

class TRtfReader {
public:
    TRtfReader(const QByteArray& rtf, QTextDocument& doc) : S(rtf), Cursor(&doc) {}

    void Run()
    {
        QList<TState> stack;
        TState st;
        int pendingSkip = 0;
        QString pending;
        // Must run before st.Format changes, as it uses the format in force at the call, not the
        // one in force when the text was gathered.
        auto flush = [&] {
            if (!pending.isEmpty()) Cursor.insertText(pending, st.Format);
            pending.clear();
        };
        // The colour being read from the colour table.
        int red = 0, green = 0, blue = 0;
        bool colorSet = false;
        for (qsizetype i = 0; i < S.size();) {
            const char c = S[i];
            if (c == '{') {
                flush();
                stack.append(st);
                ++i;
                continue;
            }
            if (c == '}') {
                flush();
                // An unmatched closing brace leaves the state as it is.
                if (!stack.isEmpty()) st = stack.takeLast();
                ++i;
                continue;
            }
            // Line breaks in the bytes are layout, not text; paragraphs come from control words.
            if (c == '\r' || c == '\n') { ++i; continue; }
            if (c != '\\') {
                if (st.Skip) {
                    ++i;
                    continue;
                }
                // For a table holding ;\red255\green0\blue0; the first semicolon adds an invalid
                // colour as entry 0 and the second adds red as entry 1, the number \cf uses.
                if (st.Table == 2 && c == ';') {
                    // The entry with no colour words is the default colour.
                    Colors.append(colorSet ? QColor(red, green, blue) : QColor());
                    red = green = blue = 0;
                    colorSet = false;
                } else if (st.Table == 1 && c == ';') {
                    Fonts.append(FontName.trimmed());
                    FontName.clear();
                } else if (st.Table == 1) {
                    FontName += QLatin1Char(c);
                } else {
                    if (pendingSkip > 0) --pendingSkip;
                    else pending += QChar::fromLatin1(c);
                }
                ++i;
                continue;
            }
            // A control word or symbol.
            ++i;
            if (i >= S.size()) break;
            const char d = S[i];
            if (d == '\\' || d == '{' || d == '}') {
                if (!st.Skip) pending += QLatin1Char(d);
                ++i;
                continue;
            }
            // In \'e9 the two hex digits are one byte; i moves past the quote and both digits, and
            // the whole counts as one fallback character.
            if (d == '\'') {
                const QByteArray hex = S.mid(i + 1, 2);
                i += 3;
                if (pendingSkip > 0) { --pendingSkip; continue; }
                if (!st.Skip && st.Table == 0) pending += rtl::DecodeWindows1252(QByteArray(1, char(hex.toInt(nullptr, 16))));
                continue;
            }
            // Hides the rest of the group; its closing brace brings back the outer state.
            if (d == '*') { st.Skip = true; ++i; continue; }
            if (d == '~') { if (!st.Skip) pending += QChar(0xA0); ++i; continue; }
            if (!std::isalpha(uchar(d))) { ++i; continue; }
            // In \fs24 Hi the word is fs, the argument 24, and the one blank after it is a
            // delimiter; a second blank would be text.
            qsizetype j = i;
            while (j < S.size() && std::isalpha(uchar(S[j]))) ++j;
            const QByteArray word = S.mid(i, j - i);
            bool hasArg = false;
            int arg = 0;
            qsizetype k = j;
            if (k < S.size() && (S[k] == '-' || std::isdigit(uchar(S[k])))) {
                ++k;
                while (k < S.size() && std::isdigit(uchar(S[k]))) ++k;
                arg = S.mid(j, k - j).toInt();
                hasArg = true;
            }
            if (k < S.size() && S[k] == ' ') ++k;
            i = k;
            if (word == "fonttbl") { st.Table = 1; continue; }
            if (word == "colortbl") { st.Table = 2; continue; }
            // Handled ahead of the table test below, since these words stand inside the colour
            // table.
            if (word == "red" || word == "green" || word == "blue") {
                (word == "red" ? red : word == "green" ? green : blue) = arg;
                colorSet = true;
                continue;
            }
            if (word == "info" || word == "stylesheet" || word == "pict" || word == "header" || word == "footer"
                || word == "object" || word == "generator") {
                st.Skip = true;
                continue;
            }
            if (st.Skip || st.Table) continue;
            if (word == "par" || word == "line") {
                flush();
                Cursor.insertBlock();
            } else if (word == "tab") {
                pending += QLatin1Char('\t');
            } else if (word == "u" && hasArg) {
                pending += QChar(char16_t(arg < 0 ? arg + 65536 : arg));
                pendingSkip = st.SkipAfterUnicode;
            } else if (word == "uc") {
                st.SkipAfterUnicode = arg;
            } else {
                flush();
                // The forms \b and \b1 switch on, \b0 off.
                const bool on = !hasArg || arg != 0;
                if (word == "b") st.Format.setFontWeight(on ? QFont::Bold : QFont::Normal);
                else if (word == "i") st.Format.setFontItalic(on);
                else if (word == "ul") st.Format.setFontUnderline(on);
                else if (word == "ulnone") st.Format.setFontUnderline(false);
                else if (word == "strike") st.Format.setFontStrikeOut(on);
                else if (word == "fs" && arg > 0) st.Format.setFontPointSize(arg / 2.0);
                else if (word == "cf") {
                    if (arg < Colors.size() && Colors[arg].isValid()) st.Format.setForeground(Colors[arg]);
                    else st.Format.clearForeground();
                } else if (word == "f" && arg >= 0 && arg < Fonts.size()) {
                    st.Format.setFontFamilies({Fonts[arg]});
                } else if (word == "plain") {
                    st.Format = QTextCharFormat();
                }
            }
        }
        flush();
    }

private:
    // A reference, so the bytes must outlive the reader.
    const QByteArray& S;
    QTextCursor Cursor;
    QList<QColor> Colors;
    QStringList Fonts;
    QString FontName;
};

} // namespace

void ReadRtf(const QByteArray& rtf, QTextDocument& document)
{
    // The reader's cursor starts at the beginning and inserts, so old content would stay behind
    // the new.
    document.clear();
    TRtfReader(rtf, document).Run();
}

QByteArray WriteRtf(const QTextDocument& document)
{
    QStringList fonts;
    QList<QColor> colors;
    QByteArray body;
    bool firstBlock = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Written between blocks, not after the last, so three paragraphs give two \par words and
        // no empty one follows.
        if (!firstBlock) body += "\\par\n";
        firstBlock = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            // Each fragment is a group of its own, so its formats end with it and none has to be
            // switched off.
            body += '{';
            if (f.fontWeight() >= QFont::Bold) body += "\\b";
            if (f.fontItalic()) body += "\\i";
            if (f.fontUnderline()) body += "\\ul";
            if (f.fontStrikeOut()) body += "\\strike";
            // Sizes are in half points, so 10.5 is written as \fs21.
            if (f.hasProperty(QTextFormat::FontPointSize))
                body += "\\fs" + QByteArray::number(qRound(f.fontPointSize() * 2));
            if (f.hasProperty(QTextFormat::ForegroundBrush)) {
                const QColor c = f.foreground().color();
                qsizetype n = colors.indexOf(c);
                if (n < 0) { colors.append(c); n = colors.size() - 1; }
                // Entry 0 of the colour table is the default, so the first colour collected is
                // \cf1.
                body += "\\cf" + QByteArray::number(n + 1);
            }
            const QStringList fam = f.fontFamilies().toStringList();
            if (!fam.isEmpty()) {
                qsizetype n = fonts.indexOf(fam.first());
                if (n < 0) { fonts.append(fam.first()); n = fonts.size() - 1; }
                body += "\\f" + QByteArray::number(n);
            }
            body += ' ';
            for (const QChar ch : frag.text()) {
                // The last branch writes the code as a signed 16-bit number, so 0xD83D becomes
                // -10179; its question mark is the single fallback character the reader skips by
                // default.
                const char16_t u = ch.unicode();
                if (u == '\\' || u == '{' || u == '}') { body += '\\'; body += char(u); }
                else if (u == '\t') body += "\\tab ";
                else if (u == 0x2028) body += "\\line ";
                else if (u >= 0x20 && u < 0x80) body += char(u);
                else body += "\\u" + QByteArray::number(qint16(u)) + '?';
            }
            body += '}';
        }
    }
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    // The header's \deff0 names font 0, so the table needs an entry even when no text has a font.
    if (fonts.isEmpty()) fonts.append(QStringLiteral("Arial"));
    for (qsizetype i = 0; i < fonts.size(); ++i)
        out += "{\\f" + QByteArray::number(i) + ' ' + fonts[i].toUtf8() + ";}";
    out += "}\n{\\colortbl;";
    for (const QColor& c : colors)
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue"
               + QByteArray::number(c.blue()) + ';';
    out += "}\n";
    out += body;
    out += "}\n";
    return out;
}

} // namespace vcl
