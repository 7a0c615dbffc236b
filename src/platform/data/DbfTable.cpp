#include "platform/data/DbfTable.h"

#include <QFileInfo>
#include <QIODevice>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>

#include "platform/data/DB.h"
#include "platform/rtl/TextEncoding.h"

namespace db {

namespace {

void PutLE(char* at, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i) at[i] = char((v >> (8 * i)) & 0xFF);
}

// The header's language driver byte and iconv's name of each page.
struct TPageInfo {
    TDbfCodePage Page;
    unsigned char Driver;
    const char* Iconv;
    const char* FileText;
};
constexpr TPageInfo kPages[] = {
    {TDbfCodePage::Utf8, 0x00, "UTF-8", "UTF-8"},
    {TDbfCodePage::Cp437, 0x01, "CP437", "437"},
    {TDbfCodePage::Cp850, 0x02, "CP850", "850"},
    {TDbfCodePage::Cp852, 0x64, "CP852", "852"},
    {TDbfCodePage::Cp866, 0x65, "CP866", "866"},
};
const TPageInfo& InfoOf(TDbfCodePage page)
{
    for (const TPageInfo& p : kPages)
        if (p.Page == page) return p;
    return kPages[0];
}

// The first bytes of u, at most `bytes`, not ending inside a UTF-8 character.
qsizetype CutUtf8(const QByteArray& u, qsizetype bytes)
{
    if (u.size() <= bytes) return u.size();
    qsizetype n = bytes;
    while (n > 0 && (uchar(u[n]) & 0xC0) == 0x80) --n;
    return n;
}

constexpr qsizetype kBufferBytes = 256 * 1024;

} // namespace

TDbfTable::TDbfTable() = default;

TDbfTable::~TDbfTable()
{
    if (FIconv) iconv_close(static_cast<iconv_t>(FIconv));
}

TDbfCodePage TDbfTable::OemPageOfLanguage(int language)
{
    switch (QLocale::Language(language)) {
    case QLocale::Russian: case QLocale::Ukrainian: case QLocale::Belarusian: case QLocale::Bulgarian:
    case QLocale::Macedonian: case QLocale::Serbian: case QLocale::Kazakh: case QLocale::Kyrgyz:
    case QLocale::Tajik: case QLocale::Mongolian:
        return TDbfCodePage::Cp866;
    case QLocale::Polish: case QLocale::Czech: case QLocale::Slovak: case QLocale::Hungarian:
    case QLocale::Slovenian: case QLocale::Croatian: case QLocale::Romanian: case QLocale::Bosnian:
    case QLocale::Albanian:
        return TDbfCodePage::Cp852;
    case QLocale::German: case QLocale::French: case QLocale::Spanish: case QLocale::Italian:
    case QLocale::Portuguese: case QLocale::Dutch: case QLocale::Danish: case QLocale::NorwegianBokmal:
    case QLocale::NorwegianNynorsk: case QLocale::Swedish: case QLocale::Finnish: case QLocale::Icelandic:
    case QLocale::Catalan: case QLocale::Basque: case QLocale::Galician: case QLocale::Irish:
        return TDbfCodePage::Cp850;
    default:
        return TDbfCodePage::Cp437;
    }
}

QByteArray TDbfTable::CodePageFileText() const { return QByteArray(InfoOf(FCodePage).FileText); }

QString TDbfTable::CodePageFileName(const QString& tableFile)
{
    const QFileInfo target(tableFile);
    return target.path() + u'/' + target.completeBaseName() + QStringLiteral(".cpg");
}

void TDbfTable::CreateTable(QIODevice* device, int recordCount, const QString& fileName)
{
    FDevice = nullptr;
    FFileName = fileName;
    FPosted = 0;
    FBuffer.clear();
    if (FIconv) iconv_close(static_cast<iconv_t>(FIconv));
    FIconv = nullptr;
    if (OEM()) {
        iconv_t cd = iconv_open(InfoOf(FCodePage).Iconv, "UTF-8");
        if (cd == iconv_t(-1))
            throw rtl::Exception(QStringLiteral("The code page %1 cannot be written: the system's iconv does not know it.")
                                     .arg(QLatin1String(InfoOf(FCodePage).FileText)));
        FIconv = cd;
    }
    int recordLength = 1;
    FOffsets.clear();
    for (const TDbfFieldDef& d : FFieldDefs) {
        FOffsets.push_back(recordLength);
        recordLength += d.Width;
    }
    const qsizetype headerLength = 32 + 32 * qsizetype(FFieldDefs.size()) + 1;
    if (recordLength > 0xFFFF || headerLength > 0xFFFF)
        throw rtl::Exception(QStringLiteral("%1 fields of %2 bytes a record are more than a DBF table holds.")
                                 .arg(FFieldDefs.size())
                                 .arg(recordLength));
    QByteArray header(int(headerLength), '\0');
    char* h = header.data();
    const QDate today = QDate::currentDate();
    h[0] = 0x03;   // dBASE III, no memo file
    h[1] = char(std::clamp(today.year() - 1900, 0, 255));
    h[2] = char(today.month());
    h[3] = char(today.day());
    FCountKnown = recordCount >= 0;
    PutLE(h + 4, quint32(std::max(recordCount, 0)), 4);
    PutLE(h + 8, quint32(headerLength), 2);
    PutLE(h + 10, quint32(recordLength), 2);
    h[29] = char(InfoOf(FCodePage).Driver);
    for (size_t i = 0; i < FFieldDefs.size(); ++i) {
        const TDbfFieldDef& d = FFieldDefs[i];
        const QByteArray name = d.Name.toUtf8();
        char* fd = h + 32 + 32 * qsizetype(i);
        std::memcpy(fd, name.constData(), size_t(CutUtf8(name, NameBytes)));
        fd[11] = d.Type;
        fd[16] = char(d.Width);
        fd[17] = char(d.Type == 'N' ? d.Decimals : 0);
    }
    h[headerLength - 1] = 0x0D;
    FDevice = device;
    FStart = device->pos();
    FBuffer = header;
    FRecord = QByteArray(recordLength, ' ');
}

