// The restore file: the window kinds' table, writing it (backups by a one-thread writer, the exit
// save at once), whose file it is (app_id), and restoring its windows.

#include "framework/UFrmRestoreWindows.h"

#include <QCoreApplication>
#include <QDir>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMutex>
#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include <unistd.h>

#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Strings.h"
#include "core/UFrmConnections.h"
#include "core/UMainWindow.h"
#include "core/UNativeXmlIg.h"
#include "core/UPreferences.h"
#include "framework/UFrmMDIChildWithScript.h"
#include "platform/editor/SyntResults.h"
#include "platform/rtl/LargeBuffers.h"
#include "platform/rtl/SharedFileSave.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"

namespace UFrmRestoreWindows {

namespace {

QList<TWindowKind>& Kinds()
{
    static QList<TWindowKind> kinds;
    return kinds;
}

const TWindowKind* KindOfWindow(const TFrmMDIChildWithScript* w)
{
    const QString name = w->WindowClassName();
    for (const TWindowKind& k : Kinds())
        if (k.ClassName == name) return &k;
    return nullptr;
}

// Backups wait for the start-up check; one due meanwhile is remembered.
bool g_startupCheckEnded = false;
bool g_backupDue = false;

// The writer: one thread, so writes and deletes reach the disk in the order they were asked.
QThreadPool& Writer()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

// What the head of a restore file says of its writer (the tree writes app_id, date_save and
// saved_session first).
struct TFileHead {
    qint64 AppId = -1;   // -1 when the file has none that reads as a number
    bool Kept = false;   // saved_session reads as true: a session kept for the next start
};

QString HeadValue(const QString& Head, const char* Name)
{
    const QString open = UNativeXmlIg::XML_IG_Prefix + QString::fromLatin1(Name) + u'>';
    const int at = Head.indexOf(u'<' + open, 0, Qt::CaseInsensitive);
    if (at < 0) return QString();
    const int from = at + 1 + int(open.size());
    const int to = Head.indexOf(u'<', from);
    return to < 0 ? QString() : Head.mid(from, to - from).trimmed();
}

TFileHead HeadOfFile(const QString& FileName)
{
    TFileHead h;
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) return h;
    const QString head = QString::fromUtf8(f.read(1024));
    bool ok = false;
    const qint64 id = HeadValue(head, "app_id").toLongLong(&ok);
    if (ok) h.AppId = id;
    const QString kept = HeadValue(head, "saved_session");
    const qint64 n = kept.toLongLong(&ok);
    h.Kept = ok ? n != 0 : kept.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return h;
}

// Each running copy writes a restore file of its own: the first free of the plain name,
// "<name>-<pid>.xml", "<name>-<pid>-2.xml", ... Chosen at its first write and kept for the run;
// the choice and every commit or delete happen under the plain file's save lock, so two copies
// never take one name.
struct TOwnFiles {
    QMutex Lock;
    QString Own;           // the file this run wrote last; empty before its first write
    QStringList Adopted;   // files of ended runs whose offer this run declined: its to replace
};
TOwnFiles& OwnFiles()
{
    static TOwnFiles files;
    return files;
}

// A file this run may not write over or delete: another running copy's, or a session another
// run kept for the next start.
bool HeldByOthers(const QString& FileName)
{
    if (!QFile::exists(FileName)) return false;
    {
        const QMutexLocker lock(&OwnFiles().Lock);
        if (FileName == OwnFiles().Own || OwnFiles().Adopted.contains(FileName)) return false;
    }
    const TFileHead head = HeadOfFile(FileName);
    return head.Kept || (head.AppId > 0 && WriterRunning && WriterRunning(head.AppId));
}

// The file this run writes: its own, else the first name nobody else holds.
QString ChooseOwnFile(const QString& Plain)
{
    {
        const QMutexLocker lock(&OwnFiles().Lock);
        if (!OwnFiles().Own.isEmpty()) return OwnFiles().Own;
        if (!OwnFiles().Adopted.isEmpty()) return OwnFiles().Adopted.first();
    }
    if (!HeldByOthers(Plain)) return Plain;
    const QString base = Plain.chopped(4) + u'-' + QString::number(qint64(::getpid()));
    for (int n = 1;; ++n) {
        const QString name = base + (n == 1 ? QString() : u'-' + QString::number(n)) + QStringLiteral(".xml");
        if (!HeldByOthers(name)) return name;
    }
}

// After a commit or delete of the run's file: files it adopted and did not write are gone.
void SettleOwnFile(const QString& Written)
{
    QStringList adopted;
    {
        const QMutexLocker lock(&OwnFiles().Lock);
        OwnFiles().Own = Written;
        adopted = std::exchange(OwnFiles().Adopted, {});
    }
    for (const QString& f : adopted)
        if (f != Written) QFile::remove(f);   // errors ignored: a failed backup never stops the user
}

void RemoveUnlessOthers(const QString& FileName)
{
    if (QFile::exists(FileName) && !HeldByOthers(FileName)) QFile::remove(FileName);
    SettleOwnFile(QString());
}

// The document windows from the last of the main window's child list to the first.
QList<TFrmMDIChildWithScript*> WindowsLastFirst()
{
    QList<TFrmMDIChildWithScript*> result;
    TMainWindow* main = UMainWindow::Get();
    if (!main || !main->MdiArea()) return result;
    const QList<QMdiSubWindow*> subs = main->MdiArea()->subWindowList(QMdiArea::StackingOrder);
    // Stacking order lists the topmost last; the child list starts with it.
    for (QMdiSubWindow* sub : subs)
        if (auto* w = qobject_cast<TFrmMDIChildWithScript*>(sub->widget()))
            if (!w->Closing) result.append(w);
    return result;
}

TXmlNodeIg* Text(const QString& Name, const QString& Value)
{
    auto* n = new TXmlNodeIg;
    n->Name = Name;
    n->Value = Value;
    return n;
}

// The document windows in the file's order: by panel weight, and of equal weights the later in
// the child list first (as the tree's NodeAddWithSort orders them when added in that list's order).
QList<TFrmMDIChildWithScript*> WindowsInFileOrder()
{
    QList<TFrmMDIChildWithScript*> list = WindowsLastFirst();
    std::reverse(list.begin(), list.end());
    std::stable_sort(list.begin(), list.end(), [](const TFrmMDIChildWithScript* a, const TFrmMDIChildWithScript* b) {
        return a->GetPanelIndex() < b->GetPanelIndex();
    });
    return list;
}

// What a backup takes of a window on the main thread; the writer makes its element of it.
struct TWindowSnapshot {
    QString ClassWord, Caption, FileName, Text;
    // Where the text lies in the piece's bytes when the kind gives it as UTF-8 (Text is then
    // empty).
    qsizetype Utf8At = -1, Utf8Size = 0;
    int PanelColor = -1;
    std::unique_ptr<TXmlNodeIg> More;   // the kind's own elements, until the element takes them
};

// Blocks a backup's UTF-8 texts are copied into on the main thread, each given back by the
// writer once it has written their windows and filled again: a backup of 50 MB touches a few
// megabytes of fresh memory instead of 50 (a fresh page costs more to touch than the copy into
// it). A text larger than a block has a block of its own, which is freed when given back.
class TTextBlocks {
public:
    static constexpr qsizetype kSize = qsizetype(4) << 20;
    static constexpr int kCount = 3;

