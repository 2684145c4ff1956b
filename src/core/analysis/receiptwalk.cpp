// The walk over the receipts and invoices of one electronic-copy file.

#include "analysis/dailyreportextractor.h"
#include "analysis/ecopytext.h"
#include "common/errors.h"
#include "common/valuehelpers.h"
#include "reports/taxtext.h"

#include <limits>

namespace velmor {

namespace {

constexpr int OpenUpperNumber = 1048575;

// Products of two amounts need more than 64 bits.
__extension__ typedef __int128 Int128;

// Sums of amounts read from damaged text must not overflow.
Currency addSaturated(Currency a, Currency b)
{
    std::int64_t r = 0;
    if (__builtin_add_overflow(a.raw(), b.raw(), &r))
        r = b.raw() > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return Currency::fromRaw(r);
}

Currency subSaturated(Currency a, Currency b)
{
    std::int64_t r = 0;
    if (__builtin_sub_overflow(a.raw(), b.raw(), &r))
        r = b.raw() < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return Currency::fromRaw(r);
}

Currency itemSum(const TReceipt &receipt)
{
    Currency sum;
    for (const TReceiptItem &item : receipt.ItemList())
        sum = addSaturated(sum, item.Total);
    return sum;
}

std::int64_t clampRaw(Int128 v)
{
    constexpr std::int64_t hi = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min();
    return v > hi ? hi : v < lo ? lo : std::int64_t(v);
}

// a / b rounded half away from zero (b > 0).
Int128 divRound(Int128 a, Int128 b)
{
    return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}

// a / b rounded half to even (b > 0).
Int128 divRoundEven(Int128 a, Int128 b)
{
    Int128 q = a / b;
    Int128 r = a % b;
    if (r < 0) {
        q -= 1;
        r += b;
    }
    if (2 * r > b || (2 * r == b && (q & 1)))
        ++q;
    return q;
}

bool isTaxLetter(QChar c)
{
    return c.unicode() >= 'A' && c.unicode() <= 'G';
}

bool hasTimePart(TDateTime d)
{
    return d.value() != double(d.dayNumber());
}

const TDateTime EarliestDate = *TDateTime::encode(100, 1, 1);
const TDateTime LatestDate = *TDateTime::encode(9999, 12, 31, 23, 59, 59, 999);

class TReceiptWalker
{
public:
    TReceiptWalker(const QStringList &lines, const TSearchRec &search, const QString &fileName,
                   const TAddRcpSummary &summary, const TAddRcpData &hit, TReceipt &receipt, QStringList *out,
                   const TFormatSettings &fs)
        : L(lines), S(search), FileName(fileName), Summary(summary), Hit(hit), R(receipt), Out(out), FS(fs)
    {
    }

    TReceiptWalkResult Run();

private:
    QString at(qsizetype i) const { return i >= 0 && i < L.size() ? L[i] : QString(); }
    bool printoutRangeOpen() const { return S.PrintoutNoFrom == -1 && S.PrintoutNoTo == -1; }
    bool docRangeOpen() const { return S.DocNoFrom == -1 && S.DocNoTo == -1; }
    bool datesOpen() const { return S.PrintoutDateFrom.isNull() && S.PrintoutDateTo.isNull(); }

    bool Line(int i, const QString &line);
    bool EndOfDocument(int i);
    bool Passes() const;
    void Report();
    void ClearDocument();
    void InsideDocument(int i, const QString &line);
    void ItemLines(int i, const QString &line, bool pendingAmount, bool pendingLetter);
    Currency ItemTotal(int i, const QString &line) const;
    void AddItem(const QString &ptu, Currency total, Currency quantity);
    void MatchItems();
    void Discount(int i, const QString &line);
    void Totals(const QString &line);
    void TaxPayer(int i, const QString &line);
    void NumberTime(int i, const QString &line);
    void DocumentNumber(int i, const QString &line);
    void DateRange(int i);
    int StartType(int i, const QString &line) const;
    void Start(int i, const QString &line);

    const QStringList &L;
    const TSearchRec &S;
    const QString &FileName;
    const TAddRcpSummary &Summary;
    const TAddRcpData &Hit;
    TReceipt &R;
    QStringList *Out;
    const TFormatSettings &FS;

