#include "core/UMyDictionary.h"

TMyDictionary::TMyDictionary() = default;
TMyDictionary::~TMyDictionary() = default;

void TMyDictionary::Clear()
{
    FKeyList.clear();
    FValuesList.clear();
}

qsizetype TMyDictionary::Find(const QString& key, bool& found) const
{
    qsizetype lo = 0, hi = FKeyList.size() - 1;
    while (lo <= hi) {
        const qsizetype mid = (lo + hi) / 2;
        const int c = QString::compare(FKeyList[mid], key, Qt::CaseInsensitive);
        if (c == 0) {
            found = true;
            return mid;
        }
        if (c < 0) lo = mid + 1;
        else hi = mid - 1;
    }
    found = false;
    return lo;
}

void TMyDictionary::Add(const QString& KeyName, const QString& AValue)
{
    bool found = false;
    const qsizetype i = Find(KeyName, found);
    if (found) return;
    FKeyList.insert(i, KeyName);
    FValuesList.insert(i, AValue);
}

bool TMyDictionary::TryGetValue(const QString& KeyName, QString& AValue) const
{
    bool found = false;
    const qsizetype i = Find(KeyName, found);
    if (found) AValue = FValuesList[i];
    return found;
}
