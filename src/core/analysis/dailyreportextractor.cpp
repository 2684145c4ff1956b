/*
 * Rebuilds the daily report printed at the end of an electronic-copy file into fiscal-memory
 * records, and pulls single facts (unique number, daily hash number, one printout's text) out of
 * the same cached lines. TDailyReportExtractor keeps the lines of the last file read, as a compact
 * list or a string list, each made from the other on first request. Parse loads the lines,
 * LocateDailyReport finds the line after the report marker, and TDailyReportParser::Run walks down
 * from there. Run reads the header, tax rates, special blocks, sale block, sale times and tail in
 * that order, moving one shared line index. Records gathered along the way go to the callback
 * before the final daily report record.
 */
#include "dailyreportextractor.h"

#include "analysis/ecopytext.h"
#include "archive/archivelayout.h"
#include "common/codepage.h"
#include "common/errors.h"
#include "common/filereading.h"
#include "common/valuehelpers.h"
#include "reports/taxtext.h"

#include <QFile>

namespace velmor {

namespace {

QString badFormat()
{
    return QStringLiteral("Błędny format pliku");
}

// Out-of-range indexes, negative ones included, give an empty string, so the parser can look above
// or below any line without bounds checks.
QString lineAt(const QStringList &lines, qsizetype index)
{
    return index >= 0 && index < lines.size() ? lines[index] : QString();
}

QString withoutSpaces(QString text)
{
    return text.remove(QLatin1Char(' '));
}

// Gives -1 for a position outside the line or a non-ASCII character; otherwise whatever TaxIndex
// gives for that character, which callers treat as no letter when negative.
int letterIndex(const QString &line, qsizetype pos)
{
    if (pos < 0 || pos >= line.size() || line[pos].unicode() >= 128)
        return -1;
    return TaxIndex(char(line[pos].unicode()));
}

// A registration number printed above a taximeter's printout header.
int GetTaxiLabelOffset(const QStringList &lines, qsizetype index)
{
    // The nearer line is checked first. Callers add the result to a header index: a header at 10
    // with the label at 8 gives -2, so the text starts at 8.
    if (lineAt(lines, index - 1).toUpper().contains(QLatin1String("NR REJESTR")))
        return -1;
    if (lineAt(lines, index - 2).toUpper().contains(QLatin1String("NR REJESTR")))
        return -2;
    return 0;
}

// The daily report text rebuilt into records. Line positions move as the printed report is
// read from top to bottom; lines outside the list read as empty.
class TDailyReportParser
{
public:
    // Holds references to the lines, settings and callback, so it must not outlive them; Parse
    // builds it as a local for one call of Run.
    TDailyReportParser(const QStringList &lines, const TFormatSettings &fs, const TAddRecord &add)
        : L(lines), FS(fs), Add(add)
    {
    }

    RFMRecord Run(qsizetype start, bool firstFile, int &version);

private:
    QString at(qsizetype i) const { return lineAt(L, i); }
    // An empty callback makes every report a no-op, so parsing still fills the returned record.
    void report(const RFMRecord &r) const
    {
        if (Add)
            Add(r);
    }
    // plain formats with the extractor's settings into Windows-1250 bytes. read parses such bytes
    // back, falling back to a default-constructed Currency.
    QByteArray plain(Currency v) const { return toCp1250(CurrToStr(v, FS)); }
    Currency read(const QByteArray &text) const { return MyStrToCurrDef(fromCp1250(text), Currency(), FS); }

    void ReadRateChange();
    bool ParseTaxRates(qsizetype &index, bool firstFile, RFMRecord &record) const;
    bool ParseSale(qsizetype &index, RFMRecord &record) const;
    bool SaleLine(const QString &line, bool cumulative, RFMRecord &record) const;
    void OtherSaleLine(const QString &line, bool cumulative, RFMRecord &record) const;
    void ParseRamReset(qsizetype &index) const;
    void ParseCurrencyChange(const QString &line, RFMRecord &record) const;
    void ReadSpecialBlocks(qsizetype &index, QString &line);
    void ReadSaleTimes(qsizetype index, RFMRecord &record, int &version) const;
    void ReadTail(qsizetype index, RFMRecord &record, TDateTime &date) const;

