#include "plsql/UFrmProgramUnitTemplateWizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

#include <memory>

#include "core/UDM.h"
#include "core/UFunc_Files.h"
#include "core/UMainWindow.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "plsql/UFrmProcWindow.h"

namespace {

constexpr int kNameLength = 30;
const QString kMarker = QStringLiteral("[mouse position]");

QLineEdit* NameEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(kNameLength);
    return e;
}

QLineEdit* Edit(QWidget* parent, const char* name, const QString& hint = QString())
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setPlaceholderText(hint);
    return e;
}

QComboBox* Combo(QWidget* parent, const char* name, bool editable, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(editable);
    c->addItems(items);
    c->setCurrentIndex(-1);
    if (editable) c->setEditText(QString());
    return c;
}

QGroupBox* Group(QWidget* parent, const char* name, const QString& caption, QFormLayout*& form)
{
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(QLatin1String(name));
    g->setVisible(false);
    form = new QFormLayout(g);
    return g;
}

// Every occurrence of the placeholder, without regard to case.
void Put(QString& Text, const char* Placeholder, const QString& Value)
{
    Text.replace(QLatin1String(Placeholder), Value, Qt::CaseInsensitive);
}

QString TemplatesDir()
{
    return QDir(UFunc::GetProgramDir()).filePath(QStringLiteral("Templates/Program units"));
}

} // namespace

TFrmProgramUnitTemplateWizard::TFrmProgramUnitTemplateWizard(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmProgramUnitTemplateWizard"));
    setWindowTitle(QStringLiteral("Program Unit Template Wizard"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* main = new QVBoxLayout(this);
    const QString paramsHint = QStringLiteral("ParamName in type, ParamName in type, ...");
    QFormLayout* f = nullptr;

    GBFunction = Group(this, "GBFunction", QStringLiteral("Function"), f);
    EFuncName = NameEdit(GBFunction, "EFuncName");
    EFuncParams = Edit(GBFunction, "EFuncParams", paramsHint);
    CBFuncReturnType = Combo(GBFunction, "CBFuncReturnType", true,
                             {QStringLiteral("varchar2"), QStringLiteral("integer"), QStringLiteral("number"),
                              QStringLiteral("date"), QStringLiteral("boolean"), QStringLiteral("long"),
                              QStringLiteral("long raw"), QStringLiteral("clob"), QStringLiteral("blob"),
                              QStringLiteral("binary_integer"), QStringLiteral("table.column%type"),
                              QStringLiteral("table%rowtype")});
    f->addRow(QStringLiteral("Name"), EFuncName);
    f->addRow(QStringLiteral("Parameters"), EFuncParams);
    f->addRow(QStringLiteral("Return type"), CBFuncReturnType);

    GBProcedure = Group(this, "GBProcedure", QStringLiteral("Procedure"), f);
    EProcName = NameEdit(GBProcedure, "EProcName");
    EProcParams = Edit(GBProcedure, "EProcParams", paramsHint);
    f->addRow(QStringLiteral("Name"), EProcName);
    f->addRow(QStringLiteral("Parameters"), EProcParams);

    GBPackage = Group(this, "GBPackage", QStringLiteral("Package"), f);
    EPackageName = NameEdit(GBPackage, "EPackageName");
    EPackagePurpose = Edit(GBPackage, "EPackagePurpose");
    f->addRow(QStringLiteral("Name"), EPackageName);
    f->addRow(QStringLiteral("Purpose"), EPackagePurpose);

    GBJavaSource = Group(this, "GBJavaSource", QStringLiteral("Java Source"), f);
    EJavaSourceName = NameEdit(GBJavaSource, "EJavaSourceName");
    EJavaSourceClass = Edit(GBJavaSource, "EJavaSourceClass");
    f->addRow(QStringLiteral("Name"), EJavaSourceName);
    f->addRow(QStringLiteral("Class"), EJavaSourceClass);

    GBTrigger = Group(this, "GBTrigger", QStringLiteral("Trigger"), f);
    ETriggerName = NameEdit(GBTrigger, "ETriggerName");
    CBTriggerTableView = Combo(GBTrigger, "CBTriggerTableView", true, {});
    CBTriggerFires = Combo(GBTrigger, "CBTriggerFires", false,
                           {QStringLiteral("before"), QStringLiteral("after"), QStringLiteral("instead of")});
    CBTriggerEvent = Combo(GBTrigger, "CBTriggerEvent", true,
                           {QStringLiteral("insert"), QStringLiteral("update"), QStringLiteral("delete")});
    CBForEachRow = new QCheckBox(QStringLiteral("For each row"), GBTrigger);
    CBForEachRow->setObjectName(QStringLiteral("CBForEachRow"));
    CBForEachRow->setChecked(true);
    f->addRow(QStringLiteral("Name"), ETriggerName);
    f->addRow(QStringLiteral("Table / View"), CBTriggerTableView);
    f->addRow(QStringLiteral("Fires"), CBTriggerFires);
    f->addRow(QStringLiteral("Event"), CBTriggerEvent);
    f->addRow(QString(), CBForEachRow);

    GBType = Group(this, "GBType", QStringLiteral("Type"), f);
    ETypeName = NameEdit(GBType, "ETypeName");
    ETypePurpose = Edit(GBType, "ETypePurpose");
    f->addRow(QStringLiteral("Name"), ETypeName);
    f->addRow(QStringLiteral("Purpose"), ETypePurpose);

    for (QGroupBox* g : {GBFunction, GBProcedure, GBPackage, GBJavaSource, GBTrigger, GBType}) main->addWidget(g);
    // The buttons below the groups; the dialog fits the one group shown.
    PanelButtons = new QWidget(this);
    PanelButtons->setObjectName(QStringLiteral("PanelButtons"));
    auto* buttons = new QHBoxLayout(PanelButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), PanelButtons);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), PanelButtons);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    main->addWidget(PanelButtons);
    main->setSizeConstraint(QLayout::SetFixedSize);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

