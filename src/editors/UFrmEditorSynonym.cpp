/*
 * Edits one Oracle synonym: it loads the synonym's dictionary row into the boxes and turns the
 * boxes' text back into a CREATE statement. LoadData fills the lists on the window's thread, then
 * a worker reads the row into a shared record and a completion step copies that record into the
 * widgets. GenerateSQL works from what the boxes hold at that moment, not from the loaded row. The
 * owner box and the Public check box mirror each other, and GenerateSQL takes the owner's text as
 * the deciding one. The object names are read only when their box gets the focus, and not while a
 * load is running.
 */
#include "editors/UFrmEditorSynonym.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <memory>

#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UFunc.h"
#include "core/UFunc_Messages.h"
#include "core/UMainWindow.h"
#include "core/UObjectsOperations.h"
#include "core/UObjectTypes.h"
#include "core/UPreferenceAppliers.h"
#include "core/TextsStore.h"
#include "editors/UEditorControls.h"
#include "editors/UObjectEditors.h"
#include "platform/dac/OraDataSet.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/Forms.h"

using UEditorControls::TLinkLabel;
using UEditorControls::TOwnerComboBox;

namespace {

// A name missing from the list can still be typed, and NoInsert keeps Enter from adding that text
// to the items.
QComboBox* FreeCombo(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

// A name as the dictionary spells it: without its quotes, else upper-cased.
QString DictionarySpelling(const QString& text)
{
    // A quoted name keeps its case and a plain one does not: "MyTab" in quotes gives MyTab, while
    // scott gives SCOTT. The result is bound as a value and compared with dictionary rows, so
    // leftover quotes would match nothing.
    const QString t = text.trimmed();
    if (t.startsWith(u'"')) return UFunc::DeleteKavichki(t);
    return t.toUpper();
}

} // namespace

TFrmEditorSynonym::TFrmEditorSynonym(QWidget* owner, const QString& ACaption)
    : TFrmTemplateObjectEditor(owner, ACaption.isEmpty() ? QStringLiteral("Edit Synonym") : ACaption)
{
    setObjectName(QStringLiteral("FrmEditorSynonym"));
    resize(705, 223 + 40);
    setMinimumSize(670, 250);
    PanelSynonym = new QWidget(this);
    PanelSynonym->setObjectName(QStringLiteral("PanelSynonym"));
    auto* main = new QVBoxLayout(PanelSynonym);
    auto* synonym = new QGroupBox(QStringLiteral("Synonym"), PanelSynonym);
    synonym->setObjectName(QStringLiteral("GBSynonym"));
    auto* sg = new QGridLayout(synonym);
    EName = new QLineEdit(synonym);
    EName->setObjectName(QStringLiteral("EName"));
    EName->setMaxLength(128);
    CBOwner = new TOwnerComboBox(synonym);
    CBOwner->setObjectName(QStringLiteral("CBOwner"));
    CBPublic = new QCheckBox(QStringLiteral("Public"), synonym);
    CBPublic->setObjectName(QStringLiteral("CBPublic"));
    CBPublic->setLayoutDirection(Qt::RightToLeft);
    UEditorControls::AddRow(sg, 0, 0, QStringLiteral("Name"), EName);
    UEditorControls::AddRow(sg, 0, 2, QStringLiteral("Owner"), CBOwner);
    sg->addWidget(CBPublic, 0, 4);
    main->addWidget(synonym);
    auto* translation = new QGroupBox(QStringLiteral("Translation"), PanelSynonym);
    translation->setObjectName(QStringLiteral("GBTranslation"));
    auto* tg = new QGridLayout(translation);
    CBObjectOwner = FreeCombo(translation, "CBObjectOwner");
    CBObjectName = FreeCombo(translation, "CBObjectName");
    CBDatabaseLink = FreeCombo(translation, "CBDatabaseLink");
    UEditorControls::AddRow(tg, 0, 0, QStringLiteral("Object owner"), CBObjectOwner);
    UEditorControls::AddRow(tg, 1, 0, QStringLiteral("Object name"), CBObjectName);
    UEditorControls::AddRow(tg, 2, 0, QStringLiteral("Database link"), CBDatabaseLink);
    LabelObjectTypeLabel = new QLabel(QStringLiteral("Object type"), translation);
    LabelObjectTypeLabel->setObjectName(QStringLiteral("LabelObjectTypeLabel"));
    LabelObjectType = new QLabel(translation);
    LabelObjectType->setObjectName(QStringLiteral("LabelObjectType"));
    LabelOpen = new TLinkLabel(QStringLiteral("Open"), translation);
    LabelOpen->setObjectName(QStringLiteral("LabelOpen"));
    LabelQuery = new TLinkLabel(QStringLiteral("Query"), translation);
    LabelQuery->setObjectName(QStringLiteral("LabelQuery"));
    tg->addWidget(LabelObjectTypeLabel, 0, 2);
    tg->addWidget(LabelObjectType, 0, 3);
    tg->addWidget(LabelOpen, 1, 2);
    tg->addWidget(LabelQuery, 1, 3);
    // The kind and its links stay hidden until a load has found the type of a local target; the
    // load of a new synonym returns before that point.
    for (QWidget* w : {static_cast<QWidget*>(LabelObjectTypeLabel), static_cast<QWidget*>(LabelObjectType),
                       static_cast<QWidget*>(LabelOpen), static_cast<QWidget*>(LabelQuery)})
        w->setVisible(false);
    main->addWidget(translation);
    main->addStretch(1);
    setTabOrder(EName, CBOwner);
    setTabOrder(CBOwner, CBPublic);

    // editTextChanged also fires for setEditText, so an owner set by code updates the check box
    // too. The check box is wired by clicked, which setChecked does not emit. With toggled,
    // cutting PUBLIC to PUBLI would uncheck the box, and CBPublicClick would then wipe the text
    // being typed.
    connect(CBOwner, &QComboBox::editTextChanged, this, [this] { CBOwnerChange(); });
    connect(CBPublic, &QCheckBox::clicked, this, [this] { CBPublicClick(); });
    // In an editable combo box the inner line edit can be the one that takes the focus, so both
    // are watched.
    CBObjectName->installEventFilter(this);
    if (CBObjectName->lineEdit()) CBObjectName->lineEdit()->installEventFilter(this);
    LabelOpen->OnClick = [this] { vcl::RunHandled(this, [this] { LabelOpenClick(); }); };
    LabelQuery->OnClick = [this] { vcl::RunHandled(this, [this] { LabelQueryClick(); }); };
    QObjectNames = new dac::TOraQuery(this);
    QObjectNames->setObjectName(QStringLiteral("QObjectNames"));
    SetUIObjectControl(PanelSynonym);
    FormCreate();
    if (!HasOwner()) UDM::SetMainSessionForAllDS(this);
}

void TFrmEditorSynonym::Register()
{
    UObjectEditors::RegisterEditorClass(igSynonym, [](QWidget* owner, const QString& caption) {
        return new TFrmEditorSynonym(owner, caption);
    });
    // Opens an empty editor for a new synonym and then fills in the given object as its target.
    // The target is set after opening; LoadUsers puts back the text it finds, so a later refill of
    // the lists does not lose it.
    UObjectsOperations::Routes().CreateNewSynonymForObject = [](const QString& Owner, const QString& Name) {
        auto* e = dynamic_cast<TFrmEditorSynonym*>(
            UObjectEditors::OpenObjectEditor(igSynonym, QString(), QString(), QString(), true, false, QString()));
        if (!e) return;
        e->CBObjectOwner->setEditText(Owner);
        e->CBObjectName->setEditText(Name);
    };
}

bool TFrmEditorSynonym::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed: it still goes on to the base class, so the box takes the focus
    // as usual.
    if (event->type() == QEvent::FocusIn && (watched == CBObjectName || watched == CBObjectName->lineEdit()))
        vcl::RunHandled(this, [this] { CBObjectNameEnter(); });
    return TFrmTemplateObjectEditor::eventFilter(watched, event);
}

