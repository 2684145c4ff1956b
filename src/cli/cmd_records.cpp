// velmor-cli records FILE [--first] [--json]: the fiscal-memory records that the daily report
// at the end of one electronic-copy file yields, in the order they are reported; the record
// the reading returns is marked.
#include "commands.h"
#include "usage.h"

#include "analysis/dailyreportextractor.h"
#include "common/codepage.h"
#include "common/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>


namespace velmor::cli {

namespace {


// The kinds by their ordinal.
const char *const kRecordTypeNames[FMRecordTypeCount] = {
    "fmrtUnknown",
    "fmrtStdDailyReport",
    "fmrtNewDailyReport",
    "fmrtMacedonianDailyReport",
    "fmrtNewMacedonianDailyReport",
    "fmrtPhmDailyReport",
    "fmrtPTUChange",
    "fmrtRAMReset",
    "fmrtSaleInit",
    "fmrtSummary",
    "fmrtCurrencyChange",
    "fmrtCurrencyDeclaration",
    "fmrtFirstCurrencySet",
    "fmrtCloseCard",
    "fmrtEndOfData",
    "fmrtNewDailyReportWithTotals",
    "fmrtNewPhmDailyReportWithTotals",
    "fmrtNewDailyReport2013",
    "fmrtNewDailyReport2014",
    "fmrtNewPhmDailyReport2013",
    "fmrtNewPhmDailyReport2014",
    "fmrtCloseCard2013",
    "fmrtRAMReset2013",
    "fmrtCloseCard2014_",
    "fmrtNewDailyReport2016",
    "fmrtNewDailyReport2017",
    "fmrtNewPhmDailyReport2017",
};

// An ordinal inside the table gives its name; any other value is printed as a number, so -1 prints
// "-1".
QString RecordTypeName(TFMRecordType type)
{
    return type >= 0 && type < FMRecordTypeCount ? QString::fromLatin1(kRecordTypeNames[type])
                                                 : QString::number(int(type));
}

// One field of the output; an empty value is left out.
struct Field
{
    // Serves as the JSON key and as the label in the plain text.
    QString Name;
    QString Text;     // the plain form
    QJsonValue Value; // the JSON form
};

// Gathers fields in the order they are added. Each adder drops an empty value, a null date, a zero
// number or a false flag, so both outputs leave those fields out.
class TRecordFields
{
public:
    // Both forms are the same text, decoded from code page 1250.
    void text(const QString &name, const QByteArray &value)
    {
        if (!value.isEmpty())
            add(name, fromCp1250(value), fromCp1250(value));
    }
    // The plain form is dd-MM-yyyy HH:mm:ss; the JSON form is ISO 8601.
    void date(const QString &name, TDateTime value)
    {
        if (value.isNull())
            return;
        const QDateTime dt = value.toQDateTime();
        add(name, dt.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")), dt.toString(Qt::ISODate));
    }
    // A zero is left out, so a count that really is zero does not appear at all.
    void number(const QString &name, qint64 value)
    {
        if (value != 0)
            add(name, QString::number(value), value);
    }
    // Only a true flag appears, as "tak" (yes) in text and true in JSON.
    void flag(const QString &name, bool value)
    {
        if (value)
            add(name, QStringLiteral("tak"), true);
    }
    // Per-letter values as "A=..; B=.." and {"A": ..}; letters without a value left out.
    template <typename Array, typename Text>
    void letters(const QString &name, const Array &values, Text toText)
    {
        QStringList plain;
        QJsonObject json;
        // Reads TaxRateCount entries, so values must have at least that many. Index 0 is letter A
        // and index 2 is C: with values only at those two, the text is "A=x; C=y" and the JSON is
        // {"A":"x","C":"y"}.
        for (int i = 0; i < TaxRateCount; ++i) {
            const QString v = toText(values[size_t(i)]);
            if (v.isEmpty())
                continue;
            const QString letter(QChar(u'A' + i));
            plain << letter + QLatin1Char('=') + v;
            json.insert(letter, v);
        }
        if (!plain.isEmpty())
            add(name, plain.join(QStringLiteral("; ")), json);
    }
    const QList<Field> &fields() const { return m_fields; }

private:
    void add(const QString &name, const QString &text, const QJsonValue &value) { m_fields.append({name, text, value}); }
    QList<Field> m_fields;
};

// One fixed order feeds both the text and the JSON output. The lambdas turn bytes, an unused tax
// state and a zero tax type into the empty text that letters() leaves out.
QList<Field> RecordFields(const RFMRecord &r)
{
    TRecordFields f;
    const auto bytes = [](const QByteArray &b) { return fromCp1250(b); };
    const auto state = [](TTaxState s) { return s == tsUnused ? QString() : QString::number(int(s)); };
    const auto taxType = [](std::int32_t t) { return t == 0 ? QString() : QString::number(t); };
    f.date(QStringLiteral("Date"), r.Date);
    f.text(QStringLiteral("ReportNumber"), r.ReportNumber);
    f.text(QStringLiteral("ReportPrintoutNo"), r.ReportPrintoutNo);
    f.letters(QStringLiteral("PTU"), r.PTU, bytes);
    f.letters(QStringLiteral("Status.PTUStat"), r.Status.PTUStat, bytes);
    f.letters(QStringLiteral("Status.PTUUsed"), r.Status.PTUUsed, state);
    f.letters(QStringLiteral("TaxType"), r.TaxType, taxType);
    f.letters(QStringLiteral("Sale"), r.Sale, bytes);
    f.letters(QStringLiteral("Total"), r.Total, bytes);
    f.letters(QStringLiteral("TotalPTU"), r.TotalPTU, bytes);
    f.letters(QStringLiteral("InvoiceSale"), r.InvoiceSale, bytes);
    f.letters(QStringLiteral("TotalInvoice"), r.TotalInvoice, bytes);
    f.letters(QStringLiteral("TotalInvoicePTU"), r.TotalInvoicePTU, bytes);
    f.text(QStringLiteral("TotalTax"), r.TotalTax);
    f.text(QStringLiteral("TotalSale"), r.TotalSale);
    f.text(QStringLiteral("TotalTaxFromBegin"), r.TotalTaxFromBegin);
    f.text(QStringLiteral("TotalSaleFromBegin"), r.TotalSaleFromBegin);
    f.text(QStringLiteral("Charge"), r.Charge);
    f.number(QStringLiteral("PricingCount"), r.PricingCount);
    f.number(QStringLiteral("CanceledPricingCount"), r.CanceledPricingCount);
    f.text(QStringLiteral("ReceiptCount"), r.ReceiptCount);
    f.text(QStringLiteral("InvoiceCount"), r.InvoiceCount);
    f.text(QStringLiteral("CancelledReceiptCount"), r.CancelledReceiptCount);
    f.text(QStringLiteral("CancelledReceiptTotal"), r.CancelledReceiptTotal);
    f.text(QStringLiteral("DBChangeCount"), r.DBChangeCount);
    f.date(QStringLiteral("FirstSale"), r.FirstSale);
    f.date(QStringLiteral("LastSale"), r.LastSale);
    f.date(QStringLiteral("FiscalizationDate"), r.FiscalizationDate);
    f.text(QStringLiteral("ECopyCRC"), r.ECopyCRC);
    f.text(QStringLiteral("Currency.Name"), r.Currency.Name);
    f.date(QStringLiteral("Currency.RecordDate"), r.Currency.RecordDate);
    f.number(QStringLiteral("ResetType"), r.ResetType);
    f.flag(QStringLiteral("SaleAfterReset"), r.SaleAfterReset);
    f.text(QStringLiteral("ResetNumber"), r.ResetNumber);
    f.text(QStringLiteral("ResetReason"), r.ResetReason);
    f.text(QStringLiteral("ResetDBCount"), r.ResetDBCount);
    return f.fields();
}

// RecordType and Returned are always present; Returned is true or false. QJsonObject keeps its
// keys sorted, so the line does not follow the order of RecordFields.
QString RecordJson(const RFMRecord &r, bool returned)
{
    QJsonObject o;
    o.insert(QStringLiteral("RecordType"), RecordTypeName(r.RecordType));
    for (const Field &field : RecordFields(r))
        o.insert(field.Name, field.Value);
    o.insert(QStringLiteral("Returned"), returned);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// position is counted from 1, and the returned record is marked "(zwrócony)" (returned) after its
// type.
QString RecordText(const RFMRecord &r, int position, bool returned)
{
    QString text = QStringLiteral("Rekord %1: %2").arg(position).arg(RecordTypeName(r.RecordType));
    if (returned)
        text += QStringLiteral(" (zwrócony)");
    text += QLatin1Char('\n');
    for (const Field &field : RecordFields(r))
        text += QStringLiteral("  %1: %2\n").arg(field.Name, field.Text);
    return text;
}

} // namespace

// Takes one file plus --first and --json; --json here or in the global options gives JSON. It
// prints every record the extractor reported, in order, and marks the one Parse returned.
int runRecords(const GlobalOptions &options, const QStringList &args)
{
    QString fileName;
    bool first = false;
    bool json = options.json;
    for (const QString &arg : args) {
        if (arg == QLatin1String("--first")) {
            first = true;
        } else if (arg == QLatin1String("--json")) {
            json = true;
        } else if (arg.startsWith(QLatin1String("--")) || !fileName.isEmpty()) {
            // A second bare argument is rejected in the same way as an unknown option.
            return UsageError(QStringLiteral("Nieznany argument: %1").arg(arg), QStringLiteral("records"));
        } else {
            fileName = arg;
        }
    }
    // Called with no file, the usage error has an empty text.
    if (fileName.isEmpty())
        return UsageError(QString(), QStringLiteral("records"));
    if (!QFileInfo(fileName).isFile()) {
        QTextStream(stderr) << QStringLiteral("Nie można otworzyć pliku %1.").arg(QDir::toNativeSeparators(fileName))
                            << "\n";
        return ExitError;
    }

    QList<RFMRecord> records;
    RFMRecord returned;
    try {
        // The callback collects every reported record in order; Parse returns the record the
        // reading yields, and first is passed on to it.
        TDailyReportExtractor extractor([&records](const RFMRecord &r) { records.append(r); });
        returned = extractor.Parse(fileName, first);
    } catch (const Exception &e) {
        QTextStream(stderr) << QDir::toNativeSeparators(fileName) << ": " << e.message() << "\n";
        return ExitError;
    }
    // The returned record is the last one reported; a reading that did not report it
    // still shows it, at the end.
    qsizetype returnedAt = records.lastIndexOf(returned);
    if (returnedAt < 0) {
        records.append(returned);
        returnedAt = records.size() - 1;
    }
    QTextStream out(stdout);
    // JSON gives one line per record. Text gives blocks separated by an empty line, so three
    // records print "Rekord 1", an empty line, "Rekord 2" and so on.
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (json)
            out << RecordJson(records.at(i), i == returnedAt) << "\n";
        else
            out << (i > 0 ? "\n" : "") << RecordText(records.at(i), int(i + 1), i == returnedAt);
    }
    return ExitOk;
}

} // namespace velmor::cli
