// The value editor on values of the stand-in: the page a value opens on, its info line
// and label, the bytes after page switches, and what OK and Cancel write back.

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <Qsci/qscilexer.h>
#include <gtest/gtest.h>

#include "core/UFrmSearchAndReplaceText.h"
#include "core/UFrmXMLEditor.h"
#include "platform/dac/OraParams.h"
#include "platform/dac/OraStandinSessionFixture.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/HexView.h"
#include "platform/vcl/RtfText.h"
#include "sqlwindows/UFrmValueEditor.h"
#include "support/ScriptedUI.h"

namespace {

using UFrmValueEditor::ShowValueEditorForField;
using UFrmValueEditor::ShowValueEditorForFieldAndDataType;

QByteArray Picture(const char* format, QSize size = QSize(40, 30))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A 1 x 1 GIF with a comment that makes it longer than 65 bytes (Qt writes no GIF).
QByteArray Gif()
{
    QByteArray b = QByteArray::fromHex("474946383961010001008000000000" "00ffffff" "21fe28");
    b += QByteArray(40, 'x');
    b += QByteArray::fromHex("00" "2c000000000100010000" "0202440100" "3b");
    return b;
}

// What a dialog showed when it came up.
struct TSeen {
    QString Page, Info, Label;
};

TSeen Look(QDialog* d)
{
    auto* frm = static_cast<TFrmValueEditor*>(d);
    return {frm->PCValueEditor->currentWidget()->objectName(), frm->PanelGraphic->text(), frm->LabelCharsCount->text()};
}

class ValueEditorTest : public standintest::TOraStandinSessionTest {
protected:
    void CreateSchema() override
    {
        session.ExecSQL(QStringLiteral("create table v (id number, b blob, c clob, s varchar2(100))"));
        auto q = Query(QStringLiteral("insert into v (id, b, c, s) values (:id, :b, :c, :s)"), false);
        QByteArray damaged = Picture("jpeg");
        for (qsizetype i = 2; i < 40; ++i) damaged[i] = char(0x11);
        const QList<QByteArray> blobs{Picture("png", QSize(640, 480)), QByteArray(60, 'z'), damaged,
                                      Picture("tiff"), Gif(), Picture("bmp"), Picture("jpeg")};
        for (int i = 0; i < blobs.size(); ++i) {
            q->ParamByName(QStringLiteral("id"))->SetAsInteger(i + 1);
            q->ParamByName(QStringLiteral("b"))->SetAsBlob(blobs[i]);
            q->ParamByName(QStringLiteral("c"))->SetAsString(QStringLiteral("clob text \u00e9\u20ac"));
            q->ParamByName(QStringLiteral("s"))->SetAsString(QStringLiteral("varchar text"));
            q->ExecSQL();
        }
    }

    TSeen Open(int id, const char* column, bool readOnly = false)
    {
        auto q = Query(QStringLiteral("select * from v where id = %1").arg(id), false);
        q->SetReadOnly(readOnly);
        q->Open();
        TSeen seen;
        Ui.OnDialog([&](QDialog* d) { seen = Look(d); });
        ShowValueEditorForField(q->FieldByName(QString::fromLatin1(column)));
        return seen;
    }

    testsupport::TScriptedUI Ui;
};

TEST_F(ValueEditorTest, EachKindOfValueOpensOnItsPage)
{
    struct TCase { int Id; const char* Column; const char* Page; const char* Info; const char* Label; };
    const TCase cases[] = {
        {1, "B", "TSImage", " PNG  640 x 480", nullptr},
        {2, "B", "TSText", "", "60 chars"},
        {3, "B", "TSHEX", "", nullptr},   // a damaged picture is bytes, not text
        {4, "B", "TSImage", " TIFF  40 x 30", nullptr},
        {5, "B", "TSImage", " GIF  1 x 1", nullptr},
        {6, "B", "TSImage", " BMP  40 x 30", nullptr},
        {7, "B", "TSImage", " JPEG  40 x 30", nullptr},
        {1, "C", "TSText", "", "12 chars"},
        {1, "S", "TSText", "", "12 chars"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Id) + c.Column);
        const TSeen seen = Open(c.Id, c.Column);
        EXPECT_EQ(seen.Page, QLatin1String(c.Page));
        EXPECT_EQ(seen.Info, QLatin1String(c.Info));
        if (c.Label) {
            EXPECT_EQ(seen.Label, QLatin1String(c.Label));
        }
    }
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty());
}