void TFrmEditorSynonym::LoadUsers()
{
    if (!DM_SPR || DM_SPR->UsersList.isEmpty()) return;
    for (QComboBox* c : {static_cast<QComboBox*>(CBOwner), CBObjectOwner}) {
        // clear() also empties the edit text, so the text is taken first and put back after the
        // refill. Signals are blocked meanwhile, or the passing empty owner would reach
        // CBOwnerChange and uncheck Public.
        const QString text = c->currentText();
        const QSignalBlocker quiet(c);
        c->clear();
        c->addItems(DM_SPR->UsersList);
        c->setEditText(text);
    }
}

void TFrmEditorSynonym::CBOwnerChange()
{
    CBPublic->setChecked(CBOwner->currentText().compare(QLatin1String("PUBLIC"), Qt::CaseInsensitive) == 0);
}

void TFrmEditorSynonym::CBPublicClick()
{
    // Unchecking leaves the owner empty, and GenerateSQL then writes the synonym's name without a
    // schema.
    CBOwner->setEditText(CBPublic->isChecked() ? QStringLiteral("PUBLIC") : QString());
}

void TFrmEditorSynonym::LoadData(bool bFirst)
{
    TFrmTemplateObjectEditor::LoadData(bFirst);
    CBDatabaseLink->clear();
    LoadUsers();
    CBOwner->setEditText(!ObjectOwner.isEmpty() ? ObjectOwner : UEditorControls::DefaultOwner());
    if (DM_SPR) {
        DM_SPR->LoadDBLinksList();
        CBDatabaseLink->addItems(DM_SPR->DBLinksList);
        // Filling an empty combo box can make its first item current. Left there, that link would
        // be appended to the target of a new synonym by GenerateSQL.
        CBDatabaseLink->setEditText(QString());
    }
    if (bNewObject) {
        EndLoadData();
        return;
    }
    // Owner and name identify an existing synonym, so they are fixed: with another name, CREATE OR
    // REPLACE would make a second synonym and leave this one as it was. Public is disabled because
    // clicking it rewrites the owner, yet it still shows the right state through CBOwnerChange.
    CBOwner->setEditText(ObjectOwner);
    UEditorControls::SetFixed(CBOwner);
    EName->setText(ObjectName);
    UEditorControls::SetFixed(EName);
    CBPublic->setEnabled(false);
    // USER_SYNONYMS has no owner column, so the user's own synonym is looked up by name alone and
    // the parameters bound must match the statement chosen.
    const bool own = DM && ObjectOwner == DM->User;
    struct TRow {
        bool Found = false;
        QString Owner, Name, Link, Type;
    };
    // Both lambdas hold the record, so it outlives LoadData. The worker writes it and touches no
    // widget; the completion reads it afterwards.
    auto row = std::make_shared<TRow>();
    dac::TOraQuery* q = OraQuery1;
    const QString owner = ObjectOwnerLD, name = ObjectNameLD, link = ObjectDBLink;
    StartBackgroundLoad(
        [q, row, own, owner, name, link] {
            q->Close();
            q->SetSQL(own ? QStringLiteral("select table_owner, table_name, db_link from sys.user_synonyms") + link
                                + QStringLiteral(" where synonym_name = :n")
                          : QStringLiteral("select table_owner, table_name, db_link from sys.all_synonyms") + link
                                + QStringLiteral(" where owner = :o and synonym_name = :n"));
            if (own) UDM::SetQueryParams(q, {QStringLiteral("n")}, {name});
            else UDM::SetQueryParams(q, {QStringLiteral("o"), QStringLiteral("n")}, {owner, name});
            q->Open();
            if (!q->Eof()) {
                // Found tells a missing synonym from one whose link is merely empty.
                row->Found = true;
                row->Owner = q->Fields().Fields(0)->AsString();
                row->Name = q->Fields().Fields(1)->AsString();
                row->Link = q->Fields().Fields(2)->AsString();
            }
            q->Close();
            // A local target's kind, from the dictionary (read here: the window never waits).
            if (row->Found && row->Link.isEmpty()) {
                // Only a target without a link is looked up, as this dictionary does not describe
                // remote objects. No row leaves Type empty, which hides the kind and both links.
                q->SetSQL(QStringLiteral("select object_type from sys.all_objects where owner = :o and object_name = :n"));
                UDM::SetQueryParams(q, {QStringLiteral("o"), QStringLiteral("n")}, {row->Owner, row->Name});
                q->Open();
                if (!q->Eof()) row->Type = q->Fields().Fields(0)->AsString();
                q->Close();
            }
        },
        [this, row] {
            if (!row->Found) {
                // From here the form counts as making a new synonym. The record is still empty, so
                // the target boxes below are blanked.
                bNewObject = true;
                UFunc::ShowInfoMsg(QStringLiteral("Synonym ") + ObjectName + QStringLiteral(" not found in database"));
            }
            CBOwner->setEditText(ObjectOwnerLD);
            CBObjectOwner->setEditText(UFunc::AnsiUpperCaseForObjName(row->Owner));
            CBObjectName->setEditText(UFunc::AnsiUpperCaseForObjName(row->Name));
            CBDatabaseLink->setEditText(row->Link);
            const bool typed = !row->Type.isEmpty();
            LabelObjectType->setText(row->Type);
            LabelObjectTypeLabel->setVisible(typed);
            LabelObjectType->setVisible(typed);
            const TObjectTypeIg kind = typed ? UObjectTypes::GetObjectTypeFromText(row->Type) : igUnknown;
            const auto& check = UObjectsOperations::Routes().CheckMenuItem;
            // The route may be unset, so it is tested before it is called; without it both links
            // stay hidden.
            LabelOpen->setVisible(typed && check && check(QStringLiteral("Open"), kind));
            LabelQuery->setVisible(typed && check && check(QStringLiteral("Query"), kind));
        });
}

