#include "generator.h"

#include "archive/archivelayout.h"
#include "archive/idfile.h"
#include "common/valuehelpers.h"
#include "common/version.h"
#include "document/printermodels.h"
#include "reports/taxtext.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringEncoder>

#include <random>

namespace velmor::sim {

namespace {

const char *const Letters = "ABCDEFG";

QByteArray cp1250(const QString &s)
{
    return QStringEncoder("windows-1250").encode(s);
}

QString dateText(TDateTime d)
{
    return d.toQDateTime().toString(QStringLiteral("dd-MM-yyyy"));
}

QString dateTimeText(TDateTime d)
{
    return d.isNull() ? QString() : d.toQDateTime().toString(QStringLiteral("dd-MM-yyyy HH:mm"));
}

// Amounts as printed on paper: "," separator.
QString printed(Currency c)
{
    return c.toString(2, QLatin1Char(','));
}

QByteArray deviceText(Currency c)
{
    return c.toString(2, QLatin1Char('.')).toLatin1();
}

// Plain writes: this is test material, not the archive, and thousands of synced saves would
// make a large device slow to generate.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        throw Exception(QStringLiteral("Nie można zapisać pliku %1: %2").arg(path, f.errorString()));
}

QByteArray md5Hex(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex().toUpper();
}

TDateTime at(QDate day, int hour, int minute)
{
    return TDateTime::fromQDateTime(QDateTime(day, QTime(hour, minute)));
}

void setRecordTime(RFMRecord &r, TDateTime d)
{
    const QDateTime q = d.toQDateTime();
    const auto two = [](int v) { return QByteArray::number(v).rightJustified(2, '0'); };
    r.Year = two(q.date().year() % 100);
    r.Month = two(q.date().month());
    r.Day = two(q.date().day());
    r.Hour = two(q.time().hour());
    r.Minute = two(q.time().minute());
    r.Second = two(q.time().second());
    r.Date = d;
}

// Rate of a letter: "" unused, "100" exempt, else a percentage.
Currency rateValue(const QByteArray &rate)
{
    Currency c;
    TryStrToCurr(QString::fromLatin1(rate), c, QLatin1Char('.'));
    return c;
}

bool rateTaxed(const QByteArray &rate)
{
    return !rate.isEmpty() && rate != "100" && rate != "101";
}

// The rate as the fiscal memory holds it: an unused letter is "101".
QByteArray memoryRate(const QByteArray &rate)
{
    return rate.isEmpty() ? QByteArray("101") : rate;
}

// Tax in a gross amount, split the way the device (and the report formatter) splits it.
Currency taxOf(Currency gross, const QByteArray &rate, bool newTaxCalc)
{
    if (!rateTaxed(rate))
        return Currency();
    Currency tax, net;
    SplitMoney(rateValue(rate), gross, tax, net, 0, newTaxCalc, false);
    return tax;
}

class Page
{
public:
    explicit Page(int width) : m_width(width) {}
    void add(const QString &line) { m_lines << line.left(m_width); }
    // Spaced-out titles are printed whole even where they overrun a narrow line.
    void title(const QString &text) { m_lines << QString(std::max(0, int(m_width - text.size()) / 2), QLatin1Char(' ')) + text; }
    void center(const QString &text, const QString &marker = QString())
    {
        const int pad = std::max(0, int(m_width - text.size()) / 2);
        QString l = QString(pad, QLatin1Char(' ')) + text;
        if (!marker.isEmpty())
            l.replace(0, marker.size(), marker);
        add(l);
    }
    void lr(const QString &left, const QString &right)
    {
        const int gap = std::max(1, int(m_width - left.size() - right.size()));
        add(left + QString(gap, QLatin1Char(' ')) + right);
    }
    void rule(QChar c = QLatin1Char('~')) { add(QString(m_width, c)); }
    const QStringList &lines() const { return m_lines; }

private:
    int m_width;
    QStringList m_lines;
};

struct State
{
    std::mt19937 rng;
    int printoutNo = 0;
    int receiptNo = 0;
    int resetNo = 0;
    bool newTaxCalc = false;
    QList<QByteArray> rates;
    std::array<Currency, 7> cumulativeSale{};
    std::array<Currency, 7> cumulativeTax{};
    Currency cumulativeTotal;

