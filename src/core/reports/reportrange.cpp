/*
 * Builds report ranges from the operator's input and decides whether a daily report falls before,
 * inside or after one. It writes the range header into the formatter and lists the parts of the
 * range that lie on other cards. Number ranges convert the report's number text strictly. Date
 * ranges compare day numbers, so the time of day never matters.
 */
#include "reportrange.h"

#include "dailyreportformatter.h"
#include "taxtext.h"

#include "archive/idfile.h"
#include "common/datetext.h"
#include "common/errors.h"

namespace velmor {

namespace {

const QString WrongData = QStringLiteral("Wprowadź poprawne dane");

} // namespace

int TReportRange::Compare(const RFMRecord &report) const
{
    // A whole range has no bounds, so every report counts as inside.
    if (Whole)
        return 0;
    if (Numbers()) {
        const int n = StrToIntStrict(RecordText(report.ReportNumber));
        // Both bounds are included: with FromNo 5 and ToNo 9, reports 5 and 9 give 0, 4 gives -1
        // and 10 gives 1.
        if (n < FromNo)
            return -1;
        return n > ToNo ? 1 : 0;
    }
    const int day = report.Date.dayNumber();
    if (day < FromDate.dayNumber())
        return -1;
    return day > ToDate.dayNumber() ? 1 : 0;
}

TReportRange NumberRange(int fromNo, int toNo)
{
    TReportRange r;
    r.RangeType = rtFromNumber;
    r.Whole = false;
    r.FromNo = fromNo;
    r.ToNo = toNo;
    r.HeaderFrom = QString::number(fromNo);
    // The upper number is right-aligned in 11 columns, so 42 becomes nine spaces and "42". The
    // lower number stays plain digits.
    r.HeaderTo = QString::asprintf("%11d", toNo);
    return r;
}

TReportRange MakeNumberRange(const QString &fromText, const QString &toText)
{
    const QString from = fromText.trimmed();
    const QString to = toText.trimmed();
    // Two blank fields give a default range, which is Whole.
    if (from.isEmpty() && to.isEmpty())
        return TReportRange();
    // A half-given range would only fail later in the range test; refuse it here.
    bool okFrom = false, okTo = false;
    const int fromNo = from.toInt(&okFrom);
    const int toNo = to.toInt(&okTo);
    // An empty field also fails toInt, so "5" with "" is refused, as are "5.0" and "abc".
    if (!okFrom || !okTo)
        throw Exception(WrongData);
    return NumberRange(fromNo, toNo);
}

TReportRange MakeDateRange(const QDate &from, const QDate &to)
{
    if (!from.isValid() || !to.isValid())
        throw Exception(WrongData);
    TReportRange r;
    r.RangeType = rtFromDate;
    r.Whole = false;
    r.FromDate = TDateTime::fromDate(from);
    r.ToDate = TDateTime::fromDate(to);
    r.HeaderFrom = DmyText(from);
    r.HeaderTo = DmyText(to);
    return r;
}

void AddRangeHeader(TDailyReportFormatter &formatter, const TReportRange &range)
{
    formatter.AddHeader(range.HeaderFrom, range.HeaderTo, range.Numbers());
}

void BuildPeriodicReport(TDailyReportFormatter &formatter, const TReportRange &range, bool fullData)
{
    // The header goes in first so that it comes before the lines of the periodic report.
    AddRangeHeader(formatter, range);
    formatter.PeriodicalReport(range, fullData);
}

QStringList CheckOtherCards(const TIDFileReader &reader, int selectedCard, const TReportRange &range, int lineLen,
                            const TFormatSettings &fs)
{
    QStringList notes;
    // The reader ends with an extra entry for the data after the last card.
    const int cards = reader.Count() - 1;
    // With at most one card, or with a whole range, there is no other card to point to.
    if (cards <= 1 || range.IsWhole())
        return notes;
    for (int i = 0; i < cards - 1; ++i) {
        // selectedCard is 1-based, so index i is card i + 1. A selectedCard of 0 skips no card.
        if (i == selectedCard - 1)
            continue;
        const TIDFileRecord *card = reader.GetItem(i);
        if (!card)
            continue;
        QString start, end;
        if (range.Numbers()) {
            // Only overlapping cards get a note: range 10..20 against card 15..30 gives "od 15 do
            // 20".
            if (range.FromNo > card->LastReportNo || range.ToNo < card->FirstReportNo)
                continue;
            start = QString::number(qMax(range.FromNo, card->FirstReportNo));
            end = QString::number(qMin(range.ToNo, card->LastReportNo));
        } else {
            const QDate from = range.FromDate.date(), to = range.ToDate.date();
            const QDate first = card->FirstReportDate.date(), last = card->LastReportDate.date();
            if (from > last || to < first)
                continue;
            start = qMax(from, first).toString(fs.ShortDateFormat);
            end = qMin(to, last).toString(fs.ShortDateFormat);
        }
        notes << FormatRightLine(QStringLiteral("Uwaga, raporty z zakresu od %1 do %2").arg(start, end), lineLen);
        notes << FormatRightLine(QStringLiteral(" znajdują się na karcie nr %1").arg(i + 1), lineLen);
    }
    return notes;
}

} // namespace velmor
