#pragma once
// "Search & Replace Text": the one search window of all editors (the global
// FrmSearchAndReplaceText, made at first use, a stay-on-top tool window of the main window).
// It searches, counts and replaces in the editor it was opened for, else in the main window's
// active editor (TMainWindow::ActiveSynMemo), through editor::TTextSearch.
//
// Search and replace texts keep histories of 30, newest first. The scope follows the
// editor's selection when the window opens (several lines: "Selection"; one line or none:
// "Global"); a search in "Selection" keeps the selection it started from while the editor's
// selection is the last occurrence found. Results and errors (an invalid regular expression,
// "there is no selected text") are written in LabelState; "Search" and "Replace" that find
// nothing say "Search string '...' not found.".
//
// Transparency: track bar 0 (off) to 5 gives the alpha values 210, 170, 130, 90, 50 as
// window opacity (alpha / 255); with cbLoose only while another window is active.
// PropStorSRDialog keeps in "PropStorage.ini" (section "FrmSearchAndReplaceText") the alpha
// switch and value, CBCycle, cbLoose, the track bar and both histories; it is read when the
// window is made and written when it closes.
//
// Ctrl+V while neither combo has the focus puts the clipboard's first line into the search
// combo; the clipboard keeps its text.

#include <QPointer>
#include <QString>

#include "core/UBaseForm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;
class QWidget;
namespace editor { class TSyntaxMemo; }

// Keeps the window's settings and histories between runs.
struct TPropStorSRDialog {
    static const QString Section;
    void Save(class TFrmSearchAndReplaceText* form) const;
    void Restore(class TFrmSearchAndReplaceText* form) const;
};

class TFrmSearchAndReplaceText : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmSearchAndReplaceText(QWidget* owner = nullptr);
    ~TFrmSearchAndReplaceText() override;

    static constexpr int HistoryCount = 30;

    QComboBox* cbSearchText;
    QComboBox* cbReplaceText;
    QGroupBox* gbSearchOptions;
    QCheckBox* cbSearchCaseSensitive;
    QCheckBox* cbSearchWholeWords;
    QCheckBox* cbRegularExpression;
    QGroupBox* rgSearchScope;
    QRadioButton* rbScopeGlobal;
    QRadioButton* rbScopeSelection;
    QGroupBox* rgSearchDirection;
    QRadioButton* rbDirectionForward;
    QRadioButton* rbDirectionBackward;
    QCheckBox* CBCycle;
    QPushButton* bSearchNext;
    QPushButton* bSearchAll;
    QPushButton* bReplace;
    QPushButton* bReplaceAll;
    QPushButton* btnCancel;
    QLabel* LabelState;
    QToolButton* SBExtend;
    QWidget* PanelTr;
    QLabel* labTr;
    QSlider* TrackBarTransparency;
    QCheckBox* cbLoose;
    TPropStorSRDialog PropStorSRDialog;

    // The editor given by the caller; nullptr: the main window's active editor.
    QPointer<editor::TSyntaxMemo> FSyntMemoForFind;
    // The current action works on all occurrences.
    bool ASearchAll = false;
    // The alpha blending in effect (255: opaque).
    bool AlphaBlend = false;
    int AlphaBlendValue = 255;

    // Unbinds the editor.
    void DeactivateSearchControls();
    // The editor to act on: FSyntMemoForFind, else the main window's active one; without
    // one the action ends with the silent abort.
    editor::TSyntaxMemo* InitSynMemo();
    // Prepares a search (histories, options, scope); false when there is nothing to do.
    bool SearchReplaceText(bool ForReplace);
    void bSearchNextClick();
    void bSearchAllClick();
    void bReplaceClick();
    void bReplaceAllClick();
    void UpdTransparency();
    void SBExtendClick();

    QString GetReplaceText() const;
    void SetReplaceText(const QString& Value);
    // The first 10 replace texts joined by CR LF.
    QString GetReplaceTextHistory() const;
    void SetReplaceTextHistory(const QString& Value);

    // Whether the last action found what it looked for (for the callers' tests of F3).
    bool LastFound() const { return FLastFound; }

protected:
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

public:
    void reject() override;

private:
    editor::TSyntaxMemo* FMemo = nullptr;   // bound by InitSynMemo for the current action
    // The selection a "Selection" search started from, and the last occurrence found.
    int FScopeStart = -1, FScopeEnd = -1;
    int FLastStart = -1, FLastEnd = -1;
    bool FFreshScope = false;   // the scope was taken from the selection by this action
    bool FLastFound = false;

    void ShowState(const QString& text, bool error);
    void NotFound();
    // The range searched: the remembered selection in "Selection", else the whole text.
    void ScopeRange(int& from, int& to) const;
    void SelectFound(int start, int end);
};

extern QPointer<TFrmSearchAndReplaceText> FrmSearchAndReplaceText;

namespace UFrmSearchAndReplaceText {

// Opens the search window, centred on Form at its first showing, for Editor (nullptr: the
// active editor); the editor's selection decides the scope.
void CreateSearchWindow(QWidget* Form, editor::TSyntaxMemo* Editor);
// Frees the window when it exists and opens it anew.
void ReCreateSearchWindow(QWidget* Form, editor::TSyntaxMemo* Editor);
// Repeats the last search in Editor; opens the window when there is none or no search text.
void FindNextF3(QWidget* Form, editor::TSyntaxMemo* Editor);
// The document windows' keys in an editor: Ctrl+F and Ctrl+R open the window, F3 repeats,
// Escape closes a shown window. True when the key was one of them (consumed).
bool SearchKeyDown(QWidget* Form, editor::TSyntaxMemo* Editor, const QKeyEvent* Key);
bool IsSearchKey(const QKeyEvent* Key);

} // namespace UFrmSearchAndReplaceText