    // An empty block into to; false when all are out: then ready runs on the main thread once
    // one is given back.
    bool Take(rtl::TGrowingBuffer& to, std::function<void()> ready)
    {
        const QMutexLocker lock(&FLock);
        if (FOut == kCount) {
            FReady = std::move(ready);
            return false;
        }
        ++FOut;
        if (!FFree.empty()) {
            to = std::move(FFree.back());
            FFree.pop_back();
        }
        if (!to.Data()) {
            to.Extend(kSize);   // address space only
            to.Truncate(0);
        }
        return true;
    }
    // From the writer.
    void Give(rtl::TGrowingBuffer&& block)
    {
        const QMutexLocker lock(&FLock);
        --FOut;
        if (block.Size() > kSize) block.Clear();
        block.Truncate(0);
        FFree.push_back(std::move(block));
        if (FReady) QMetaObject::invokeMethod(QCoreApplication::instance(), std::exchange(FReady, {}), Qt::QueuedConnection);
    }

private:
    QMutex FLock;
    std::vector<rtl::TGrowingBuffer> FFree;
    int FOut = 0;
    std::function<void()> FReady;
};

// The windows taken at once, handed to the writer at once, so that it writes them while the
// next ones are taken.
struct TPiece {
    std::vector<TWindowSnapshot> Windows;
    // The UTF-8 texts one after another: one buffer of large pages rather than one allocation
    // per text, whose fresh pages cost more to touch, one by one, than copying the bytes. A
    // block of Blocks when it has them.
    rtl::TGrowingBuffer Utf8;
    std::shared_ptr<TTextBlocks> Blocks;
};

// The text of a window worth saving, with what its element needs; false when its UTF-8 text
// would make the piece's bytes more than room (-1: any size) and the piece already holds
// windows: the window is not taken.
bool TakeWindow(TPiece& piece, TFrmMDIChildWithScript* w, qsizetype room = -1)
{
    const TWindowKind* kind = KindOfWindow(w);
    if (!kind || !kind->MainText) return true;
    TWindowSnapshot s;
    if (kind->MainTextUtf8) {
        const QByteArray utf8 = kind->MainTextUtf8(w);   // may lie over the editor's bytes
        if (utf8.isEmpty()) return true;
        if (room >= 0 && !piece.Windows.empty() && piece.Utf8.Size() + utf8.size() > room) return false;
        s.Utf8Size = utf8.size();
        s.Utf8At = piece.Utf8.Size();
        std::memcpy(piece.Utf8.Extend(utf8.size()), utf8.constData(), size_t(utf8.size()));
    } else {
        s.Text = kind->MainText(w);
        if (s.Text.isEmpty()) return true;
    }
    s.ClassWord = kind->ClassWord;
    s.Caption = w->windowTitle();
    s.FileName = w->ScriptFileName();
    s.PanelColor = w->FPanelColor;
    if (kind->WriteMore) {
        s.More = std::make_unique<TXmlNodeIg>();
        kind->WriteMore(w, s.More.get());
    }
    piece.Windows.push_back(std::move(s));
    return true;
}

// A restore file being written by the writer: a temporary file beside it gets the tree's head,
// the windows' elements piece by piece, and the tail; then it is synced and put in place.
// Dropped unfinished, the temporary file goes and the restore file stays.
struct TFileWriter {
    QString Plain;      // the plain restore file, whose save lock every copy takes
    QString FileName;   // this run's own, chosen when the writing begins
    std::unique_ptr<rtl::TFileSaveLock> HeldLock;   // the exit save holds it from choice to commit
    bool KeptOnExit = false;
    int ConnectionID = 0;
    std::unique_ptr<QSaveFile> File;
    int Taken = 0;                      // windows handed to it
    qint64 WrittenBack = 0;             // where the disk's writing was last started from
    std::atomic<bool> Dropped = false;   // a later backup overtook this one

