#pragma once
// The "Value Editor": one value (a grid cell, a DBF field, a test-script variable) held
// as a byte buffer and shown on one page at a time: Text, RTF, Script (a highlighter
// chosen from the "Format" menu), HTML, Image and HEX. Page switches take the leaving
// page's edits into the buffer only when that page was edited, so bytes nobody touched
// never change (the HEX page shares the buffer's bytes: no copy while unedited).
//
// A text value travels as UTF-8 in the buffer; text pages read bytes by the program's
// text rule (byte-order mark, else UTF-8, else Windows-1252) and write UTF-8. A value that
// is not text as a whole (a NUL, bytes that are no UTF-8) opens on the HEX page; the text
// pages show it read-only with the reason and never write it back, so every byte is kept. A BLOB of
// more than 65 bytes that decodes as a picture opens on the Image page: Qt's image
// readers (TIFF through the Debian plugins), a damaged file given a second try that lets
// Qt sniff the content; an undecodable one leaves the page empty without a message.
// Pages and toolbar commands: UFrmValueEditor_Pages.cpp; highlighters: UValueEditorScripts.

#include <QByteArray>
#include <QImage>

#include "core/UBaseForm.h"
#include "platform/data/DB.h"

class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTextBrowser;
class QTextEdit;
class QToolBar;
class QToolButton;
class QAction;
class QTreeWidget;

namespace dac { class TOraParam; }
namespace editor { class TSyntaxMemo; }
namespace vcl { class THexView; }

class TFrmValueEditor : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmValueEditor(QWidget* owner = nullptr);
    ~TFrmValueEditor() override;

    QByteArray AStream;   // the value's bytes (unless a text value waits: Stream())
    bool FReadOnlyEditor = false;
    int FAngle = 0;

    QTabWidget* PCValueEditor;
    QWidget* TSText;
    QWidget* TSRTF;
    QWidget* TSScript;
    QWidget* TSHTML;
    QWidget* TSImage;
    QWidget* TSHEX;
    QWidget* TSExternal;
    editor::TSyntaxMemo* SynMemoText;
    QTextEdit* RichEdit1;
    QToolButton* btnScripts;
    QMenu* PopupMenuScripts;
    QMenu* miScripts;
    QTreeWidget* SyntaxTreeView1;
    editor::TSyntaxMemo* SMScript;
    QTextBrowser* HtmlViewer1;
    QLabel* PanelGraphic;
    QLabel* LabelFullSize;
    QToolButton* sbTurnImageRight;
    QToolButton* sbTurnImageLeft;
    QScrollArea* ScrollBoxImg;
    QLabel* Image1;
    vcl::THexView* MPHexEditorEx1;
    QToolBar* ToolBarValueEditor;
    QAction* tbOpen;
    QAction* tbSave;
    QAction* tbPrint;
    QAction* tbClear;
    QAction* tbFormatterXML;
    QAction* tbFormatterJSON;
    QLabel* LabelCharsCount;
    // Over the Text page while the value is not text as a whole (NotTextReason).
    QLabel* LabelNotText;
    // The value goes back as text (a CLOB, a string): OK refuses bytes that are no UTF-8.
    bool FTextTarget = false;
    QPushButton* bCancel;
    QPushButton* bOK;

    void SetReadOnlyEditor(bool value);
    // Gives the editor a text value, kept as the string it is (shared, no copy) until its bytes
    // are needed: the text pages load it straight from the string, and an unedited value goes
    // back as it came (StreamText), so a long CLOB is never turned into UTF-8 on the way.
    void SetValueText(const QString& value);
    // The value's bytes, made from a waiting text value first.
    QByteArray& Stream();
    // The value as text: a waiting text as it is, else the bytes by the program's text rule.
    QString StreamText() const;
    // Whether the value may be a picture: more than 65 bytes beginning as one can.
    bool MayBePicture();
    // Shows the buffer on the Image page (already decoded), a value that is not text as a
    // whole on the HEX page, anything else on the Text page.
    void OpenValue(bool picture);
    // Why the value is not text as a whole (a NUL, bytes that are no UTF-8): the text pages then
    // show it read-only and never write it back; empty for a text.
    QString NotTextReason() const;
    // Shows the buffer on the active page / takes the active page's edits into it.
    void LoadValue();
    void SaveValue();
    // Decodes the buffer as a picture; false (page empty, info line blank) when it is none.
    bool InitImage();
    void InitLabelSize();
    // Builds the "Format" menu of highlighters once.
    void FillScriptMenu();
    // The picture shown (turned as the user turned it); null when none.
    QImage ShownImage() const { return FImage; }

    void tbOpenClick();
    void tbSaveClick();
    void tbPrintClick();
    void tbClearClick();
    void tbFormatterClick(bool json);
    void LabelFullSizeClick();
    void TurnImage(bool right);
    void bOKClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void PageChanging(int newIndex);
    // Loads the buffer into a text page unless the page still shows these very bytes unedited.
    // The page's copy shares the buffer's bytes (no copy; they cannot be freed and reused).
    void ShowBufferIn(editor::TSyntaxMemo* memo, QByteArray& shown, bool& showsWaiting);
    void FollowNotText(const QString& reason);
    QByteArray FTextShown, FScriptShown;
    // A text value not yet made bytes, and whether a text page shows it.
    QString FValueText;
    bool FTextWaiting = false;
    bool FTextShowsWaiting = false, FScriptShowsWaiting = false;
    void DropWaitingText();
    void ShowImage();
    int FActivePage = 0;
    bool FPageHandlers = true;
    QImage FImage;
};

namespace UFrmValueEditor {

// The field's value in the editor; OK writes it back into the same field.
void ShowValueEditorForField(db::TField* Field);
// Shows Source's value; OK writes it into Target. DataType decides between the binary and
// the text form. Read-only when Source's data set is read-only.
void ShowValueEditorForFieldAndDataType(db::TField* Source, db::TField* Target, db::TFieldType DataType);
// The same for a parameter: never read-only; a binary value is its LOB's bytes.
void ShowValueEditorForParamAndDataType(dac::TOraParam* Param, db::TFieldType DataType);

// The data types carried as raw bytes.
bool IsBinaryValueType(db::TFieldType DataType);
// Buffer bytes as text by the program's text rule, every character of a UTF-8 value kept.
QString BufferText(const QByteArray& bytes);
// How a text page shows bytes that are not text: by the text rule, a NUL as U+2400.
QString ShownText(const QByteArray& bytes);
inline constexpr QChar kShownNul = QChar(0x2400);
// The picture in bytes with its format name ("PNG", "JPEG", "BMP", "GIF", "TIFF"); null
// when the bytes are no picture Qt can decode.
QImage DecodePicture(const QByteArray& bytes, QString& formatName);

} // namespace UFrmValueEditor
