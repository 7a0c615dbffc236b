// The code assistant of a SQL window: Ctrl+Space with no word over a schema of 20,000 objects
// (every general row copied, filtered and fitted, the list shown), a key typed while the list
// is open (filter and widths), "t." for a cached table of 1,000 columns, and a lookup in a cache
// of 5,000 entries. The peers: QScintilla's own user list of the same names in a plain editor,
// the same list narrowed to the typed prefix, and a scan of the 5,000 keys.

#include <QKeyEvent>
#include <Qsci/qsciscintilla.h>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "core/UCacheCA.h"
#include "core/UCompletionList.h"
#include "core/UDM.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"

namespace {

constexpr int kObjects = 20000;
constexpr int kColumns = 1000;
constexpr int kEntries = 5000;

QStringList& ObjectNames()
{
    static QStringList names;
    return names;
}

// The user's objects as the background load leaves them, 20,000 of them.
void PrepareObjects()
{
    TFrmSQLWindow* w = bench::SharedSQLWindow();
    Q_UNUSED(w);
    Prefs().Set(Pref::CBCodeAssistantUseCache, true);
    db::TMemTableEh* t = DM->MT_CurrentUserObjects;
    if (t->RecordCount() == kObjects) return;
    t->EmptyTable();
    ObjectNames().clear();
    t->DisableControls();
    for (int i = 0; i < kObjects; ++i) {
        const QString name = QStringLiteral("obj_%1").arg(i, 5, 10, QLatin1Char('0'));
        ObjectNames() << name;
        t->AppendRecord({name, i % 3 ? QStringLiteral("table") : QStringLiteral("view"),
                         QStringLiteral("object number %1").arg(i), 0});
    }
    t->EnableControls();
}

void FinishObjects()
{
    DM->MT_CurrentUserObjects->EmptyTable();
    UDM::ClearCasheUserObjects();
    bench::SharedSQLWindow()->PanelDropDownList->hide();
}

QsciScintilla& PeerEditor()
{
    static QsciScintilla& e = *new QsciScintilla;
    return e;
}

void PeerList(const QStringList& names)
{
    QsciScintilla& e = PeerEditor();
    e.setText(QString());
    e.showUserList(1, names);
    bench::Keep(names.size());
    e.cancelList();
}

void OpenEmpty()
{
    TFrmSQLWindow* w = bench::SharedSQLWindow();
    editor::TSyntaxMemo* e = w->SMSQLWin;
    e->SetText(QString());
    e->setFocus();
    w->GetAutoCompleteList();
    bench::Keep(w->MT_PopupData->ViewRowCount());
}

const bench::TRegister ctrlSpace(
    "Ctrl+Space with no word, 20,000 objects: the list shown vs QScintilla's user list of the names",
    [] { OpenEmpty(); }, [] { PeerList(ObjectNames()); }, PrepareObjects, [] { bench::SharedSQLWindow()->PanelDropDownList->hide(); });

// A key while the list is open: the word becomes "obj_1", the list narrows and refits.
const bench::TRegister typing(
    "A key typed with the 20,000-row list open (filter and widths) vs QScintilla's list of the narrowed names",
    [] {
        TFrmSQLWindow* w = bench::SharedSQLWindow();
        w->SMSQLWin->SetText(QStringLiteral("obj_1"));
        w->SMSQLWin->SetCaretCharPos(5);
        QKeyEvent left(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
        w->PanelDropDownList->EditorKeyUp(&left);
        bench::Keep(w->MT_PopupData->ViewRowCount());
    },
    [] {
        QStringList narrowed;
        for (const QString& n : ObjectNames())
            if (n.startsWith(QLatin1String("obj_1"), Qt::CaseInsensitive)) narrowed << n;
        PeerList(narrowed);
    },
    [] {
        PrepareObjects();
        OpenEmpty();
    },
    FinishObjects);

// "wide." once asked: the word and its 1,000 columns come from the cache, no statement sent.
const bench::TRegister cachedTable(
    "\"t.\" for a cached table of 1,000 columns vs QScintilla's user list of the column names",
    [] {
        TFrmSQLWindow* w = bench::SharedSQLWindow();
        auto server = dac::standin::TStandinServer::Find(bench::SQLWindowServerName());
        const int before = server ? int(server->Statements().size()) : 0;
        w->SMSQLWin->SetText(QStringLiteral("select wide."));
        w->SMSQLWin->SetCaretCharPos(12);
        w->SMSQLWin->setFocus();
        w->GetAutoCompleteList();
        bench::Keep(w->MT_PopupData->ViewRowCount());
        if (server)
            bench::ReportNote(QStringLiteral("%1 rows, %2 statements sent")
                                  .arg(w->MT_PopupData->ViewRowCount())
                                  .arg(int(server->Statements().size()) - before));
    },
    [] {
        QStringList names;
        for (int i = 0; i < kColumns; ++i) names << QStringLiteral("c%1").arg(i, 4, 10, QLatin1Char('0'));
        PeerList(names);
    },
    [] {
        TFrmSQLWindow* w = bench::SharedSQLWindow();
        Prefs().Set(Pref::CBCodeAssistantUseCache, true);
        QStringList cols;
        for (int i = 0; i < kColumns; ++i) cols << QStringLiteral("c%1 number").arg(i, 4, 10, QLatin1Char('0'));
        try {
            DM->OraSessionMain->ExecSQL(QStringLiteral("create table wide (") + cols.join(QLatin1Char(',')) + u')');
        } catch (const rtl::Exception&) {
            // Made by an earlier run of the figure.
        }
        w->SMSQLWin->SetText(QStringLiteral("select wide."));
        w->SMSQLWin->SetCaretCharPos(12);
        w->SMSQLWin->setFocus();
        w->GetAutoCompleteList();
    },
    FinishObjects);

QStringList& EntryNames()
{
    static QStringList names;
    return names;
}

const bench::TRegister lookup(
    "1,000 lookups in a cache of 5,000 entries vs a scan of the 5,000 keys each",
    [] {
        qsizetype found = 0;
        for (int i = 0; i < 1000; ++i)
            found += UCacheCA::CheckCodeAssistentDataInCache(QStringLiteral("SCOTT"), EntryNames()[(i * 7) % kEntries],
                                                             QString(), igTable) != 0;
        bench::Keep(found);
    },
    [] {
        qsizetype found = 0;
        for (int i = 0; i < 1000; ++i) {
            const QString& key = EntryNames()[(i * 7) % kEntries];
            for (const QString& n : std::as_const(EntryNames()))
                if (n.compare(key, Qt::CaseInsensitive) == 0) {
                    ++found;
                    break;
                }
        }
        bench::Keep(found);
    },
    [] {
        bench::SharedSQLWindow();
        Prefs().Set(Pref::CBCodeAssistantUseCache, true);
        UDM::ClearCasheUserObjects();
        EntryNames().clear();
        const QList<UCacheCA::TCandidateRow> rows{{QStringLiteral("c"), QStringLiteral("number"), {}, 0, {}}};
        for (int i = 0; i < kEntries; ++i) {
            EntryNames() << QStringLiteral("TABLE_%1").arg(i);
            UCacheCA::SaveCodeAssistentDataToCache(EntryNames().last() + u'.', QStringLiteral("SCOTT"), EntryNames().last(),
                                                   QString(), igTable, rows);
        }
    },
    [] { UDM::ClearCasheUserObjects(); });

} // namespace
