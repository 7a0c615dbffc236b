// The watch list while the debugger is paused: values read from the stopped target through
// DEBUG_SESSION (DBMS_DEBUG.GET_VALUE and GET_INDEXES), collections expanded into child rows,
// index expressions such as arr(i+1) resolved, values assigned (SET_VALUE), the editor's value
// hints and its three variable items.
//
// A refresh reads in a fixed number of round trips: the identifiers of index expressions in one
// batch, one index list per collection row, then every plain value, resolved expression and
// element in one batch (at the program level first on a source page, the entries it did not
// find then by the frame walk). A name or format holding ";", the batch's separator, is read
// alone. Every call goes through the window's debug worker; a hint's read is posted there with
// statements of its own and shows when it arrives, so the editor never waits.

#include "plsql/UFrmTestWindow.h"
#include "plsql/UTestWindowTables.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QToolBar>
#include <QToolTip>

#include <algorithm>
#include <limits>

#include "core/UDM.h"
#include "core/UFrmTextEditor.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_Strings.h"
#include "core/UFunc_UIRoutines.h"
#include "core/UMainWindow.h"
#include "core/UPreferences.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/data/RowValues.h"
#include "platform/editor/SyntAnalyzer.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "plsql/UDMTestWGeneral.h"
#include "plsql/UFrmSettingsTypeVariable.h"


namespace {

const QString kName = QStringLiteral("VarName");
const QString kValue = QStringLiteral("VarValue");
const QString kChecked = QStringLiteral("CheckedVar");
const QString kFormat = QStringLiteral("Format");
const QString kID = QStringLiteral("ID");
const QString kParent = QStringLiteral("Parent_ID");
const QString kSettings = QStringLiteral("ExtVarSettings");
const QString kCountRow = QStringLiteral("CollectionCount");
// Child rows one collection row may have: a range such as 1 .. 2000000000 stays bounded.
constexpr int kMaxElementRows = 10000;

void Set(dac::TOraSQL* s, const char* name, const QVariant& value)
{
    dac::TOraParam* p = s->ParamByName(QLatin1String(name));
    if (value.isValid()) p->SetValue(value);
    else p->Clear();
}

int Int(const dac::TOraSQL* s, const char* name)
{
    const dac::TOraParam* p = s->ParamByName(QLatin1String(name));
    return p->IsNull() ? 0 : p->AsInteger();
}

QString Text(const dac::TOraSQL* s, const char* name) { return s->ParamByName(QLatin1String(name))->AsString(); }

bool Found(int Code) { return Code == 0 || Code == 1 || Code == 32; }

// What a watch shows for an answer's code instead of its value (null: the value itself).
QStringView MessageForCode(int Code)
{
    switch (Code) {
    case 2: return u"(No debug information available)";
    case 3: return u"(Not a variable)";
    case 4: return u"(Unknown or illegible data type)";
    case 18: case 40: return u"(Collection)";
    case 19: return u"(Illegal index)";
    case 32: return u"NULL";
    default: return {};
    }
}

// A batch's answers where they lie: each entry's code and letters, cut from the answer texts
// kept here, so a refresh makes a QString only of a value that changed.
struct TAnswers {
    struct TEntry {
        int Code = 3;
        QStringView Letters;   // null when the answer has none
    };
    QStringList Kept;
    std::vector<TEntry> At;

    // What entry i shows: its message or its letters.
    QStringView Shown(size_t i) const
    {
        const QStringView m = MessageForCode(At[i].Code);
        return m.isNull() ? At[i].Letters : m;
    }
};

// A batch's entries written one after another, each ended by ";", as the block reads them (an
// entry is a name, or a name, ";" and its format): the request's text itself, each entry a view.
struct TEntries {
    QString Text;
    std::vector<qsizetype> Ends;   // where each entry's ";" lies

    qsizetype Size() const { return qsizetype(Ends.size()); }
    QStringView At(qsizetype i) const
    {
        const qsizetype from = i == 0 ? 0 : Ends[size_t(i - 1)] + 1;
        return QStringView(Text).sliced(from, Ends[size_t(i)] - from);
    }
    void Add(QStringView entry)
    {
        Text += entry;
        End();
    }
    // Ends the entry written into Text since the last one.
    void End()
    {
        Ends.push_back(Text.size());
        Text += u';';
    }
    // An element's entry, "name(index);", written in place.
    void AddElement(QStringView name, QStringView index)
    {
        const qsizetype at = Text.size();
        Text.resize(at + name.size() + index.size() + 4);
        QChar* d = Text.data() + at;
        d = std::copy(name.begin(), name.end(), d);
        *d++ = u'(';
        d = std::copy(index.begin(), index.end(), d);
        *d++ = u')';
        *d++ = u';';
        Ends.push_back(d - Text.constData());
        *d = u';';
    }
};

QStringView RightTrimmed(QStringView s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace()) --n;
    return s.first(n);
}

QString RightTrimmed(const QString& s) { return s.left(RightTrimmed(QStringView(s)).size()); }

// The reads of one user: statements, the program level of the stop and how a statement runs
// (through the worker from the window's thread, or directly on the worker).
struct TReader {
    TDebugValueStatements* S = nullptr;
    QString Owner, Name;
    int Namespace = 0;
    std::function<void(dac::TOraSQL*)> Run;

    void Program(dac::TOraSQL* s) const
    {
        Set(s, "o", Owner);
        Set(s, "n", Name);
        Set(s, "ns", Namespace);
    }

    // One batch: a code and letters per entry of Text, the letters lying in Keep's last text.
    std::vector<TAnswers::TEntry> Batch(dac::TOraSQL* s, const QString& Text, QStringList& Keep) const
    {
        Set(s, "vn", Text);
        Set(s, "rv", QVariant());
        Set(s, "vl", QVariant());
        Run(s);
        std::vector<TAnswers::TEntry> out;
        // "code;length;" pairs, read where they lie: the answer has one per entry.
        const QString rv = ::Text(s, "rv");
        Keep << ::Text(s, "vl");
        const QStringView clob = QStringView(Keep.constLast()).mid(1);
        qsizetype from = 0;
        const auto part = [&rv, &from](QStringView& Out) {
            if (from > rv.size()) return false;
            qsizetype end = rv.indexOf(u';', from);
            if (end < 0) end = rv.size();
            Out = QStringView(rv).sliced(from, end - from);
            from = end + 1;
            return true;
        };
        qsizetype at = 0;
        QStringView code, size;
        while (part(code) && part(size)) {
            int length = 0, number = 0;
            QStringView value;
            if (TFrmTestWindow::WholeNumberOf(size, length) && length > 0) {
                value = clob.mid(at, length);
                at += length;
            }
            TFrmTestWindow::WholeNumberOf(code, number);
            out.push_back({number, value});
        }
        return out;
    }

    // Each entry's text by its name (without regard to case, as PL/SQL names go).
    void Values(const QStringList& Request, TMyDictionary& Out) const
    {
        Out.Clear();
        const QStringList texts = Texts(Request);
        for (int i = 0; i < Request.size(); ++i) Out.Add(Request.at(i).section(u';', 0, 0), texts.at(i));
    }

