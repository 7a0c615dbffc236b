#pragma once
// A small reader of dBASE III tables for the tests, written from the file format alone (a
// 32-byte header, 32-byte field descriptors ended by 0x0D, fixed-width records each behind a
// deletion flag, 0x1A at the end): independent of the exporter's writer. It checks what it
// reads and says what is wrong in Error.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringDecoder>
#include <vector>

namespace dbftest {

struct TDbfField {
    QByteArray Name;
    char Type = 0;
    int Width = 0;
    int Decimals = 0;
};

struct TDbfTable {
    QString Error;   // empty when the file reads as a whole
    int Version = 0;
    QDate Updated;
    std::vector<TDbfField> Fields;
    std::vector<std::vector<QByteArray>> Records;   // each field's bytes as they stand

    int FieldIndex(const QByteArray& name) const
    {
        for (size_t i = 0; i < Fields.size(); ++i)
            if (Fields[i].Name == name) return int(i);
        return -1;
    }
    // A field's value as a reader gives it: texts decoded from UTF-8 (trailing blanks
    // dropped), numbers and dates as their trimmed text; a null QString for a blank field.
    QString Value(size_t record, size_t field) const
    {
        const QByteArray& raw = Records[record][field];
        QByteArray trimmed = raw;
        if (Fields[field].Type == 'C') {
            while (!trimmed.isEmpty() && (trimmed.back() == ' ' || trimmed.back() == '\0')) trimmed.chop(1);
        } else {
            trimmed = trimmed.trimmed();
        }
        if (trimmed.isEmpty()) return QString();
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString s = utf8.decode(trimmed);
        if (utf8.hasError()) return QStringLiteral("<invalid UTF-8>");
        return s;
    }
};

inline quint32 LE(const QByteArray& b, int at, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | uchar(b[at + i]);
    return v;
}

inline TDbfTable ReadDbf(const QByteArray& b)
{
    TDbfTable t;
    if (b.size() < 33) {
        t.Error = QStringLiteral("shorter than a header");
        return t;
    }
    t.Version = uchar(b[0]);
    t.Updated = QDate(1900 + uchar(b[1]), uchar(b[2]), uchar(b[3]));
    const quint32 records = LE(b, 4, 4), headerLength = LE(b, 8, 2), recordLength = LE(b, 10, 2);
    if (headerLength < 33 || (headerLength - 33) % 32 != 0 || qsizetype(headerLength) > b.size()) {
        t.Error = QStringLiteral("header length %1").arg(headerLength);
        return t;
    }
    if (b[headerLength - 1] != '\x0D') {
        t.Error = QStringLiteral("no 0x0D after the field descriptors");
        return t;
    }
    int sum = 1;
    for (quint32 at = 32; at + 1 < headerLength; at += 32) {
        TDbfField f;
        const QByteArray name = b.mid(at, 11);
        f.Name = name.left(name.indexOf('\0') < 0 ? 11 : name.indexOf('\0'));
        f.Type = b[at + 11];
        f.Width = uchar(b[at + 16]);
        f.Decimals = uchar(b[at + 17]);
        sum += f.Width;
        t.Fields.push_back(f);
    }
    if (quint32(sum) != recordLength) {
        t.Error = QStringLiteral("record length %1, fields %2").arg(recordLength).arg(sum);
        return t;
    }
    const qsizetype end = qsizetype(headerLength) + qsizetype(records) * recordLength;
    if (b.size() != end + 1 || b[end] != '\x1A') {
        t.Error = QStringLiteral("%1 bytes for %2 records of %3").arg(b.size()).arg(records).arg(recordLength);
        return t;
    }
    for (quint32 r = 0; r < records; ++r) {
        qsizetype at = qsizetype(headerLength) + qsizetype(r) * recordLength;
        if (b[at] != ' ') t.Error = QStringLiteral("record %1 is not marked as kept").arg(r + 1);
        ++at;
        std::vector<QByteArray> fields;
        for (const TDbfField& f : t.Fields) {
            fields.push_back(b.mid(at, f.Width));
            at += f.Width;
        }
        t.Records.push_back(std::move(fields));
    }
    return t;
}

} // namespace dbftest
