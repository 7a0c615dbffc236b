#pragma once
// The object browser over a fresh stand-in server, logged on as scott, with the default folder
// table and the browser's preferences at their defaults.

#include "support/DictionaryFixture.h"

#include <QTreeView>

#include "browser/UFrmObjects.h"
#include "core/UDM_Pref.h"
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
        Frm = new TFrmObjects();
        FrmObjects = Frm;
    }

    void TearDown() override
    {
        delete Frm;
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

    TFrmObjects* Frm = nullptr;
};

} // namespace testsupport
