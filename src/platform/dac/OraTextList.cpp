#include "platform/dac/OraTextList.h"

#include <QStringList>

#include <algorithm>
#include <bit>
#include <vector>

namespace dac {

namespace {

// An element: its letters in bits 0-15 (or one of the codes below), bit 16 set for two bytes a
// letter, bit 17 for a letter of one byte above 127, its text's byte offset in the bits above.
constexpr quint64 kNullItem = 0xffff;
constexpr quint64 kNullStringItem = 0xfffe;
constexpr int kWideBit = 16;
constexpr int kLatin1Bit = 17;
constexpr int kOffsetShift = 18;

// Block b holds kFirstBlock << b bytes from offset kFirstBlock * (2^b - 1): the blocks double, so
// growing never moves a text.
constexpr qint64 kFirstBlock = 4096;

int BlockOf(qint64 offset)
{
    return int(std::bit_width(quint64(offset / kFirstBlock + 1)) - 1);
}

qint64 BlockStart(int block)
{
    return kFirstBlock * ((qint64(1) << block) - 1);
}

// The items lie in blocks as the texts do, block b holding kFirstItems << b of them from item
// kFirstItems * (2^b - 1): a growth never copies them into fresh memory.
constexpr qsizetype kFirstItems = 512;

int ItemBlockOf(qsizetype i)
{
    return int(std::bit_width(quint64(i / kFirstItems + 1)) - 1);
}

qsizetype ItemBlockStart(int block)
{
    return kFirstItems * ((qsizetype(1) << block) - 1);
}

bool IsText(quint64 item)
{
    return (item & 0xffff) <= quint64(TOraTextList::kMaxLetters);
}

qint64 BytesOf(quint64 item)
{
    return IsText(item) ? qint64(item & 0xffff) << ((item >> kWideBit) & 1) : 0;
}

[[maybe_unused]] const bool kConverts = QMetaType::registerConverter<TOraTextList, QVariantList>(&TOraTextList::toList);

} // namespace

struct TOraTextList::TData {
    std::vector<std::unique_ptr<quint64[]>> ItemBlocks;
    qsizetype Count = 0;
    std::vector<std::unique_ptr<char[]>> Blocks;
    qint64 End = 0;    // the offset the next text goes to (or after, to keep it in one block)
    qint64 Live = 0;   // the bytes the elements' texts take

    quint64& Item(qsizetype i) const
    {
        const int b = ItemBlockOf(i);
        return ItemBlocks[size_t(b)][size_t(i - ItemBlockStart(b))];
    }

    void AppendNulls(qsizetype count)
    {
        const qsizetype end = Count + count;
        while (Count < end) {
            const int b = ItemBlockOf(Count);
            if (ItemBlocks.size() <= size_t(b)) ItemBlocks.push_back(std::make_unique_for_overwrite<quint64[]>(size_t(kFirstItems << b)));
            const qsizetype blockEnd = std::min(end, ItemBlockStart(b + 1));
            std::fill(&Item(Count), &Item(Count) + (blockEnd - Count), kNullItem);
            Count = blockEnd;
        }
    }

    char* At(qint64 offset) const
    {
        const int b = BlockOf(offset);
        return Blocks[size_t(b)].get() + (offset - BlockStart(b));
    }

    // Room for bytes in one block, two-byte aligned when wide: its offset.
    qint64 Allocate(qint64 bytes, bool wide)
    {
        qint64 at = wide ? (End + 1) & ~qint64(1) : End;
        int b = BlockOf(at);
        while (at + bytes > BlockStart(b + 1)) at = BlockStart(++b);
        if (Blocks.size() <= size_t(b)) Blocks.resize(size_t(b) + 1);
        if (!Blocks[size_t(b)]) Blocks[size_t(b)] = std::make_unique_for_overwrite<char[]>(size_t(kFirstBlock << b));
        End = at + bytes;
        return at;
    }

    void Put(qsizetype i, QStringView s)
    {
        const char16_t* from = reinterpret_cast<const char16_t*>(s.constData());
        const qsizetype n = s.size();
        char16_t all = 0;
        for (qsizetype k = 0; k < n; ++k) all |= from[k];
        const bool wide = all > 0xff;
        const qint64 bytes = wide ? 2 * n : n;
        const qint64 at = bytes ? Allocate(bytes, wide) : 0;
        if (wide) {
            std::copy_n(from, n, reinterpret_cast<char16_t*>(At(at)));
        } else if (bytes > 0) {
            // An empty text takes no room: a list of only such texts has no block to point into.
            char* to = At(at);
            for (qsizetype k = 0; k < n; ++k) to[k] = char(from[k]);
        }
        Live += bytes - BytesOf(Item(i));
        Item(i) = quint64(at) << kOffsetShift | quint64(!wide && all > 0x7f) << kLatin1Bit | quint64(wide) << kWideBit | quint64(n);
    }

