#include "core/UFunc_DataHelpers.h"

#include <QFile>
#include <QHash>
#include <QWidget>

#include "core/UFunc_Messages.h"
#include "platform/data/MemTableEh.h"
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
    const QString lm = QStringLiteral("<") + kMarker;
    QString v = value;
    if (v.contains(lm)) v.replace(lm, lm + kMarker);
    for (const QString& tag : {QStringLiteral("</") + fieldName + u'>', QStringLiteral("<record>"), QStringLiteral("</record>")})
        if (v.contains(tag)) v.replace(tag, lm + tag.mid(1));
    return v;
}

QString UnescapeValue(const QString& value)
{
    const QString lm = QStringLiteral("<") + kMarker;
    if (!value.contains(lm)) return value;
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        out += value[i];
        if (value[i] == u'<' && i + 1 < value.size() && value[i + 1] == kMarker) ++i;
    }
    return out;
}

// Date-times in one form under every regional setting; the time is left out at midnight.
QString DateTimeText(const QDateTime& dt, TFieldType type)
{
    if (type == ftTime) return dt.time().toString(QStringLiteral("hh:mm:ss"));
    QString s = dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QTime t = dt.time();
    if (QTime(t.hour(), t.minute(), t.second()) != QTime(0, 0)) s += t.toString(QStringLiteral(" hh:mm:ss"));
    return s;
}

QString ValueText(const TField* field, const QVariant& v)
{
    if (v.isNull()) return QString();
    switch (ValueKindOf(field->DataType())) {
    case TValueKind::DateTime: return DateTimeText(v.toDateTime(), field->DataType());
    case TValueKind::Float: return Decimal::FromDouble(v.toDouble());   // "." and every digit
    case TValueKind::Decimal: return v.toString();
    case TValueKind::Integer:
    case TValueKind::LargeInt: return QString::number(v.toLongLong());
    case TValueKind::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return field->ValueToText(v, false);
    }
}

// The lines of a text joined with CR LF (lone CR and lone LF too).
QString WithCrLf(const QString& text)
{
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return s;
}

// The text between the first `open` at or after `from` and the next `close`;
// empty when either is missing.
QString Between(const QString& text, const QString& open, const QString& close, qsizetype from = 0)
{
    const qsizetype a = text.indexOf(open, from);
    if (a < 0) return QString();
    const qsizetype b = text.indexOf(close, a + open.size());
    if (b < 0) return QString();
    return text.mid(a + open.size(), b - a - open.size());
}

// The elements of one record, read one after the other, so that a value that
// holds another field's tags is not taken for that field. The first element
// of a name wins.
QHash<QString, QString> RecordElements(const QString& rec)
{
    QHash<QString, QString> out;
    qsizetype pos = 0;
    while (true) {
        const qsizetype lt = rec.indexOf(u'<', pos);
        if (lt < 0) break;
        const qsizetype gt = rec.indexOf(u'>', lt + 1);
        if (gt < 0) break;
        const QString name = rec.mid(lt + 1, gt - lt - 1);
        if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'<')) {
            pos = lt + 1;
            continue;
        }
        const QString close = QStringLiteral("</") + name + u'>';
        const qsizetype end = rec.indexOf(close, gt + 1);
        if (end < 0) {
            pos = gt + 1;
            continue;
        }
        if (!out.contains(name)) out.insert(name, UnescapeValue(rec.mid(gt + 1, end - gt - 1)));
        pos = end + close.size();
    }
    return out;
}

bool ParseInvariantFloat(const QString& text, double& v)
{
    bool ok = false;
    v = text.trimmed().toDouble(&ok);
    return ok;
}

bool ParseFileDateTime(const QString& text, QDateTime& v)
{
    const QString t = text.trimmed();
    for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"}) {
        v = QDateTime::fromString(t, QString::fromLatin1(f));
        if (v.isValid()) return true;
    }
    if (rtl::TryStrToDateTime(t, v)) return true;
    QDate d;
    if (rtl::TryStrToDate(t, d)) {
        v = QDateTime(d, QTime(0, 0));
        return true;
    }
    return false;
}

