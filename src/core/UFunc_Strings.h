#pragma once
// String, value and list routines: padding and choice of texts, searching and
// word scanning, the one-line marker, XML escaping, GUIDs, number, byte and
// duration texts, checks of variant values, string-list chores. Positions are
// 1-based, as in the program's other text routines. Values are parsed with the
// global format settings (rtl::FormatSettings()).

#include <QString>
#include <QStringList>
#include <QVariant>
#include <climits>

class QIODevice;
namespace db {
class TDataSet;
class TMemTableEh;
}

namespace UFunc {

// Choice, padding and emptiness
QString iif(bool Cond, const QString& A, const QString& B);
QString iif(bool Cond, const char* A, const char* B);
int iif(bool Cond, int A, int B);
QVariant iif(bool Cond, const QVariant& A, const QVariant& B);
QString nvl(const QString& S, const QString& Default);
QString StrNull(const QString& S);
bool IsEmptyStr(const QString& S);
// Puts Fill (Width - length) times before (PadLeft) or after S when S is shorter.
QString N_format(const QString& S, int Width, const QString& Fill, bool PadLeft);
QString N_format_spaces(const QString& S, int Width, bool PadLeft);
QString AnsiInitCapsCase(const QString& S);
int SymbolEntersCount(const QString& S, QChar Ch);
// The smallest positive argument, or 0 when none is positive.
int Min1(int A, int B, int C, int D);

// Searching and word scanning
// Start of the last occurrence of Sub ending at or before Start; 0 when none.
int PosToLeft(const QString& Sub, const QString& S, int Start = INT_MAX);
// Position of the Count-th occurrence of Sub after Start; -1 when fewer; Start for Count 0.
int InStr(const QString& Text, const QString& Sub, int Start, int Count);
// First occurrence from Start on; -1 when not found.
int FindText(const QString& Text, const QString& Sub, bool CaseSensitive, bool WholeWord, int Start = 1);
bool ExistWordWithStartText(const QString& Text, const QString& Prefix);
QString GetWordEngAtIg(const QString& Text, int Index);
QString GetVariableAtIg(const QString& Text, int Index);

// Markers, escaping, identifiers
QString CompressStringToOneLine(const QString& S);
QString DecompressStringFromOneLine(const QString& S);
QString ReplaceA_To_DA(const QString& S);
QByteArray ReplaceA_To_DA(const QByteArray& S);   // the same on UTF-8
QString GetXMLValidString(const QString& S);
// Removes menu accelerators; "&&" stays a single "&".
QString CheckDblI(const QString& S);
QString GetNewGUID();
QString GetNewGUID_OnlySymbol();
// Indents a JSON text keeping its key order. An empty Text gives True and leaves
// Result unchanged; a text that is not strict JSON gives False.
bool FormatJson(const QString& Text, QString& Result);

// Numbers, bytes and durations
int GetOnlyNumbers(const QString& S);   // raises EConvertError when too long for an integer
QString AddSpaceToStrNumbers(const QString& S);
QString BytesToStr(qint64 N);
QString SecondsToStr(double Sec);
QString SecondsToStr2(double Sec);
QString GetTimeFromSec(double Sec, int Offset);
QString GetTimeFromMSec(qint64 MSec);

// Values
int VarToInt(const QVariant& V);        // raises EConvertError when not convertible
QVariant VarToVarFloatSelf(const QVariant& V);
bool IsFloat(const QVariant& V);
bool IsDate(const QVariant& V);
bool IsDateTime(const QVariant& V);
bool IsCurr(const QString& S);

// String lists and streams
bool StringInArray(const QString& S, const QStringList& Arr);
bool StringInArrayUpperCase(const QString& S, const QStringList& Arr);
int StringInArrayPos(const QString& S, const QStringList& Arr);
int FindInStringList(const QString& S, const QStringList& List, bool IgnoreQuotes);
void RemoveDuplicatesStringList(QStringList& List);
void TrimRightStringList(QStringList& List);
// Raises EConvertError when an item is no integer.
void GetMinMaxIntValFromStringList(QStringList& List, int& Min, int& Max);
QString StreamToString(QIODevice* Stream);
void StreamToClipboard(QIODevice* Stream);

// Memory tables
// The greatest text length of the field over all records; the dataset ends at its end.
int MaxLenStrFromDS(db::TDataSet* DataSet, const QString& FieldName);
// Appends to Target every record of Source whose integer FieldName value Target
// lacks, copying the values field by position; Source ends on its first record.
void CompareMTAndAdd(db::TDataSet* Source, db::TMemTableEh* Target, const QString& FieldName);

} // namespace UFunc
