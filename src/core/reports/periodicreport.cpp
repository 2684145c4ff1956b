// The periodic report ("RAPORT FISKALNY OKRESOWY") over a range of daily reports, its
// closing summary per currency segment, and the tax summary of searched receipts.
#include "dailyreportformatter.h"

#include "taxtext.h"

#include "common/codepage.h"
#include "common/datetext.h"
#include "common/errors.h"
#include "common/valuehelpers.h"

#include <QDate>

namespace velmor {

namespace {

// The short date form with every two-digit year widened to four digits: a range text is
// only accepted with its century.
QString fullYearFormat(const QString &format)
{
    // Walks the format in runs of the same character. A quote character toggles literal mode and
    // is copied as is. For example, "dd.MM.yy" becomes "dd.MM.yyyy", while "yyyy", a single "y"
    // and a quoted 'yy' are left unchanged.
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        // Counts how many times the same character repeats from position i.
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run) == c)
            ++run;
        out += (!quoted && c == QLatin1Char('y') && run == 2) ? QStringLiteral("yyyy") : format.mid(i, run);
        i += run;
    }
    return out;
}

TDateTime rangeDate(const QString &text, const QString &format)
{
    // The text is trimmed before parsing, and any text that does not parse raises EConvertError
    // quoting the original text.
    const QDate d = QDate::fromString(text.trimmed(), format);
    if (!d.isValid())
        throw EConvertError(QStringLiteral("'%1' nie jest poprawną datą").arg(text));
    return TDateTime::fromDate(d);
}

QString numberPair(int from, int to)
{
    // Each number is right-aligned in a field of 10. For example, 1 and 25 give nine spaces, "1",
    // eight spaces, "25".
    return QString::asprintf("%10d %10d", from, to);
}

// Goods database changes of a report: a number adds itself, any other non-empty text
// (the devices print "TAK") one; an empty text means no change.
int dbChanges(const QByteArray &text)
{
    // For example, " 3 " counts 3, "TAK" counts 1, and an empty or blank text counts 0.
    const QString t = RecordText(text).trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok ? n : 1;
}

} // namespace

// When both texts are empty, the range comes back with only its type set. A single empty side is
// parsed like any other text.
TReportRange TDailyReportFormatter::TextRange(bool aNumbers, const QString &aFrom, const QString &aTo) const
{
    TReportRange range;
    range.RangeType = aNumbers ? rtFromNumber : rtFromDate;
    if (aFrom.isEmpty() && aTo.isEmpty())
        return range;
    range.Whole = false;
    if (aNumbers) {
        range.FromNo = StrToIntStrict(aFrom);
        range.ToNo = StrToIntStrict(aTo);
    } else {
        // Dates are parsed with the user's short date format, widened so that the year must have
        // four digits.
        const QString format = fullYearFormat(FormatSettings.ShortDateFormat);
        range.FromDate = rangeDate(aFrom, format);
        range.ToDate = rangeDate(aTo, format);
    }
    return range;
}

int TDailyReportFormatter::CompareRecord(const RFMRecord &report, bool aNumbers, const QString &aFrom,
                                         const QString &aTo) const
{
    // Following its use in PeriodicalReport, the result is negative for a report before the range,
    // 0 for one inside it, and positive for one after it.
    return TextRange(aNumbers, aFrom, aTo).Compare(report);
}

void TDailyReportFormatter::FormatHeader(const QString &aRangeFrom, const QString &aRangeTo, bool aNumbers,
                                         TDateTime aDateFrom, TDateTime aDateTo, int aNrFrom, int aNrTo)
{
    addLeftLine(QStringLiteral("NIP: ") + NIP);
    // Without a report date set, the current time is printed instead.
    addLeftLine(DmyText(ReportDate.isNull() ? TDateTime::now() : ReportDate));
    AddUnderline();
    AddCenterLine(QStringLiteral("RAPORT FISKALNY OKRESOWY"));
    if (aNumbers)
        AddValueLine(QStringLiteral("Podany Zakres nr:"), aRangeFrom + aRangeTo);
    else
        AddValueLine(QStringLiteral("Podany Zakres dat:"), aRangeFrom + QLatin1Char(' ') + aRangeTo);
    AddValueLine(QStringLiteral("Obejmuje daty:"), DmyText(aDateFrom) + QLatin1Char(' ') + DmyText(aDateTo));
    AddValueLine(QStringLiteral("Obejmuje numery:"), numberPair(aNrFrom, aNrTo));
    if (DailyReportVersion >= 2)
        FLinesCount += 4;
    FFirstRates = true;
    FReportWaiting = false;
}