    TReceiptWalkResult FResult;
    TRcpData FData;
    bool FInside = false;
    bool FEndPending = false;
    int FDocType = 0;
    QString FItemName;
    int FItemLine = -1;
    bool FPendingAmount = false;
    bool FPendingLetter = false;
    bool FStornoPending = false;
    QList<int> FAdded; // items added on the current line
    Currency FSubtotal;
    bool FDiscountPending = false;
    QList<int> FHits;
    QStringList FMatchedNames;
    bool FPrintoutMatched = false, FDocNoMatched = false, FDateMatched = false, FTextMatched = false,
         FPTUMatched = false, FAnyGood = false, FStornoMatched = false, FDiscountMatched = false,
         FTaxPayerMatched = false;
};

TReceiptWalkResult TReceiptWalker::Run()
{
    R.Clear();
    if (Out)
        Out->clear();
    for (int i = 0; i < L.size(); ++i) {
        const QString &line = L[i];
        if (line.size() <= 10)
            continue;
        try {
            if (Line(i, line))
                return FResult;
        } catch (const EConvertError &e) {
            throw EConvertError(QStringLiteral("%1 (wiersz %2)").arg(e.message()).arg(i + 1));
        }
    }
    if (FInside) {
        // The file ends inside a document: it is neither reported nor joined to another.
        FResult.Incomplete = true;
        FResult.IncompleteFirstLine = FData.FirstLine;
        FResult.IncompletePrintoutNo = FData.PrintoutNumber;
    }
    return FResult;
}

// True when the walk ends here.
bool TReceiptWalker::Line(int i, const QString &line)
{
    if (FEndPending && line.contains(marker::DocumentEnd) && EndOfDocument(i))
        return true;
    if (FInside)
        InsideDocument(i, line);
    Start(i, line);
    return false;
}

bool TReceiptWalker::EndOfDocument(int i)
{
    FEndPending = false;
    FInside = false;
    FData.LastLine = i;
    if ((Hit || Summary) && Passes())
        Report();
    FHits.clear();
    FMatchedNames.clear();
    if (S.OneDocMode && (FPrintoutMatched || FDocNoMatched)) {
        FResult.Reported = true;
        return true;
    }
    R.Clear();
    ClearDocument();
    return false;
}

bool TReceiptWalker::Passes() const
{
    const bool goods = S.Items.IsEmpty() || FAnyGood || FMatchedNames.size() == S.Items.Count();
    return (printoutRangeOpen() || FPrintoutMatched) && (S.Text.isEmpty() || FTextMatched)
           && (!S.TaxPayerId || FTaxPayerMatched) && goods && (S.PTU.isEmpty() || FPTUMatched)
           && (docRangeOpen() || FDocNoMatched) && (!S.HasStorno || FStornoMatched)
           && (!S.HasDiscount || FDiscountMatched) && (datesOpen() || FDateMatched);
}

void TReceiptWalker::Report()
{
    if (Hit) {
        if (FHits.isEmpty())
            Hit(FData, FData.FirstLine);
        for (int line : std::as_const(FHits))
            Hit(FData, line);
    }
    if (Summary) {
        Summary(R);
        R.Clear();
    }
    FResult.Reported = true;
}

void TReceiptWalker::ClearDocument()
{
    FPrintoutMatched = FDocNoMatched = FDateMatched = FTextMatched = FPTUMatched = FAnyGood = FStornoMatched =
        FDiscountMatched = FTaxPayerMatched = false;
    FDiscountPending = false;
    FStornoPending = false;
    FSubtotal = Currency();
}

void TReceiptWalker::InsideDocument(int i, const QString &line)
{
    const bool pendingAmount = FPendingAmount;
    const bool pendingLetter = FPendingLetter;
    FPendingAmount = FPendingLetter = false;
    FAdded.clear();

    if (pendingAmount) {
        const qsizetype amount = line.indexOf(marker::ItemAmount);
        if (amount >= 0) {
            const QChar last = line.back();
            const QString ptu = isTaxLetter(last) ? QString(last) : ExtractInvoicePTU(line, int(amount));
            const Currency quantity = ContainsQuantity(line, FS) ? ExtractQuantity(line, FS)
                                                                 : ExtractQuantity(at(i - 1), FS);
            AddItem(ptu, ItemTotal(i, line), quantity);
        }
    }
    qsizetype unique = line.indexOf(QStringView(u" \u00BB"));
    if (unique < 0)
        unique = line.indexOf(marker::UniqueNo);
    if (unique >= 0) {
        FEndPending = true;
        R.UniqueNo = line.mid(unique + 2).trimmed();
    }
    qsizetype p = line.indexOf(QLatin1String("Data wystawienia:"));
    if (p >= 0)
        R.Timestamp = MyStrToDate(line.mid(p + 17).trimmed());
    p = line.indexOf(QStringView(u"Data sprzeda\u017Cy  :"));
    if (p >= 0)
        R.SaleDate = MyStrToDate(line.mid(p + 17).trimmed());
    if (line.contains(QLatin1String("## STORNO ##"))) {
        R.HasStorno = true;
        FStornoMatched = true;
        FStornoPending = true;
        if (S.HasStorno)
            FHits.append(i);
    }
    if (line.contains(QLatin1String("RABAT ")) || line.contains(QStringView(u"DOP\u0141ATA")))
        Discount(i, line);
    if (Out)
        Out->append(line);
    if (!S.Text.isEmpty() && line.contains(S.Text)) {
        FTextMatched = true;
        FHits.append(i);
    }
    ItemLines(i, line, pendingAmount, pendingLetter);
    Totals(line);
    TaxPayer(i, line);
}

// Tests 9 to 11: the tax letter of an invoice item, a new item line, and the goods filter.
void TReceiptWalker::ItemLines(int i, const QString &line, bool, bool pendingLetter)
{
    const qsizetype amount = line.indexOf(marker::ItemAmount);
    if (pendingLetter && amount >= 0)
        AddItem(ExtractInvoicePTU(line, int(amount)), Currency(), Currency());
    const qsizetype name = line.indexOf(marker::ItemName);
    if (name >= 0) {
        FItemName = line.mid(1, qMax<qsizetype>(0, name - 1));
        FItemLine = i;
        if (S.DocumentType & DOC_TYPE_ALL_RECEIPTS_) {
            if (amount < 0)
                FPendingAmount = true;
            else
                AddItem(QString(line.back()), ItemTotal(i, line), ExtractQuantity(line, FS));
        } else {
            FPendingLetter = true;
        }
    }
    MatchItems();
}

Currency TReceiptWalker::ItemTotal(int i, const QString &line) const
{
    if (FDocType == DOC_TYPE_INVOICE || FDocType == DOC_TYPE_PHARMACY_INVOICE)
        return GetLastCurrDef(line, Currency(), FS);
    if (FDocType == DOC_TYPE_TICKET_RECEIPT)
        return ExtractTicketItemTotal(L, i, FS);
    return ExtractReceiptItemTotal(L, i, FS);
}

void TReceiptWalker::AddItem(const QString &ptu, Currency total, Currency quantity)
{
    R.AddItem(FItemName, ptu, total, quantity);
    R.Items(R.Count() - 1)->Storno = FStornoPending;
    FStornoPending = false;
    FAdded.append(R.Count() - 1);
}

void TReceiptWalker::MatchItems()
{
    for (int index : std::as_const(FAdded)) {
        const TReceiptItem &item = *R.Items(index);
        const QString name = item.Name.toUpper();
        for (int k = 0; k < S.Items.Count(); ++k) {
            const TItem &good = *S.Items.GetItem(k);
            const QString goodName = good.Name.toUpper();
            if (!name.contains(goodName) || !(good.PTU.isEmpty() || good.PTU == item.PTU))
                continue;
            if (S.AllItems) {
                if (!FMatchedNames.contains(goodName))
                    FMatchedNames.append(goodName);
            } else {
                FAnyGood = true;
                FHits.append(FItemLine);
            }
        }
        if (!S.PTU.isEmpty() && S.PTU == item.PTU) {
            FPTUMatched = true;
            FHits.append(FItemLine >= 0 ? FItemLine : 0);
        }
    }
}

void TReceiptWalker::Discount(int i, const QString &line)
{
    R.HasDiscount = true;
    FDiscountMatched = true;
    FDiscountPending = true;
    FSubtotal = Currency();
    const qsizetype mark = line.indexOf(marker::Discount);
    if (mark < 0)
        return;
    const QString rest = line.mid(mark + 1).trimmed();
    Currency amount = rest.contains(QLatin1Char('%')) ? Currency() : GetFirstCurrDef(rest, Currency(), FS);
    const QString above = at(i - 1);
    const QString below = at(i + 1);
    const auto difference = [&] {
        return subSaturated(GetLastCurrDef(below, Currency(), FS), GetLastCurrDef(above, Currency(), FS));
    };
    if (!amount.isZero()) {
        if (!above.contains(QLatin1String("Podsuma")) && !above.contains(QLatin1String("R a z e m"))
            && !above.contains(QLatin1String("Razem"))) {
            // A discount of the item just above.
            if (R.Count() > 0) {
                TReceiptItem &item = *R.Items(R.Count() - 1);
                item.Total = addSaturated(item.Total, amount);
            }
            FDiscountPending = false;
            return;
        }
        if (below.contains(QLatin1String("Razem Po Rabacie")) || above.contains(QLatin1String("Podsuma")))
            amount = difference();
    } else if (below.contains(QLatin1String("Razem Po Rabacie"))) {
        amount = difference();
    } else if (QString(above).remove(QLatin1Char(' ')).contains(QLatin1String("Razem"))) {
        FSubtotal = GetLastCurrDef(above, Currency(), FS);
    }
    if (FDiscountPending && !amount.isZero() && R.Count() > 0)
        TDailyReportExtractor::ApplyReceiptDiscount(R, amount);
}

// Tests 12 to 16: tax summary, total tax, totals and hash.
void TReceiptWalker::Totals(const QString &line)
{
    if (line.contains(marker::TaxSummary))
        ExtractPTUSaleData(line, R, FS);
    if (line.contains(marker::TotalTax) || line.toUpper().contains(QLatin1String("SUMA PTU")))
        R.TotalTax = GetLastCurrDef(line, R.TotalTax, FS);
    const qsizetype invoiceTotal = line.indexOf(marker::InvoiceTotal);
    if (invoiceTotal >= 0) {
        const qsizetype space = invoiceTotal > 0 ? line.lastIndexOf(QLatin1Char(' '), invoiceTotal - 1) : -1;
        R.TotalTax = MyStrToCurrDef(line.mid(space + 1, invoiceTotal - space - 1), Currency(), FS);
        const QString squeezed = QString(line).remove(QLatin1Char(' '));
        R.Total = squeezed.startsWith(marker::InvoiceTotal) ? GetLastCurrDef(squeezed, R.Total, FS)
                                                            : GetFirstCurrDef(squeezed, R.Total, FS);
    }
    if (line.contains(marker::ReceiptTotal)) {
        R.Total = GetLastCurrDef(QString(line).remove(QLatin1Char(' ')), R.Total, FS);
        if (FDiscountPending && !FSubtotal.isZero())
            TDailyReportExtractor::ApplyReceiptDiscount(R, subSaturated(R.Total, FSubtotal));
        FSubtotal = itemSum(R);
    }
    const qsizetype hash = line.indexOf(marker::Hash);
    if (hash >= 0)
        R.Hash += line.left(hash).trimmed();
}

// Tests 17 to 19: buyer's tax number, number and time line.
void TReceiptWalker::TaxPayer(int i, const QString &line)
{
    const auto taxNumberIn = [&](int at) {
        const QString id = ContainsTaxPayerId(line);
        if (id.isEmpty())
            return;
        R.TaxPayerId = id;
        if (S.TaxPayerId) {
            FTaxPayerMatched = true;
            FHits.append(at);
        }
    };
    if (at(i - 1).contains(marker::NumberTime))
        taxNumberIn(i);
    if (line.contains(marker::NumberTime)) {
        taxNumberIn(i);
        NumberTime(i, line);
    }
    if (line.contains(QStringView(u"N I P   n a b y w c y : ")) && i + 1 < L.size()) {
        R.TaxPayerId = QString(L[i + 1]).remove(QLatin1Char(' '));
        if (S.TaxPayerId) {
            FTaxPayerMatched = true;
            FHits.append(i + 1);
        }
    }
}

void TReceiptWalker::NumberTime(int i, const QString &line)
{
    const QString time = line.mid(line.indexOf(marker::NumberTime) + 1).trimmed();
    if (time.size() > 15) {
        R.Timestamp = MyStrToDateTime(time, R.Timestamp);
    } else {
        try {
            R.Timestamp = TDateTime(R.Timestamp.value() + MyStrToTime(time).value());
        } catch (const EConvertError &) {
            // A time that does not read adds nothing.
        }
    }
    FData.Date = R.Timestamp;
    DocumentNumber(i, line);
    DateRange(i);
}

void TReceiptWalker::DocumentNumber(int i, const QString &line)
{
    int number = StrToIntDef(CopyLine(line, QLatin1Char('F'), marker::DocNoEnd));
    if (number == 0)
        number = StrToIntDef(CopyLine(at(i - 1), QLatin1Char('F'), marker::DocNoEnd));
    FData.DocumentNumber = number;
    R.No = number;
    if (docRangeOpen())
        return;
    const int from = S.DocNoFrom == -1 ? 0 : S.DocNoFrom;
    const int to = S.DocNoTo == -1 ? OpenUpperNumber : S.DocNoTo;
    if (number >= from && number <= to) {
        FDocNoMatched = true;
        FHits.append(i);
    }
}

void TReceiptWalker::DateRange(int i)
{
    if (datesOpen())
        return;
    const TDateTime from = S.PrintoutDateFrom.isNull() ? EarliestDate : S.PrintoutDateFrom;
    const TDateTime to = S.PrintoutDateTo.isNull() ? LatestDate : S.PrintoutDateTo;
    const bool datesOnly = !hasTimePart(S.PrintoutDateFrom) && !hasTimePart(S.PrintoutDateTo);
    const TDateTime t = datesOnly ? R.Timestamp.datePart() : R.Timestamp;
    if (t >= from && t <= to) {
        FDateMatched = true;
        FHits.append(i);
    }
}

// The document type that starts on this line, 0 for none.
int TReceiptWalker::StartType(int i, const QString &line) const
{
    const auto receipt = [&](bool ticket) {
        return line.contains(marker::Receipt) && at(i + 5).contains(marker::Ticket) == ticket;
    };
    const auto invoice = [&](bool pharmacy) {
        if (!line.contains(QLatin1String("F A K T U R A")) || i + 2 >= L.size())
            return false;
        const QString a = L[i + 1], b = L[i + 2];
        return (a.contains(marker::InvoiceNo) || b.contains(marker::InvoiceNo))
               && (a.contains(marker::Pharmacy) || b.contains(marker::Pharmacy)) == pharmacy;
    };
    const auto test = [&](int type) {
        switch (type) {
        case DOC_TYPE_RECEIPT: return receipt(false);
        case DOC_TYPE_TICKET_RECEIPT: return receipt(true);
        case DOC_TYPE_PHARMACY_RECEIPT:
            return line.contains(marker::Pharmacy) && !at(i - 1).contains(QLatin1String("F A K T U R A"));
        case DOC_TYPE_INVOICE: return invoice(false);
        default: return invoice(true);
        }
    };
    static const QList<int> Any = {DOC_TYPE_RECEIPT, DOC_TYPE_INVOICE, DOC_TYPE_PHARMACY_RECEIPT,
                                   DOC_TYPE_PHARMACY_INVOICE, DOC_TYPE_TICKET_RECEIPT};
    static const QList<int> Receipts = {DOC_TYPE_RECEIPT, DOC_TYPE_PHARMACY_RECEIPT, DOC_TYPE_TICKET_RECEIPT};
    static const QList<int> Invoices = {DOC_TYPE_INVOICE, DOC_TYPE_PHARMACY_INVOICE};
    QList<int> single{S.DocumentType};
    const QList<int> *order = &Any;
    switch (S.DocumentType) {
    case DOC_TYPE_RECEIPT:
    case DOC_TYPE_INVOICE:
    case DOC_TYPE_PHARMACY_RECEIPT:
    case DOC_TYPE_TICKET_RECEIPT:
    case DOC_TYPE_PHARMACY_INVOICE: order = &single; break;
    case DOC_TYPE_ALL_RECEIPTS_: order = &Receipts; break;
    case DOC_TYPE_ALL_INVOICES: order = &Invoices; break;
    default: break;
    }
    for (int type : *order)
        if (test(type))
            return type;
    return 0;
}

void TReceiptWalker::Start(int i, const QString &line)
{
    const int type = StartType(i, line);
    if (type == 0)
        return;
    if (FInside) {
        // A second title inside a document tells its kind more exactly.
        FDocType = type;
        return;
    }
    const QString next = at(i + 1);
    const int printoutNo = StrToIntStrict(GetLastInt(next.contains(marker::InvoiceNo) ? next : at(i + 2)));
    if (!printoutRangeOpen()) {
        const int from = S.PrintoutNoFrom == -1 ? 0 : S.PrintoutNoFrom;
        const int to = S.PrintoutNoTo == -1 ? OpenUpperNumber : S.PrintoutNoTo;
        if (printoutNo < from || printoutNo > to)
            return;
        FPrintoutMatched = true;
        FHits.append(i + 1);
    }
    FInside = true;
    FDocType = type;
    if (type & DOC_TYPE_ALL_RECEIPTS_)
        R.Timestamp = MyStrToDate(next.mid(1, 10));
    R.DocType = type;
    int first = i;
    if (type == DOC_TYPE_INVOICE && at(i - 2).contains(QLatin1String("NIP: ")))
        first = i - 2;
    if (Out)
        for (int k = first; k <= i; ++k)
            Out->append(L[k]);
    FData = TRcpData{FileName, first, first, printoutNo, TDateTime(), 0, type};
    R.PrintoutNo = printoutNo;
}

} // namespace

TReceiptWalkResult TDailyReportExtractor::ExtractReceipt(const TSearchRec &searchRec, const QString &fileName,
                                                         const TAddRcpSummary &addRcpSummary,
                                                         const TAddRcpData &addRcpData, TReceipt &receipt,
                                                         QStringList *lines)
{
    const QStringList &fileLines = LoadFile(fileName);
    return TReceiptWalker(fileLines, searchRec, fileName, addRcpSummary, addRcpData, receipt, lines, FFormat).Run();
}

void TDailyReportExtractor::ApplyReceiptDiscount(TReceipt &receipt, Currency amount)
{
    if (receipt.Count() == 0 || amount.isZero())
        return;
    const Int128 sum = itemSum(receipt).raw();
    Currency leftover = amount;
    if (sum != 0) {
        // Ratio to four decimals; shares to 0.01, halves to even.
        const Int128 ratio = divRound(Int128(amount.raw()) * Currency::Scale, sum);
        for (int k = 0; k < receipt.Count(); ++k) {
            TReceiptItem &item = *receipt.Items(k);
            const Int128 cents = divRoundEven(Int128(item.Total.raw()) * ratio, Int128(Currency::Scale) * 100);
            const Currency share = Currency::fromRaw(clampRaw(cents * 100));
            item.Total = addSaturated(item.Total, share);
            leftover = subSaturated(leftover, share);
        }
    }
    const Currency cent = Currency::fromRaw(100);
    // Bounded: a leftover beyond a few rounds of cents only comes from damaged figures.
    for (int step = 0; step < 100000 && (leftover >= cent || leftover <= -cent);) {
        bool any = false;
        for (int k = 0; k < receipt.Count() && (leftover >= cent || leftover <= -cent); ++k) {
            TReceiptItem &item = *receipt.Items(k);
            if (item.Total <= Currency())
                continue;
            const Currency d = leftover > Currency() ? cent : -cent;
            item.Total += d;
            leftover -= d;
            any = true;
            ++step;
        }
        if (!any)
            break;
    }
    // What cannot be settled by cents (no item above zero, a fraction of a cent) stays with
    // the last item, so the items still add up to the document.
    if (!leftover.isZero()) {
        TReceiptItem &last = *receipt.Items(receipt.Count() - 1);
        last.Total = addSaturated(last.Total, leftover);
    }
}

} // namespace velmor
