#include "receipt.h"

namespace velmor {

void TReceipt::Clear() {}
void TReceipt::AddItem(const QString &, const QString &, Currency, Currency) {}
const TReceiptItem *TReceipt::Items(int) const { return nullptr; }
TReceiptItem *TReceipt::Items(int) { return nullptr; }

bool ContainsQuantity(const QString &, const TFormatSettings &) { return false; }
bool TryExtractQuantity(const QString &, Currency &, const TFormatSettings &) { return false; }
Currency ExtractQuantity(const QString &, const TFormatSettings &) { return {}; }
bool TryExtractTotal(const QString &, Currency &, const TFormatSettings &) { return false; }
Currency ExtractReceiptItemTotal(const QStringList &, int, const TFormatSettings &) { return {}; }
Currency ExtractTicketItemTotal(const QStringList &, int, const TFormatSettings &) { return {}; }
QString ExtractInvoicePTU(const QString &, int) { return {}; }
void ExtractPTUSaleData(const QString &, TReceipt &, const TFormatSettings &) {}
QString ContainsTaxPayerId(const QString &) { return {}; }

} // namespace velmor
