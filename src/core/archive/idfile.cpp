/*
 * Parses the ID file format, in which an optional header and each card entry are blocks of
 * labelled Windows-1250 text lines, each block followed by two signature lines. load drives
 * readHeader and readEntry, and they call the Get*Line readers. Between BeginChecking and
 * EndChecking those readers add every raw line to FCurrentCheckData, and Check then compares its
 * MD5 with the block's second signature. LoadFromFile reads the bytes, and LoadFromData parses
 * them from a buffer, turning a thrown Exception into an emptied list and false.
 */
#include "idfile.h"

#include "common/errors.h"
#include "common/filereading.h"
#include "common/valuehelpers.h"
#include "common/version.h"
#include "fileheader.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QStringDecoder>

#include <limits>

namespace velmor {

namespace {

QString fromCp(const QByteArray &b)
{
    // Only the parsed value is decoded; the check text keeps the raw bytes.
    return QStringDecoder("windows-1250").decode(b);
}

QString lbl(const QByteArray &utf8Label)
{
    // Labels are written as UTF-8 literals, so they are decoded as UTF-8 before being searched for
    // in the decoded line.
    return QString::fromUtf8(utf8Label);
}

Exception wrongFormat()
{
    return Exception(QStringLiteral("Wrong file format"));
}


} // namespace

const TIDFileRecord *TIDFileReader::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return &FList[std::size_t(index)];
}

QByteArray TIDFileReader::readLine(QIODevice &file)
{
    QByteArray line;
    GetLine(file, line);
    return line;
}

void TIDFileReader::BeginChecking()
{
    // Earlier text is dropped, so each header or entry is digested on its own.
    FCurrentCheckData.clear();
    FChecking = true;
}

void TIDFileReader::AddDataLine(const QByteArray &line)
{
    if (!FChecking)
        return;
    FCurrentCheckData += line;
    // CR LF follows every line here as in SignLines, so both give the same digest for the same
    // lines.
    FCurrentCheckData += "\r\n";
}

void TIDFileReader::EndChecking()
{
    FChecking = false;
}

void TIDFileReader::Check(const QString &sign) const
{
    // Both sides are upper-cased and the signature trimmed, so letter case and surrounding spaces
    // in the file do not matter.
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(FCurrentCheckData, QCryptographicHash::Md5).toHex()).toUpper();
    if (digest != sign.trimmed().toUpper())
        throw Exception(QStringLiteral("Error"));
}

QString TIDFileReader::SignLines(const QList<QByteArray> &lines)
{
    QByteArray data;
    for (const QByteArray &l : lines)
        data += l + "\r\n";
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex()).toUpper();
}

// Lines are kept as raw bytes in the check text: the digest is over what the device wrote.
QString TIDFileReader::GetStrLine(QIODevice &file, const QByteArray &label)
{
    const QByteArray raw = readLine(file);
    AddDataLine(raw);
    const QString line = fromCp(raw);
    const QString l = lbl(label);
    const qsizetype pos = line.indexOf(l);
    // A missing label gives pos -1, and the text after the label's length is still taken: label
    // "Plik:" (5 characters) on "ABCDE xyz" yields "xyz".
    return line.mid(pos < 0 ? l.size() : pos + l.size()).trimmed();
}

std::int32_t TIDFileReader::GetIntLine(QIODevice &file, const QByteArray &)
{
    const QByteArray raw = readLine(file);
    AddDataLine(raw);
    // The label is not checked; the value comes from GetLastInt on the whole line.
    const QString digits = GetLastInt(fromCp(raw));
    bool ok = false;
    // toInt fails on an empty or out-of-range result, and the error quotes at most 80 bytes of the
    // line.
    const int v = digits.toInt(&ok, 10);
    if (!ok)
        throw EConvertError(QStringLiteral("\"%1\" nie jest poprawną liczbą całkowitą").arg(fromCp(raw.left(80))));
    return v;
}

TDateTime TIDFileReader::GetDateLine(QIODevice &file, const QByteArray &label)
{
    const QByteArray raw = readLine(file);
    AddDataLine(raw);
    const QString line = fromCp(raw);
    const QString l = lbl(label);
    const qsizetype pos = line.indexOf(l);
    // Unlike a string line, a date line must contain its label.
    if (pos < 0)
        throw wrongFormat();
    return MyStrToDateTimeDef(line.mid(pos + l.size()).trimmed());
}