// Copies the rates of a rate-change record into the segment. In the taxi version, a letter whose
// tax type is 3 or higher is treated as flat: its rate also goes to FlatTax, and its state is kept
// in FlatPTUUsed instead of PTUUsed.
void TDailyReportFormatter::takeRates(TSummary &segment, const RFMRecord &rates, bool restart) const
{
    segment.TaxType = rates.TaxType;
    for (int i = 0; i < TaxRateCount; ++i) {
        const QString ptu = RecordText(rates.PTU[i]);
        const bool flat = TaxiVersion && rates.TaxType[i] >= 3;
        segment.PTU[i] = ptu;
        segment.LastReportTax[i] = ptu;
        if (flat)
            segment.FlatTax[i] = ptu;
        segment.PTUStat[i] = RecordText(rates.Status.PTUStat[i]);
        segment.FlatPTUStat[i] = RecordText(rates.Status.FlatPTUStat[i]);
        TTaxState &state = flat ? segment.FlatPTUUsed[i] : segment.PTUUsed[i];
        const QString &stat = flat ? segment.FlatPTUStat[i] : segment.PTUStat[i];
        // With restart the state is rebuilt starting from tsUnused; otherwise SetTaxStat starts
        // from the state the segment already has.
        state = SetTaxStat(ptu, stat, restart ? tsUnused : state);
    }
}

void TDailyReportFormatter::addSegmentReport(TSummary &seg, const RFMRecord &rec)
{
    // Adds one daily report to the segment's running totals.
    const int number = StrToIntStrict(RecordText(rec.ReportNumber));
    // The first report sets both ends of the range. Later reports only push the end forward
    // through qMax, so the begin date and number stay those of the first report in record order.
    if (!seg.HasRange) {
        seg.BeginDate = rec.Date;
        seg.BeginNo = number;
        seg.EndDate = rec.Date;
        seg.EndNo = number;
        seg.HasRange = true;
    } else {
        seg.EndDate = qMax(seg.EndDate, rec.Date);
        seg.EndNo = qMax(seg.EndNo, number);
    }
    auto addFree = [&seg](int i) {
        const QString name = TaxLetter(i) + QLatin1Char(',');
        if (!seg.FreeRatesNames.contains(name))
            seg.FreeRatesNames += name;
    };
    for (int i = 0; i < TaxRateCount; ++i) {
        // A report without its own rates is split at the rates in force.
        QString ptu = RecordText(rec.PTU[i]);
        // An empty rate in the record falls back to the rate the segment last took through
        // takeRates.
        if (IsValueEmpty(ptu))
            ptu = seg.PTU[i];
        const int type = rec.TaxType[i];
        // For an exempt letter, the gross total is added to TotalFree with no tax split. The
        // letter is listed once in FreeRatesNames in the form "A,".
        if (IsTaxFree(ptu)) {
            if (!IsValueEmpty(rec.Total[i])) {
                seg.TotalFree += RecordMoney(rec.Total[i]);
                addFree(i);
            }
            if (!IsValueEmpty(rec.TotalInvoice[i]))
                seg.TotalInvoiceFree += RecordMoney(rec.TotalInvoice[i]);
            continue;
        }
        // Totals of an unused letter are ignored.
        if (IsTaxUnused(ptu))
            continue;
        const Currency rate = RecordRate(ptu);
        if (!IsValueEmpty(rec.Total[i])) {
            Currency tax, value;
            // Tax goes into the Sale fields and net value into the Total fields. Later, "Suma PTU"
            // reads its sums from Sale.
            SplitMoney(rate, RecordMoney(rec.Total[i]), tax, value, type);
            // In the taxi version, type 3 has its own per-letter flat totals, while type 4 and
            // above all go into the common R bucket.
            if (TaxiVersion && type == 3) {
                seg.FlatTotals[i] += value;
                seg.FlatSales[i] += tax;
                seg.FlatTotalsUsed[i] = true;
            } else if (TaxiVersion && type >= 4) {
                seg.FlatRTotal += value;
                seg.FlatRSale += tax;
                seg.FlatTotalsFlatUsed[i] = true;
            } else {
                seg.Total[i] += value;
                seg.Sale[i] += tax;
                seg.TotalsUsed[i] = true;
            }
        }
        if (!IsValueEmpty(rec.TotalInvoice[i])) {
            Currency tax, value;
            // Invoice totals are always split with type 0, whatever the letter's tax type.
            SplitMoney(rate, RecordMoney(rec.TotalInvoice[i]), tax, value, 0);
            seg.TotalInvoice[i] += value;
            seg.InvoiceSale[i] += tax;
        }
    }
    seg.ReceiptCount += StrToIntDef(RecordText(rec.ReceiptCount));
    seg.InvoiceCount += StrToIntDef(RecordText(rec.InvoiceCount));
    seg.CancelledReceiptCount += StrToIntDef(RecordText(rec.CancelledReceiptCount));
    seg.CancelledReceiptTotal += RecordMoney(rec.CancelledReceiptTotal);
    seg.TotalTax += RecordMoney(rec.TotalTax);
    seg.TotalSale += RecordMoney(rec.TotalSale);
    seg.TotalInvoiceTax += RecordMoney(rec.TotalInvoiceTax);
    seg.TotalInvoiceSale += RecordMoney(rec.TotalInvoiceSale);
    seg.Charge += RecordMoney(rec.Charge);
    seg.SaleWithoutTax += RecordMoney(rec.SaleWithoutTax);
    seg.PricingCount += rec.PricingCount;
    seg.CanceledPricingCount += rec.CanceledPricingCount;
    seg.NormalTicketsCount += rec.NormalTicketsCount;
    seg.DiscountTicketsWithRefoundCount += rec.DiscountTicketsWithRefoundCount;
    seg.DiscountTicketsWithoutRefoundCount += rec.DiscountTicketsWithoutRefoundCount;
    seg.ForeginTicketsCount += rec.ForeginTicketsCount;
    seg.DBChangeCount += dbChanges(rec.DBChangeCount);
    // From version 1, the first non-null FirstSale in the segment is kept, and LastSale is
    // overwritten by each later non-null one.
    if (DailyReportVersion >= 1) {
        if (seg.FirstSale.isNull() && !rec.FirstSale.isNull())
            seg.FirstSale = rec.FirstSale;
        if (!rec.LastSale.isNull())
            seg.LastSale = rec.LastSale;
    }
}