TEST_F(ValueEditorTest, OkWritesTheEditedValueAndCancelOrAReadOnlySourceWriteNothing)
{
    auto q = Query(QStringLiteral("select * from v where id = 2"));
    db::TMemTableEh target;
    target.FieldDefs().Add(QStringLiteral("B"), db::ftOraBlob);
    target.FieldDefs().Add(QStringLiteral("S"), db::ftString, 100);
    target.CreateDataSet();
    target.AppendRecord({QVariant(), QVariant()});
    auto typeAndClose = [&](bool ok) {
        Ui.OnDialog([ok](QDialog* d) {
            auto* frm = static_cast<TFrmValueEditor*>(d);
            frm->SynMemoText->SelectAll();
            QTest::keyClicks(frm->SynMemoText, QStringLiteral("new"));
            QTest::mouseClick(ok ? frm->bOK : frm->bCancel, Qt::LeftButton);
        });
    };
    typeAndClose(false);
    ShowValueEditorForFieldAndDataType(q->FieldByName(QStringLiteral("B")), target.FieldByName(QStringLiteral("B")), db::ftOraBlob);
    EXPECT_TRUE(target.FieldByName(QStringLiteral("B"))->IsNull());
    typeAndClose(true);
    ShowValueEditorForFieldAndDataType(q->FieldByName(QStringLiteral("B")), target.FieldByName(QStringLiteral("B")), db::ftOraBlob);
    EXPECT_EQ(target.FieldByName(QStringLiteral("B"))->AsBytes(), QByteArray("new"));
    typeAndClose(true);
    ShowValueEditorForFieldAndDataType(q->FieldByName(QStringLiteral("S")), target.FieldByName(QStringLiteral("S")), db::ftString);
    EXPECT_EQ(target.FieldByName(QStringLiteral("S"))->AsString(), QStringLiteral("new"));

    // A read-only source: viewed, and OK writes nothing.
    auto ro = Query(QStringLiteral("select * from v where id = 2"), false);
    ro->SetReadOnly(true);
    ro->Open();
    bool readOnly = false;
    Ui.OnDialog([&](QDialog* d) {
        auto* frm = static_cast<TFrmValueEditor*>(d);
        readOnly = frm->SynMemoText->ReadOnly() && frm->MPHexEditorEx1->ReadOnlyView();
        QTest::mouseClick(frm->bOK, Qt::LeftButton);
    });
    ShowValueEditorForFieldAndDataType(ro->FieldByName(QStringLiteral("S")), target.FieldByName(QStringLiteral("S")), db::ftString);
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(target.FieldByName(QStringLiteral("S"))->AsString(), QStringLiteral("new"));
}

// The editor on bytes of the test's own, closed with OK or Cancel after act.
QByteArray Edit(const QByteArray& bytes, const std::function<void(TFrmValueEditor&)>& act, bool ok = true)
{
    db::TMemTableEh t;
    t.FieldDefs().Add(QStringLiteral("B"), db::ftBlob);
    t.CreateDataSet();
    t.AppendRecord({bytes});
    testsupport::TScriptedUI ui;
    ui.OnDialog([&](QDialog* d) {
        auto* frm = static_cast<TFrmValueEditor*>(d);
        act(*frm);
        QTest::mouseClick(ok ? frm->bOK : frm->bCancel, Qt::LeftButton);
    });
    ShowValueEditorForField(t.FieldByName(QStringLiteral("B")));
    return t.FieldByName(QStringLiteral("B"))->AsBytes();
}

