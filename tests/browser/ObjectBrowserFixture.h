#pragma once
// The object browser over a fresh stand-in server, logged on as scott, with the default folder
// table, the browser's preferences at their defaults and a settings folder of its own (the recent
// objects file lies there).

#include "support/DictionaryFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>

#include "browser/UFrmObjects.h"
#include "core/UDM_Pref.h"
#include "core/UFunc_Files.h"
#include "framework/UUseDBAViews.h"
#include "platform/data/MemTableEh.h"

namespace testsupport {

class TObjectBrowserFixture : public TDictionaryFixture {
protected:
    void SetUp() override
    {
        TDictionaryFixture::SetUp();
        DefaultPreferences();
        DM_Pref = new TDM_Pref();
        db::TMemTableEh* d = DM_Pref->MT_Objects2;
        for (d->First(); !d->Eof(); d->Next()) {
            QVariantList row;
            for (const char* f : {"ID", "Name", "OriginalName", "Visible", "Npp", "ImgInd"})
                row << d->FieldByName(QString::fromLatin1(f))->Value();
            AddFolderRow(row);
        }
        QFile portable(QDir(Settings.path()).filePath(QStringLiteral("portable.ini")));
        ASSERT_TRUE(portable.open(QIODevice::WriteOnly));
        portable.close();
        UFunc::SetProgramDir(Settings.path());
        Frm = new TFrmObjects();
        FrmObjects = Frm;
    }

    void TearDown() override
    {
        delete Frm;
        Frm = nullptr;
        FrmObjects = nullptr;
        UFunc::SetProgramDir(QString());
        delete DM_Pref;
        DM_Pref = nullptr;
        DefaultPreferences();
        UseDBAViews.Reset();
        TDictionaryFixture::TearDown();
    }

    static void DefaultPreferences()
    {
        Prefs().Set(Pref::CBShowObjectsCountInTheTree, true);
        Prefs().Set(Pref::CBShowObjectsCountInTheTreeShowZero, false);
        Prefs().Set(Pref::CBAlwaysAddOwner, false);
        Prefs().Set(Pref::CBUseDBAViewsIfAvailable, false);
        Prefs().Set(Pref::CBShowSecondaryTablesInTablesList, false);
        Prefs().Set(Pref::CBShowNestedTablesInTheTablesList, false);
    }

    // ID, Name, OriginalName, Visible, Npp, ImgInd.
    static void AddFolderRow(const QVariantList& row)
    {
        db::TMemTableEh* t = DM_Pref->MT_Objects;
        t->Append();
        int i = 0;
        for (const char* f : {"ID", "Name", "OriginalName", "Visible", "Npp", "ImgInd"})
            t->FieldByName(QString::fromLatin1(f))->SetValue(row.value(i++));
        t->Post();
    }

    TObjNode* Root(const QString& folderName) const
    {
        for (const auto& n : Frm->Model->Root()->Children)
            if (n->Data.FolderName == folderName) return n.get();
        return nullptr;
    }
    void Expand(TObjNode* n) { Frm->Tree()->expand(Frm->Model->Index(n)); }
    void Collapse(TObjNode* n) { Frm->Tree()->collapse(Frm->Model->Index(n)); }
    bool Expanded(TObjNode* n) const { return Frm->Tree()->isExpanded(Frm->Model->Index(n)); }
    static QStringList Captions(const TObjNode* n)
    {
        QStringList out;
        for (const auto& c : n->Children) out << c->Data.Caption;
        return out;
    }
    // The queries the server ran since the last ClearLog.
    QStringList Queries() const
    {
        QStringList out;
        for (const auto& e : Server->Log())
            if (e.Kind == QLatin1String("execute") && e.Text.startsWith(QLatin1String("select"), Qt::CaseInsensitive))
                out << e.Text;
        return out;
    }

    // Makes the demo shop's tables, index and view in scott's schema.
    void RunDemoSchema()
    {
        Run({"create table customers (customer_id number(6) constraint customers_pk primary key, name varchar2(100) not null,"
             " city varchar2(60), created date default sysdate)",
             "create table orders (order_id number(8) constraint orders_pk primary key, customer_id number(6) not null"
             " constraint orders_customers_fk references customers (customer_id), order_date date not null, amount number(10,2),"
             " status varchar2(10) default 'NEW' constraint orders_status_ck check (status in ('NEW', 'SHIPPED', 'PAID')))",
             "create index orders_customer_ix on orders (customer_id)",
             "create or replace view customer_orders as select c.customer_id, c.name, count(o.order_id) as order_count,"
             " sum(o.amount) as total_amount from customers c join orders o on o.customer_id = c.customer_id"
             " group by c.customer_id, c.name"});
    }
    // The child of n with that caption (null when none).
    static TObjNode* Child(const TObjNode* n, const QString& caption)
    {
        for (const auto& c : n->Children)
            if (c->Data.Caption == caption) return c.get();
        return nullptr;
    }

    QTemporaryDir Settings;
    TFrmObjects* Frm = nullptr;
};

} // namespace testsupport
