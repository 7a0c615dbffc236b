/*
 * Builds the sequence form, fills it from the dictionary and turns the edits back into SQL text in
 * SMSQLWin. LoadData composes one query and hands StartBackgroundLoad two steps: one reads the row
 * into a shared TLoaded, the other copies it to FLoaded and fills the controls. FLoaded is then
 * the baseline: IsChangedForm compares the controls with it as text and writes ALTER statements,
 * and GenerateSQL falls back to a CREATE script when the object is new or nothing differs.
 * IsChangedForm also records in FTemporaryLine where the temporary increment stands, which
 * ErrorApplyScenario needs after a failed run.
 */
#include "editors/UFrmEditorSequence.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>

#include <memory>

#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UFunc.h"
#include "core/UFunc_Messages.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferenceAppliers.h"
#include "editors/UEditorControls.h"
#include "editors/UObjectEditors.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/DB.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/SysUtils.h"

using UEditorControls::TOwnerComboBox;

namespace {

// An exact integer of a field: its canonical decimal, or the conversion error.
QString ExactInteger(const QString& Text)
{
    // Works on decimal text, not a machine integer, because Oracle sequence bounds can have 28
    // digits, more than 64 bits hold. A canonical form that still has a point, such as 12.5, is
    // refused like text that is no number.
    QString canonical;
    if (!db::Decimal::Normalize(Text, canonical) || canonical.contains(u'.'))
        throw rtl::EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
    return canonical;
}

// A right-trimmed text.
QString RightTrimmed(QString s)
{
    while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
    return s;
}

} // namespace

