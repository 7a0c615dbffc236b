/*
 * Turns privilege rows into grid cells and turns edited cells back into GRANT and REVOKE
 * statements. PivotObjectPrivileges makes rows that AppendRows can put in a table, Rows reads a
 * table into a plain list, and the two statement functions compare such a list with an earlier
 * one. Both look rows up through RowsByKey, by the upper-case text of field 0. The statements come
 * back as lists, which AppendBlock can add to a script under a header. Nothing is kept between
 * calls, so the caller has to hold the earlier rows.
 */
#include "editors/UPrivilegeGrids.h"

#include <QAction>
#include <QHBoxLayout>
#include <QToolBar>

#include <algorithm>

#include "core/UFunc.h"
#include "core/UObjectsOperations.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/ComCtrls.h"

namespace UPrivilegeGrids {

// The same text has two meanings. In a dictionary row or an admin option field it means that the
// right may be passed on; in an object privilege cell it means granted without that option, and
// kGrantable stands for granted with it.
const QString kYes = QStringLiteral("YES");
const QString kGrantable = QStringLiteral("GRANTABLE");

// Privilege k belongs to cell k + 1 of a row, because cell 0 holds the object.
// PivotObjectPrivileges has its own upper-case list in this same order; a change to one list must
// be made in both, or cells land under the wrong privilege.
const QStringList& ObjectPrivilegeFields()
{
    static const QStringList fields{QStringLiteral("Select"),     QStringLiteral("Insert"), QStringLiteral("Update"), QStringLiteral("Delete"),
                                    QStringLiteral("References"), QStringLiteral("Alter"),  QStringLiteral("Index"),  QStringLiteral("Execute"),
                                    QStringLiteral("Read"),       QStringLiteral("Write")};
    return fields;
}

// Defines the fields only and does not open the table. The sizes are read by the index of the
// field, so there must be at least as many sizes as fields.
db::TMemTableEh* MakeTable(QObject* owner, const char* name, const QStringList& fields, const QList<int>& sizes)
{
    auto* t = new db::TMemTableEh(owner);
    t->setObjectName(QLatin1String(name));
    for (int i = 0; i < fields.size(); ++i) t->CreateField(fields[i], db::ftString, sizes[i]);
    return t;
}

// Hands the tool bar and its two actions back through the reference parameters and connects no
// handlers to them; that is left to the caller.
grid::TDBGridEh* MakePage(vcl::TTabSheet* page, const char* gridName, db::TMemTableEh* table, const char* barName, QToolBar*& bar,
                          QAction*& add, const char* addName, QAction*& del, const char* delName, QWidget* Into)
{
    auto* ds = new db::TDataSource(page);
    ds->SetDataSet(table);
    auto* g = new grid::TDBGridEh(page);
    g->setObjectName(QLatin1String(gridName));
    g->SetDataSource(ds);
    g->SetOptions(g->Options() | grid::dgMultiSelect);
    g->SetOptionsEh(g->OptionsEh() | grid::dghShowRecNo);
    bar = new QToolBar(page);
    bar->setObjectName(QLatin1String(barName));
    bar->setOrientation(Qt::Vertical);
    add = bar->addAction(QStringLiteral("Add"));
    add->setObjectName(QLatin1String(addName));
    add->setToolTip(QStringLiteral("Add"));
    del = bar->addAction(QStringLiteral("Del"));
    del->setObjectName(QLatin1String(delName));
    del->setToolTip(QStringLiteral("Delete"));
    auto* l = new QHBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    // With Into, only Into enters the page's layout. The grid is still created on the page, so the
    // caller has to place it inside Into.
    l->addWidget(Into ? Into : g, 1);
    l->addWidget(bar);
    return g;
}

grid::TColumnEh* AddColumn(grid::TDBGridEh* g, const QString& field, const QString& caption, int width)
{
    grid::TColumnEh* c = g->Columns().Add();
    c->SetFieldName(field);
    c->Title().SetCaption(caption);
    c->SetWidth(width);
    return c;
}

// A closed table gives an empty list. The loop moves the table's own cursor, so the controls are
// detached meanwhile and the caller's current row is not restored.
TRows Rows(db::TMemTableEh* t)
{
    TRows rows;
    if (!t->Active()) return rows;
    t->DisableControls();
    for (t->First(); !t->Eof(); t->Next()) {
        QStringList row;
        for (int i = 0; i < t->Fields().Count(); ++i) row << t->Fields().Fields(i)->AsString();
        rows.push_back(row);
    }
    t->First();
    t->EnableControls();
    return rows;
}

// When two rows have the same key, the later index replaces the earlier one: "scott.emp" in row 0
// and "SCOTT.EMP" in row 3 leave the one entry "SCOTT.EMP" with 3.
QHash<QString, int> RowsByKey(const TRows& rows)
{
    QHash<QString, int> keys;
    keys.reserve(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) keys.insert(rows[size_t(i)].value(0).toUpper(), i);
    return keys;
}

// For example, SELECT on an object with "YES" in the fourth field puts "GRANTABLE" in cell 1, and
// INSERT with "NO" puts "YES" in cell 2 of the same row.
TRows PivotObjectPrivileges(const std::vector<std::array<QString, 4>>& Privileges)
{
    static const QStringList privileges{QStringLiteral("SELECT"),     QStringLiteral("INSERT"),  QStringLiteral("UPDATE"),
                                        QStringLiteral("DELETE"),     QStringLiteral("REFERENCES"), QStringLiteral("ALTER"),
                                        QStringLiteral("INDEX"),      QStringLiteral("EXECUTE"), QStringLiteral("READ"),
                                        QStringLiteral("WRITE")};
    // Maps an object to its index in objects. The indexes hold only while rows are appended, so
    // the sort has to wait until the loop is done.
    QHash<QString, int> objectRows;
    TRows objects;
    for (const auto& r : Privileges) {
        const QString key = UObjectsOperations::GetFullVariantObjName(r[1], r[2], QString());
        auto it = objectRows.find(key);
        if (it == objectRows.end()) {
            it = objectRows.insert(key, int(objects.size()));
            QStringList row{key};
            for (int i = 0; i < privileges.size(); ++i) row << QString();
            objects.push_back(row);
        }
        const int k = privileges.indexOf(r[0]);
        // A privilege that is not in the list has k = -1 and sets no cell, but its object's row
        // has been made by then.
        if (k >= 0) objects[size_t(*it)][k + 1] = r[3] == kYes ? kGrantable : kYes;
    }
    std::stable_sort(objects.begin(), objects.end(), [](const QStringList& a, const QStringList& b) { return a[0] < b[0]; });
    return objects;
}

// Empty texts are stored as null values, not as empty strings.
void AppendRows(db::TMemTableEh* t, const TRows& rows)
{
    for (const QStringList& row : rows) {
        QVariantList values;
        for (const QString& v : row) values << (v.isEmpty() ? QVariant() : QVariant(v));
        t->AppendRecord(values);
    }
}

// Call this before ObjectPrivilegeStatements, which silently drops rows without an object.
// Completely blank rows are passed over; if the third row has a blank name and one ticked cell,
// the result is 3.
int RowWithoutObject(const TRows& rows)
{
    for (int i = 0; i < int(rows.size()); ++i) {
        if (!rows[size_t(i)].value(0).trimmed().isEmpty()) continue;
        for (int k = 1; k < rows[size_t(i)].size(); ++k)
            if (!rows[size_t(i)][k].isEmpty()) return i + 1;
    }
    return 0;
}

// Now is taken by value because it is filtered and sorted here. Going from "GRANTABLE" to "YES"
// gives a revoke and a plain grant, from "YES" to "GRANTABLE" just a grant with the option, and
// from "YES" to empty just a revoke. With Create, Before is ignored and there are no revokes.
QStringList ObjectPrivilegeStatements(TRows Now, const TRows& Before, const QString& Grantee, bool Create, const QString& Ddl)
{
    const QStringList& fields = ObjectPrivilegeFields();
    QStringList lines;
    // Rows without an object carry nothing (refused before when ticked).
    std::erase_if(Now, [](const QStringList& r) { return r.value(0).trimmed().isEmpty(); });
    std::stable_sort(Now.begin(), Now.end(), [](const QStringList& a, const QStringList& b) { return a[0] < b[0]; });
    // nowKeys only tells whether an object is still listed, while beforeKeys gives the row of
    // Before to compare with.
    const QHash<QString, int> nowKeys = RowsByKey(Now), beforeKeys = RowsByKey(Before);
    const auto revoke = [&](const QString& object, int k) {
        // Oracle takes back with it what the grantee passed on.
        lines << QStringLiteral("revoke ") + fields[k].toLower() + QStringLiteral(" on ") + object + QStringLiteral(" from ") + Grantee + Ddl;
    };
    const auto grant = [&](const QString& object, int k, const QString& value) {
        lines << QStringLiteral("grant ") + fields[k].toLower() + QStringLiteral(" on ") + object + QStringLiteral(" to ") + Grantee
                     + (value == kGrantable ? QStringLiteral(" with grant option") : QString()) + Ddl;
    };
    // Objects that have left the grid come first: each privilege they had is revoked before the
    // rows still there are handled.
    if (!Create)
        for (const QStringList& r : Before)
            if (!nowKeys.contains(r[0].toUpper()))
                for (int k = 0; k < fields.size(); ++k)
                    if (!r.value(k + 1).isEmpty()) revoke(r[0], k);
    for (const QStringList& r : Now) {
        const auto found = beforeKeys.constFind(r[0].toUpper());
        if (Create || found == beforeKeys.constEnd()) {
            // A cell missing from a short row reads as empty through value() and counts as not
            // granted.
            for (int k = 0; k < fields.size(); ++k)
                if (!r.value(k + 1).isEmpty()) grant(r[0], k, r[k + 1]);
            continue;
        }
        const QStringList& old = Before[size_t(*found)];
        for (int k = 0; k < fields.size(); ++k) {
            const QString v = r.value(k + 1), was = old.value(k + 1);
            if (v == was) continue;
            if (v.isEmpty()) {
                revoke(r[0], k);
            } else {
                // A grant option is taken back by a revoke and a plain grant: a grant keeps it.
                if (was == kGrantable) revoke(r[0], k);
                grant(r[0], k, v);
            }
        }
    }
    return lines;
}

// Works like ObjectPrivilegeStatements, but with one option field per key. A key whose option goes
// from "YES" to "NO" gives a revoke and a plain grant; from "NO" to "YES" a single grant with
// admin option is enough.
QStringList AdminOptionStatements(TRows Now, const TRows& Before, const QString& Grantee, bool Create, bool QuoteKey, const QString& Ddl)
{
    QStringList lines;
    std::erase_if(Now, [](const QStringList& r) { return r.value(0).trimmed().isEmpty(); });
    const QHash<QString, int> nowKeys = RowsByKey(Now), beforeKeys = RowsByKey(Before);
    // System privileges such as CREATE SESSION are keywords and must go into the statement as they
    // are; only role names pass through GetEngName.
    const auto name = [QuoteKey](const QString& key) { return QuoteKey ? UFunc::GetEngName(key) : key; };
    const auto grant = [&](const QStringList& r) {
        lines << QStringLiteral("grant ") + name(r[0]) + QStringLiteral(" to ") + Grantee
                     + (r.value(1) == kYes ? QStringLiteral(" with admin option") : QString()) + Ddl;
    };
    // Now has lost its blank rows, so an empty key in Before would look removed and give a revoke
    // that names nothing; hence the test for an empty key.
    if (!Create)
        for (const QStringList& r : Before)
            if (!r[0].isEmpty() && !nowKeys.contains(r[0].toUpper()))
                lines << QStringLiteral("revoke ") + name(r[0]) + QStringLiteral(" from ") + Grantee + Ddl;
    for (const QStringList& r : Now) {
        const auto found = beforeKeys.constFind(r[0].toUpper());
        if (Create || found == beforeKeys.constEnd()) {
            grant(r);
            continue;
        }
        const QString was = Before[size_t(*found)].value(1);
        if (r.value(1) == was) continue;
        // A plain grant keeps the admin option: unticking it revokes and grants again.
        if (was == kYes) lines << QStringLiteral("revoke ") + name(r[0]) + QStringLiteral(" from ") + Grantee + Ddl;
        grant(r);
    }
    return lines;
}

// Without lines the script stays as it is, so no header stands above an empty block.
void AppendBlock(QString& Script, const QStringList& Lines, const char* Header)
{
    if (Lines.isEmpty()) return;
    Script += u'\n' + QLatin1String(Header) + u'\n';
    for (const QString& l : Lines) Script += l + u'\n';
}

} // namespace UPrivilegeGrids