    // Each entry's text, in the order asked.
    QStringList Texts(const QStringList& Request) const
    {
        TEntries entries;
        for (const QString& r : Request) entries.Add(r);
        const TAnswers answers = Answers(entries);
        QStringList out;
        out.reserve(Request.size());
        for (size_t i = 0; i < answers.At.size(); ++i) out << answers.Shown(i).toString();
        return out;
    }

    // Each entry's answer, in the order asked.
    TAnswers Answers(const TEntries& Request) const
    {
        TAnswers out;
        if (Request.Size() == 0) return out;
        std::vector<TAnswers::TEntry>& results = out.At;
        results.resize(size_t(Request.Size()));
        if (Namespace > 0) {
            const std::vector<TAnswers::TEntry> got = Batch(S->GetValues2, Request.Text, out.Kept);
            TEntries missing;
            std::vector<qsizetype> which;
            for (qsizetype i = 0; i < Request.Size(); ++i) {
                if (size_t(i) < got.size()) results[size_t(i)] = got[size_t(i)];
                if (size_t(i) >= got.size() || !Found(got[size_t(i)].Code)) {
                    missing.Add(Request.At(i));
                    which.push_back(i);
                }
            }
            // A unit's own variables come from its package; what is not there, from the frames.
            if (!which.empty()) {
                missing.Text.squeeze();
                const std::vector<TAnswers::TEntry> again = Batch(S->GetValues, missing.Text, out.Kept);
                for (size_t k = 0; k < which.size() && k < again.size(); ++k) results[size_t(which[k])] = again[k];
            }
            return out;
        }
        const std::vector<TAnswers::TEntry> got = Batch(S->GetValues, Request.Text, out.Kept);
        for (size_t i = 0; i < results.size() && i < got.size(); ++i) results[i] = got[i];
        return out;
    }

    int Indexes(const QString& Variable, QString& List) const
    {
        List.clear();
        if (Namespace > 0) {
            dac::TOraSQL* s = S->GetIndexes2;
            Program(s);
            Set(s, "vn", Variable);
            Set(s, "r", QVariant());
            Set(s, "v", QVariant());
            Run(s);
            if (Int(s, "r") == 0) {
                List = ::Text(s, "v");
                return 0;
            }
        }
        dac::TOraSQL* s = S->GetIndexes;
        Set(s, "vn", Variable);
        Set(s, "r", QVariant());
        Set(s, "v", QVariant());
        Run(s);
        List = ::Text(s, "v");
        return Int(s, "r");
    }

    // One name: the program level first, then the frames; true when found.
    bool One(const QString& Variable, const QString& Format, QString& Value) const
    {
        if (Namespace > 0) {
            dac::TOraSQL* s = S->GetValue2;
            Program(s);
            Set(s, "vn", Variable);
            Set(s, "fmt", Format);
            Set(s, "v", QVariant());
            Set(s, "r", QVariant());
            Run(s);
            const int code = Int(s, "r");
            if (Found(code)) {
                Value = TFrmTestWindow::GetValueOrMsgForVariable(code, ::Text(s, "v"));
                return true;
            }
        }
        dac::TOraSQL* s = S->GetValue;
        Set(s, "vn", Variable);
        Set(s, "fmt", Format);
        Set(s, "f", 0);
        Set(s, "v", QVariant());
        Set(s, "r", QVariant());
        Run(s);
        const int code = Int(s, "r");
        Value = TFrmTestWindow::GetValueOrMsgForVariable(code, ::Text(s, "v"));
        return Found(code);
    }

    QString Single(const QString& Variable, const QString& Format) const
    {
        if (Variable.trimmed().isEmpty()) return QString();
        if (Variable.contains(u':')) return QStringLiteral("(Not a variable)");
        QString value;
        if (TFrmTestWindow::IsCollectionVariableWithExpr(Variable)) {
            QStringList idents, exprs;
            TFrmTestWindow::IsCollectionVariableWithExpr2(Variable, idents, exprs);
            if (!idents.isEmpty()) {
                TMyDictionary known;
                Values(idents, known);
                const QString resolved = UFunc::UnWrapVariablesToExpr(Variable, known);
                // The element the index came to, found or not.
                if (!resolved.isEmpty() && resolved != Variable) {
                    One(resolved, Format, value);
                    return value;
                }
            }
        }
        One(Variable, Format, value);
        return value;
    }
};

bool IsCountRow(const QString& Settings) { return Settings == kCountRow; }

// The keys of an index list: each ends with ";", and a ";" within a key comes doubled. A key is
// a view into List, or, one that held a doubled ";", into its text kept in Joined.
std::vector<QStringView> IndexList(const QString& List, QStringList& Joined)
{
    std::vector<QStringView> keys;
    QString key; // a key that held a doubled ";" so far
    const qsizetype n = List.size();
    qsizetype from = 0;
    while (from < n) {
        const qsizetype end = List.indexOf(u';', from);
        if (end < 0) {
            key += QStringView(List).sliced(from);
            break;
        }
        if (end + 1 < n && List.at(end + 1) == u';') {
            key += QStringView(List).sliced(from, end - from + 1);
            from = end + 2;
            continue;
        }
        if (key.isEmpty()) {
            keys.push_back(QStringView(List).sliced(from, end - from));
        } else {
            key += QStringView(List).sliced(from, end - from);
            Joined << key;
            keys.push_back(Joined.constLast());
            key.clear();
        }
        from = end + 1;
    }
    if (!key.isEmpty()) {
        Joined << key;
        keys.push_back(Joined.constLast());
    }
    return keys;
}

