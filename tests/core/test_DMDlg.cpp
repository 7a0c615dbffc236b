// The shared dialogs through the UI service, the standard filters and the
// printer preferences.

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/UDM_Dlg.h"
#include "core/UDM_Pref.h"
#include "platform/editor/SyntPrinter.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/PrintDBGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "core/UPreferences.h"
#include "platform/grid/DBGridEh.h"
#include "support/ScriptedUI.h"

// Runs the shared dialogs of a TDM_Dlg against a TScriptedUI: a test queues an answer, executes
// the dialog, then reads the return value and what the dialog was left holding. The answer has to
// be queued before the call that consumes it. The filter test needs neither object, as it calls
// AddStandardFilters on a dialog of its own. The printer tests share a fixture that points the
// global DM_Pref at a local TDM_Pref; they set preferences, call InitSyntPrinterPreference and
// inspect the printer or print to a file.
TEST(DMDlg, StandardFiltersAreAppendedOnce)
{
    // The result is in lower case, and the missing entries follow in the order sql, txt, any. An
    // entry counts as present only when caption and mask both match: "Text|*.TXT" still gains
    // "txt|*.txt", while a filter holding all three in another order stays as it is.
    struct { const char* Before; const char* After; } cases[] = {
        {"SQL Scripts|*.sql", "sql scripts|*.sql|sql|*.sql|txt|*.txt|any|*.*"},
        {"any|*.*|txt|*.txt|sql|*.sql", "any|*.*|txt|*.txt|sql|*.sql"},
        {"Package|*.pck", "package|*.pck|sql|*.sql|txt|*.txt|any|*.*"},
        {"Text|*.TXT", "text|*.txt|sql|*.sql|txt|*.txt|any|*.*"},
    };
    for (const auto& c : cases) {
        vcl::TSaveDialog d;
        d.Filter = QString::fromLatin1(c.Before);
        UDM_Dlg::AddStandardFilters(&d);
        EXPECT_EQ(d.Filter, QString::fromLatin1(c.After));
    }
    UDM_Dlg::AddStandardFilters(nullptr);   // nothing to do, no failure
}

TEST(DMDlg, FileChoosersMarkThemselvesShowing)
{
    testsupport::TScriptedUI ui;
    TDM_Dlg dlg;
    bool showingInside = false;
    ui.AnswerFile(QStringLiteral("/tmp/a.sql"));
    // The flag is up only while Execute runs, so it has to be sampled from inside the show event.
    // The handler calls OpenDialog1Show itself to raise it.
    dlg.OpenDialog1->OnShow = [&] {
        dlg.OpenDialog1Show();
        showingInside = UDM_Dlg::vFilesDialogShowing;
    };
    EXPECT_TRUE(dlg.OpenDialog1->Execute());
    EXPECT_TRUE(showingInside);
    EXPECT_FALSE(UDM_Dlg::vFilesDialogShowing);
    EXPECT_EQ(dlg.OpenDialog1->FileName, QStringLiteral("/tmp/a.sql"));
    // Cancelling must lower the flag just as a chosen file does.
    ui.CancelFile();
    EXPECT_FALSE(dlg.SaveDialog1->Execute());
    EXPECT_FALSE(UDM_Dlg::vFilesDialogShowing);
}

TEST(DMDlg, ColourAndFontChoosersAnswerThroughTheService)
{
    testsupport::TScriptedUI ui;
    TDM_Dlg dlg;
    EXPECT_EQ(dlg.FontDialog1->Font.Name, QStringLiteral("Tahoma"));
    EXPECT_EQ(dlg.FontDialog1->Font.Size, 8);
    // Starting from red proves that teal came from the answer; the cancelled run below must then
    // keep teal.
    dlg.ColorDialog1->Color = vcl::clRed;
    ui.AnswerColor(vcl::clTeal);
    EXPECT_TRUE(dlg.ColorDialog1->Execute());
    EXPECT_EQ(dlg.ColorDialog1->Color, vcl::clTeal);
    ui.CancelColor();
    EXPECT_FALSE(dlg.ColorDialog1->Execute());
    EXPECT_EQ(dlg.ColorDialog1->Color, vcl::clTeal);
    vcl::TFont f;
    f.Name = QStringLiteral("Courier New");
    f.Size = 12;
    f.Italic = true;
    ui.AnswerFont(f);
    EXPECT_TRUE(dlg.FontDialog1->Execute());
    EXPECT_EQ(dlg.FontDialog1->Font, f);
    // Zero means that each queued answer was really asked for.
    EXPECT_EQ(ui.PendingAnswers(), 0);
}

