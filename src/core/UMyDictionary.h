#pragma once
// A case-insensitive string-to-string map; the first value of a key wins.

#include <QString>
#include <QStringList>

class TMyDictionary {
public:
    TMyDictionary();
    ~TMyDictionary();

    int Count() const { return int(FKeyList.size()); }
    void Clear();
    // Adds the pair unless the key is present already (without regard to case).
    void Add(const QString& KeyName, const QString& AValue);
    // True and the value when the key is present; AValue untouched otherwise.
    bool TryGetValue(const QString& KeyName, QString& AValue) const;

private:
    // Index of the key, or of its sorted place (found false).
    qsizetype Find(const QString& key, bool& found) const;

    QStringList FKeyList;     // sorted without regard to case
    QStringList FValuesList;  // parallel to FKeyList
};
