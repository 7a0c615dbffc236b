#pragma once
// The test manager: a project of folders and tests, each test naming a test-script file and
// holding the script's bind variables with an input value and the value required after the
// run. Tests run on the window's own session, one or the whole project in tree order, and each
// test and the folders above it show whether it passed.
//
// The tree is MT_TestEl in tree mode (ID, ParentID; Type 1 folder, 2 test; ImgInd 0/82/83 for a
// folder not run/passed/failed, 79/84/85 for a test); the variables are MT_Variables, filtered
// to the current test. A project is "<name>.tpg" (the tree) with "<name>_vars.tpg" beside it;
// "TestManager.ini" in the settings folder names the last project. Run results are never saved.

#include <QElapsedTimer>
#include <QString>

#include "framework/UFrmMDIChild.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QSplitter;
class QToolButton;
namespace db {
class TDataSource;
class TField;
class TMemTableEh;
}
namespace grid {
class TDBGridEh;
}

class TFrmTestManager : public TFrmMDIChild {
    Q_OBJECT
public:
    explicit TFrmTestManager(QWidget* owner = nullptr);

    QString WindowClassName() const override { return QStringLiteral("TFrmTestManager"); }
    // Tests never touch another window's transaction.
    dac::TOraSession* GetSessionLincWithConnectionsModeParam() override { return OraSessionMdiChild; }

    // ---- components
    QToolButton *tbAdd, *tbDelete, *tbNewTestProject, *tbOpenTestProject, *tbSaveTestProject, *tbSaveAsTestProject,
        *SBRunTestProjects, *SBRunTest;
    QMenu *PMTM_Plus, *PopupMenuTestProject, *PMParams;
    QAction *AddTest1, *AddFolder1, *AddSubfolder1, *Delete1, *ScanVariables1;
    grid::TDBGridEh *DBGridTestProject, *DBGridTestVariables;
    db::TMemTableEh *MT_TestEl, *MT_Variables;
    db::TDataSource *DS_TestEl, *DS_Variables;
    QLabel* LabelTestName;
    QLineEdit *ETestName, *ETestScript;
    QPlainTextEdit *EDescription, *MemoTestResult;
    QWidget *SBTestData, *PanelTestResult;
    QSplitter* SplitterResult;
    QToolButton *btnTestScript, *SBAddTestVariable, *SBDelTestVariable;
    QPushButton *bOpenTestFile, *bCreateTest;
    QCheckBox *CBTestEnabled, *CBNewSession;
    QSpinBox* EPerformance;

    // ---- state
    QString ProjectFileName;
    // The tree or the variables changed since the project was loaded or saved.
    bool Modified() const { return FModified; }

    // ---- operations
    void AddNode(int Type, bool Sub);
    void DeleteNode();
    void ScanVariables();
    void NewTestProject(bool Ask);
    void OpenTestProject();
    void LoadProject();
    // False when the user cancelled the file choice.
    bool SaveTestProject(bool SaveAs);
    void SaveProjectToFile();
    void ClearResults();
    // The variables file of a project file: "demo.tpg" gives "demo_vars.tpg".
    static QString VarsFileName(const QString& ProjectFile);
    // The ini file naming the last project.
    static QString IniFileName();

    // Runs (UFrmTestManager_Run.cpp).
    void SBRunTestClick();
    void SBRunTestProjectsClick();
    void RunTestsList();
    void RunTest(bool Force);
    // The script section of a test-script file, trimmed; the whole text for a plain file.
    static QString GetTestSQL(const QString& FileName);

    // Moves to the node of that ID; false when there is none.
    bool LocateNode(int ID);
    bool FormCloseQuery() override;
    void FormClose() override;

private:
    void CreateLayout();
    void CreateTables();
    void MT_TestElAfterScroll();
    void SetNodeField(const char* Field, const QVariant& Value);
    void PostPending();
    void OpenLatestProject();
    void SetStatusInfo(bool Passed);
    void SetFolderStatus(int ParentID, bool Passed);
    QString MakeCompare(int TestID, const QString& TestName, bool& Passed);
    int CurrentID() const;
    void MarkModified() { FModified = true; }

    int FNextID = 1;
    // The test whose variables MT_Variables shows.
    int FFilterID = 0;
    QElapsedTimer FPainted;
    db::TField* FIDTestField = nullptr;
    bool FModified = false;
    bool FLoadingControls = false;
};

namespace UFrmTestManager {
// A new test manager window on the last project.
TFrmTestManager* NewTestManager();
} // namespace UFrmTestManager