bool IsCollectionRow(const QString& Settings, TCollectionSettings& Out)
{
    Out = TCollectionSettings();
    if (Settings.isEmpty() || IsCountRow(Settings)) return false;
    return UFrmSettingsTypeVariable::GetCollectionSettings(Settings, Out);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Texts and tests of names

bool TFrmTestWindow::WholeNumberOf(QStringView Text, int& Out)
{
    // A number's canonical letters (all the server writes) are read without Qt's general parser.
    qint64 mantissa = 0;
    int scale = 0;
    if (db::PackDecimal(Text, mantissa, scale) && scale == 0 && mantissa >= std::numeric_limits<int>::min() && mantissa <= std::numeric_limits<int>::max()) {
        Out = int(mantissa);
        return true;
    }
    bool ok = false;
    Out = Text.toInt(&ok);
    return ok;
}

QString TFrmTestWindow::GetValueOrMsgForVariable(int Code, const QString& Value)
{
    const QStringView m = MessageForCode(Code);
    return m.isNull() ? Value : m.toString();
}

bool TFrmTestWindow::AllResultsIsBad(const QString& Results)
{
    const QStringList parts = Results.split(u';');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        if (parts.at(i) == QLatin1String("0") || parts.at(i) == QLatin1String("1") || parts.at(i) == QLatin1String("32")) return false;
    return true;
}

bool TFrmTestWindow::IsCollectionVariableWithExpr(const QString& Name)
{
    const qsizetype open = Name.indexOf(u'(');
    const qsizetype close = Name.indexOf(u')');
    if (open < 0 || close < open) return false;
    bool ok = false;
    Name.mid(open + 1, close - open - 1).trimmed().toLongLong(&ok);
    return !ok;
}

bool TFrmTestWindow::IsCollectionVariableWithExpr2(const QString& Name, QStringList& Idents, QStringList& Exprs)
{
    if (!IsCollectionVariableWithExpr(Name)) return false;
    const qsizetype open = Name.indexOf(u'(');
    const qsizetype close = Name.indexOf(u')');
    QStringList vars;
    UFunc::GetVarsFromExpr(Name.mid(open + 1, close - open - 1), vars);
    for (const QString& v : vars) Idents << v + u';';
    if (!vars.isEmpty()) Exprs << Name;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The components

void TFrmTestWindow::CreateWatchComponents()
{
    TDMTestWGeneral* dm = TDMTestWGeneral::Get();
    QObject* debug = findChild<QObject*>(QStringLiteral("DebugSessionComponents"), Qt::FindDirectChildrenOnly);
    const auto statements = [dm, debug, this] {
        auto s = std::make_unique<TDebugValueStatements>();
        s->GetValues = dm->NewSQL(dm->OraSQL_GetValues, debug, DEBUG_SESSION);
        s->GetValues2 = dm->NewSQL(dm->OraSQL_GetValues2, debug, DEBUG_SESSION);
        s->GetIndexes = dm->NewSQL(dm->OraSQL_GetIndexes, debug, DEBUG_SESSION);
        s->GetIndexes2 = dm->NewSQL(dm->OraSQL_GetIndexes2, debug, DEBUG_SESSION);
        s->GetValue = dm->NewSQL(dm->OraSQL_GetValue, debug, DEBUG_SESSION);
        s->GetValue2 = dm->NewSQL(dm->OraSQL_GetValue2, debug, DEBUG_SESSION);
        s->SetValue = dm->NewSQL(dm->OraSQL_SetValue, debug, DEBUG_SESSION);
        return s;
    };
    FValueSQL = statements();
    FHintSQL = statements();

    // The tree of watches and their elements.
    db::TMemTreeList& tree = MT_WatchList->TreeList();
    tree.SetKeyFieldName(kID);
    tree.SetRefParentFieldName(kParent);
    tree.SetDefaultNodeExpanded(true);
    MT_WatchList->OnNewRecord = [this](db::TDataSet*) { MT_WatchList->FieldByName(kChecked)->SetAsBoolean(true); };
    MT_WatchList->BeforePost = [this](db::TDataSet*) {
        if (!FWatchPosting) MT_WatchListBeforePost();
    };

    // The grid: watched, name, value with its button, format.
    grid::TDBGridEh* g = DBGridWatchList;
    g->Columns().BeginUpdate();
    const auto column = [g](const QString& field, const QString& title, int width) {
        grid::TColumnEh* c = g->Columns().Add();
        c->SetFieldName(field);
        c->Title().SetCaption(title);
        c->SetWidth(width);
        return c;
    };
    column(kChecked, QString(), 20);
    column(kName, QStringLiteral("Variable"), 150);
    grid::TColumnEh* value = column(kValue, QStringLiteral("Value"), 250);
    value->SetButtonStyle(grid::cbsEllipsis);
    value->OnEditButtonClick = [this](grid::TColumnEh*) {
        if (!FCommandRunning) vcl::RunHandled(this, [this] { DBGridWatchListColumns2EditButtonClick(); });
    };
    column(kFormat, QStringLiteral("Format"), 120)
        ->SetPickList({QString(), QStringLiteral("dd.mm.yyyy"), QStringLiteral("dd.mm.yyyy_hh24:mi"), QStringLiteral("dd.mm.yyyy_hh24:mi:ss"),
                       QStringLiteral("yyyy-mm-dd"), QStringLiteral("yyyy-mm-dd_hh24:mi"), QStringLiteral("yyyy-mm-dd_hh24:mi:ss"),
                       QStringLiteral("mm/dd/yyyy"), QStringLiteral("mm/dd/yyyy_hh24:mi"), QStringLiteral("mm/dd/yyyy_hh24:mi:ss")});
    g->Columns().EndUpdate();
    // Several rows can be selected, for Delete variable; rows are dragged to another place.
    g->SetOptions(g->Options() | grid::dgMultiSelect);
    g->SetRowsDraggable(true);
    g->SetRowsMovable(true);
    g->viewport()->setAcceptDrops(true);
    g->viewport()->installEventFilter(this);
    g->installEventFilter(this);

    // The tool bar above the grid.
    ToolBar1 = new QToolBar(TSWatchList);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    tbAddVariable = ToolBar1->addAction(QStringLiteral("Add variable"));
    tbAddVariable->setObjectName(QStringLiteral("tbAddVariable"));
    tbDelVariable = ToolBar1->addAction(QStringLiteral("Delete variable"));
    tbDelVariable->setObjectName(QStringLiteral("tbDelVariable"));
    if (auto* box = qobject_cast<QBoxLayout*>(TSWatchList->layout())) box->insertWidget(0, ToolBar1);
    const auto handle = [this](QAction* a, std::function<void()> fn) {
        connect(a, &QAction::triggered, this, [this, fn] {
            if (!FCommandRunning) vcl::RunHandled(this, fn);
        });
    };
    handle(tbAddVariable, [this] { tbAddVariableClick(); });
    handle(tbDelVariable, [this] { tbDelVariableClick(); });

    // The grid's menu.
    PMWatchList = new QMenu(this);
    PMWatchList->setObjectName(QStringLiteral("PMWatchList"));
    Insert2 = PMWatchList->addAction(QStringLiteral("Add Variable"));
    Insert2->setObjectName(QStringLiteral("Insert2"));
    DeleteVariable1 = PMWatchList->addAction(QStringLiteral("Delete Variable"));
    DeleteVariable1->setObjectName(QStringLiteral("DeleteVariable1"));
    DeleteAllVaribales1 = PMWatchList->addAction(QStringLiteral("Delete All Variables"));
    DeleteAllVaribales1->setObjectName(QStringLiteral("DeleteAllVaribales1"));
    SetValue1 = PMWatchList->addAction(QStringLiteral("Set Value"));
    SetValue1->setObjectName(QStringLiteral("SetValue1"));
    PMWatchList->addSeparator();
    miWatchListFormat1 = PMWatchList->addAction(QStringLiteral("Show column \"Format\""));
    miWatchListFormat1->setObjectName(QStringLiteral("miWatchListFormat1"));
    miWatchListFormat1->setCheckable(true);
    miWatchListFormat1->setChecked(true);
    handle(Insert2, [this] { Insert2Click(); });
    handle(DeleteVariable1, [this] { DeleteVariable1Click(); });
    handle(DeleteAllVaribales1, [this] { DeleteAllVaribales1Click(); });
    handle(SetValue1, [this] { SetValue1Click(mapFromGlobal(PMWatchList->pos())); });
    connect(miWatchListFormat1, &QAction::triggered, this, [this] { miWatchListFormat1Click(); });
    // As the last window left it (saved with the profiler grid's layout).
    if (TMainWindow* main = UMainWindow::Get(); main && !main->IniPropStorageEh.IniFileName.isEmpty()) {
        try {
            const rtl::TIniFile ini(main->IniPropStorageEh.IniFileName);
            miWatchListFormat1->setChecked(ini.ReadBool(QStringLiteral("FrmTestWindow.miWatchListFormat1"), QStringLiteral("Checked"), true));
        } catch (const rtl::Exception&) {
            // An unreadable file leaves the column shown.
        }
    }
    miWatchListFormat1Click();
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(g, &QWidget::customContextMenuRequested, this, [this, g](const QPoint& at) { PMWatchList->popup(g->viewport()->mapToGlobal(at)); });

    // The "New value" box, over the window.
    PanelSetVariable->setParent(this);
    auto* row = new QHBoxLayout(PanelSetVariable);
    row->setContentsMargins(4, 4, 4, 4);
    LNewValue = new QLabel(QStringLiteral("New value"), PanelSetVariable);
    LNewValue->setObjectName(QStringLiteral("LNewValue"));
    row->addWidget(LNewValue);
    row->addWidget(ENewValue);
    PanelSetVariable->setAutoFillBackground(true);
    PanelSetVariable->resize(260, 32);
    PanelSetVariable->hide();
    ENewValue->installEventFilter(this);
}

// ---------------------------------------------------------------------------------------------
// Reading

void TFrmTestWindow::ProgramLevel(QString& Owner, QString& Name, int& Namespace) const
{
    Owner.clear();
    Name.clear();
    Namespace = 0;
    // Only a package has variables of its own outside its frames: a function's or procedure's
    // page asks the frames alone, a round trip less per read.
    if (const auto* page = dynamic_cast<const TDebugTabSheetIg*>(CurrentDebugPage);
        page && page->Namespace > 0 && page->ObjTypeStr.startsWith(QLatin1String("PACKAGE"), Qt::CaseInsensitive)) {
        Owner = page->ObjOwner;
        Name = page->ObjName;
        Namespace = page->Namespace;
    }
}


void TFrmTestWindow::_GetVariablesValuesFromDB(const QStringList& Request, TMyDictionary& Values)
{
    TReader r;
    r.S = FValueSQL.get();
    ProgramLevel(r.Owner, r.Name, r.Namespace);
    r.Run = [this](dac::TOraSQL* s) { DebugCall([s] { s->Execute(); }); };
    r.Values(Request, Values);
}

QString TFrmTestWindow::GetVariableValueFromScript(const QString& Name, const QString& Format)
{
    TReader r;
    r.S = FValueSQL.get();
    ProgramLevel(r.Owner, r.Name, r.Namespace);
    r.Run = [this](dac::TOraSQL* s) { DebugCall([s] { s->Execute(); }); };
    return r.Single(Name, Format);
}

void TFrmTestWindow::RefreshVariablesValues()
{
    if (!Prefs().Get(Pref::CBUpdateWatchesVariablesAfterEachStep) || MT_WatchList->IsEmpty()) return;
    PostWatchEdit();
    db::TMemTableEh* t = MT_WatchList;
    db::TMemTreeList& tree = t->TreeList();
    // Looked up once: a refresh reads thousands of rows.
    db::TField* const fName = t->FieldByName(kName);
    db::TField* const fValue = t->FieldByName(kValue);
    db::TField* const fChecked = t->FieldByName(kChecked);
    db::TField* const fFormat = t->FieldByName(kFormat);
    db::TField* const fID = t->FieldByName(kID);
    db::TField* const fParent = t->FieldByName(kParent);
    db::TField* const fSettings = t->FieldByName(kSettings);
    // 1.
    const qint64 current = fID->IsNull() ? -1 : fID->AsLargeInt();
    const db::TBookmark here = t->GetBookmark();
    FWatchPosting = true;
    // The rows are read where they lie: the cursor moves, and the grid is held, only once a row
    // is to change. The tree is switched off (the view flat, a post not shaping it again) then
    // too, and on again after; a stop that changes nothing leaves the view as it was. Nodes
    // collapsed by hand hide rows the refresh reads: then it is switched off at once (and, as
    // ever, the nodes come back expanded).
    bool held = false, flat = false;
    const auto hold = [t, &held] {
        if (held) return;
        held = true;
        t->DisableControls();
    };
    const auto makeFlat = [&tree, &flat, &hold] {
        if (flat) return;
        hold();
        flat = true;
        tree.SetActive(false);
    };
    if (tree.Active() && tree.NodesToggled()) makeFlat();
    bool children = false;
    const auto restore = qScopeGuard([this, t, &tree, &flat, &held, &children, current, here] {
        if (held) {
            if (flat) {
                if (children) tree.SetActive(true);
                if (current >= 0) t->Locate(kID, current, {});
            } else if (current >= 0) {
                if (t->BookmarkValid(here)) t->GotoBookmark(here);
                else t->Locate(kID, current, {});
            }
            t->EnableControls();
        }
        FWatchPosting = false;
    });
    // A row's cells as they lie: found by its bookmark, which stays while rows come and go.
    int cellCount = 0;
    for (const db::TField* f : {fName, fValue, fChecked, fFormat, fID, fParent, fSettings}) cellCount = qMax(cellCount, f->Index() + 1);
    std::vector<db::TCellView> cells(static_cast<size_t>(cellCount));
    const auto cell = [&cells](const db::TField* f) -> const db::TCellView& { return cells[size_t(f->Index())]; };
    // Up to the cell of `upTo` only (all without): the cells lie one after the other and each
    // read walks them from the first.
    const auto readRow = [t, &cells, cellCount](int row, const db::TBookmark& at, const db::TField* upTo = nullptr) {
        if (at.IsValid() && t->RowBookmark(row) != at) row = t->RowOfBookmark(at);
        t->RowCells(row, cells.data(), upTo ? upTo->Index() + 1 : cellCount);
        return row;
    };
    const auto text = [t, &cell](int row, const db::TField* f) {
        QString s;
        if (!db::CellViewText(cell(f), s)) s = t->RowText(row, f, false);
        return s;
    };
    const auto holds = [t, &cell](int row, const db::TField* f, QStringView s) {
        return db::CellViewIsText(cell(f)) ? db::CellViewHoldsText(cell(f), s) : t->RowText(row, f, false) == s;
    };
    const auto whole = [t, &cell](int row, const db::TField* f, bool& null) -> qint64 {
        const db::TCellView& c = cell(f);
        null = c.Form == db::TCellView::Null;
        if (c.Form == db::TCellView::Integer || c.Form == db::TCellView::Boolean) return c.Int;
        const QVariant v = null ? QVariant() : t->RowValue(row, f);
        null = v.isNull();
        return v.toLongLong();
    };
    // 2. The rows, read once. Values to show are noted (the last one noted wins) and written
    // at the end, only where they differ from what the row holds. An element row keeps no text:
    // it is compared where it lies.
    enum TKind : unsigned char { kPlain, kCount, kOther };
    struct TRow {
        db::TBookmark At;
        qint64 Id = 0, Parent = 0;
        bool Checked = false, Set = false;
        int Row = -1;              // in the view as read (-1: appended since), checked by At
        TKind Settings = kPlain;   // of an element row: none, the count row's or any other
        int Child = -1;            // of an element row: its place among its collection's rows now
        QString Name, SettingsText, Format, Value, NewValue;   // of a root row
        QStringView Letters;       // of an element row: its batch answer, made NewValue if it changed
        bool Batched = false;
    };
    std::vector<TRow> roots, elements;
    const int viewRows = t->ViewRowCount();
    elements.reserve(size_t(viewRows));
    for (int row = 0; row < viewRows; ++row) {
        readRow(row, db::TBookmark());
        TRow r;
        r.At = t->RowBookmark(row);
        r.Row = row;
        bool root = false;
        const qint64 parent = whole(row, fParent, root);
        if (!root) {
            r.Parent = parent;
            r.Settings = holds(row, fSettings, QStringView()) ? kPlain : holds(row, fSettings, kCountRow) ? kCount : kOther;
            elements.push_back(std::move(r));
        } else {
            bool null = false;
            r.Id = whole(row, fID, null);
            r.Checked = whole(row, fChecked, null) != 0;
            r.Name = RightTrimmed(text(row, fName));
            r.SettingsText = text(row, fSettings);
            r.Format = text(row, fFormat);
            r.Value = text(row, fValue);
            roots.push_back(std::move(r));
        }
    }
    const auto setValue = [](TRow& r, const QString& text) {
        r.NewValue = text;
        r.Set = true;
        r.Batched = false;
    };
    const auto setLetters = [](TRow& r, QStringView letters) {
        r.Letters = letters;
        r.Set = true;
        r.Batched = true;
    };
    // The batch's entries in the order made (an element's, its name and ";"), asked once each.
    TEntries main;
    QStringList idents, exprs;
    TMyDictionary identValues;
    QSet<qint64> collections;
    struct TCollectionRow {
        qint64 Id;
        QString Name;
        TCollectionSettings Settings;
        size_t Row;
    };
    QList<TCollectionRow> collectionRows;
    QList<QPair<qint64, QPair<QString, QString>>> alone;
    // Element rows (those with a parent) are the refresh's own: the steps below look at them.
    for (size_t i = 0; i < roots.size(); ++i) {
        TRow& r = roots[i];
        const QString& name = r.Name;
        if (name.isEmpty() || !r.Checked) {
            if (!r.Value.isEmpty()) setValue(r, QString());
        } else if (name.contains(u':')) {
            setValue(r, QStringLiteral("(Not a variable)"));
        }
        TCollectionSettings settings;
        if (IsCollectionRow(r.SettingsText, settings)) {
            collections << r.Id;
            if (r.Checked && !name.isEmpty() && !name.contains(u':')) collectionRows << TCollectionRow{r.Id, name, settings, i};
        }
    }
    // 3. The previous expansion, each collection's rows in order: kept where a stop lists the
    // same rows again, so a step changes only the values that changed.
    QHash<qint64, QList<size_t>> shown;
    for (size_t i = 0; i < elements.size(); ++i) shown[elements[i].Parent] << i;
    // 4.
    for (const TRow& r : roots) {
        const QString& name = r.Name;
        if (!r.Checked || name.isEmpty() || name.contains(u':') || IsCountRow(r.SettingsText)) continue;
        if (collections.contains(r.Id)) continue;
        const QString& format = r.Format;
        // The batch's separator in a name or format would shift every later value.
        if (name.contains(u';') || format.contains(u';')) {
            alone << qMakePair(r.Id, qMakePair(name, format));
            continue;
        }
        // An index without names is asked as written.
        const qsizetype known = idents.size();
        if (!IsCollectionVariableWithExpr2(name, idents, exprs) || idents.size() == known) {
            main.Text += name;
            main.Text += u';';
            main.Text += format;
            main.End();
        }
    }
    // 5.
    if (!idents.isEmpty()) {
        idents.removeDuplicates();
        _GetVariablesValuesFromDB(idents, identValues);
        if (identValues.Count() > 0)
            for (const QString& e : exprs)
                if (const QString resolved = UFunc::UnWrapVariablesToExpr(e, identValues); !resolved.isEmpty()) {
                    main.Text += resolved;
                    main.Text += u';';
                    main.End();
                }
    }
    // 6. The elements of each collection.
    TReader reader;
    reader.S = FValueSQL.get();
    ProgramLevel(reader.Owner, reader.Name, reader.Namespace);
    reader.Run = [this](dac::TOraSQL* s) { DebugCall([s] { s->Execute(); }); };
    // The rows each collection shows now: a count row, or an element's batch entry (its name
    // and ";") or, read alone, its name.
    struct TChild {
        int Entry = -1;          // in main, once it is whole
        QString Alone;           // the name of an element read alone
        bool Count = false;
    };
    const auto childName = [&main](const TChild& c) {
        return c.Entry >= 0 ? main.At(c.Entry).chopped(1) : QStringView(c.Alone);
    };
    QHash<qint64, QList<TChild>> wanted;
    QStringList aloneElements;
    QHash<qint64, QString> counts;
    for (const TCollectionRow& c : collectionRows) {
        QString list;
        const int code = reader.Indexes(c.Name, list);
        QList<TChild>& rows = wanted[c.Id];
        if (code != 0) {
            setValue(roots[c.Row], code == 3 ? QStringLiteral("error: no such object") : QStringLiteral("unknown error ") + QString::number(code));
            continue;
        }
        // An error of an earlier stop does not stay beside the elements.
        setValue(roots[c.Row], QString());
        QStringList joined;
        const std::vector<QStringView> indexes = IndexList(list, joined);
        if (c.Settings.ACount) {
            TChild count;
            count.Count = true;
            count.Alone = c.Name + QStringLiteral(".Count");
            rows << count;
            counts.insert(c.Id, QString::number(qsizetype(indexes.size())));
        }
        if (indexes.empty()) continue;
        // Each element's batch entry written into the request where it ends; a name or key
        // holding the batch's separator is read alone, as such a name is.
        const bool nameAlone = c.Name.contains(u';');
        const auto add = [&](QStringView index) {
            if (rows.size() - (c.Settings.ACount ? 1 : 0) >= kMaxElementRows) return;
            TChild child;
            if (nameAlone || std::find(index.begin(), index.end(), u';') != index.end()) {
                child.Alone.reserve(c.Name.size() + index.size() + 2);
                child.Alone += c.Name;
                child.Alone += u'(';
                child.Alone += index;
                child.Alone += u')';
                aloneElements << child.Alone;
            } else {
                child.Entry = int(main.Size());
                main.AddElement(c.Name, index);
            }
            rows << child;
        };
        const int n = c.Settings.sItem, m = c.Settings.eItem;
        // Whole-number keys are read once: their numbers give the range and which exist.
        std::vector<int> numbers;
        numbers.reserve(indexes.size());
        for (const QStringView i : indexes) {
            int v = 0;
            if (!WholeNumberOf(i, v)) break;
            numbers.push_back(v);
        }
        if (numbers.size() != indexes.size()) {
            // Keys that are no numbers: the server's order, asked as literals.
            const size_t count = indexes.size(), take = size_t(qMax(0, n));
            size_t first = 0, last = count;
            switch (c.Settings.ColType) {
            case ctFirst: last = qMin(count, take); break;
            case ctLast: first = count - qMin(count, take); break;
            default: break;
            }
            for (size_t k = first; k < last; ++k) add(QString(u'\'' + indexes[k].toString().replace(u'\'', QStringLiteral("''")) + u'\''));
            continue;
        }
        int lo = *std::min_element(numbers.begin(), numbers.end());
        int hi = *std::max_element(numbers.begin(), numbers.end());
        // Keys from 0 are shown from 1, each one up.
        const int shift = lo == 0 ? 1 : 0;
        lo += shift;
        hi += shift;
        const bool only = c.Settings.ShowOnlyExistingItems;
        // A key exists as the text of its number: one written otherwise (a sign, a leading zero)
        // is no number of the range.
        char16_t digits[db::kDecimalChars];
        const auto letters = [&digits](qint64 v) { return QStringView(digits, db::DecimalLetters(v, 0, digits)); };
        QSet<int> existing;
        if (only)
            for (size_t k = 0; k < numbers.size(); ++k)
                if (shift || letters(numbers[k]) == indexes[k]) existing.insert(numbers[k] + shift);
        int from = 1, to = 0;
        bool listOrder = false;
        switch (c.Settings.ColType) {
        case ctAll:
            if (only) listOrder = true;
            else to = hi;
            break;
        case ctFirst:
            from = only ? lo : 1;
            to = only ? qMin(hi, n) : n;
            break;
        case ctLast:
            from = qMax(hi - n + 1, 1);
            to = only ? qMax(hi, n) : hi;
            break;
        case ctBetween:
            from = only ? qMax(lo, n) : n;
            to = only ? qMin(hi, m) : m;
            break;
        default:
            from = lo;
            to = hi;
            break;
        }
        if (listOrder) {
            for (size_t k = 0; k < numbers.size(); ++k) add(shift ? letters(numbers[k] + shift) : indexes[k]);
        } else {
            for (qint64 i = from; i <= to && rows.size() - (c.Settings.ACount ? 1 : 0) < kMaxElementRows; ++i)
                if (!only || existing.contains(int(i))) add(letters(i));
        }
    }
    // The request is whole: without its spare room, which the session's statement log would
    // keep with it. Views into it are taken from here on.
    main.Text.squeeze();
    // Collections whose rows differ (or that show none now) lose theirs and take the new ones.
    QSet<qint64> replaced;
    for (const qint64 id : collections) {
        const auto w = wanted.constFind(id);
        const qsizetype count = w == wanted.constEnd() ? 0 : w->size();
        const QList<size_t> before = shown.value(id);
        bool same = before.size() == count;
        for (qsizetype i = 0; same && i < count; ++i) {
            const TRow& e = elements[before.at(i)];
            const TChild& c = w->at(i);
            const int row = readRow(e.Row, e.At, fName);
            same = e.Settings == (c.Count ? kCount : kPlain) && holds(row, fName, childName(c));
        }
        if (!same) replaced << id;
    }
    // The element rows that stay are their collections' rows in order.
    for (const qint64 id : collections)
        if (!replaced.contains(id))
            for (qsizetype i = 0; const size_t at : shown.value(id)) elements[at].Child = int(i++);
    if (!replaced.isEmpty()) {
        makeFlat();
        for (t->First(); !t->Eof();) {
            if (!fParent->IsNull() && replaced.contains(fParent->AsLargeInt())) t->Delete();
            else t->Next();
        }
        std::erase_if(elements, [&replaced](const TRow& e) { return replaced.contains(e.Parent); });
        for (const TCollectionRow& c : collectionRows) {
            if (!replaced.contains(c.Id)) continue;
            const QList<TChild> rows = wanted.value(c.Id);
            for (qsizetype i = 0; i < rows.size(); ++i) {
                const TChild& r = rows.at(i);
                t->Append();
                fName->SetAsString(childName(r).toString());
                fParent->SetAsLargeInt(c.Id);
                fChecked->SetAsBoolean(true);
                if (r.Count) fSettings->SetAsString(kCountRow);
                t->Post();
                TRow e;
                e.At = t->GetBookmark();
                e.Parent = c.Id;
                e.Settings = r.Count ? kCount : kPlain;
                e.Child = int(i);
                elements.push_back(std::move(e));
            }
        }
    }
    // 7. By the whole entry, as written: one name watched in several formats keeps each, and
    // string keys that differ only in case are other elements. Each entry is asked once.
    // The request is the entries as written unless one repeats.
    QHash<QStringView, int> asked;
    asked.reserve(main.Size());
    std::vector<int> answer(size_t(main.Size()));
    bool repeats = false;
    for (qsizetype i = 0; i < main.Size(); ++i) {
        const QStringView entry = main.At(i);
        auto at = asked.constFind(entry);
        if (at == asked.constEnd()) at = asked.insert(entry, int(asked.size()));
        else repeats = true;
        answer[size_t(i)] = *at;
    }
    TEntries once;
    if (repeats) {
        for (qsizetype i = 0; i < main.Size(); ++i)
            if (answer[size_t(i)] == once.Size()) once.Add(main.At(i));
        once.Text.squeeze();
    }
    const TAnswers answers = reader.Answers(repeats ? once : main);
    QHash<QString, QString> aloneTexts;
    for (const QString& e : aloneElements) {
        QString value;
        reader.One(e, QString(), value);
        aloneTexts.insert(e + u';', value);
    }
    // An entry's text by its key: asked in the batch or alone.
    const auto found = [&asked, &answers, &aloneTexts](const QString& key, QString& out) {
        if (const auto a = asked.constFind(QStringView(key)); a != asked.constEnd()) {
            out = answers.Shown(size_t(*a)).toString();
            return true;
        }
        if (const auto a = aloneTexts.constFind(key); a != aloneTexts.constEnd()) {
            out = *a;
            return true;
        }
        return false;
    };
    QHash<qint64, QString> aloneValues;
    for (const auto& [id, what] : alone) aloneValues.insert(id, GetVariableValueFromScript(what.first, what.second));
    // 8.
    QString key, value;
    for (TRow& e : elements) {
        children = true;
        // An element was asked as listed (a string key may hold anything); a count as counted.
        if (e.Settings == kCount) {
            if (const auto n = counts.constFind(e.Parent); n != counts.constEnd()) setValue(e, *n);
            continue;
        }
        if (e.Child >= 0) {
            const TChild& c = wanted.constFind(e.Parent)->at(e.Child);
            if (c.Entry >= 0) setLetters(e, answers.Shown(size_t(answer[size_t(c.Entry)])));
            else if (found(c.Alone + u';', value)) setValue(e, value);
            continue;
        }
        // A row of no collection now: by its name.
        const int row = readRow(e.Row, e.At, fName);
        key = RightTrimmed(text(row, fName));
        key += u';';
        if (found(key, value)) setValue(e, value);
    }
    for (TRow& r : roots) {
        const QString& name = r.Name;
        if (!r.Checked || name.isEmpty() || name.contains(u':') || IsCountRow(r.SettingsText)) continue;
        if (const auto a = aloneValues.constFind(r.Id); a != aloneValues.constEnd()) {
            setValue(r, *a);
            continue;
        }
        key = name + u';' + r.Format;
        // An index with names was asked resolved, without format; one without, as written.
        QStringList names, unused;
        if (IsCollectionVariableWithExpr2(name, names, unused) && !names.isEmpty())
            key = UFunc::UnWrapVariablesToExpr(name, identValues) + u';';
        if (found(key, value)) setValue(r, value);
    }
    // The rows whose value changed, written in one pass with the tree off.
    const auto write = [&](const TRow& r) {
        makeFlat();
        t->GotoBookmark(r.At);
        t->Edit();
        fValue->SetAsString(r.NewValue);
        t->Post();
    };
    for (const TRow& r : roots)
        if (r.Set && r.NewValue != r.Value) write(r);
    for (TRow& e : elements) {
        if (!e.Set) continue;
        const QStringView value = e.Batched ? e.Letters : QStringView(e.NewValue);
        if (holds(readRow(e.Row, e.At, fValue), fValue, value)) continue;
        if (e.Batched) e.NewValue = value.toString();
        write(e);
    }
    // The tree shows while there are elements.
    if (tree.Active() != children) makeFlat();
}

// ---------------------------------------------------------------------------------------------
// Assigning

void TFrmTestWindow::SetVariableNewValue(const QString& Name, const QString& Value)
{
    if (!DEBUG_SESSION->Connected()) return;
    dac::TOraSQL* s = FValueSQL->SetValue;
    Set(s, "r", 0);
    Set(s, "fr", 0);
    Set(s, "ast", Name + QStringLiteral(":=") + u'\'' + QString(Value).replace(u'\'', QStringLiteral("''")) + QStringLiteral("';"));
    DebugCall([s] { s->Execute(); });
    if (Int(s, "r") == 5) UFunc::ShowError(QStringLiteral("Illegal value."));
}

void TFrmTestWindow::ShowPanelSetVariable(const QString& Name, int Left, int Top)
{
    ENewValue->clear();
    ENewValue->setToolTip(Name);
    PanelSetVariable->move(Left, Top);
    PanelSetVariable->show();
    PanelSetVariable->raise();
    ENewValue->setFocus();
}

void TFrmTestWindow::HidePanelSetVariable()
{
    PanelSetVariable->hide();
}

void TFrmTestWindow::ENewValueKeyPress()
{
    const QString name = ENewValue->toolTip();
    // 1.
    SetVariableNewValue(name, ENewValue->text());
    HidePanelSetVariable();
    // 2.
    db::TMemTableEh* t = MT_WatchList;
    {
        TKeepRow keep(t);
        FWatchPosting = true;
        const auto attach = qScopeGuard([this] { FWatchPosting = false; });
        if (!name.isEmpty() && t->Locate(kName, name, {db::loCaseInsensitive})) {
            const QString value = GetVariableValueFromScript(t->FieldByName(kName)->AsString(), t->FieldByName(kFormat)->AsString());
            t->Edit();
            t->FieldByName(kValue)->SetAsString(value);
            t->Post();
        }
    }
    // 3.
    if (editor::TSyntaxMemo* memo = GetActiveSynMemo(); memo && memo->isVisible()) memo->setFocus();
}

void TFrmTestWindow::MT_WatchListBeforePost()
{
    if (!DEBUG_SESSION->Connected()) return;
    db::TMemTableEh* t = MT_WatchList;
    db::TField* value = t->FieldByName(kValue);
    const QString name = RightTrimmed(t->FieldByName(kName)->AsString());
    if (name.isEmpty() || !t->FieldByName(kChecked)->AsBoolean()) {
        value->SetAsString(QString());
        return;
    }
    // Only a paused run answers; a command under way keeps the row as it is.
    if (!FDebugging || FCommandRunning || !FDebugSessionAttached) return;
    const QVariant old = value->OldValue();
    const QString before = old.isValid() && !old.isNull() ? old.toString() : QString();
    if (t->State() == db::dsEdit && value->AsString() != before) {
        try {
            SetVariableNewValue(name, value->AsString());
        } catch (const rtl::EAbort&) {
            // Refused: the value read back is the old one.
        }
    }
    value->SetAsString(GetVariableValueFromScript(name, t->FieldByName(kFormat)->AsString()));
}

void TFrmTestWindow::PostWatchEdit()
{
    if (MT_WatchList->State() == db::dsEdit || MT_WatchList->State() == db::dsInsert) MT_WatchList->Post();
}

// ---------------------------------------------------------------------------------------------
// The list's commands

void TFrmTestWindow::tbAddVariableClick()
{
    Insert2Click();
    DBGridWatchList->setFocus();
}

void TFrmTestWindow::Insert2Click()
{
    PostWatchEdit();
    MT_WatchList->Append();
}

void TFrmTestWindow::tbDelVariableClick()
{
    db::TMemTableEh* t = MT_WatchList;
    if (t->IsEmpty()) return;
    if (t->State() == db::dsInsert) {
        t->Cancel();
        return;
    }
    grid::TBMListEh& rows = DBGridWatchList->SelectedRows();
    if (rows.Count() > 0) {
        rows.Delete();
        rows.Clear();
    } else {
        t->Delete();
    }
}

void TFrmTestWindow::DeleteVariable1Click()
{
    if (MT_WatchList->State() == db::dsInsert) MT_WatchList->Cancel();
    else if (!MT_WatchList->IsEmpty()) MT_WatchList->Delete();
}

void TFrmTestWindow::DeleteAllVaribales1Click()
{
    if (MT_WatchList->IsEmpty()) return;
    if (!UFunc::UserQ(QStringLiteral("Delete All Variables?"))) return;
    if (MT_WatchList->State() == db::dsEdit || MT_WatchList->State() == db::dsInsert) MT_WatchList->Cancel();
    MT_WatchList->EmptyTable();
}

void TFrmTestWindow::SetValue1Click(const QPoint& At)
{
    if (MT_WatchList->IsEmpty()) UFunc::ShowError(QStringLiteral("Watch list is empty"));
    const QString name = MT_WatchList->FieldByName(kName)->AsString();
    if (name.trimmed().isEmpty()) UFunc::ShowError(QStringLiteral("Variable name is empty"));
    PostWatchEdit();
    ShowPanelSetVariable(name, At.x(), At.y());
}

void TFrmTestWindow::miWatchListFormat1Click()
{
    for (int i = 0; i < DBGridWatchList->Columns().Count(); ++i)
        if (grid::TColumnEh* c = DBGridWatchList->Columns().Items(i); c->FieldName() == kFormat) c->SetVisible(miWatchListFormat1->isChecked());
}

void TFrmTestWindow::AddWatchFromDrop(const QString& Text)
{
    PostWatchEdit();
    MT_WatchList->Append();
    MT_WatchList->FieldByName(kName)->SetAsString(Text.trimmed());
    MT_WatchList->Post();
}

void TFrmTestWindow::DBGridWatchListColumns2EditButtonClick()
{
    db::TMemTableEh* t = MT_WatchList;
    if (t->IsEmpty()) return;
    PostWatchEdit();
    const QString name = t->FieldByName(kName)->AsString().trimmed();
    const QString shown = t->FieldByName(kValue)->AsString();
    // 1.
    TTWVariableType kind = vtUnknown;
    QString dataType;
    if (!t->FieldByName(kSettings)->AsString().isEmpty()) {
        kind = vtAny;
    } else if (shown == QLatin1String("(Collection)")) {
        kind = vtCollection;
    } else if (editor::TSyntaxMemo* memo = GetActiveSynMemo(); memo && memo->SyntResults() && UDM::rGlobVariable) {
        editor::TSyntResults* R = memo->SyntResults();
        if (!R->Complete()) R->AnalyzeToCompletion();
        const int line = FCurrentLine >= 0 && FCurrentLine < memo->LinesCount() ? FCurrentLine : memo->LinesCount() - 1;
        const int at = memo->ByteToCharPos(long(memo->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, long(qMax(0, line)))));
        int start = R->RangeCount() - 1;
        while (start >= 0 && R->RangeStartPos(start) > at) --start;
        // The nearest declaration before the execution line, then any before it.
        for (int i = start; i >= 0 && kind == vtUnknown; --i) {
            if (R->RangeRule(i) != UDM::rGlobVariable) continue;
            const editor::TSyntRange range = R->Range(i);
            if (R->TokenText(range.First).compare(name, Qt::CaseInsensitive) != 0) continue;
            const int last = range.Last >= 0 ? range.Last : R->TokenCount() - 1;
            for (int k = range.First + 1; k <= last; ++k) {
                const QString token = R->TokenText(k);
                if (token == QLatin1String(";")) {
                    kind = vtType;
                    break;
                }
                if (token == QLatin1String("%")) {
                    const QString next = R->TokenText(k + 1).toLower();
                    if (next == QLatin1String("rowtype")) kind = vtRowType;
                    else if (next == QLatin1String("type")) kind = vtType;
                    break;
                }
                if (!dataType.isEmpty() && dataType.back().isLetterOrNumber() && !token.isEmpty() && token.front().isLetterOrNumber())
                    dataType += u' ';
                dataType += token;
            }
            break;
        }
    }
    // 2.
    if (shown == QLatin1String("(Collection)") || shown == QLatin1String("(Not a variable)") || kind != vtUnknown) {
        if (UFrmSettingsTypeVariable::ShowFrmSettingsTypeVariable(t, kind, dataType)) RefreshVariablesValues();
        return;
    }
    // 3.
    QString text = shown;
    if (!UFrmTextEditor::ShowTextEditor(text, 430, false) || text == shown) return;
    t->Edit();
    t->FieldByName(kValue)->SetAsString(text);
    t->Post();
}

// ---------------------------------------------------------------------------------------------
// The editor's items and hints

namespace {

// The identifier token at the caret of the editor; -1 when none.
int CaretToken(editor::TSyntaxMemo* Memo)
{
    if (!Memo || !Memo->SyntResults()) return -1;
    const editor::TSyntResults* R = Memo->SyntResults();
    const int token = R->TokenAt(Memo->ByteToCharPos(long(Memo->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART))));
    return token >= 0 && R->Token(token).Type == editor::ttIdentifier ? token : -1;
}

} // namespace

