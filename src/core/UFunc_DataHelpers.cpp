#include "core/UFunc_DataHelpers.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QVarLengthArray>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "core/UFunc_Messages.h"
#include "platform/data/MemTableEh.h"
#include "platform/rtl/DamagedFiles.h"
#include "platform/rtl/TextEncoding.h"
#include "platform/vcl/Classes.h"

using namespace db;

namespace {

// Forms, data modules and frames are the containers the close helpers go into.
bool IsContainer(QObject* o)
{
    if (qobject_cast<vcl::TDataModule*>(o) || qobject_cast<vcl::TFrame*>(o)) return true;
    auto* w = qobject_cast<QWidget*>(o);
    return w && w->isWindow();
}

// The Safe variants: a failure of the program's exception family goes to the
// error window (which ends in the silent abort); the silent abort itself and
// anything else pass on unchanged.
template <typename F>
void RunSafe(F&& f)
{
    try {
        f();
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        UFunc::ShowError(e.Message());
    }
}

// Restores detached dataset events when the scope ends, also on failure.
class TDetachedEvents {
public:
    void Detach(TDataSet::TDataSetNotifyEvent& event)
    {
        FSaved.push_back({&event, event});
        event = nullptr;
    }
    ~TDetachedEvents()
    {
        for (auto& [slot, handler] : FSaved) *slot = handler;
    }

private:
    std::vector<std::pair<TDataSet::TDataSetNotifyEvent*, TDataSet::TDataSetNotifyEvent>> FSaved;
};

class TControlsDisabled {
public:
    explicit TControlsDisabled(TDataSet* ds) : FDataSet(ds) { ds->DisableControls(); }
    ~TControlsDisabled() { FDataSet->EnableControls(); }

private:
    TDataSet* FDataSet;
};

// ---- the file form

const QString kDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

// Values may hold the text of their own closing tag or of a record tag, which
// would cut them. Such sequences get a marker after their "<" that files of
// older versions never contain (a private-use character); a "<" already
// followed by the marker gets a second one, so reading undoes exactly this.
const QChar kMarker(0xE000);

QString EscapeValue(const QString& value, const QString& fieldName)
{
    if (!value.contains(u'<')) return value;
    const QString lm = QStringLiteral("<") + kMarker;
    QString v = value;
    if (v.contains(lm)) v.replace(lm, lm + kMarker);
    for (const QString& tag : {QStringLiteral("</") + fieldName + u'>', QStringLiteral("<record>"), QStringLiteral("</record>")})
        if (v.contains(tag)) v.replace(tag, lm + tag.mid(1));
    return v;
}

QString UnescapeValue(QStringView value)
{
    const QString lm = QStringLiteral("<") + kMarker;
    if (!value.contains(lm)) return value.toString();
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        out += value[i];
        if (value[i] == u'<' && i + 1 < value.size() && value[i + 1] == kMarker) ++i;
    }
    return out;
}

