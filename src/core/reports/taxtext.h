#pragma once
// Pure helpers of the fiscal report texts: line layout, tax-rate codes and their printed
// names, the split of a gross amount, and the tax statistics kept in rate-change records.

#include "archive/fmrecord.h"
#include "common/currency.h"

#include <QString>

namespace velmor {

// ---- record texts ----

// A record's 8-bit device text as a string.
QString RecordText(const QByteArray &bytes);
// A record's amount text; zero when it is not one.
Currency RecordMoney(const QByteArray &bytes);
// A record's rate (or amount) text; raises EConvertError when it is not a number.
Currency RecordRate(const QByteArray &bytes);
Currency RecordRate(const QString &text);

// ---- line layout ----

// LineLen "~" characters.
QString FormatUnderline(int lineLen);
// (lineLen - length) div 2 spaces, then the text; never cut.
QString FormatCenterLine(const QString &text, int lineLen);
// Label left, value right on a line of lineLen characters; when both do not fit they are
// joined without a space and nothing is cut. An empty value gives the label alone.
QString FormatValueLine(const QString &label, const QString &value, int lineLen);
QString FormatValueLine(const QString &label, QStringView value, int lineLen);
// Text right-aligned to lineLen ("%*s").
QString FormatRightLine(const QString &text, int lineLen);

// ---- tax-rate codes (compared as numbers) ----

bool IsTaxUnused(const QString &ptu); // empty, 99.99 or 101
bool IsTaxFree(const QString &ptu);   // 98.99 or 100
// The same for a record's 8-bit rate text.
bool IsTaxUnused(const QByteArray &ptu);
bool IsTaxFree(const QByteArray &ptu);
bool IsTaxFlat(const QString &ptu);   // 99.98 (taximeter flat rate)
bool IsTaxZero(const QString &ptu);   // 0
bool IsTaxFree(Currency rate);
bool IsValueEmpty(const QString &text);
// The same for a record's 8-bit text.
bool IsValueEmpty(const QByteArray &text);

// The same rate on both sides; "mix" and texts that are not numbers never match.
bool SameTaxRate(const QString &a, const QString &b);

// Printed rate: "23.00%", "SP.ZW.PTU", "RYCZAŁT" (taximeter type 4) or empty for an unused
// rate. Not printing: unused gives empty, anything else stays.
QString ParseTaxRate(const QString &ptu, bool print, int taxType, bool taxi);
// "SP.OP.A", "SP.ZW.BFV", taximeter "SP.OP.AR-ryczałt" (type 3) or "SP.OP.R" (type 4).
QString ParseTextTaxDesc1(const QString &ptu, const QString &letter, int taxType, bool invoice, bool taxi);
// "PTU A", "" + letter for an exempt rate, taximeter "PTU AR-ryczałt" or "R".
QString ParseTextTaxDesc2(const QString &ptu, const QString &letter, int taxType, bool taxi);
// "Kwota PTU A" for a taxed state, "Kwota PTU A+" for a mixed one, empty for unused/exempt.
QString ParseTextTaxDesc3(TTaxState state, const QString &letter);
// "SP.OP.A", "SP.OP.AFV", taximeter "SP.OP.AR-ryczałt" or "SP.OP.R".
QString ParseTextTaxDesc4(const QString &letter, bool invoice, int taxType, bool taxi);
// "PTU A", taximeter "PTU AR" (type 3) or "R" (type 4).
QString GetPTUShortName(const QString &letter, int taxType, bool taxi);
// Letters whose bit is set (bit 0 is "A"), each with the suffix, separated by ",".
QString BuildLetersList(int mask, const QString &suffix);
// "A".."G".
QString TaxLetter(int index);

// ---- money ----

// Splits the gross amount of one letter into tax and net value, rounded to 0.01 (halves
// away from zero). Exempt rates and the taximeter flat rate (type 4) carry no tax.
void SplitMoney(Currency taxRate, Currency total, Currency &tax, Currency &taxValue, int taxType, bool newTaxCalc,
                bool taxi);

// ---- tax statistics of rate changes ----

// The new statistic text of a letter after a change to ptu: a zero rate counts as exempt;
// after an unused or exempt statistic the new rate, after a different rate "mix".
QString SetTaxStat(const QString &ptu, const QString &statistic);
// The new state of a letter (see the table in taxtext.cpp).
TTaxState SetTaxStat(const QString &ptu, const QString &statistic, TTaxState state);
const char *TaxStateName(TTaxState state);

// ---- misc ----

// A text as integer; raises EConvertError when it is not one.
int StrToIntStrict(const QString &text);
// 0 when not a number.
int StrToIntDef(const QString &text, int defaultValue = 0);

// Groups a report file under its hundreds folder: "0123.txt" -> "0100/0123.txt",
// "0042.txt" -> "0001/0042.txt"; a name not starting with a number other than 0 stays.
QString CreateReportFileName(const QString &name);

} // namespace velmor
