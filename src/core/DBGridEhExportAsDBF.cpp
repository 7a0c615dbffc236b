#include "core/DBGridEhExportAsDBF.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QSet>

#include "core/UFunc_Messages.h"
#include "platform/data/CalendarValue.h"
#include "platform/data/DB.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The part of shapelib's DBF interface the writer uses.
struct TShapeLib {
    using Create = void* (*)(const char*, const char*);
    using AddField = int (*)(void*, const char*, int, int, int);
    using WriteDirect = int (*)(void*, int, int, const void*);
    using WriteNull = int (*)(void*, int, int);
    using Close = void (*)(void*);
    Create DBFCreateEx = nullptr;
    AddField DBFAddField = nullptr;
    WriteDirect DBFWriteAttributeDirectly = nullptr;
    WriteNull DBFWriteNULLAttribute = nullptr;
    Close DBFClose = nullptr;
    QString Error;
};

const TShapeLib& Shp()
{
    static const TShapeLib lib = [] {
        TShapeLib l;
        static QLibrary so(QStringLiteral("shp"), 2);
        if (!so.load()) {
            l.Error = QStringLiteral("The DBF writer needs the library libshp (shapelib): %1").arg(so.errorString());
            return l;
        }
        l.DBFCreateEx = reinterpret_cast<TShapeLib::Create>(so.resolve("DBFCreateEx"));
        l.DBFAddField = reinterpret_cast<TShapeLib::AddField>(so.resolve("DBFAddField"));
        l.DBFWriteAttributeDirectly = reinterpret_cast<TShapeLib::WriteDirect>(so.resolve("DBFWriteAttributeDirectly"));
        l.DBFWriteNULLAttribute = reinterpret_cast<TShapeLib::WriteNull>(so.resolve("DBFWriteNULLAttribute"));
        l.DBFClose = reinterpret_cast<TShapeLib::Close>(so.resolve("DBFClose"));
        if (!l.DBFCreateEx || !l.DBFAddField || !l.DBFWriteAttributeDirectly || !l.DBFWriteNULLAttribute || !l.DBFClose)
            l.Error = QStringLiteral("The library libshp (shapelib) lacks the DBF functions.");
        return l;
    }();
    return lib;
}

// shapelib's field kinds (DBFFieldType).
constexpr int FTString = 0, FTInteger = 1, FTDouble = 2, FTDate = 5;

QByteArray CutUtf8(const QString& text, int bytes)
{
    QByteArray u = text.toUtf8();
    if (u.size() <= bytes) return u;
    int n = bytes;
    while (n > 0 && (uchar(u[n]) & 0xC0) == 0x80) --n;   // not inside a character
    return u.left(n);
}

} // namespace

TDBGridEhExportAsDBF::~TDBGridEhExportAsDBF() { Close(); }

void TDBGridEhExportAsDBF::Close()
{
    if (FHandle) Shp().DBFClose(FHandle);
    FHandle = nullptr;
}

void TDBGridEhExportAsDBF::ExportToStream(QIODevice* stream, bool exportAll)
{
    if (!Shp().Error.isEmpty()) UFunc::ShowError(Shp().Error);
    const QFileInfo target(AFileName);
    FTempName = QDir(target.absolutePath()).filePath(QStringLiteral(".%1.part.dbf").arg(target.completeBaseName()));
    try {
        grid::TDBGridEhExport::ExportToStream(stream, exportAll);
    } catch (...) {
        Close();
        QFile::remove(FTempName);
        QFile::remove(QFileInfo(FTempName).path() + u'/' + QFileInfo(FTempName).completeBaseName() + QStringLiteral(".cpg"));
        throw;
    }
}

