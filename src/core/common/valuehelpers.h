#pragma once
// Text-to-value helpers shared by every parser of device text: dates and times in the
// devices' fixed layouts, amounts in free text, and the canonical text of an amount.
// Helpers that depend on the system's number format take the settings explicitly; the
// overloads without them use TFormatSettings::system(). The overloads on a QStringView read
// a part of a line without copying it.

#include "common/currency.h"
#include "common/datetime.h"
#include "common/formatsettings.h"
#include "common/version.h"

#include <QString>
#include <QStringView>

namespace velmor {

// ---- dates and times (fixed character positions, 1-based) ----

// DD-MM-YYYY after trimming (any separators); Default when a field or the date is invalid.
TDateTime MyStrToDate(const QString &s, TDateTime defaultValue = TDateTime());
TDateTime MyStrToDate(QStringView s, TDateTime defaultValue = TDateTime());
// DD-MM-YYYY HH:MM, seconds 0; Default on failure.
TDateTime MyStrToDateTime(const QString &s, TDateTime defaultValue = TDateTime());
// As MyStrToDateTime, but 0 (no date) when no field reads as a non-zero number.
TDateTime MyStrToDateTimeDef(const QString &s, TDateTime defaultValue = TDateTime());
// YYYY-MM-DD HH:MM:SS; Default on failure.
TDateTime FullStrToDateTime(const QString &s, TDateTime defaultValue = TDateTime());
TDateTime FullStrToDateTimeDef(const QString &s, TDateTime defaultValue = TDateTime());
// YYYYMMDDHHMM, seconds 0; Default on failure.
TDateTime R5StrToDateTimeDef(const QString &s, TDateTime defaultValue = TDateTime());
// H:MM (hours before the first ":", minutes after it); raises EConvertError("Zły format czasu").
TDateTime MyStrToTime(const QString &s);
TDateTime MyStrToTime(QStringView s);

// ---- amounts ----

// Trimmed; the system format first, then with the first "." (or "," when the system's
// separator is ".") swapped for the decimal separator. Raises EConvertError.
Currency MyStrToCurr(const QString &s, const TFormatSettings &fs);
Currency MyStrToCurr(const QString &s);
// Default for an empty text or any failure.
Currency MyStrToCurrDef(const QString &s, Currency defaultValue, const TFormatSettings &fs);
Currency MyStrToCurrDef(QStringView s, Currency defaultValue, const TFormatSettings &fs);
Currency MyStrToCurrDef(const QString &s, Currency defaultValue = Currency());

// Removes Sep only between digits when followed by exactly three digits and then the end,
// another such separator, Sep, "," or ".": "1 234 567,89" -> "1234567,89"; "12 34" stays.
QString StringWithoutThousandSeparators(const QString &s, QChar sep);

// The last number of the text ("," or "." as its separator, "-" just before it makes it
// negative). removeThousandSeparators first drops space thousands separators.
bool TryGetLastCurr(const QString &s, Currency &value, bool removeThousandSeparators, const TFormatSettings &fs);
bool TryGetLastCurr(QStringView s, Currency &value, bool removeThousandSeparators, const TFormatSettings &fs);
bool TryGetLastCurr(const QString &s, Currency &value, bool removeThousandSeparators = true);
// Raise EConvertError("Currency format exception") on failure.
Currency GetLastCurr(const QString &s, const TFormatSettings &fs);
Currency GetLastCurr(const QString &s);
Currency GetLastCurrDef(const QString &s, Currency defaultValue, const TFormatSettings &fs);
Currency GetLastCurrDef(QStringView s, Currency defaultValue, const TFormatSettings &fs);
Currency GetLastCurrDef(const QString &s, Currency defaultValue = Currency());

// The same for the first number, scanning forward. A number made only of the text's last
// character is not found.
bool TryGetFirstCurr(const QString &s, Currency &value, bool removeThousandSeparators, const TFormatSettings &fs);
bool TryGetFirstCurr(QStringView s, Currency &value, bool removeThousandSeparators, const TFormatSettings &fs);
bool TryGetFirstCurr(const QString &s, Currency &value, bool removeThousandSeparators = true);
Currency GetFirstCurr(const QString &s, const TFormatSettings &fs);
Currency GetFirstCurr(const QString &s);
Currency GetFirstCurrDef(const QString &s, Currency defaultValue, const TFormatSettings &fs);
Currency GetFirstCurrDef(QStringView s, Currency defaultValue, const TFormatSettings &fs);
Currency GetFirstCurrDef(const QString &s, Currency defaultValue = Currency());

// Two decimals, "." separator, no thousands separator: 1234.5 -> "1234.50".
QString MyCurrToStr(Currency value);

// The amount as the system writes it: its decimal separator, no thousands separator, no
// trailing zeros ("12,5", "100", "-0,01").
QString CurrToStr(Currency value, const TFormatSettings &fs);

// False for an empty text, for "mix" and for a text that does not convert.
bool CompareCurrency(const QString &s, Currency value, const TFormatSettings &fs);
bool CompareCurrency(const QString &s, Currency value);

// The digits after the last non-digit of the trimmed text ("Nr: 0042" -> "0042"); empty for
// a text of digits only or one ending in a non-digit.
QString GetLastInt(const QString &s);

// Plain amount conversion with the given decimal separator: optional blanks and sign,
// digits, optional separator and digits (rounded to four decimals). False on anything else.
bool TryStrToCurr(const QString &s, Currency &value, QChar decimalSeparator);
bool TryStrToCurr(QStringView s, Currency &value, QChar decimalSeparator);

} // namespace velmor