void TDailyReportFormatter::PeriodicalReport(bool aNumbers, const QString &aFrom, bool aFullData, const QString &aTo)
{
    // Parsing the texts can raise EConvertError before anything is cleared.
    PeriodicalReport(TextRange(aNumbers, aFrom, aTo), aFullData);
}

void TDailyReportFormatter::PeriodicalReport(const TReportRange &range, bool aFullData)
{
    // 1. A fresh run.
    FLines.clear();
    FBufferedLines.clear();
    FSummaries.clear();
    FUnderlined = FBufferedUnderlined = false;
    TSummary seg;
    seg.CurrencyName = QStringLiteral("PLN");
    FNrFrom = FNrTo = 0;
    FDateFrom = FDateTo = TDateTime();
    FLinesCount = FExtendedLinesCount = 0;
    FReportWaiting = false;

    // 2. Find the run: from after the last report before the range to the last one inside.
    const int count = int(FItems.size());
    auto item = [this](int i) -> const RFMRecord & { return FItems[size_t(i)]->FMRecord; };
    // When no report after the range is found, lastIdx stays at the last item. The run then
    // includes trailing records such as end-of-data and card closings.
    int firstIdx = 0, lastIdx = count - 1, rateIdx = -1;
    int prevDaily = -1, lastRate = -1;
    QString lastCurrency = seg.CurrencyName;
    bool started = false, inside = false;
    for (int i = 0; i < count; ++i) {
        const RFMRecord &rec = item(i);
        // lastRate follows every rate change. Its value when the run starts becomes rateIdx, which
        // can lie after firstIdx when the change comes between the last report before the range
        // and the first report inside it.
        if (rec.RecordType == fmrtPTUChange)
            lastRate = i;
        else if (!started && (rec.RecordType == fmrtCurrencyChange || rec.RecordType == fmrtFirstCurrencySet))
            lastCurrency = RecordText(rec.Currency.Name);
        if (!IsDailyReportType(rec.RecordType))
            continue;
        const int c = range.Compare(rec);
        if (c < 0) {
            prevDaily = i;
            continue;
        }
        if (!started) {
            started = true;
            // The run starts just after the last report before the range. This way, resets and
            // currency and rate changes recorded between that report and the first one inside the
            // range belong to the run.
            firstIdx = prevDaily + 1;
            rateIdx = lastRate;
            seg.CurrencyName = lastCurrency;
        }
        // The first report after the range ends the search. If it is also the first report not
        // before the range, inside stays false and step 5 reports no data. Example: reports 1 to
        // 10 with the range 3 to 5 give a run from just after report 2 up to report 5.
        if (c > 0) {
            lastIdx = prevDaily;
            break;
        }
        const int n = StrToIntStrict(RecordText(rec.ReportNumber));
        // Uses qMax, so a report with a lower number or an earlier date does not shrink the
        // covered span.
        if (!inside) {
            FNrFrom = FNrTo = n;
            FDateFrom = FDateTo = rec.Date;
            inside = true;
        } else {
            FNrTo = qMax(FNrTo, n);
            FDateTo = qMax(FDateTo, rec.Date);
        }
        prevDaily = i;
    }

    // 3. Header.
    FormatHeader(FRangeFrom, FRangeTo, FNuberRange, FDateFrom, FDateTo, FNrFrom, FNrTo);

    // 4. Rates in force at the start of the run.
    if (rateIdx >= 0) {
        // The initial rates are printed, and the segment takes them with its states restarted.
        AddTaxRateBody(item(rateIdx), true);
        takeRates(seg, item(rateIdx), true);
    }

    // 5. Nothing in the range.
    if (!inside) {
        // Replaces everything printed so far, including the header and rates, with this single
        // line, and writes it to the report file when one is set.
        FLines = QStringList{QStringLiteral("Brak danych w zakresie")};
        if (!FReportFileName.isEmpty())
            saveLines(FReportFileName);
        return;
    }

    // 6. The run itself.
    int runNrFrom = 0, runNrTo = 0;
    TDateTime runDateFrom, runDateTo;
    bool runStarted = false, closeFMPrinted = false;
    for (int i = firstIdx; i <= lastIdx && i < count; ++i) {
        const RFMRecord &rec = item(i);
        if (IsDailyReportType(rec.RecordType)) {
            const int c = range.Compare(rec);
            // A report before the range found inside the run discards the buffered lines and the
            // resets counted so far.
            if (c < 0) {
                FBufferedLines.clear();
                FBufferedUnderlined = false;
                seg.ResetCount = 0;
                continue;
            }
            if (c > 0)
                break;
            const int n = StrToIntStrict(RecordText(rec.ReportNumber));
            if (!runStarted) {
                runNrFrom = runNrTo = n;
                runDateFrom = runDateTo = rec.Date;
                runStarted = true;
            } else {
                runNrTo = qMax(runNrTo, n);
                runDateTo = qMax(runDateTo, rec.Date);
            }
            addSegmentReport(seg, rec);
            // When the device is closed and a daily report is the very last record, the close body
            // is printed with it. The flag stops the end-of-data record from printing it a second
            // time.
            if (i == count - 1 && IsClosed && !closeFMPrinted) {
                AddCloseFMBody(rec);
                closeFMPrinted = true;
            }
            AddDailyReportBody(rec, false, {}, seg.CurrencyName);
            ++seg.ReportsCount;
            CopyBufferedLines();
            FlushLastDailyReport();
            continue;
        }
        switch (rec.RecordType) {
        case fmrtPTUChange: {
            // Step 4 already printed the change at rateIdx, and earlier changes are superseded by
            // it.
            if (i <= rateIdx)
                break; // the initial rates and changes before them
            AddTaxRateBody(rec, false);
            // After a currency change, the new segment's first rate change restarts the tax states
            // from tsUnused. Later changes carry the states over.
            takeRates(seg, rec, seg.RestartStates);
            seg.RestartStates = false;
            for (int l = 0; l < TaxRateCount; ++l) {
                const QString ptu = RecordText(rec.PTU[l]);
                if (IsTaxFree(ptu) && !seg.FreeRatesNames.contains(TaxLetter(l) + QLatin1Char(',')))
                    seg.FreeRatesNames += TaxLetter(l) + QLatin1Char(',');
                if (IsTaxFlat(ptu))
                    seg.FlatTotalsFlatUsed[l] = true;
            }
            break;
        }
        case fmrtRAMReset:
        case fmrtRAMReset2013:
            AddResetReportBody(rec);
            ++seg.ResetCount;
            break;
        // A currency change closes the current segment. The next segment inherits the rates and
        // statuses, but its states are rebuilt from tsUnused and all its totals start at zero.
        case fmrtCurrencyChange: {
            TSummary next;
            next.PTU = seg.PTU;
            next.LastReportTax = seg.LastReportTax;
            next.FlatTax = seg.FlatTax;
            next.TaxType = seg.TaxType;
            next.PTUStat = seg.PTUStat;
            next.FlatPTUStat = seg.FlatPTUStat;
            for (int l = 0; l < TaxRateCount; ++l) {
                const bool flat = TaxiVersion && next.TaxType[l] >= 3;
                TTaxState &state = flat ? next.FlatPTUUsed[l] : next.PTUUsed[l];
                state = SetTaxStat(next.PTU[l], flat ? next.FlatPTUStat[l] : next.PTUStat[l], tsUnused);
            }
            // A segment with no reports passes its resets on to the new segment, so they are not
            // counted in both.
            if (seg.ReportsCount == 0) {
                next.ResetCount = seg.ResetCount;
                seg.ResetCount = 0;
            }
            next.CurrencyName = RecordText(rec.Currency.Name);
            next.RestartStates = true;
            FSummaries.push_back(seg);
            seg = next;
            AddCurrencyChangeBody(rec);
            break;
        }
        case fmrtFirstCurrencySet:
            // A first-currency record inside the run renames the current segment instead of
            // opening a new one.
            seg.CurrencyName = RecordText(rec.Currency.Name);
            break;
        case fmrtCloseCard:
            AddCloseCardBody(rec);
            break;
        case fmrtCloseCard2013:
            AddCloseCard2013Body(rec);
            break;
        case fmrtCloseCard2014_:
            AddCloseCard2014Body(rec);
            break;
        case fmrtEndOfData:
            if (!closeFMPrinted) {
                AddCloseFMBody(rec);
                closeFMPrinted = true;
            }
            break;
        default:
            break;
        }
    }

    // 7. Closing summary.
    if (!aFullData) {
        FLines.clear();
        FUnderlined = false;
    }
    // A currency change after the last report opens no segment of its own.
    if (!(seg.ReportsCount == 0 && !FSummaries.empty()))
        FSummaries.push_back(seg);
    AddSummaryReportBody(runNrFrom, runNrTo, runDateFrom, runDateTo);
    // FClearCount is not changed anywhere in this code.
    if (FClearCount > 10) {
        AddCenterLine(QStringLiteral("PRZEKROCZONO LIMIT ZEROWAŃ"));
        AddUnderline();
    }
    addLine(QString(), false);
    // The fiscal number is split after its third character, so "ABC12345678" prints as "ABC
    // 12345678".
    AddCenterLine(FiscalNo.left(3) + QLatin1Char(' ') + FiscalNo.mid(3));

    // 8.
    if (!FReportFileName.isEmpty())
        saveLines(FReportFileName);
}