TFrmProgramUnitTemplateWizard::~TFrmProgramUnitTemplateWizard() = default;

void TFrmProgramUnitTemplateWizard::Prepare()
{
    QGroupBox* group = nullptr;
    switch (FPUType) {
    case igFunction: group = GBFunction; break;
    case igJava_Source: group = GBJavaSource; break;
    case igPackage: group = GBPackage; break;
    case igProcedure: group = GBProcedure; break;
    case igTrigger: group = GBTrigger; break;
    case igType: group = GBType; break;
    default: break;
    }
    if (group) group->setVisible(true);
    if (FPUType != igTrigger || !DM || !DM->MT_CurrentUserObjects->Active()) return;
    // The user's tables; the list's own filter is given back afterwards.
    db::TMemTableEh* t = DM->MT_CurrentUserObjects;
    const QString oldFilter = t->Filter();
    const bool oldFiltered = t->Filtered();
    QStringList tables;
    t->DisableControls();
    try {
        t->SetFilter(QStringLiteral("TYPE='TABLE'"));
        t->SetFiltered(true);
        db::TField* name = t->FieldByName(QStringLiteral("Name"));
        tables.reserve(t->RecordCount());
        for (t->First(); !t->Eof(); t->Next()) tables << name->AsString();
    } catch (...) {
        t->SetFiltered(false);
        t->SetFilter(oldFilter);
        t->SetFiltered(oldFiltered);
        t->EnableControls();
        throw;
    }
    t->SetFiltered(false);
    t->SetFilter(oldFilter);
    t->SetFiltered(oldFiltered);
    t->EnableControls();
    CBTriggerTableView->addItems(tables);
    CBTriggerTableView->setCurrentIndex(-1);
    CBTriggerTableView->setEditText(QString());
}

QLineEdit* TFrmProgramUnitTemplateWizard::NameBox() const
{
    switch (FPUType) {
    case igFunction: return EFuncName;
    case igJava_Source: return EJavaSourceName;
    case igPackage: return EPackageName;
    case igProcedure: return EProcName;
    case igTrigger: return ETriggerName;
    case igType: return ETypeName;
    default: return nullptr;
    }
}

void TFrmProgramUnitTemplateWizard::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    if (QLineEdit* e = NameBox()) e->setFocus();
}