    int next(int n) { return int(rng() % std::uint32_t(n)); }
};

const QStringList ItemNames = {QStringLiteral("Chleb żytni"),   QStringLiteral("Mleko 2%"),
                               QStringLiteral("Masło ekstra"),  QStringLiteral("Jabłka"),
                               QStringLiteral("Kawa ziarnista"), QStringLiteral("Książka"),
                               QStringLiteral("Usługa serwisowa"), QStringLiteral("Woda mineralna")};

void printoutHeader(Page &p, const GeneratorOptions &o, TDateTime when, int printoutNo, bool beforeDailyReport)
{
    p.center(QStringLiteral("FIRMA HANDLOWA ŁĄKA SP. Z O.O."), QStringLiteral("©"));
    p.center(QStringLiteral("ul. Źródlana 7, 00-950 Warszawa"));
    p.center(QStringLiteral("NIP ") + QString::fromLatin1(o.nip), beforeDailyReport ? QStringLiteral("§") : QString());
    if (!beforeDailyReport)
        p.lr(dateText(when), QStringLiteral("wydr.%1").arg(printoutNo, 4, 10, QLatin1Char('0')));
}

void printoutFooter(Page &p, const GeneratorOptions &o, State &s, TDateTime when, int printoutNo)
{
    p.lr(QStringLiteral("%1 #001 KIEROWNIK").arg(printoutNo, 6, 10, QLatin1Char('0')),
         QStringLiteral("ˇ") + when.toQDateTime().toString(QStringLiteral("HH:mm")));
    p.lr(QString(), QStringLiteral(" »") + QString::fromLatin1(o.uniqueNo));
    QString hash;
    for (int i = 0; i < 16; ++i)
        hash += QLatin1Char("0123456789ABCDEF"[s.next(16)]);
    p.lr(QStringLiteral("Nr kontrolny ") + hash, QStringLiteral(" ¬"));
    p.add(QStringLiteral("‡"));
}

struct DaySale
{
    std::array<Currency, 7> sale{};
    std::array<Currency, 7> tax{};
    Currency total;
    int receipts = 0;
    int firstReceipt = 0, lastReceipt = 0;
    int firstPrintout = 0, lastPrintout = 0;
    TDateTime firstPrintoutDate, lastPrintoutDate;
};

void addReceipt(Page &p, const GeneratorOptions &o, State &s, QDate day, int index, DaySale &d)
{
    const int printoutNo = ++s.printoutNo;
    const int receiptNo = ++s.receiptNo;
    const TDateTime when = at(day, 8 + index % 12, (index * 7) % 60);
    if (d.firstPrintout == 0) {
        d.firstPrintout = printoutNo;
        d.firstPrintoutDate = when;
        d.firstReceipt = receiptNo;
    }
    d.lastPrintout = printoutNo;
    d.lastPrintoutDate = when;
    d.lastReceipt = receiptNo;
    ++d.receipts;

    printoutHeader(p, o, when, printoutNo, false);
    p.center(QStringLiteral("P A R A G O N   F I S K A L N Y"), QStringLiteral("¤"));
    std::array<Currency, 7> sale{};
    const int items = 1 + s.next(3);
    for (int i = 0; i < items; ++i) {
        int letter = s.next(5);
        if (s.rates[letter].isEmpty() || s.rates[letter] == "101")
            letter = 0;
        const Currency price = Currency::fromRaw(std::int64_t(100 + s.next(9900)) * 100);
        const int qty = 1 + s.next(3);
        const Currency value = price * qty;
        sale[std::size_t(letter)] += value;
        const QString name = ItemNames[s.next(int(ItemNames.size()))];
        p.lr(QStringLiteral(" ") + name + QChar(0x00A0),
             QStringLiteral("%1 x%2 ¨%3%4").arg(qty).arg(printed(price), printed(value)).arg(QLatin1Char(Letters[letter])));
    }
    Currency total, totalTax;
    for (int k = 0; k < 7; ++k) {
        if (sale[std::size_t(k)].isZero())
            continue;
        const Currency tax = taxOf(sale[std::size_t(k)], s.rates[k], s.newTaxCalc);
        p.lr(QStringLiteral("‘Sprzed. opod. PTU %1").arg(QLatin1Char(Letters[k])), printed(sale[std::size_t(k)]));
        p.lr(QStringLiteral("‘Kwota PTU %1").arg(QLatin1Char(Letters[k])), printed(tax));
        d.sale[std::size_t(k)] += sale[std::size_t(k)];
        d.tax[std::size_t(k)] += tax;
        total += sale[std::size_t(k)];
        totalTax += tax;
    }
    d.total += total;
    p.lr(QStringLiteral("´SUMA PTU"), printed(totalTax));
    p.lr(QStringLiteral("·SUMA PLN"), printed(total));
    printoutFooter(p, o, s, when, printoutNo);
}

void taxRateLines(Page &p, const QList<QByteArray> &rates)
{
    for (int k = 0; k < 7; ++k) {
        const QByteArray &r = rates[k];
        if (r.isEmpty() || r == "101")
            continue;
        if (r == "100")
            p.lr(QStringLiteral(" %1").arg(QLatin1Char(Letters[k])), QStringLiteral("SP.ZW."));
        else
            p.lr(QStringLiteral(" PTU  %1").arg(QLatin1Char(Letters[k])),
                 printed(rateValue(r)) + QStringLiteral(" %"));
    }
}

RFMRecord rateRecord(const QList<QByteArray> &rates, TDateTime when)
{
    RFMRecord r;
    r.RecordType = fmrtPTUChange;
    setRecordTime(r, when);
    for (int k = 0; k < 7; ++k)
        r.PTU[std::size_t(k)] = memoryRate(rates[k]);
    return r;
}

// The device lines that daily files and the card's id file share, up to the creation time.
void appendDeviceLines(QList<QString> &l, const GeneratorOptions &o, TDateTime created)
{
    l << QStringLiteral("Typ urządzenia: Drukarka fiskalna");
    l << QStringLiteral("Rozmiar linii: ") + QString::number(o.lineLen);
    l << QStringLiteral("Urządzenie: ") + QString::fromLatin1(o.model);
    l << QStringLiteral("Nr unikatowy: ") + QString::fromLatin1(o.uniqueNo);
    l << QStringLiteral("Wersja Kopii E: ") + QString::fromLatin1(o.eCopyVersion);
    l << QStringLiteral("Nośnik Kopii E: Karta SD");
    l << QStringLiteral("Plik utworzono: ") + dateTimeText(created);
}

// Header lines of a daily file; sizes and offsets are filled by the caller.
QList<QByteArray> headerLines(const GeneratorOptions &o, const GeneratedReport &rep, int headerSize, int dataSize,
                              int totalSize, int tocPos, int tocSize, const QByteArray &signN,
                              const QByteArray &signNP)
{
    const bool attributes = TVersion::fromString(QString::fromLatin1(o.eCopyVersion))
                            >= TVersion::fromString(QStringLiteral("1.00.400"));
    const auto n = [](int v) { return QString::number(v); };
    QList<QString> l;
    // The first line is as wide as a data line: readers bound the line text by it.
    l << (QStringLiteral("Plik: ") + ReportFileName(rep.number)).leftJustified(o.lineLen + 8, QLatin1Char(' '));
    l << QStringLiteral("Zawartość pliku: Kopia elektroniczna wydruków");
    l << QStringLiteral("Wersja pliku: 1.00.000");
    appendDeviceLines(l, o, rep.date);
    l << QStringLiteral("Nr raportu: ") + n(rep.number);
    l << QStringLiteral("Data raportu: ") + dateTimeText(rep.date);
    l << QStringLiteral("Data wydruku od: ") + dateTimeText(rep.firstPrintoutDate);
    l << QStringLiteral("Data wydruku do: ") + dateTimeText(rep.lastPrintoutDate);
    l << QStringLiteral("Nr wydruku od: ") + n(rep.firstPrintout);
    l << QStringLiteral("Nr wydruku do: ") + n(rep.lastPrintout);
    l << QStringLiteral("Data paragonu od: ") + dateTimeText(rep.firstPrintoutDate);
    l << QStringLiteral("Data paragonu do: ") + dateTimeText(rep.lastPrintoutDate);
    l << QStringLiteral("Nr paragonu od: ") + n(rep.firstReceipt);
    l << QStringLiteral("Nr paragonu do: ") + n(rep.lastReceipt);
    l << QStringLiteral("Data faktury od: ");
    l << QStringLiteral("Data faktury do: ");
    l << QStringLiteral("Nr faktury od: 0");
    l << QStringLiteral("Nr faktury do: 0");
    l << QStringLiteral("Nr zerowania od: ") + n(rep.firstReset);
    l << QStringLiteral("Nr zerowania do: ") + n(rep.lastReset);
    l << QStringLiteral("Rozmiar Nagłówka Pliku: ") + n(headerSize);
    l << QStringLiteral("Rozmiar etykiet danych: ") + n(attributes ? 8 : 0);
    l << QStringLiteral("Offset Danych Wydruku: ") + n(headerSize);
    l << QStringLiteral("Rozmiar Danych Wydruku: ") + n(dataSize);
    if (rep.totalSizeLine)
        l << QStringLiteral("Rozmiar Całkowity Danych Wydruku: ") + n(totalSize);
    l << QStringLiteral("Offset Spisu Treści: ") + n(tocPos);
    l << QStringLiteral("Rozmiar Spisu Treści: ") + n(tocSize);
    l << QStringLiteral("Podpis N: ") + QString::fromLatin1(signN);
    l << QStringLiteral("Podpis NP: ") + QString::fromLatin1(signNP);
    QList<QByteArray> out;
    for (const QString &s : l)
        out << cp1250(s);
    return out;
}

QByteArray joinLines(const QList<QByteArray> &lines)
{
    QByteArray out;
    for (const QByteArray &l : lines)
        out += l + "\r\n";
    return out;
}

QByteArray dataBytes(const QStringList &lines, bool attributes)
{
    QByteArray out;
    for (const QString &l : lines) {
        if (attributes)
            out += "00000000";
        out += cp1250(l);
        out += "\r\n";
    }
    return out;
}

QByteArray makeDailyFile(const GeneratorOptions &o, GeneratedReport &rep, const QStringList &lines,
                         const QList<int> &printoutStarts)
{
    const bool attributes = TVersion::fromString(QString::fromLatin1(o.eCopyVersion))
                            >= TVersion::fromString(QStringLiteral("1.00.400"));
    const QByteArray data = dataBytes(lines, attributes);
    rep.controlCode = md5Hex(data);
    const QByteArray signature = "Kod kontrolny: " + rep.controlCode + "\r\n";

    int headerSize = 0;
    QByteArray header, toc, tail;
    // Offsets depend on the header's own length: settle it.
    for (int pass = 0; pass < 4; ++pass) {
        QByteArray tocText;
        int offset = headerSize;
        int line = 0;
        QList<int> lineOffsets;
        for (const QString &l : lines) {
            lineOffsets << offset;
            offset += int(cp1250(l).size()) + (attributes ? 8 : 0) + 2;
            ++line;
        }
        for (int start : printoutStarts)
            tocText += QByteArray::number(lineOffsets.value(start)) + "\r\n";
        const int dataSize = int(data.size());
        const int tocPos = rep.totalSizeLine ? headerSize + dataSize : headerSize + dataSize + int(signature.size());
        const int totalSize = rep.totalSizeLine ? dataSize + int(tocText.size()) : dataSize;
        const QByteArray signN = md5Hex(data + tocText);
        const QByteArray signNP = md5Hex(tocText + data);
        header = joinLines(headerLines(o, rep, headerSize, dataSize, totalSize, tocPos, int(tocText.size()), signN,
                                       signNP));
        toc = tocText;
        if (int(header.size()) == headerSize)
            break;
        headerSize = int(header.size());
    }
    tail = rep.totalSizeLine ? toc + signature : signature + toc;
    return header + data + tail;
}

struct CardEntryText
{
    QList<QByteArray> lines;     // "Plik:" .. "Rozmiar nagłówka pliku:"
    QList<QByteArray> signLines; // "Podpis N:", "Podpis NP:"
};

CardEntryText cardEntry(const GeneratorOptions &o, const GeneratedCard &c, const QList<GeneratedReport> &reports)
{
    const GeneratedReport &first = reports[c.firstReport - 1];
    const GeneratedReport &last = reports[c.lastReport - 1];
    QList<QString> l;
    const auto n = [](int v) { return QString::number(v); };
    l << QStringLiteral("Plik: id.txt");
    l << QStringLiteral("Zawartość pliku: Identyfikator nośnika");
    l << QStringLiteral("Wersja pliku: ") + QString::fromLatin1(c.version);
    appendDeviceLines(l, o, c.openDate);
    l << QStringLiteral("Etykieta karty: ") + n(c.cardNo);
    l << QStringLiteral("Data otwarcia: ") + dateTimeText(c.openDate);
    l << QStringLiteral("Data raportu od: ") + dateTimeText(c.firstReportDate);
    l << QStringLiteral("Data raportu do: ") + dateTimeText(c.lastReportDate);
    l << QStringLiteral("Nr raportu od: ") + n(c.firstReport);
    l << QStringLiteral("Nr raportu do: ") + n(c.lastReport);
    l << QStringLiteral("Data wydruku od: ") + dateTimeText(first.firstPrintoutDate);
    l << QStringLiteral("Data wydruku do: ") + dateTimeText(last.date);
    l << QStringLiteral("Nr wydruku od: ") + n(first.firstPrintout);
    l << QStringLiteral("Nr wydruku do: ") + n(last.lastPrintout);
    l << QStringLiteral("Data paragon od: ") + dateTimeText(first.firstPrintoutDate);
    l << QStringLiteral("Data paragon do: ") + dateTimeText(last.lastPrintoutDate);
    l << QStringLiteral("Nr paragon od: ") + n(first.firstReceipt);
    l << QStringLiteral("Nr paragon do: ") + n(last.lastReceipt);
    l << QStringLiteral("Data faktury od: ");
    l << QStringLiteral("Data faktury do: ");
    l << QStringLiteral("Nr faktury od: 0");
    l << QStringLiteral("Nr faktury do: 0");
    for (int k = 0; k < 7; ++k)
        l << QStringLiteral("PTU %1: %2 / %3")
                 .arg(QLatin1Char(Letters[k]))
                 .arg(QString::fromLatin1(deviceText(c.totals[std::size_t(k)])),
                      QString::fromLatin1(deviceText(c.ptus[std::size_t(k)])));
    for (int k = 0; k < 7; ++k)
        l << QStringLiteral("FV PTU %1: 0.00 / 0.00").arg(QLatin1Char(Letters[k]));
    l << QStringLiteral("Data zamknięcia nośnika: ") + dateTimeText(c.closeDate);
    if (TVersion::fromString(QString::fromLatin1(c.version))
        >= TVersion::fromString(QString::fromLatin1(IDFileCloseSignVersion)))
        l << QStringLiteral("Z: ") + QString::fromLatin1(md5Hex(QByteArray::number(c.cardNo) + o.uniqueNo).left(16));
    l << QStringLiteral("Rozmiar nagłówka pliku: 1024");
    CardEntryText e;
    for (const QString &s : l)
        e.lines << cp1250(s);
    const QString signNP = TIDFileReader::SignLines(e.lines);
    e.signLines << cp1250(QStringLiteral("Podpis N: ") + QString::fromLatin1(md5Hex(joinLines(e.lines) + "N")));
    e.signLines << cp1250(QStringLiteral("Podpis NP: ") + signNP);
    return e;
}

QByteArray idHistFile(const GeneratorOptions &o, const QList<GeneratedCard> &cards,
                      const QList<GeneratedReport> &reports)
{
    QList<QByteArray> head;
    const auto add = [&](const QString &s) { head << cp1250(s); };
    add(QStringLiteral("Plik: idhist.txt"));
    add(QStringLiteral("Zawartość pliku: Historia nośników"));
    add(QStringLiteral("Wersja pliku: 1.00.020"));
    add(QStringLiteral("Typ urządzenia: Drukarka fiskalna"));
    add(QStringLiteral("Rozmiar linii: %1").arg(o.lineLen));
    add(QStringLiteral("Urządzenie: ") + QString::fromLatin1(o.model));
    add(QStringLiteral("Nr unikatowy: ") + QString::fromLatin1(o.uniqueNo));
    add(QStringLiteral("Wersja Kopii E: ") + QString::fromLatin1(o.eCopyVersion));
    add(QStringLiteral("Nośnik Kopii E: Karta SD"));
    add(QStringLiteral("Plik utworzono: ") + dateTimeText(cards.isEmpty() ? TDateTime() : cards.last().openDate));
    add(QStringLiteral("Rozmiar nagłówka pliku: 512"));
    add(QStringLiteral("Offset listy nośników: 512"));
    add(QStringLiteral("Ilość pozycji listy: %1").arg(cards.size()));
    add(QStringLiteral("Rozmiar pozycji listy: 1024"));
    add(QStringLiteral("Rozmiar etykiety pozycji listy: 3"));
    add(QStringLiteral("Rozmiar listy: %1").arg(cards.size() * 1024));
    QByteArray out = joinLines(head);
    out += cp1250(QStringLiteral("Podpis N: ")) + md5Hex(joinLines(head) + "N") + "\r\n";
    out += cp1250(QStringLiteral("Podpis NP: ") + TIDFileReader::SignLines(head)) + "\r\n";
    int i = 0;
    for (const GeneratedCard &c : cards) {
        out += "----------------------------------------\r\n";
        out += cp1250(QStringLiteral("Pozycja listy: %1").arg(++i)) + "\r\n";
        out += "----------------------------------------\r\n";
        const CardEntryText e = cardEntry(o, c, reports);
        out += joinLines(e.lines) + joinLines(e.signLines);
    }
    return out;
}

} // namespace

