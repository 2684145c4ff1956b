#pragma once
// The range of a periodic report as the operator gives it (report numbers or dates), the
// test of a daily report against it, and the notes about parts of it held on other cards.
//
// The bounds are kept as values: a date written in the system's short form and read back
// may have lost its century (M/d/yy), so no date goes through text on its way to the test.

#include "archive/fmrecord.h"
#include "common/datetime.h"
#include "common/formatsettings.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace velmor {

class TIDFileReader;
class TDailyReportFormatter;

// How the range of a data set or report is given. Ordinals are the wizard's: never reorder.
enum eRangeType : int { rtFromDate = 0, rtFromNumber = 1 };

struct TReportRange
{
    eRangeType RangeType = rtFromNumber;
    bool Whole = true; // no bounds: every report of the list
    int FromNo = 0, ToNo = 0;
    TDateTime FromDate, ToDate;   // only their date parts count
    QString HeaderFrom, HeaderTo; // for AddHeader: plain digits and "%11d", or "dd-mm-yyyy"

    bool Numbers() const { return RangeType == rtFromNumber; }
    bool IsWhole() const { return Whole; }
    // -1 before the range, 0 inside, 1 after. Raises EConvertError for a report number that
    // is not a number (by numbers only).
    int Compare(const RFMRecord &report) const;
};

// Range by report numbers, both included, with the header texts.
TReportRange NumberRange(int fromNo, int toNo);
// Range by report numbers from the two edit texts. Both empty gives the whole list; any
// other text that is not a whole number is refused with "Wprowadź poprawne dane".
TReportRange MakeNumberRange(const QString &fromText, const QString &toText);
// Range by dates, both days included.
TReportRange MakeDateRange(const QDate &from, const QDate &to);

// The header texts of the range into the formatter (AddHeader).
void AddRangeHeader(TDailyReportFormatter &formatter, const TReportRange &range);
// Gives the formatter the header texts and builds the report of the range.
void BuildPeriodicReport(TDailyReportFormatter &formatter, const TReportRange &range, bool fullData);

// Notes for the parts of the range held on cards other than the selected one (0 is
// "Wszystkie", then the cards by 1-based number). Only when the ID files list more than one
// card; the last card is not checked. Each note is right-aligned to lineLen; dates are shown
// in the given short date form.
QStringList CheckOtherCards(const TIDFileReader &reader, int selectedCard, const TReportRange &range, int lineLen,
                            const TFormatSettings &fs = TFormatSettings::system());

} // namespace velmor