// Date-times in one form under every regional setting (the calendar text: fractions and zones
// when there are any); the time is left out at midnight.
QString DateTimeText(const QVariant& v, TFieldType type)
{
    const TCalendarValue c = TCalendarValue::FromVariant(v);
    if (type == ftTime) {
        const QTime t = c.ToDateTime().time();
        return t.toString(t.msec() ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss"));
    }
    const QString s = c.ToText();
    if (c.Hour() == 0 && c.Minute() == 0 && c.Second() == 0 && c.Nanosecond() == 0 && !c.HasZone())
        return s.left(10);
    return s;
}

// Binary values that are not text (not valid UTF-8) are written behind this
// mark in base64; every other value keeps the text form files always had.
// Older versions also wrote text with a lone CR or LF this way: still read.
const QString kBinaryMark = QString(kMarker) + QStringLiteral("base64:");

bool IsFileSafeText(const QByteArray& bytes)
{
    return rtl::IsValidUtf8(bytes) && !QString::fromUtf8(bytes).startsWith(kBinaryMark);
}

QString ValueText(const TField* field, const QVariant& v)
{
    if (v.isNull()) return QString();
    switch (ValueKindOf(field->DataType())) {
    case TValueKind::DateTime: return DateTimeText(v, field->DataType());
    case TValueKind::Float: return Decimal::FromDouble(v.toDouble());   // "." and every digit
    case TValueKind::Decimal: return v.toString();
    case TValueKind::Integer:
    case TValueKind::LargeInt: return QString::number(v.toLongLong());
    case TValueKind::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TValueKind::Bytes: {
        if (v.typeId() != QMetaType::QByteArray) return field->ValueToText(v, false);
        const QByteArray bytes = v.toByteArray();
        if (IsFileSafeText(bytes)) return QString::fromUtf8(bytes);
        return kBinaryMark + QString::fromLatin1(bytes.toBase64());
    }
    default: return field->ValueToText(v, false);
    }
}

// The file as it is written: in pieces of whole records, each encoded and
// written as it fills, so that saving never holds the file twice. The
// temporary file replaces the old one only once everything was written.
class TFileWriter {
public:
    TFileWriter(const QString& fileName, bool ownerOnly) : FFile(fileName), FFileName(fileName)
    {
        if (!FFile.open(QIODevice::WriteOnly)) Fail();
        // Restricted before anything is written: no moment in which others could read it.
        if (ownerOnly && !FFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) Fail();
        FText.reserve(kPiece + kPiece / 4);
    }
    void Append(QStringView text) { FText += text; }
    void Append(QChar c) { FText += c; }
    // Writes what was appended once it is a piece's worth (always at a record's end).
    void Flush(bool always = false)
    {
        if (FText.size() < kPiece && !always) return;
        const QByteArray bytes = rtl::EncodeText(FText, FFirst ? rtl::TTextEncoding::Utf8Bom : rtl::TTextEncoding::Utf8);
        FFirst = false;
        if (FFile.write(bytes) != bytes.size()) Fail();
        FText.clear();
    }
    void Commit()
    {
        Flush(true);
        if (!FFile.commit()) Fail();
    }

private:
    static constexpr qsizetype kPiece = 1 << 16;
    [[noreturn]] void Fail()
    {
        throw rtl::EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FFileName, FFile.errorString()));
    }
    QSaveFile FFile;
    QString FFileName;
    QString FText;
    bool FFirst = true;
};

// ---- reading

// Reads the file's text in one pass. Closing tags are indexed by name once, so
// an element without its closing tag costs no search of the rest. A file cut
// off (no closing root tag, a record or the field list without its end) or
// with a record inside a record is damaged; inside a record, an opening tag
// without its closing tag is skipped as before.
class TFileReader {
public:
    TFileReader(const QString& text, const QString& fileName) : s(text), FFileName(fileName)
    {
        const QStringView view(s);
        const qsizetype n = s.size();
        for (qsizetype p = 0; p + 1 < n; ++p) {
            if (s[p] != u'<' || s[p + 1] != u'/') continue;
            qsizetype j = p + 2;
            while (j < n && s[j] != u'>' && s[j] != u'<') ++j;
            if (j < n && s[j] == u'>') FClosings[view.mid(p + 2, j - p - 2)].push_back(p);
        }
    }

    // Reads the field list; false when the file keeps none of the table's
    // fields: then there are no records to read. A file without text (also one
    // of a byte-order mark alone) is damaged: a table file always has its root.
    bool ReadFields(TMemTableEh* table)
    {
        if (IsBlank(s)) Damaged(QStringLiteral("it is empty"));
        FRootEnd = s.lastIndexOf(QStringLiteral("</memtableeh>"));
        if (FRootEnd < 0) Damaged(QStringLiteral("it ends before its closing tag \"</memtableeh>\""));
        FPos = 0;
        const qsizetype fieldsAt = s.indexOf(QStringLiteral("<fields>"));
        if (fieldsAt >= 0 && fieldsAt < FRootEnd) {
            const qsizetype fieldsEnd = s.indexOf(QStringLiteral("</fields>"), fieldsAt);
            if (fieldsEnd < 0 || fieldsEnd > FRootEnd) Damaged(QStringLiteral("its field list has no end"));
            ReadFields(fieldsAt + 8, fieldsEnd, table);
            FPos = fieldsEnd + 9;
        }
        return !Names.isEmpty();
    }

    // Calls record(number, values) for each record in one pass; values are
    // (index into Names, text), the first element of a name, none empty (a
    // record of nulls has none).
    template <typename F>
    void ForEachRecord(F&& record)
    {
        const QString open = QStringLiteral("<record>");
        const QString close = QStringLiteral("</record>");
        std::vector<std::pair<int, QString>> values;
        int number = 0;
        qsizetype at = s.indexOf(open, FPos);
        while (at >= 0 && at < FRootEnd) {
            ++number;
            const qsizetype end = s.indexOf(close, at + open.size());
            if (end < 0 || end > FRootEnd) Damaged(QStringLiteral("record %1 is cut off").arg(number));
            // Values never hold a record tag (they are written escaped), so a
            // record tag before this record's end is another record inside it.
            const qsizetype inner = QStringView(s).mid(at + open.size(), end - at - open.size()).indexOf(open);
            if (inner >= 0) Damaged(QStringLiteral("record %1 holds another record").arg(number));
            values.clear();
            RecordValues(at + open.size(), end, values);
            record(number, values);
            at = s.indexOf(open, end + close.size());
        }
    }