// Exempt letters join the standard letters of "Należność" but not those of "Suma PTU". stdTotal
// starts from TotalFree and adds net plus tax for each used letter. Example: Total[A] 100.00,
// Sale[A] 23.00 and TotalFree 10.00 give stdTotal 133.00 and stdTax 23.00. FlatRTotal is shown
// only on its own "R" line.
void TDailyReportFormatter::addTaxiSummaryTotals(const TSummary &seg)
{
    const QString comma(QLatin1Char(','));
    QStringList stdLetters, stdTaxLetters, flatLetters;
    Currency stdTotal = seg.TotalFree, stdTax, flatTotal, flatTax;
    for (int i = 0; i < TaxRateCount; ++i) {
        if (seg.TotalsUsed[i]) {
            stdLetters << TaxLetter(i);
            stdTaxLetters << TaxLetter(i);
            stdTotal += seg.Total[i] + seg.Sale[i];
            stdTax += seg.Sale[i];
        } else if (seg.FreeRatesNames.contains(TaxLetter(i) + QLatin1Char(','))) {
            stdLetters << TaxLetter(i);
        }
        if (seg.FlatTotalsUsed[i]) {
            flatLetters << TaxLetter(i) + QLatin1Char('R');
            flatTotal += seg.FlatTotals[i] + seg.FlatSales[i];
            flatTax += seg.FlatSales[i];
        }
    }
    AddValueLine(QStringLiteral("Suma PTU ") + stdTaxLetters.join(comma), stdTax);
    // The flat tax line appears only for more than one flat letter, or for any flat letter under
    // DailyReportVersion 3.
    if (!flatLetters.isEmpty() && (flatLetters.size() > 1 || DailyReportVersion == 3))
        AddValueLine(QStringLiteral("Suma PTU ") + flatLetters.join(comma), flatTax);
    AddUnderline();
    const QString cur = seg.CurrencyName + QLatin1Char(' ');
    const QString due = QStringLiteral("Należność:  ");
    // Separate amounts due are printed only when some flat total is positive. Otherwise a single
    // line is printed, taken from TotalSale instead of the summed parts.
    if (flatTotal > Currency() || seg.FlatRTotal > Currency()) {
        AddValueLine(due + stdLetters.join(comma), cur + MyCurrToStr(stdTotal));
        if (flatTotal > Currency())
            AddValueLine(due + flatLetters.join(comma), cur + MyCurrToStr(flatTotal));
        if (seg.FlatRTotal > Currency())
            AddValueLine(due + QLatin1Char('R'), cur + MyCurrToStr(seg.FlatRTotal));
    } else {
        AddValueLine(due + stdLetters.join(comma), cur + MyCurrToStr(seg.TotalSale));
    }
}