// The controls must exist before the event filter, the tab order and the toggled signal refer to
// them, and QSeqInfo before the session call at the end.
TFrmEditorSequence::TFrmEditorSequence(QWidget* owner, const QString& ACaption)
    : TFrmTemplateObjectEditor(owner, ACaption.isEmpty() ? QStringLiteral("Edit Sequence") : ACaption)
{
    setObjectName(QStringLiteral("FrmEditorSequence"));
    resize(600, 247 + 40);
    setMinimumSize(580, 190);
    PanelSequence = new QWidget(this);
    PanelSequence->setObjectName(QStringLiteral("PanelSequence"));
    auto* grid = new QGridLayout(PanelSequence);
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(PanelSequence);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    const auto check = [this](const char* name, const QString& caption) {
        auto* c = new QCheckBox(caption, PanelSequence);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    CBOwner = new TOwnerComboBox(PanelSequence);
    CBOwner->setObjectName(QStringLiteral("CBOwner"));
    EName = edit("EName");
    EName->setMaxLength(128);
    EMinValue = edit("EMinValue");
    EMaxValue = edit("EMaxValue");
    CBNoMaxValue = check("CBNoMaxValue", QStringLiteral("No Max Value"));
    ENextNumber = edit("ENextNumber");
    EIncrementBy = edit("EIncrementBy");
    ECacheSize = edit("ECacheSize");
    CBCycle = check("CBCycle", QStringLiteral("Cycle"));
    CBOrder = check("CBOrder", QStringLiteral("Order"));
    CBSession = check("CBSession", QStringLiteral("Session"));
    using UEditorControls::AddRow;
    AddRow(grid, 0, 0, QStringLiteral("Owner"), CBOwner);
    AddRow(grid, 1, 0, QStringLiteral("Name"), EName);
    AddRow(grid, 2, 0, QStringLiteral("Min value"), EMinValue);
    AddRow(grid, 3, 0, QStringLiteral("Max value"), EMaxValue);
    grid->addWidget(CBNoMaxValue, 4, 1);
    AddRow(grid, 0, 2, QStringLiteral("Next number"), ENextNumber);
    AddRow(grid, 1, 2, QStringLiteral("Increment by"), EIncrementBy);
    AddRow(grid, 2, 2, QStringLiteral("Cache size"), ECacheSize);
    grid->addWidget(CBCycle, 3, 3);
    grid->addWidget(CBOrder, 3, 4);
    grid->addWidget(CBSession, 4, 3);
    grid->setRowStretch(5, 1);
    setTabOrder(EName, EMinValue);
    setTabOrder(EMinValue, EMaxValue);
    setTabOrder(EMaxValue, ENextNumber);
    setTabOrder(ENextNumber, EIncrementBy);
    setTabOrder(EIncrementBy, ECacheSize);
    setTabOrder(ECacheSize, CBCycle);
    setTabOrder(CBCycle, CBOrder);
    setTabOrder(CBOrder, CBOwner);
    setTabOrder(CBOwner, CBNoMaxValue);
    setTabOrder(CBNoMaxValue, CBSession);
    // Only the five number edits are filtered; the name takes any character. eventFilter casts
    // what it watches to QLineEdit, so an object of another type must not be given this filter
    // without changing that cast.
    for (QLineEdit* e : {EMinValue, EMaxValue, ENextNumber, EIncrementBy, ECacheSize}) e->installEventFilter(this);
    connect(CBNoMaxValue, &QCheckBox::toggled, this, [this] { CBNoMaxValueClick(); });
    // The form is the parent, so the query is deleted with it.
    QSeqInfo = new dac::TOraQuery(this);
    QSeqInfo->setObjectName(QStringLiteral("QSeqInfo"));
    SetUIObjectControl(PanelSequence);
    FormCreate();
    UDM::SetMainSessionForAllDS(this);
}

void TFrmEditorSequence::Register()
{
    UObjectEditors::RegisterEditorClass(igSequence, [](QWidget* owner, const QString& caption) {
        return new TFrmEditorSequence(owner, caption);
    });
}

// Judges one typed character; an empty or longer text is refused. The letter E is let through for
// exponent notation, so a text can pass key by key and still be no number.
bool TFrmEditorSequence::EMinValueKeyPress(const QLineEdit* Edit, const QString& Key)
{
    if (Key.size() != 1) return false;
    const QChar c = Key.at(0);
    if (c == u'\b' || (c >= u'0' && c <= u'9') || c == u'E' || c == u'e') return true;
    // A sign only at the start, once.
    if (c == u'-') return Edit->cursorPosition() == 0 && !Edit->text().startsWith(u'-');
    return false;
}

bool TFrmEditorSequence::ECacheSizeKeyPress(const QString& Key)
{
    if (Key.size() != 1) return false;
    const QChar c = Key.at(0);
    return c == u'\b' || (c >= u'0' && c <= u'9');
}

// Returning true swallows the key, so the edit never sees it. Ctrl and Alt combinations go on to
// the base class, so text pasted with Ctrl+V is not checked here; ExactInteger checks the next
// number and the cache later, when the script is built.
bool TFrmEditorSequence::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys that type nothing (arrows, Delete, shortcuts) pass.
        if (!text.isEmpty() && text.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const bool pass = watched == ECacheSize ? ECacheSizeKeyPress(text)
                                                    : EMinValueKeyPress(static_cast<QLineEdit*>(watched), text);
            if (!pass) return true;
        }
    }
    return TFrmTemplateObjectEditor::eventFilter(watched, event);
}

void TFrmEditorSequence::LoadUsers()
{
    if (!DM_SPR) return;
    // Clearing the combo box also empties its edit text, so the text is kept and put back after
    // the list is refilled.
    const QString text = CBOwner->currentText();
    CBOwner->clear();
    CBOwner->addItems(DM_SPR->UsersList);
    CBOwner->setEditText(text);
}

void TFrmEditorSequence::CBNoMaxValueClick()
{
    // The edit is only disabled and keeps its text, so unticking the box brings the earlier bound
    // back. Code that builds SQL must therefore ask the box before it uses the text.
    EMaxValue->setEnabled(!CBNoMaxValue->isChecked());
}