void TDBGridEhExportAsDBF::WritePrefix()
{
    FHandle = Shp().DBFCreateEx(QFile::encodeName(FTempName).constData(), "UTF-8");
    if (!FHandle) UFunc::ShowError(QStringLiteral("Cannot create file \"%1\".").arg(AFileName));
    FFields.clear();
    QSet<QString> names;
    for (grid::TColumnEh* c : FExpCols) {
        const db::TField* f = c->Field();
        QString name = c->FieldName().left(10).toUpper();
        for (int k = 1; names.contains(name); ++k) name = name.left(10 - QString::number(k).size() - 1) + u'_' + QString::number(k);
        names.insert(name);
        const db::TFieldType t = f ? f->DataType() : db::ftUnknown;
        TField d{'C', 254, 0};
        int kind = FTString;
        if (f && db::IsStringType(t)) {
            d.Width = f->Size() > 0 && f->Size() < 254 && !db::IsBlobType(t) ? f->Size() : 254;
        } else if (t == db::ftSmallint || t == db::ftInteger || t == db::ftWord || t == db::ftLargeint
                   || t == db::ftLongWord || t == db::ftShortint || t == db::ftByte || t == db::ftAutoInc) {
            d = {'N', 20, 0};
            kind = FTInteger;
        } else if (t == db::ftOraNumber || t == db::ftBCD || t == db::ftFMTBcd) {
            d = {'N', 20, std::clamp(f->Scale(), 0, 15)};
            kind = d.Decimals ? FTDouble : FTInteger;
        } else if (t == db::ftFloat || t == db::ftCurrency || t == db::ftExtended || t == db::ftSingle) {
            d = {'N', 20, 10};
            kind = FTDouble;
        } else if (f && db::IsDateTimeType(t)) {
            d = {'D', 8, 0};
            kind = FTDate;
        }
        if (Shp().DBFAddField(FHandle, name.toUtf8().constData(), kind, d.Width, d.Decimals) < 0)
            UFunc::ShowError(QStringLiteral("Cannot add the field %1 to \"%2\".").arg(name, AFileName));
        FFields.push_back(d);
    }
    FRecord = 0;
}

void TDBGridEhExportAsDBF::WriteRecord()
{
    for (size_t i = 0; i < FExpCols.size(); ++i) {
        const TField& d = FFields[i];
        const QVariant v = CellValue(FExpCols[i]);
        QByteArray bytes;
        if (d.Type == 'C') {
            bytes = CutUtf8(v.isValid() && !v.isNull() ? v.toString() : CellText(FExpCols[i]), 254);
        } else if (v.isValid() && !v.isNull()) {
            if (d.Type == 'D') {
                const db::TCalendarValue c = db::TCalendarValue::FromVariant(v);
                if (c.IsValid()) bytes = c.Date().toString(QStringLiteral("yyyyMMdd")).toLatin1();
            } else {
                QString num = d.Decimals ? QString::number(v.toString().toDouble(), 'f', d.Decimals) : v.toString();
                if (num.size() <= d.Width) bytes = num.rightJustified(d.Width, u' ').toLatin1();
            }
        }
        const bool ok = bytes.isEmpty() ? Shp().DBFWriteNULLAttribute(FHandle, FRecord, int(i))
                                        : Shp().DBFWriteAttributeDirectly(FHandle, FRecord, int(i),
                                                                           (bytes + QByteArray(d.Width, d.Type == 'C' ? ' ' : ' ')).left(d.Width).constData());
        if (!ok && !bytes.isEmpty()) throw rtl::Exception(QStringLiteral("Cannot write record %1 of \"%2\".").arg(FRecord + 1).arg(AFileName));
    }
    ++FRecord;
}

void TDBGridEhExportAsDBF::WriteSuffix()
{
    Close();
    const QFileInfo target(AFileName);
    const QString cpgTemp = QFileInfo(FTempName).path() + u'/' + QFileInfo(FTempName).completeBaseName() + QStringLiteral(".cpg");
    const QString cpg = target.path() + u'/' + target.completeBaseName() + QStringLiteral(".cpg");
    QFile::remove(AFileName);
    if (!QFile::rename(FTempName, AFileName)) throw rtl::EFCreateError(QStringLiteral("Cannot write file \"%1\".").arg(AFileName));
    QFile::remove(cpg);
    QFile::rename(cpgTemp, cpg);
}
