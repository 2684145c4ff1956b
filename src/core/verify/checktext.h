#pragma once
// The canonical texts the check windows send to the printer with a document's control
// number: of a receipt or invoice (its text, or its grid of items) and of a daily report
// (its text, or its record fields), with the unique number part appended.

#include "analysis/receipt.h"
#include "archive/fmrecord.h"
#include "common/errors.h"
#include "common/formatsettings.h"
#include "verify/evcommands.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QTime>
#include <array>

namespace velmor {

// Input the operator has to correct; shown in a warning box captioned "Błędne dane", and
// nothing is sent.
class ECheckInput : public Exception
{
public:
    using Exception::Exception;
};

inline constexpr int DocTypeReceiptMask = 0x0D; // receipt, pharmacy receipt, ticket receipt

// The receipt window's fields.
struct TReceiptCheckInput
{
    bool textMode = false;
    QString text;                            // text mode
    QDate date;                              // grid mode
    QTime time;
    QList<QPair<QString, QString>> rows;     // name, VAT symbol or value (grid rows 1..255)
    QString vat, total;
    int docType = 1;                         // 1 receipt kinds, 2 invoice
    QString uniqueNo;
    QString controlNo;

    bool isReceipt() const { return (docType & DocTypeReceiptMask) != 0; }
};

// The report window's fields.
struct TReportCheckInput
{
    bool textMode = false;
    QString text;
    QDate date;
    QTime time;
    QString printoutNo, reportNo;
    std::array<QString, 7> sale, invoiceSale;  // A..G
    QString total, receiptCount, invoiceCount, totalFromBegin;
    QString uniqueNo;
    QString controlNo;
};

// What goes to the printer for one check.
struct TCheckRequest
{
    QByteArray text;          // Windows-1250; the driver converts it to the printer's coding
    QByteArray controlCode;
    int id = ckReceipt;
    QByteArray identity;      // the unique number sent; empty: ask the printer for its own
};

// Raise ECheckInput with the box text of the first wrong field.
TCheckRequest BuildReceiptCheck(const TReceiptCheckInput &input, const TFormatSettings &fs);
TCheckRequest BuildReportCheck(const TReportCheckInput &input, const TFormatSettings &fs);

// The receipt window filled from a found document: grid mode from its items and totals,
// or text mode with its printout text.
TReceiptCheckInput ReceiptCheckInput(const TReceipt &receipt);
TReceiptCheckInput ReceiptCheckInput(const TReceipt &receipt, const QString &text);

// The report window filled from a daily report record (record mode) or its text.
TReportCheckInput ReportCheckInput(const RFMRecord &record, const QString &uniqueNo, const QString &hash,
                                   const TFormatSettings &fs);
TReportCheckInput ReportCheckInput(const QString &text, const QString &uniqueNo, const QString &hash);

// An amount as the canonical texts carry it: read as typed, written with "." and two
// decimals. Raises EConvertError.
QString NormalizedAmount(const QString &text, const TFormatSettings &fs);

} // namespace velmor