    void Put(QByteArrayView bytes)
    {
        if (!bytes.isEmpty() && File->write(bytes.data(), bytes.size()) != bytes.size())
            throw rtl::EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, File->errorString()));
    }
    void Put(const TXmlNodeIg& node)
    {
        UNativeXmlIg::WriteNodeToUtf8(&node, [this](QByteArrayView bytes) { Put(bytes); });
    }
    void Tag(const QString& name, bool open)
    {
        const auto put = [this](QByteArrayView bytes) { Put(bytes); };
        if (open) UNativeXmlIg::WriteOpenTag(name, put);
        else UNativeXmlIg::WriteCloseTag(name, put);
    }
    // Runs a step unless the file was dropped or failed; a failure drops the file.
    template <class F>
    void Step(F&& step)
    {
        if (Dropped || !File) {
            File.reset();
            return;
        }
        try {
            step();
        } catch (const rtl::Exception&) {
            File.reset();   // a failed backup never interrupts the user's work
        }
    }
};

std::shared_ptr<TFileWriter> NewFileWriter(const QString& fileName, bool keptOnExit)
{
    auto f = std::make_shared<TFileWriter>();
    f->Plain = fileName;
    f->KeptOnExit = keptOnExit;
    f->ConnectionID = FrmConnections ? FrmConnections->CurrentDBConnectionID : 0;
    return f;
}

