#pragma once
// The program's ini files, held in memory. Sections and keys are compared
// without regard to case and found by hash; sections, keys and comment lines
// the program does not know are kept in their order, so writing a file back
// loses nothing of them. Values are written as they are (no quotes, no escapes:
// "1, 2, 3" is one value). Files are read by the text-file rule (TextEncoding.h)
// and written through a temporary file and a rename: as UTF-16 when they were
// read so, else as UTF-8.
//
// A line that is neither a section header, a key=value, a comment nor blank (or
// that holds a control character) is junk: it is dropped. A file read with junk
// is damaged: it is kept aside (DamagedFiles.h) and written again without it.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <utility>

#include "platform/rtl/TextEncoding.h"

namespace rtl {

class TIniFile {
public:
    // Reads the file when it exists; a missing file gives an empty ini file.
    // A file that exists but cannot be read raises EFOpenError.
    explicit TIniFile(const QString& fileName);

    const QString& FileName() const { return FFileName; }

    QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const;
    // Replaces the first value of the key, or adds the key at the end of its
    // section (the section at the end of the file). A value holding a line break
    // cannot be stored in a line and raises EConvertError.
    void WriteString(const QString& section, const QString& ident, const QString& value);
    // The default when the key is missing or its value is no decimal integer.
    int ReadInteger(const QString& section, const QString& ident, int defaultValue) const;
    void WriteInteger(const QString& section, const QString& ident, int value);
    // Any integer other than 0 is true; the default when missing or no integer.
    bool ReadBool(const QString& section, const QString& ident, bool defaultValue) const;
    void WriteBool(const QString& section, const QString& ident, bool value);  // "1" or "0"

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& ident) const;
    // The section names in file order.
    void ReadSections(QStringList& strings) const;
    // The key names of one section in file order (empty when it does not exist).
    void ReadSection(const QString& section, QStringList& strings) const;
    // "key=value" lines of one section in file order.
    void ReadSectionValues(const QString& section, QStringList& strings) const;
    // Every key of every named section, in file order, with its section and value.
    void ForEachValue(const std::function<void(const QString& section, const QString& key, const QString& value)>& fn) const;
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& ident);
    // Forgets everything (the file is untouched until UpdateFile).
    void Clear();

    // The whole file as text, and its replacement by a text.
    QString GetText() const;
    void SetText(const QString& text);
    // Junk lines the last SetText (or the file) dropped, and the first of them (1-based).
    int JunkLines() const { return FJunkLines; }
    int FirstJunkLine() const { return FFirstJunkLine; }

    // Writes the file atomically; raises EFCreateError when it cannot.
    void UpdateFile() const;

private:
    struct TLine {
        QString Key;      // empty for a comment or a blank line
        QString Value;    // the value, or the whole line when Key is empty
    };
    // CaseInsensitiveKey -> the line of the first key of that name. Most sections hold a few
    // keys: they are searched in a short list, and a hash is made only for a longer section
    // (an empty hash already takes a block of its own, too much for a hundred thousand sections).
    class TKeyIndex {
    public:
        void Clear();
        // Keeps the first line given for a key.
        void AddFirst(const QString& key, qsizetype line);
        qsizetype Find(const QString& key) const;   // -1 when missing

    private:
        static constexpr qsizetype kListed = 16;
        QVector<std::pair<QString, qsizetype>> FListed;
        QHash<QString, qsizetype> FHashed;   // used instead of the list once it would be longer
    };
    struct TSection {
        QString Name;
        QVector<TLine> Lines;
        TKeyIndex Keys;
    };

    const TSection* FindSection(const QString& name) const;
    TSection* FindSection(const QString& name);
    TSection& AddSection(const QString& name);
    static const TLine* FindLine(const TSection& section, const QString& key);
    static void IndexKeys(TSection& section);
    void IndexSections();

    QString FFileName;
    QVector<TSection> FSections;   // a first section without name holds lines before any header
    QHash<QString, qsizetype> FSectionIndex;   // CaseInsensitiveKey -> index in FSections
    TTextEncoding FEncoding = TTextEncoding::Utf8;
    int FJunkLines = 0;
    int FFirstJunkLine = 0;
};

} // namespace rtl