void TDbfTable::Append() { std::memset(FRecord.data(), ' ', size_t(FRecord.size())); }

QByteArray TDbfTable::Encode(const QString& text)
{
    QByteArray u = text.toUtf8();
    if (!FIconv) return u;
    auto cd = static_cast<iconv_t>(FIconv);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    QByteArray out(u.size() + 1, '\0');   // one byte a character at most
    char* in = u.data();
    size_t inLeft = size_t(u.size());
    char* to = out.data();
    size_t toLeft = size_t(out.size());
    if (iconv(cd, &in, &inLeft, &to, &toLeft) == size_t(-1)) {
        const qsizetype at = in - u.constData();
        const QString rest = QString::fromUtf8(u.constData() + at, u.size() - at);
        throw ECodePage(QStringLiteral("the character \"%1\" (U+%2) is not in code page %3")
                            .arg(rest.left(rest.isEmpty() || !rest[0].isHighSurrogate() ? 1 : 2))
                            .arg(rest.isEmpty() ? 0 : rest.toUcs4().value(0), 4, 16, QLatin1Char('0'))
                            .arg(QLatin1String(InfoOf(FCodePage).FileText)));
    }
    out.truncate(out.size() - qsizetype(toLeft));
    return out;
}

void TDbfTable::SetText(int field, const QString& text)
{
    const TDbfFieldDef& d = FFieldDefs[size_t(field)];
    const QByteArray bytes = Encode(text);
    const qsizetype n = FIconv ? std::min<qsizetype>(bytes.size(), d.Width) : CutUtf8(bytes, d.Width);
    std::memcpy(FRecord.data() + FOffsets[size_t(field)], bytes.constData(), size_t(n));
}

bool TDbfTable::SetNumber(int field, const QString& canonical)
{
    const TDbfFieldDef& d = FFieldDefs[size_t(field)];
    return FormatNumber(canonical, d.Width, d.Decimals, FRecord.data() + FOffsets[size_t(field)]);
}

bool TDbfTable::FormatNumber(const QString& canonical, int width, int decimals, char* out)
{
    QString number = canonical;
    const qsizetype point = number.indexOf(u'.');
    const bool rounded = point >= 0 && number.size() - point - 1 > decimals;
    if (rounded) number = Decimal::RoundToScale(number, decimals);
    const qsizetype p = number.indexOf(u'.');
    const QStringView whole = p < 0 ? QStringView(number) : QStringView(number).left(p);
    const QStringView fraction = p < 0 ? QStringView() : QStringView(number).mid(p + 1);
    const int fracWidth = decimals ? decimals + 1 : 0;
    if (whole.size() + fracWidth > width)
        throw ETooWide(QStringLiteral("the value %1 does not fit %2 characters with %3 decimals")
                           .arg(canonical)
                           .arg(width)
                           .arg(decimals));
    char* at = out + (width - fracWidth - whole.size());
    for (QChar c : whole) *at++ = char(c.unicode());
    if (decimals) {
        *at++ = '.';
        for (int k = 0; k < decimals; ++k) *at++ = k < fraction.size() ? char(fraction[k].unicode()) : '0';
    }
    return rounded;
}

void TDbfTable::SetDate(int field, const QDate& date)
{
    const QByteArray ymd = QByteArray::number(date.year()).rightJustified(4, '0')
                           + QByteArray::number(date.month()).rightJustified(2, '0')
                           + QByteArray::number(date.day()).rightJustified(2, '0');
    std::memcpy(FRecord.data() + FOffsets[size_t(field)], ymd.constData(), 8);
}

void TDbfTable::Post()
{
    FBuffer.append(FRecord);
    ++FPosted;
    if (FBuffer.size() >= kBufferBytes) Flush();
}

void TDbfTable::Flush()
{
    if (FBuffer.isEmpty() || !FDevice) return;
    rtl::WriteAll(*FDevice, FBuffer, FFileName);
    FBuffer.clear();
}

void TDbfTable::Close()
{
    if (!FDevice) return;
    FBuffer.append('\x1A');   // end of file
    Flush();
    if (!FCountKnown) {
        const qint64 end = FDevice->pos();
        char count[4];
        PutLE(count, quint32(FPosted), 4);
        if (!FDevice->seek(FStart + 4))
            throw rtl::EFCreateError(QStringLiteral("Cannot write file \"%1\". %2").arg(FFileName, FDevice->errorString()));
        rtl::WriteAll(*FDevice, QByteArrayView(count, 4), FFileName);
        FDevice->seek(end);
    }
    FDevice = nullptr;
    if (FIconv) iconv_close(static_cast<iconv_t>(FIconv));
    FIconv = nullptr;
}

} // namespace db