QList<QByteArray> initialRates()
{
    return {"23.00", "8.00", "5.00", "0.00", "100", "", ""};
}

GeneratedDevice generateDevice(const GeneratorOptions &o, const QString &outDir)
{
    GeneratedDevice dev;
    dev.dir = outDir.endsWith(QLatin1Char('/')) ? outDir : outDir + QLatin1Char('/');
    dev.uniqueNo = o.uniqueNo;
    const QString ecopy = dev.dir + QStringLiteral("ecopy/");
    const QString fm = dev.dir + QStringLiteral("fm/");
    QDir(fm).removeRecursively();
    QDir(ecopy).removeRecursively();
    QDir().mkpath(ecopy);
    QDir().mkpath(fm);

    const bool attributes = TVersion::fromString(QString::fromLatin1(o.eCopyVersion))
                            >= TVersion::fromString(QStringLiteral("1.00.400"));
    State s;
    s.rng.seed(o.seed);
    s.newTaxCalc = GetUseNewTaxCalculation(QString::fromLatin1(o.versionText));
    s.rates = initialRates();
    const int reports = std::max(0, o.reports);
    const int cardCount = std::clamp(o.cards, 1, std::max(1, reports));

    const auto spread = [reports](int count, int index) { // report number that event `index` precedes
        return int((std::int64_t(index) + 1) * reports / (count + 1)) + 1;
    };

    // The fiscalisation sets the first rates.
    dev.records << rateRecord(s.rates, at(o.firstDate, 7, 0));

    int resetIndex = 0, changeIndex = 0;
    for (int n = 1; n <= reports; ++n) {
        const QDate day = o.firstDate.addDays(n - 1);
        GeneratedReport rep;
        rep.number = n;
        rep.relativePath = ReportRelativePath(n);
        rep.totalSizeLine = o.totalSizeLineEvery > 0 && n % o.totalSizeLineEvery == 0;
        rep.card = std::min(cardCount - 1, (n - 1) * cardCount / std::max(1, reports));

        Page page(o.lineLen);
        QList<int> starts;
        DaySale d;

        // tax-rate change printed on this day
        bool rateChange = false;
        while (changeIndex < o.rateChanges && spread(o.rateChanges, changeIndex) == n) {
            ++changeIndex;
            rateChange = true;
            s.rates[0] = s.rates[0] == "23.00" ? QByteArray("22.00") : QByteArray("23.00");
            s.rates[1] = s.rates[1] == "8.00" ? QByteArray("7.00") : QByteArray("8.00");
        }
        if (rateChange) {
            const int printoutNo = ++s.printoutNo;
            const TDateTime when = at(day, 7, 30);
            starts << int(page.lines().size());
            printoutHeader(page, o, when, printoutNo, false);
            page.center(QStringLiteral("Z M I A N A   S T A W E K   P T U"));
            page.add(QString());
            page.add(QStringLiteral("Nowe stawki:"));
            taxRateLines(page, s.rates);
            page.rule();
            printoutFooter(page, o, s, when, printoutNo);
            d.firstPrintout = printoutNo;
            d.firstPrintoutDate = when;
            d.lastPrintout = printoutNo;
            d.lastPrintoutDate = when;
            dev.records << rateRecord(s.rates, when);
        }

        const int receipts = std::max(0, o.receiptsPerDay) + s.next(2);
        for (int i = 0; i < receipts; ++i) {
            starts << int(page.lines().size());
            addReceipt(page, o, s, day, i, d);
        }

        // resets before this report
        QList<std::pair<int, TDateTime>> resets;
        while (resetIndex < o.resets && spread(o.resets, resetIndex) == n) {
            ++resetIndex;
            const TDateTime when = at(day, 20, int(resets.size()) % 60);
            resets << std::make_pair(++s.resetNo, when);
            RFMRecord r;
            r.RecordType = fmrtRAMReset;
            setRecordTime(r, when);
            r.ResetNumber = QByteArray::number(s.resetNo);
            r.ResetReason = "Awaria zasilania";
            dev.records << r;
        }

        // the daily report
        const int reportPrintout = ++s.printoutNo;
        const TDateTime reportTime = at(day, 21, 30);
        if (d.firstPrintout == 0) {
            d.firstPrintout = reportPrintout;
            d.firstPrintoutDate = reportTime;
        }
        d.lastPrintout = reportPrintout;
        d.lastPrintoutDate = reportTime;
        // The day's tax is split from the day's gross per rate, as the fiscal memory keeps it;
        // the receipts' own taxes may differ from it by a grosz.
        Currency totalTax;
        for (int k = 0; k < 7; ++k) {
            d.tax[std::size_t(k)] = taxOf(d.sale[std::size_t(k)], s.rates[k], s.newTaxCalc);
            s.cumulativeSale[std::size_t(k)] += d.sale[std::size_t(k)];
            s.cumulativeTax[std::size_t(k)] += d.tax[std::size_t(k)];
            totalTax += d.tax[std::size_t(k)];
        }
        s.cumulativeTotal += d.total;
        Currency cumulativeTax;
        for (const Currency &c : s.cumulativeTax)
            cumulativeTax += c;

        starts << int(page.lines().size());
        printoutHeader(page, o, reportTime, reportPrintout, true);
        page.lr(dateText(reportTime), QStringLiteral("wydr.%1").arg(reportPrintout, 4, 10, QLatin1Char('0')));
        page.title(QStringLiteral("R A P O R T   F I S K A L N Y   D O B O W Y"));
        page.center(QStringLiteral("Stawki PTU"));
        page.add(QString());
        page.rule();
        taxRateLines(page, s.rates);
        page.rule();
        page.lr(dateText(reportTime), QStringLiteral("Raport dobowy nr %1").arg(n, 4, 10, QLatin1Char('0')));
        page.center(QStringLiteral("SPRZEDAŻ"));
        // Sale lines show the net value, the tax lines the tax: together the gross per rate.
        for (int k = 0; k < 7; ++k) {
            if (!rateTaxed(s.rates[k]) && s.rates[k] != "100")
                continue;
            const QChar L = QLatin1Char(Letters[k]);
            const Currency gross = d.sale[std::size_t(k)];
            const Currency tax = d.tax[std::size_t(k)];
            page.lr(s.rates[k] == "100" ? QStringLiteral(" SP.ZW.%1").arg(L) : QStringLiteral(" SP.OP.%1").arg(L),
                    printed(gross - tax));
            if (rateTaxed(s.rates[k]))
                page.lr(QStringLiteral(" Kwota PTU %1").arg(L), printed(tax));
        }
        page.lr(QStringLiteral(" SUMA PTU"), printed(totalTax));
        page.rule();
        page.lr(QStringLiteral(" Należność:"), QStringLiteral("PLN ") + printed(d.total));
        page.lr(QStringLiteral(" Liczba paragonów"), QString::number(d.receipts));
        page.lr(QStringLiteral(" Liczba faktur"), QStringLiteral("0"));
        page.rule();
        page.center(QStringLiteral("NARASTAJĄCO"));
        for (int k = 0; k < 7; ++k) {
            if (rateTaxed(s.rates[k]))
                page.lr(QStringLiteral(" Kwota PTU %1").arg(QLatin1Char(Letters[k])),
                        printed(s.cumulativeTax[std::size_t(k)]));
        }
        page.lr(QStringLiteral(" SUMA PTU"), printed(cumulativeTax));
        page.lr(QStringLiteral(" Należność:"), QStringLiteral("PLN ") + printed(s.cumulativeTotal));
        page.rule();
        for (const auto &[no, when] : resets) {
            page.center(QStringLiteral("ZEROWANIE PAMIĘCI RAM"));
            page.add(QString());
            page.add(QStringLiteral("Data: ") + dateTimeText(when));
            page.lr(QStringLiteral("Nr zerowania"), QStringLiteral("%1").arg(no, 4, 10, QLatin1Char('0')));
            page.add(QStringLiteral("Awaria zasilania"));
            page.add(QString());
        }
        const QByteArray crc = md5Hex(QByteArray::number(n) + o.uniqueNo).left(8);
        page.lr(QStringLiteral("Ô"), QString::fromLatin1(crc));
        printoutFooter(page, o, s, reportTime, reportPrintout);

        rep.date = reportTime;
        rep.firstPrintout = d.firstPrintout;
        rep.lastPrintout = d.lastPrintout;
        rep.firstPrintoutDate = d.firstPrintoutDate;
        rep.lastPrintoutDate = d.lastPrintoutDate;
        rep.firstReceipt = d.firstReceipt;
        rep.lastReceipt = d.lastReceipt;
        rep.firstReset = resets.isEmpty() ? 0 : resets.first().first;
        rep.lastReset = resets.isEmpty() ? 0 : resets.last().first;
        rep.sale = d.sale;
        rep.tax = d.tax;
        rep.totalSale = d.total;

        writeFile(ecopy + rep.relativePath, makeDailyFile(o, rep, page.lines(), starts));

        RFMRecord r;
        r.RecordType = fmrtNewDailyReport;
        setRecordTime(r, reportTime);
        r.ReportNumber = QByteArray::number(n);
        r.ReportPrintoutNo = QByteArray::number(reportPrintout);
        r.ReceiptCount = QByteArray::number(d.receipts);
        r.InvoiceCount = "0";
        r.CancelledReceiptCount = "0";
        r.CancelledReceiptTotal = "0.00";
        r.LastReceipt = QByteArray::number(s.receiptNo);
        r.LastPrintoutNo = QByteArray::number(reportPrintout);
        r.PrintoutCount = QByteArray::number(d.lastPrintout - d.firstPrintout + 1);
        r.ResetCount = QByteArray::number(resets.size());
        r.ResetNumber = QByteArray::number(s.resetNo);
        for (int k = 0; k < 7; ++k) {
            // Gross per rate; the rates themselves are not part of a daily report record,
            // the archive keeps those of the last rate change with it.
            r.Total[std::size_t(k)] = deviceText(d.sale[std::size_t(k)]);
            r.PTU[std::size_t(k)] = memoryRate(s.rates[k]);
            if (rateTaxed(s.rates[k]))
                r.TotalPTU[std::size_t(k)] = deviceText(s.cumulativeTax[std::size_t(k)]);
        }
        r.TotalSale = deviceText(d.total);
        r.TotalTax = deviceText(totalTax);
        r.TotalSaleFromBegin = deviceText(s.cumulativeTotal);
        r.TotalTaxFromBegin = deviceText(cumulativeTax);
        r.ECopyCRC = crc;
        dev.records << r;
        dev.reports << rep;
    }

    // cards
    for (int c = 0; c < cardCount && reports > 0; ++c) {
        GeneratedCard card;
        card.cardNo = c + 1;
        card.version = o.cardVersions.isEmpty() ? QByteArray("1.00.020") : o.cardVersions[c % o.cardVersions.size()];
        for (const GeneratedReport &rep : dev.reports) {
            if (rep.card != c)
                continue;
            if (card.firstReport == 0) {
                card.firstReport = rep.number;
                card.firstReportDate = rep.date;
                card.openDate = rep.firstPrintoutDate;
            }
            card.lastReport = rep.number;
            card.lastReportDate = rep.date;
            for (int k = 0; k < 7; ++k) {
                card.totals[std::size_t(k)] += rep.sale[std::size_t(k)];
                card.ptus[std::size_t(k)] += rep.tax[std::size_t(k)];
            }
        }
        if (card.firstReport == 0)
            continue;
        if (c + 1 < cardCount)
            card.closeDate = TDateTime(card.lastReportDate.value() + 1.0 / 24);
        dev.cards << card;
    }
    if (!dev.cards.isEmpty()) {
        writeFile(ecopy + QLatin1String(IDHistFileName), idHistFile(o, dev.cards, dev.reports));
        const CardEntryText e = cardEntry(o, dev.cards.last(), dev.reports);
        writeFile(ecopy + QLatin1String(IDFileName), joinLines(e.lines) + joinLines(e.signLines));
    }

    if (o.cache) {
        Page page(o.lineLen);
        DaySale d;
        const QDate day = o.firstDate.addDays(reports);
        for (int i = 0; i < 2; ++i)
            addReceipt(page, o, s, day, i, d);
        // the cache always carries the line attributes
        writeFile(ecopy + QLatin1String(CacheFileName), dataBytes(page.lines(), true));
    }

    int position = 0;
    for (const RFMRecord &r : dev.records)
        writeFile(fm + QStringLiteral("%1.fmr").arg(++position, 5, 10, QLatin1Char('0')), EncodeFMRecord(r));

    QSettings ini(dev.dir + QStringLiteral("device.ini"), QSettings::IniFormat);
    ini.clear();
    ini.beginGroup(QStringLiteral("device"));
    ini.setValue(QStringLiteral("UniqueNo"), QString::fromLatin1(o.uniqueNo));
    ini.setValue(QStringLiteral("VersionText"), QString::fromLatin1(o.versionText));
    ini.setValue(QStringLiteral("Fiscal"), o.fiscal);
    ini.setValue(QStringLiteral("Closed"), false);
    ini.setValue(QStringLiteral("LineLen"), o.lineLen);
    ini.setValue(QStringLiteral("NIP"), QString::fromLatin1(o.nip));
    ini.setValue(QStringLiteral("ProducerOptions"), 0);
    ini.setValue(QStringLiteral("Model"), QString::fromLatin1(o.model));
    ini.setValue(QStringLiteral("ECopyVersion"), QString::fromLatin1(o.eCopyVersion));
    ini.setValue(QStringLiteral("Reports"), reports);
    ini.setValue(QStringLiteral("Cards"), int(dev.cards.size()));
    ini.setValue(QStringLiteral("Seed"), o.seed);
    ini.endGroup();
    ini.sync();
    (void)attributes;
    return dev;
}

} // namespace velmor::sim