    const QStringList &L;
    const TFormatSettings &FS;
    const TAddRecord &Add;
    // Records implied by the report, filled while reading and reported by Run; each flag says its
    // record was found.
    RFMRecord FChange, FCurrency, FEnd;
    bool FChangeFound = false, FCurrencyFound = false, FEndFound = false;
    TDateTime FFiscalization;
};

// Only the first title in the file counts. The rates start three lines below it. firstFile is
// passed as false, so nothing is reported here; Run reports the change once it knows the date.
void TDailyReportParser::ReadRateChange()
{
    for (qsizetype i = 0; i < L.size(); ++i) {
        if (L[i].contains(QLatin1String("Z M I A N A   S T A W E K   P T U"))) {
            qsizetype index = i + 3;
            ParseTaxRates(index, false, FChange);
            FChange.RecordType = fmrtPTUChange;
            FChangeFound = true;
            return;
        }
    }
}

// Reads rate lines until a rule line and leaves index on that rule. A line with "PTU" at column 1
// has its letter at column 6 and its rate from column 7 up to the last character; any other line
// has its letter at column 1 and gets "98.99". Returns false on a line without a letter or at the
// end of the file. For the first file the statuses are reset and the record is reported as a rate
// change.
bool TDailyReportParser::ParseTaxRates(qsizetype &index, bool firstFile, RFMRecord &record) const
{
    record.PTU.fill(QByteArray());
    if (firstFile) {
        record.Status.PTUStat.fill(QByteArray("99,99"));
        record.Status.PTUUsed.fill(tsUnused);
    }
    for (; index < L.size(); ++index) {
        const QString &line = L[index];
        if (line.startsWith(marker::Rule)) {
            if (firstFile) {
                record.RecordType = fmrtPTUChange;
                report(record);
            }
            return true;
        }
        const bool rated = line.mid(1, 3) == QLatin1String("PTU");
        const int k = letterIndex(line, rated ? 6 : 1);
        if (k < 0)
            return false;
        record.PTU[std::size_t(k)] = rated ? toCp1250(line.mid(7, line.size() - 8).trimmed()) : QByteArray("98.99");
    }
    return false;
}

// The first rule starts the daily block. A rule followed by "NARASTAJĄCO" switches to the
// cumulative block, and the next rule ends it. On success index goes back to the line after the
// first rule, which Run reads as the total, receipt count and invoice count lines. Returns false
// when a line fails, the file ends or a figure throws.
bool TDailyReportParser::ParseSale(qsizetype &index, RFMRecord &record) const
{
    bool cumulative = false;
    qsizetype saved = -1;
    try {
        while (index < L.size()) {
            const QString &line = L[index];
            if (line.contains(marker::Rule)) {
                if (cumulative) {
                    index = saved;
                    return true;
                }
                cumulative = at(index + 1).contains(QStringLiteral("NARASTAJĄCO"));
                ++index;
                if (saved < 0)
                    saved = index;
                continue;
            }
            if (!SaleLine(line, cumulative, record))
                return false;
            ++index;
        }
    } catch (const Exception &) {
        // A figure that does not read ends the block; the report keeps what was read.
    }
    return false;
}

// False for a receipt line with a letter outside A..G.
bool TDailyReportParser::SaleLine(const QString &line, bool cumulative, RFMRecord &record) const
{
    // "FV" anywhere marks an invoice. "SP." or "Kwota" at column 1 marks a sale or tax line, with
    // the letter at column 7 or 11. In the daily block both kinds add their amount to the letter's
    // running total: a sale of 100,00 then a tax of 23,00 for A make Total[A] read(Total[A]) +
    // 100,00 + 23,00. A missing letter is tolerated only for invoices or in the cumulative block.
    const bool invoice = line.contains(QLatin1String("FV"));
    const bool sale = line.mid(1, 3) == QLatin1String("SP.");
    const bool tax = !sale && line.mid(1, 5) == QLatin1String("Kwota");
    if (!sale && !tax) {
        if (!invoice)
            OtherSaleLine(line, cumulative, record);
        return true;
    }
    const Currency amount = GetLastCurr(line, FS);
    const int k = letterIndex(line, sale ? 7 : 11);
    if (k < 0)
        return invoice || cumulative;
    const std::size_t i = std::size_t(k);
    if (cumulative) {
        // The cumulative block prints the tax per letter ("Kwota PTU A"); a sale line of the
        // same letter before it is overwritten.
        (invoice ? record.TotalInvoicePTU[i] : record.TotalPTU[i]) = invoice ? plain(amount) : toCp1250(MyCurrToStr(amount));
        return true;
    }
    if (sale)
        (invoice ? record.InvoiceSale[i] : record.Sale[i]) = plain(amount);
    QByteArray &total = invoice ? record.TotalInvoice[i] : record.Total[i];
    total = plain(read(total) + amount);
    return true;
}

void TDailyReportParser::OtherSaleLine(const QString &line, bool cumulative, RFMRecord &record) const
{
    // "Opłaty razem:" zeroes both pricing counts, so when a count line is missing after it the
    // count stays 0 rather than keeping an earlier value.
    if (line.mid(1, 8).toUpper() == QLatin1String("SUMA PTU")) {
        const Currency v = GetLastCurr(line, FS);
        (cumulative ? record.TotalTaxFromBegin : record.TotalTax) = cumulative ? plain(v) : toCp1250(MyCurrToStr(v));
    } else if (line.contains(QStringLiteral("Należność:"))) {
        const Currency v = GetLastCurr(line, FS);
        (cumulative ? record.TotalSaleFromBegin : record.TotalSale) = cumulative ? plain(v) : toCp1250(MyCurrToStr(v));
    } else if (line.contains(QStringLiteral("Opłaty razem:"))) {
        record.Charge = toCp1250(MyCurrToStr(GetLastCurr(line, FS)));
        record.PricingCount = record.CanceledPricingCount = 0;
    } else if (line.contains(QStringLiteral("Ilość wycen:"))) {
        record.PricingCount = StrToIntStrict(GetLastInt(line));
    } else if (line.contains(QStringLiteral("Ilość anul. wycen:"))) {
        record.CanceledPricingCount = StrToIntStrict(GetLastInt(line));
    }
}

// A reset is a fixed six-line block: title, then date (from column 6) at +2, number at +3, reason
// at +4 and the database flag at +5. "PODRĘCZNEJ" is tested second, so it wins over "ZEROWANIE
// BAZY". The record is reported at once, ahead of the daily report. index moves past the block.
void TDailyReportParser::ParseRamReset(qsizetype &index) const
{
    RFMRecord r;
    r.RecordType = fmrtRAMReset2013;
    const QString title = at(index);
    if (title.contains(QLatin1String("ZEROWANIE BAZY")))
        r.ResetType = rtDBFiscal;
    if (title.contains(QStringLiteral("PODRĘCZNEJ")))
        r.ResetType = rtECopyMemory;
    r.SaleAfterReset = title.contains(QLatin1Char('*'));
    r.Date = MyStrToDateTime(at(index + 2).mid(6).trimmed());
    r.ResetNumber = toCp1250(GetLastInt(at(index + 3)));
    r.ResetReason = toCp1250(at(index + 4).trimmed());
    r.ResetDBCount = at(index + 5).contains(QLatin1String("Baza Tow. niezerowana")) ? QByteArray("1") : QByteArray();
    report(r);
    index += 6;
}

void TDailyReportParser::ParseCurrencyChange(const QString &line, RFMRecord &record) const
{
    // The name is everything after the seven characters of "Waluta:", or empty without that label.
    record.Date = MyStrToDateTime(line.trimmed());
    const qsizetype label = line.indexOf(QLatin1String("Waluta:"));
    record.Currency.Name = label < 0 ? QByteArray() : toCp1250(line.mid(label + 7).trimmed());
    record.Currency.RecordDate = record.Date;
}

// Currency change, fiscalisation and end of fiscal mode, printed between the rates and the
// report number line; `line` ends as the report number line.
void TDailyReportParser::ReadSpecialBlocks(qsizetype &index, QString &line)
{
    // Each block is a title, a data line and one more line, hence the steps of 3. The blocks are
    // tested only in this order, so a block printed out of it is not seen.
    line = at(index);
    if (withoutSpaces(line).contains(QLatin1String("ZMIANAWALUTY"))) {
        ParseCurrencyChange(at(index + 1), FCurrency);
        FCurrencyFound = true;
        index += 3;
        line = at(index);
    }
    if (withoutSpaces(line).contains(QLatin1String("FISKALIZACJA"))) {
        FFiscalization = MyStrToDateTime(at(index + 1).trimmed());
        index += 3;
        line = at(index);
    }
    if (withoutSpaces(line).contains(QLatin1String("KONIECTRYBUFISKALNEGO"))) {
        FEnd.Date = MyStrToDateTime(at(index + 1).trimmed());
        FEnd.RecordType = fmrtEndOfData;
        FEndFound = true;
        index += 3;
        line = at(index);
    }
}

void TDailyReportParser::ReadSaleTimes(qsizetype index, RFMRecord &record, int &version) const
{
    // Takes the text after the first colon; with no colon, indexOf gives -1 and the whole line is
    // read.
    const auto afterColon = [this](qsizetype i) {
        const QString l = at(i);
        return MyStrToDateTimeDef(l.mid(l.indexOf(QLatin1Char(':')) + 1).trimmed());
    };
    // Looks only at the eight lines after the rule. The last sale time must directly follow the
    // first. version becomes 1 only on a match, and Parse has reset it to 0.
    for (qsizetype k = 1; k <= 8; ++k) {
        const QString l = at(index + k);
        if (l.contains(QStringLiteral("Data pierwszej sprzedaży"))
            || l.contains(QStringLiteral("Rozpoczęcie sprzedaży"))) {
            version = 1;
            record.FirstSale = afterColon(index + k);
            record.LastSale = afterColon(index + k + 1);
            return;
        }
    }
}

void TDailyReportParser::ReadTail(qsizetype index, RFMRecord &record, TDateTime &date) const
{
    // Runs to the end of the file, and a later matching line overwrites an earlier value. A time
    // line adds its time to the date taken from the report number line. Reset blocks and the
    // "Wykonano zmiany" block advance index themselves, hence the continue.
    while (index < L.size()) {
        const QString &line = L[index];
        if (line.contains(QLatin1String("ZEROWANIE")) || line.contains(QLatin1String("Z E R O W A N I E"))) {
            ParseRamReset(index);
            continue;
        }
        if (line.contains(QLatin1String("Wykonano zmiany"))) {
            record.DBChangeCount = toCp1250(GetLastInt(line));
            index += 3;
            continue;
        }
        if (line.contains(marker::NumberTime)) {
            try {
                date = TDateTime(date.value() + MyStrToTime(line.mid(line.indexOf(marker::NumberTime) + 1)).value());
            } catch (const EConvertError &) {
                // A time that does not read adds nothing.
            }
        } else if (line.contains(QStringLiteral("Wart. anul. paragonów"))) {
            record.CancelledReceiptTotal = plain(GetLastCurrDef(line, Currency(), FS));
        } else if (line.contains(QStringLiteral("Ilość anul. paragonów"))) {
            record.CancelledReceiptCount = toCp1250(GetLastInt(line));
        } else if (line.contains(marker::ReportCRC)) {
            record.ECopyCRC = toCp1250(line.mid(line.indexOf(marker::ReportCRC) + 1).trimmed());
        }
        ++index;
    }
}

// A rate change is searched for only in later files; for the first file ParseTaxRates reports the
// rates itself.
RFMRecord TDailyReportParser::Run(qsizetype start, bool firstFile, int &version)
{
    if (!firstFile)
        ReadRateChange();
    RFMRecord r;
    const QString first = at(start);
    r.ReportPrintoutNo = toCp1250(GetLastInt(first));
    r.Date = MyStrToDate(first.trimmed());
    if (FChangeFound) {
        FChange.Date = r.Date;
        report(FChange);
    }
    // The rates start four lines below the header, or five when a "~~~~" line sits there.
    qsizetype i = start + 4;
    if (at(i).contains(QLatin1String("~~~~")))
        ++i;
    ParseTaxRates(i, firstFile, r);
    r.RecordType = fmrtNewDailyReport;

    QString line;
    // Steps past the rule on which ParseTaxRates stopped.
    ++i;
    ReadSpecialBlocks(i, line);
    TDateTime date = MyStrToDate(line);
    r.ReportNumber = toCp1250(GetLastInt(line));
    if (FCurrencyFound) {
        // A report numbered 1 makes the currency record the first currency set, any other number a
        // change.
        FCurrency.RecordType = StrToIntDef(GetLastInt(line)) == 1 ? fmrtFirstCurrencySet : fmrtCurrencyChange;
        report(FCurrency);
    }

    i += 2;
    ParseSale(i, r);
    Currency total;
    if (TryGetLastCurr(at(i), total, true, FS))
        r.TotalSale = toCp1250(MyCurrToStr(total));
    r.ReceiptCount = toCp1250(GetLastInt(at(i + 1)));
    r.InvoiceCount = toCp1250(GetLastInt(at(i + 2)));
    i += 2;

    // The sale times and tail start at the next line ending with a rule.
    while (i < L.size() && !L[i].endsWith(marker::Rule))
        ++i;
    ReadSaleTimes(i, r, version);
    ReadTail(i, r, date);

    // The date read from the report number line plus the time added by ReadTail replaces the
    // header date.
    r.Date = date;
    if (!FFiscalization.isNull())
        r.FiscalizationDate = FFiscalization;
    if (FEndFound)
        report(FEnd);
    report(r);
    return r;
}

} // namespace

// ---------------------------------------------------------------- TDailyReportExtractor

TDailyReportExtractor::TDailyReportExtractor(TAddRecord addRecord, const TFormatSettings &fs)
    : FAddRecord(std::move(addRecord)), FFormat(fs)
{
}

namespace {

QByteArray readECopyFile(const QString &fileName)
{
    return ReadWholeFile(fileName, MaxDocumentFileSize);
}

} // namespace

// Static: reads the file anew and leaves the cache untouched.
QStringList TDailyReportExtractor::FilterECopyFile(const QString &fileName, bool withMarkers, bool withOnCopyOnly)
{
    return FilterECopyBytes(readECopyFile(fileName), IsCacheMemory(fileName), withMarkers, withOnCopyOnly);
}

// FLoaded is cleared before reading, so a read that throws forces a reload on the next call
// instead of leaving the old name cached.
void TDailyReportExtractor::ReadFile(const QString &fileName)
{
    if (FLoaded && fileName == FFileNameLoaded)
        return;
    FLoaded = false;
    const QByteArray bytes = readECopyFile(fileName);
    SetLines(fileName, TECopyLines(bytes, ECopyHasAttributes(bytes, IsCacheMemory(fileName))));
}

const QStringList &TDailyReportExtractor::LoadFile(const QString &fileName)
{
    ReadFile(fileName);
    if (!FHaveLines) {
        FLines = FCompact.toStringList();
        FHaveLines = true;
    }
    return FLines;
}

const TECopyLines &TDailyReportExtractor::LoadCompact(const QString &fileName)
{
    ReadFile(fileName);
    if (!FHaveCompact) {
        FCompact = TECopyLines(FLines);
        FHaveCompact = true;
    }
    return FCompact;
}

void TDailyReportExtractor::SetLines(const QString &fileName, QStringList lines)
{
    FFileNameLoaded = fileName;
    FLines = std::move(lines);
    FCompact = TECopyLines();
    FHaveLines = true;
    FHaveCompact = false;
    FLoaded = true;
}

void TDailyReportExtractor::SetLines(const QString &fileName, TECopyLines lines)
{
    FFileNameLoaded = fileName;
    FCompact = std::move(lines);
    FLines.clear();
    FHaveCompact = true;
    FHaveLines = false;
    FLoaded = true;
}

int TDailyReportExtractor::LocateDailyReport()
{
    if (FLines.size() < 10)
        return -1;
    for (qsizetype i = FLines.size() - 1; i >= FLines.size() - 8; --i)
        if (FLines[i].size() > 1)
            FLineLen = int(FLines[i].size());
    for (qsizetype i = FLines.size() - 1; i >= 0; --i)
        if (FLines[i].contains(marker::ReportFollows))
            return int(i + 1);
    return -1;
}

RFMRecord TDailyReportExtractor::Parse(const QString &fileName, bool firstFile)
{
    DailyReportVersion = 0;
    LoadFile(fileName);
    TDailyReportParser parser(FLines, FFormat, FAddRecord);
    const int start = LocateDailyReport();
    if (start < 0)
        throw Exception(badFormat());
    return parser.Run(start, firstFile, DailyReportVersion);
}

// Goes back from the report start to the printout start, includes a registration label above it,
// and goes forward to the first number-and-time line, which is included.
QString TDailyReportExtractor::ParseDailyReportText(const QString &fileName)
{
    LoadFile(fileName);
    const int start = LocateDailyReport();
    if (start < 0)
        throw Exception(badFormat());
    qsizetype first = qMin<qsizetype>(start, FLines.size() - 1);
    while (first >= 0 && !FLines[first].contains(marker::PrintoutStart))
        --first;
    if (first < 0)
        throw Exception(badFormat());
    first = qMax<qsizetype>(0, first + GetTaxiLabelOffset(FLines, first));
    qsizetype last = first;
    while (last < FLines.size() && !FLines[last].contains(marker::NumberTime))
        ++last;
    if (last >= FLines.size())
        throw Exception(badFormat());
    return FLines.mid(first, last - first + 1).join(QLatin1String("\r\n"));
}

QString TDailyReportExtractor::ExtractSerialNumber(const QString &fileName)
{
    LoadFile(fileName);
    // The last marker in the file wins, since the search runs bottom-up; spaces are removed from
    // the number.
    const QString markText = QString(QLatin1Char(' ')) + marker::UniqueNo;
    for (qsizetype i = FLines.size() - 1; i >= 0; --i) {
        const qsizetype p = FLines[i].indexOf(markText);
        if (p >= 0)
            return withoutSpaces(FLines[i].mid(p + markText.size()).trimmed());
    }
    return QString();
}

QString TDailyReportExtractor::ExtractDailyHashNumber(const QString &fileName)
{
    LoadFile(fileName);
    for (qsizetype i = FLines.size() - 1; i >= 0; --i) {
        const qsizetype p = FLines[i].indexOf(marker::Hash);
        if (p < 0)
            continue;
        // When a space falls in the first half of the text, the part before it is dropped: "AB
        // 1234 5678" has a space at 2 and 3 < 6, so the result is "12345678".
        QString hash = FLines[i].left(p).trimmed();
        const qsizetype space = hash.indexOf(QLatin1Char(' '));
        if (space >= 0 && space + 1 < hash.size() / 2)
            hash = hash.mid(space);
        return withoutSpaces(hash);
    }
    return QString();
}

QString TDailyReportExtractor::ExtractReceiptText(const QString &fileName, int firstLine, int lastLine)
{
    LoadFile(fileName);
    if (lastLine < firstLine || firstLine < 0)
        return QString();
    qsizetype end = qMin<qsizetype>(lastLine, FLines.size() - 1);
    while (end >= firstLine && !FLines[end].contains(marker::UniqueNo))
        --end;
    if (end < firstLine)
        return QString();
    QString text;
    const qsizetype from = qMax<qsizetype>(0, firstLine + GetTaxiLabelOffset(FLines, firstLine));
    for (qsizetype i = from; i <= end - 2; ++i)
        text += FLines[i] + QLatin1String("\r\n");
    return text;
}

int TDailyReportExtractor::StrContain(const QString &sub, const QString &s)
{
    // indexOf gives -1 when absent, so the +1 gives 0 for absent and a 1-based position otherwise.
    return int(s.indexOf(sub)) + 1;
}

} // namespace velmor