// The temporary file and the tree's head (app_id first, which HeadOfFile reads).
void BeginWrite(TFileWriter& f)
{
    try {
        if (f.KeptOnExit) {
            // What the user kept is never dropped for a name another copy took meanwhile.
            f.HeldLock = std::make_unique<rtl::TFileSaveLock>(f.Plain);
            f.FileName = ChooseOwnFile(f.Plain);
        } else {
            const rtl::TFileSaveLock lock(f.Plain);
            f.FileName = ChooseOwnFile(f.Plain);
        }
    } catch (const rtl::Exception&) {
        return;   // no lock: this backup is not written, the files stay as they are
    }
    f.File = std::make_unique<QSaveFile>(f.FileName);
    if (!f.File->open(QIODevice::WriteOnly)) {
        f.File.reset();
        return;
    }
    f.Step([&] {
        f.Tag(QStringLiteral("restore_data"), true);
        const QLocale loc;
        const std::unique_ptr<TXmlNodeIg> head[] = {
            std::unique_ptr<TXmlNodeIg>(Text(QStringLiteral("app_id"), QString::number(qint64(::getpid())))),
            std::unique_ptr<TXmlNodeIg>(Text(QStringLiteral("date_save"),
                                             loc.toString(QDateTime::currentDateTime(),
                                                          loc.dateFormat(QLocale::ShortFormat) + QStringLiteral(" HH:mm:ss")))),
            std::unique_ptr<TXmlNodeIg>(
                Text(QStringLiteral("saved_session"), f.KeptOnExit ? QStringLiteral("-1") : QStringLiteral("0"))),
            std::unique_ptr<TXmlNodeIg>(Text(QStringLiteral("DBConnectionID"), QString::number(f.ConnectionID))),
        };
        for (const auto& n : head) f.Put(*n);
        f.Tag(QStringLiteral("windows"), true);
    });
}

void WritePiece(TFileWriter& f, TPiece& piece)
{
    f.Taken += int(piece.Windows.size());
    f.Step([&] {
        for (TWindowSnapshot& s : piece.Windows) {
            TXmlNodeIg e;
            e.Name = QStringLiteral("window");
            e.NodeAdd(Text(QStringLiteral("class"), s.ClassWord));
            e.NodeAdd(Text(QStringLiteral("caption"), s.Caption));
            e.NodeAdd(Text(QStringLiteral("panelcolor"), QString::number(s.PanelColor)));
            e.NodeAdd(Text(QStringLiteral("script_file_name"), s.FileName));
            TXmlNodeIg* script1 = Text(QStringLiteral("script1"), QString());
            if (s.Utf8At < 0) {
                script1->Value = UFunc::ReplaceA_To_DA(s.Text);
            } else {
                // Read where it lies in the piece, which outlives the element.
                QByteArray utf8 = QByteArray::fromRawData(piece.Utf8.Data() + s.Utf8At, s.Utf8Size);
                // Checked here, off the main thread: stray bytes read as the editor's text reads them.
                if (!rtl::IsValidUtf8(utf8)) utf8 = QString::fromUtf8(utf8).toUtf8();
                script1->Utf8Value = UFunc::ReplaceA_To_DA(utf8);
            }
            e.NodeAdd(script1);
            if (s.More)
                for (TXmlNodeIg* n : std::exchange(s.More->Nodes, {})) e.NodeAdd(n);
            f.Put(e);
        }
        // The disk writes these windows while the next ones are taken; the sync at the end
        // waits only for the rest.
        rtl::StartWriteBack(*f.File, f.WrittenBack);
        f.WrittenBack = f.File->pos();
    });
}

