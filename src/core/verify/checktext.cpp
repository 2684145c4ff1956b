/*
 * Builds the text, identity and control code of a check request for a receipt, an invoice or a
 * daily report. Each Build function either takes given text (textMode, through ClearNoText) or
 * assembles the fields in a fixed order, converts the result with toCp1250 and appends the unique
 * number. Bad input throws ECheckInput with a message naming the field. The ReceiptCheckInput and
 * ReportCheckInput overloads fill those inputs from a stored receipt, a fiscal record or plain
 * text, ready for the Build functions.
 */
#include "verify/checktext.h"

#include "archive/archivelayout.h"
#include "common/codepage.h"
#include "common/valuehelpers.h"

namespace velmor {

namespace {

const QString kBadData = QStringLiteral("Błędne dane");

QString withoutBlanks(const QString &text)
{
    // Trims, then removes inner spaces as well: " ab c1 " becomes "abc1".
    QString s = text.trimmed();
    s.remove(QLatin1Char(' '));
    return s;
}

QString amountOrFail(const QString &text, const QString &message, const TFormatSettings &fs)
{
    try {
        return NormalizedAmount(text, fs);
    } catch (const EConvertError &) {
        // Conversion errors become ECheckInput, so callers see one exception type carrying the
        // field's message.
        throw ECheckInput(message);
    }
}

// "ABC 12345678": the letters, a blank and the rest.
QByteArray splitUniqueNo(const QString &no)
{
    // Example: "ABC12345678" becomes "ABC 12345678".
    return toCp1250(no.left(3) + QLatin1Char(' ') + no.mid(3));
}

QString dateText(const QDate &d)
{
    return d.toString(QStringLiteral("dd-MM-yyyy"));
}

QString timeText(const QTime &t)
{
    return t.toString(QStringLiteral("hh:mm"));
}

int integerOrFail(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw ECheckInput(kBadData);
    return v;
}

int integerOrZero(const QByteArray &text)
{
    bool ok = false;
    // Text that does not parse counts as 0 rather than failing.
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

QString normalizedOrAsIs(const QByteArray &text, const TFormatSettings &fs)
{
    try {
        return NormalizedAmount(QString::fromLatin1(text), fs);
    } catch (const EConvertError &) {
        // A total that does not parse is kept as trimmed text instead of failing.
        return QString::fromLatin1(text).trimmed();
    }
}

} // namespace

QString NormalizedAmount(const QString &text, const TFormatSettings &fs)
{
    // A round trip through the currency type gives each amount one canonical text form.
    return MyCurrToStr(MyStrToCurr(text, fs));
}

TCheckRequest BuildReceiptCheck(const TReceiptCheckInput &in, const TFormatSettings &fs)
{
    TCheckRequest r;
    if (in.textMode) {
        r.text = ClearNoText(in.text);
    } else {
        QString t = dateText(in.date);
        for (const auto &[name, vat] : in.rows) {
            // Rows end at the first one with an empty name or rate; later rows are ignored.
            if (name.isEmpty() || vat.isEmpty())
                break;
            // A receipt carries only the first character of the rate, upper-cased; an invoice
            // carries the whole rate.
            t += name.toUpper() + (in.isReceipt() ? vat.left(1).toUpper() : vat);
        }
        // The order is fixed: date, rows, VAT total, gross total, time.
        t += amountOrFail(in.vat, QStringLiteral("Błędna wartość \"Razem VAT\""), fs);
        t += amountOrFail(in.total, QStringLiteral("Błędna wartość \"Razem brutto\""), fs);
        t += timeText(in.time);
        r.text = toCp1250(t);
    }
    // Blanks are removed before the length check, so "abc 1234 5678" counts as the 11 characters
    // ABC12345678.
    const QString no = withoutBlanks(in.uniqueNo).toUpper();
    if (no.size() != 10 && no.size() != 11 && no.size() != 13)
        throw ECheckInput(QStringLiteral("Błędna wartość \"Nr unikatowy\""));
    // Only 11- and 13-character numbers are split and also set as the identity.
    if (no.size() == 10) {
        r.text += toCp1250(no); // the printer's own number identifies the device
    } else {
        r.text += splitUniqueNo(no);
        r.identity = no.toLatin1();
    }
    r.controlCode = toCp1250(in.controlNo.trimmed());
    r.id = in.isReceipt() ? ckReceipt : ckInvoice;
    return r;
}

TCheckRequest BuildReportCheck(const TReportCheckInput &in, const TFormatSettings &fs)
{
    TCheckRequest r;
    if (in.textMode) {
        r.text = ClearNoText(in.text);
    } else {
        const auto amount = [&fs](const QString &s) { return amountOrFail(s, kBadData, fs); };
        // %6.6d pads to six digits, so printout 42 gives W000042; the report number below uses
        // four, so 7 gives 0007.
        QString t = QStringLiteral("W") + QString::asprintf("%6.6d", integerOrFail(in.printoutNo));
        t += dateText(in.date);
        t += QString::asprintf("%4.4d", integerOrFail(in.reportNo));
        // Sales of both columns follow in order; blank entries are skipped, not written as zero.
        for (const std::array<QString, 7> *column : {&in.sale, &in.invoiceSale})
            for (const QString &s : *column)
                if (!s.trimmed().isEmpty())
                    t += amount(s);
        t += amount(in.total);
        // The two counts are joined as text, not added: "12" and "3" give "123".
        t += in.receiptCount + in.invoiceCount;
        t += amount(in.totalFromBegin);
        t += timeText(in.time);
        r.text = toCp1250(t);
    }
    const QString no = withoutBlanks(in.uniqueNo);
    // Unlike receipts, a 10-character number is refused here, and an identity is always set.
    if (no.size() != 11 && no.size() != 13)
        throw ECheckInput(QStringLiteral("Błędna wartość \"Nr unikatowy\""));
    // Only the three letters are upper-cased; the rest is kept as typed.
    r.text += splitUniqueNo(no.left(3).toUpper() + no.mid(3));
    r.identity = no.toLatin1();
    r.controlCode = toCp1250(in.controlNo.trimmed());
    r.id = ckDailyReport;
    return r;
}

TReceiptCheckInput ReceiptCheckInput(const TReceipt &receipt)
{
    TReceiptCheckInput in;
    // Any receipt-mask bit in DocType makes it a receipt (1); otherwise it is an invoice (2).
    in.docType = (receipt.DocType & DocTypeReceiptMask) ? 1 : 2;
    for (const TReceiptItem &item : receipt.ItemList())
        in.rows << qMakePair(item.Name, item.PTU);
    const QDateTime when = receipt.Timestamp.toQDateTime();
    in.date = when.date();
    // Seconds are dropped so the time matches the hh:mm text.
    in.time = QTime(when.time().hour(), when.time().minute());
    in.total = MyCurrToStr(receipt.Total);
    in.vat = MyCurrToStr(receipt.TotalTax);
    in.uniqueNo = receipt.UniqueNo;
    in.controlNo = receipt.Hash;
    return in;
}

TReceiptCheckInput ReceiptCheckInput(const TReceipt &receipt, const QString &text)
{
    TReceiptCheckInput in = ReceiptCheckInput(receipt);
    // Keeps the receipt's unique and control numbers; only the body becomes the given text.
    in.textMode = true;
    in.text = text;
    return in;
}

TReportCheckInput ReportCheckInput(const RFMRecord &record, const QString &uniqueNo, const QString &hash,
                                   const TFormatSettings &fs)
{
    TReportCheckInput in;
    const QDateTime when = record.Date.toQDateTime();
    in.date = when.date();
    in.time = QTime(when.time().hour(), when.time().minute());
    in.reportNo = QString::number(integerOrZero(record.ReportNumber));
    in.printoutNo = QString::number(integerOrZero(record.ReportPrintoutNo));
    for (int k = 0; k < 7; ++k) {
        // Sale columns are only trimmed here; BuildReportCheck normalizes them, while the totals
        // below are normalized now when they parse.
        in.sale[std::size_t(k)] = QString::fromLatin1(record.Sale[std::size_t(k)]).trimmed();
        in.invoiceSale[std::size_t(k)] = QString::fromLatin1(record.InvoiceSale[std::size_t(k)]).trimmed();
    }
    in.total = normalizedOrAsIs(record.TotalSale, fs);
    in.receiptCount = QString::fromLatin1(record.ReceiptCount).trimmed();
    in.invoiceCount = QString::fromLatin1(record.InvoiceCount).trimmed();
    in.totalFromBegin = normalizedOrAsIs(record.TotalSaleFromBegin, fs);
    in.uniqueNo = uniqueNo;
    in.controlNo = hash;
    return in;
}

TReportCheckInput ReportCheckInput(const QString &text, const QString &uniqueNo, const QString &hash)
{
    TReportCheckInput in;
    in.textMode = true;
    in.text = text;
    in.uniqueNo = uniqueNo;
    in.controlNo = hash;
    return in;
}

} // namespace velmor
