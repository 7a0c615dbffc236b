// The test manager's runs: a test's script with its input values bound, the values after the
// run compared with the required ones, the result text and the pass or fail of the test and of
// the folders above it.

#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

#include "core/UDM.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Strings.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/rtl/TextEncoding.h"
#include "plsql/UFrmTestManager.h"

namespace {

enum { kFolder = 1, kTest = 2 };
enum { kFolderPassed = 82, kFolderFailed = 83, kTestPassed = 84, kTestFailed = 85 };

const QString kBreak = QStringLiteral("\r\n");

QString Quoted(const QString& s)
{
    return u'"' + s + u'"';
}

QString RaiseText(const QString& TestName, const QString& Message)
{
    return QStringLiteral("Test script ") + Quoted(TestName) + QStringLiteral(" raise error:") + kBreak + Message;
}

} // namespace

QString TFrmTestManager::GetTestSQL(const QString& FileName)
{
    if (!QFileInfo::exists(FileName)) UFunc::ShowError(QStringLiteral("File not found.") + kBreak + FileName);
    const QString text = rtl::LoadTextFile(FileName);
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (!text.isEmpty() && (text.endsWith(u'\n') || text.endsWith(u'\r'))) lines.removeLast();
    const auto unmarked = [](const QString& line) { return line.startsWith(QLatin1String("-- ")) ? line.mid(3) : line; };
    if (lines.size() > 3 && unmarked(lines[0]) == QLatin1String("Kestrin Test script") && unmarked(lines[1]) == QLatin1String("1")) {
        bool ok = false;
        const int n = unmarked(lines[2]).toInt(&ok);
        if (ok && n >= 0) {
            // A header that promises more lines than the file holds gives the lines there are.
            QString script;
            for (int i = 3; i < std::min<qsizetype>(lines.size(), qsizetype(n) + 3); ++i) script += lines[i] + kBreak;
            return script.trimmed();
        }
    }
    return text.trimmed();
}

void TFrmTestManager::SBRunTestClick()
{
    UDM::CheckMainSessionConn_Abort();
    PostPending();
    if (MT_TestEl->IsEmpty() || MT_TestEl->FieldByName(QStringLiteral("Type"))->AsInteger() != kTest)
        UFunc::ShowError(QStringLiteral("Please select test"));
    if (ETestScript->text().trimmed().isEmpty()) {
        ETestScript->setFocus();
        UFunc::ShowError(QStringLiteral("Please select test file"));
    }
    RunTest(true);
}

void TFrmTestManager::SBRunTestProjectsClick()
{
    UDM::CheckMainSessionConn_Abort();
    PostPending();
    RunTestsList();
}

void TFrmTestManager::RunTestsList()
{
    ClearResults();
    // Tree order, depth first, collapsed folders included: the IDs first, then each in turn.
    MT_TestEl->TreeList().FullExpand();
    std::vector<std::pair<int, int>> nodes;
    const db::TField* id = MT_TestEl->FieldByName(QStringLiteral("ID"));
    const db::TField* type = MT_TestEl->FieldByName(QStringLiteral("Type"));
    for (int r = 0; r < MT_TestEl->ViewRowCount(); ++r)
        nodes.emplace_back(MT_TestEl->RowValue(r, id).toInt(), MT_TestEl->RowValue(r, type).toInt());
    // Each test's post would shape the whole tree and redraw the grid: the tree comes back, with
    // every state, once the run ends (however it ends).
    struct TQuietTree {
        db::TMemTableEh* Table;
        explicit TQuietTree(db::TMemTableEh* t) : Table(t)
        {
            Table->DisableControls();
            Table->TreeList().SetActive(false);
        }
        ~TQuietTree()
        {
            const QVariant id = Table->IsEmpty() ? QVariant() : Table->FieldByName(QStringLiteral("ID"))->Value();
            Table->TreeList().SetActive(true);
            if (!id.isNull()) Table->Locate(QStringLiteral("ID"), id);
            Table->EnableControls();
        }
    } quiet(MT_TestEl);
    for (const auto& [node, kind] : nodes) {
        if (!LocateNode(node)) continue;
        if (kind == kTest) RunTest(false);
    }
}

void TFrmTestManager::RunTest(bool Force)
{
    const int testId = MT_TestEl->FieldByName(QStringLiteral("ID"))->AsInteger();
    const QString name = MT_TestEl->FieldByName(QStringLiteral("TestName"))->AsString();
    const QString file = MT_TestEl->FieldByName(QStringLiteral("TestScript"))->AsString();
    MemoTestResult->setPlainText(QStringLiteral("Executing..."));
    // Painted at once, but a project of short tests repaints a few times a second, not per test.
    if (!FPainted.isValid() || FPainted.hasExpired(40)) {
        QCoreApplication::processEvents();
        FPainted.start();
    }
    OraQuery1->Close();
    if (!QFileInfo::exists(file)) {
        MemoTestResult->setPlainText(QStringLiteral("Test file not found."));
        SetStatusInfo(false);
        return;
    }
    if (!Force && !MT_TestEl->FieldByName(QStringLiteral("Enabled"))->AsBoolean()) {
        MemoTestResult->setPlainText(MT_TestEl->FieldByName(QStringLiteral("TestResult"))->AsString());
        return;
    }
    if (MT_TestEl->FieldByName(QStringLiteral("NewSession"))->AsBoolean() || !OraSession1->Connected()) {
        if (OraSession1->Connected() && !ResolveOpenTransaction()) {
            MemoTestResult->setPlainText(MT_TestEl->FieldByName(QStringLiteral("TestResult"))->AsString());
            return;
        }
        try {
            OraSession1->Disconnect();
            UDM::CopySessionParams(DM->OraSessionMain, OraSession1);
            OraSession1->Connect();
        } catch (const rtl::Exception& e) {
            // Executing on a session that failed to connect would only hide the cause.
            MemoTestResult->setPlainText(RaiseText(name, e.Message()));
            SetStatusInfo(false);
            return;
        }
    }
    OraQuery1->SetSQL(GetTestSQL(file));
    for (MT_Variables->First(); !MT_Variables->Eof(); MT_Variables->Next()) {
        dac::TOraParam* p = OraQuery1->FindParam(MT_Variables->FieldByName(QStringLiteral("VarName"))->AsString());
        if (!p) continue;
        p->SetDataType(db::ftString);
        p->SetSize(16 * 1024 * 1024);
        const QString input = MT_Variables->FieldByName(QStringLiteral("InputValue"))->AsString();
        if (input.isEmpty()) p->Clear();
        else p->SetAsString(input);
    }
    try {
        OraQuery1->ExecSQL();
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        MemoTestResult->setPlainText(RaiseText(name, e.Message()));
        SetStatusInfo(false);
        return;
    }
    bool passed = true;
    MemoTestResult->setPlainText(MakeCompare(testId, name, passed));
    SetStatusInfo(passed);
}