TEST(ValueEditorPages, SwitchesCarryTheEditsAndLeaveUneditedBytesAlone)
{
    // Typed text shows on HEX as its UTF-8 bytes; hex typed shows on Text.
    QByteArray onHex, label;
    QString onText;
    const QByteArray written = Edit(QByteArray("ab"), [&](TFrmValueEditor& f) {
        f.SynMemoText->SetCaretCharPos(2);
        f.SynMemoText->SetSelText(QStringLiteral("\u00e9"));
        f.PCValueEditor->setCurrentWidget(f.TSHEX);
        onHex = f.MPHexEditorEx1->Data();
        label = f.LabelCharsCount->text().toUtf8();
        QTest::keyClicks(f.MPHexEditorEx1, QStringLiteral("41"));
        f.PCValueEditor->setCurrentWidget(f.TSText);
        onText = f.SynMemoText->Text();
    });
    EXPECT_EQ(onHex, QByteArray("ab\xC3\xA9"));
    EXPECT_EQ(label, QByteArray("4 chars"));
    EXPECT_EQ(onText, QStringLiteral("Aab\u00e9"));
    EXPECT_EQ(written, QByteArray("Aab\xC3\xA9"));

    // Windows-1252 bytes are shown as text, and through every page without edits stay as they are.
    const QByteArray ansi("caf\xE9 \x80", 6);
    QString shown;
    QStringList labels;
    EXPECT_EQ(Edit(ansi, [&](TFrmValueEditor& f) {
                  for (QWidget* page : {f.TSRTF, f.TSScript, f.TSHTML, f.TSImage, f.TSHEX, f.TSText}) {
                      f.PCValueEditor->setCurrentWidget(page);
                      labels << f.LabelCharsCount->text();
                  }
                  shown = f.SynMemoText->Text();
              }),
              ansi);
    EXPECT_EQ(shown, QStringLiteral("caf\u00e9 \u20ac"));
    EXPECT_EQ(labels, (QStringList{"6 chars", "6 chars", "6 chars", "6 chars", "6 chars", "6 chars"}));

    // Cancel after edits writes nothing; Clear empties the value.
    EXPECT_EQ(Edit(QByteArray("kept"), [](TFrmValueEditor& f) { QTest::keyClicks(f.SynMemoText, QStringLiteral("x")); }, false),
              QByteArray("kept"));
    EXPECT_EQ(Edit(QByteArray("gone"), [](TFrmValueEditor& f) { f.tbClear->trigger(); }), QByteArray());
}

TEST(ValueEditorPages, TextShownAgainUneditedIsNotReadAgain)
{
    testsupport::TScriptedUI ui;
    TFrmValueEditor f;
    f.SetReadOnlyEditor(true);   // a read-only page is loaded too
    f.AStream = QByteArray("line 1\n\xc5\x82\xc3\xb3" "d\xc5\xba\nline 3");
    const char* bytes = f.AStream.constData();
    f.OpenValue(false);
    EXPECT_EQ(f.SynMemoText->Text(), QStringLiteral("line 1\nłódź\nline 3"));
    f.SynMemoText->SetCaretPos({2, 2});
    f.PCValueEditor->setCurrentWidget(f.TSHEX);
    f.PCValueEditor->setCurrentWidget(f.TSText);
    EXPECT_EQ(f.SynMemoText->CaretPos().Y, 2) << "a reload puts the caret at the start";
    EXPECT_EQ(f.AStream.constData(), bytes);

    // Bytes that changed on another page are read again; a NUL byte is shown, not an end.
    f.SetReadOnlyEditor(false);
    f.PCValueEditor->setCurrentWidget(f.TSHEX);
    QTest::keyClicks(f.MPHexEditorEx1, QStringLiteral("41"));
    f.PCValueEditor->setCurrentWidget(f.TSText);
    EXPECT_TRUE(f.SynMemoText->Text().startsWith(QStringLiteral("Aline 1")));
    f.AStream = QByteArray("ab\0cd", 5);
    f.LoadValue();
    EXPECT_EQ(f.SynMemoText->Text(), QStringLiteral("ab\u2400cd"));
    EXPECT_TRUE(f.SynMemoText->ReadOnly());
}

