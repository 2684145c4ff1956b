#pragma once
// The ID files of a device's electronic copy: "id.txt" (the card now in the device, one
// entry, no header) and "idhist.txt" (a header and every card the device has used). Every
// header and entry carries an MD5 digest of its own lines, checked while loading.

#include "common/currency.h"
#include "common/datetime.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace velmor {

// One card.
struct TIDFileRecord
{
    std::int32_t CardNo = 0;
    QString UniqueNo;
    TDateTime OpenDate;
    TDateTime FirstReportDate;
    TDateTime LastReportDate;
    std::int32_t FirstReportNo = 0;
    std::int32_t LastReportNo = 0;
    TDateTime FirstPrintoutDate;
    TDateTime LastPrintoutDate;
    std::int32_t FirstPrintoutNo = 0;
    std::int32_t LastPrintoutNo = 0;
    TDateTime FirstReceiptDate;
    TDateTime LastReceiptDate;
    std::int32_t FirstReceiptNo = 0;
    std::int32_t LastReceiptNo = 0;
    TDateTime FirstInvoiceDate;
    TDateTime LastInvoiceDate;
    std::int32_t FirstInvoiceNo = 0;
    std::int32_t LastInvoiceNo = 0;
    TDateTime CloseDate;
    std::array<Currency, 7> PTUs{};
    std::array<Currency, 7> InvoicesPTUs{};
    std::array<Currency, 7> Totals{};
    std::array<Currency, 7> InvoicesTotals{};
    QString FileName;
    QString Content;
    QString Version;
    QString DeviceType;
    std::int32_t LineLen = 0;
    QString Device;
    QString ECopyVersion;
    QString ECopyDataHolder;
    TDateTime FileCreateDate;
    std::int32_t HeaderSize = 0;
    QString CloseSign;
    QString SignN;
    QString SignNP;
    TDateTime FirstNonFiscalDate;
    TDateTime LastNonFiscalDate;
    std::int32_t FirstNonFiscalNo = 0;
    std::int32_t LastNonFiscalNo = 0;

    bool operator==(const TIDFileRecord &) const = default;
};

// Version from which an entry carries the "Z:" line, by the part-wise test EveryPartAtLeast.
inline constexpr const char *IDFileCloseSignVersion = "1.00.020";
// Highest daily-report number; the extra entry after the last card runs to it.
constexpr int MaxReportNo = 2143;

class TIDFileReader
{
public:
    TIDFileReader() = default;

    // "id.txt" with skipHeader true, "idhist.txt" with false. Appends the entries and one
    // extra entry for the data after the last card. On any failure the list is emptied
    // and false is returned; nothing is shown.
    bool LoadFromFile(const QString &fileName, bool skipHeader);
    // The same from bytes already in memory.
    bool LoadFromData(const QByteArray &data, bool skipHeader);

    int GetCount() const { return int(FList.size()); }
    int Count() const { return GetCount(); }
    // nullptr outside 0..Count-1.
    const TIDFileRecord *GetItem(int index) const;
    const TIDFileRecord *Items(int index) const { return GetItem(index); }
    void Clear() { FList.clear(); }

    // Line readers: read one line, add it to the check text while checking is on.
    std::int32_t GetIntLine(QIODevice &file, const QByteArray &label);
    QString GetStrLine(QIODevice &file, const QByteArray &label);
    TDateTime GetDateLine(QIODevice &file, const QByteArray &label);

    // Digest of the collected lines (Windows-1250 bytes, each followed by CR LF).
    void BeginChecking();
    void AddDataLine(const QByteArray &line);
    void EndChecking();
    // Raises velmor::Exception("Error") when the MD5 of the check text differs from sign.
    void Check(const QString &sign) const;

    // Upper-case hexadecimal MD5 of the lines joined with CR LF (used by writers too).
    static QString SignLines(const QList<QByteArray> &lines);

    // File header (only for a file with a header).
    QString FileName, Content, Version, DeviceType;
    std::int32_t LineLen = 0;
    QString Device, UniqueNo, ECopyVersion, ECopyDataHolder;
    TDateTime FileCreateDate;
    std::int32_t FileHeaderSize = 0, ListPos = 0, ItemsCount = 0, ItemSize = 0, LabelSize = 0, ListSize = 0;
    QString SignN, SignNP;

private:
    QByteArray readLine(QIODevice &file);
    void readHeader(QIODevice &file);
    void readEntry(QIODevice &file, TIDFileRecord &rec);
    void readTaxLine(QIODevice &file, Currency &ptu, Currency &total);
    bool load(QIODevice &file, bool skipHeader);

    std::vector<TIDFileRecord> FList;
    QByteArray FCurrentCheckData;
    bool FChecking = false;
};

} // namespace velmor