QString TFrmTestManager::MakeCompare(int TestID, const QString& TestName, bool& Passed)
{
    QStringList errors;
    QStringList outputs;
    for (int i = 0; i < OraQuery1->ParamCount(); ++i) {
        const db::TParam* p = OraQuery1->Params()[i];
        const QString actual = p->IsNull() ? QString() : p->AsString();
        outputs << p->Name() + QStringLiteral(" = ") + Quoted(actual);
        bool found = false;
        for (MT_Variables->First(); !MT_Variables->Eof(); MT_Variables->Next()) {
            if (MT_Variables->FieldByName(QStringLiteral("VarName"))->AsString().compare(p->Name(), Qt::CaseInsensitive) != 0)
                continue;
            found = true;
            const QString input = MT_Variables->FieldByName(QStringLiteral("InputValue"))->AsString();
            const QString required = MT_Variables->FieldByName(QStringLiteral("OutputValue"))->AsString();
            const bool ok = required.isEmpty() ? (actual.isEmpty() || actual == input) : actual == required;
            if (!ok)
                errors << QStringLiteral("Variable ") + p->Name() + QStringLiteral(" required ") + Quoted(UFunc::StrNull(required))
                              + QStringLiteral(", actual ") + Quoted(UFunc::StrNull(actual));
            break;
        }
        if (!found) {
            errors << QStringLiteral("Undefined variable '") + p->Name() + u'\'';
            const db::TBookmark keep = MT_Variables->GetBookmark();
            MT_Variables->Append();
            MT_Variables->FieldByName(QStringLiteral("IDTest"))->SetAsInteger(TestID);
            MT_Variables->FieldByName(QStringLiteral("VarName"))->SetAsString(p->Name());
            MT_Variables->Post();
            MT_Variables->GotoBookmark(keep);
        }
    }
    Passed = errors.isEmpty();
    QStringList lines;
    if (Passed) lines << QStringLiteral("Test ") + Quoted(TestName) + QStringLiteral(" Successfull Complete!");
    else lines << QStringLiteral("Test ") + Quoted(TestName) + QStringLiteral(" have errors") << errors;
    if (!MT_Variables->IsEmpty()) {
        lines.insert(1, QString(27, u'-'));
        lines << QString() << QStringLiteral("Input variable values") << QString(21, u'-');
        for (MT_Variables->First(); !MT_Variables->Eof(); MT_Variables->Next())
            lines << MT_Variables->FieldByName(QStringLiteral("VarName"))->AsString() + QStringLiteral(" = ")
                         + Quoted(MT_Variables->FieldByName(QStringLiteral("InputValue"))->AsString());
        lines << QString() << QStringLiteral("Output variable values") << QString(22, u'-') << outputs;
    }
    return lines.join(kBreak);
}

void TFrmTestManager::SetStatusInfo(bool Passed)
{
    const int id = CurrentID();
    const auto scroll = std::exchange(MT_TestEl->AfterScroll, nullptr);
    MT_TestEl->Edit();
    MT_TestEl->FieldByName(QStringLiteral("ImgInd"))->SetAsInteger(Passed ? kTestPassed : kTestFailed);
    MT_TestEl->FieldByName(QStringLiteral("TestResult"))->SetAsString(MemoTestResult->toPlainText());
    MT_TestEl->Post();
    const QVariant parent = MT_TestEl->FieldByName(QStringLiteral("ParentID"))->Value();
    if (!parent.isNull()) SetFolderStatus(parent.toInt(), Passed);
    LocateNode(id);
    MT_TestEl->AfterScroll = scroll;
}

void TFrmTestManager::SetFolderStatus(int ParentID, bool Passed)
{
    // Up the folders: a failure marks each failed; a pass marks only those not run yet.
    for (QVariant next = ParentID; !next.isNull() && LocateNode(next.toInt());) {
        const int state = MT_TestEl->FieldByName(QStringLiteral("ImgInd"))->AsInteger();
        int now = state;
        if (state == 0) now = Passed ? kFolderPassed : kFolderFailed;
        else if (state == kFolderPassed && !Passed) now = kFolderFailed;
        if (now != state) {
            MT_TestEl->Edit();
            MT_TestEl->FieldByName(QStringLiteral("ImgInd"))->SetAsInteger(now);
            MT_TestEl->Post();
        }
        next = MT_TestEl->FieldByName(QStringLiteral("ParentID"))->Value();
        if (next.toInt() == MT_TestEl->FieldByName(QStringLiteral("ID"))->AsInteger()) break;
    }
}