// A value that is not text as a whole opens on the HEX page; the text pages show it read-only
// with the reason and OK writes exactly the bytes the edits made.
TEST(ValueEditorPages, AValueThatIsNotTextKeepsEveryByte)
{
    QByteArray random(4096, 0);
    QRandomGenerator generator(66);
    for (char& b : random) b = char(generator.bounded(256));
    random[7] = '\0';
    struct TCase {
        const char* name;
        QByteArray bytes;
        const char* reason;   // a part of the Text page's reason
    };
    const TCase cases[] = {
        {"a NUL", QByteArray("ab\0cd\0", 6), "NUL"},
        {"random bytes", random, "NUL"},
        {"no UTF-8", QByteArray("caf\xE9\xFF", 5), "not UTF-8"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QString page, label, shown;
        bool readOnly = false, labelShown = false;
        const QByteArray written = Edit(c.bytes, [&](TFrmValueEditor& f) {
            page = f.PCValueEditor->currentWidget()->objectName();
            f.PCValueEditor->setCurrentWidget(f.TSText);
            readOnly = f.SynMemoText->ReadOnly();
            labelShown = f.LabelNotText->isVisibleTo(&f);
            label = f.LabelNotText->text();
            f.SynMemoText->SetCaretCharPos(0);
            QTest::keyClicks(f.SynMemoText, QStringLiteral("typed"));
            shown = f.SynMemoText->Text();
            for (QWidget* p : {f.TSScript, f.TSRTF, f.TSHTML, f.TSHEX, f.TSText}) {
                f.PCValueEditor->setCurrentWidget(p);
                if (p == f.TSScript) QTest::keyClicks(f.SMScript, QStringLiteral("typed"));
            }
        });
        EXPECT_EQ(page, QStringLiteral("TSHEX"));
        EXPECT_TRUE(readOnly);
        EXPECT_TRUE(labelShown);
        EXPECT_TRUE(label.contains(QString::fromUtf8(c.reason))) << label.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("typed")));
        EXPECT_EQ(written, c.bytes);
    }

    // Edits on the HEX page are written byte for byte; a NUL typed there makes the Text page read-only.
    bool readOnly = false;
    EXPECT_EQ(Edit(QByteArray("ab\0", 3), [&](TFrmValueEditor& f) { QTest::keyClicks(f.MPHexEditorEx1, QStringLiteral("00ff")); }),
              QByteArray("\0\xFF" "ab\0", 5));
    EXPECT_EQ(Edit(QByteArray("text"), [&](TFrmValueEditor& f) {
                  f.PCValueEditor->setCurrentWidget(f.TSHEX);
                  QTest::keyClicks(f.MPHexEditorEx1, QStringLiteral("00"));
                  f.PCValueEditor->setCurrentWidget(f.TSText);
                  readOnly = f.SynMemoText->ReadOnly();
              }),
              QByteArray("\0text", 5));
    EXPECT_TRUE(readOnly);
}

