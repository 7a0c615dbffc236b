#pragma once
// A dBASE III table (no memo file) written record by record: the field definitions, the code
// page of its texts, CreateTable, and Append / Set... / Post per record, Close at the end.
//
// Texts are UTF-8 (the code-page file beside the table says so), or with OEM a DOS code page
// (437, 850, 852 or 866, written through iconv and named by the header's language driver byte);
// a character the page cannot hold raises ECodePage. A text longer than its field is cut there,
// never inside a character. Numbers are written from their exact decimal text, right-aligned,
// the fraction filled with zeros to the field's decimals; more decimals are rounded (halves away
// from zero) and counted, a value whose integer part does not fit raises ETooWide. Dates are
// yyyymmdd. A null leaves the field blank.
//
// The table goes to a device: with a known record count it is written straight through; without
// one (-1) the count is put into the header at Close, which needs a device that can seek back.

#include <QByteArray>
#include <QDate>
#include <QString>

#include <vector>

#include "platform/rtl/SysUtils.h"

class QIODevice;

namespace db {

struct TDbfFieldDef {
    QString Name;       // at most NameBytes bytes are written
    char Type = 'C';    // C, N or D
    int Width = 1;      // at most MaxWidth; D is 8
    int Decimals = 0;   // N only
};

enum class TDbfCodePage { Utf8, Cp437, Cp850, Cp852, Cp866 };

class TDbfTable {
public:
    class ECodePage : public rtl::Exception {
    public:
        using rtl::Exception::Exception;
    };
    class ETooWide : public rtl::Exception {
    public:
        using rtl::Exception::Exception;
    };

    static constexpr int MaxWidth = 254;
    static constexpr int NameBytes = 10;

    TDbfTable();
    ~TDbfTable();
    TDbfTable(const TDbfTable&) = delete;
    TDbfTable& operator=(const TDbfTable&) = delete;

    std::vector<TDbfFieldDef>& FieldDefs() { return FFieldDefs; }
    const std::vector<TDbfFieldDef>& FieldDefs() const { return FFieldDefs; }
    // The code page of the texts; Utf8 unless OEM.
    TDbfCodePage CodePage() const { return FCodePage; }
    void SetCodePage(TDbfCodePage page) { FCodePage = page; }
    bool OEM() const { return FCodePage != TDbfCodePage::Utf8; }
    // The DOS code page of a language (QLocale::Language): 866 Cyrillic, 852 Central
    // European, 850 Western European, else 437.
    static TDbfCodePage OemPageOfLanguage(int language);
    // The text of the code-page file beside the table ("UTF-8", "866" ...).
    QByteArray CodePageFileText() const;
    // The file beside a table that names its code page (".cpg").
    static QString CodePageFileName(const QString& tableFile);

    // Writes the header onto the device (open for writing); raises rtl::Exception when the
    // fields are more than a DBF table holds, EFCreateError (through fileName) when writing fails.
    void CreateTable(QIODevice* device, int recordCount = -1, const QString& fileName = QString());
    bool Active() const { return FDevice != nullptr; }
    // A new record, every field blank.
    void Append();
    void SetText(int field, const QString& text);
    // A canonical decimal ("-12.5"); true when decimals were rounded away.
    bool SetNumber(int field, const QString& canonical);
    // The same into a field's bytes (width of them, blank before): right-aligned, the fraction
    // filled with zeros; ETooWide when the integer part does not fit.
    static bool FormatNumber(const QString& canonical, int width, int decimals, char* out);
    void SetDate(int field, const QDate& date);
    void Post();
    // Ends the table (the end-of-file mark, the record count when it was not known) and
    // flushes; the device stays open for its owner.
    void Close();
    int RecordCount() const { return FPosted; }

private:
    QByteArray Encode(const QString& text);
    void Flush();
    std::vector<TDbfFieldDef> FFieldDefs;
    std::vector<int> FOffsets;
    TDbfCodePage FCodePage = TDbfCodePage::Utf8;
    QIODevice* FDevice = nullptr;
    QString FFileName;
    qint64 FStart = 0;
    bool FCountKnown = false;
    int FPosted = 0;
    QByteArray FRecord;
    QByteArray FBuffer;
    void* FIconv = nullptr;   // iconv_t of the OEM page
};

} // namespace db
