/*
 * Turns a list of fiscal-memory records into report text and writes one file per daily report.
 * Records are loaded with Add, which also counts reset-type records. saveAllItems then walks the
 * list in order: each daily-report record starts a new file and prints any card closures found
 * since the previous daily report, then its own body. Reset bodies are held back in a second line
 * list and appended after the next daily body, before that report's trailer; currency changes wait
 * in a list until that body too. Each line list has its own flag that stops two separators in a
 * row, and FLinesCount feeds the printed item count. While saveInBatch runs, saves are staged in
 * one TAtomicFileBatch reached through FBatch, and files finished before an exception are still
 * committed.
 */
#include "dailyreportformatter.h"

#include "archive/archivelayout.h"
#include "common/atomicfiles.h"
#include "common/datetext.h"

#include "taxtext.h"

#include "common/codepage.h"
#include "common/errors.h"
#include "common/valuehelpers.h"

#include <QDir>
#include <QScopeGuard>

namespace velmor {

namespace {

// A record text that holds hundredths.
Currency hundredths(const QByteArray &bytes)
{
    // Parses the text as an ordinary amount, then divides the raw value by 100 so the text's extra
    // two decimal places are removed.
    const Currency c = RecordMoney(bytes);
    return Currency::fromRaw(c.raw() / 100);
}

// Flat-rate texts of the newest layout: "-1" (or nothing, for records read back from
// files, which do not keep them) means "not present".
bool flatPresent(const QByteArray &text)
{
    // The text is trimmed first, so an empty text, one of only spaces, or " -1 " all count as not
    // present.
    const QByteArray t = text.trimmed();
    return !t.isEmpty() && t != "-1";
}

} // namespace

QByteArray ReportFileBytes(const QStringList &lines)
{
    QByteArray bytes;
    // The reservation counts one byte per UTF-16 unit plus two for CR LF. For example, lines "AB"
    // and "" reserve 4 + 2 = 6 and give the bytes "AB\r\n\r\n".
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 2;
    bytes.reserve(size);
    for (const QString &line : lines) {
        appendCp1250(bytes, line);
        // Every line gets its own CR LF, the last one included, so an empty list gives an empty
        // file.
        bytes += "\r\n";
    }
    return bytes;
}

void SaveReportLines(const QString &fileName, const QStringList &lines)
{
    // A one-file batch, so the file is written whole by commit; a failure raised by commit reaches
    // the caller.
    TAtomicFileBatch batch;
    batch.add(fileName, ReportFileBytes(lines));
    batch.commit();
}

// Number and date formats start as the system's; the options above keep their in-class defaults.
TDailyReportFormatter::TDailyReportFormatter() : FormatSettings(TFormatSettings::system()) {}

// ---- loading ----

void TDailyReportFormatter::Init()
{
    // Clears the loaded records, both line lists, the counters and the separator flags. The
    // options, the header range, FFirstRates, FReportWaiting and FLastCRC are left as they are.
    FItems.clear();
    FLines.clear();
    FBufferedLines.clear();
    FLinesCount = 0;
    FExtendedLinesCount = 0;
    FClearCount = 0;
    FUnderlined = false;
    FBufferedUnderlined = false;
}

void TDailyReportFormatter::AddTaxChange(RFMRecord &report) const
{
    for (int i = 0; i < TaxRateCount; ++i) {
        // Flat letters exist only on a taximeter, as tax type 3 or higher; every other letter uses
        // the normal statistic and state pair.
        const QString ptu = RecordText(report.PTU[i]);
        // Flat letters of a taximeter keep their own pair; the state follows the statistic
        // just computed, as for the normal letters.
        const bool flat = TaxiVersion && report.TaxType[i] >= 3;
        QByteArray &stat = flat ? report.Status.FlatPTUStat[i] : report.Status.PTUStat[i];
        TTaxState &state = flat ? report.Status.FlatPTUUsed[i] : report.Status.PTUUsed[i];
        // The statistic is updated first because the new state is computed from it, together with
        // the rate text and the previous state.
        const QString newStat = SetTaxStat(ptu, RecordText(stat));
        // Stored back as Windows-1250 bytes, the form the record keeps its texts in.
        stat = toCp1250(newStat);
        state = SetTaxStat(ptu, newStat, state);
    }
}

void TDailyReportFormatter::Add(const RFMRecord &report)
{
    // Copies the record and passes the copy on to the move overload.
    Add(RFMRecord(report));
}

void TDailyReportFormatter::Add(RFMRecord &&report)
{
    Add(std::make_unique<TFiscalRecord>(std::move(report)));
}

void TDailyReportFormatter::Add(std::unique_ptr<TFiscalRecord> item)
{
    // FClearCount only grows here; Init is the only place that sets it back to zero.
    if (IsResetType(item->FMRecord.RecordType))
        ++FClearCount;
    FItems.push_back(std::move(item));
}

void TDailyReportFormatter::AddHeader(const QString &rangeFrom, const QString &rangeTo, bool numbers)
{
    FRangeFrom = rangeFrom;
    FRangeTo = rangeTo;
    FNuberRange = numbers;
    // The date and number bounds start at zero for each new header.
    FDateFrom = FDateTo = TDateTime();
    FNrFrom = FNrTo = 0;
}

void TDailyReportFormatter::SaveAll(const QString &dirName, bool fullData)
{
    // saveAllItems builds every daily file path from this folder.
    FDirName = dirName;
    // The periodic report joins the daily files' batch: one sync for the whole folder.
    saveInBatch([&] {
        // The periodic report runs first; saveAllItems then clears FLines, so afterwards Lines()
        // holds only the daily files' text.
        PeriodicalReport(TReportRange(), fullData);
        saveAllItems();
    });
}

void TDailyReportFormatter::saveLines(const QString &fileName) const
{
    // With a batch active, the bytes are built now and staged, so later changes to FLines cannot
    // reach that file; otherwise the file is written at once.
    if (FBatch)
        FBatch->add(fileName, ReportFileBytes(FLines));
    else
        SaveReportLines(fileName, FLines);
}

void TDailyReportFormatter::SaveAllItems()
{
    // Public entry point: the same loop that SaveAll runs, but without the periodic report.
    saveInBatch([this] { saveAllItems(); });
}

void TDailyReportFormatter::saveInBatch(const std::function<void()> &work)
{
    // All daily files of a folder are written as one batch: one sync instead of thousands.
    TAtomicFileBatch batch;
    // FBatch points at a local object. The scope guard clears it on every way out, return or
    // throw, so saveLines never sees it after this call ends.
    FBatch = &batch;
    const auto detach = qScopeGuard([this] { FBatch = nullptr; });
    try {
        work();
    } catch (...) {
        // Files finished before the failure are kept, as when each was saved on its own.
        batch.commit();
        throw;
    }
    batch.commit();
}

void TDailyReportFormatter::saveAllItems()
{
    // Every line list, flag and counter starts fresh. FFirstRates is set so that the first
    // tax-rate body opens with a separator.
    FLines.clear();
    FBufferedLines.clear();
    FUnderlined = FBufferedUnderlined = false;
    FFirstRates = true;
    FLinesCount = FExtendedLinesCount = 0;
    FReportWaiting = false;
    // Currency changes met since the last daily report, printed at the top of the next one.
    std::vector<CurrencyInfo> currencies;
    const QDir dir(FDirName);
    auto fileFor = [&](int number) { return dir.filePath(velmor::ReportFileName(number)); };

    // lastDaily is the index of the previous daily record, and -1 means there is none yet. Card
    // closures are looked for between that index and the current one.
    int lastDaily = -1;
    int reportNumber = 0;
    bool fileOpen = false;
    // The text of the open file as last saved; saving it again unchanged is skipped.
    QStringList savedLines;
    // A file is written again only if its lines differ from what was saved. For example, a report
    // numbered 0 is never saved at once, because savedLines stays empty; closeFile then writes it
    // under ReportFileName(0).
    auto closeFile = [&] {
        if (FLines != savedLines)
            saveLines(fileFor(reportNumber));
        FLines.clear();
        FUnderlined = false;
    };
    bool closeFMWritten = false;
    const int count = int(FItems.size());
    for (int i = 0; i < count; ++i) {
        const RFMRecord &rec = FItems[size_t(i)]->FMRecord;
        if (IsDailyReportType(rec.RecordType)) {
            // The previous daily file is finished before this report starts its own lines.
            if (fileOpen)
                closeFile();
            savedLines.clear();
            // When the device is closed and the last record is a daily report, the
            // end-of-fiscal-mode block goes at the top of that file. The flag stops the
            // end-of-data branch from adding it a second time.
            if (i == count - 1 && IsClosed && !closeFMWritten) {
                AddCloseFMBody(rec);
                closeFMWritten = true;
            }
            reportNumber = StrToIntStrict(RecordText(rec.ReportNumber));
            addLeftLine(QStringLiteral("NIP: ") + NIP);
            addLeftLine(DmyText(rec.Date, false));
            AddUnderline();
            AddCenterLine(QStringLiteral("RAPORT FISKALNY DOBOWY"));
            // Only the title counts toward the item count; the NIP and date lines do not.
            ++FLinesCount;
            AddUnderline();
            // Card-close records lying between the two daily reports print inside this report,
            // ahead of its body. Every other record type in that gap was already handled when the
            // loop reached it, so it is skipped here.
            for (int j = lastDaily + 1; j < i; ++j) {
                const RFMRecord &between = FItems[size_t(j)]->FMRecord;
                switch (between.RecordType) {
                case fmrtCloseCard:
                    AddCloseCardBody(between);
                    break;
                case fmrtCloseCard2013:
                    AddCloseCard2013Body(between);
                    break;
                case fmrtCloseCard2014_:
                    AddCloseCard2014Body(between);
                    break;
                default:
                    break;
                }
            }
            // The order matters: first the body, then the held-back reset lines, then the trailer.
            // This way the item count printed by FlushLastDailyReport includes the reset lines
            // counted in FLinesCount.
            AddDailyReportBody(rec, true, currencies, RecordText(rec.Currency.Name));
            CopyBufferedLines();
            FlushLastDailyReport();
            // Cleared so that each currency change prints in one report only.
            currencies.clear();
            // A nonzero report number gets the footer and is saved straight away. savedLines then
            // lets closeFile skip writing it again.
            if (reportNumber != 0) {
                AddCenterLine(QString());
                AddCenterLine(QString());
                AddCenterLine(FiscalNo);
                saveLines(fileFor(reportNumber));
                savedLines = FLines;
            }
            lastDaily = i;
            fileOpen = true;
        } else if (IsResetType(rec.RecordType)) {
            // Reset bodies go into the held-back list and appear after the next daily report's
            // body.
            AddResetReportBody(rec);
        } else if (rec.RecordType == fmrtCurrencyChange) {
            currencies.push_back({RecordText(rec.Currency.Name), rec.Currency.RecordDate});
        } else if (rec.RecordType == fmrtEndOfData) {
            // The open file is finished before the end-of-fiscal-mode block is added. The block
            // therefore starts a fresh FLines instead of joining that file.
            if (fileOpen) {
                closeFile();
                reportNumber = 0;
            }
            if (!closeFMWritten) {
                AddCloseFMBody(rec);
                closeFMWritten = true;
            }
            fileOpen = false;
        }
    }
}

// ---- line primitives ----

void TDailyReportFormatter::addLine(const QString &line, bool buffered)
{
    // Any real line clears its list's separator flag, so the next AddUnderline into that list is
    // written.
    target(buffered).append(line);
    (buffered ? FBufferedUnderlined : FUnderlined) = false;
}

void TDailyReportFormatter::AddUnderline(bool buffered)
{
    bool &mark = buffered ? FBufferedUnderlined : FUnderlined;
    // A separator directly after another separator in the same list is dropped, so two
    // AddUnderline calls in a row give one line.
    if (mark)
        return;
    target(buffered).append(FormatUnderline(LineLen));
    mark = true;
}

void TDailyReportFormatter::AddCenterLine(const QString &text, bool buffered)
{
    addLine(FormatCenterLine(text, LineLen), buffered);
    // Centered lines and value lines are counted, left lines too, since addLeftLine goes through
    // AddValueLine. Separators are not counted.
    ++FExtendedLinesCount;
}

void TDailyReportFormatter::AddValueLine(const QString &label, Currency amount, bool buffered)
{
    // The amount goes straight into the line: no text of its own.
    Currency::CharBuffer digits;
    // The digits are written into a stack buffer and used straight from it.
    addLine(FormatValueLine(label, amount.toChars(digits), LineLen), buffered);
    ++FExtendedLinesCount;
}

void TDailyReportFormatter::AddValueLine(const QString &label, const QString &text, bool buffered)
{
    addLine(FormatValueLine(label, text, LineLen), buffered);
    ++FExtendedLinesCount;
}

void TDailyReportFormatter::CopyBufferedLines()
{
    // An empty held-back list leaves FUnderlined as it is.
    if (FBufferedLines.isEmpty())
        return;
    // A held-back block that ends with a separator must not be followed by another one.
    FLines += FBufferedLines;
    FUnderlined = FBufferedUnderlined;
    FBufferedLines.clear();
    FBufferedUnderlined = false;
}

// ---- helpers bound to the options ----

void TDailyReportFormatter::SplitMoney(Currency taxRate, Currency total, Currency &tax, Currency &taxValue,
                                       int taxType) const
{
    // Passes on the tax-calculation and taximeter options, so callers need only the amounts.
    velmor::SplitMoney(taxRate, total, tax, taxValue, taxType, NewTaxCalc, TaxiVersion);
}

QString TDailyReportFormatter::ParseTaxRate(const QString &ptu, bool print, int taxType) const
{
    return velmor::ParseTaxRate(ptu, print, taxType, TaxiVersion);
}

// ---- record bodies ----

void TDailyReportFormatter::addTaxRateLines(TTaxStrings &rates, const TTaxInts &taxType)
{
    for (int i = 0; i < TaxRateCount; ++i) {
        const QString ptu = RecordText(rates[i]);
        // A rate with no printable text is cleared in the caller's copy. letterUsable later sees
        // it as empty, so no sale or tax line is printed for that letter.
        const QString shown = ParseTaxRate(ptu, true, taxType[i]);
        if (shown.isEmpty()) {
            rates[i].clear();
            continue;
        }
        AddValueLine(ParseTextTaxDesc2(ptu, TaxLetter(i), taxType[i], TaxiVersion), shown);
        ++FLinesCount;
    }
    AddUnderline();
}

void TDailyReportFormatter::addSaleTimes(TDateTime firstSale, TDateTime lastSale)
{
    // A null date prints as "-".
    auto when = [](TDateTime d) { return d.isNull() ? QStringLiteral("-") : DmyText(d, true); };
    const bool v2 = DailyReportVersion >= 2;
    AddValueLine(v2 ? QStringLiteral("Rozpoczęcie sprzedaży:") : QStringLiteral("Data pierwszej sprzedaży:"),
                 when(firstSale));
    AddValueLine(v2 ? QStringLiteral("Zakończenie sprzedaży:") : QStringLiteral("Data ostatniej sprzedaży:"),
                 when(lastSale));
}

void TDailyReportFormatter::AddDailyReportBody(const RFMRecord &report, bool printTaxRates,
                                               const std::vector<CurrencyInfo> &currencyList,
                                               const QString &currencyName)
{
    // Only the rates change while the report is written (unused ones are dropped).
    const RFMRecord &work = report;
    // A copy, so clearing rates never changes the record.
    TTaxStrings rates = report.PTU;
    const int version = DailyReportVersion;
    // A letter is printed only when its amount is present and its rate is present and not marked
    // unused.
    auto letterUsable = [&](const QByteArray &amount, int i) {
        return !IsValueEmpty(amount) && !IsValueEmpty(rates[i]) && !IsTaxUnused(rates[i]);
    };

    // 1. Tax rates.
    if (printTaxRates) {
        addTaxRateLines(rates, work.TaxType);
    } else {
        // Not printed: an unused rate is dropped, any other kept as it is.
        for (int i = 0; i < TaxRateCount; ++i)
            if (IsTaxUnused(rates[i]))
                rates[i].clear();
    }

    const int reportNo = StrToIntStrict(RecordText(work.ReportNumber));

    // 2. Fiscalisation.
    if (reportNo == 1 && IsFiscal) {
        AddCenterLine(QStringLiteral("FISKALIZACJA"));
        addLeftLine(DmyText(FiscalStartDate.isNull() ? work.Date : FiscalStartDate, true));
        AddUnderline();
        FLinesCount += 2;
    }

    // 3. Currency changes since the previous report.
    for (const CurrencyInfo &c : currencyList) {
        AddCenterLine(QStringLiteral("ZMIANA WALUTY"));
        AddValueLine(DmyText(c.Date, version != 0), QStringLiteral("Waluta: ") + c.Name);
        FLinesCount += 2;
        AddUnderline();
    }

    // 4. Sale times.
    if (version >= 1) {
        addSaleTimes(work.FirstSale, work.LastSale);
        FLinesCount += 2;
        AddUnderline();
    }

    // 5. Report line.
    AddValueLine(DmyText(work.Date, version != 0), QStringLiteral("Nr raportu:  ") + QString::asprintf("%4.4d", reportNo));
    ++FLinesCount;
    AddUnderline();

    // 6. Sales per rate; a taximeter lists normal, flat and exempt letters in turn.
    auto printSale = [&](int i) {
        Currency tax, value;
        // SplitMoney splits the gross total into tax and net value; the sale line shows the net
        // value.
        SplitMoney(RecordRate(rates[i]), RecordMoney(work.Total[i]), tax, value, work.TaxType[i]);
        AddValueLine(ParseTextTaxDesc1(RecordText(rates[i]), TaxLetter(i), work.TaxType[i], false, TaxiVersion), value);
        ++FLinesCount;
    };
    if (TaxiVersion) {
        // On a taximeter, letters print in three passes, whatever their index: normal taxed (type
        // 2 or lower, not exempt), then flat (type 3 or higher), then exempt normal. For example,
        // C (type 1), A (type 3) and B (exempt, type 0) print as C, A, B.
        for (int pass = 1; pass <= 3; ++pass)
            for (int i = 0; i < TaxRateCount; ++i) {
                if (!letterUsable(work.Total[i], i))
                    continue;
                const bool exempt = IsTaxFree(rates[i]);
                const int type = work.TaxType[i];
                const bool admitted = (pass == 1 && type <= 2 && !exempt) || (pass == 2 && type >= 3)
                    || (pass == 3 && type <= 2 && exempt);
                if (admitted)
                    printSale(i);
            }
    } else {
        for (int i = 0; i < TaxRateCount; ++i)
            if (letterUsable(work.Total[i], i))
                printSale(i);
    }

    // 7. Ticket devices.
    if (TicketVersion) {
        AddValueLine(QStringLiteral("SP.NIE PODLEGAJĄCA PTU"), RecordMoney(work.SaleWithoutTax));
        ++FLinesCount;
    }

    // 8. Invoice sales.
    bool invoices = AddInvoice;
    // With SkipInvoiceIfEmpty, both invoice sections are dropped unless some letter has a present,
    // nonzero invoice total. The invoice counter further down still follows AddInvoice alone.
    if (invoices && SkipInvoiceIfEmpty) {
        bool any = false;
        for (int i = 0; i < TaxRateCount; ++i)
            any = any || (!IsValueEmpty(work.TotalInvoice[i]) && !RecordMoney(work.TotalInvoice[i]).isZero());
        invoices = any;
    }
    if (invoices) {
        for (int i = 0; i < TaxRateCount; ++i) {
            if (!letterUsable(work.TotalInvoice[i], i))
                continue;
            Currency tax, value;
            // Invoices are always split with tax type 0.
            SplitMoney(RecordRate(rates[i]), RecordMoney(work.TotalInvoice[i]), tax, value, 0);
            AddValueLine(ParseTextTaxDesc1(RecordText(rates[i]), TaxLetter(i), 0, true, TaxiVersion), value);
            ++FLinesCount;
        }
    }

    // 9. Tax per rate.
    auto printTax = [&](int i) {
        Currency tax, value;
        SplitMoney(RecordRate(rates[i]), RecordMoney(work.Total[i]), tax, value, work.TaxType[i]);
        AddValueLine(QStringLiteral("Kwota ") + GetPTUShortName(TaxLetter(i), work.TaxType[i], TaxiVersion), tax);
        ++FLinesCount;
    };
    auto taxed = [&](int i) { return letterUsable(work.Total[i], i) && !IsTaxFree(rates[i]); };
    if (TaxiVersion) {
        // Pass 1 takes normal letters and pass 2 only type-3 letters, so type-4 letters get no tax
        // line of their own.
        for (int pass = 1; pass <= 2; ++pass)
            for (int i = 0; i < TaxRateCount; ++i)
                if (taxed(i) && ((pass == 1 && work.TaxType[i] <= 2) || (pass == 2 && work.TaxType[i] == 3)))
                    printTax(i);
    } else {
        for (int i = 0; i < TaxRateCount; ++i)
            if (taxed(i))
                printTax(i);
    }

    // 10. Invoice tax.
    if (invoices) {
        for (int i = 0; i < TaxRateCount; ++i) {
            const QString ptu = RecordText(rates[i]);
            // Besides the letterUsable checks, zero-rate letters are skipped here as well, since
            // they carry no invoice tax.
            if (IsValueEmpty(work.TotalInvoice[i]) || IsValueEmpty(ptu) || IsTaxZero(ptu) || IsTaxFree(ptu)
                || IsTaxUnused(ptu))
                continue;
            Currency tax, value;
            SplitMoney(RecordRate(ptu), RecordMoney(work.TotalInvoice[i]), tax, value, 0);
            AddValueLine(QStringLiteral("Kwota PTU ") + TaxLetter(i) + QStringLiteral("FV"), tax);
            ++FLinesCount;
        }
    }

    // 11./12. Totals.
    if (TaxiVersion) {
        Currency stdTotal, flatTotal, stdTax, flatTax;
        QStringList stdLetters, flatLetters, stdTaxLetters, flatTaxLetters;
        int flatCount = 0;
        for (int i = 0; i < TaxRateCount; ++i) {
            if (!letterUsable(work.Total[i], i))
                continue;
            const int type = work.TaxType[i];
            const Currency total = RecordMoney(work.Total[i]);
            if (type <= 2) {
                stdTotal += total;
                stdLetters << TaxLetter(i);
            } else {
                flatTotal += total;
                // A type-3 letter is listed as its letter plus "R"; any other flat type is listed
                // as "R" alone.
                flatLetters << (type == 3 ? TaxLetter(i) + QLatin1Char('R') : QStringLiteral("R"));
            }
            Currency tax, value;
            SplitMoney(RecordRate(rates[i]), total, tax, value, type);
            if (type <= 2 && !IsTaxFree(rates[i])) {
                stdTax += tax;
                stdTaxLetters << TaxLetter(i);
            } else if (type >= 3) {
                flatTax += tax;
                flatTaxLetters << TaxLetter(i) + QLatin1Char('R');
            }
            if (type == 3)
                ++flatCount;
        }
        const QString comma(QLatin1Char(','));
        AddValueLine(QStringLiteral("Suma PTU ") + stdTaxLetters.join(comma), stdTax);
        ++FLinesCount;
        // The flat tax sum line appears only when more than one type-3 letter is present. For
        // example, a single type-3 letter B adds its tax to flatTax, but no line prints it.
        if (flatCount > 1 && !flatTaxLetters.isEmpty()) {
            AddValueLine(QStringLiteral("Suma PTU ") + flatTaxLetters.join(comma), flatTax);
            ++FLinesCount;
        }
        AddUnderline();
        const QString cur = currencyName + QLatin1Char(' ');
        // With a positive flat total, normal and flat sales get separate due lines. Otherwise one
        // line shows the record's TotalSale rather than the sum worked out above.
        if (flatTotal > Currency()) {
            AddValueLine(QStringLiteral("Należność:  ") + stdLetters.join(comma), cur + MyCurrToStr(stdTotal));
            AddValueLine(QStringLiteral("Należność:  ") + flatLetters.join(comma), cur + MyCurrToStr(flatTotal));
            FLinesCount += 2;
        } else {
            AddValueLine(QStringLiteral("Należność:  ") + stdLetters.join(comma),
                         cur + MyCurrToStr(RecordMoney(work.TotalSale)));
            ++FLinesCount;
        }
    } else {
        // Outside taximeters the record's own totals are used, with receipts and invoices added
        // together.
        AddValueLine(QStringLiteral("Suma PTU:"), RecordMoney(work.TotalTax) + RecordMoney(work.TotalInvoiceTax));
        ++FLinesCount;
        AddUnderline();
        AddValueLine(QStringLiteral("Należność:"),
                     currencyName + QLatin1Char(' ') + MyCurrToStr(RecordMoney(work.TotalSale) + RecordMoney(work.TotalInvoiceSale)));
        ++FLinesCount;
    }

    // 13. Cancelled receipts.
    if (StrToIntDef(RecordText(work.CancelledReceiptCount)) > 0 || version > 1) {
        AddUnderline();
        AddValueLine(QStringLiteral("Wart. anul. paragonów:"), RecordMoney(work.CancelledReceiptTotal));
        AddValueLine(QStringLiteral("Ilość anul. paragonów:"), RecordText(work.CancelledReceiptCount));
        FLinesCount += 2;
    }

    // 14. Goods database changes.
    if (!work.DBChangeCount.isEmpty()) {
        AddUnderline();
        // Before version 2 only the fact of a change is noted, not the count.
        if (version < 2)
            addLeftLine(QStringLiteral("Wykonano zmiany w bazie tow."));
        else
            AddValueLine(QStringLiteral("Wykonano zmiany w bazie tow."), RecordText(work.DBChangeCount));
        ++FLinesCount;
    }

    // 15.
    AddUnderline();

    // 16. Resets.
    if (!work.ResetCount.isEmpty() || version > 1) {
        const int resets = StrToIntDef(RecordText(work.ResetCount));
        // From version 2 on the reset count is printed even when it is zero.
        if (resets > 0 || version >= 2) {
            AddValueLine(QStringLiteral("Ilość zerowań RAM:"), QString::number(resets));
            ++FLinesCount;
            AddUnderline();
        }
    }

    // 17. Counters.
    AddValueLine(QStringLiteral("Ilość paragonów:"), RecordText(work.ReceiptCount));
    ++FLinesCount;
    if (AddInvoice) {
        AddValueLine(QStringLiteral("Ilość faktur:"), RecordText(work.InvoiceCount));
        ++FLinesCount;
    }

    // 18. Newer layouts.
    if (version >= 1) {
        AddUnderline();
        // From version 2 on the item count is printed here, with the lines counted so far. For
        // older versions FlushLastDailyReport prints it in the trailer instead.
        if (version >= 2)
            AddValueLine(QStringLiteral("Ilość pozycji:"), QString::number(FLinesCount));
        AddValueLine(QStringLiteral("Waluta ewidencyjna:"), currencyName);
        FLinesCount += 3;
    }

    // 19. Cumulative block.
    if (AddTotals) {
        const QString comma(QLatin1Char(','));
        AddUnderline();
        AddCenterLine(QStringLiteral("NARASTAJĄCO"));
        ++FLinesCount;
        QStringList letters, flatLetters;
        // Every present cumulative tax amount is printed, but letters are collected for the label
        // only on a taximeter; otherwise the label stays "Suma PTU " followed by nothing.
        for (int i = 0; i < TaxRateCount; ++i) {
            if (IsValueEmpty(work.TotalPTU[i]))
                continue;
            AddValueLine(QStringLiteral("Kwota PTU ") + TaxLetter(i), RecordMoney(work.TotalPTU[i]));
            ++FLinesCount;
            if (TaxiVersion)
                letters << TaxLetter(i);
        }
        // Flat cumulative amounts exist only in layout version 3, and their texts are scaled with
        // hundredths.
        if (version == 3) {
            for (int i = 0; i < TaxRateCount; ++i) {
                if (!flatPresent(work.FlatPTU[i]))
                    continue;
                AddValueLine(QStringLiteral("Kwota PTU ") + TaxLetter(i) + QLatin1Char('R'), hundredths(work.FlatPTU[i]));
                ++FLinesCount;
                flatLetters << TaxLetter(i) + QLatin1Char('R');
            }
        }
        if (AddInvoice) {
            for (int i = 0; i < TaxRateCount; ++i) {
                if (IsValueEmpty(work.TotalInvoicePTU[i]))
                    continue;
                AddValueLine(QStringLiteral("Kwota PTU ") + TaxLetter(i) + QStringLiteral("FV"),
                             RecordMoney(work.TotalInvoicePTU[i]));
                ++FLinesCount;
            }
        }
        AddValueLine(QStringLiteral("Suma PTU ") + letters.join(comma),
                     RecordMoney(work.TotalTaxFromBegin) + RecordMoney(work.TotalInvoiceTaxFromBegin));
        ++FLinesCount;
        if (version == 3 && !flatLetters.isEmpty()) {
            AddValueLine(QStringLiteral("Suma PTU ") + flatLetters.join(comma), hundredths(work.FlatPTUTotal));
            ++FLinesCount;
        }
        const QString cur = currencyName + QLatin1Char(' ');
        // Version 3 names the sign letters in the due label; earlier versions use the plain label.
        const QString dueLabel = version == 3 ? QStringLiteral("Należność:  ") + BuildLetersList(work.PTUSign, QString())
                                              : QStringLiteral("Należność:");
        AddValueLine(dueLabel,
                     cur + MyCurrToStr(RecordMoney(work.TotalSaleFromBegin) + RecordMoney(work.TotalInvoiceSaleFromBegin)));
        ++FLinesCount;
        if (version == 3) {
            if (work.FlatPTUSign != 0 && flatPresent(work.FlatRateTotalSale)) {
                AddValueLine(QStringLiteral("Należność:  ") + BuildLetersList(work.FlatPTUSign, QStringLiteral("R")),
                             cur + MyCurrToStr(hundredths(work.FlatRateTotalSale)));
                ++FLinesCount;
            }
            if (flatPresent(work.FlatTotalSale)) {
                AddValueLine(QStringLiteral("Należność:  R"), cur + MyCurrToStr(hundredths(work.FlatTotalSale)));
                ++FLinesCount;
            }
        }
    }

    // 20. Pharmacies.
    if (PharmacyVersion) {
        AddUnderline();
        AddValueLine(QStringLiteral("Opłaty razem:"), RecordMoney(work.Charge));
        ++FLinesCount;
        // The pricing count shows when it is nonzero, or always from version 2 on; the cancelled
        // count shows only when nonzero.
        if (work.PricingCount > 0 || version > 1) {
            AddValueLine(QStringLiteral("Ilość wycen:"), QString::number(work.PricingCount));
            ++FLinesCount;
        }
        if (work.CanceledPricingCount > 0) {
            AddValueLine(QStringLiteral("Ilość anul. wycen:"), QString::number(work.CanceledPricingCount));
            ++FLinesCount;
        }
    }

    // 21. Tickets.
    if (TicketVersion) {
        AddUnderline();
        // The BILETY line shows the sum of the four ticket counters printed below it.
        const int sum = work.NormalTicketsCount + work.DiscountTicketsWithRefoundCount
            + work.DiscountTicketsWithoutRefoundCount + work.ForeginTicketsCount;
        AddValueLine(QStringLiteral("BILETY"), QString::number(sum));
        AddValueLine(QStringLiteral("  NORMALNE"), QString::number(work.NormalTicketsCount));
        AddValueLine(QStringLiteral("  ULGOWE Z DOPŁATAMI"), QString::number(work.DiscountTicketsWithRefoundCount));
        AddValueLine(QStringLiteral("  ULGOWE BEZ DOPŁAT"), QString::number(work.DiscountTicketsWithoutRefoundCount));
        AddValueLine(QStringLiteral("  ZAGRANICZNE"), QString::number(work.ForeginTicketsCount));
        FLinesCount += 5;
    }

    // 22. The trailer is due.
    FLastCRC = RecordText(work.ECopyCRC);
    FReportWaiting = true;
}

void TDailyReportFormatter::FlushLastDailyReport()
{
    // With no body waiting this does nothing, so a second call adds no lines.
    if (!FReportWaiting)
        return;
    if (DailyReportVersion < 2)
        AddValueLine(QStringLiteral("Ilość pozycji:"), QString::number(FLinesCount));
    AddUnderline();
    // Both counters restart for the next report, after the count has been printed.
    FLinesCount = 0;
    FExtendedLinesCount = 0;
    // An empty CRC leaves out both the CRC line and the separator after it.
    if (!FLastCRC.isEmpty()) {
        AddCenterLine(FLastCRC);
        AddUnderline();
    }
    FReportWaiting = false;
}

void TDailyReportFormatter::AddResetReportBody(const RFMRecord &report)
{
    // Every line of a reset is written to the held-back list.
    constexpr bool held = true;
    QString title = QStringLiteral("ZEROWANIE PAMIĘCI RAM");
    const bool r2013 = report.RecordType == fmrtRAMReset2013;
    // Only 2013 records vary the title: by reset type, with " *" for a sale after the reset and "
    // T" for a receipt reset.
    if (r2013) {
        if (report.ResetType == rtECopyMemory)
            title = QStringLiteral("ZEROWANIE PAMIĘCI RAM I PODRĘCZNEJ");
        else if (report.ResetType == rtDBFiscal)
            title = QStringLiteral("ZEROWANIE BAZY TOW.");
        if (report.SaleAfterReset)
            title += QStringLiteral(" *");
        if (report.ResetType == rtReceipt)
            title += QStringLiteral(" T");
    }
    AddCenterLine(title, held);
    AddUnderline(held);
    // The full date form is used when the option asks for it, and always for 2013 records.
    addLeftLine(QStringLiteral("Data: ") + DmyText(report.Date, ResetFullDateFormat || r2013), held);
    addLeftLine(QStringLiteral("Numer: ") + RecordText(report.ResetNumber), held);
    const QString reason = RecordText(report.ResetReason);
    const bool v2 = DailyReportVersion >= 2;
    // The reason may come as the code "1" or "2" or as the word itself. Version 2 adds the letter
    // in brackets, and any other text is printed unchanged.
    if (reason == QLatin1String("1") || reason == QStringLiteral("Wewnętrzne"))
        addLeftLine(v2 ? QStringLiteral("Wewnętrzne (W)") : QStringLiteral("Wewnętrzne"), held);
    else if (reason == QLatin1String("2") || reason == QStringLiteral("Zewnętrzne"))
        addLeftLine(v2 ? QStringLiteral("Zewnętrzne (Z)") : QStringLiteral("Zewnętrzne"), held);
    else
        addLeftLine(reason, held);
    if (!report.ResetDBCount.isEmpty()) {
        addLeftLine(QStringLiteral("Baza Tow. niezerowana"), held);
        ++FLinesCount;
    }
    // Four lines are counted (title, date, number, reason), plus one when the goods-database line
    // is printed.
    FLinesCount += 4;
    AddUnderline(held);
}

void TDailyReportFormatter::AddCloseCardBody(const RFMRecord &report)
{
    AddCenterLine(QStringLiteral("ZAMKNIĘCIE NOŚNIKA"));
    AddValueLine(DmyText(report.Card.CloseDate, true),
                 QStringLiteral("Nr nośnika: ") + QString::number(report.Card.CardNo));
    AddUnderline();
    FLinesCount += 2;
}

void TDailyReportFormatter::addCloseCard2013Lines(const RFMRecord &report)
{
    AddCenterLine(QStringLiteral("ZAMKNIĘCIE NOŚNIKA"));
    const QString d = DmyText(report.Card.CloseDate, true);
    const QString l = QStringLiteral(" Etykieta: ") + RecordText(report.Card.ID) + QLatin1Char('.')
        + QString::asprintf("%4.4d", report.Card.CardNo);
    // When the date and the label do not fit in one line, they are split: the date goes on the
    // left, the label on the right of the next line. For example, with LineLen 40, a 16-character
    // date and a 30-character label make 46, so two lines are used.
    if (d.size() + l.size() > LineLen) {
        addLeftLine(d);
        AddValueLine(QString(), FormatRightLine(l, LineLen));
    } else {
        AddValueLine(d, l);
    }
}

void TDailyReportFormatter::AddCloseCard2013Body(const RFMRecord &report)
{
    addCloseCard2013Lines(report);
    AddCenterLine(RecordText(report.ECopyCRC));
    AddUnderline();
    FLinesCount += 3;
}

void TDailyReportFormatter::AddCloseCard2014Body(const RFMRecord &report)
{
    addCloseCard2013Lines(report);
    AddCenterLine(QStringLiteral("Obejmuje dane z zakresu"));
    const RFMCloseCard &card = report.Card;
    // A null first-printout date means the card holds no printouts, and the printout ranges are
    // replaced by one line saying so.
    if (!card.FirstPrintoutDate.isNull()) {
        AddValueLine(QStringLiteral("Daty wydruków:"), QStringLiteral("Od: ") + DmyText(card.FirstPrintoutDate, true));
        AddValueLine(QString(), FormatRightLine(QStringLiteral("Do: ") + DmyText(card.LastPrintoutDate, true), LineLen));
        AddValueLine(QStringLiteral("Numery wydruków:"),
                     QStringLiteral("Od: ") + QString::asprintf("%10d", card.FirstPrinoutNo));
        AddValueLine(QString(),
                     FormatRightLine(QStringLiteral("Do: ") + QString::asprintf("%10d", card.LastPrinoutNo), LineLen));
        FLinesCount += 4;
    } else {
        AddCenterLine(QStringLiteral("Brak wydruków"));
    }
    AddCenterLine(RecordText(report.ECopyCRC));
    ++FLinesCount;
    AddUnderline();
    FLinesCount += 3;
}

void TDailyReportFormatter::AddCloseFMBody(const RFMRecord &report)
{
    AddCenterLine(QStringLiteral("KONIEC TRYBU FISKALNEGO"));
    // Falls back to the record's own date when FiscalEndDate is null.
    addLeftLine(DmyText(FiscalEndDate.isNull() ? report.Date : FiscalEndDate, true));
    AddUnderline();
}

void TDailyReportFormatter::AddCurrencyChangeBody(const RFMRecord &report)
{
    AddCenterLine(QStringLiteral("ZMIANA WALUTY"));
    AddValueLine(DmyText(report.Currency.RecordDate, DailyReportVersion != 0),
                 QStringLiteral("Waluta: ") + RecordText(report.Currency.Name));
    FLinesCount += 2;
    AddUnderline();
}

void TDailyReportFormatter::AddTaxRateBody(const RFMRecord &report, bool firstRates)
{
    // Only the first rate body since saveAllItems gets a leading separator; the flag is cleared
    // below.
    if (FFirstRates)
        AddUnderline();
    AddValueLine(DmyText(report.Date, DailyReportVersion >= 2),
                 firstRates ? QStringLiteral("POCZ. WAR. ST.") : QStringLiteral("ZMIANA STAWEK PTU"));
    // The date line counts as an item for the initial rates, or from version 2 on.
    if (firstRates || DailyReportVersion >= 2)
        ++FLinesCount;
    AddUnderline();
    FFirstRates = false;
    TTaxStrings rates = report.PTU;
    addTaxRateLines(rates, report.TaxType);
    // addTaxRateLines has already ended with a separator, so this call is skipped by the flag
    // unless no separator is pending.
    AddUnderline();
}

} // namespace velmor