// A text value (CLOB) keeps a NUL character, is written back as the same string unedited (50 MB
// of it), and refuses bytes that are no UTF-8 text.
TEST(ValueEditorPages, ATextValueKeepsEveryCharacter)
{
    db::TMemTableEh t;
    t.FieldDefs().Add(QStringLiteral("C"), db::ftOraClob);
    t.CreateDataSet();
    const QString withNul = QStringLiteral("ab") + QChar(0) + QStringLiteral("cd\u00e9");
    t.AppendRecord({withNul});
    testsupport::TScriptedUI ui;
    QString page;
    ui.OnDialog([&](QDialog* d) {
        auto* frm = static_cast<TFrmValueEditor*>(d);
        page = frm->PCValueEditor->currentWidget()->objectName();
        frm->PCValueEditor->setCurrentWidget(frm->TSText);
        QTest::keyClicks(frm->SynMemoText, QStringLiteral("typed"));
        QTest::mouseClick(frm->bOK, Qt::LeftButton);
    });
    ShowValueEditorForField(t.FieldByName(QStringLiteral("C")));
    EXPECT_EQ(page, QStringLiteral("TSHEX"));
    EXPECT_EQ(t.FieldByName(QStringLiteral("C"))->AsString(), withNul);

    QString big(50 * 1024 * 1024, u'x');
    for (qsizetype i = 0; i < big.size(); i += 4099) big[i] = QChar(0x00e9 + int(i % 7));
    t.Edit();
    t.FieldByName(QStringLiteral("C"))->SetAsString(big);
    t.Post();
    ui.OnDialog([&](QDialog* d) {
        auto* frm = static_cast<TFrmValueEditor*>(d);
        page = frm->PCValueEditor->currentWidget()->objectName();
        QTest::mouseClick(frm->bOK, Qt::LeftButton);
    });
    ShowValueEditorForField(t.FieldByName(QStringLiteral("C")));
    EXPECT_EQ(page, QStringLiteral("TSText"));
    EXPECT_TRUE(t.FieldByName(QStringLiteral("C"))->AsString() == big);

    // Bytes made on the HEX page that are no UTF-8: OK says why and keeps the editor open.
    t.Edit();
    t.FieldByName(QStringLiteral("C"))->SetAsString(QStringLiteral("kept"));
    t.Post();
    bool stayed = false;
    ui.OnDialog([&](QDialog* d) {
        auto* frm = static_cast<TFrmValueEditor*>(d);
        frm->PCValueEditor->setCurrentWidget(frm->TSHEX);
        QTest::keyClicks(frm->MPHexEditorEx1, QStringLiteral("ff"));
        QTest::mouseClick(frm->bOK, Qt::LeftButton);
        stayed = frm->isVisible();
        QTest::mouseClick(frm->bCancel, Qt::LeftButton);
    });
    ShowValueEditorForField(t.FieldByName(QStringLiteral("C")));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(ui.Texts(QStringLiteral("errorwindow")).size() + ui.Texts(QStringLiteral("error")).size(), 1);
    EXPECT_EQ(t.FieldByName(QStringLiteral("C"))->AsString(), QStringLiteral("kept"));
}

// A text value waits as the string it is: the Text page shows it, a page that needs bytes gets
// them (the Text page is not loaded again), and unedited it goes back as the same string.
TEST(ValueEditorPages, TextValueWaitsAsItsStringUntilBytesAreNeeded)
{
    testsupport::TScriptedUI ui;
    TFrmValueEditor f;
    const QString value = QStringLiteral("line 1\n\u0142\u00f3d\u017a\nline 3");
    f.SetValueText(value);
    f.OpenValue(false);
    EXPECT_EQ(f.SynMemoText->Text(), value);
    EXPECT_TRUE(f.SynMemoText->PlainDocument());
    EXPECT_EQ(f.StreamText().constData(), value.constData()) << "no copy on the way";
    EXPECT_TRUE(f.AStream.isEmpty());
    f.SynMemoText->SetCaretPos({2, 2});
    f.PCValueEditor->setCurrentWidget(f.TSHEX);
    EXPECT_EQ(f.MPHexEditorEx1->Data(), value.toUtf8());
    f.PCValueEditor->setCurrentWidget(f.TSText);
    EXPECT_EQ(f.SynMemoText->CaretPos().Y, 2) << "not loaded again";
    EXPECT_EQ(f.StreamText(), value);
    // A text that begins as a picture can is tried as one; another is not made bytes for it.
    f.SetValueText(QStringLiteral("GIF89a") + QString(70, u'x'));
    EXPECT_TRUE(f.MayBePicture());
    f.SetValueText(QString(70, u'x'));
    EXPECT_FALSE(f.MayBePicture());
    EXPECT_TRUE(f.AStream.isEmpty());
}

