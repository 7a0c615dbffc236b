// The "Export Dump" tab: the Oracle export utility over the selected tables.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSpinBox>

#include "core/UDM.h"
#include "core/UFrmSQLTextEditor.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UObjectsOperations.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "tools/UExpWrapper.h"
#include "tools/UFrmExportTables.h"

// The choices have the form language_territory.charset, the same form that Get_NlsLangFromServer
// builds. Some languages occur more than once with different character sets: Russian has
// cl8mswin1251 and ru8pc866.
QStringList TFrmExportTables::NlsLangValues()
{
    return {
        QStringLiteral("american_america.we8mswin1252"),
        QStringLiteral("arabic_united arab emirates.ar8mswin1256"),
        QStringLiteral("brazilian portuguese_brazil.we8mswin1252"),
        QStringLiteral("bulgarian_bulgaria.cl8mswin1251"),
        QStringLiteral("canadian french_canada.we8mswin1252"),
        QStringLiteral("catalan_catalonia.we8mswin1252"),
        QStringLiteral("croatian_croatia.ee8mswin1250"),
        QStringLiteral("czech_czech republic.ee8mswin1250"),
        QStringLiteral("danish_denmark.we8mswin1252"),
        QStringLiteral("dutch_belgium.we8mswin1252"),
        QStringLiteral("dutch_the netherlands.we8mswin1252"),
        QStringLiteral("english_united kingdom.we8mswin1252"),
        QStringLiteral("estonian_estonia.blt8mswin1257"),
        QStringLiteral("finnish_finland.we8mswin1252"),
        QStringLiteral("french_france.we8mswin1252"),
        QStringLiteral("german_germany.we8mswin1252"),
        QStringLiteral("greek_greece.el8mswin1253"),
        QStringLiteral("hebrew_israel.iw8mswin1255"),
        QStringLiteral("hungarian_hungary.ee8mswin1250"),
        QStringLiteral("icelandic_iceland.we8mswin1252"),
        QStringLiteral("indonesian_indonesia.we8mswin1252"),
        QStringLiteral("italian_italy.we8mswin1252"),
        QStringLiteral("japanese_japan.ja16sjis"),
        QStringLiteral("korean_korea.ko16mswin949"),
        QStringLiteral("latin american spanish_venezuela.we8mswin1252"),
        QStringLiteral("latvian_latvia.blt8mswin1257"),
        QStringLiteral("lithuanian_lithuania.blt8mswin1257"),
        QStringLiteral("mexican spanish_mexico.we8mswin1252"),
        QStringLiteral("norwegian_norway.we8mswin1252"),
        QStringLiteral("polish_poland.ee8mswin1250"),
        QStringLiteral("portuguese_portugal.we8mswin1252"),
        QStringLiteral("romanian_romania.ee8mswin1250"),
        QStringLiteral("russian_cis.cl8mswin1251"),
        QStringLiteral("russian_cis.ru8pc866"),
        QStringLiteral("simplified chinese_china.zhs16gbk"),
        QStringLiteral("slovak_slovakia.ee8mswin1250"),
        QStringLiteral("spanish_spain.we8mswin1252"),
        QStringLiteral("swedish_sweden.we8mswin1252"),
        QStringLiteral("thai_thailand.th8tisascii"),
        QStringLiteral("traditional chinese_hong kong.zht16hkscs"),
        QStringLiteral("traditional chinese_hong kong.zht16hkscs2001"),
        QStringLiteral("traditional chinese_taiwan.zht16mswin950"),
        QStringLiteral("turkish_turkey.tr8mswin1254"),
        QStringLiteral("ukrainian_ukraine.cl8mswin1251"),
        QStringLiteral("vietnamese_vietnam.vn8mswin1258"),
    };
}

// Copies the tab's settings into the wrapper. Both the export and the command preview call it, so
// the commands shown are built from the same settings as those that run. The values are taken at
// the time of the call; later changes in the window do not reach the wrapper.
void TFrmExportTables::SetExportParam(TExpWrapper& AExpWrapper)
{
    // The logon the user made, not this window's own session.
    AExpWrapper.FUser = DM->OraSessionMain->Username();
    AExpWrapper.FPassword = DM->OraSessionMain->Password();
    AExpWrapper.FDB = DM->OraSessionMain->Server();
    // The names are collected in the order ForEachSelectedTable gives them and joined by commas,
    // as in A.T1, A.T2. With nothing selected FTables is an empty string.
    QStringList tables;
    ForEachSelectedTable([&tables](const QString& Owner, const QString& Table) {
        tables << UObjectsOperations::GetFullVariantObjName(Owner, Table, QString());
    });
    AExpWrapper.FTables = tables.join(QStringLiteral(", "));
    AExpWrapper.FCompress = CBExpDumpCompress->isChecked();
    AExpWrapper.FConsistent = CBExpDumpConsistent->isChecked();
    AExpWrapper.FConstraints = CBExpDumpConstraints->isChecked();
    AExpWrapper.FDirect = CBExpDumpDirect->isChecked();
    AExpWrapper.FGrants = CBExpDumpGrants->isChecked();
    AExpWrapper.FIndexes = CBExpDumpIndexes->isChecked();
    AExpWrapper.FRows = CBExpDumpRows->isChecked();
    AExpWrapper.FTriggers = CBExpDumpTriggers->isChecked();
    AExpWrapper.FZip = CBExpDumpZipFile->isChecked();
    AExpWrapper.FDumpFileName = EExpDumpOutputFile->text();
    AExpWrapper.FQuery = EExpDumpWhere->text();
    AExpWrapper.FExpFileName = EExpDumpExpExec->text();
    // The caption says KB; exp reads BUFFER in bytes.
    AExpWrapper.FBuffer = SEExpDumpBufferSize->value() * 1024;
    // An unticked box gives an empty string even if a value is still chosen in the list, since
    // unticking does not clear the list.
    AExpWrapper.FNLSLang = CBExpDumpSetNLSLang->isChecked() ? CBExpDumpNLSLang->currentText() : QString();
}