void SetFromText(TField* f, const QString& text)
{
    switch (f->DataType()) {
    case ftString:
    case ftWideString:
    case ftWideMemo:
        f->SetValue(text);
        return;
    case ftInteger: {
        int v = 0;
        if (rtl::TryStrToInt(text, v)) f->SetValue(v);
        return;
    }
    case ftFloat:
    case ftCurrency: {
        double v = 0;
        if (ParseInvariantFloat(text, v) || rtl::TryStrToFloat(text, v)) f->SetValue(v);
        return;
    }
    case ftDate:
    case ftDateTime: {
        QDateTime v;
        if (ParseFileDateTime(text, v)) f->SetValue(v);
        return;
    }
    default:
        try {
            f->SetValue(text);
        } catch (const rtl::EConvertError&) {
            // Left empty, as a value the field cannot hold.
        }
    }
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

void SaveToXMLFile(TMemTableEh* table, const QString& fileName)
{
    if (!table->Active() || table->FieldCount() == 0) return;
    if (fileName.trimmed().isEmpty()) throw rtl::Exception(QStringLiteral("FileName is empty"));
    table->CheckBrowseMode();

    QString s = kDeclaration + QStringLiteral("<memtableeh><fields>");
    for (TField* f : table->Fields()) {
        s += QStringLiteral("<field><fieldname>") + f->FieldName() + QStringLiteral("</fieldname><datatype>")
           + FieldTypeName(f->DataType()) + QStringLiteral("</datatype><size>") + QString::number(f->Size())
           + QStringLiteral("</size></field>");
    }
    s += QStringLiteral("</fields>");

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
                s += QStringLiteral("<record>");
                for (TField* f : table->Fields()) {
                    const QString text = ValueText(f, table->RowValue(row, f));
                    if (text.isEmpty()) continue;
                    s += u'<' + f->FieldName() + u'>' + EscapeValue(text, f->FieldName()) + QStringLiteral("</")
                       + f->FieldName() + u'>';
                }
                s += QStringLiteral("</record>");
            }
        } catch (...) {
            if (filtered) table->SetFiltered(true);
            throw;
        }
        if (filtered) table->SetFiltered(true);
    }
    s += QStringLiteral("</memtableeh>");
    rtl::SaveTextFile(fileName, WithCrLf(s) + QStringLiteral("\r\n"), rtl::TTextEncoding::Utf8Bom);
}

void LoadFromXMLFile(TMemTableEh* table, const QString& fileName)
{
    QString trimmedLeft = fileName;
    while (!trimmedLeft.isEmpty() && trimmedLeft.front().isSpace()) trimmedLeft.remove(0, 1);
    if (trimmedLeft.isEmpty()) throw rtl::Exception(QStringLiteral("FileName is empty"));
    if (!QFile::exists(fileName)) return;
    // Read before the table is emptied: a file that cannot be read costs nothing.
    const QString text = WithCrLf(rtl::LoadTextFile(fileName));

    CloseAndCreateDataSet(table);
    table->CheckBrowseMode();
    {
        TDetachedEvents events;
        events.Detach(table->BeforePost);
        events.Detach(table->BeforeScroll);
        events.Detach(table->AfterScroll);
        TControlsDisabled disabled(table);

        QStringList names;
        QString fields = Between(text, QStringLiteral("<fields>"), QStringLiteral("</fields>"));
        while (true) {
            const qsizetype a = fields.indexOf(QStringLiteral("<field>"));
            if (a < 0) break;
            const qsizetype b = fields.indexOf(QStringLiteral("</field>"), a);
            if (b < 0) break;
            const QString field = fields.mid(a + 7, b - a - 7);
            fields.remove(0, b + 8);
            if (field.isEmpty()) break;
            const QString name = Between(field, QStringLiteral("<fieldname>"), QStringLiteral("</fieldname>"));
            if (!name.isEmpty() && table->FindField(name)) names << name;
        }

        if (!names.isEmpty()) {
            qsizetype pos = 0;
            while (true) {
                const qsizetype a = text.indexOf(QStringLiteral("<record>"), pos);
                if (a < 0) break;
                const qsizetype b = text.indexOf(QStringLiteral("</record>"), a + 8);
                if (b < 0) break;   // a cut-off last record is left out
                const QHash<QString, QString> elements = RecordElements(text.mid(a + 8, b - a - 8));
                pos = b + 9;
                table->Append();
                bool any = false;
                try {
                    for (const QString& name : names) {
                        const QString value = elements.value(name);
                        if (value.isEmpty()) continue;
                        any = true;
                        SetFromText(table->FieldByName(name), value);
                    }
                    if (any) table->Post();
                    else table->Cancel();
                } catch (...) {
                    table->Cancel();
                    throw;
                }
            }
        }
        table->First();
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