// resets and changes add up across segments by reference. In the taxi version, or from version 2,
// they are printed for each segment and zeroed here. Otherwise they keep adding up for step 3 of
// AddSummaryReportBody.
void TDailyReportFormatter::addSegmentSummary(const TSummary &seg, int &resets, int &changes)
{
    const int version = DailyReportVersion;
    AddValueLine(QStringLiteral("Waluta:"), seg.CurrencyName);
    AddValueLine(QStringLiteral("Zakres dat:"), DmyText(seg.BeginDate) + QLatin1Char(' ') + DmyText(seg.EndDate));
    AddValueLine(QStringLiteral("Zakres nr:"), numberPair(seg.BeginNo, seg.EndNo));
    AddUnderline();

    // Sales.
    auto taxed = [&seg](int i) { return seg.PTUUsed[i] != tsUnused && seg.PTUUsed[i] != tsFree; };
    for (int i = 0; i < TaxRateCount; ++i)
        if (taxed(i)) {
            AddValueLine(ParseTextTaxDesc4(TaxLetter(i), false, seg.TaxType[i], TaxiVersion), seg.Total[i]);
            ++FLinesCount;
        }
    if (TaxiVersion) {
        bool flatR = false;
        for (int i = 0; i < TaxRateCount; ++i) {
            if (seg.FlatTotalsUsed[i])
                AddValueLine(QStringLiteral("SP.OP.") + TaxLetter(i) + QStringLiteral("R-ryczałt"), seg.FlatTotals[i]);
            flatR = flatR || seg.FlatTotalsFlatUsed[i];
        }
        if (flatR)
            AddValueLine(QStringLiteral("SP.OP.R"), seg.FlatRTotal);
    }
    // The exempt line is printed also when no letter was exempt (a bare "SP.ZW." with 0.00).
    const QString freeLetters = seg.FreeRatesNames.left(seg.FreeRatesNames.size() - 1);
    AddValueLine(QStringLiteral("SP.ZW.") + freeLetters, seg.TotalFree);
    if (TicketVersion)
        AddValueLine(QStringLiteral("SP.NIE PODLEGAJĄCA PTU"), seg.SaleWithoutTax);

    // Invoice sales.
    bool invoices = AddInvoice;
    // When SkipInvoiceIfEmpty is set, the invoice block appears only if some letter's invoice net
    // is non-zero.
    if (invoices && SkipInvoiceIfEmpty)
        invoices = std::any_of(seg.TotalInvoice.begin(), seg.TotalInvoice.end(), [](Currency c) { return !c.isZero(); });
    if (invoices) {
        for (int i = 0; i < TaxRateCount; ++i)
            if (taxed(i))
                AddValueLine(QStringLiteral("SP.OP.") + TaxLetter(i) + QStringLiteral("FV"), seg.TotalInvoice[i]);
        AddValueLine(QStringLiteral("SP.ZW.") + freeLetters + QStringLiteral("FV"), seg.TotalInvoiceFree);
    }

    // Tax.
    for (int i = 0; i < TaxRateCount; ++i) {
        const QString label = ParseTextTaxDesc3(seg.PTUUsed[i], TaxLetter(i));
        // ParseTextTaxDesc3 returns an empty label for a letter whose tax line is left out.
        if (!label.isEmpty())
            AddValueLine(label, seg.Sale[i]);
    }
    if (TaxiVersion) {
        for (int i = 0; i < TaxRateCount; ++i) {
            const QString label = ParseTextTaxDesc3(seg.FlatPTUUsed[i], TaxLetter(i) + QLatin1Char('R'));
            if (seg.FlatTotalsUsed[i] && !label.isEmpty())
                AddValueLine(label, seg.FlatSales[i]);
        }
    }
    if (invoices) {
        for (int i = 0; i < TaxRateCount; ++i) {
            const QString label = ParseTextTaxDesc3(seg.PTUUsed[i], TaxLetter(i) + QStringLiteral("FV"));
            if (!label.isEmpty())
                AddValueLine(label, seg.InvoiceSale[i]);
        }
    }

    // Totals.
    if (TaxiVersion) {
        addTaxiSummaryTotals(seg);
    } else {
        // Outside the taxi version, the tax and amount due include invoice sales.
        AddValueLine(QStringLiteral("Suma PTU:"), seg.TotalTax + seg.TotalInvoiceTax);
        AddUnderline();
        AddValueLine(QStringLiteral("Należność:"),
                     seg.CurrencyName + QLatin1Char(' ') + MyCurrToStr(seg.TotalSale + seg.TotalInvoiceSale));
    }
    AddUnderline();
    AddValueLine(QStringLiteral("Ilość paragonów:"), QString::number(seg.ReceiptCount));
    if (AddInvoice)
        AddValueLine(QStringLiteral("Ilość faktur:"), QString::number(seg.InvoiceCount));

    if (PharmacyVersion) {
        AddUnderline();
        AddValueLine(QStringLiteral("Opłaty razem:"), seg.Charge);
        // From version 2 the pricing count is printed even when it is 0.
        if (seg.PricingCount > 0 || version > 1)
            AddValueLine(QStringLiteral("Ilość wycen:"), QString::number(seg.PricingCount));
        if (seg.CanceledPricingCount > 0)
            AddValueLine(QStringLiteral("Ilość anul. wycen:"), QString::number(seg.CanceledPricingCount));
    }

    resets += seg.ResetCount;
    changes += seg.DBChangeCount;
    if (TaxiVersion || version >= 2) {
        AddUnderline();
        if (resets > 0 || version > 1)
            AddValueLine(QStringLiteral("Ilość zerowań RAM:"), QString::number(resets));
        AddUnderline();
        if (changes > 0 || version > 1)
            AddValueLine(QStringLiteral("Wykonano zmiany w bazie tow.:"), QString::number(changes));
        AddUnderline();
        resets = changes = 0;
    }

    if (seg.CancelledReceiptCount > 0 || version > 1) {
        AddUnderline();
        AddValueLine(QStringLiteral("Wart. anul. paragonów:"), seg.CancelledReceiptTotal);
        AddValueLine(QStringLiteral("Ilość anul. paragonów:"), QString::number(seg.CancelledReceiptCount));
        AddUnderline();
    }

    if (version >= 1) {
        addSaleTimes(seg.FirstSale, seg.LastSale);
        if (version < 2)
            AddValueLine(QStringLiteral("Waluta ewidencyjna:"), seg.CurrencyName);
        AddUnderline();
    }
}