// The tail, then the file in place of this run's restore file; without a window that file goes
// instead. Neither when another copy holds the name (it took it since the choice).
void EndWrite(TFileWriter& f)
{
    const std::unique_ptr<rtl::TFileSaveLock> held = std::move(f.HeldLock);
    if (f.Dropped || f.FileName.isEmpty()) {
        f.File.reset();
        return;
    }
    try {
        if (f.Taken == 0) {
            f.File.reset();
            const rtl::TFileSaveLock lock(f.Plain);
            RemoveUnlessOthers(f.FileName);
            return;
        }
        if (!f.File) return;   // it failed: the restore file stays as it was
        f.Tag(QStringLiteral("windows"), false);
        f.Tag(QStringLiteral("restore_data"), false);
        f.Put(UNativeXmlIg::FileEnd);
        const rtl::TFileSaveLock lock(f.Plain);
        if (!HeldByOthers(f.FileName) && f.File->commit())   // synced, then renamed
            SettleOwnFile(f.FileName);
    } catch (const rtl::Exception&) {
        // A failed backup never interrupts the user's work.
    }
    f.File.reset();
}

} // namespace

std::function<bool(qint64)> WriterRunning = [](qint64 Pid) {
    if (Pid == qint64(::getpid())) return false;
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(Pid)).symLinkTarget();
    if (exe.isEmpty()) return false;
    const QString own = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    return QFileInfo(exe).canonicalFilePath() == own || exe == own;
};

QString GetRestoreFileName()
{
    return UFunc::GetProgramSettingsDir() + QStringLiteral("kestrin_restore_data.xml");
}

QString GetSaveScriptOnCloseWindowFileName()
{
    return UFunc::GetProgramSettingsDir() + QStringLiteral("SavedScriptsOnCloseWindow.dat");
}

void RegisterWindowKind(const TWindowKind& Kind)
{
    for (TWindowKind& k : Kinds())
        if (k.ClassWord == Kind.ClassWord) {
            k = Kind;
            return;
        }
    Kinds().append(Kind);
}

void UnregisterWindowKind(const QString& ClassWord)
{
    Kinds().removeIf([&](const TWindowKind& k) { return k.ClassWord == ClassWord; });
}

const TWindowKind* WindowKindOf(const QString& ClassWord)
{
    for (const TWindowKind& k : Kinds())
        if (k.ClassWord == ClassWord) return &k;
    return nullptr;
}

const QStringList& KnownClassWords()
{
    static const QStringList words = {QStringLiteral("SQL Window"), QStringLiteral("Command Window"),
                                      QStringLiteral("Explain Plan Window"), QStringLiteral("Test Window"),
                                      QStringLiteral("Program Window")};
    return words;
}

void BeginStartupCheck()
{
    g_startupCheckEnded = false;
    g_backupDue = false;
    // A new run owns no restore file yet: what the last one left is offered, not written over.
    const QMutexLocker lock(&OwnFiles().Lock);
    OwnFiles().Own.clear();
    OwnFiles().Adopted.clear();
}

QStringList RestoreFileNames()
{
    QStringList result;
    QString plain;
    try {
        plain = GetRestoreFileName();
    } catch (const rtl::EInOutError&) {
        return result;
    }
    const QFileInfo info(plain);
    if (info.exists()) result << plain;
    // "<name>-<pid>.xml" and "<name>-<pid>-<n>.xml"; never a temporary, lock or damaged copy.
    const QRegularExpression own(QRegularExpression::anchoredPattern(QRegularExpression::escape(info.completeBaseName())
                                                                     + QStringLiteral("-\\d+(-\\d+)?\\.xml")));
    QFileInfoList others;
    for (const QFileInfo& f : info.dir().entryInfoList({info.completeBaseName() + QStringLiteral("-*.xml")}, QDir::Files))
        if (own.match(f.fileName()).hasMatch()) others << f;
    // The newest first after the plain file.
    std::stable_sort(others.begin(), others.end(),
                     [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() > b.lastModified(); });
    for (const QFileInfo& f : others) result << f.absoluteFilePath();
    return result;
}

