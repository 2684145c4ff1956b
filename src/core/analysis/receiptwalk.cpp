// The walk over the receipts and invoices of one electronic-copy file.

#include "analysis/dailyreportextractor.h"
#include "analysis/ecopytext.h"
#include "common/errors.h"
#include "common/valuehelpers.h"
#include "reports/taxtext.h"

#include <QStringMatcher>

#include <algorithm>
#include <array>
#include <limits>
#include <span>

namespace velmor {

namespace {

constexpr int OpenUpperNumber = 1048575;

// Products of two amounts need more than 64 bits.
__extension__ typedef __int128 Int128;

// Sums of amounts read from damaged text must not overflow.
Currency addSaturated(Currency a, Currency b)
{
    // On overflow the sum is pinned to the int64 limit on the side b pushes towards: only a
    // positive b can overflow upwards, so the result is max for a positive b and min otherwise.
    std::int64_t r = 0;
    if (__builtin_add_overflow(a.raw(), b.raw(), &r))
        r = b.raw() > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return Currency::fromRaw(r);
}

Currency subSaturated(Currency a, Currency b)
{
    std::int64_t r = 0;
    // For a - b, overflow can only go upwards when b is negative, so the result is max for a
    // negative b and min otherwise.
    if (__builtin_sub_overflow(a.raw(), b.raw(), &r))
        r = b.raw() < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return Currency::fromRaw(r);
}

// Sums every item total, voided (Storno) items included, with saturation. A receipt without items
// gives 0.
Currency itemSum(const TReceipt &receipt)
{
    Currency sum;
    for (const TReceiptItem &item : receipt.ItemList())
        sum = addSaturated(sum, item.Total);
    return sum;
}

// Narrows a 128-bit product back to the raw int64 of a Currency. Values beyond the range are
// pinned to its limits instead of wrapping.
std::int64_t clampRaw(Int128 v)
{
    constexpr std::int64_t hi = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min();
    return v > hi ? hi : v < lo ? lo : std::int64_t(v);
}

// a / b rounded half away from zero (b > 0).
Int128 divRound(Int128 a, Int128 b)
{
    // Half the divisor is added to the magnitude before truncating, which rounds halves away from
    // zero: 7/2 gives (7+1)/2 = 4, and -7/2 gives -4.
    return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}

// a / b rounded half to even (b > 0).
Int128 divRoundEven(Int128 a, Int128 b)
{
    Int128 q = a / b;
    Int128 r = a % b;
    // C++ division truncates towards zero, so a negative a leaves a negative remainder. Stepping q
    // down and r up makes q the floor, with 0 <= r < b. For example, -5/2 starts as q=-2, r=-1 and
    // becomes q=-3, r=1.
    if (r < 0) {
        q -= 1;
        r += b;
    }
    // Rounds up when the remainder is over half, or exactly half with an odd q. So 5/2 (q=2, r=1)
    // stays 2, 7/2 (q=3) becomes 4, and -5/2 (q=-3) becomes -2.
    if (2 * r > b || (2 * r == b && (q & 1)))
        ++q;
    return q;
}

bool isTaxLetter(QChar c)
{
    // Only upper-case A to G count, one per entry of the seven-slot TTaxAmounts arrays.
    return c.unicode() >= 'A' && c.unicode() <= 'G';
}

bool hasTimePart(TDateTime d)
{
    // A value equal to its whole day number has no fraction, which DateRange takes as a date
    // without a time of day.
    return d.value() != double(d.dayNumber());
}

// What a line holds, found in one pass over its characters; the walk tests these bits
// instead of searching every line for every mark.
enum LineFlag : quint32 {
    // Bits 0 to 13 come from single marker characters (markFlag), bits 14 to 21 from phrases
    // (phraseFlags), and fText from MarkText.
    fAmount = 1u << 0,
    fName = 1u << 1,
    fUnique = 1u << 2,
    fEnd = 1u << 3,
    fNumberTime = 1u << 4,
    fTaxSummary = 1u << 5,
    fTotalTax = 1u << 6,
    fInvoiceTotal = 1u << 7,
    fReceiptTotal = 1u << 8,
    fHash = 1u << 9,
    fReceipt = 1u << 10,
    fTicket = 1u << 11,
    fPharmacy = 1u << 12,
    fInvoiceNo = 1u << 13,
    fInvoiceTitle = 1u << 14,
    fStorno = 1u << 15,
    fDiscountLine = 1u << 16,
    fIssueDate = 1u << 17,
    fSaleDate = 1u << 18,
    fSumaPtu = 1u << 19,
    fBuyerNip = 1u << 20,
    fSellerNip = 1u << 21,
    fText = 1u << 22, // holds the searched text
};

// Any other character above ASCII gives 0 and adds nothing to the line's flags.
quint32 markFlag(char16_t c)
{
    switch (c) {
    case 0x00A8: return fAmount;
    case 0x00A0: return fName;
    case 0x00BB: return fUnique;
    case 0x2021: return fEnd;
    case 0x02C7: return fNumberTime;
    case 0x2018: return fTaxSummary;
    case 0x00B4: return fTotalTax;
    case 0x2026: return fInvoiceTotal;
    case 0x00B7: return fReceiptTotal;
    case 0x00AC: return fHash;
    case 0x00A4: return fReceipt;
    case 0x013D: return fTicket;
    case 0x2020: return fPharmacy;
    case 0x00B0: return fInvoiceNo;
    default: return 0;
    }
}

// The long s, which compares equal to "s" when letter case is ignored.
constexpr char16_t LongS = 0x017F;

// The texts the walk looks for in the lines.
constexpr QStringView StornoText = u"## STORNO ##";
constexpr QStringView DiscountText = u"RABAT ";
// DiscountText and SurchargeText set the same flag, so a surcharge line goes through Discount
// exactly like a discount line.
constexpr QStringView SurchargeText = u"DOP\u0141ATA";
// IssueDateText and SaleDateText are both 17 characters long, which is why InsideDocument skips 17
// characters past where either is found.
constexpr QStringView IssueDateText = u"Data wystawienia:";
constexpr QStringView SaleDateText = u"Data sprzeda\u017Cy  :";
constexpr QStringView InvoiceTitleText = u"F A K T U R A";
// Only marks the label. TaxPayer takes the buyer's number from the whole line below.
constexpr QStringView BuyerNipText = u"N I P   n a b y w c y : ";
constexpr QStringView SellerNipText = u"NIP: ";
constexpr QStringView SumaPtuText = u"SUMA PTU"; // letter case ignored

// The texts the walk looks for that begin at the start of `rest`. Their second characters
// are compared first, as most candidates differ there.
quint32 phraseFlags(QStringView rest)
{
    const auto flag = [rest](QStringView text, quint32 f) {
        // Every text here is longer than one character, so the size test, done first, makes
        // rest[1] safe to read.
        return rest.size() >= text.size() && rest[1] == text[1] && rest.startsWith(text) ? f : 0;
    };
    // Only "u" and "U" compare equal to "u" when letter case is ignored.
    const auto sumaPtu = [rest]() -> quint32 {
        // SumaPtuText has 'u' second, so any other second character is rejected before the
        // costlier case-insensitive compare.
        const bool u = rest.size() >= SumaPtuText.size()
                       && (rest[1] == QLatin1Char('u') || rest[1] == QLatin1Char('U'));
        return u && rest.startsWith(SumaPtuText, Qt::CaseInsensitive) ? quint32(fSumaPtu) : 0u;
    };
    switch (rest.front().unicode()) {
    case '#': return flag(StornoText, fStorno);
    case 'R': return flag(DiscountText, fDiscountLine);
    // Three phrases start with 'D', so all three are tested and their flags combined.
    case 'D': return flag(SurchargeText, fDiscountLine) | flag(IssueDateText, fIssueDate) | flag(SaleDateText, fSaleDate);
    case 'F': return flag(InvoiceTitleText, fInvoiceTitle);
    case 'N': return flag(BuyerNipText, fBuyerNip) | flag(SellerNipText, fSellerNip);
    case 'S':
    case 's':
    case LongS: return sumaPtu();
    default: return 0;
    }
}

// The ASCII characters that begin a text looked for.
constexpr std::array<bool, 128> phraseStarts()
{
    // This table must list the first character of every case in phraseFlags (except LongS, handled
    // in LineFlags). A phrase starting with any other character is never tested.
    std::array<bool, 128> starts{};
    for (char c : {'#', 'R', 'D', 'F', 'N', 'S', 's'})
        starts[std::size_t(c)] = true;
    return starts;
}
constexpr std::array<bool, 128> PhraseStarts = phraseStarts();

// Markers are the only characters above ASCII that matter, and a text looked for is tested
// only where its first character stands, so each character costs a table look-up.
quint32 LineFlags(QStringView line)
{
    quint32 flags = 0;
    // Every position is tried, so a phrase or marker counts wherever it stands in the line, not
    // only at its start.
    for (qsizetype k = 0; k < line.size(); ++k) {
        const char16_t c = line[k].unicode();
        if (c >= 0x80)
            flags |= c == LongS ? phraseFlags(line.mid(k)) : markFlag(c);
        else if (PhraseStarts[c])
            flags |= phraseFlags(line.mid(k));
    }
    return flags;
}

// A buyer's tax number needs ten digits; counted only on the few lines that may hold one.
bool hasTenDigits(QStringView line)
{
    // Digits are counted anywhere in the line, not as one run. This is only a cheap screen before
    // ContainsTaxPayerId.
    return std::count_if(line.begin(), line.end(), [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; })
           >= 10;
}

// DateRange uses these as the bounds a search leaves open.
const TDateTime EarliestDate = *TDateTime::encode(100, 1, 1);
const TDateTime LatestDate = *TDateTime::encode(9999, 12, 31, 23, 59, 59, 999);

// Walks one file's lines once, in order. Start opens a document on a title line. InsideDocument
// reads each following line into R and records which filters matched and which lines were hits.
// EndOfDocument closes the document at an end marker that follows a unique-number line, and
// reports it when Passes. Every member bound to a constructor argument is a reference, so the
// walker must not outlive those arguments.
class TReceiptWalker
{
public:
    TReceiptWalker(const TECopyLines &lines, const TSearchRec &search, const QString &fileName,
                   const TAddRcpSummary &summary, const TAddRcpData &hit, TReceipt &receipt, QStringList *out,
                   const TFormatSettings &fs)
        : L(lines), S(search), FileName(fileName), Summary(summary), Hit(hit), R(receipt), Out(out), FS(fs),
          FFigures(summary || search.OneDocMode)
    {
        // The goods are upper-cased once here, so MatchItems only upper-cases the item names.
        for (int k = 0; k < S.Items.Count(); ++k)
            FGoodNames.append(S.Items.GetItem(k)->Name.toUpper());
    }