void TDailyReportFormatter::AddSummaryReportBody(int aFromNo, int aToNo, TDateTime aFromDate, TDateTime aToDate)
{
    // 1. Title and the whole range.
    if (LineLen < 22) {
        AddCenterLine(QStringLiteral("ŁĄCZNY RAPORT"));
        AddCenterLine(QStringLiteral("OKRESOWY"));
    } else {
        AddCenterLine(QStringLiteral("ŁĄCZNY RAPORT OKRESOWY"));
    }
    AddUnderline();
    AddValueLine(QStringLiteral("Zakres dat: "), DmyText(aFromDate) + QLatin1Char(' ') + DmyText(aToDate));
    AddValueLine(QStringLiteral("Zakres nr: "), numberPair(aFromNo, aToNo));
    AddUnderline();

    // 2. Segments.
    int resets = 0, changes = 0;
    bool earlierReports = false;
    for (const TSummary &seg : FSummaries) {
        // A segment without reports prints "Brak raportów" only after a segment that had reports.
        // Leading empty segments print nothing, but their counters still add up.
        if (seg.ReportsCount == 0) {
            if (earlierReports) {
                AddValueLine(QStringLiteral("Waluta:"), seg.CurrencyName);
                AddCenterLine(QStringLiteral("Brak raportów"));
                AddUnderline();
            }
            // Resets of a segment without reports still count.
            resets += seg.ResetCount;
            changes += seg.DBChangeCount;
            continue;
        }
        earlierReports = true;
        addSegmentSummary(seg, resets, changes);
    }

    // 3. Older layouts print the counters once for all segments.
    if (!TaxiVersion && DailyReportVersion < 2) {
        if (resets > 0) {
            AddUnderline();
            AddValueLine(QStringLiteral("Ilość zerowań RAM:"), QString::number(resets));
        }
        if (changes > 0) {
            AddUnderline();
            AddValueLine(QStringLiteral("Wykonano zmiany w bazie tow.:"), QString::number(changes));
        }
        AddUnderline();
    }

    // 4. Tickets of the last segment.
    if (TicketVersion && !FSummaries.empty()) {
        const TSummary &last = FSummaries.back();
        const int sum = last.NormalTicketsCount + last.DiscountTicketsWithRefoundCount
            + last.DiscountTicketsWithoutRefoundCount + last.ForeginTicketsCount;
        AddValueLine(QStringLiteral("BILETY"), QString::number(sum));
        AddValueLine(QStringLiteral("  NORMALNE"), QString::number(last.NormalTicketsCount));
        AddValueLine(QStringLiteral("  ULGOWE Z DOPŁATAMI"), QString::number(last.DiscountTicketsWithRefoundCount));
        AddValueLine(QStringLiteral("  ULGOWE BEZ DOPŁAT"), QString::number(last.DiscountTicketsWithoutRefoundCount));
        AddValueLine(QStringLiteral("  ZAGRANICZNE"), QString::number(last.ForeginTicketsCount));
        AddUnderline();
    }
}