QString OwnRestoreFileName()
{
    const QMutexLocker lock(&OwnFiles().Lock);
    return OwnFiles().Own;
}

bool WrittenByRunningCopy(const QString& FileName)
{
    const TFileHead head = HeadOfFile(FileName);
    return head.AppId > 0 && WriterRunning && WriterRunning(head.AppId);
}

void AdoptRestoreFiles(const QStringList& FileNames)
{
    const QMutexLocker lock(&OwnFiles().Lock);
    for (const QString& f : FileNames)
        if (f != OwnFiles().Own && !OwnFiles().Adopted.contains(f)) OwnFiles().Adopted << f;
}

void EndStartupCheck()
{
    g_startupCheckEnded = true;
    if (std::exchange(g_backupDue, false)) SaveBackupWindowsForRestore(false);
}

namespace {

// A backup whose texts are still being taken: a few windows per turn of the event loop, so
// many large texts never hold it up for long; each block of windows goes to the writer at once.
struct TCollection {
    std::shared_ptr<TFileWriter> File;
    QList<QPointer<TFrmMDIChildWithScript>> Left;   // in the file's order
    std::shared_ptr<TTextBlocks> Blocks = std::make_shared<TTextBlocks>();
};
std::unique_ptr<TCollection> g_collection;
quint64 g_collectionRun = 0;
constexpr qint64 kTurnNs = 10'000'000;

// Takes windows into the piece until its bytes reach room (-1: any size) or the turn's budget
// is spent (a negative budget: no limit); at least one.
void TakeSome(TCollection& c, TPiece& piece, const QElapsedTimer& turn, qint64 budgetNs, qsizetype room)
{
    while (!c.Left.isEmpty()) {
        const QPointer<TFrmMDIChildWithScript> w = c.Left.first();
        if (w && !w->Closing && !TakeWindow(piece, w, room)) break;
        c.Left.removeFirst();
        if (budgetNs >= 0 && turn.nsecsElapsed() > budgetNs) break;
    }
}

// Hands a piece to the writer, which gives its block back once written, and the end once no
// window is left.
void Submit(TCollection& c, const std::shared_ptr<TPiece>& piece)
{
    (void)QtConcurrent::run(&Writer(), [file = c.File, piece] {
        WritePiece(*file, *piece);
        if (piece->Blocks) piece->Blocks->Give(std::move(piece->Utf8));
    });
    if (c.Left.isEmpty()) (void)QtConcurrent::run(&Writer(), [file = c.File] { EndWrite(*file); });
}

// A backup still being taken is dropped: its temporary file goes, the restore file stays.
void DropCollection()
{
    if (!g_collection) return;
    g_collection->File->Dropped = true;
    (void)QtConcurrent::run(&Writer(), [file = g_collection->File] { EndWrite(*file); });
    g_collection.reset();
}

// Fills free blocks until the turn's budget is spent; with none free, the writer's giving one
// back brings the next turn.
void CollectTurn(quint64 run)
{
    if (!g_collection || run != g_collectionRun) return;
    TCollection& c = *g_collection;
    if (c.Left.isEmpty()) {   // no window at all
        (void)QtConcurrent::run(&Writer(), [file = c.File] { EndWrite(*file); });
        g_collection.reset();
        return;
    }
    QElapsedTimer turn;
    turn.start();
    while (!c.Left.isEmpty() && turn.nsecsElapsed() <= kTurnNs) {
        auto piece = std::make_shared<TPiece>();
        if (!c.Blocks->Take(piece->Utf8, [run] { CollectTurn(run); })) return;
        piece->Blocks = c.Blocks;
        TakeSome(c, *piece, turn, kTurnNs, TTextBlocks::kSize);
        Submit(c, piece);
    }
    if (c.Left.isEmpty()) g_collection.reset();
    else QTimer::singleShot(0, QCoreApplication::instance(), [run] { CollectTurn(run); });
}

// The windows left at once, in a buffer of their own (no block may be free yet).
void FinishCollection()
{
    if (!g_collection) return;
    auto piece = std::make_shared<TPiece>();
    QElapsedTimer turn;
    turn.start();
    TakeSome(*g_collection, *piece, turn, -1, -1);
    Submit(*g_collection, piece);
    g_collection.reset();
}

} // namespace

