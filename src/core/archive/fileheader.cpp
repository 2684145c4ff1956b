/*
 * Reads the labelled header of an electronic-copy file one raw line at a time. GetLine supplies
 * the 8-bit lines, CheckLine matches a label given as Windows-1250 bytes, and HeaderLines chains
 * the two so that each field read first checks its label and then converts its value.
 * ParseReportFileHeader reads the fields in one fixed order, so a label out of place raises "Wrong
 * file format". ReadHeaderFromFile adds opening the file and showing the failure message, and
 * ReportFileHoldsItsData compares the header's data position and size with the file size.
 */
#include "fileheader.h"

#include "common/codepage.h"
#include "common/errors.h"
#include "common/filereading.h"
#include "common/valuehelpers.h"

#include <QFile>

#include <algorithm>

namespace velmor {

namespace {

// The table-driven code page: a search reads the header of every file it opens, and a
// converter opened per field costs more than the rest of the header.
QString fromCp(const QByteArray &b)
{
    return fromCp1250(b);
}

// Labels are written here in UTF-8 but the file holds Windows-1250 bytes. They are converted
// first, or labels with Polish letters such as "Zawartość pliku:" would never match.
QByteArray label(const char *utf8)
{
    return toCp1250(QString::fromUtf8(utf8));
}

Exception wrongFormat()
{
    return Exception(QStringLiteral("Wrong file format"));
}

// Value of a labelled line: everything after the first ":", trimmed.
QString valueOf(const QByteArray &line)
{
    // Example: "Nr raportu: 12 " gives "12". A line with no colon gives an empty string, which
    // toInt then rejects.
    const qsizetype colon = line.indexOf(':');
    return fromCp(colon < 0 ? QByteArray() : line.mid(colon + 1)).trimmed();
}

std::int32_t toInt(const QString &v)
{
    // Only base 10 is accepted. Empty or non-numeric text raises EConvertError with the text in
    // its message.
    bool ok = false;
    const int n = v.toInt(&ok, 10);
    if (!ok)
        throw EConvertError(QStringLiteral("\"%1\" nie jest poprawną liczbą całkowitą").arg(v));
    return n;
}

class HeaderLines
{
public:
    explicit HeaderLines(QIODevice &f) : m_file(f) {}