TEST(ValueEditorPages, CtrlFSearchesTheTextPageAndF3FindsTheNext)
{
    testsupport::TScriptedUI ui;
    TFrmValueEditor f;
    f.AStream = QByteArray("abc x abc y abc");
    f.OpenValue(false);
    f.show();
    f.SynMemoText->SetCaretCharPos(0);
    QTest::keyClick(f.SynMemoText, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(FrmSearchAndReplaceText);
    EXPECT_TRUE(FrmSearchAndReplaceText->isVisible());
    EXPECT_EQ(FrmSearchAndReplaceText->FSyntMemoForFind, f.SynMemoText);
    FrmSearchAndReplaceText->cbSearchText->setEditText(QStringLiteral("abc"));
    FrmSearchAndReplaceText->bSearchNextClick();
    const int first = f.SynMemoText->CaretCharPos();
    QTest::keyClick(f.SynMemoText, Qt::Key_F3);
    EXPECT_GT(f.SynMemoText->CaretCharPos(), first);
    EXPECT_EQ(f.SynMemoText->SelText(), QStringLiteral("abc"));
    delete FrmSearchAndReplaceText.data();
}

TEST(ValueEditorPages, RtfReadsAsRichTextAndPlainTextAsText)
{
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
                           "{\\b bold}\\par {\\cf1 red \\u8364?}}";
    QString richText, plainText;
    bool bold = false;
    QColor colour;
    EXPECT_EQ(Edit(rtf, [&](TFrmValueEditor& f) {
                  f.PCValueEditor->setCurrentWidget(f.TSRTF);
                  richText = f.RichEdit1->toPlainText();
                  QTextCursor c(f.RichEdit1->document());
                  c.setPosition(1);
                  bold = c.charFormat().fontWeight() >= QFont::Bold;
                  c.setPosition(7);
                  colour = c.charFormat().foreground().color();
              }),
              rtf);
    EXPECT_EQ(richText, QStringLiteral("bold\nred \u20ac"));
    EXPECT_TRUE(bold);
    EXPECT_EQ(colour, QColor(255, 0, 0));
    Edit(QByteArray("plain {text}"), [&](TFrmValueEditor& f) {
        f.PCValueEditor->setCurrentWidget(f.TSRTF);
        plainText = f.RichEdit1->toPlainText();
    });
    EXPECT_EQ(plainText, QStringLiteral("plain {text}"));

    // An edited RTF page writes RTF that reads back the same.
    const QByteArray written = Edit(rtf, [&](TFrmValueEditor& f) {
        f.PCValueEditor->setCurrentWidget(f.TSRTF);
        f.RichEdit1->moveCursor(QTextCursor::End);
        QTest::keyClicks(f.RichEdit1, QStringLiteral("!"));
    });
    ASSERT_TRUE(vcl::IsRtf(written));
    QTextDocument doc;
    vcl::ReadRtf(written, doc);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("bold\nred \u20ac!"));
}

TEST(ValueEditorPages, TurningAPictureChangesNotTheValue)
{
    const QByteArray png = Picture("png", QSize(80, 20));
    QSize turned;
    QString fit;
    EXPECT_EQ(Edit(png, [&](TFrmValueEditor& f) {
                  EXPECT_EQ(f.PCValueEditor->currentWidget(), f.TSImage);
                  f.sbTurnImageRight->click();
                  turned = f.ShownImage().size();
                  f.LabelFullSizeClick();
                  fit = f.LabelFullSize->text();
              }),
              png);
    EXPECT_EQ(turned, QSize(20, 80));
    EXPECT_EQ(fit, QStringLiteral("stretch"));
}

