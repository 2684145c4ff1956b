#pragma once
// The range of a periodic report as the operator gives it (report numbers or dates), turned
// into what the formatter takes, and the notes about parts of it held on other cards.

#include "common/datetime.h"
#include "common/formatsettings.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace velmor {

class TIDFileReader;
class TDailyReportFormatter;

enum eRangeType { rtFromDate = 0, rtFromNumber = 1 };

struct TReportRange
{
    eRangeType RangeType = rtFromNumber;
    // Both empty: the whole list.
    QString From, To;             // for PeriodicalReport: numbers, or dates in the short date form
    QString HeaderFrom, HeaderTo; // for AddHeader: plain digits and "%11d", or "dd-mm-yyyy"
    int FromNo = 0, ToNo = 0;
    TDateTime FromDate, ToDate;

    bool Numbers() const { return RangeType == rtFromNumber; }
    bool IsWhole() const { return From.isEmpty() && To.isEmpty(); }
};

// Range by report numbers from the two edit texts. Both empty gives the whole list; any
// other text that is not a whole number is refused with "Wprowadź poprawne dane".
TReportRange MakeNumberRange(const QString &fromText, const QString &toText);
// Range by dates; the texts for the report are in the given short date form.
TReportRange MakeDateRange(const QDate &from, const QDate &to, const TFormatSettings &fs = TFormatSettings::system());

// Gives the formatter the header texts and builds the report of the range.
void BuildPeriodicReport(TDailyReportFormatter &formatter, const TReportRange &range, bool fullData);

// Notes for the parts of the range held on cards other than the selected one (0 is
// "Wszystkie", then the cards by 1-based number). Only when the ID files list more than one
// card; the last card is not checked. Each note is right-aligned to lineLen.
QStringList CheckOtherCards(const TIDFileReader &reader, int selectedCard, const TReportRange &range, int lineLen,
                            const TFormatSettings &fs = TFormatSettings::system());

} // namespace velmor
