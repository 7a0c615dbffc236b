#pragma once
// A DBF file read and edited in place, through shapelib: its fields, each record by its number in
// the file (0 first), whether the record is marked deleted, its values read from the raw record,
// and changes written field by field into that record (or appended as a new one).
//
// Opening checks the header first and refuses a damaged file ("File is damaged: " with the name and
// what is wrong) without touching it: no bytes, a version byte no DBF has, no field terminator, a
// record length that is not the fields' sum. A header counting more records than the file holds
// gives the whole records, read-only, with a warning; a missing memo file gives empty memos and a
// warning. An advisory lock is held while the file is open ("File is in use: " and the name when
// another holder has it); a file the user may not write opens read-only.
//
// Texts: a file naming its code page (the language driver byte or the code-page file beside it)
// is read and written in it. Otherwise, with OEM the DOS page of the user's language
// (TDbfTable::OemPageOfLanguage), without it the program's ANSI rule: a value of valid UTF-8 is
// UTF-8, else Windows-1252; such a file is written in UTF-8. Only trailing pad blanks of C
// fields are dropped. Memo texts (M) come from the .dbt or .fpt beside the table and are read-only,
// as are fields of other types (I, Y, T, B, O ...).

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <utility>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace db {

struct TDbfFileField {
    QString Name;
    char Type = 'C';
    int Width = 1;
    int Decimals = 0;
    int Offset = 1;   // in the record, after the deletion flag
    // Whether the viewer may write the field (C, N, F, D, L).
    bool Writable() const { return Type == 'C' || Type == 'N' || Type == 'F' || Type == 'D' || Type == 'L'; }
};

class TDbfFile {
public:
    class EDamaged : public rtl::Exception {
    public:
        using rtl::Exception::Exception;
    };
    class EInUse : public rtl::Exception {
    public:
        using rtl::Exception::Exception;
    };
    class ECodePage : public rtl::Exception {
    public:
        using rtl::Exception::Exception;
    };

    TDbfFile();
    ~TDbfFile();
    TDbfFile(const TDbfFile&) = delete;
    TDbfFile& operator=(const TDbfFile&) = delete;

    // Opens the file (see the header); oem chooses the DOS page for a file that names none.
    void Open(const QString& fileName, bool oem = false);
    void Close();
    bool IsOpen() const { return FHandle != nullptr; }
    bool ReadOnly() const { return FReadOnly; }
    const QString& FileName() const { return FFileName; }
    const std::vector<TDbfFileField>& Fields() const { return FFields; }
    int FieldIndex(const QString& name) const;
    // The records the file holds whole (the header's count when the file has them all).
    int RecordCount() const { return FRecordCount; }
    int DeletedCount() const { return FDeletedCount; }
    // What the user is told besides the rows (a short count, a missing memo file).
    const QStringList& Warnings() const { return FWarnings; }
    // The code page the texts are read in: "866", "1252", "UTF-8", or "ANSI" for the program's rule.
    QString CodePageName() const;

    bool IsDeleted(int record) const;
    // The field's value: C a text, N and F the number's text, D a date, L true or false, M the memo
    // text; a blank number, date or logical is null. Other types: the raw text.
    QVariant Value(int record, int field) const;
    // Writes the given fields of the record (record -1: appends one, every other field blank)
    // and gives the record's number. A value that cannot be written refuses the whole post before
    // a byte is written (ECodePage naming the field and the character, TDbfTable::ETooWide); a
    // failed write raises with the system's reason, and an appended record is not counted.
    int Post(int record, const std::vector<std::pair<int, QVariant>>& values);
    // Marks the record deleted as the format does (the flag byte).
    void MarkDeleted(int record);

private:
    void CheckHeader(const QByteArray& head, qint64 fileSize);
    QString Decode(const QByteArray& bytes) const;
    QByteArray Encode(const QString& text, const TDbfFileField& field) const;
    QByteArray FieldBytes(const TDbfFileField& field, const QVariant& value) const;
    QString Memo(const QByteArray& pointer) const;
    void Flush();
    [[noreturn]] void Damaged(const QString& what) const;

    QString FFileName;
    void* FHandle = nullptr;   // DBFHandle
    QFile FLock;
    bool FReadOnly = false;
    int FRecordCount = 0;
    int FDeletedCount = 0;
    std::vector<TDbfFileField> FFields;
    QStringList FWarnings;
    QByteArray FPage;          // iconv's name of the file's page; empty: the ANSI rule
    QString FPageName;
    QByteArray FMemo;          // the memo file's bytes
    bool FFoxMemo = false;
    int FMemoBlock = 512;
};

} // namespace db