    QStringList Names;   // the file's fields that the table has

    [[noreturn]] void Damaged(const QString& reason) const { throw rtl::EDamagedFileError(FFileName, reason); }

private:
    // The first closing tag "</name>" in [from, to); -1 when there is none.
    qsizetype ClosingTag(QStringView name, qsizetype from, qsizetype to) const
    {
        const auto it = FClosings.constFind(name);
        if (it == FClosings.constEnd()) return -1;
        const auto found = std::lower_bound(it->begin(), it->end(), from);
        if (found == it->end() || *found + name.size() + 3 > to) return -1;
        return *found;
    }

    // The text between the first "<tag>" in [from, to) and its closing tag.
    QStringView Element(const QString& tag, qsizetype from, qsizetype to, qsizetype* after = nullptr) const
    {
        const qsizetype found = QStringView(s).mid(from, to - from).indexOf(QString(u'<' + tag + u'>'));
        if (found < 0) return {};
        const qsizetype a = from + found;
        const qsizetype b = ClosingTag(tag, a + tag.size() + 2, to);
        if (b < 0) return {};
        if (after) *after = b + tag.size() + 3;
        return QStringView(s).mid(a + tag.size() + 2, b - a - tag.size() - 2);
    }

    static bool IsBlank(const QString& text)
    {
        for (const QChar c : text)
            if (!c.isSpace()) return false;
        return true;
    }

    void ReadFields(qsizetype from, qsizetype to, TMemTableEh* table)
    {
        qsizetype pos = from;
        while (pos < to) {
            qsizetype after = -1;
            const QStringView field = Element(QStringLiteral("field"), pos, to, &after);
            if (field.isEmpty()) break;
            pos = after;
            const qsizetype start = field.data() - s.data();
            const QString name = Element(QStringLiteral("fieldname"), start, start + field.size()).toString();
            // Calculated and lookup fields are never loaded.
            const TField* f = name.isEmpty() ? nullptr : table->FindField(name);
            if (f && f->FieldKind() == fkData && !Names.contains(name)) Names << name;
        }
    }

    // The values of the kept names in one record [from, to), read element by
    // element so that a value holding another field's tags is not taken for
    // that field; the first element of a name wins.
    void RecordValues(qsizetype from, qsizetype to, std::vector<std::pair<int, QString>>& values) const
    {
        const QStringList& names = Names;
        QVarLengthArray<bool, 32> seen(names.size());
        std::fill(seen.begin(), seen.end(), false);
        qsizetype pos = from;
        while (pos < to) {
            const qsizetype lt = s.indexOf(u'<', pos);
            if (lt < 0 || lt >= to) break;
            qsizetype gt = lt + 1;
            while (gt < to && s[gt] != u'>' && s[gt] != u'<') ++gt;
            if (gt >= to) break;
            if (s[gt] == u'<' || gt == lt + 1 || s[lt + 1] == u'/') {
                pos = s[gt] == u'<' ? gt : gt + 1;
                continue;
            }
            const QStringView name = QStringView(s).mid(lt + 1, gt - lt - 1);
            const qsizetype end = ClosingTag(name, gt + 1, to);
            if (end < 0) {
                pos = gt + 1;
                continue;
            }
            qsizetype k = names.size() - 1;
            while (k >= 0 && names[k] != name) --k;
            if (k >= 0 && !seen[k]) {
                seen[k] = true;
                if (end > gt + 1) values.emplace_back(int(k), UnescapeValue(QStringView(s).mid(gt + 1, end - gt - 1)));
            }
            pos = end + name.size() + 3;
        }
    }

    const QString& s;
    QString FFileName;
    qsizetype FRootEnd = -1;
    qsizetype FPos = 0;
    QHash<QStringView, std::vector<qsizetype>> FClosings;
};

bool ParseFileFloat(const QString& text, double& v)
{
    bool ok = false;
    v = text.trimmed().toDouble(&ok);
    if (!ok && !rtl::TryStrToFloat(text, v)) return false;
    return std::isfinite(v);
}