void WaitForBackups()
{
    FinishCollection();
    Writer().waitForDone();
}

void SaveBackupWindowsForRestore(bool keptOnExit)
{
    if (!keptOnExit && !g_startupCheckEnded) {
        g_backupDue = true;
        return;
    }
    QString fileName;
    try {
        fileName = GetRestoreFileName();
    } catch (const rtl::EInOutError&) {
        return;   // no settings folder: nothing to keep, and the continuation said why
    }
    // A backup still being taken is overtaken by this one.
    DropCollection();
    if (keptOnExit) {
        // The exit save is taken whole and on disk before the program ends.
        Writer().waitForDone();
        const std::shared_ptr<TFileWriter> file = NewFileWriter(fileName, true);
        TPiece piece;
        for (TFrmMDIChildWithScript* w : WindowsInFileOrder()) TakeWindow(piece, w);
        BeginWrite(*file);
        WritePiece(*file, piece);
        EndWrite(*file);
        return;
    }
    // The texts are taken on the main thread, a few windows a turn; the writer writes each
    // turn's windows as they come.
    g_collection = std::make_unique<TCollection>();
    g_collection->File = NewFileWriter(fileName, false);
    for (TFrmMDIChildWithScript* w : WindowsInFileOrder()) g_collection->Left.append(w);
    (void)QtConcurrent::run(&Writer(), [file = g_collection->File] { BeginWrite(*file); });
    CollectTurn(++g_collectionRun);
}

void SaveBackupWindowsForRestoreBeforeExecute()
{
    if (Prefs().Get(Pref::CBBackupSaveOnExecute)) SaveBackupWindowsForRestore(false);
}

void DeleteRestoreFile()
{
    // A backup still being taken would only write the file again.
    DropCollection();
    WaitForBackups();
    try {
        const QString plain = GetRestoreFileName();
        const rtl::TFileSaveLock lock(plain);
        RemoveUnlessOthers(ChooseOwnFile(plain));
    } catch (const rtl::Exception&) {
        // Errors while deleting it are ignored.
    }
}

// ---------------------------------------------------------------------------------------------
// Restoring