TEST(ValueEditorPages, FormattersWorkOnTextPagesOnly)
{
    testsupport::TScriptedUI ui;
    TFrmValueEditor f;
    f.AStream = "{\"a\":[1,2]}";
    f.OpenValue(false);
    f.tbFormatterJSON->trigger();
    EXPECT_EQ(f.SynMemoText->Text(), QStringLiteral("{\n  \"a\": [\n    1,\n    2\n  ]\n}"));
    f.SynMemoText->SetText(QStringLiteral("not json"));
    f.tbFormatterJSON->trigger();
    EXPECT_EQ(f.SynMemoText->Text(), QStringLiteral("not json"));
    f.SynMemoText->SetText(QStringLiteral("<a><b/></a>"));
    f.tbFormatterXML->trigger();
    EXPECT_EQ(f.SynMemoText->Text(), QStringLiteral("<a>\n  <b/>\n</a>"));
    f.SynMemoText->SetText(QStringLiteral("<a>"));
    f.tbFormatterXML->trigger();
    EXPECT_EQ(f.SynMemoText->Text(), QStringLiteral("<a>"));
    f.PCValueEditor->setCurrentWidget(f.TSHEX);
    f.tbFormatterXML->trigger();
    ASSERT_EQ(ui.Messages.size(), 2);
    EXPECT_EQ(ui.Messages[1].Text, QStringLiteral("Please choose Text or Script tab for format."));
}

TEST(ValueEditorPages, OpenAndSaveAsUseFilesAndAFailureKeepsTheValue)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.bin")), out = dir.filePath(QStringLiteral("out.bin"));
    QFile file(in);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\x00\x01\x02", 3));
    file.close();
    testsupport::TScriptedUI ui;
    TFrmValueEditor f;
    f.AStream = "old";
    f.OpenValue(false);
    f.PCValueEditor->setCurrentWidget(f.TSHEX);
    ui.AnswerFile(dir.filePath(QStringLiteral("missing")));
    f.tbOpen->trigger();
    EXPECT_EQ(f.AStream, QByteArray("old"));
    EXPECT_EQ(ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    ui.AnswerFile(in);
    f.tbOpen->trigger();
    EXPECT_EQ(f.MPHexEditorEx1->Data(), QByteArray("\x00\x01\x02", 3));
    EXPECT_EQ(f.PCValueEditor->currentWidget(), f.TSHEX);
    ui.AnswerFile(out);
    f.tbSave->trigger();
    QFile saved(out);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("\x00\x01\x02", 3));
}

TEST(ValueEditorPages, HighlightersAreOfferedByGroupAndTwoLevelsDeep)
{
    TFrmValueEditor f;
    f.PCValueEditor->setCurrentWidget(f.TSScript);
    QMenu* programming = nullptr;
    for (QAction* a : f.miScripts->actions())
        if (a->text() == QLatin1String("Programming")) programming = a->menu();
    ASSERT_NE(programming, nullptr);
    QAction* cpp = nullptr;
    for (QAction* a : programming->actions())
        if (a->menu() && a->text() == QLatin1String("C family"))
            for (QAction* b : a->menu()->actions())
                if (b->text() == QLatin1String("C++")) cpp = b;
    ASSERT_NE(cpp, nullptr);
    cpp->trigger();
    EXPECT_TRUE(cpp->isChecked());
    EXPECT_EQ(f.btnScripts->text(), QStringLiteral("Programming::C family::C++"));
    ASSERT_NE(f.SMScript->lexer(), nullptr);
    EXPECT_STREQ(f.SMScript->lexer()->language(), "C++");
}

TEST(ValueEditorParam, TheParameterFormIsNeverReadOnlyAndWritesItsLob)
{
    dac::TOraParam p;
    p.SetAsBlob(QByteArray("lob"));
    testsupport::TScriptedUI ui;
    bool readOnly = true;
    ui.OnDialog([&](QDialog* d) {
        auto* f = static_cast<TFrmValueEditor*>(d);
        readOnly = f->FReadOnlyEditor;
        QTest::keyClicks(f->SynMemoText, QStringLiteral("x"));
        QTest::mouseClick(f->bOK, Qt::LeftButton);
    });
    UFrmValueEditor::ShowValueEditorForParamAndDataType(&p, db::ftOraBlob);
    EXPECT_FALSE(readOnly);
    EXPECT_EQ(p.AsBlob(), QByteArray("xlob"));
}