void TIDFileReader::readTaxLine(QIODevice &file, Currency &ptu, Currency &total)
{
    const QByteArray raw = readLine(file);
    AddDataLine(raw);
    const QString line = fromCp(raw).trimmed();
    // ptu is taken from the whole line, and total only from the text between the first colon and
    // the last space. For "A: 100,00 23,00" the colon is at 1 and the space at 9, so middle is
    // mid(2, 7), which is " 100,00".
    ptu = GetLastCurr(line);
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    const qsizetype space = line.lastIndexOf(QLatin1Char(' '));
    // Without a space the text from the colon on is used, or the whole line when there is no colon
    // either.
    const QString middle = space < 0 ? line.mid(colon < 0 ? 0 : colon) : line.mid(colon + 1, space - colon - 1);
    total = GetLastCurr(middle);
}

void TIDFileReader::readHeader(QIODevice &file)
{
    BeginChecking();
    FileName = GetStrLine(file, "Plik:");
    Content = GetStrLine(file, "Zawartość pliku:");
    Version = GetStrLine(file, "Wersja pliku:");
    DeviceType = GetStrLine(file, "Typ urządzenia:");
    LineLen = GetIntLine(file, "Rozmiar linii:");
    Device = GetStrLine(file, "Urządzenie:");
    UniqueNo = GetStrLine(file, "Nr unikatowy:");
    ECopyVersion = GetStrLine(file, "Wersja Kopii E:");
    ECopyDataHolder = GetStrLine(file, "Nośnik Kopii E:");
    FileCreateDate = GetDateLine(file, "Plik utworzono:");
    FileHeaderSize = GetIntLine(file, "Rozmiar nagłówka pliku:");
    ListPos = GetIntLine(file, "Offset listy nośników:");
    ItemsCount = GetIntLine(file, "Ilość pozycji listy:");
    ItemSize = GetIntLine(file, "Rozmiar pozycji listy:");
    LabelSize = GetIntLine(file, "Rozmiar etykiety pozycji listy:");
    ListSize = GetIntLine(file, "Rozmiar listy:");
    EndChecking();
    // The signature lines are read after EndChecking, so they stay out of the digest; only SignNP
    // is compared, and SignN is stored unchecked.
    SignN = GetStrLine(file, "Podpis N:");
    SignNP = GetStrLine(file, "Podpis NP:");
    Check(SignNP);
}

void TIDFileReader::readEntry(QIODevice &file, TIDFileRecord &r)
{
    BeginChecking();
    r.FileName = GetStrLine(file, "Plik:");
    r.Content = GetStrLine(file, "Zawartość pliku:");
    r.Version = GetStrLine(file, "Wersja pliku:");
    r.DeviceType = GetStrLine(file, "Typ urządzenia:");
    r.LineLen = GetIntLine(file, "Rozmiar linii:");
    r.Device = GetStrLine(file, "Urządzenie:");
    r.UniqueNo = GetStrLine(file, "Nr unikatowy:");
    r.ECopyVersion = GetStrLine(file, "Wersja Kopii E:");
    r.ECopyDataHolder = GetStrLine(file, "Nośnik Kopii E:");
    r.FileCreateDate = GetDateLine(file, "Plik utworzono:");
    r.CardNo = GetIntLine(file, "Etykieta karty:");
    r.OpenDate = GetDateLine(file, "Data otwarcia:");
    r.FirstReportDate = GetDateLine(file, "Data raportu od:");
    r.LastReportDate = GetDateLine(file, "Data raportu do:");
    r.FirstReportNo = GetIntLine(file, "Nr raportu od:");
    r.LastReportNo = GetIntLine(file, "Nr raportu do:");
    r.FirstPrintoutDate = GetDateLine(file, "Data wydruku od:");
    r.LastPrintoutDate = GetDateLine(file, "Data wydruku do:");
    r.FirstPrintoutNo = GetIntLine(file, "Nr wydruku od:");
    r.LastPrintoutNo = GetIntLine(file, "Nr wydruku do:");
    r.FirstReceiptDate = GetDateLine(file, "Data paragon od:");
    r.LastReceiptDate = GetDateLine(file, "Data paragon do:");
    r.FirstReceiptNo = GetIntLine(file, "Nr paragon od:");
    r.LastReceiptNo = GetIntLine(file, "Nr paragon do:");
    r.FirstInvoiceDate = GetDateLine(file, "Data faktury od:");
    r.LastInvoiceDate = GetDateLine(file, "Data faktury do:");
    r.FirstInvoiceNo = GetIntLine(file, "Nr faktury od:");
    r.LastInvoiceNo = GetIntLine(file, "Nr faktury do:");
    // Seven receipt rate lines, then seven invoice rate lines, in this fixed order.
    for (int k = 0; k < 7; ++k)
        readTaxLine(file, r.PTUs[std::size_t(k)], r.Totals[std::size_t(k)]);
    for (int k = 0; k < 7; ++k)
        readTaxLine(file, r.InvoicesPTUs[std::size_t(k)], r.InvoicesTotals[std::size_t(k)]);
    r.CloseDate = GetDateLine(file, "Data zamknięcia nośnika:");
    const TVersion closeSignFrom = TVersion::fromString(QString::fromLatin1(IDFileCloseSignVersion));
    // Whether the "Z:" line is read must match the file, since every later field is taken from the
    // next line in order.
    if (EveryPartAtLeast(TVersion::fromString(r.Version), closeSignFrom))
        r.CloseSign = GetStrLine(file, "Z:");
    r.HeaderSize = GetIntLine(file, "Rozmiar nagłówka pliku:");
    EndChecking();
    r.SignN = GetStrLine(file, "Podpis N:");
    r.SignNP = GetStrLine(file, "Podpis NP:");
    Check(r.SignNP);
}

