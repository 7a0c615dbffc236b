#pragma once
// Oracle NUMBER in the server's own form (the bytes of SQLT_VNU after its length byte), turned
// to and from exact decimal text without any locale: every one of its 38-40 digits survives.

#include <QByteArray>
#include <QString>

namespace dac::oci {

// The decimal text of a NUMBER ("-12.5", "0.001"); an exponent form ("1.5E+100") only when the
// plain form would need more than 40 digits. Empty for bytes that are not a NUMBER.
QString OraNumberToText(const unsigned char* bytes, int length);

// The NUMBER bytes of a decimal text (optional sign, digits with '.', optional exponent; blanks
// around). Past 20 base-100 digits (38 to 40 decimal ones) the value is rounded half up, as the
// server does. False for a text
// that is not a number or lies outside NUMBER's range.
bool TextToOraNumber(const QString& text, QByteArray& bytes);

} // namespace dac::oci