bool TFrmTestWindow::IsVariableFromCursor()
{
    return FDebugging && !actStartDebugger->isEnabled() && CaretToken(GetActiveSynMemo()) >= 0;
}

void TFrmTestWindow::AddVariableFromCursor()
{
    editor::TSyntaxMemo* memo = GetActiveSynMemo();
    const int token = CaretToken(memo);
    if (token < 0) return;
    PostWatchEdit();
    MT_WatchList->Append();
    MT_WatchList->FieldByName(kName)->SetAsString(memo->SyntResults()->TokenText(token));
    MT_WatchList->Post();
}

void TFrmTestWindow::RemoveVariableFromCursor()
{
    editor::TSyntaxMemo* memo = GetActiveSynMemo();
    const int token = CaretToken(memo);
    if (token < 0) return;
    PostWatchEdit();
    if (MT_WatchList->Locate(kName, memo->SyntResults()->TokenText(token), {db::loCaseInsensitive})) MT_WatchList->Delete();
}

void TFrmTestWindow::SetVariableFromCursor()
{
    editor::TSyntaxMemo* memo = GetActiveSynMemo();
    const int token = CaretToken(memo);
    if (token < 0) return;
    const long pos = memo->CharToBytePos(memo->CaretCharPos());
    const int x = int(memo->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, pos));
    const int y = int(memo->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, pos));
    const QPoint at = memo->mapToParent(memo->viewport()->mapToParent(QPoint(x, y)));
    ShowPanelSetVariable(memo->SyntResults()->TokenText(token), at.x() + 8, at.y() + memo->textHeight(memo->CaretPos().Y) + 87);
}

