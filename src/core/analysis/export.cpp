/*
 * Builds the CSV export and the inventory by reading each found printout again from its file.
 * ForEachFoundPrintout sorts the rows by printout number and drops repeated numbers. It then
 * groups neighbouring rows of the same file and hands each group to ReadPrintouts, which reads it
 * with one TDailyReportExtractor walk over the group's number range and reads a number on its own
 * when that walk does not yield it. WriteExportFile and FillInventory differ only in what they do
 * with each receipt handed on. The cancel token is checked before each file group and before each
 * document is handed on.
 */
#include "export.h"

#include "analysis/dailyreportextractor.h"
#include "common/atomicfiles.h"
#include "common/codepage.h"
#include "common/errors.h"

#include <QDir>
#include <QHash>

#include <algorithm>

namespace velmor {

namespace {

// Each letter adds a gross, a net and a VAT column to the header, in this order.
const QString kTaxLetters = QStringLiteral("ABCDEFG");

// Amounts are written with two decimals and the settings' decimal separator.
QString Amount(Currency value, const TFormatSettings &fs)
{
    return value.toString(2, fs.DecimalSeparator);
}

// The long time form without a time-zone name, which a locale may carry.
QString TimeFormatWithoutZone(const QString &format)
{
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        // Only an unquoted 't' is dropped; quote characters toggle the state and are kept. For
        // example, "HH:mm:ss t" becomes "HH:mm:ss " and is then trimmed to "HH:mm:ss".
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    return out.trimmed();
}

void CheckCancel(const CancelToken *cancel)
{
    // A null token never cancels.
    if (cancel && cancel->isCancelled())
        throw EAbort(QStringLiteral("Przerwano"));
}

// Reading one printout again walks its file from the top to that printout; doing so for
// every printout of a busy day costs the square of its length. One walk over the range of
// the wanted numbers yields the same documents, since documents out of the range are never
// entered and each document starts from a cleared state. Where that one walk cannot stand
// in for the single ones (a number printed twice in the file, or a printout that an
// unclosed document before it swallowed), the printouts are read one by one.
QHash<int, TReceipt> ReadPrintouts(TDailyReportExtractor &extractor, const QString &fileName,
                                   const QList<int> &numbers)
{
    QHash<int, TReceipt> found;
    try {
        // The numbers arrive ascending from ForEachFoundPrintout, so the first and last bound
        // every wanted number.
        TSearchRec range = PrintoutSearchRec(numbers.first());
        range.PrintoutNoTo = numbers.last();
        // Not one-document mode, so the walk goes on through every document in the range instead
        // of stopping after the first.
        range.OneDocMode = false;
        bool repeated = false;
        TReceipt work;
        extractor.ExtractReceipt(range, fileName, [&](TReceipt &receipt) {
            // Numbers inside the range that were not asked for are passed over.
            if (!numbers.contains(receipt.PrintoutNo))
                return;
            // If the same number turns up twice, the range walk cannot be trusted for this file.
            repeated = repeated || found.contains(receipt.PrintoutNo);
            found.insert(receipt.PrintoutNo, receipt);
        }, {}, work);
        // Clearing the map sends every number to the single reads below.
        if (repeated)
            found.clear();
        // A number the range walk missed is read on its own; ExtractReceipt reports success and
        // fills `work`.
        for (int number : numbers)
            if (!found.contains(number) && extractor.ExtractReceipt(PrintoutSearchRec(number), fileName, {}, {}, work))
                found.insert(number, work);
    } catch (const Exception &e) {
        // The error is raised again with the file's native path in front of the message.
        throw Exception(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName), e.message()));
    }
    return found;
}

} // namespace

// Example: {"a", "b\"c"} gives "a";"b""c". An empty list gives an empty line, and an empty first
// field still counts because its quotes make the line non-empty.
QString CsvLine(const QStringList &fields)
{
    QString line;
    for (const QString &field : fields) {
        if (!line.isEmpty())
            line += QLatin1Char(';');
        line += QLatin1Char('"') + QString(field).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                QLatin1Char('"');
    }
    return line;
}

QByteArray CsvFileBytes(const QStringList &lines)
{
    QByteArray bytes;
    // Each line is encoded to Windows-1250 on its own and ended by CR LF.
    for (const QString &line : lines)
        bytes += toCp1250(line) + "\r\n";
    return bytes;
}

QString DateTimeText(TDateTime value, const TFormatSettings &fs)
{
    // A null value gives an empty field.
    if (value.isNull())
        return QString();
    const QDateTime dt = value.toQDateTime();
    QString text = dt.date().toString(fs.ShortDateFormat);
    // A time of exactly midnight is taken as no time, so only the date is written.
    if (dt.time() != QTime(0, 0))
        text += QLatin1Char(' ') + dt.time().toString(TimeFormatWithoutZone(fs.LongTimeFormat));
    return text;
}

