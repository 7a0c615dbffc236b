#pragma once
// The preference tables every editor and window shares: file kinds and their
// extensions, the working and default hot keys and object-browser folders, the
// user's DBA scripts, and the editors' key map, auto-replace list, parameter
// hints and macro recorder.

#include <QString>

#include <functional>

#include "platform/data/DB.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/TextStyle.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/ImgList.h"

namespace editor {
class TAutoReplace;
class TKeyMapping;
class TMacroRecorder;
class TParamCompletion;
}

class TDM_Pref : public vcl::TDataModule {
    Q_OBJECT
public:
    explicit TDM_Pref(QObject* owner = nullptr);
    ~TDM_Pref() override;

    // The object-folder table changed since it was last loaded or saved.
    bool mt_objects_changes = false;
    // Told the icon of the folder row the table moves to (the preferences
    // dialog shows it while it exists).
    std::function<void(int imageIndex)> OnObjectsIconShown;

    db::TMemTableEh* MT_FilesExtAndPaths;
    db::TDataSource* DS_FilesExtAndPaths;
    db::TMemTableEh* MT_ForGridDemo;
    db::TDataSource* DS_ForGridDemo;
    db::TMemTableEh* MT_HotKeys;
    db::TDataSource* DS_HotKeys;
    db::TMemTableEh* MT_HotKeys2;
    db::TMemTableEh* MT_Objects2;
    db::TMemTableEh* MT_Objects;
    db::TDataSource* DS_Objects;
    editor::TAutoReplace* SyntAutoReplace1;
    editor::TKeyMapping* SyntKeyMapping1;
    editor::TParamCompletion* ParamCompletion1;
    // The parameter hints' text looks and line images (11 x 14).
    QList<editor::TTextStyle> ParameterComplStyles;
    vcl::TImageList imglParams;
    db::TMemTableEh* MT_Scripts;
    db::TDataSource* DS_Scripts;
    // Holds the editor macro recorded last (the main window's macro buttons).
    editor::TMacroRecorder* ecMacroRecorder1;

    // The file kind of a file name: the ID of the row whose extension matches
    // (ignoring case), else 99 for "dbf" and 1 (SQL script) for anything else.
    int GetExtensionID(const QString& AFileName);

    void MT_ObjectsAfterPost(db::TDataSet* DataSet);
    void MT_ObjectsAfterScroll(db::TDataSet* DataSet);
    void MT_ScriptsNewRecord(db::TDataSet* DataSet);
    void MT_ScriptsAfterPost(db::TDataSet* DataSet);
    // The hint lines for the called name FuncName (as typed, possibly dotted and quoted).
    void ParamCompletion1GetParams(editor::TParamCompletion* Sender, const QString& FuncName, int aPos);
    // The parts of a dotted name: split at points outside double quotes, each
    // upper-cased when it is a valid name and stripped of its quotes.
    static QStringList ParamCompletionNameParts(const QString& FuncName);

    // Puts the default rows into the tables again (the state of a first start).
    void FillDefaults();
};

extern TDM_Pref* DM_Pref;
