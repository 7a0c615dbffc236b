#pragma once
// The error window: one modal window per message. Message codes at the start of
// a line are links to a web search; a PL/SQL error stack offers "Go to error line".

#include <QString>
#include <functional>

#include "core/UBaseForm.h"
#include "core/UObjectTypes.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;

namespace UFrmMsg {

// Where "Go to error line" leads: the kind text, owner, name and line of the
// failing unit, with the database link the name resolution gave.
struct TErrorLineTarget {
    QString KindText;
    QString Owner;
    QString Name;
    QString DBLink;
    int Line = 0;   // 0 = unknown

    bool Complete() const { return !KindText.isEmpty() && !Name.isEmpty() && Line != 0; }
};

// Resolves a quoted unit name of a stack line; fills owner, name and database link.
using TResolveWord = std::function<TObjectTypeIg(const QString& word, QString& owner,
                                                 QString& name, QString& dbLink)>;

// Reads a message line by line for the unit and line an error stack points at.
TErrorLineTarget GetErrorLineTarget(const QString& text, const TResolveWord& resolve);

// The resolution of the object browser, on the main session.
TObjectTypeIg ResolveWordOnServer(const QString& word, QString& owner, QString& name,
                                  QString& dbLink);

// The web address that searches for a message code.
QString SearchUrlForCode(const QString& code);

} // namespace UFrmMsg

class TFrmMsg : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmMsg(QWidget* owner);
    ~TFrmMsg() override;

    // Set by the calling routine before the window is shown.
    bool WithCancelButton = false;

    // The only entry: shows the message modally and returns the modal result.
    int ShowAsError(const QString& msg);

    // The label's mark-up of a (trimmed) message: escaped text, message codes
    // at line starts as links, "<br>" line breaks.
    static QString FormatText(const QString& text);

    QString ErrorText() const { return FErrorText; }

    QFrame* PanelImg;
    QLabel* ImgMsg;
    QScrollArea* sbMain;
    QLabel* LabelMsg;
    QFrame* PanelButtons;
    QPushButton* btnOk;
    QFrame* PanelBtnGo;
    QPushButton* btnGoToErrLine;
    QPushButton* btnOk2;
    QPushButton* btnCancel2;
    QMenu* PM_Msg;
    QAction* CopyAsText1;
    QAction* CopyAsImage1;
    QAction* PrintMsg1;

public slots:
    void LabelMsgLinkClick(const QString& link);
    void btnGoToErrLineClick();
    void CopyAsText1Click();
    void CopyAsImage1Click();
    void PrintMsg1Click();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void reject() override;

private:
    void SetErrorText(const QString& value);
    void RefreshControlsSize();
    void CenterLabel();
    void CheckForShowGoToErrLineBtn();
    void RenderLabel();
    void RenderLabelLater();
    // Enter and Escape close with Cancel, Ctrl+C copies; true when handled.
    bool FormKeyDown(QKeyEvent* e);
    void sbMainMouseWheel(QWheelEvent* e);
    void ShowPopup(QWidget* source, const QPoint& pos);

    QString FErrorText;
    QString FOriginalText;
    QString FMarkup;          // FormatText of FErrorText
    QString FHotLink;         // the link under the mouse
    QStringList FClickedLinks;
    bool FRenderPending = false;
    QWidget* FLabelHost;      // the scrolled area that carries LabelMsg
};