namespace {

QString ValueOf(const TXmlNodeIg* node, const char* name)
{
    const TXmlNodeIg* n = node->NodeByName(QString::fromLatin1(name));
    return n ? n->Value : QString();
}

// The name a skipped element is told by.
QString ElementName(int Index, const TXmlNodeIg* Window)
{
    const QString caption = ValueOf(Window, "caption");
    return caption.isEmpty() ? QStringLiteral("window %1").arg(Index + 1)
                             : QStringLiteral("window %1 \"%2\"").arg(Index + 1).arg(caption);
}

// Restores one element; false when it cannot be, with the reason.
bool RestoreWindow(const TXmlNodeIg* Window, QString& Reason)
{
    const QString word = ValueOf(Window, "class");
    const QString caption = ValueOf(Window, "caption");
    const int dash = caption.indexOf(QLatin1String(" - "));
    const QString baseCaption = dash >= 0 ? caption.mid(dash + 3) : QStringLiteral("New");
    const QString fileName = ValueOf(Window, "script_file_name");
    const TXmlNodeIg* script1 = Window->NodeByName(QStringLiteral("script1"));
    const TWindowKind* kind = WindowKindOf(word);
    QString text = script1 ? script1->Value : QString();
    if (!kind) {
        // A kind without its window yet: its texts go to a SQL window, none is lost.
        kind = WindowKindOf(QStringLiteral("SQL Window"));
        const QString script2 = ValueOf(Window, "script2");
        if (!script2.isEmpty()) text += QStringLiteral("\r\n/\r\n") + script2;
        if (!kind) {
            Reason = QStringLiteral("no window can hold it");
            return false;
        }
        if (text.isEmpty()) {
            Reason = word.isEmpty() ? QStringLiteral("it names no kind of window") : QStringLiteral("it holds no text");
            return false;
        }
    } else if (!script1) {
        Reason = QStringLiteral("it holds no text");
        return false;
    }
    TFrmMDIChildWithScript* w = nullptr;
    try {
        w = kind->Create(baseCaption, text);
        if (!w) {
            Reason = QStringLiteral("no window could be made");
            return false;
        }
        if (kind->RestoreMore && kind->ClassWord == word) kind->RestoreMore(w, Window);
        w->FileInfo->SetFileName(fileName);
        w->show();
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        if (w) {
            // Nothing half-restored stays.
            w->HasCloseQuery = false;
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->close();
            else w->close();
        }
        Reason = e.Message();
        return false;
    }
    if (const TXmlNodeIg* color = Window->NodeByName(QStringLiteral("panelcolor"))) {
        bool ok = false;
        const int value = color->Value.trimmed().toInt(&ok);
        // A colour that is no number is the default colour.
        w->FPanelColor = ok ? value : -1;
        w->UpdatePanelWindowProperty();
    }
    return true;
}

} // namespace

void RestoreBackupWindows(const TNativeXmlIg& Document, const QString& FileName)
{
    const QString fileName = FileName.isEmpty() ? GetRestoreFileName() : FileName;
    const TXmlNodeIg* windows = Document.Root()->NodeByName(QStringLiteral("windows"));
    QStringList skipped;
    if (windows) {
        // The texts of windows not yet back are analysed once all are back.
        const editor::TSyntResults::THoldBackground hold;
        for (int i = 0; i < windows->NodeCount(); ++i) {
            const TXmlNodeIg* window = windows->Nodes.at(i);
            if (window->IsEmpty()) continue;
            QString reason;
            if (!RestoreWindow(window, reason)) skipped << ElementName(i, window) + QStringLiteral(": ") + reason;
            // Each window is painted as it comes; the user's input waits for the last.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    // Every element has been handled: the file has served.
    WaitForBackups();
    if (QFile::exists(fileName)) QFile::remove(fileName);
    if (!skipped.isEmpty())
        UFunc::ShowWarningMsg(QStringLiteral("These windows of the last session could not be restored:\r\n- ")
                              + skipped.join(QStringLiteral("\r\n- ")));
}

std::shared_ptr<TNativeXmlIg> ReadRestoreFile(const QString& FileName)
{
    // Reading and decoding 50 MB takes longer than a turn of the loop may. The tree is made
    // here: its values then reuse the memory this thread has freed (a thread of its own would
    // take fresh pages for them, which cost more to touch than the copy).
    QString text;
    std::exception_ptr error;
    QEventLoop loop;
    std::unique_ptr<QThread> reader(QThread::create([&] {
        try {
            text = TNativeXmlIg::ReadFileText(FileName);
        } catch (...) {
            error = std::current_exception();
        }
    }));
    QObject::connect(reader.get(), &QThread::finished, &loop, &QEventLoop::quit);
    reader->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    reader->wait();
    if (error) std::rethrow_exception(error);
    auto doc = std::make_shared<TNativeXmlIg>();
    doc->LoadFromText(text, FileName);
    return doc;
}

void RestoreBackupWindows()
{
    const QString fileName = GetRestoreFileName();
    if (!QFile::exists(fileName)) return;
    RestoreBackupWindows(*ReadRestoreFile(fileName));
}

namespace {
bool g_exitSaving = true;
}

bool ExitSavingAvailable()
{
    return g_exitSaving;
}

void SetExitSavingAvailable(bool on)
{
    g_exitSaving = on;
}

} // namespace UFrmRestoreWindows
