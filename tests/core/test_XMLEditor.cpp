// The XML editor's own commands: Open and Save As through the shared file dialogs, Print
// through the UI service's print dialog (into a PDF file here), and the structure tree.

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "core/UFrmXMLEditor.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "support/ScriptedUI.h"

namespace {

QByteArray ReadBytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The tree's nodes as "depth:text", in order.
QStringList Nodes(QTreeWidget* tree)
{
    QStringList out;
    const std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        out << QStringLiteral("%1:%2").arg(depth).arg(item->text(0));
        for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i), 0);
    return out;
}

class XMLEditorCommands : public ::testing::Test {
protected:
    testsupport::TScriptedUI Ui;
    QTemporaryDir Folder;
    TFrmXMLEditor F;
    QString File(const char* name) const { return Folder.filePath(QString::fromLatin1(name)); }
};

} // namespace

TEST_F(XMLEditorCommands, OpenAndSaveAsUseTheSharedDialogsAndAFailureKeepsTheText)
{
    // A UTF-8 file without a mark reads by the program's text rule.
    WriteBytes(File("in.xml"), "<a>\xc5\x82\xc3\xb3" "d\xc5\xba</a>\n");
    Ui.AnswerFile(File("in.xml"));
    F.tbOpen->trigger();
    EXPECT_EQ(F.SynMemoXML->Text(), QStringLiteral("<a>łódź</a>\n"));

    Ui.AnswerFile(File("missing.xml"));
    F.tbOpen->trigger();
    EXPECT_EQ(F.SynMemoXML->Text(), QStringLiteral("<a>łódź</a>\n"));
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);

    Ui.AnswerFile(File("out.xml"));
    F.tbSave->trigger();
    EXPECT_EQ(ReadBytes(File("out.xml")), QByteArray("<a>\xc5\x82\xc3\xb3" "d\xc5\xba</a>\n"));
    Ui.AnswerFile(File("no/such/folder/out.xml"));
    F.tbSave->trigger();
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 2);

    Ui.CancelFile();
    F.tbOpen->trigger();
    EXPECT_EQ(F.SynMemoXML->Text(), QStringLiteral("<a>łódź</a>\n"));
    EXPECT_EQ(Ui.PendingAnswers(), 0);
}

TEST_F(XMLEditorCommands, PrintGoesThroughThePrintDialogIntoThePrinter)
{
    F.SynMemoXML->SetText(QStringLiteral("<root>\n  <item id=\"1\"/>\n</root>"));
    Ui.AnswerPrintToPdf(File("printed.pdf"));
    F.tbPrint->trigger();
    EXPECT_EQ(Ui.PrintedTexts, QStringList{F.SynMemoXML->Text()});
    EXPECT_EQ(Ui.Texts(QStringLiteral("printdialog")).size(), 1);
    EXPECT_TRUE(ReadBytes(File("printed.pdf")).startsWith("%PDF"));

    Ui.CancelPrint();
    F.tbPrint->trigger();
    EXPECT_FALSE(QFile::exists(File("cancelled.pdf")));
    EXPECT_EQ(Ui.Texts(QStringLiteral("printdialog")).size(), 2);
}

TEST_F(XMLEditorCommands, TheTreeFollowsTheTextAndPutsTheCaretOnAnElement)
{
    F.SynMemoXML->SetText(QStringLiteral("<?xml version=\"1.0\"?>\n<root a=\"x\">\n  <item id=\"1\">t</item>\n"
                                         "  <group>\n    <item id=\"2\"/>\n  </group>\n</root>"));
    F.RefreshTree();
    EXPECT_EQ(Nodes(F.SyntaxTreeView1), (QStringList{QStringLiteral("0:root a=\"x\""), QStringLiteral("1:item id=\"1\""),
                                                     QStringLiteral("1:group"), QStringLiteral("2:item id=\"2\"")}));
    QTreeWidgetItem* inner = F.SyntaxTreeView1->topLevelItem(0)->child(1)->child(0);
    emit F.SyntaxTreeView1->itemClicked(inner, 0);
    EXPECT_EQ(F.SynMemoXML->CaretPos().Y, 4);
    EXPECT_EQ(F.SynMemoXML->CaretPos().X, 4);

    // A broken text shows what reads up to its error, without a message.
    F.SynMemoXML->SetText(QStringLiteral("<a><b></a><c/>"));
    F.RefreshTree();
    EXPECT_EQ(Nodes(F.SyntaxTreeView1), (QStringList{QStringLiteral("0:a"), QStringLiteral("1:b")}));
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST(XMLEditor, ShowXMLEditorFillsTheTreeBeforeItShows)
{
    testsupport::TScriptedUI ui;
    db::TMemTableEh t;
    t.FieldDefs().Add(QStringLiteral("X"), db::ftOraXML);
    t.CreateDataSet();
    t.AppendRecord({QStringLiteral("<a><b/></a>")});
    int nodes = -1;
    ui.OnDialog([&](QDialog* d) {
        nodes = static_cast<TFrmXMLEditor*>(d)->SyntaxTreeView1->topLevelItem(0)->childCount() + 1;
        static_cast<TFrmXMLEditor*>(d)->bCancel->click();
    });
    UFrmXMLEditor::ShowXMLEditor(t.FieldByName(QStringLiteral("X")), t.FieldByName(QStringLiteral("X")));
    EXPECT_EQ(nodes, 2);
}