// Owner SCOTT, name EMP_S, target HR.EMP and link REMOTE give "create or replace synonym
// SCOTT.EMP_S for HR.EMP@REMOTE". With owner PUBLIC the same boxes give "create or replace public
// synonym EMP_S for HR.EMP@REMOTE".
void TFrmEditorSynonym::GenerateSQL()
{
    TFrmTemplateObjectEditor::GenerateSQL();
    ObjectOwner = UFunc::AnsiUpperCaseForObjNameIgnoreCase(CBOwner->currentText());
    ObjectName = UFunc::AnsiUpperCaseForObjNameIgnoreCase(EName->text());
    InitFullObjectName();
    const QString targetOwner = UFunc::AnsiUpperCaseForObjNameIgnoreCase(CBObjectOwner->currentText());
    const QString targetName = UFunc::AnsiUpperCaseForObjNameIgnoreCase(CBObjectName->currentText());
    const bool isPublic = CBOwner->currentText().compare(QLatin1String("PUBLIC"), Qt::CaseInsensitive) == 0;
    QString name = ObjectName;
    // Oracle accepts no schema before the name of a public synonym. For a private one the <CURRENT
    // USER> placeholder is removed; if nothing remains, the name goes unqualified and the synonym
    // lands in the current schema.
    if (!isPublic) {
        // A private synonym always carries its owner when one is given.
        const QString owner = QString(ObjectOwner).remove(QStringLiteral("<CURRENT USER>")).trimmed();
        if (!owner.isEmpty()) name = owner + QLatin1Char('.') + ObjectName;
    }
    QString target = (targetOwner.isEmpty() ? QString() : targetOwner + QLatin1Char('.')) + targetName;
    // The link is written as typed, without the case handling the other names get.
    if (!CBDatabaseLink->currentText().isEmpty()) target += QLatin1Char('@') + CBDatabaseLink->currentText();
    SMSQLWin->SetText(QStringLiteral("-- Create the synonym\ncreate or replace ") + (isPublic ? QStringLiteral("public ") : QString())
                      + QStringLiteral("synonym ") + name + QStringLiteral("\n  for ") + target + UPreferences::EndDDLChar());
}