// Runs the export utility with the settings of the tab. The flag and the disabled button cover the
// same span, and both are set back whether StartExport returns or throws. The checks on tables,
// connection and file name are the caller's part, done in btnExportDumpClick.
void TFrmExportTables::ExportDumpTables()
{
    TExpWrapper wrapper;
    SetExportParam(wrapper);
    // Set before StartExport, so btnExportDumpClick turns away a second call that reaches it
    // during the run.
    FDumpRunning = true;
    btnExportDump->setEnabled(false);
    try {
        wrapper.StartExport();
    } catch (...) {
        // Any exception type is caught here, because a flag left set would make each later click
        // return at once.
        FDumpRunning = false;
        btnExportDump->setEnabled(true);
        throw;
    }
    FDumpRunning = false;
    btnExportDump->setEnabled(true);
}

// Checks first and exports last: tables in the list, a live main session, then the file name. The
// checks are written so that a failed one does not return here, which is why no return follows
// ShowError.
void TFrmExportTables::btnExportDumpClick()
{
    if (FDumpRunning) return;
    if (!MT_ExpTables->Active() || MT_ExpTables->IsEmpty()) UFunc::ShowError(QStringLiteral("Tables for export not found."));
    UDM::CheckMainSessionConn_Abort();
    // The copy is shortened only to find out whether anything but white space was entered, so a
    // name of three spaces counts as empty.
    QString name = EExpDumpOutputFile->text();
    while (!name.isEmpty() && name.back().isSpace()) name.chop(1);
    if (name.isEmpty()) {
        // The focus moves before the message, since nothing after ShowError is expected to run.
        EExpDumpOutputFile->setFocus();
        UFunc::ShowError(QStringLiteral("Please choose file for save."));
    }
    QString error;
    if (!UFunc::IsValidPathAndFileName(EExpDumpOutputFile->text(), error)) UFunc::ShowError(error);
    ExportDumpTables();
}

// Shows the commands of the export in the text editor without starting it. Neither the checks of
// btnExportDumpClick nor the running flag apply here, so it can be used with settings that are
// still incomplete.
void TFrmExportTables::LabelTNSFileLinkClick()
{
    TExpWrapper wrapper;
    SetExportParam(wrapper);
    QString text = wrapper.CreateExportFile();
    UFrmSQLTextEditor::ShowSQLTextEditor(text, true, steUnknown, nullptr, QStringLiteral("Export Commands"));
}

// Takes the value from the environment of this process. If NLS_LANG is not set there, the text
// passed to the list is empty.
void TFrmExportTables::Setfromclient1Click()
{
    CBExpDumpNLSLang->setCurrentText(qEnvironmentVariable("NLS_LANG"));
    CBExpDumpNLSLang->setFocus();
}

// Builds an NLS_LANG value from a parameter view on the server. View goes into the statement as it
// stands, so it must be a name the program supplies, and the view must have the columns PARAMETER
// and VALUE. AMERICAN, AMERICA and AL32UTF8 give AMERICAN_AMERICA.AL32UTF8.
void TFrmExportTables::Get_NlsLangFromServer(const QString& View)
{
    dac::TOraQuery q;
    // This reads through the window's own session, while the export itself logs on with the data
    // of the main session.
    q.SetSession(OraSession1);
    q.SetSQL(QStringLiteral("SELECT * FROM ") + View);
    q.Open();
    QString language, territory, charset;
    // The flags record that a row with a value was seen, whatever order the view returns its rows
    // in. The character set needs no flag, as it may be absent.
    bool hasLanguage = false, hasTerritory = false;
    while (!q.Eof()) {
        const QString parameter = q.FieldByName(QStringLiteral("PARAMETER"))->AsString().toUpper();
        const db::TField* value = q.FieldByName(QStringLiteral("VALUE"));
        // A parameter with a null value is treated as if its row were not there.
        if (!value->IsNull()) {
            if (parameter == QLatin1String("NLS_LANGUAGE")) {
                language = value->AsString();
                hasLanguage = true;
            } else if (parameter == QLatin1String("NLS_TERRITORY")) {
                territory = value->AsString();
                hasTerritory = true;
            } else if (parameter == QLatin1String("NLS_CHARACTERSET")) {
                charset = value->AsString();
            }
        }
        q.Next();
    }
    q.Close();
    // Without the language or the territory there is no NLS_LANG to offer.
    if (!hasLanguage || !hasTerritory) return;
    QString result = language + u'_' + territory;
    // A view without NLS_CHARACTERSET, such as NLS_SESSION_PARAMETERS, still gives a usable
    // language_territory, and no point is left hanging at the end.
    if (!charset.isEmpty()) result += u'.' + charset;
    CBExpDumpNLSLang->setCurrentText(result);
    CBExpDumpNLSLang->setFocus();
}

// Lets the list be used only while the box is ticked. The chosen value stays in the list when the
// box is cleared, and SetExportParam then ignores it.
void TFrmExportTables::CBExpDumpSetNLSLangClick()
{
    const bool on = CBExpDumpSetNLSLang->isChecked();
    CBExpDumpNLSLang->setEnabled(on);
    QPalette p = CBExpDumpNLSLang->palette();
    // The button colour makes the disabled list look inactive. Only the Base role is changed, so
    // the colour read here is still the original one on later clicks.
    p.setColor(QPalette::Base, on ? QColor(Qt::white) : p.color(QPalette::Button));
    CBExpDumpNLSLang->setPalette(p);
}
