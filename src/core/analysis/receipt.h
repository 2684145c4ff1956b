#pragma once
// Receipts and invoices found in electronic-copy text: the document record the walk fills,
// the search filter it applies, what it reports per hit, and the item-line helpers.

#include "common/currency.h"
#include "common/datetime.h"
#include "common/formatsettings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <functional>

namespace velmor {

// Document types are bit flags.
inline constexpr int DOC_TYPE_RECEIPT = 1;
inline constexpr int DOC_TYPE_INVOICE = 2;
inline constexpr int DOC_TYPE_PHARMACY_RECEIPT = 4;
inline constexpr int DOC_TYPE_TICKET_RECEIPT = 8;
inline constexpr int DOC_TYPE_PHARMACY_INVOICE = 16;
inline constexpr int DOC_TYPE_ALL_RECEIPTS_ = 13;
inline constexpr int DOC_TYPE_ALL_INVOICES = 18;
inline constexpr int DOC_TYPE_ANY = 255;

// Tax letters A..G index every per-rate array.
using TTaxAmounts = std::array<Currency, 7>;

struct TReceiptItem
{
    QString Name;
    QString PTU; // the tax letter, or "ZW. " for an exempt invoice item
    Currency Quantity;
    Currency Total;
    // The item was voided: it came right after a "## STORNO ##" line.
    bool Storno = false;
};

// One receipt or invoice.
class TReceipt
{
public:
    TReceipt() { Clear(); }

    Currency TotalTax;
    Currency Total;
    QString Hash;
    TDateTime Timestamp;
    QString UniqueNo;
    TDateTime SaleDate;
    int DocType = -1;
    bool HasStorno = false;
    bool HasDiscount = false;
    TTaxAmounts Taxes{};
    TTaxAmounts SaleInPTU{};
    TTaxAmounts TaxRates{}; // -1 for a letter the document did not carry
    Currency SaleWithoutTax;
    int No = 0; // 0 for a document without a number (a cancelled receipt)
    int PrintoutNo = 0;
    QString TaxPayerId;

    void Clear();
    void AddItem(const QString &name, const QString &ptu, Currency total, Currency quantity);
    int Count() const { return int(FItems.size()); }
    // nullptr when out of range.
    const TReceiptItem *Items(int i) const;
    TReceiptItem *Items(int i);
    const QList<TReceiptItem> &ItemList() const { return FItems; }

private:
    QList<TReceiptItem> FItems;
};

// A good a search looks for: Name upper-cased, PTU a letter or empty.
struct TItem
{
    QString Name;
    QString PTU;
};

class TItemsList
{
public:
    void AddItem(const QString &name, const QString &ptu) { FItems.append(TItem{name, ptu}); }
    // nullptr past the end.
    const TItem *GetItem(int i) const { return i >= 0 && i < FItems.size() ? &FItems[i] : nullptr; }
    int Count() const { return int(FItems.size()); }
    bool IsEmpty() const { return FItems.isEmpty(); }
    void Clear() { FItems.clear(); }

private:
    QList<TItem> FItems;
};

// Search filter. -1 in a number bound and a null date leave that bound open.
struct TSearchRec
{
    int PrintoutNoFrom = -1;
    int PrintoutNoTo = -1;
    int DocNoFrom = -1;
    int DocNoTo = -1;
    int DocumentType = DOC_TYPE_ANY;
    QString Text; // exact, case-sensitive
    QString PTU;  // a tax letter some item must have
    TDateTime PrintoutDateFrom;
    TDateTime PrintoutDateTo;
    // Stop after the first document that matched by printout or document number.
    bool OneDocMode = false;
    TItemsList Items; // empty: no goods filter
    bool HasStorno = false;
    bool HasDiscount = false;
    bool AllItems = false;
    bool TaxPayerId = false;
};

// One reported document; lines are indexes into the filtered file.
struct TRcpData
{
    QString FileName;
    int FirstLine = 0;
    int LastLine = 0;
    int PrintoutNumber = 0;
    TDateTime Date;
    int DocumentNumber = 0;
    int DocType = 0;
};

// Called once per hit of a reported document (with the hit's line index).
using TAddRcpData = std::function<void(const TRcpData &data, int line)>;
// Called once per reported document; the walk clears the receipt afterwards.
using TAddRcpSummary = std::function<void(TReceipt &receipt)>;

// What one walk over a file ended with.
struct TReceiptWalkResult
{
    // At least one document was reported (or OneDocMode stopped the walk).
    bool Reported = false;
    // The file ended inside a document: it was neither reported nor joined to another.
    bool Incomplete = false;
    int IncompleteFirstLine = -1;
    int IncompletePrintoutNo = 0;

    explicit operator bool() const { return Reported; }
};

// ---- item-line helpers ----

class TECopyLines;

// Whether an item line holds a quantity (see TryExtractQuantity for where it stands).
bool ContainsQuantity(QStringView line, const TFormatSettings &fs = TFormatSettings::system());
// The quantity of an item line; false when it has none.
bool TryExtractQuantity(QStringView line, Currency &quantity, const TFormatSettings &fs = TFormatSettings::system());
// Raises EConvertError("Brak ilości") when the line has none.
Currency ExtractQuantity(QStringView line, const TFormatSettings &fs = TFormatSettings::system());
// The first amount after "¨"; false when the line has no "¨" or no amount after it.
bool TryExtractTotal(QStringView line, Currency &total, const TFormatSettings &fs = TFormatSettings::system());
// The total of a receipt item line: after "¨" on the line, else on the line above, else the
// last amount of the line below (0 when none). Lines outside the list count as empty.
Currency ExtractReceiptItemTotal(const QStringList &lines, int index,
                                 const TFormatSettings &fs = TFormatSettings::system());
Currency ExtractReceiptItemTotal(const TECopyLines &lines, int index,
                                 const TFormatSettings &fs = TFormatSettings::system());
// The total of a ticket item line: after "¨", replaced by the last amount of a following
// "WARTOŚĆ" line met before the next "¨" line.
Currency ExtractTicketItemTotal(const QStringList &lines, int index,
                                const TFormatSettings &fs = TFormatSettings::system());
Currency ExtractTicketItemTotal(const TECopyLines &lines, int index,
                                const TFormatSettings &fs = TFormatSettings::system());
// The tax label of an invoice item: the word that ends at index amountPos - 3, amountPos
// being the index of the "¨"; "ZW" becomes "ZW. ". Empty when there is none.
QString ExtractInvoicePTU(QStringView line, int amountPos);
// Reads a tax-rate summary line ("‘") into the receipt's per-letter figures.
void ExtractPTUSaleData(QStringView line, TReceipt &receipt, const TFormatSettings &fs = TFormatSettings::system());
// The first run of ten digits (dashes allowed between them) in the line, or empty.
QString ContainsTaxPayerId(QStringView line);

} // namespace velmor
