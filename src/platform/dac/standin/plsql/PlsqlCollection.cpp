// A collection's storage: one run of whole-number keys kept by position, anything else in a
// tree ordered as the keys compare.

#include "platform/dac/standin/plsql/PlsqlTree.h"

#include <bit>
#include <memory>
#include <new>

#include <QtGlobal>
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace dac::standin::plsql {

namespace {

// Only an exact qint64 counts as whole: a QVariant holding an int 5 would be sorted among the
// other keys.
bool Whole(const QVariant& key)
{
    static const QMetaType whole = QMetaType::fromType<qint64>();
    return key.metaType() == whole;
}

qint64 WholeOf(const QVariant& key)
{
    // Reads the variant's storage directly, so the caller must have checked Whole first.
    return *static_cast<const qint64*>(key.constData());
}

QVariant Key(qint64 n)
{
    return QVariant::fromValue<qint64>(n);
}

} // namespace

// Whole keys come first, by value (9 before 10), then all other keys by their text. Two other keys
// with the same text are one key.
bool TCollection::KeyLess(const QVariant& a, const QVariant& b)
{
    // Whole-number keys read in place: every element's look-up compares a key with some twenty.
    const bool an = Whole(a), bn = Whole(b);
    if (an && bn) return WholeOf(a) < WholeOf(b);
    if (an != bn) return an;
    return a.toString() < b.toString();
}

// Brings equal subscripts to one key: 2.5 rounds to 3, and the string "007" becomes 7. A string
// that is no whole number, such as "1.5", stays text.
QVariant TCollection::KeyOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::Double) return Key(qRound64(value.toDouble()));
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 n = value.toString().toLongLong(&ok);
        if (ok) return Key(n);
    }
    return value;
}

QVariantList TCollection::Values() const
{
    // FSparse is tested before FListed here and elsewhere because Reset sets FListed and ToTree
    // then adds the tree, so both can be set at once. The tree wins.
    if (!FSparse && FListed) return FTextual ? FTexts.toList() : FList;
    QVariantList list;
    list.reserve(qsizetype(Count()));
    if (FSparse) {
        for (const auto& [k, v] : *FSparse) list.append(v.V);
        return list;
    }
    // By position: no key is made for an element.
    for (qint64 i = 0; i < FCount; ++i) list.append(At(FStart + i).V);
    return list;
}

// Hands a text list over in its own type, which FromCarried recognises and takes back without
// making a QVariant for each element.
QVariant TCollection::Carried() const
{
    if (!FSparse && FListed) return FTextual ? QVariant::fromValue(FTexts) : QVariant(FList);
    return Values();
}

// Tells whether the elements are plain values under the keys 1, 2, 3 and so on, so that a bare
// list loses nothing. An empty collection qualifies.
bool TCollection::ScalarsFromOne() const
{
    if (FSparse) {
        // A tree can hold a full run again once its gap is refilled, so the keys are counted: 1,
        // 2, 4 fails at 4, where 3 is due.
        qint64 next = 1;
        for (const auto& [k, v] : *FSparse) {
            if (v.Fields || v.Coll || v.Cursor || !Whole(k) || WholeOf(k) != next) return false;
            ++next;
        }
        return true;
    }
    // A list holds plain values only, and its keys start at 1.
    if (FListed) return true;
    if (FCount > 0 && FBase != 1) return false;
    for (qint64 i = 0; i < FCount; ++i) {
        const TValue& v = At(FStart + i);
        if (v.Fields || v.Coll || v.Cursor) return false;
    }
    return true;
}

std::shared_ptr<TCollection> TCollection::FromValues(const QVariantList& values)
{
    auto c = std::make_shared<TCollection>();
    c->FTextual = false;
    c->FList = values;
    // FCount is kept beside the list and must match its length, since key checks use FCount alone.
    c->FCount = values.size();
    return c;
}

std::shared_ptr<TCollection> TCollection::FromCarried(const QVariant& values)
{
    if (values.metaType() != QMetaType::fromType<dac::TOraTextList>()) return FromValues(values.toList());
    auto c = std::make_shared<TCollection>();
    c->FTexts = values.value<dac::TOraTextList>();
    c->FCount = c->FTexts.size();
    return c;
}

// Copies whichever form the other has. A run of places is packed to start at place 0, so the
// places its erased first elements left are not carried over.
TCollection::TCollection(const TCollection& other) : FBase(other.FBase), FSize(other.FSize)
{
    if (other.FSparse) {
        FSparse = std::make_unique<TTree>(*other.FSparse);
        return;
    }
    if (other.FListed) {
        FTextual = other.FTextual;
        FList = other.FList;
        FTexts = other.FTexts;
        FCount = other.FCount;
        return;
    }
    FListed = false;
    while (Capacity() < other.FCount) Grow();
    for (qint64 i = 0; i < other.FCount; ++i) Place(i) = other.At(other.FStart + i);
    FCount = other.FCount;
}

