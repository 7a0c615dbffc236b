#pragma once
// The SQL text store: named texts (dictionary queries, scripts, SQL fragments)
// fetched by name, as stored or minimised, and the minimiser itself, a class
// operation that turns an SQL text into one compact line for sending and logging.

#include <QFont>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace TextsStore {

// The comment removal of the minimiser: "--" comments (outside quotes) are cut
// to the end of their line, and a line that holds nothing else is dropped with
// its line break; "/* */" comments outside quotes are removed, a space taking
// the place of one that stood between two non-blank characters, while optimizer
// hints "/*+ ... */" are kept. An unclosed "/*" and the rest of the text stay as
// they are. Line breaks outside quoted text become CR LF, each kept line ends
// with one.
QString DeleteComments(const QString& text);

} // namespace TextsStore

class TTextsStoreItemsEh;

// One named text. Data holds its lines separated by CR LF.
class TTextsStoreItemEh {
public:
    explicit TTextsStoreItemEh(TTextsStoreItemsEh* collection) : FCollection(collection) {}

    const QString& Name() const { return FName; }
    // Raises "TextsStoreItems '<name>' already exist!" when another item of the
    // collection has the name (without regard to case) and keeps the old name;
    // a change of case alone is always allowed.
    void SetName(const QString& name);

    QString Data;

    // Copies the name (through SetName, so the check applies) and the text.
    void Assign(const TTextsStoreItemEh& source);

private:
    TTextsStoreItemsEh* FCollection;
    QString FName;
};

// The items in their stored order; names unique without regard to case.
class TTextsStoreItemsEh {
public:
    TTextsStoreItemsEh() = default;
    TTextsStoreItemsEh(const TTextsStoreItemsEh&) = delete;
    TTextsStoreItemsEh& operator=(const TTextsStoreItemsEh&) = delete;

    // A new empty item at the end.
    TTextsStoreItemEh* Add();
    int Count() const { return int(FItems.size()); }
    TTextsStoreItemEh* Items(int index) const { return FItems.at(size_t(index)).get(); }
    void Delete(int index);
    void Clear() { FItems.clear(); }
    // Replaces the items by copies of source's.
    void Assign(const TTextsStoreItemsEh& source);

    // The first item whose name equals itemName without regard to case; nullptr when none.
    TTextsStoreItemEh* FindTextsStoreItem(const QString& itemName) const;
    // The stored text; raises "TextsStoreItems '<name>' does not exist!" when there is none.
    QString GetText(const QString& itemName) const;

private:
    std::vector<std::unique_ptr<TTextsStoreItemEh>> FItems;
};

class TTextsStoreEh : public QObject {
    Q_OBJECT
public:
    explicit TTextsStoreEh(QObject* owner = nullptr);
    ~TTextsStoreEh() override;

    TTextsStoreItemsEh* TextsCollection() const { return FTextsCollection.get(); }
    // Copies the items of a collection into the owned one.
    void SetTextsCollection(const TTextsStoreItemsEh& value) { FTextsCollection->Assign(value); }

    // Kept for editing the texts; no effect on them.
    QFont Font;

    // The named text, trimmed and minimised; empty when nothing but blanks is
    // stored. Raises as GetText does for an unknown name.
    QString GetMinSQL(const QString& itemName) const;

    // One line of SQL with the same meaning as text: comments removed as
    // DeleteComments does, line breaks outside quotes turned into spaces, spaces
    // outside quotes squeezed (a run becomes one space, and no space is left
    // before "space ! ' ( ) + , - : ; < = > |", after "! ' ( ) + , - ; < = > |",
    // or before ":="), blanks and control characters trimmed at both ends. A
    // blank stays where the characters around it would otherwise read as
    // something else: "- -", two-character operators ("< =", ": ="), two quoted
    // texts, a lone q, n or nq before a quote. Minimising twice changes nothing.
    // Quoted text ('..', q'[..]', "..") and hints are kept exactly, line breaks
    // included; single and double quotes are tracked apart. Never fails; an empty
    // or blank text gives the empty string.
    static QString MinimizeSQL(const QString& text);

private:
    std::unique_ptr<TTextsStoreItemsEh> FTextsCollection;
};
