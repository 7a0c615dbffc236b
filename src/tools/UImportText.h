#pragma once
// Delimited text as the import reads it: the format guessed from the first line, and the text
// parsed record by record (a quoted value may hold delimiters, doubled quotes and line breaks)
// by libcsv, loaded at first use. The library's own blank trimming is off: "Trim spaces" decides.
// The text is read as UTF-8 bytes and its values packed as they come (UImportRows): no QString
// is made for a value until it is read.

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVector>

#include "tools/UImportRows.h"

namespace UImportText {

enum TTrimSpaces { tsNo, tsRight, tsLeft, tsBoth };

struct TTextOptions {
    QChar Delimiter = u';';
    QChar Quote = u'"';   // a null QChar: no quoting
    QString Comment;      // records whose first value starts with it (after blanks) are dropped
    TTrimSpaces Trim = tsNo;
    bool NameInHeader = true;
    bool SkipEmptyLines = false;
    bool NullWordIsEmpty = true;
    int StartLine = 1;    // data records B..E counted from 1 after the header
    int EndLine = 0;      // 0: to the end
};

struct TTextTable {
    QStringList Fields;
    // Fields.size() values a row; an empty value is null.
    UImportRows::TTextRows Rows;
    // Records that had more values than there are fields (the extra ones are dropped).
    int LongRecords = 0;
    // A fault that ended the parse ("Unclosed quote in record n"); Rows hold the records before it.
    QString Error;
};

// The delimiter item, the quote item and the header flag the first line suggests.
struct TFormatGuess {
    QString Delimiter;   // "Tab", "Semicolon (;)", "Comma (,)", "Space"
    QString Quote;       // "None", "\"", "'"
    bool NameInHeader = false;
};
TFormatGuess GuessFormat(QByteArrayView utf8);

// The character a delimiter item (or a typed character) stands for; false for anything else.
bool DelimiterOfItem(const QString& item, QChar& delimiter);
// The quote of a quote item: a null QChar for "None"; false for a text that is no one character.
bool QuoteOfItem(const QString& item, QChar& quote);

// Parses the whole UTF-8 text; raises when libcsv cannot be loaded.
TTextTable ParseText(QByteArrayView utf8, const TTextOptions& options);

// Where a parse puts its rows instead of the table's Rows: Count values a row (UTF-8, trimmed,
// the NULL word applied; empty for null), valid during the call only.
class TRowSink {
public:
    virtual void Row(const QByteArrayView* Values, int Count) = 0;

protected:
    ~TRowSink() = default;
};
// The same parse with the rows handed to Sink as they come (the result's Rows stay empty).
TTextTable ParseText(QByteArrayView utf8, const TTextOptions& options, TRowSink& Sink);
// The field names ParseText gives the text, read from its first record only.
QStringList TextFields(QByteArrayView utf8, const TTextOptions& options);

// Fixed-width text, one record a line: field i is cut from each line at the running position,
// Widths[i] characters long (0: the field takes no value and no place); a piece loses one
// leading and one trailing double quote. Names holds the field names (one per width; an empty
// one is named from the header line's piece with "Name in header", else "Field" and its index).
TTextTable ParseFixed(const QString& text, const QVector<int>& Widths, const QStringList& Names, const TTextOptions& options);

// Field names of a header: an empty item gives "Field" and its index, a repeated name "_2", "_3".
QStringList HeaderNames(const QStringList& items);

} // namespace UImportText
