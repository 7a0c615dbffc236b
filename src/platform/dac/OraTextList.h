#pragma once
// The elements of a collection of texts (a nested table or VARRAY of VARCHAR2) kept in one buffer:
// the form in which the stand-in hands such a collection over as a host bind's value, in place
// of a QVariantList with a QVariant and a string allocated for each element. Tens of thousands of
// elements then take a few bytes each in a few large blocks, and a reader may take each text
// where it lies (the viewer of a query's rows packs them straight into its records).
//
// Each element reads back as the QVariant it was set from: NULL (an invalid QVariant) or a
// QString, a null QString included. Texts of Latin-1 letters take a byte a letter. A copy shares
// the buffer until either is changed. A QVariant holding one converts to the QVariantList of its
// elements (toList()), so a reader of the list form reads either.

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <memory>

namespace dac {

class TOraTextList {
public:
    // The longest text an element holds (VARCHAR2 in PL/SQL takes 32,767 bytes).
    static constexpr qsizetype kMaxLetters = 0xfffd;

    TOraTextList();

    qsizetype size() const;
    // count NULL elements added after the last.
    void appendNulls(qsizetype count);
    // Element i (0 <= i < size()) set to value: an invalid QVariant (NULL) or a QString of at
    // most kMaxLetters letters. false, nothing changed: another kind of value.
    bool set(qsizetype i, const QVariant& value);
    // Element i set to a text of these letters, as set() with a QString of them (not a null one).
    bool setText(qsizetype i, QStringView letters);
    // Element i as it was set.
    QVariant value(qsizetype i) const;
    QVariantList toList() const;

    // Element i where it lies, valid until the list changes.
    struct TText {
        // Ascii: Latin-1 letters below 128 alone, so the bytes are its UTF-8 as well.
        enum TForm : unsigned char { Null, NullString, Ascii, Latin1, Utf16 };
        TForm Form = Null;
        const char* Data = nullptr;   // Ascii, Latin1: Letters bytes; Utf16: Letters char16_t (aligned)
        qsizetype Letters = 0;
    };
    TText text(qsizetype i) const;

    friend bool operator==(const TOraTextList& a, const TOraTextList& b);
    friend bool operator!=(const TOraTextList& a, const TOraTextList& b) { return !(a == b); }

private:
    struct TData;
    TData& Detach();
    std::shared_ptr<TData> D;   // none while empty
};

// Whether a bind's value carries a collection's elements: a QVariantList, a QStringList or a
// TOraTextList (each reads as a QVariantList with toList()).
bool CarriesElements(const QVariant& value);

} // namespace dac

Q_DECLARE_METATYPE(dac::TOraTextList)