void TFrmEditorSequence::LoadData(bool bFirst)
{
    TFrmTemplateObjectEditor::LoadData(bFirst);
    LoadUsers();
    CBOwner->setEditText(!ObjectOwner.isEmpty() ? ObjectOwner : UEditorControls::DefaultOwner());
    // Without a connection the version counts as 0, which hides the Session box and leaves its
    // column out of the query.
    const int version = DM && DM->OraSessionMain->Connected() ? UDM::GetOracleVersion() : 0;
    CBSession->setVisible(version >= 12);
    if (bNewObject) {
        // No background load is started for a new object, so the loading state is ended here.
        EndLoadData();
        return;
    }
    UEditorControls::SetFixed(CBOwner);
    EName->setText(ObjectName);
    UEditorControls::SetFixed(EName);
    // The user's own sequences come from the user view, which has no owner column; the owner
    // condition and its parameter are therefore left out together, and the two branches below must
    // stay in step with the SQL.
    const bool own = DM && ObjectOwner == DM->User;
    QSeqInfo->Close();
    // The numbers are fetched as text so that long bounds keep every digit and can be compared
    // directly with the edits. The column order must match the order of the members in TLoaded,
    // since the row is read by position.
    QSeqInfo->SetSQL(QStringLiteral("select\n  to_char(min_value),\n  to_char(max_value),\n  to_char(last_number),\n"
                                    "  to_char(increment_by),\n  to_char(cache_size),\n  cycle_flag,\n  order_flag\n")
                     + (version >= 12 ? QStringLiteral("  , SESSION_FLAG\n") : QString()) + QStringLiteral("from\n  sys.")
                     + (own ? QStringLiteral("user_sequences") : QStringLiteral("all_sequences")) + QStringLiteral("\nwhere\n  ")
                     + (own ? QString() : QStringLiteral("SEQUENCE_OWNER = :o and ")) + QStringLiteral("SEQUENCE_NAME = :n"));
    if (own) UDM::SetQueryParams(QSeqInfo, {QStringLiteral("n")}, {ObjectNameLD});
    else UDM::SetQueryParams(QSeqInfo, {QStringLiteral("o"), QStringLiteral("n")}, {ObjectOwnerLD, ObjectNameLD});
    // Both steps hold a share of this row, so it lives until the second has run. The first step
    // touches only the query and the row, never the controls.
    auto row = std::make_shared<TLoaded>();
    dac::TOraQuery* q = QSeqInfo;
    const bool session = version >= 12;
    StartBackgroundLoad(
        [q, row, session] {
            q->Open();
            if (!q->Eof()) {
                const auto at = [q](int i) { return q->Fields().Fields(i)->AsString(); };
                *row = {true, at(0), at(1), at(2), at(3), at(4), at(5), at(6),
                        session ? q->FieldByName(QStringLiteral("SESSION_FLAG"))->AsString() : QString()};
            } else {
                // A missing row still counts as a finished load. The line break serves as the
                // marker because to_char of a number never yields one; the second step removes it
                // before the row becomes the baseline.
                row->Valid = true;
                row->Min = QStringLiteral("\n");   // marks "no row"
            }
            q->Close();
        },
        [this, row] {
            const bool missing = row->Min == QLatin1String("\n");
            if (missing) row->Min.clear();
            FLoaded = *row;
            if (missing) {
                // From here the form acts as for a new object, so GenerateSQL writes CREATE
                // without asking IsChangedForm.
                bNewObject = true;
                UFunc::ShowInfoMsg(QStringLiteral("Sequence ") + ObjectName + QStringLiteral(" not found in database"));
            }
            EMinValue->setText(FLoaded.Min);
            EMaxValue->setText(FLoaded.Max);
            ENextNumber->setText(FLoaded.Last);
            EIncrementBy->setText(FLoaded.Increment);
            ECacheSize->setText(FLoaded.Cache);
            CBCycle->setChecked(FLoaded.Cycle == QLatin1String("Y"));
            CBOrder->setChecked(FLoaded.Order == QLatin1String("Y"));
            // isHidden is true only when the box itself was hidden; isVisible would also be false
            // while the form is not yet shown.
            if (!CBSession->isHidden()) CBSession->setChecked(FLoaded.Session == QLatin1String("Y"));
        });
}

