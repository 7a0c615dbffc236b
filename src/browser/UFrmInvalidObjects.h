#pragma once
// "Invalid Objects": the invalid objects of the current user, of all users or of one owner,
// read on a worker over the window's session and ("Compile All", F8, or the chosen rows) on a worker over the window's session with a
// progress bar and "i / n / rows" in the window list. The worker touches no widget: every row's
// state comes back queued. The current object's errors show below; the browser's node of an
// object that compiled turns valid once.

#include <QFuture>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

#include "framework/UFrmMDIChild.h"

class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class QProgressBar;
class QSplitter;
class QToolButton;
namespace dac { class TOraSQL; }
namespace db { class TDataSource; class TMemTableEh; }
namespace grid { class TColumnEh; class TDBGridEh; }

class TFrmInvalidObjects;

// The recompile of the queued objects, one statement after another on the window's session.
class TInvObjRecompileThread : public QThread {
    Q_OBJECT
public:
    TInvObjRecompileThread(TFrmInvalidObjects* Owner, dac::TOraSQL* Statement);
    bool WithDebug = false;
    QString Err;
    QStringList ObjectType, ObjectOwner, ObjectName, ObjectState, ObjectImg;
    std::atomic<int> iCur{-1};

protected:
    void run() override;

private:
    TFrmInvalidObjects* pOwner;
    dac::TOraSQL* OraSQL1;
};

class TFrmInvalidObjects : public TFrmMDIChild {
    Q_OBJECT
public:
    explicit TFrmInvalidObjects(QWidget* owner = nullptr);
    ~TFrmInvalidObjects() override;

    QString WindowClassName() const override { return QStringLiteral("TFrmInvalidObjects"); }
    void ExecuteSQL() override;
    void BreakSQL() override;
    void LoadPreferences() override;
    // Prints the list of objects.
    void PrintPage() override;
    bool CanPrint() const override { return true; }

    QComboBox* CBUsersList;
    QToolButton* tbRefresh;
    QToolButton* tbOpenObject;
    QToolButton* tbCompileSelected;
    QToolButton* tbCompileAll;
    QCheckBox* CBWithDebug;
    grid::TDBGridEh* DBGridInvObj;
    db::TMemTableEh* MT_InvObj;
    QSplitter* SplitterInvObjErr;
    grid::TDBGridEh* DBGrid_InvObjErr;
    db::TMemTableEh* MT_InvObjErr;
    QProgressBar* ProgressBarInvObj;
    QMenu* PMInvalidObjects;
    QAction *Open1, *Recompile1, *Drop1, *DropWithPurge1;
    QMenu* PMInvObjErr;
    QAction *CopyAll1, *CopySelected1, *EMail1, *GotoErrorLine1;
    dac::TOraSQL* OraSQL1;
    TInvObjRecompileThread* FInvObjRecompileThread = nullptr;
    // The hidden column painted by the row's state (1 red, 2 green).
    grid::TColumnEh* StateColumn = nullptr;

    void UpdateUsersListCB();
    // Reads the list on a worker; the rows replace the old ones when it has ended.
    void tbRefreshClick();
    // A read of the list has not ended yet.
    bool Listing() const { return FListing; }
    bool CreateRecompileTread(bool OnlySelected);
    void OpenObjects();
    void GetErrorForInvObj();
    void GoToErrorLine();
    void LocalDropObjs(bool WithPurge);
    void SendErrorsByMail();
    void PMInvalidObjectsPopup();
    // The row updates the worker queues.
    void SetCompilingStyleToRecord(const QString& Type, const QString& Owner, const QString& Name);
    void SetCompiledStyleToRecord(const QString& Type, const QString& Owner, const QString& Name);
    void SetOldImgToRecord(const QString& Type, const QString& Owner, const QString& Name, int Img);
    void IncProgressBar(int Done, int Queued);
    // The browser's node of the object shows it valid.
    static void SetCompiledStyleToObjectsFrm(const QString& Type, const QString& Owner, const QString& Name);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    struct TListTask;
    void ListRead(const TListTask& Task);
    bool FListing = false;
    std::shared_ptr<TListTask> FListTask;
    QFuture<void> FListFuture;
    bool LocateRow(const QString& Type, const QString& Owner, const QString& Name);
    void EditRow(const QString& Type, const QString& Owner, const QString& Name, const std::function<void()>& Fn);
    void ShowErrors();
    void OnRecompileEnded();
    void MT_InvObjAfterScroll();
    bool FLoading = false;
};

namespace UFrmInvalidObjects {
TFrmInvalidObjects* NewInvalidObjectsWindow();
}