    // The same elements, their texts in fresh blocks without the places of texts replaced.
    std::shared_ptr<TData> Rebuilt() const
    {
        auto d = std::make_shared<TData>();
        d->AppendNulls(Count);
        for (qsizetype i = 0; i < Count; ++i) {
            const quint64 item = Item(i);
            const qint64 bytes = BytesOf(item);
            if (!IsText(item) || bytes == 0) {
                d->Item(i) = IsText(item) ? quint64(item & ((quint64(1) << kOffsetShift) - 1)) : item;
                continue;
            }
            const bool wide = (item >> kWideBit) & 1;
            const qint64 at = d->Allocate(bytes, wide);
            std::copy_n(At(qint64(item >> kOffsetShift)), bytes, d->At(at));
            d->Item(i) = quint64(at) << kOffsetShift | (item & ((quint64(1) << kOffsetShift) - 1));
            d->Live += bytes;
        }
        return d;
    }
};

TOraTextList::TOraTextList() = default;

TOraTextList::TData& TOraTextList::Detach()
{
    if (!D) D = std::make_shared<TData>();
    else if (D.use_count() > 1) D = D->Rebuilt();
    return *D;
}

qsizetype TOraTextList::size() const
{
    return D ? D->Count : 0;
}

void TOraTextList::appendNulls(qsizetype count)
{
    if (count <= 0) return;
    Detach().AppendNulls(count);
}

bool TOraTextList::set(qsizetype i, const QVariant& value)
{
    if (!value.isValid()) {
        TData& d = Detach();
        d.Live -= BytesOf(d.Item(i));
        d.Item(i) = kNullItem;
        return true;
    }
    if (value.typeId() != QMetaType::QString) return false;
    const QString& s = *static_cast<const QString*>(value.constData());
    if (!s.isNull()) return setText(i, s);
    TData& d = Detach();
    d.Live -= BytesOf(d.Item(i));
    d.Item(i) = kNullStringItem;
    return true;
}

bool TOraTextList::setText(qsizetype i, QStringView s)
{
    if (s.size() > kMaxLetters) return false;
    TData& d = Detach();
    d.Put(i, s);
    // Texts replaced leave their places: once they take most of the blocks, the blocks are made
    // again without them.
    if (d.End > (qint64(1) << 20) && d.End > 4 * d.Live) D = d.Rebuilt();
    return true;
}

TOraTextList::TText TOraTextList::text(qsizetype i) const
{
    const quint64 item = D->Item(i);
    TText t;
    if (item == kNullItem) return t;
    if (item == kNullStringItem) {
        t.Form = TText::NullString;
        return t;
    }
    t.Letters = qsizetype(item & 0xffff);
    t.Form = (item >> kWideBit) & 1 ? TText::Utf16 : (item >> kLatin1Bit) & 1 ? TText::Latin1 : TText::Ascii;
    static const char kNone = 0;
    t.Data = t.Letters ? D->At(qint64(item >> kOffsetShift)) : &kNone;
    return t;
}

QVariant TOraTextList::value(qsizetype i) const
{
    const TText t = text(i);
    switch (t.Form) {
    case TText::Null: return {};
    case TText::NullString: return QString();
    case TText::Ascii:
    case TText::Latin1: return t.Letters ? QString::fromLatin1(t.Data, t.Letters) : QString(QLatin1String(""));
    case TText::Utf16: return QString(reinterpret_cast<const QChar*>(t.Data), t.Letters);
    }
    return {};
}

QVariantList TOraTextList::toList() const
{
    QVariantList list;
    list.reserve(size());
    for (qsizetype i = 0; i < size(); ++i) list.append(value(i));
    return list;
}

bool operator==(const TOraTextList& a, const TOraTextList& b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QVariant x = a.value(i), y = b.value(i);
        if (x.isValid() != y.isValid()) return false;
        if (!x.isValid()) continue;
        const QString& s = *static_cast<const QString*>(x.constData());
        const QString& t = *static_cast<const QString*>(y.constData());
        if (s.isNull() != t.isNull() || s != t) return false;
    }
    return true;
}

bool CarriesElements(const QVariant& value)
{
    // The scalars that every assignment passes: answered without looking the list type up.
    const int type = value.typeId();
    if (type == QMetaType::UnknownType || type == QMetaType::QString || type == QMetaType::LongLong || type == QMetaType::Double) return false;
    return type == QMetaType::QVariantList || type == QMetaType::QStringList
           || value.metaType() == QMetaType::fromType<TOraTextList>();
}

} // namespace dac