// The file's calendar text ("yyyy-mm-dd[ hh:nn:ss[.fraction]]", a zone when there is one), a
// time alone for time fields, else the regional forms of older files.
bool ParseFileDateTime(const QString& text, TFieldType type, QVariant& v)
{
    const QString t = text.trimmed();
    if (const TCalendarValue c = TCalendarValue::FromText(t); c.IsValid()) {
        v = QVariant::fromValue(c);
        return true;
    }
    if (type == ftTime) {
        QTime time = QTime::fromString(t, QStringLiteral("HH:mm:ss.zzz"));
        if (!time.isValid()) time = QTime::fromString(t, QStringLiteral("HH:mm:ss"));
        if (time.isValid()) {
            v = TCalendarValue::Carrier(QDate(1899, 12, 30), time);
            return true;
        }
    }
    QDateTime dt;
    if (rtl::TryStrToDateTime(t, dt)) {
        v = dt;
        return true;
    }
    QDate d;
    if (rtl::TryStrToDate(t, d)) {
        v = TCalendarValue::Carrier(d, QTime(0, 0));
        return true;
    }
    return false;
}

// The value a field gets from its text in the file; false when the text is no
// value of the field's type.
bool ReadFileValue(const TField* f, const QString& text, QVariant& value)
{
    switch (ValueKindOf(f->DataType())) {
    case TValueKind::Text: value = text; return true;
    case TValueKind::Float: {
        double d = 0;
        if (!ParseFileFloat(text, d)) return false;
        value = d;
        return true;
    }
    case TValueKind::DateTime:
        if (!ParseFileDateTime(text, f->DataType(), value)) return false;
        break;
    case TValueKind::Bytes: {
        if (!text.startsWith(kBinaryMark)) {
            value = text.toUtf8();
            return true;
        }
        const auto decoded = QByteArray::fromBase64Encoding(text.mid(kBinaryMark.size()).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return false;
        value = *decoded;
        return true;
    }
    default: value = text; break;
    }
    try {
        value = f->ConvertValue(value);
    } catch (const rtl::EConvertError&) {
        return false;
    }
    return !value.isNull();
}

} // namespace

// ---------------------------------------------------------------------------

namespace TComponentHelper {

void CloseDataSets(QObject* component)
{
    for (QObject* child : component->children()) {
        if (auto* ds = qobject_cast<TDataSet*>(child)) ds->Close();
        else if (IsContainer(child)) CloseDataSets(child);
    }
}

void CloseDataSetsSafe(QObject* component)
{
    for (QObject* child : component->children()) {
        if (auto* ds = qobject_cast<TDataSet*>(child)) {
            if (!ds->Active()) continue;
            try {
                ds->Close();
            } catch (...) {
                UFunc::pNull();
            }
        } else if (IsContainer(child)) {
            CloseDataSets(child);
        }
    }
}

} // namespace TComponentHelper

namespace TDataSetHelper {

void CloseSafe(TDataSet* dataSet)
{
    RunSafe([dataSet] { dataSet->Close(); });
}

} // namespace TDataSetHelper