bool TIDFileReader::load(QIODevice &file, bool skipHeader)
{
    // Without a header one entry is read; with one, the header's ItemsCount caps the entries.
    int expected = 1;
    if (!skipHeader) {
        readHeader(file);
        expected = ItemsCount;
        // A header listing no entries returns before any entry is read, so FList is left as it
        // was.
        if (expected < 1)
            return false;
    }
    // Count what this load adds, so a reader that already holds entries still reads all.
    std::vector<TIDFileRecord> loaded;
    // The end of the data also stops the loop, so fewer entries than ItemsCount are accepted.
    while (!file.atEnd() && int(loaded.size()) < expected) {
        TIDFileRecord r;
        // In a file with a header, three lines before each entry are read and dropped, outside any
        // digest.
        if (!skipHeader)
            for (int i = 0; i < 3; ++i)
                readLine(file);
        readEntry(file, r);
        loaded.push_back(std::move(r));
    }
    TIDFileRecord extra;
    if (!loaded.empty()) {
        // The last card's number comes from the file: the one after it saturates.
        const std::int32_t last = loaded.back().LastReportNo;
        // The extra entry starts after the last card, so a last report 120 gives 121; at the int32
        // maximum the number stays unchanged rather than overflow.
        extra.FirstReportNo = last < std::numeric_limits<std::int32_t>::max() ? last + 1 : last;
        extra.FirstReportDate = loaded.back().LastReportDate;
    } else {
        extra.FirstReportNo = 1;
        // When no entry was read, the extra entry covers everything from report 1 and the year
        // 100.
        extra.FirstReportDate = *TDateTime::encode(100, 1, 1);
    }
    extra.LastReportNo = MaxReportNo;
    extra.LastReportDate = *TDateTime::encode(9999, 12, 31, 23, 59, 59, 999);
    loaded.push_back(extra);
    // Entries reach FList only after all have parsed, and they are appended after any entries it
    // already held.
    for (auto &r : loaded)
        FList.push_back(std::move(r));
    return true;
}

bool TIDFileReader::LoadFromData(const QByteArray &data, bool skipHeader)
{
    // QBuffer needs a pointer to a modifiable array, so a local copy is wrapped.
    QByteArray copy = data;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    try {
        if (load(buf, skipHeader))
            return true;
        return false; // header listing no entries: the list stays as it was
    } catch (const Exception &) {
    }
    // A failure empties the whole list, including earlier loads, and resets FChecking, since the
    // throw may come in the middle of a block.
    FList.clear();
    FChecking = false;
    return false;
}

bool TIDFileReader::LoadFromFile(const QString &fileName, bool skipHeader)
{
    QByteArray bytes;
    try {
        // A failed or refused read of the file is reported as an Exception and ends here with an
        // emptied list.
        bytes = ReadWholeFile(fileName, MaxIDFileSize);
    } catch (const Exception &) {
        FList.clear();
        return false;
    }
    return LoadFromData(bytes, skipHeader);
}

} // namespace velmor