TCollection& TCollection::operator=(const TCollection& other)
{
    if (this != &other) {
        // The copy is made before anything is dropped, so a failed allocation leaves this
        // collection as it was.
        TCollection copy(other);
        Reset();
        FBlocks = std::move(copy.FBlocks);
        // The copy's destructor runs Reset; with its blocks moved away, a count left above 0 would
        // make it destroy places it no longer has.
        FBuilt = std::exchange(copy.FBuilt, 0);
        FBase = copy.FBase;
        FStart = copy.FStart;
        FCount = copy.FCount;
        FSparse = std::move(copy.FSparse);
        FSize = copy.FSize;
        FListed = copy.FListed;
        FTextual = copy.FTextual;
        FList = std::move(copy.FList);
        FTexts = std::move(copy.FTexts);
    }
    return *this;
}

TCollection::~TCollection()
{
    Reset();
}

// Each block is twice as large as the one before, so block b starts at kFirstBlock * (2^b - 1).
// Position 3 * kFirstBlock gives 3 + 1 = 4, bit width 3, hence block 2, offset 0.
TValue* TCollection::Address(qint64 position) const
{
    const auto block = std::bit_width(quint64(position / kFirstBlock + 1)) - 1;
    return FBlocks[size_t(block)].get() + (position - kFirstBlock * ((qint64(1) << block) - 1));
}

TValue& TCollection::At(qint64 position) const
{
    return *Address(position);
}

// Places are constructed strictly in order: a new position must equal FBuilt, as Reset destroys
// exactly the first FBuilt. A place built earlier was blanked when its element was erased, so it
// comes back empty.
TValue& TCollection::Place(qint64 position)
{
    if (position < FBuilt) return At(position);
    TValue* at = new (Address(position)) TValue();
    ++FBuilt;
    return *at;
}

// Adds a block and never moves the old ones, so growth leaves pointers to elements valid.
void TCollection::Grow()
{
    // Bare memory: a place is made when an element first takes it.
    const size_t bytes = size_t(kFirstBlock << FBlocks.size()) * sizeof(TValue);
#ifdef Q_OS_LINUX
    // A large block is mapped with its pages made at once: faulting in the megabytes of a
    // collection of many thousand elements page by page costs more than writing them.
    if (bytes >= kMappedBlockBytes) {
        void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (block == MAP_FAILED) throw std::bad_alloc();
        FBlocks.push_back(std::unique_ptr<TValue, TFreeBlock>(static_cast<TValue*>(block), TFreeBlock{bytes}));
        return;
    }
#endif
    FBlocks.push_back(std::unique_ptr<TValue, TFreeBlock>(static_cast<TValue*>(::operator new(bytes))));
}

// Frees memory only. The elements must be destroyed beforehand, and munmap needs the length kept
// in Mapped.
void TCollection::TFreeBlock::operator()(TValue* block) const
{
#ifdef Q_OS_LINUX
    if (Mapped) {
        munmap(block, Mapped);
        return;
    }
#endif
    ::operator delete(static_cast<void*>(block));
}

// Returns to an empty text list but leaves FSize alone, so a collection whose elements were all
// erased keeps its size. Elements are destroyed before the blocks, as Address looks them up there.
void TCollection::Reset()
{
    for (qint64 i = 0; i < FBuilt; ++i) std::destroy_at(Address(i));
    FBuilt = 0;
    FBlocks.clear();
    FSparse.reset();
    FListed = true;
    FTextual = true;
    FList = QVariantList();
    FTexts = dac::TOraTextList();
    FBase = 1;
    FStart = 0;
    FCount = 0;
}

// Turns the list into places, key 1 at place 0. Only Reset or an assignment brings the list form
// back. With a tree there is nothing to move and just the flag is cleared.
void TCollection::Unlist()
{
    if (!FListed) return;
    FListed = false;
    if (FSparse) return;
    if (FTextual) {
        const dac::TOraTextList texts = std::exchange(FTexts, dac::TOraTextList());
        while (Capacity() < FCount) Grow();
        for (qint64 i = 0; i < FCount; ++i) Place(i).V = texts.value(qsizetype(i));
        return;
    }
    // Taken out of the member first, so that isDetached below tells of outside holders only.
    QVariantList list = std::exchange(FList, QVariantList());
    while (Capacity() < FCount) Grow();
    // Nothing else holding the list, its values are moved rather than copied.
    const bool own = list.isDetached();
    for (qint64 i = 0; i < FCount; ++i) Place(i).V = own ? std::move(list[qsizetype(i)]) : list.at(qsizetype(i));
}