QString TFrmTestWindow::HintExpression(editor::TSyntaxMemo* Editor, int TokenIndex)
{
    const editor::TSyntResults* R = Editor->SyntResults();
    const int left = UFunc::GetLeftTokenInd(Editor, TokenIndex);
    int right = UFunc::GetRightTokenInd(Editor, TokenIndex);
    const int count = R->TokenCount();
    if (right + 1 < count && R->TokenView(right + 1) == u"(") {
        right = qMin(right + 2, count - 1);
        while (right < count - 1 && R->TokenView(right) != u")") ++right;
    }
    if (left == right) return R->TokenText(left);
    QString text;
    for (int i = left; i <= right; ++i) text += R->TokenView(i);
    return text;
}

QString TFrmTestWindow::SMSQLWinGetTokenHint(editor::TSyntaxMemo* Editor, int TokenIndex)
{
    SetCurrentSynMemo(Editor);
    const editor::TSyntResults* R = Editor->SyntResults();
    if (!R || !DEBUG_SESSION->Connected() || actStartDebugger->isEnabled() || !FDebugging || FCommandRunning || FHintPending
        || !FDebugSessionAttached)
        return QString();
    if (TokenIndex < 0 || TokenIndex >= R->TokenCount() || R->Token(TokenIndex).Type != editor::ttIdentifier) return QString();
    const QString expr = HintExpression(Editor, TokenIndex);
    QString format;
    {
        TKeepRow keep(MT_WatchList);
        if (MT_WatchList->Locate(kName, expr, {db::loCaseInsensitive})) format = MT_WatchList->FieldByName(kFormat)->AsString();
    }
    TReader reader;
    reader.S = FHintSQL.get();
    ProgramLevel(reader.Owner, reader.Name, reader.Namespace);
    reader.Run = [](dac::TOraSQL* s) { s->Execute(); };
    FHintPending = true;
    const QPoint at = FTokenHintAt;
    QPointer<editor::TSyntaxMemo> editor(Editor);
    DebugPost([this, reader, expr, format, at, editor] {
        QString text;
        try {
            text = u' ' + expr + QStringLiteral(" = ") + reader.Single(expr, format);
        } catch (const rtl::Exception& e) {
            text = e.Message();
        } catch (const std::exception& e) {
            text = QString::fromLocal8Bit(e.what());
        }
        QMetaObject::invokeMethod(this, [this, text, at, editor] {
            FHintPending = false;
            LastTokenHint = text;
            if (editor) QToolTip::showText(at, text, editor);
        }, Qt::QueuedConnection);
    });
    return QString();
}