    TReceiptWalkResult Run();

private:
    QStringView at(qsizetype i) const { return L.at(i); }
    // The index is checked against the range, so neighbours such as i - 1 or i + 5 can be tested
    // freely. Lines outside the file have no flags.
    bool has(qsizetype i, quint32 flag) const { return i >= 0 && i < F.size() && (F[i] & flag); }
    // A range is open only when both ends are -1 (dates: both null). A single given end makes the
    // other default to 0 or OpenUpperNumber (dates: EarliestDate or LatestDate).
    bool printoutRangeOpen() const { return S.PrintoutNoFrom == -1 && S.PrintoutNoTo == -1; }
    bool docRangeOpen() const { return S.DocNoFrom == -1 && S.DocNoTo == -1; }
    bool datesOpen() const { return S.PrintoutDateFrom.isNull() && S.PrintoutDateTo.isNull(); }

    void MarkText();
    bool Line(int i, QStringView line);
    bool EndOfDocument(int i);
    bool Passes() const;
    void Report();
    void ClearDocument();
    void InsideDocument(int i, QStringView line);
    void ItemLines(int i, QStringView line, bool pendingLetter);
    Currency ItemTotal(int i, QStringView line) const;
    void AddItem(const QString &ptu, Currency total, Currency quantity);
    void MatchItems(int i);
    void Discount(int i, QStringView line);
    void Totals(int i, QStringView line);
    void TaxPayer(int i, QStringView line);
    void NumberTime(int i, QStringView line);
    void DocumentNumber(int i, QStringView line);
    void DateRange(int i);
    int StartType(int i) const;
    void Start(int i);