    // Each call consumes exactly one line, so the calls must come in the file's line order.
    QByteArray next(const char *expected)
    {
        QByteArray line;
        GetLine(m_file, line);
        return check(expected, line);
    }
    QByteArray check(const char *expected, const QByteArray &line)
    {
        if (!CheckLine(label(expected), line))
            throw wrongFormat();
        return line;
    }
    QString str(const char *l) { return valueOf(next(l)); }
    std::int32_t integer(const char *l) { return toInt(valueOf(next(l))); }
    // dateStrict goes through MyStrToDateTime and is used for the creation and report dates. date
    // goes through MyStrToDateTimeDef and is used for the range fields.
    TDateTime dateStrict(const char *l) { return MyStrToDateTime(valueOf(next(l))); }
    TDateTime date(const char *l) { return MyStrToDateTimeDef(valueOf(next(l))); }

private:
    QIODevice &m_file;
};

} // namespace

void GetLine(QIODevice &file, QByteArray &line)
{
    // Cleared first so the caller's buffer never keeps an earlier line.
    line.clear();
    // Only an empty remainder is an error. A last line without LF still ends the loop when getChar
    // fails and is returned.
    if (file.atEnd())
        throw Exception(QStringLiteral("Nieoczekiwany koniec pliku"));
    char c;
    while (file.getChar(&c)) {
        if (c == '\n')
            break;
        // Checked before appending, so a run of MaxHeaderLineLength bytes with no LF raises here
        // instead of growing without bound.
        if (line.size() >= MaxHeaderLineLength)
            throw Exception(QStringLiteral("Wrong file format"));
        line.append(c);
    }
    // Only a trailing CR is removed, which makes CR LF and bare LF read alike.
    if (line.endsWith('\r'))
        line.chop(1);
}

bool CheckLine(const QByteArray &label, const QByteArray &line)
{
    // Substring match: text before the label, or a label inside a longer line, still passes.
    return line.contains(label);
}

TReportFileHeader ParseReportFileHeader(QIODevice &file)
{
    TReportFileHeader h;
    HeaderLines in(file);
    // The order here is the file's line order. Moving a call breaks every header read.
    h.FileName = in.str("Plik:");
    h.FileType = in.str("Zawartość pliku:");
    h.Version = in.str("Wersja pliku:");
    h.DeviceType = in.str("Typ urządzenia:");
    h.LineLen = in.integer("Rozmiar linii:");
    h.Device = in.str("Urządzenie:");
    h.UniqueNo = in.str("Nr unikatowy:");
    h.ECopyVersion = in.str("Wersja Kopii E:");
    h.ECopyDataHolder = in.str("Nośnik Kopii E:");
    h.FileCreateDate = in.dateStrict("Plik utworzono:");
    h.ReportNo = in.integer("Nr raportu:");
    h.ReportDate = in.dateStrict("Data raportu:");
    h.FirstPrintoutDate = in.date("Data wydruku od:");
    h.LastPrintoutDate = in.date("Data wydruku do:");
    h.FirstPrintout = in.integer("Nr wydruku od:");
    h.LastPrintout = in.integer("Nr wydruku do:");
    h.FirstReceiptDate = in.date("Data paragonu od:");
    h.LastReceiptDate = in.date("Data paragonu do:");
    h.FirstReceipt = in.integer("Nr paragonu od:");
    h.LastReceipt = in.integer("Nr paragonu do:");
    h.FirstInvoiceDate = in.date("Data faktury od:");
    h.LastInvoiceDate = in.date("Data faktury do:");
    h.FirstInvoiceNo = in.integer("Nr faktury od:");
    h.LastInvoiceNo = in.integer("Nr faktury do:");
    h.FirstReset = in.integer("Nr zerowania od:");
    h.LastReset = in.integer("Nr zerowania do:");
    h.FileHeaderSize = in.integer("Rozmiar Nagłówka Pliku:");
    h.LabelDataSize = in.integer("Rozmiar etykiet danych:");
    h.PrintoutDataPos = in.integer("Offset Danych Wydruku:");
    h.DataSize = in.integer("Rozmiar Danych Wydruku:");

    QByteArray line;
    GetLine(file, line);
    if (CheckLine(label("Rozmiar Całkowity Danych Wydruku:"), line)) {
        h.TotalDataSize = toInt(valueOf(line));
        GetLine(file, line);
    } else {
        h.TotalDataSize = h.DataSize;
    }
    // check validates the line already in hand instead of reading another one.
    h.TableOfContentsPos = toInt(valueOf(in.check("Offset Spisu Treści:", line)));
    h.TableOfContentsSize = in.integer("Rozmiar Spisu Treści:");
    h.SignN = in.str("Podpis N:");
    h.SignNP = in.str("Podpis NP:");
    return h;
}

bool ReadHeaderFromFile(const QString &fileName, TReportFileHeader &header, bool silent, IOperatorPrompt *prompt)
{
    QString message;
    try {
        // The QFile lives inside the try block, so it is closed before any message is shown.
        QFile f(fileName);
        OpenRegularFile(f, MaxDocumentFileSize);
        header = ParseReportFileHeader(f);
        return true;
    } catch (const Exception &e) {
        message = e.message();
    }
    if (!silent && prompt) {
        PromptMessage m;
        m.text = message;
        m.type = TMsgDlgType::mtCustom;
        m.buttons = mbOK;
        prompt->show(m);
    }
    return false;
}

bool ReportFileHoldsItsData(const TReportFileHeader &header, qint64 fileSize)
{
    // Negative header values count as 0, and the sum is done in 64 bits so two large int32 values
    // cannot overflow. Example: offset 2000 and size 500 need a file of at least 2500 bytes.
    return fileSize >= qint64(std::max(header.PrintoutDataPos, 0)) + std::max(header.DataSize, 0);
}

} // namespace velmor