class PrinterPreferences : public ::testing::Test {
protected:
    void SetUp() override
    {
        DM_Pref = &Pref;
    }
    void TearDown() override
    {
        // DM_Pref does not own Pref, which dies with the fixture, so the global is cleared first.
        DM_Pref = nullptr;
    }
    testsupport::TScriptedUI Ui;
    TDM_Pref Pref;
    TDM_Dlg Dlg;
};

TEST_F(PrinterPreferences, CopiesThePrintSettings)
{
    struct { int Index; editor::TPrintColorMode Mode; } modes[] = {
        {0, editor::pcmColor}, {1, editor::pcmBlackWhite}, {2, editor::pcmGrayscale}, {-1, editor::pcmColor}};
    // Index -1, nothing selected, falls back to colour. Each flag is true for a single index, so
    // the rounds also show it being switched off again: line numbers are on for 1 and off for 2.
    for (const auto& m : modes) {
        Prefs().Set(Pref::CBColorMode, m.Index);
        Prefs().Set(Pref::CBPrintLineNumbers, m.Index == 1);
        Prefs().Set(Pref::CBWrapLinesWhilePrinting, m.Index == 2);
        Dlg.InitSyntPrinterPreference();
        EXPECT_EQ(Dlg.ecSyntPrinter1->ColorMode, m.Mode);
        EXPECT_EQ(Dlg.ecSyntPrinter1->LineNumbers, m.Index == 1);
        EXPECT_EQ(Dlg.ecSyntPrinter1->WordWrap, m.Index == 2);
    }
    EXPECT_TRUE(Ui.Texts(QStringLiteral("printersetup")).isEmpty());
}

TEST_F(PrinterPreferences, CancelledSetupEndsTheActionSilently)
{
    Prefs().Set(Pref::CBShowPrintDialog, true);
    Ui.AnswerPrinterSetup(true);
    EXPECT_NO_THROW(Dlg.InitSyntPrinterPreference());
    Ui.AnswerPrinterSetup(false);
    // Declining raises EAbort, so whatever the caller would do after the preparation is skipped.
    EXPECT_THROW(Dlg.InitSyntPrinterPreference(), rtl::EAbort);
    // Setups are recorded in Messages too, so equal counts here and below leave no room for an
    // error text.
    EXPECT_EQ(Ui.Messages.size(), 2);   // the two setups, no message
    EXPECT_EQ(Ui.Texts(QStringLiteral("printersetup")).size(), 2);
}

TEST_F(PrinterPreferences, PrintersRenderTheEditorAndTheGrid)
{
    QTemporaryDir dir;
    editor::TSyntaxMemo memo;
    memo.SetText(QStringLiteral("select *\n  from dual;\n"));
    Prefs().Set(Pref::CBPrintLineNumbers, true);
    Dlg.InitSyntPrinterPreference();
    // The .pdf name sends the output to a file, so no real printer is needed; the temporary folder
    // removes it afterwards.
    Dlg.ecSyntPrinter1->Printer().setOutputFileName(dir.filePath("text.pdf"));
    EXPECT_TRUE(Dlg.ecSyntPrinter1->Print(&memo));
    EXPECT_GT(QFileInfo(dir.filePath("text.pdf")).size(), 0);

    grid::TDBGridEh demo;   // the grid the preferences show their look on
    demo.SetDataSource(Pref.DS_ForGridDemo);
    Dlg.PrintDBGridEh1->DBGridEh = &demo;
    Dlg.PrintDBGridEh1->Printer().setOutputFileName(dir.filePath("grid.pdf"));
    EXPECT_TRUE(Dlg.PrintDBGridEh1->Print());
    EXPECT_GT(QFileInfo(dir.filePath("grid.pdf")).size(), 0);
}