TEST(HexView, PaintsOnlyTheRowsInSightAndEditsInInsertMode)
{
    vcl::THexView view;
    view.resize(400, 200);
    const QByteArray big(10 * 1024 * 1024, '\x5A');
    view.SetData(big);
    EXPECT_EQ(view.Data().constData(), big.constData());   // shared, not copied
    view.grab();
    EXPECT_LT(view.LastPaintedRowCount(), 20);
    EXPECT_EQ(view.RowText(1).left(12), QStringLiteral("0x%1").arg(view.BytesPerRow(), 10, 16, QLatin1Char('0')).toUpper().replace(QLatin1String("0X"), QLatin1String("0x")));
    view.SetData(QByteArray("\x01\x02", 2));
    QTest::keyClicks(&view, QStringLiteral("ff"));
    EXPECT_EQ(view.Data(), QByteArray("\xFF\x01\x02", 3));
    EXPECT_TRUE(view.Modified());
    QTest::keyClick(&view, Qt::Key_Insert);
    QTest::keyClicks(&view, QStringLiteral("3"));
    EXPECT_EQ(view.Data(), QByteArray("\xFF\x31\x02", 3));
    view.SetSelection(0, 2);
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(view.Data(), QByteArray("\x02", 1));
    view.SetReadOnlyView(true);
    QTest::keyClicks(&view, QStringLiteral("1"));
    EXPECT_EQ(view.Data(), QByteArray("\x02", 1));
}

} // namespace

namespace {

TEST(XMLEditor, OkWritesTheFormattedTextAndCancelOrReadOnlyWriteNothing)
{
    db::TMemTableEh t;
    t.FieldDefs().Add(QStringLiteral("X"), db::ftOraXML);
    t.CreateDataSet();
    t.AppendRecord({QStringLiteral("<a><b/></a>")});
    testsupport::TScriptedUI ui;
    struct TCase { bool ReadOnly; bool Ok; const char* Stored; };
    const TCase cases[] = {{false, false, "<a><b/></a>"}, {true, true, "<a><b/></a>"}, {false, true, "<a>\n  <b/>\n</a>"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Stored);
        t.SetReadOnly(c.ReadOnly);
        ui.OnDialog([&](QDialog* d) {
            auto* f = static_cast<TFrmXMLEditor*>(d);
            EXPECT_EQ(f->SynMemoXML->ReadOnly(), c.ReadOnly);
            f->tbFormatterXML->trigger();
            (c.Ok ? f->bOK : f->bCancel)->click();
        });
        UFrmXMLEditor::ShowXMLEditor(t.FieldByName(QStringLiteral("X")), t.FieldByName(QStringLiteral("X")));
        EXPECT_EQ(t.FieldByName(QStringLiteral("X"))->AsString(), QString::fromLatin1(c.Stored));
    }
}

} // namespace

namespace {

TEST(ValueEditorPages, PrintGoesThroughTheUIServiceFromEveryPage)
{
    testsupport::TScriptedUI ui;
    TFrmValueEditor f;
    f.AStream = "AB";
    f.OpenValue(false);
    for (QWidget* page : {f.TSText, f.TSScript, f.TSRTF, f.TSHTML, f.TSHEX}) {
        f.PCValueEditor->setCurrentWidget(page);
        f.tbPrint->trigger();
    }
    ASSERT_EQ(ui.PrintedTexts.size(), 5);
    EXPECT_EQ(ui.PrintedTexts.mid(0, 4), (QStringList{"AB", "AB", "AB", "AB"}));
    EXPECT_TRUE(ui.PrintedTexts[4].startsWith(QStringLiteral("0x0000000000  41 42 "))) << ui.PrintedTexts[4].toStdString();
    f.AStream = Picture("png");
    f.PCValueEditor->setCurrentWidget(f.TSImage);
    f.tbPrint->trigger();
    ASSERT_EQ(ui.Printed.size(), 1);
    EXPECT_EQ(ui.Printed[0].size(), QSize(40, 30));
}

} // namespace