QString ExportHeaderLine()
{
    QStringList fields = {QStringLiteral("LP"),           QStringLiteral("Data/Czas"),
                          QStringLiteral("Nr paragonu"),  QStringLiteral("NIP nabywcy"),
                          QStringLiteral("Brutto ogółem"), QStringLiteral("Netto ogółem"),
                          QStringLiteral("Vat ogółem")};
    // This gives 7 fixed columns, 21 columns for the tax letters and 1 closing column, 29 in all.
    for (QChar letter : kTaxLetters)
        fields << QStringLiteral("Brutto ") + letter << QStringLiteral("Netto ") + letter
               << QStringLiteral("VAT ") + letter;
    fields << QStringLiteral("Sprzedaż nie podlegająca PTU");
    return CsvLine(fields);
}

QString ExportLine(int lp, const TReceipt &receipt, const TFormatSettings &fs)
{
    QStringList fields = {QString::number(lp),
                          DateTimeText(receipt.Timestamp, fs),
                          QString::number(receipt.No),
                          receipt.TaxPayerId,
                          Amount(receipt.Total, fs),
                          Amount(receipt.Total - receipt.TotalTax, fs),
                          Amount(receipt.TotalTax, fs)};
    // Net is gross minus tax, both for the totals and for each rate. The loop writes one triple
    // for each SaleInPTU entry.
    for (size_t i = 0; i < receipt.SaleInPTU.size(); ++i)
        fields << Amount(receipt.SaleInPTU[i], fs) << Amount(receipt.SaleInPTU[i] - receipt.Taxes[i], fs)
               << Amount(receipt.Taxes[i], fs);
    fields << Amount(receipt.SaleWithoutTax, fs);
    return CsvLine(fields);
}

TSearchRec PrintoutSearchRec(int printoutNo)
{
    TSearchRec rec;
    // The range holds a single number, in any document type and in one-document mode.
    rec.PrintoutNoFrom = rec.PrintoutNoTo = printoutNo;
    rec.DocumentType = DOC_TYPE_ANY;
    rec.OneDocMode = true;
    return rec;
}

void ForEachFoundPrintout(const QList<TSearchResultRow> &rows, const TFoundDocument &document,
                          const CancelToken *cancel, const TFormatSettings &fs)
{
    QList<TSearchResultRow> sorted = rows;
    // The stable sort keeps the input order among equal numbers, so std::unique keeps the first
    // row given for a repeated number.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a.PrintoutNo < b.PrintoutNo; });
    sorted.erase(std::unique(sorted.begin(), sorted.end(),
                             [](const auto &a, const auto &b) { return a.PrintoutNo == b.PrintoutNo; }),
                 sorted.end());
    TDailyReportExtractor extractor({}, fs);
    for (qsizetype first = 0; first < sorted.size();) {
        // The printouts that follow one another in the same file are read together.
        qsizetype end = first;
        QList<int> numbers;
        // Only rows that sit next to each other after sorting form a group. Rows of one file
        // separated by another file's rows are read in separate walks.
        while (end < sorted.size() && sorted.at(end).File == sorted.at(first).File)
            numbers << sorted.at(end++).PrintoutNo;
        CheckCancel(cancel);
        const QHash<int, TReceipt> found = ReadPrintouts(extractor, sorted.at(first).File, numbers);
        for (; first < end; ++first) {
            CheckCancel(cancel);
            const auto it = found.constFind(sorted.at(first).PrintoutNo);
            // A printout that was not found again is skipped without error.
            if (it != found.constEnd())
                document(sorted.at(first), *it);
        }
    }
}

int WriteExportFile(const QString &fileName, const QList<TSearchResultRow> &rows, const CancelToken *cancel,
                    const TFormatSettings &fs)
{
    TFileWriter file(fileName);
    const auto writeLine = [&](const QString &line) { file.write(toCp1250(line) + "\r\n"); };
    // The header is written even when no document follows.
    writeLine(ExportHeaderLine());
    int lp = 0;
    ForEachFoundPrintout(
        rows, [&](const TSearchResultRow &, const TReceipt &receipt) { writeLine(ExportLine(++lp, receipt, fs)); },
        cancel, fs);
    // Checked once more before committing, so a run cancelled at the end leaves nothing committed.
    CheckCancel(cancel);
    file.commit();
    return lp;
}

void AddSoldGoods(const TReceipt &receipt, TPLUList &list)
{
    if (receipt.No == 0)
        return;
    for (const TReceiptItem &item : receipt.ItemList()) {
        Currency quantity = item.Quantity;
        // Only the quantity's sign is turned; the total is added as the item holds it.
        if (item.Storno && quantity > Currency())
            quantity = -quantity;
        list.Add(item.Name, item.Total, quantity);
    }
}

void FillInventory(const QList<TSearchResultRow> &rows, TPLUList &list, const CancelToken *cancel,
                   const TFormatSettings &fs)
{
    ForEachFoundPrintout(
        rows, [&](const TSearchResultRow &, const TReceipt &receipt) { AddSoldGoods(receipt, list); }, cancel, fs);
}

} // namespace velmor
