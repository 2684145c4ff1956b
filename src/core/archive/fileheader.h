#pragma once
// The labelled header at the top of every electronic-copy file (one per daily report).
// 35 lines, or 36 with the optional "Rozmiar Całkowity Danych Wydruku:" after line 30.

#include "common/datetime.h"
#include "common/prompt.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstdint>

namespace velmor {

struct TReportFileHeader
{
    std::int32_t ReportNo = 0;
    TDateTime ReportDate;
    TDateTime FirstPrintoutDate;
    TDateTime LastPrintoutDate;
    std::int32_t FirstPrintout = 0;
    std::int32_t LastPrintout = 0;
    std::int32_t FirstReceipt = 0;
    std::int32_t LastReceipt = 0;
    std::int32_t FirstReset = 0;
    std::int32_t LastReset = 0;
    TDateTime FirstReceiptDate;
    TDateTime LastReceiptDate;
    QString Version;
    TDateTime FirstInvoiceDate;
    TDateTime LastInvoiceDate;
    std::int32_t FirstInvoiceNo = 0;
    std::int32_t LastInvoiceNo = 0;
    std::int32_t DataSize = 0;
    QString FileName;
    QString FileType;
    QString DeviceType;
    std::int32_t LineLen = 0;
    QString Device;
    QString UniqueNo;
    QString ECopyVersion;
    QString ECopyDataHolder;
    TDateTime FileCreateDate;
    std::int32_t FileHeaderSize = 0;
    std::int32_t LabelDataSize = 0;
    std::int32_t PrintoutDataPos = 0;
    std::int32_t TableOfContentsPos = 0;
    std::int32_t TableOfContentsSize = 0;
    QString SignN;
    QString SignNP;
    std::int32_t TotalDataSize = 0;

    bool operator==(const TReportFileHeader &) const = default;
};

// A header line longer than this is not a header line (guards against reading a huge
// binary file as one line).
constexpr qint64 MaxHeaderLineLength = 64 * 1024;

// Reads one raw 8-bit line without its CR LF (bare LF accepted). Raises velmor::Exception
// at the end of the data, on an input error or on an over-long line.
void GetLine(QIODevice &file, QByteArray &line);
// True when the label (Windows-1250 bytes) occurs anywhere in the line.
bool CheckLine(const QByteArray &label, const QByteArray &line);

// Parses the header from an open device; raises velmor::Exception with the message to show
// ("Wrong file format" for a missing label, the conversion's own message otherwise).
TReportFileHeader ParseReportFileHeader(QIODevice &file);

// True when the whole header was read. On failure, unless silent, the message is shown
// through the prompt (when one is given) in a plain box.
bool ReadHeaderFromFile(const QString &fileName, TReportFileHeader &header, bool silent,
                        IOperatorPrompt *prompt = nullptr);

// The file holds the printout data where its header places it: a file cut short by a failed
// write or an interrupted copy does not.
bool ReportFileHoldsItsData(const TReportFileHeader &header, qint64 fileSize);

} // namespace velmor
