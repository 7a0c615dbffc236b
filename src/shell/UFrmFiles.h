#pragma once
// The Files panel: the user's script folders as a tree, one root per folder of
// "UD_Files.xml" (in Npp order), opened lazily into its subfolders (when the
// folder includes them) and the files its filters let through. Every node below
// a root carries the root's ID, so the root's settings apply at every level.
//
// Filters: the include filter's masks (separated by ";" or blanks; "sql" means
// "*.sql"; case is ignored) are listed one after another, so "sql;pck" gives the
// sql files, then the pck files; an empty filter lists every file. An exclusion
// pattern loses its "*" and "." and drops the files whose extension is the rest
// ("*.bak" drops .bak files). The panel is a dock widget named after its global;
// the main window docks it.

#include <QDockWidget>
#include <QString>

class QAction;
class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TFrmFileDirectoryEditor;
namespace db {
class TMemTableEh;
}

// What a node of the tree stands for.
struct TtnDataFile {
    bool IsFolder = false;
    int ID = 0;
    int ImageIndex = 0;
    QString AFilePath;
    QString Caption;
};

namespace TTreeNodeHelper {
TtnDataFile GetData(const QTreeWidgetItem* Node);
}

// The settings folder followed by "UD_Files.xml".
QString GetXMLFileName();

class TFrmFiles : public QDockWidget {
    Q_OBJECT
public:
    explicit TFrmFiles(QWidget* owner = nullptr);
    ~TFrmFiles() override;

    // The folders: ID, Folder, IncludeSubdir, IncludeFilter, ExcludeFilter,
    // Description, ImgInd, Parent, Npp; sorted by Npp.
    db::TMemTableEh* MT_Files;
    // Made with the panel's content at its first show.
    QTreeWidget* TVFiles = nullptr;
    QToolBar* ToolBar = nullptr;
    QAction* tbSetup = nullptr;
    QAction* tbExpandAll = nullptr;
    QAction* tbCollapseAll = nullptr;
    QMenu* PMFiles = nullptr;
    QAction* Setup1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* SQLWindow1 = nullptr;
    QAction* ProgramWindow1 = nullptr;
    QAction* CommandWindow1 = nullptr;
    QAction* Delete1 = nullptr;
    // The folder editor while it is open.
    TFrmFileDirectoryEditor* FrmFileDirectoryEditor = nullptr;

    // Reloads the folders from the file (a damaged file is reported once and
    // leaves the table empty and the file as it is) and redraws the tree. A showing
    // does so when the file or the table changed since the last load.
    void FormShow();
    void DrawTree();
    QTreeWidgetItem* DrawFolder(QTreeWidgetItem* Parent, int ID, const QString& Caption, int ImageIndex,
                                const QString& Path);
    // Fills a folder node's children from the file system.
    void TVFilesExpanding(QTreeWidgetItem* Node);

    // The folder editor; OK saves the folders and redraws the tree.
    void tbSetupClick();
    // Expands every node (reading the folders of every level, but not entering a
    // folder that is one of its own ancestors through a link), or collapses them.
    void tbExpandAllClick();
    void tbCollapseAllClick();
    void Open1Click();
    // Opens the first selected file in a new window of the kind, not bound to the file.
    void OpenAs(const QString& WindowClass, const QString& Caption);
    // Deletes the selected files after a question; a file that cannot be deleted
    // keeps its node and is named in one message. Folders stay.
    void Delete1Click();

    // The files of Folder its filters let through, in mask order.
    static QStringList ListFiles(const QString& Folder, const QString& IncludeFilter, const QString& ExcludeFilter);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString FReportedDamage;
    QString FReportedPaths;   // the file's stamp when its unlistable folders were last named
    QString FLoadedStamp;
    void CreateContent();
    // What a showing on the screen does: the content made, the folders read when they changed.
    void ShowContent();
    void UpdatePopup();
    QList<QTreeWidgetItem*> SelectedNodes() const;
};

extern TFrmFiles* FrmFiles;
