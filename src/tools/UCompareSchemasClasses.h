#pragma once
// The objects a schema comparison is handed: the queries of both sides, the owners, the named
// SQL texts and the differences table. The comparison step itself carries out nothing yet; the
// window says so plainly.

#include <QMap>
#include <QString>

#include <memory>

namespace db {
class TMemTableEh;
}
namespace dac {
class TOraQuery;
}

struct TCmpObjectsRec {
    // The "1" pair reads the main connection, the "2" pair the connection compared with.
    dac::TOraQuery* DS1 = nullptr;
    dac::TOraQuery* DS2 = nullptr;
    dac::TOraQuery* DS1s = nullptr;
    dac::TOraQuery* DS2s = nullptr;
    QString Owner1;
    QString Owner2;
    const QMap<QString, QString>* ScrCmpStore = nullptr;
    db::TMemTableEh* MT = nullptr;
};

class TCmpObjects {
public:
    explicit TCmpObjects(const TCmpObjectsRec& Rec) : FRec(Rec) {}
    virtual ~TCmpObjects() = default;

protected:
    TCmpObjectsRec FRec;
};

class TCompareExistingObjects : public TCmpObjects {
public:
    using TCmpObjects::TCmpObjects;
    // The object kinds to compare, each in single quotes, separated by commas.
    QString ObjForCompare;
    void Compare() {}
};

class TCompareOracleObjects {
public:
    explicit TCompareOracleObjects(const TCmpObjectsRec& Rec);
    ~TCompareOracleObjects();
    TCompareExistingObjects* ExistingObjects() const { return FExistingObjects.get(); }
    void Compare();

private:
    TCmpObjectsRec FRec;
    std::unique_ptr<TCompareExistingObjects> FExistingObjects;
};