QString TFrmProgramUnitTemplateWizard::FilledText(const QString& Text)
{
    QString name, params, returnType, purpose, cls, fires, event, table;
    const auto parameters = [](const QLineEdit* e) {
        return e->text().trimmed().isEmpty() ? QString() : QLatin1Char('(') + e->text() + QLatin1Char(')');
    };
    switch (FPUType) {
    case igFunction:
        name = EFuncName->text();
        params = parameters(EFuncParams);
        returnType = CBFuncReturnType->currentText();
        break;
    case igProcedure:
        name = EProcName->text();
        params = parameters(EProcParams);
        break;
    case igPackage:
        name = EPackageName->text();
        purpose = EPackagePurpose->text();
        break;
    case igType:
        name = ETypeName->text();
        purpose = ETypePurpose->text();
        break;
    case igJava_Source:
        name = EJavaSourceName->text();
        cls = EJavaSourceClass->text();
        break;
    case igTrigger:
        name = ETriggerName->text();
        fires = CBTriggerFires->currentText();
        event = CBTriggerEvent->currentText();
        table = CBTriggerTableView->currentText();
        break;
    default:
        break;
    }
    QString s = Text;
    if (FPUType == igTrigger)
        Put(s, "[For each row]", CBForEachRow->isChecked() ? QStringLiteral("for each row") : QString());
    Put(s, "[Name]", name);
    Put(s, "[Parameters]", params);
    Put(s, "[Return type]", returnType);
    Put(s, "[Purpose]", purpose);
    Put(s, "[Class]", cls);
    Put(s, "[Fires]", fires);
    Put(s, "[Event]", event);
    Put(s, "[Table or view]", table);
    Put(s, "[Date]", rtl::DateToStr(QDate::currentDate()));
    Put(s, "[Time]", QTime::currentTime().toString(rtl::DelphiToQtDateFormat(rtl::FormatSettings().LongTimeFormat)));
    Put(s, "[OSUSER]", UFunc::GetUserFromWindows());
    FMousePosition = int(s.indexOf(kMarker, 0, Qt::CaseInsensitive)) + 1;
    s.remove(kMarker, Qt::CaseInsensitive);
    return s;
}

void TFrmProgramUnitTemplateWizard::SetVariables(editor::TSyntaxMemo* Memo)
{
    Memo->SetText(FilledText(Memo->Text()));
}

namespace UFrmProgramUnitTemplateWizard {

QString SpecificationTemplate(TObjectTypeIg PUType)
{
    const char* file = nullptr;
    switch (PUType) {
    case igFunction: file = "Function.tpl"; break;
    case igProcedure: file = "Procedure.tpl"; break;
    case igPackage: file = "Package specification.tpl"; break;
    case igType: file = "Type specification.tpl"; break;
    case igTrigger: file = "Trigger.tpl"; break;
    case igJava_Source: file = "Java source.tpl"; break;
    default: return QString();
    }
    return QDir(TemplatesDir()).filePath(QLatin1String(file));
}

QString BodyTemplate(TObjectTypeIg PUType)
{
    if (PUType == igPackage) return QDir(TemplatesDir()).filePath(QStringLiteral("Package body.tpl"));
    if (PUType == igType) return QDir(TemplatesDir()).filePath(QStringLiteral("Type body.tpl"));
    return QString();
}

TFrmProcWindow* ShowPUTemplateWizard(TObjectTypeIg PUType)
{
    // Lives for this call only.
    auto dialog = std::make_unique<TFrmProgramUnitTemplateWizard>();
    TFrmProgramUnitTemplateWizard* d = dialog.get();
    d->FMousePosition = -1;
    d->FPUType = PUType;
    d->Prepare();
    d->adjustSize();
    if (QWidget* main = UMainWindow::Form()) d->move(main->geometry().center() - d->rect().center());
    if (vcl::UI().ExecDialog(d) != vcl::mrOk) return nullptr;

    const QString specFile = SpecificationTemplate(PUType);
    const QString bodyFile = BodyTemplate(PUType);
    auto* w = new TFrmProcWindow(UMainWindow::Form());
    w->FObjectType = PUType;
    w->FObjectTypeStr = UObjectTypes::GetObjectTypeAsTextUpper(PUType);
    w->FObjectName = QStringLiteral("New ") + UObjectTypes::GetObjectTypeAsTextLower(PUType);
    w->bNewObject = true;
    w->InitCaptionInfo();
    w->SetPanelCaption(w->FObjectName, false);
    if (!specFile.isEmpty() && QFileInfo(specFile).isFile()) {
        w->SynMemo1->LoadFromFile(specFile);
        d->SetVariables(w->SynMemo1);
        // The marker's 1-based place names the character the caret stands before.
        if (d->FMousePosition > 0) w->SynMemo1->SetCaretCharPos(d->FMousePosition - 1);
    }
    if (!bodyFile.isEmpty() && QFileInfo(bodyFile).isFile()) {
        w->PageControl1->setTabVisible(1, true);
        w->SynMemo2->LoadFromFile(bodyFile);
        d->SetVariables(w->SynMemo2);
    }
    // Nothing of the user's yet: a template's text asks nothing at the close.
    w->SynMemo1->ResetLineStates();
    w->SynMemo2->ResetLineStates();
    w->FTabNeedSave[0] = w->FTabNeedSave[1] = false;
    w->SetNeedSave(false);
    w->show();
    w->SynMemo1->setFocus();
    return w;
}

} // namespace UFrmProgramUnitTemplateWizard
