#include "reportrange.h"

#include "dailyreportformatter.h"
#include "taxtext.h"

#include "archive/idfile.h"
#include "common/errors.h"

namespace velmor {

namespace {

const QString WrongData = QStringLiteral("Wprowadź poprawne dane");

QString dmy(const QDate &d)
{
    return d.toString(QStringLiteral("dd-MM-yyyy"));
}

} // namespace

TReportRange MakeNumberRange(const QString &fromText, const QString &toText)
{
    TReportRange r;
    r.RangeType = rtFromNumber;
    const QString from = fromText.trimmed();
    const QString to = toText.trimmed();
    if (from.isEmpty() && to.isEmpty())
        return r;
    // A half-given range would only fail later in the range test; refuse it here.
    bool okFrom = false, okTo = false;
    r.FromNo = from.toInt(&okFrom);
    r.ToNo = to.toInt(&okTo);
    if (!okFrom || !okTo)
        throw Exception(WrongData);
    r.From = QString::number(r.FromNo);
    r.To = QString::number(r.ToNo);
    r.HeaderFrom = QString::number(r.FromNo);
    r.HeaderTo = QString::asprintf("%11d", r.ToNo);
    return r;
}

TReportRange MakeDateRange(const QDate &from, const QDate &to, const TFormatSettings &fs)
{
    if (!from.isValid() || !to.isValid())
        throw Exception(WrongData);
    TReportRange r;
    r.RangeType = rtFromDate;
    r.FromDate = TDateTime::fromDate(from);
    r.ToDate = TDateTime::fromDate(to);
    r.From = from.toString(fs.ShortDateFormat);
    r.To = to.toString(fs.ShortDateFormat);
    r.HeaderFrom = dmy(from);
    r.HeaderTo = dmy(to);
    return r;
}

void BuildPeriodicReport(TDailyReportFormatter &formatter, const TReportRange &range, bool fullData)
{
    formatter.AddHeader(range.HeaderFrom, range.HeaderTo, range.Numbers());
    formatter.PeriodicalReport(range.Numbers(), range.From, fullData, range.To);
}

QStringList CheckOtherCards(const TIDFileReader &reader, int selectedCard, const TReportRange &range, int lineLen,
                            const TFormatSettings &fs)
{
    QStringList notes;
    // The reader ends with an extra entry for the data after the last card.
    const int cards = reader.Count() - 1;
    if (cards <= 1 || range.IsWhole())
        return notes;
    for (int i = 0; i < cards - 1; ++i) {
        if (i == selectedCard - 1)
            continue;
        const TIDFileRecord *card = reader.GetItem(i);
        if (!card)
            continue;
        QString start, end;
        if (range.Numbers()) {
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