    const TECopyLines &L;
    // Filled for every line before the walk, because StartType and TaxPayer look at lines ahead of
    // the current one.
    QList<quint32> F; // LineFlags of every line
    const TSearchRec &S;
    const QString &FileName;
    const TAddRcpSummary &Summary;
    const TAddRcpData &Hit;
    TReceipt &R;
    QStringList *Out;
    const TFormatSettings &FS;
    // Whether anybody reads the documents' figures: only the summary callback and the
    // receipt that one-document mode stops with hand them on. Without them the walk leaves
    // out item totals, the amounts of discounts, tax figures, totals and the hash, none of
    // which decides a hit.
    const bool FFigures;

    TReceiptWalkResult FResult;
    TRcpData FData;
    // True between Start and the EndOfDocument that closes the document.
    bool FInside = false;
    // Set by a unique-number line. Only after that does an end-marker line close the document.
    bool FEndPending = false;
    int FDocType = 0;
    QString FItemName;
    // The last name line. Items added later take its name, and goods hits point at it.
    int FItemLine = -1;
    // A receipt name line had no amount, so the next line must carry it.
    bool FPendingAmount = false;
    // An invoice name line was read, so the next amount line supplies its tax label.
    bool FPendingLetter = false;
    bool FStornoPending = false;
    // Indexes into R's items added on the current line. Cleared by InsideDocument and read by
    // MatchItems.
    QList<int> FAdded; // items added on the current line
    // The total read above a percentage discount. After a receipt total it holds the item sum, so
    // a repeated total line spreads only the remaining gap.
    Currency FSubtotal;
    bool FDiscountPending = false;
    // Hit lines of the current document, in the order found. The same line may appear more than
    // once.
    QList<int> FHits;
    QStringList FGoodNames; // the goods looked for, upper-cased
    // Distinct upper-cased goods names matched, used only in AllItems mode.
    QStringList FMatchedNames;
    bool FPrintoutMatched = false, FDocNoMatched = false, FDateMatched = false, FTextMatched = false,
         FPTUMatched = false, FAnyGood = false, FStornoMatched = false, FDiscountMatched = false,
         FTaxPayerMatched = false;
};

TReceiptWalkResult TReceiptWalker::Run()
{
    // R and Out start empty for every walk.
    R.Clear();
    if (Out)
        Out->clear();
    F.resize(L.size());
    for (qsizetype i = 0; i < L.size(); ++i)
        F[i] = LineFlags(L[i]);
    if (!S.Text.isEmpty())
        MarkText();
    for (int i = 0; i < L.size(); ++i) {
        const QStringView line = L[i];
        // Lines of 10 characters or fewer are skipped completely: they are not copied to Out and
        // never open or close a document. Their flags still answer has() checks.
        if (line.size() <= 10)
            continue;
        try {
            if (Line(i, line))
                return FResult;
        } catch (const EConvertError &e) {
            // The one-based line number is added to the message, and the walk stops with the
            // exception.
            throw EConvertError(QStringLiteral("%1 (wiersz %2)").arg(e.message()).arg(i + 1));
        }
    }
    // FInside is still set, so the last document never met its end line.
    if (FInside) {
        // The file ends inside a document: it is neither reported nor joined to another.
        FResult.Incomplete = true;
        FResult.IncompleteFirstLine = FData.FirstLine;
        FResult.IncompletePrintoutNo = FData.PrintoutNumber;
    }
    return FResult;
}

// Flags the lines that hold the searched text, found in one search of the whole file: a
// match counts for a line when it lies within the line's text.
void TReceiptWalker::MarkText()
{
    // Each match is taken in the file's whole text. Matches come in increasing order, so the line
    // index only moves forwards. Searching again from at + 1 also finds overlapping matches.
    const QStringMatcher matcher(S.Text);
    const QStringView text = L.text();
    const qsizetype length = S.Text.size();
    qsizetype i = 0;
    for (qsizetype at = matcher.indexIn(text); at >= 0 && i < L.size(); at = matcher.indexIn(text, at + 1)) {
        // Advances to the first line that reaches past the match's end. With offset(i) being line
        // i's start in the text, the line is marked only when it also starts at or before the
        // match. A match running across a line break therefore marks nothing.
        while (i < L.size() && L.offset(i) + L[i].size() < at + length)
            ++i;
        if (i < L.size() && L.offset(i) <= at)
            F[i] |= fText;
    }
}

// True when the walk ends here.
bool TReceiptWalker::Line(int i, QStringView line)
{
    // The end test comes before InsideDocument, so the closing line is neither read into the
    // document nor copied to Out. Because FInside is then false, Start can still open the next
    // document on the same line.
    if (FEndPending && has(i, fEnd) && EndOfDocument(i))
        return true;
    if (FInside)
        InsideDocument(i, line);
    Start(i);
    return false;
}

bool TReceiptWalker::EndOfDocument(int i)
{
    FEndPending = false;
    FInside = false;
    FData.LastLine = i;
    // Without callbacks nobody receives a report, so Passes is not even checked.
    if ((Hit || Summary) && Passes())
        Report();
    FHits.clear();
    FMatchedNames.clear();
    // One-document mode stops here even when the document failed other filters. R is not cleared,
    // so the receipt reaches the caller unless Summary already took it.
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
    // Goods pass with no goods filter, with any good matched (the non-AllItems mode), or when
    // every goods name was matched. For example, with AllItems and goods "MLEKO" and "CHLEB", a
    // receipt holding only the first matches 1 of 2 and fails.
    const bool goods = S.Items.IsEmpty() || FAnyGood || FMatchedNames.size() == S.Items.Count();
    return (printoutRangeOpen() || FPrintoutMatched) && (S.Text.isEmpty() || FTextMatched)
           && (!S.TaxPayerId || FTaxPayerMatched) && goods && (S.PTU.isEmpty() || FPTUMatched)
           && (docRangeOpen() || FDocNoMatched) && (!S.HasStorno || FStornoMatched)
           && (!S.HasDiscount || FDiscountMatched) && (datesOpen() || FDateMatched);
}

void TReceiptWalker::Report()
{
    if (Hit) {
        // A passing document with no hit line (every filter open) is reported once, at its first
        // line.
        if (FHits.isEmpty())
            Hit(FData, FData.FirstLine);
        for (int line : std::as_const(FHits))
            Hit(FData, line);
    }
    if (Summary) {
        Summary(R);
        // Clearing here stops the reported figures from carrying over into the next document.
        R.Clear();
    }
    FResult.Reported = true;
}

// FInside and FEndPending are reset by EndOfDocument, and FData and FDocType by the next Start, so
// they are not touched here.
void TReceiptWalker::ClearDocument()
{
    FPrintoutMatched = FDocNoMatched = FDateMatched = FTextMatched = FPTUMatched = FAnyGood = FStornoMatched =
        FDiscountMatched = FTaxPayerMatched = false;
    FDiscountPending = false;
    FStornoPending = false;
    // An item line cut off by the end of its document waits for nothing in the next one.
    FPendingAmount = FPendingLetter = false;
    FSubtotal = Currency();
}

void TReceiptWalker::InsideDocument(int i, QStringView line)
{
    // The pending states hold only for the line right after a name line. They are copied and reset
    // first, and ItemLines may set them again for this line.
    const bool pendingAmount = FPendingAmount;
    const bool pendingLetter = FPendingLetter;
    FPendingAmount = FPendingLetter = false;
    FAdded.clear();

    const quint32 f = F[i];
    if (pendingAmount && (f & fAmount)) {
        const qsizetype amount = IndexOfChar(line, marker::ItemAmount);
        if (amount >= 0) {
            const QChar last = line.back();
            // The tax letter is the line's last character when it is A to G. Otherwise the
            // invoice-style label before the amount is used.
            const QString ptu = isTaxLetter(last) ? QString(last) : ExtractInvoicePTU(line, int(amount));
            // The quantity is taken from this line, else from the line above (the name line).
            // ExtractQuantity throws when neither has one, and Run adds the line number to the
            // error.
            const Currency quantity = ContainsQuantity(line, FS) ? ExtractQuantity(line, FS)
                                                                 : ExtractQuantity(at(i - 1), FS);
            AddItem(ptu, ItemTotal(i, line), quantity);
        }
    }
    if (f & fUnique) {
        // The unique number follows " »". With only the bare marker, the two characters starting
        // at the marker are skipped instead.
        qsizetype unique = line.indexOf(QStringView(u" \u00BB"));
        if (unique < 0)
            unique = IndexOfChar(line, marker::UniqueNo);
        // From now on the next end-marker line closes the document.
        FEndPending = true;
        R.UniqueNo = line.mid(unique + 2).trimmed().toString();
    }
    if (f & fIssueDate)
        R.Timestamp = MyStrToDate(line.mid(line.indexOf(IssueDateText) + 17).trimmed());
    if (f & fSaleDate)
        R.SaleDate = MyStrToDate(line.mid(line.indexOf(SaleDateText) + 17).trimmed());
    // The next item added is marked voided. The line is a hit only when the search asks for voided
    // items.
    if (f & fStorno) {
        R.HasStorno = true;
        FStornoMatched = true;
        FStornoPending = true;
        if (S.HasStorno)
            FHits.append(i);
    }
    if (f & fDiscountLine)
        Discount(i, line);
    // Out receives every line read inside a document, after the start lines that Start copied. The
    // closing line is left out.
    if (Out)
        Out->append(line.toString());
    if (!S.Text.isEmpty() && (f & fText)) {
        FTextMatched = true;
        FHits.append(i);
    }
    ItemLines(i, line, pendingLetter);
    // Without FFigures, discounts are still flagged by Discount, but totals, taxes and the hash
    // are skipped.
    if (FFigures)
        Totals(i, line);
    // Runs even without figures, because the number/time line gives the date and document number
    // that the filters need.
    TaxPayer(i, line);
}

// Tests 9 to 11: the tax letter of an invoice item, a new item line, and the goods filter.
void TReceiptWalker::ItemLines(int i, QStringView line, bool pendingLetter)
{
    const qsizetype amount = has(i, fAmount) ? IndexOfChar(line, marker::ItemAmount) : -1;
    // The total and quantity of an invoice item stay zero; only its tax label is read here.
    if (pendingLetter && amount >= 0)
        AddItem(ExtractInvoicePTU(line, int(amount)), Currency(), Currency());
    if (has(i, fName)) {
        const qsizetype name = IndexOfChar(line, marker::ItemName);
        // The name runs from index 1 up to just before the name marker. A marker at index 0 or 1
        // gives an empty name.
        FItemName = line.mid(1, qMax<qsizetype>(0, name - 1)).toString();
        FItemLine = i;
        // The path is chosen by the search's DocumentType, not by the document's. Any filter
        // sharing a bit with DOC_TYPE_ALL_RECEIPTS_, DOC_TYPE_ANY (255) included, reads name lines
        // as receipt items.
        if (S.DocumentType & DOC_TYPE_ALL_RECEIPTS_) {
            if (amount < 0)
                FPendingAmount = true;
            else
                AddItem(QString(line.back()), ItemTotal(i, line), ExtractQuantity(line, FS));
        } else {
            FPendingLetter = true;
        }
    }
    // Runs on every inside line, but only items added on this line (FAdded) are looked at.
    MatchItems(i);
}

Currency TReceiptWalker::ItemTotal(int i, QStringView line) const
{
    if (!FFigures)
        return Currency();
    // Invoices take the last amount on the line. Tickets and other receipts go through the
    // helpers, which may read neighbouring lines.
    if (FDocType == DOC_TYPE_INVOICE || FDocType == DOC_TYPE_PHARMACY_INVOICE)
        return GetLastCurrDef(line, Currency(), FS);
    if (FDocType == DOC_TYPE_TICKET_RECEIPT)
        return ExtractTicketItemTotal(L, i, FS);
    return ExtractReceiptItemTotal(L, i, FS);
}

void TReceiptWalker::AddItem(const QString &ptu, Currency total, Currency quantity)
{
    R.AddItem(FItemName, ptu, total, quantity);
    // Consumes a pending storno, so only the first item after a storno line is marked voided.
    R.Items(R.Count() - 1)->Storno = FStornoPending;
    FStornoPending = false;
    FAdded.append(R.Count() - 1);
}

void TReceiptWalker::MatchItems(int i)
{
    for (int index : std::as_const(FAdded)) {
        const TReceiptItem &item = *R.Items(index);
        // Goods match by substring of the upper-cased name. An empty goods PTU accepts any tax
        // letter.
        const QString name = FGoodNames.isEmpty() ? QString() : item.Name.toUpper();
        for (int k = 0; k < S.Items.Count(); ++k) {
            const TItem &good = *S.Items.GetItem(k);
            const QString &goodName = FGoodNames.at(k);
            if (!name.contains(goodName) || !(good.PTU.isEmpty() || good.PTU == item.PTU))
                continue;
            if (S.AllItems) {
                if (!FMatchedNames.contains(goodName))
                    FMatchedNames.append(goodName);
            } else {
                FAnyGood = true;
                // A goods hit points at the item's name line, while a PTU hit (below) points at
                // the current line.
                FHits.append(FItemLine);
            }
        }
        // An exact comparison, so an exempt invoice item's "ZW. " matches only that same text.
        if (!S.PTU.isEmpty() && S.PTU == item.PTU) {
            FPTUMatched = true;
            FHits.append(i);
        }
    }
}

void TReceiptWalker::Discount(int i, QStringView line)
{
    // Flags are set even when no amount is read, so the discount filter works without figures.
    R.HasDiscount = true;
    FDiscountMatched = true;
    FDiscountPending = true;
    FSubtotal = Currency();
    const qsizetype mark = IndexOfChar(line, marker::Discount);
    if (mark < 0 || !FFigures)
        return;
    const QStringView rest = line.mid(mark + 1).trimmed();
    // A percentage discount gives no amount here. Any amount then comes from the neighbouring
    // lines.
    Currency amount = rest.contains(QLatin1Char('%')) ? Currency() : GetFirstCurrDef(rest, Currency(), FS);
    const QStringView above = at(i - 1);
    const QStringView below = at(i + 1);
    // The last amount below minus the last amount above. For example, "Podsuma 20,00" above and
    // "Razem Po Rabacie 18,00" below give -2,00.
    const auto difference = [&] {
        return subSaturated(GetLastCurrDef(below, Currency(), FS), GetLastCurrDef(above, Currency(), FS));
    };
    if (!amount.isZero()) {
        // With no subtotal or total label above, the amount belongs to the item just above. It is
        // added with its own sign, and nothing is spread over the receipt.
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
    } else if (above.toString().remove(QLatin1Char(' ')).contains(QLatin1String("Razem"))) {
        FSubtotal = GetLastCurrDef(above, Currency(), FS);
    }
    // Spreads the amount over all items in proportion to their totals.
    if (FDiscountPending && !amount.isZero() && R.Count() > 0)
        TDailyReportExtractor::ApplyReceiptDiscount(R, amount);
}

// Tests 12 to 16: tax summary, total tax, totals and hash.
void TReceiptWalker::Totals(int i, QStringView line)
{
    const quint32 f = F[i];
    if (f & fTaxSummary)
        ExtractPTUSaleData(line, R, FS);
    // When the line holds no amount, the previous total tax is kept.
    if (f & (fTotalTax | fSumaPtu))
        R.TotalTax = GetLastCurrDef(line, R.TotalTax, FS);
    if (f & fInvoiceTotal) {
        const qsizetype invoiceTotal = IndexOfChar(line, marker::InvoiceTotal);
        // The total tax is the number between the last space before the invoice-total marker and
        // the marker itself. It is 0 when that text does not read as an amount.
        const qsizetype space = invoiceTotal > 0 ? line.lastIndexOf(QLatin1Char(' '), invoiceTotal - 1) : -1;
        R.TotalTax = MyStrToCurrDef(line.mid(space + 1, invoiceTotal - space - 1), Currency(), FS);
        const QString squeezed = line.toString().remove(QLatin1Char(' '));
        // Spaces are removed. A line starting with the marker takes its last amount, any other its
        // first.
        R.Total = squeezed.startsWith(marker::InvoiceTotal) ? GetLastCurrDef(squeezed, R.Total, FS)
                                                            : GetFirstCurrDef(squeezed, R.Total, FS);
    }
    if (f & fReceiptTotal) {
        R.Total = GetLastCurrDef(line.toString().remove(QLatin1Char(' ')), R.Total, FS);
        // After a percentage discount, the gap between the total and the subtotal is spread over
        // the items. For example, a 20,00 subtotal and an 18,00 total spread -2,00.
        if (FDiscountPending && !FSubtotal.isZero())
            TDailyReportExtractor::ApplyReceiptDiscount(R, subSaturated(R.Total, FSubtotal));
        FSubtotal = itemSum(R);
    }
    if (f & fHash)
        R.Hash += line.left(IndexOfChar(line, marker::Hash)).trimmed();
}

// Tests 17 to 19: buyer's tax number, number and time line.
void TReceiptWalker::TaxPayer(int i, QStringView line)
{
    // The buyer's number is looked for on the number/time line and on the line after it.
    const auto taxNumberIn = [&](int at) {
        // The device's own unique number (13 characters hold ten digits) follows " »" on the
        // line below the number line; it is never the buyer's.
        if (has(i, fUnique) || !hasTenDigits(line))
            return;
        const QString id = ContainsTaxPayerId(line);
        if (id.isEmpty())
            return;
        R.TaxPayerId = id;
        if (S.TaxPayerId) {
            FTaxPayerMatched = true;
            FHits.append(at);
        }
    };
    if (has(i - 1, fNumberTime))
        taxNumberIn(i);
    if (has(i, fNumberTime)) {
        taxNumberIn(i);
        NumberTime(i, line);
    }
    if (has(i, fBuyerNip) && i + 1 < L.size()) {
        // The whole next line, spaces removed, becomes the number without any digit check. The i +
        // 1 bound is checked because L is indexed directly.
        R.TaxPayerId = L[i + 1].toString().remove(QLatin1Char(' '));
        if (S.TaxPayerId) {
            FTaxPayerMatched = true;
            FHits.append(i + 1);
        }
    }
}

void TReceiptWalker::NumberTime(int i, QStringView line)
{
    const QStringView time = line.mid(IndexOfChar(line, marker::NumberTime) + 1).trimmed();
    // Over 15 characters is read as a full date and time, falling back to the current timestamp.
    // Shorter text is a time added to the date already read (from the start line or the issue
    // date).
    if (time.size() > 15) {
        R.Timestamp = MyStrToDateTime(time.toString(), R.Timestamp);
    } else {
        try {
            R.Timestamp = TDateTime(R.Timestamp.value() + MyStrToTime(time).value());
        } catch (const EConvertError &) {
            // A time that does not read adds nothing.
        }
    }
    // The timestamp must be set before DateRange runs below, which compares it.
    FData.Date = R.Timestamp;
    DocumentNumber(i, line);
    DateRange(i);
}

void TReceiptWalker::DocumentNumber(int i, QStringView line)
{
    // The number is the text between 'F' and the document-number end marker. A result of 0 tries
    // the line above instead.
    int number = StrToIntDef(CopyLine(line, QLatin1Char('F'), marker::DocNoEnd));
    if (number == 0)
        number = StrToIntDef(CopyLine(at(i - 1), QLatin1Char('F'), marker::DocNoEnd));
    FData.DocumentNumber = number;
    R.No = number;
    if (docRangeOpen())
        return;
    // For example, DocNoFrom=5 with DocNoTo=-1 accepts 5 up to OpenUpperNumber.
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
    // When neither bound carries a time of day, only the timestamp's date is compared. A bare-day
    // upper bound then accepts a document stamped later that same day.
    const bool datesOnly = !hasTimePart(S.PrintoutDateFrom) && !hasTimePart(S.PrintoutDateTo);
    const TDateTime t = datesOnly ? R.Timestamp.datePart() : R.Timestamp;
    if (t >= from && t <= to) {
        FDateMatched = true;
        FHits.append(i);
    }
}

// The document type that starts on this line, 0 for none.
int TReceiptWalker::StartType(int i) const
{
    if (!has(i, fReceipt | fPharmacy | fInvoiceTitle))
        return 0;
    // A receipt marker makes a ticket receipt when the ticket marker stands five lines below, and
    // a plain receipt otherwise.
    const auto receipt = [&](bool ticket) { return has(i, fReceipt) && has(i + 5, fTicket) == ticket; };
    const auto invoice = [&](bool pharmacy) {
        if (!has(i, fInvoiceTitle) || i + 2 >= L.size())
            return false;
        // An invoice needs its number marker on one of the next two lines. A pharmacy marker on
        // one of them makes it a pharmacy invoice.
        return (has(i + 1, fInvoiceNo) || has(i + 2, fInvoiceNo))
               && (has(i + 1, fPharmacy) || has(i + 2, fPharmacy)) == pharmacy;
    };
    const auto test = [&](int type) {
        switch (type) {
        case DOC_TYPE_RECEIPT: return receipt(false);
        case DOC_TYPE_TICKET_RECEIPT: return receipt(true);
        case DOC_TYPE_PHARMACY_RECEIPT:
            // A pharmacy marker right under an invoice title belongs to a pharmacy invoice, so it
            // does not start a receipt.
            return has(i, fPharmacy) && !has(i - 1, fInvoiceTitle);
        case DOC_TYPE_INVOICE: return invoice(false);
        default: return invoice(true);
        }
    };
    // Types are tried in order and the first match wins. A type combination not listed in the
    // switch below falls back to Any.
    static constexpr int Any[] = {DOC_TYPE_RECEIPT, DOC_TYPE_INVOICE, DOC_TYPE_PHARMACY_RECEIPT,
                                  DOC_TYPE_PHARMACY_INVOICE, DOC_TYPE_TICKET_RECEIPT};
    static constexpr int Receipts[] = {DOC_TYPE_RECEIPT, DOC_TYPE_PHARMACY_RECEIPT, DOC_TYPE_TICKET_RECEIPT};
    static constexpr int Invoices[] = {DOC_TYPE_INVOICE, DOC_TYPE_PHARMACY_INVOICE};
    const int single[] = {S.DocumentType};
    std::span<const int> order = Any;
    switch (S.DocumentType) {
    case DOC_TYPE_RECEIPT:
    case DOC_TYPE_INVOICE:
    case DOC_TYPE_PHARMACY_RECEIPT:
    case DOC_TYPE_TICKET_RECEIPT:
    case DOC_TYPE_PHARMACY_INVOICE: order = single; break;
    case DOC_TYPE_ALL_RECEIPTS_: order = Receipts; break;
    case DOC_TYPE_ALL_INVOICES: order = Invoices; break;
    default: break;
    }
    for (int type : order)
        if (test(type))
            return type;
    return 0;
}

void TReceiptWalker::Start(int i)
{
    const int type = StartType(i);
    if (type == 0)
        return;
    if (FInside) {
        // A second title inside a document tells its kind more exactly.
        FDocType = type;
        return;
    }
    // The printout number is the last integer on the invoice-number line when that is the next
    // line, else on the line after.
    const QStringView next = at(i + 1);
    const int printoutNo = StrToIntStrict(GetLastInt((has(i + 1, fInvoiceNo) ? next : at(i + 2)).toString()));
    if (!printoutRangeOpen()) {
        const int from = S.PrintoutNoFrom == -1 ? 0 : S.PrintoutNoFrom;
        const int to = S.PrintoutNoTo == -1 ? OpenUpperNumber : S.PrintoutNoTo;
        // A printout outside the range never opens a document, so its lines are ignored until the
        // next title.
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
    // An invoice preceded by the seller's tax number two lines up begins at that line. Those lines
    // are copied to Out too.
    if (type == DOC_TYPE_INVOICE && has(i - 2, fSellerNip))
        first = i - 2;
    if (Out)
        for (int k = first; k <= i; ++k)
            Out->append(L[k].toString());
    // FData is reset here. LastLine is set at the end, and Date and DocumentNumber by NumberTime.
    FData = TRcpData{FileName, first, first, printoutNo, TDateTime(), 0, type};
    R.PrintoutNo = printoutNo;
}

} // namespace

// Runs one walker over the file's compact lines with the extractor's format settings. The walker
// lives only for this expression.
TReceiptWalkResult TDailyReportExtractor::ExtractReceipt(const TSearchRec &searchRec, const QString &fileName,
                                                         const TAddRcpSummary &addRcpSummary,
                                                         const TAddRcpData &addRcpData, TReceipt &receipt,
                                                         QStringList *lines)
{
    const TECopyLines &fileLines = LoadCompact(fileName);
    return TReceiptWalker(fileLines, searchRec, fileName, addRcpSummary, addRcpData, receipt, lines, FFormat).Run();
}

void TDailyReportExtractor::ApplyReceiptDiscount(TReceipt &receipt, Currency amount)
{
    if (receipt.Count() == 0 || amount.isZero())
        return;
    // Items share the amount in proportion to their totals. With a zero item sum, everything goes
    // to the cent-by-cent pass below.
    const Int128 sum = itemSum(receipt).raw();
    Currency leftover = amount;
    if (sum != 0) {
        // Ratio to four decimals; shares to 0.01, halves to even.
        const Int128 ratio = divRound(Int128(amount.raw()) * Currency::Scale, sum);
        for (int k = 0; k < receipt.Count(); ++k) {
            TReceiptItem &item = *receipt.Items(k);
            // Each share is roughly item × amount / sum, rounded to whole cents. What rounding
            // leaves over stays in leftover.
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