void TFrmEditorSynonym::CBObjectNameEnter()
{
    const QString owner = CBObjectOwner->currentText();
    // An empty owner equals the initial LastSelectedUser, so nothing is read until an owner is
    // given.
    if (owner.compare(LastSelectedUser, Qt::CaseInsensitive) == 0) return;
    // The load's worker holds the session meanwhile: this thread does not wait for it (the next
    // entry fills the list).
    if (!bLoadDataComplete) return;
    vcl::SetScreenCursor(vcl::crSQLWait);
    // A destructor restores the cursor, so it also comes back when the query throws.
    struct TRestore {
        ~TRestore() { vcl::SetScreenCursor(vcl::crDefault); }
    } restore;
    QObjectNames->SetSession(EditorSession());
    // The names arrive as one text joined by carriage returns, the same separator the split below
    // uses.
    const QString list = SelectSQLTextFull(DM->TS->GetMinSQL(QStringLiteral("GetObjectsForSynonym")), {QStringLiteral("o")},
                                           {DictionarySpelling(owner)}, QStringLiteral("\r"), QObjectNames);
    QObjectNames->Close();
    QStringList items = list.split(u'\r', Qt::SkipEmptyParts);
    for (QString& item : items) item = UFunc::AnsiUpperCaseForObjName(item);
    // What the user has already typed survives the refill, even when it is not among the new
    // items.
    const QString text = CBObjectName->currentText();
    const QSignalBlocker quiet(CBObjectName);
    CBObjectName->clear();
    CBObjectName->addItems(items);
    CBObjectName->setEditText(text);
    // Recorded last: if the read throws, the owner still counts as not loaded and the next entry
    // tries again.
    LastSelectedUser = owner;
}

void TFrmEditorSynonym::LabelOpenClick()
{
    // The kind comes from the label the load filled, while owner, name and link are what the boxes
    // hold at the click.
    UObjectsOperations::GlobOpenObjectEditor(UObjectTypes::GetObjectTypeFromText(LabelObjectType->text()), CBObjectOwner->currentText(),
                                             CBObjectName->currentText(), QString(), CBDatabaseLink->currentText(), false);
}

void TFrmEditorSynonym::LabelQueryClick()
{
    // The link is the last argument here, but the one before last in GlobOpenObjectEditor.
    UObjectsOperations::QueryObject(UObjectTypes::GetObjectTypeFromText(LabelObjectType->text()), CBObjectOwner->currentText(),
                                    CBObjectName->currentText(), false, QString(), CBDatabaseLink->currentText());
}