// Gives the cache part for both ALTER and CREATE: 20 gives cache 20, while an empty edit or 0
// gives nocache. Text that is not an integer raises the error of ExactInteger and so stops the
// script being built.
QString TFrmEditorSequence::CacheClause() const
{
    const QString cache = RightTrimmed(ECacheSize->text());
    if (!cache.isEmpty() && ExactInteger(cache) != QLatin1String("0")) return QStringLiteral("cache ") + ECacheSize->text();
    return QStringLiteral("nocache");
}

// Besides answering whether anything differs, this replaces the script in SMSQLWin, with empty
// text when nothing does. Before a load has finished it returns false and leaves the window alone.
bool TFrmEditorSequence::IsChangedForm()
{
    TFrmTemplateObjectEditor::IsChangedForm();
    FTemporaryLine = -1;
    if (!FLoaded.Valid) return false;
    QStringList lines;
    if (EMinValue->text() != FLoaded.Min) lines << QStringLiteral("minvalue ") + EMinValue->text();
    // A ticked box counts as a change by itself, because the baseline holds only a number for the
    // maximum.
    if (EMaxValue->text() != FLoaded.Max || CBNoMaxValue->isChecked())
        lines << (CBNoMaxValue->isChecked() ? QStringLiteral("NoMaxValue") : QStringLiteral("maxvalue ") + EMaxValue->text());
    if (EIncrementBy->text() != FLoaded.Increment) lines << QStringLiteral("increment by ") + EIncrementBy->text();
    if (ECacheSize->text() != FLoaded.Cache) lines << CacheClause();
    // The flags are compared with Y and N explicitly, so the empty flags of a missing row add no
    // clause.
    if (CBCycle->isChecked() && FLoaded.Cycle == QLatin1String("N")) lines << QStringLiteral("cycle");
    if (!CBCycle->isChecked() && FLoaded.Cycle == QLatin1String("Y")) lines << QStringLiteral("nocycle");
    if (CBOrder->isChecked() && FLoaded.Order == QLatin1String("N")) lines << QStringLiteral("order");
    if (!CBOrder->isChecked() && FLoaded.Order == QLatin1String("Y")) lines << QStringLiteral("noorder");
    // Taken from the controls, because this method can run without GenerateSQL having set the
    // object's names first.
    const QString full = UObjectsOperations::GetFullVariantObjName(CBOwner->currentText(), EName->text(), QString());
    const QString ddl = UPreferences::EndDDLChar();
    QString text;
    if (!lines.isEmpty()) {
        // The second prepend puts the comment line above the statement.
        lines.prepend(QStringLiteral("alter sequence ") + full);
        lines.prepend(QStringLiteral("-- Alter sequence"));
        text = RightTrimmed(lines.join(u'\n')) + ddl;
    }
    // The next number moves by a temporary increment of the difference; a loaded sequence without
    // a number (reported missing) has nothing to move from.
    if (ENextNumber->text() != FLoaded.Last && !FLoaded.Last.isEmpty()) {
        // Last number 100 and wanted number 250 give 150; going down from 500 to 200 gives -300.
        // Another spelling of the same number differs as text but gives 0, and no block is
        // written.
        const QString difference = db::Decimal::Subtract(ExactInteger(ENextNumber->text()), ExactInteger(FLoaded.Last));
        if (difference != QLatin1String("0")) {
            // Evaluated before FTemporaryLine is set, so an invalid cache text raises its error
            // while no temporary line is recorded.
            const QString cache = CacheClause();
            if (!text.isEmpty()) text += u'\n';
            FTemporaryLine = int(text.count(u'\n')) + 1;
            text += QStringLiteral("-- Modify the last number\n");
            // With a cache, one NEXTVAL would reserve many steps of the large increment: 20 cached
            // values at 150 would move the stored number by 3000. Hence nocache until the last
            // ALTER.
            text += QStringLiteral("alter sequence ") + full + QStringLiteral(" increment by ") + difference + QStringLiteral(" nocache") + ddl
                    + u'\n';
            text += QStringLiteral("select ") + full + QStringLiteral(".nextval from dual") + UPreferences::EndDMLChar() + u'\n';
            // Ends with the increment and cache from the form, so the values set by an ALTER
            // earlier in the script still hold afterwards.
            text += QStringLiteral("alter sequence ") + full + QStringLiteral(" increment by ") + EIncrementBy->text() + u' ' + cache + ddl;
        }
    }
    SMSQLWin->SetText(text);
    return !RightTrimmed(text).isEmpty();
}