bool TCollection::Listed(const QVariant& key) const
{
    if (FSparse || !FListed || !Whole(key)) return false;
    const qint64 n = WholeOf(key);
    return n >= 1 && n <= FCount;
}

// Overwrites an existing element without leaving the list form. False means the key is not in a
// list and nothing was changed; it never appends.
bool TCollection::SetScalar(const QVariant& key, QVariant&& value)
{
    if (!Listed(key)) return false;
    const qsizetype i = qsizetype(WholeOf(key) - 1);
    if (FTextual) {
        if (FTexts.set(i, value)) return true;
        // The text list refused the value, so the whole list becomes one of variants.
        Detext();
    }
    FList[i] = std::move(value);
    return true;
}

bool TCollection::SetText(qint64 key, QStringView text)
{
    if (FSparse || !FListed || !FTextual || key < 1 || key > FCount) return false;
    const qsizetype i = qsizetype(key - 1);
    // Empty text is stored as null, as Oracle does.
    return text.isEmpty() ? FTexts.set(i, QVariant()) : FTexts.setText(i, text);
}

void TCollection::Detext()
{
    FList = FTexts.toList();
    FTexts = dac::TOraTextList();
    FTextual = false;
}

// Moves every element under its key into a tree; references to places are void afterwards. The
// keys come in ascending order, so the end is the right hint each time.
void TCollection::ToTree()
{
    Unlist();
    auto tree = std::make_unique<TTree>(&KeyLess);
    for (qint64 i = 0; i < FCount; ++i) tree->emplace_hint(tree->end(), Key(FBase + i), std::move(At(FStart + i)));
    // Must follow the moves, as it destroys the places, and precede the assignment, as it would
    // drop the new tree.
    Reset();
    FSparse = std::move(tree);
}

TValue* TCollection::Find(const QVariant& key)
{
    if (FSparse) {
        const auto it = FSparse->find(key);
        return it == FSparse->end() ? nullptr : &it->second;
    }
    if (!Whole(key)) return nullptr;
    // A list entry has no TValue to point at, so even a look-up ends the list form.
    Unlist();
    const qint64 n = WholeOf(key);
    // Unsigned, since the distance between two far-apart keys may not fit a qint64. With FBase 5,
    // FCount 3 and FStart 2, key 6 is at distance 1, hence place 3.
    if (n < FBase || quint64(n) - quint64(FBase) >= quint64(FCount)) return nullptr;
    return &At(FStart + (n - FBase));
}

// Finds the element or makes an empty one. The run survives if the key is inside it, just after
// it, or just before it with a place free there; any other new key turns it into a tree.
TValue& TCollection::Element(const QVariant& key)
{
    Unlist();
    if (!FSparse && Whole(key)) {
        const qint64 n = WholeOf(key);
        // An empty run may start at any whole key.
        if (FCount == 0) {
            FBase = n;
            FStart = 0;
            if (Capacity() == 0) Grow();
            FCount = 1;
            return Place(0);
        }
        if (n >= FBase) {
            const quint64 offset = quint64(n) - quint64(FBase);
            if (offset < quint64(FCount)) return At(FStart + qint64(offset));
            if (offset == quint64(FCount)) return PushBack();
        } else if (quint64(FBase) - quint64(n) == 1 && FStart > 0) {
            // The place the first element left.
            --FStart;
            --FBase;
            ++FCount;
            return At(FStart);
        }
    }
    if (!FSparse) ToTree();
    return FSparse->try_emplace(key).first->second;
}

qint64 TCollection::LastWhole() const
{
    if (FSparse) return FSparse->empty() ? 0 : FSparse->rbegin()->first.toLongLong();
    return FCount ? FBase + (FCount - 1) : 0;
}

TValue& TCollection::PushBack()
{
    // Capacity counts from place 0, so the places left at the front count as used. The caller must
    // have called Unlist.
    if (FStart + FCount == Capacity()) Grow();
    return Place(FStart + FCount++);
}

// The new key follows Size, not the last element, so a deleted tail key is not reused. With keys 1
// and 2 and a size of 3 the new key is 4; the run would need 3, so a tree is made.
TValue& TCollection::Append()
{
    Unlist();
    const qint64 key = Size() + 1;
    FSize = key;
    // After a deleted place the keys are no run any more.
    if (!FSparse && FCount > 0 && FBase + FCount != key) ToTree();
    if (FSparse) return FSparse->try_emplace(FSparse->end(), Key(key))->second;
    if (FCount == 0) {
        FBase = key;
        FStart = 0;
    }
    return PushBack();
}

