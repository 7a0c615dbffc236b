#pragma once
// Runtime basics: the exception family every failure of the program travels in,
// and the process-wide format settings that value texts are read and written with.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <exception>

namespace rtl {

class Exception : public std::exception {
public:
    explicit Exception(QString message);
    ~Exception() override;

    const QString& Message() const { return FMessage; }
    void SetMessage(const QString& message);
    const char* what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// The silent abort: ends the current action without any message.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

// A database error whose message begins with the Oracle code ("ORA-01017: ...").
class EOraError : public Exception {
public:
    explicit EOraError(const QString& message);
    EOraError(int code, const QString& message);

    // The number of the first "ORA-NNNNN" in the message, or the code given; 0 when none.
    int Code() const { return FCode; }
    int ErrorCode() const { return FCode; }

    // Parses the number after "ORA-" in a text; 0 when the text has none.
    static int ParseCode(const QString& message);

private:
    int FCode;
};

class EConvertError : public Exception { public: using Exception::Exception; };
class EInOutError : public Exception { public: using Exception::Exception; };
class EFileNotFoundException : public EInOutError { public: using EInOutError::EInOutError; };
class EDirectoryNotFoundException : public EInOutError { public: using EInOutError::EInOutError; };
class EPathTooLongException : public EInOutError { public: using EInOutError::EInOutError; };
class EFCreateError : public EInOutError { public: using EInOutError::EInOutError; };
class EFOpenError : public EInOutError { public: using EInOutError::EInOutError; };
class EClipboardException : public Exception { public: using Exception::Exception; };

// A file of one of the program's own forms cannot be read as a whole (cut off,
// nested too deep, a value that cannot be read). Its reader takes nothing of it.
class EDamagedFileError : public Exception {
public:
    // "The file "<name>" is damaged: <reason>."
    EDamagedFileError(const QString& fileName, const QString& reason);
    const QString& FileName() const { return FFileName; }
    const QString& Reason() const { return FReason; }

private:
    QString FFileName;
    QString FReason;
};

[[noreturn]] void Abort();

// Format settings, initialised from the user's regional settings. Dates use
// Delphi-style patterns ("dd.mm.yyyy", "hh:nn:ss").
struct TFormatSettings {
    QChar DecimalSeparator;
    QChar ThousandSeparator;
    QChar DateSeparator;
    QChar TimeSeparator;
    QString ShortDateFormat;
    QString LongTimeFormat;
    QString ShortTimeFormat;

    static TFormatSettings FromSystem();
    static TFormatSettings Invariant();   // "." decimals, "yyyy-mm-dd hh:nn:ss"
};

// The program's global settings. Tests may replace them to simulate other regions.
TFormatSettings& FormatSettings();

// Converts a Delphi date/time pattern to a Qt one ("nn" minutes, "mm" after "h"...).
QString DelphiToQtDateFormat(const QString& delphiPattern);

// Texts of values under the given settings.
QString DateTimeToStr(const QDateTime& value, const TFormatSettings& fs = FormatSettings());
QString DateToStr(const QDate& value, const TFormatSettings& fs = FormatSettings());
QString FloatToStr(double value, const TFormatSettings& fs = FormatSettings());
bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& fs = FormatSettings());
bool TryStrToInt(const QString& text, int& value);
bool TryStrToInt64(const QString& text, qint64& value);
bool TryStrToDateTime(const QString& text, QDateTime& value, const TFormatSettings& fs = FormatSettings());
bool TryStrToDate(const QString& text, QDate& value, const TFormatSettings& fs = FormatSettings());
int StrToInt(const QString& text);          // raises EConvertError
qint64 StrToInt64(const QString& text);     // raises EConvertError

// A key for hashing names that compare without regard to case: two texts get
// the same key exactly when QString::compare(..., Qt::CaseInsensitive) finds
// them equal (simple case folding of every code point).
QString CaseInsensitiveKey(const QString& text);

} // namespace rtl