void TFrmEditorSequence::GenerateSQL()
{
    TFrmTemplateObjectEditor::GenerateSQL();
    ObjectOwner = UFunc::AnsiUpperCaseForObjNameIgnoreCase(CBOwner->currentText());
    ObjectName = UFunc::AnsiUpperCaseForObjNameIgnoreCase(EName->text());
    // Must follow the two assignments above, so that the full name used in the CREATE line belongs
    // to the current owner and name.
    InitFullObjectName();
    // When this returns, IsChangedForm has already written the ALTER script. For an unchanged
    // sequence it has emptied the window, and the CREATE script below fills it.
    if (!bNewObject && IsChangedForm()) return;
    QStringList lines{QStringLiteral("-- Create sequence"), QStringLiteral("create sequence ") + FullObjectName()};
    // An empty edit leaves its clause out, and Oracle then applies its own default.
    if (!EMinValue->text().isEmpty()) lines << QStringLiteral("minvalue ") + EMinValue->text();
    if (!EMaxValue->text().isEmpty() || CBNoMaxValue->isChecked())
        lines << (CBNoMaxValue->isChecked() ? QStringLiteral("NoMaxValue") : QStringLiteral("maxvalue ") + EMaxValue->text());
    if (!ENextNumber->text().isEmpty()) lines << QStringLiteral("start with ") + ENextNumber->text();
    if (!EIncrementBy->text().isEmpty()) lines << QStringLiteral("increment by ") + EIncrementBy->text();
    // A cache of 0 is no cache, as the ALTER statements write it.
    if (!ECacheSize->text().isEmpty()) lines << CacheClause();
    if (CBCycle->isChecked()) lines << QStringLiteral("cycle");
    if (CBOrder->isChecked()) lines << QStringLiteral("order");
    if (CBSession->isChecked() && !CBSession->isHidden()) lines << QStringLiteral("session");
    SMSQLWin->SetText(RightTrimmed(lines.join(u'\n')) + UPreferences::EndDDLChar());
}

void TFrmEditorSequence::ErrorApplyScenario()
{
    // The temporary increment never stays: once it ran (the failure came after it), the loaded
    // increment and cache are put back.
    if (FTemporaryLine < 0 || ErrorInScriptStartLine <= FTemporaryLine || !FLoaded.Valid) return;
    const QString full = UObjectsOperations::GetFullVariantObjName(CBOwner->currentText(), EName->text(), QString());
    const bool cache = !FLoaded.Cache.isEmpty() && FLoaded.Cache != QLatin1String("0");
    // Uses the loaded values, not the form's, since the form's increment or cache may be what made
    // the last ALTER fail.
    const QString restore = QStringLiteral("alter sequence ") + full + QStringLiteral(" increment by ") + FLoaded.Increment
                            + (cache ? QStringLiteral(" cache ") + FLoaded.Cache : QStringLiteral(" nocache"));
    const QString error = RunOnSession(restore);
    // If the repair fails too, its statement is shown with the error so the user can run it by
    // hand.
    if (!error.isEmpty()) UFunc::ShowErrorMsg(error + QStringLiteral("\r\n\r\n") + restore);
}