// The aTotalTax argument is not used; the tax sum is rebuilt from the per-letter splits. The lines
// replace FLines and remain there after the call. The returned text ends each line with a newline.
QString TDailyReportFormatter::FastTaxReport(Currency aTotalSale, Currency /*aTotalTax*/,
                                             const TPerLetter<Currency> &aTax, const TPerLetter<Currency> &aSale,
                                             int aFirstReceiptNo, TDateTime aFirstReceiptDate, int aLastReceiptNo,
                                             TDateTime aLastReceiptDate)
{
    FLines.clear();
    FUnderlined = false;
    const QString dateTimeFormat = FormatSettings.ShortDateFormat + QLatin1Char(' ') + FormatSettings.LongTimeFormat;
    auto when = [&](TDateTime d) { return d.toQDateTime().toString(dateTimeFormat); };

    AddCenterLine(QStringLiteral("Podsumowanie sprzedaży na podstawie paragonów"));
    addLeftLine(QStringLiteral("Obejmuje zakres numerów"));
    AddValueLine(QStringLiteral("Od: "), QString::number(aFirstReceiptNo));
    AddValueLine(QStringLiteral("Do: "), QString::number(aLastReceiptNo));
    addLeftLine(QStringLiteral("Obejmuje zakres dat"));
    AddValueLine(QStringLiteral("Od: "), when(aFirstReceiptDate));
    AddValueLine(QStringLiteral("Do: "), when(aLastReceiptDate));
    AddUnderline();

    TPerLetter<Currency> values{};
    Currency taxSum;
    for (int i = 0; i < TaxRateCount; ++i) {
        Currency tax;
        // aTax[i] is passed where SplitMoney takes the rate, and aSale[i] where it takes the gross
        // amount.
        SplitMoney(aTax[i], aSale[i], tax, values[size_t(i)], 0);
        AddValueLine(QStringLiteral("Kwota PTU ") + TaxLetter(i), tax);
        taxSum += tax;
    }
    AddUnderline();
    for (int i = 0; i < TaxRateCount; ++i)
        AddValueLine(QStringLiteral("SP.OP.") + TaxLetter(i), values[size_t(i)]);
    AddUnderline();
    AddValueLine(QStringLiteral("Suma PTU:"), taxSum);
    AddValueLine(QStringLiteral("Należność:"), aTotalSale);

    QString text;
    for (const QString &line : std::as_const(FLines))
        text += line + QLatin1Char('\n');
    return text;
}

} // namespace velmor