namespace TMemTableEhHelper {

void OpenSafe(TMemTableEh* table)
{
    RunSafe([table] { table->Open(); });
}

void OpenIfClose(TMemTableEh* table)
{
    if (!table->Active()) table->Open();
}

void PostIfEdit(TMemTableEh* table)
{
    if (table->State() == dsEdit || table->State() == dsInsert) table->Post();
}

void CancelIfEdit(TMemTableEh* table)
{
    if (table->State() == dsEdit || table->State() == dsInsert) table->Cancel();
}

int ActiveRecNo(TMemTableEh* table)
{
    return table->Active() ? table->RecNo() : -1;
}

void CloseAndCreateDataSet(TMemTableEh* table)
{
    table->Close();
    table->CreateDataSet();
}

void SaveToXMLFile(TMemTableEh* table, const QString& fileName, const TXMLFileOptions& options)
{
    if (!table->Active() || table->FieldCount() == 0) return;
    if (fileName.trimmed().isEmpty()) throw rtl::Exception(QStringLiteral("FileName is empty"));
    table->CheckBrowseMode();

    TFileWriter out(fileName, options.OwnerOnly);
    out.Append(kDeclaration);
    out.Append(u"<memtableeh><fields>");
    for (TField* f : table->Fields()) {
        out.Append(u"<field><fieldname>");
        out.Append(f->FieldName());
        out.Append(u"</fieldname><datatype>");
        out.Append(options.TypeNames.value(f->FieldName(), FieldTypeName(f->DataType())));
        out.Append(u"</datatype><size>");
        out.Append(QString::number(f->Size()));
        out.Append(u"</size></field>");
    }
    out.Append(u"</fields>");

    {
        // Every record is written, also those a filter hides: a filtered view
        // must not cost the rows it does not show. The records are read where
        // they stand; the current record does not move.
        TDetachedEvents events;
        events.Detach(table->BeforeScroll);
        events.Detach(table->AfterScroll);
        TControlsDisabled disabled(table);
        const bool filtered = table->Filtered();
        if (filtered) table->SetFiltered(false);
        try {
            table->FetchAll();
            for (int row = 0; row < table->ViewRowCount(); ++row) {
                out.Append(u"<record>");
                for (TField* f : table->Fields()) {
                    const QString text = ValueText(f, table->RowValue(row, f));
                    if (text.isEmpty()) continue;
                    out.Append(u'<');
                    out.Append(f->FieldName());
                    out.Append(u'>');
                    out.Append(EscapeValue(text, f->FieldName()));
                    out.Append(u"</");
                    out.Append(f->FieldName());
                    out.Append(u'>');
                }
                out.Append(u"</record>");
                out.Flush();
            }
        } catch (...) {
            if (filtered) table->SetFiltered(true);
            throw;
        }
        if (filtered) table->SetFiltered(true);
    }
    out.Append(u"</memtableeh>\r\n");
    out.Commit();
}

void LoadFromXMLFile(TMemTableEh* table, const QString& fileName)
{
    QString trimmedLeft = fileName;
    while (!trimmedLeft.isEmpty() && trimmedLeft.front().isSpace()) trimmedLeft.remove(0, 1);
    if (trimmedLeft.isEmpty()) throw rtl::Exception(QStringLiteral("FileName is empty"));
    if (!QFile::exists(fileName)) return;
    // Read before the table is touched: a file that cannot be read costs nothing.
    // Line breaks are read as they stand: values come back byte for byte (files
    // of older versions hold CR LF, which they also had in the table).
    const QString text = rtl::LoadTextFile(fileName);
    if (!table->Active()) CloseAndCreateDataSet(table);
    table->CheckBrowseMode();

    // The file's records replace the table's in one step, read and appended in
    // one pass, with the table's record events (defaults set in OnNewRecord,
    // AfterPost, calculated fields) but without the posting check and
    // scrolling. A damaged file, a value that cannot be read or a record the
    // table refuses loads nothing and the table keeps its records.
    TFileReader reader(text, fileName);
    if (!reader.ReadFields(table)) {
        table->ReplaceRecords([] {});
        table->First();
        return;
    }
    std::vector<TField*> fields;
    for (const QString& name : reader.Names) fields.push_back(table->FieldByName(name));
    TDetachedEvents events;
    events.Detach(table->BeforePost);
    events.Detach(table->BeforeScroll);
    events.Detach(table->AfterScroll);
    TControlsDisabled disabled(table);
    table->ReplaceRecords([&] {
        reader.ForEachRecord([&](int recordNo, const std::vector<std::pair<int, QString>>& record) {
            try {
                table->Append();
                for (const auto& [k, text] : record) {
                    QVariant value;
                    if (!ReadFileValue(fields[size_t(k)], text, value))
                        reader.Damaged(QStringLiteral("record %1 holds \"%2\", which is no value of field %3")
                                           .arg(recordNo).arg(text, reader.Names[k]));
                    fields[size_t(k)]->SetValue(value);
                }
                table->Post();
            } catch (const rtl::EDamagedFileError&) {
                throw;
            } catch (const rtl::Exception& e) {
                reader.Damaged(QStringLiteral("record %1 cannot be loaded: %2").arg(recordNo).arg(e.Message()));
            }
        });
    });
    table->First();
}

void LoadSettingsFromXMLFile(TMemTableEh* table, const QString& fileName)
{
    try {
        LoadFromXMLFile(table, fileName);
    } catch (const rtl::EDamagedFileError& e) {
        rtl::KeepDamagedFile(fileName, e.Reason());
    }
}

void LoadFromDS(TMemTableEh* table, TDataSet* dataSet)
{
    CloseAndCreateDataSet(table);
    if (!dataSet || !dataSet->Active()) return;
    const int recNo = dataSet->RecNo();
    {
        TDetachedEvents events;
        events.Detach(table->BeforeScroll);
        events.Detach(table->AfterScroll);
        events.Detach(dataSet->BeforeScroll);
        events.Detach(dataSet->AfterScroll);
        table->LoadFromDataSet(dataSet, -1, lmAppend);
        if (recNo > 0 && dataSet->RecNo() != recNo) dataSet->SetRecNo(recNo);
    }
}

} // namespace TMemTableEhHelper