void TCollection::Extend(qint64 count)
{
    // A count of zero or less adds nothing.
    if (count <= 0) return;
    // The run goes on from its last key (no deleted place after it): the list only grows.
    if (!FSparse && FListed && FSize <= FCount) {
        // A large list grows eightfold: each growth copies the list into fresh memory, whose
        // first writes cost more than the copy, while places reserved and not yet reached
        // cost nothing.
        const qsizetype n = qsizetype(FCount + count);
        if (FTextual) {
            FTexts.appendNulls(count);
            FCount = FSize = n;
            return;
        }
        // The larger of the two is reserved, so a request beyond eightfold still needs one growth
        // only.
        if (n > FList.capacity() && FList.size() >= kListGrowsEightfold) FList.reserve(std::max(n, 8 * FList.size()));
        FList.resize(n);
        FCount = FSize = n;
        return;
    }
    // Otherwise keys must continue after FSize: with no elements and an FSize of 3, the first new
    // key is 4, which a list cannot express.
    for (qint64 i = 0; i < count; ++i) Append();
}

QVariant TCollection::First() const
{
    if (FSparse) return FSparse->empty() ? QVariant() : FSparse->begin()->first;
    return FCount ? Key(FBase) : QVariant();
}

QVariant TCollection::Last() const
{
    if (FSparse) return FSparse->empty() ? QVariant() : FSparse->rbegin()->first;
    return FCount ? Key(FBase + (FCount - 1)) : QVariant();
}

// The key need not exist. For a run 3 to 5, Next of 1 is 3, of 3 is 4, and of 5 is a null
// QVariant.
QVariant TCollection::Next(const QVariant& key) const
{
    if (FSparse) {
        const auto it = FSparse->upper_bound(key);
        return it == FSparse->end() ? QVariant() : it->first;
    }
    // Any other key sorts after every whole one.
    if (FCount == 0 || !Whole(key)) return {};
    const qint64 n = WholeOf(key);
    if (n < FBase) return Key(FBase);
    if (n < FBase + (FCount - 1)) return Key(n + 1);
    return {};
}

// The mirror of Next: for a run 3 to 5, Prior of 9 or of a text key is 5, and of 3 is null.
QVariant TCollection::Prior(const QVariant& key) const
{
    if (FSparse) {
        const auto it = FSparse->lower_bound(key);
        return it == FSparse->begin() ? QVariant() : std::prev(it)->first;
    }
    if (FCount == 0) return {};
    const qint64 last = FBase + (FCount - 1);
    if (!Whole(key)) return Key(last);
    const qint64 n = WholeOf(key);
    if (n > last) return Key(last);
    if (n > FBase) return Key(n - 1);
    return {};
}

void TCollection::Erase(const QVariant& key)
{
    // Fixed before the removal, so the size goes on counting the deleted place.
    FSize = Size();
    Unlist();
    if (FSparse) {
        FSparse->erase(key);
        if (FSparse->empty()) Reset();
        return;
    }
    const TValue* at = Find(key);
    if (!at) return;
    const qint64 offset = WholeOf(key) - FBase;
    // Tested before the front case, so a single element goes this way and the code below always
    // leaves at least one.
    if (offset == FCount - 1) {
        EraseLast();
        return;
    }
    if (offset > 0) {
        // A gap: the keys are no run any more.
        ToTree();
        FSparse->erase(key);
        return;
    }
    // Blanked now, both to release what it holds and because Element may hand this place out
    // again.
    At(FStart) = TValue();
    ++FStart;
    ++FBase;
    --FCount;
    // The places the first elements left are given back once they outnumber the elements.
    if (FStart >= 8 * kFirstBlock && FStart > FCount) {
        // FStart exceeds FCount, so source and target places do not overlap. FBase stays, since
        // its element merely moves to place 0.
        for (qint64 i = 0; i < FCount; ++i) {
            At(i) = std::move(At(FStart + i));
            At(FStart + i) = TValue();
        }
        FStart = 0;
    }
}

// Removes the element with the highest key and leaves FSize to the caller: Erase sets it before,
// Trim after.
void TCollection::EraseLast()
{
    Unlist();
    if (FSparse) {
        if (!FSparse->empty()) FSparse->erase(std::prev(FSparse->end()));
        if (FSparse->empty()) Reset();
        return;
    }
    if (FCount == 0) return;
    At(FStart + --FCount) = TValue();
    if (FCount == 0) FStart = 0;
}

// Takes one off the size, whether or not that place still has an element: at size 3 with key 3
// deleted, only the size drops to 2. False when there is nothing to take.
bool TCollection::Trim()
{
    const qint64 size = Size();
    if (size <= 0) return false;
    if (Find(Key(size))) {
        if (FSparse) {
            FSparse->erase(Key(size));
            if (FSparse->empty()) Reset();
        } else {
            EraseLast();
        }
    }
    FSize = size - 1;
    return true;
}

// Unlike erasing each element, this forgets the size too, so keys begin at 1 again.
void TCollection::Clear()
{
    Reset();
    FSize = 0;
}

} // namespace dac::standin::plsql
