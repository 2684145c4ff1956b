/*
 * Renders the generated memory card as bytes: daily files, "id.txt" for one card and "idhist.txt"
 * listing every card. Text is assembled as QString lines, encoded to Windows-1250 and joined with
 * CR LF. A daily file is a header, the printout data, a "Kod kontrolny" line and a table of
 * printout offsets, whose order depends on rep.totalSizeLine. Its header states its own size and
 * offsets that contain that size, so MakeDailyFile rebuilds the header until its length stops
 * changing. Signatures are upper-case MD5 hex over fixed orderings of the parts.
 */
#include "ecopyfiles.h"

#include "archive/archivelayout.h"
#include "archive/idfile.h"
#include "common/codepage.h"
#include "common/valuehelpers.h"
#include "common/version.h"

#include <QCryptographicHash>

namespace velmor::sim::detail {

namespace {

QByteArray md5Hex(const QByteArray &data)
{
    // Upper-case hex, so every control code and signature in these files has 32 characters.
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex().toUpper();
}

QByteArray joinLines(const QList<QByteArray> &lines)
{
    // The last line is CR LF ended too, so the result always ends in a line break.
    QByteArray out;
    for (const QByteArray &l : lines)
        out += l + "\r\n";
    return out;
}

QList<QByteArray> encoded(const QStringList &lines)
{
    QList<QByteArray> out;
    for (const QString &s : lines)
        out << toCp1250(s);
    return out;
}

// The device lines that daily files and the card's id file share, up to the creation time.
void appendDeviceLines(QStringList &l, const GeneratorOptions &o, const QByteArray &eCopyVersion, TDateTime created)
{
    // The card's id file puts its own version line before these, and the daily header puts the
    // file version line there, so only this run of lines is shared.
    l << QStringLiteral("Typ urządzenia: Drukarka fiskalna");
    l << QStringLiteral("Rozmiar linii: ") + QString::number(o.lineLen);
    l << QStringLiteral("Urządzenie: ") + QString::fromLatin1(o.model);
    l << QStringLiteral("Nr unikatowy: ") + QString::fromLatin1(o.uniqueNo);
    l << QStringLiteral("Wersja Kopii E: ") + QString::fromLatin1(eCopyVersion);
    l << QStringLiteral("Nośnik Kopii E: Karta SD");
    l << QStringLiteral("Plik utworzono: ") + dateTimeText(created);
}

// The printout data as text: each line with its attribute (when `attributes`), CR LF ended,
// encoded at once. Windows-1250 has one byte per character, so `lineOffsets` (the offset
// of each line within the data) count characters.
QByteArray dataBytes(const Page &page, bool attributes, QList<int> *lineOffsets = nullptr)
{
    QString text;
    for (int i = 0; i < page.size(); ++i) {
        // The offset is taken before the attribute is added, so it points at the start of the
        // whole line, attribute included.
        if (lineOffsets)
            *lineOffsets << int(text.size());
        if (attributes)
            text += QLatin1String(page.attributes()[i]);
        text += page.lines()[i];
        text += QLatin1String("\r\n");
    }
    return toCp1250(text);
}

struct FileLayout
{
    int headerSize = 0, dataSize = 0, totalSize = 0, tocPos = 0, tocSize = 0;
    QByteArray signN, signNP;
};

// Header lines of a daily file.
QList<QByteArray> headerLines(const GeneratorOptions &o, const GeneratedReport &rep, const FileLayout &f)
{
    const auto n = [](int v) { return QString::number(v); };
    QStringList l;
    // The first line is as wide as a data line: readers bound the line text by it.
    l << (QStringLiteral("Plik: ") + ReportFileName(rep.number)).leftJustified(o.lineLen + 8, QLatin1Char(' '));
    l << QStringLiteral("Zawartość pliku: Kopia elektroniczna wydruków");
    l << QStringLiteral("Wersja pliku: 1.00.000");
    appendDeviceLines(l, o, rep.eCopyVersion, rep.date);
    l << QStringLiteral("Nr raportu: ") + n(rep.number);
    l << QStringLiteral("Data raportu: ") + dateTimeText(rep.date);
    l << QStringLiteral("Data wydruku od: ") + dateTimeText(rep.firstPrintoutDate);
    l << QStringLiteral("Data wydruku do: ") + dateTimeText(rep.lastPrintoutDate);
    l << QStringLiteral("Nr wydruku od: ") + n(rep.firstPrintout);
    l << QStringLiteral("Nr wydruku do: ") + n(rep.lastPrintout);
    l << QStringLiteral("Data paragonu od: ") + dateTimeText(rep.firstReceiptDate);
    l << QStringLiteral("Data paragonu do: ") + dateTimeText(rep.lastReceiptDate);
    l << QStringLiteral("Nr paragonu od: ") + n(rep.firstReceipt);
    l << QStringLiteral("Nr paragonu do: ") + n(rep.lastReceipt);
    l << QStringLiteral("Data faktury od: ") + dateTimeText(rep.firstInvoiceDate);
    l << QStringLiteral("Data faktury do: ") + dateTimeText(rep.lastInvoiceDate);
    l << QStringLiteral("Nr faktury od: ") + n(rep.firstInvoice);
    l << QStringLiteral("Nr faktury do: ") + n(rep.lastInvoice);
    l << QStringLiteral("Nr zerowania od: ") + n(rep.firstReset);
    l << QStringLiteral("Nr zerowania do: ") + n(rep.lastReset);
    // The data follows the header directly, so the header size is also the data offset written a
    // few lines below.
    l << QStringLiteral("Rozmiar Nagłówka Pliku: ") + n(f.headerSize);
    l << QStringLiteral("Rozmiar etykiet danych: ") + n(HasAttributes(rep.eCopyVersion) ? 8 : 0);
    l << QStringLiteral("Offset Danych Wydruku: ") + n(f.headerSize);
    l << QStringLiteral("Rozmiar Danych Wydruku: ") + n(f.dataSize);
    // This extra line makes the header longer and changes where the table of contents lies;
    // MakeDailyFile uses the same flag for both.
    if (rep.totalSizeLine)
        l << QStringLiteral("Rozmiar Całkowity Danych Wydruku: ") + n(f.totalSize);
    l << QStringLiteral("Offset Spisu Treści: ") + n(f.tocPos);
    l << QStringLiteral("Rozmiar Spisu Treści: ") + n(f.tocSize);
    // The two signatures are computed by MakeDailyFile before the header is built, so the header
    // is not signed.
    l << QStringLiteral("Podpis N: ") + QString::fromLatin1(f.signN);
    l << QStringLiteral("Podpis NP: ") + QString::fromLatin1(f.signNP);
    return encoded(l);
}

// Offsets of the printouts' first lines in the file.
QByteArray tableOfContents(const QList<int> &lineOffsets, const QList<int> &printoutStarts, int headerSize)
{
    QByteArray toc;
    for (int start : printoutStarts)
        toc += QByteArray::number(headerSize + lineOffsets.value(start)) + "\r\n";
    return toc;
}

struct CardEntryText
{
    QList<QByteArray> lines;     // "Plik:" .. "Rozmiar nagłówka pliku:"
    QList<QByteArray> signLines; // "Podpis N:", "Podpis NP:"
};

void appendCardRanges(QStringList &l, const GeneratedCard &c, const QList<GeneratedReport> &reports)
{
    const auto n = [](int v) { return QString::number(v); };
    // Reports are looked up by number minus one, so the list must hold report n at index n-1 and
    // card report numbers start at 1.
    const GeneratedReport &first = reports[c.firstReport - 1];
    const GeneratedReport &last = reports[c.lastReport - 1];
    NumberRange receipts, invoices;
    for (int r = c.firstReport; r <= c.lastReport; ++r) {
        const GeneratedReport &rep = reports[r - 1];
        // Receipt and invoice ranges are gathered over every report of the card, since a given
        // report may have none of either.
        receipts.add(rep.firstReceipt, rep.firstReceiptDate, rep.lastReceipt, rep.lastReceiptDate);
        invoices.add(rep.firstInvoice, rep.firstInvoiceDate, rep.lastInvoice, rep.lastInvoiceDate);
    }
    l << QStringLiteral("Data raportu od: ") + dateTimeText(c.firstReportDate);
    l << QStringLiteral("Data raportu do: ") + dateTimeText(c.lastReportDate);
    l << QStringLiteral("Nr raportu od: ") + n(c.firstReport);
    l << QStringLiteral("Nr raportu do: ") + n(c.lastReport);
    l << QStringLiteral("Data wydruku od: ") + dateTimeText(first.firstPrintoutDate);
    // The printout range ends at the last report's date, since the daily report is the last
    // printout of its day.
    l << QStringLiteral("Data wydruku do: ") + dateTimeText(last.date);
    l << QStringLiteral("Nr wydruku od: ") + n(first.firstPrintout);
    l << QStringLiteral("Nr wydruku do: ") + n(last.lastPrintout);
    l << QStringLiteral("Data paragon od: ") + dateTimeText(receipts.firstDate);
    l << QStringLiteral("Data paragon do: ") + dateTimeText(receipts.lastDate);
    l << QStringLiteral("Nr paragon od: ") + n(receipts.first);
    l << QStringLiteral("Nr paragon do: ") + n(receipts.last);
    l << QStringLiteral("Data faktury od: ") + dateTimeText(invoices.firstDate);
    l << QStringLiteral("Data faktury do: ") + dateTimeText(invoices.lastDate);
    l << QStringLiteral("Nr faktury od: ") + n(invoices.first);
    l << QStringLiteral("Nr faktury do: ") + n(invoices.last);
}

CardEntryText cardEntry(const GeneratorOptions &o, const GeneratedCard &c, const QList<GeneratedReport> &reports)
{
    const GeneratedReport &last = reports[c.lastReport - 1];
    QStringList l;
    l << QStringLiteral("Plik: id.txt");
    l << QStringLiteral("Zawartość pliku: Identyfikator nośnika");
    l << QStringLiteral("Wersja pliku: ") + QString::fromLatin1(c.version);
    appendDeviceLines(l, o, last.eCopyVersion, c.openDate);
    l << QStringLiteral("Etykieta karty: ") + QString::number(c.cardNo);
    l << QStringLiteral("Data otwarcia: ") + dateTimeText(c.openDate);
    appendCardRanges(l, c, reports);
    // One line for each of the seven rate letters: the card's gross total, then its tax.
    for (int k = 0; k < 7; ++k)
        l << QStringLiteral("PTU %1: %2 / %3")
                 .arg(QLatin1Char(Letters[k]))
                 .arg(MyCurrToStr(c.totals[std::size_t(k)]), MyCurrToStr(c.ptus[std::size_t(k)]));
    for (int k = 0; k < 7; ++k)
        l << QStringLiteral("FV PTU %1: %2 / %3")
                 .arg(QLatin1Char(Letters[k]))
                 .arg(MyCurrToStr(c.invoiceTotals[std::size_t(k)]), MyCurrToStr(c.invoicePtus[std::size_t(k)]));
    l << QStringLiteral("Data zamknięcia nośnika: ") + dateTimeText(c.closeDate);
    // The "Z:" line appears only for card versions at least IDFileCloseSignVersion in every part;
    // it is the first 16 hex digits of the MD5 of the card number text followed by the unique
    // number.
    if (EveryPartAtLeast(TVersion::fromString(QString::fromLatin1(c.version)),
                         TVersion::fromString(QString::fromLatin1(IDFileCloseSignVersion))))
        l << QStringLiteral("Z: ") + QString::fromLatin1(md5Hex(QByteArray::number(c.cardNo) + o.uniqueNo).left(16));
    // The declared header size is the fixed 1024 that idhist.txt also gives as its entry size.
    l << QStringLiteral("Rozmiar nagłówka pliku: 1024");
    CardEntryText e;
    e.lines = encoded(l);
    // "Podpis N" is the MD5 of the joined CR LF lines followed by "N"; both signatures cover only
    // the lines above and not each other.
    e.signLines << toCp1250(QStringLiteral("Podpis N: ") + QString::fromLatin1(md5Hex(joinLines(e.lines) + "N")));
    e.signLines << toCp1250(QStringLiteral("Podpis NP: ") + TIDFileReader::SignLines(e.lines));
    return e;
}

} // namespace

bool HasAttributes(const QByteArray &eCopyVersion)
{
    // Version strings are compared part by part, so any e-copy version from 1.00.400 on carries
    // line attributes.
    return TVersion::fromString(QString::fromLatin1(eCopyVersion)) >= TVersion::fromString(QStringLiteral("1.00.400"));
}

QByteArray DataBytes(const Page &page, bool attributes)
{
    // The public form does not collect line offsets; those are needed only for a daily file's
    // table of contents.
    return dataBytes(page, attributes);
}

QByteArray MakeDailyFile(const GeneratorOptions &o, GeneratedReport &rep, const Page &page,
                         const QList<int> &printoutStarts)
{
    QList<int> lineOffsets;
    // Attributes follow the report's own e-copy version, so reports written with an older version
    // are plain text.
    const QByteArray data = dataBytes(page, HasAttributes(rep.eCopyVersion), &lineOffsets);
    // The control code covers the printout data alone; it is also stored in rep for later use.
    rep.controlCode = md5Hex(data);
    const QByteArray signature = "Kod kontrolny: " + rep.controlCode + "\r\n";

    FileLayout f;
    f.dataSize = int(data.size());
    QByteArray header, toc;
    // Offsets depend on the header's own length: settle it.
    for (int pass = 0; pass < 4; ++pass) {
        toc = tableOfContents(lineOffsets, printoutStarts, f.headerSize);
        f.tocSize = int(toc.size());
        // With the total size line the table of contents follows the data directly and the
        // signature line comes last; otherwise the signature sits between data and table, which
        // shifts the table by the signature's length.
        f.tocPos = rep.totalSizeLine ? f.headerSize + f.dataSize : f.headerSize + f.dataSize + int(signature.size());
        f.totalSize = rep.totalSizeLine ? f.dataSize + f.tocSize : f.dataSize;
        // "Podpis N" hashes data then table, "Podpis NP" the same parts the other way round.
        f.signN = md5Hex(data + toc);
        f.signNP = md5Hex(toc + data);
        header = joinLines(headerLines(o, rep, f));
        if (int(header.size()) == f.headerSize)
            break;
        f.headerSize = int(header.size());
    }
    // The parts are joined in the same order that tocPos assumed.
    return header + data + (rep.totalSizeLine ? toc + signature : signature + toc);
}

QByteArray IdFile(const GeneratorOptions &o, const GeneratedCard &card, const QList<GeneratedReport> &reports)
{
    const CardEntryText e = cardEntry(o, card, reports);
    // The sign lines come after the signed lines, which they do not cover.
    return joinLines(e.lines) + joinLines(e.signLines);
}

QByteArray IdHistFile(const GeneratorOptions &o, const QList<GeneratedCard> &cards,
                      const QList<GeneratedReport> &reports)
{
    // The e-copy version is the last report's, falling back to the options when there are no
    // reports.
    const QByteArray eCopyVersion = reports.isEmpty() ? o.eCopyVersion : reports.last().eCopyVersion;
    QStringList l;
    l << QStringLiteral("Plik: idhist.txt");
    l << QStringLiteral("Zawartość pliku: Historia nośników");
    l << QStringLiteral("Wersja pliku: 1.00.020");
    l << QStringLiteral("Typ urządzenia: Drukarka fiskalna");
    l << QStringLiteral("Rozmiar linii: %1").arg(o.lineLen);
    l << QStringLiteral("Urządzenie: ") + QString::fromLatin1(o.model);
    l << QStringLiteral("Nr unikatowy: ") + QString::fromLatin1(o.uniqueNo);
    l << QStringLiteral("Wersja Kopii E: ") + QString::fromLatin1(eCopyVersion);
    l << QStringLiteral("Nośnik Kopii E: Karta SD");
    // The creation time is the newest card's open date, or an empty TDateTime when there are no
    // cards.
    l << QStringLiteral("Plik utworzono: ") + dateTimeText(cards.isEmpty() ? TDateTime() : cards.last().openDate);
    l << QStringLiteral("Rozmiar nagłówka pliku: 512");
    l << QStringLiteral("Offset listy nośników: 512");
    l << QStringLiteral("Ilość pozycji listy: %1").arg(cards.size());
    l << QStringLiteral("Rozmiar pozycji listy: 1024");
    l << QStringLiteral("Rozmiar etykiety pozycji listy: 3");
    // The declared list size is the card count times the declared entry size of 1024.
    l << QStringLiteral("Rozmiar listy: %1").arg(cards.size() * 1024);
    const QList<QByteArray> head = encoded(l);
    QByteArray out = joinLines(head);
    // The head is signed the same way as an id file, over its lines only.
    out += toCp1250(QStringLiteral("Podpis N: ")) + md5Hex(joinLines(head) + "N") + "\r\n";
    out += toCp1250(QStringLiteral("Podpis NP: ") + TIDFileReader::SignLines(head)) + "\r\n";
    int i = 0;
    for (const GeneratedCard &c : cards) {
        // Each card's entry follows a numbered separator block; positions count from 1 in list
        // order.
        out += "----------------------------------------\r\n";
        out += toCp1250(QStringLiteral("Pozycja listy: %1").arg(++i)) + "\r\n";
        out += "----------------------------------------\r\n";
        // Every entry is that card's complete id.txt content, sign lines included.
        out += IdFile(o, c, reports);
    }
    return out;
}

} // namespace velmor::sim::detail
