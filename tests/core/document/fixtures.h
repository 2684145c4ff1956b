/*
 * Builds test data on disk: electronic-copy report files whose header states its own size and
 * where the printout data lies, plus the "idhist.txt" card history with signed card entries, all
 * as Windows-1250 text with CR LF. ECopyFileSpec and CardSpec carry the values tests vary, and
 * WriteECopyFolder turns a report range into one file per report through WriteECopyFile and
 * ECopyFileBytes. ArchiveFixture points a TConfig's save directory into a temporary folder, so
 * every archive path derived from it disappears with the fixture. WriteBytes, ReadBytes and
 * FilesBelow let tests write files and compare folder contents.
 */
#pragma once
// Small on-disk fixtures for the data-set tests: electronic-copy files with a readable
// header, and an archive root inside a temporary folder.

#include "common/codepage.h"
#include "config/config.h"

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace velmor::test {

struct ECopyFileSpec
{
    // The defaults describe report 1 of 2 January 2014, covering printouts 1 to 10 of one device.
    int reportNo = 1;
    QDate date = QDate(2014, 1, 2);
    int firstPrintout = 1;
    int lastPrintout = 10;
    QString version = QStringLiteral("1.00.400");
    QString deviceType = QStringLiteral("FV");
    QString device = QStringLiteral("MORVA E/4.03");
    QString uniqueNo = QStringLiteral("ABC12345678");
};

// The 35 labelled header lines and a line of printout data, Windows-1250 with CR LF. The
// header gives its own size and the data's place, as a device's file does.
inline QByteArray ECopyFileBytes(const ECopyFileSpec &s)
{
    // The date shows day first, e.g. "02-01-2014 10:00", and fills every date field of the header.
    const QString d = s.date.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(" 10:00");
    // The printout data is encoded before the header is built, because its byte count sets the
    // data size and the table offset.
    const QByteArray data = toCp1250(QStringLiteral("PARAGON FISKALNY nr %1\r\n").arg(s.firstPrintout));
    // The header takes its own size as a parameter so the loop below can rebuild it until the size
    // it states is its real size.
    const auto header = [&](qsizetype size) {
        const QStringList lines = {
            QStringLiteral("Plik: %1.txt").arg(s.reportNo, 4, 10, QLatin1Char('0')),
            QStringLiteral("Zawartość pliku: Raport dobowy"),
            QStringLiteral("Wersja pliku: %1").arg(s.version),
            QStringLiteral("Typ urządzenia: %1").arg(s.deviceType),
            QStringLiteral("Rozmiar linii: 40"),
            QStringLiteral("Urządzenie: %1").arg(s.device),
            QStringLiteral("Nr unikatowy: %1").arg(s.uniqueNo),
            QStringLiteral("Wersja Kopii E: 1.00"),
            QStringLiteral("Nośnik Kopii E: SD"),
            QStringLiteral("Plik utworzono: %1").arg(d),
            QStringLiteral("Nr raportu: %1").arg(s.reportNo),
            QStringLiteral("Data raportu: %1").arg(d),
            QStringLiteral("Data wydruku od: %1").arg(d),
            QStringLiteral("Data wydruku do: %1").arg(d),
            QStringLiteral("Nr wydruku od: %1").arg(s.firstPrintout),
            QStringLiteral("Nr wydruku do: %1").arg(s.lastPrintout),
            QStringLiteral("Data paragonu od: %1").arg(d),
            QStringLiteral("Data paragonu do: %1").arg(d),
            QStringLiteral("Nr paragonu od: 1"),
            QStringLiteral("Nr paragonu do: 3"),
            QStringLiteral("Data faktury od: "),
            QStringLiteral("Data faktury do: "),
            QStringLiteral("Nr faktury od: 0"),
            QStringLiteral("Nr faktury do: 0"),
            QStringLiteral("Nr zerowania od: 1"),
            QStringLiteral("Nr zerowania do: 1"),
            QStringLiteral("Rozmiar Nagłówka Pliku: %1").arg(size),
            QStringLiteral("Rozmiar etykiet danych: 8"),
            QStringLiteral("Offset Danych Wydruku: %1").arg(size),
            QStringLiteral("Rozmiar Danych Wydruku: %1").arg(data.size()),
            QStringLiteral("Offset Spisu Treści: %1").arg(size + data.size()),
            QStringLiteral("Rozmiar Spisu Treści: 0"),
            QStringLiteral("Podpis N: 00"),
            QStringLiteral("Podpis NP: 00"),
        };
        // Each line ends in CR LF, the last one too, and the size is counted on the encoded bytes,
        // which is what the size fields must match.
        return toCp1250(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    };
    // The sizes are digits of the header itself: computed again until they settle.
    QByteArray head = header(0);
    // Writing a bigger number can lengthen the header, so each pass writes the length found by the
    // previous one; the loop stops once a pass leaves the length unchanged, and starting at -1
    // forces at least one pass with a real length.
    for (qsizetype size = -1; size != head.size();) {
        size = head.size();
        head = header(size);
    }
    return head + data;
}

inline void WriteBytes(const QString &path, const QByteArray &bytes)
{
    // The target folders are created first, since WriteECopyFile paths include a subfolder that
    // may not exist yet.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // qFatal stops the whole run, so a fixture that cannot be written never leaves later checks
    // failing on missing files.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

inline QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty bytes instead of an error.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "0001/0007.txt" below dir, as a device's card and the archive hold it.
inline QString WriteECopyFile(const QString &dir, const ECopyFileSpec &s)
{
    // Reports 1 to 99 share folder "0001"; later ones are grouped by hundreds, e.g. report 250
    // goes to "0200/0250.txt".
    const int sub = s.reportNo < 100 ? 1 : (s.reportNo / 100) * 100;
    const QString path = QStringLiteral("%1/%2/%3.txt")
                             .arg(dir)
                             .arg(sub, 4, 10, QLatin1Char('0'))
                             .arg(s.reportNo, 4, 10, QLatin1Char('0'));
    WriteBytes(path, ECopyFileBytes(s));
    return path;
}

// Reports first..last, one a day from 2 January 2014.
inline QStringList WriteECopyFolder(const QString &dir, int first, int last)
{
    QStringList paths;
    for (int n = first; n <= last; ++n) {
        ECopyFileSpec s;
        s.reportNo = n;
        // Report n is dated n days after 1 January 2014, so report 1 falls on 2 January and report
        // 3 on 4 January.
        s.date = QDate(2014, 1, 1).addDays(n);
        // Each report owns ten printouts, e.g. report 3 covers 30 to 39.
        s.firstPrintout = n * 10;
        s.lastPrintout = n * 10 + 9;
        paths << WriteECopyFile(dir, s);
    }
    return paths;
}

// Every file below dir, relative, sorted.
inline QStringList FilesBelow(const QString &dir)
{
    QStringList out;
    const QDir root(dir);
    // Written as a std::function so the lambda can call itself for each subfolder; paths are
    // stored relative to dir.
    std::function<void(const QString &)> walk = [&](const QString &path) {
        const QDir d(path);
        for (const QFileInfo &fi : d.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (fi.isDir())
                walk(fi.filePath());
            else
                out << root.relativeFilePath(fi.filePath());
        }
    };
    walk(dir);
    // Entries come back name-sorted per folder only, so the full relative paths are sorted again
    // to give one stable order.
    out.sort();
    return out;
}

// A configuration whose archive root lies in a temporary folder.
struct ArchiveFixture
{
    QTemporaryDir tmp;
    TConfig config;
    // tmp is declared before config, so the temporary folder exists by the time its path is read
    // here.
    ArchiveFixture() { config.SaveDirectory = tmp.path() + QStringLiteral("/archive"); }
    QString root() const { return config.GetDataPath(); }
    // root() is joined directly to the folder name, so these paths rely on GetDataPath() ending in
    // a separator.
    QString ecopyDir(const QString &no) const { return root() + QStringLiteral("CDData/") + no; }
    QString fmDir(const QString &no) const { return root() + QStringLiteral("FMData/") + no; }
};

} // namespace velmor::test

#include "archive/idfile.h"

namespace velmor::test {

struct CardSpec
{
    // The card number and report range appear in the card's entry; all other entry values stay
    // fixed.
    int cardNo = 1;
    int firstReport = 1;
    int lastReport = 10;
};

// One signed card entry (version 1.00.019: no "Z:" line).
inline QList<QByteArray> IDEntryLines(const CardSpec &c)
{
    // The entry's fixed lines mirror the electronic-copy header but describe the card: its label,
    // opening date and the report and printout ranges it holds.
    QStringList text = {
        QStringLiteral("Plik: id.txt"),
        QStringLiteral("Zawartość pliku: ID"),
        QStringLiteral("Wersja pliku: 1.00.019"),
        QStringLiteral("Typ urządzenia: FV"),
        QStringLiteral("Rozmiar linii: 40"),
        QStringLiteral("Urządzenie: MORVA E/4.03"),
        QStringLiteral("Nr unikatowy: ABC12345678"),
        QStringLiteral("Wersja Kopii E: 1.00"),
        QStringLiteral("Nośnik Kopii E: SD"),
        QStringLiteral("Plik utworzono: 02-01-2014 10:00"),
        QStringLiteral("Etykieta karty: %1").arg(c.cardNo),
        QStringLiteral("Data otwarcia: 02-01-2014 10:00"),
        QStringLiteral("Data raportu od: 02-01-2014 10:00"),
        QStringLiteral("Data raportu do: 03-01-2014 10:00"),
        QStringLiteral("Nr raportu od: %1").arg(c.firstReport),
        QStringLiteral("Nr raportu do: %1").arg(c.lastReport),
        QStringLiteral("Data wydruku od: 02-01-2014 10:00"),
        QStringLiteral("Data wydruku do: 03-01-2014 10:00"),
        QStringLiteral("Nr wydruku od: 1"),
        QStringLiteral("Nr wydruku do: 9"),
        QStringLiteral("Data paragon od: 02-01-2014 10:00"),
        QStringLiteral("Data paragon do: 03-01-2014 10:00"),
        QStringLiteral("Nr paragon od: 1"),
        QStringLiteral("Nr paragon do: 5"),
        QStringLiteral("Data faktury od: "),
        QStringLiteral("Data faktury do: "),
        QStringLiteral("Nr faktury od: 0"),
        QStringLiteral("Nr faktury do: 0"),
    };
    // Adds fourteen tax lines, "PTU A" to "PTU G" then "PTU FV A" to "PTU FV G", each with zero
    // amounts.
    for (const char *kind : {"PTU", "PTU FV"})
        for (char letter = 'A'; letter <= 'G'; ++letter)
            text << QStringLiteral("%1 %2: 0,00 0,00").arg(QLatin1String(kind)).arg(QLatin1Char(letter));
    // The card has no closing date yet, so the label is followed by nothing.
    text << QStringLiteral("Data zamknięcia nośnika: ") << QStringLiteral("Rozmiar nagłówka pliku: 100");
    QList<QByteArray> lines;
    for (const QString &t : text)
        lines << toCp1250(t);
    // The signature is computed over the encoded lines before the two signature lines are
    // appended, so they are not part of what is signed.
    const QString sign = TIDFileReader::SignLines(lines);
    // The N signature is always "00"; NP carries the computed one as Latin-1 bytes.
    lines << QByteArray("Podpis N: 00") << ("Podpis NP: " + sign.toLatin1());
    return lines;
}

// "idhist.txt" listing the given cards.
inline QByteArray IDHistBytes(const QList<CardSpec> &cards)
{
    // Only the item count depends on the cards; the sizes and offsets are fixed values.
    QStringList head = {
        QStringLiteral("Plik: idhist.txt"),       QStringLiteral("Zawartość pliku: Historia"),
        QStringLiteral("Wersja pliku: 1.00.019"), QStringLiteral("Typ urządzenia: FV"),
        QStringLiteral("Rozmiar linii: 40"),      QStringLiteral("Urządzenie: MORVA E/4.03"),
        QStringLiteral("Nr unikatowy: ABC12345678"), QStringLiteral("Wersja Kopii E: 1.00"),
        QStringLiteral("Nośnik Kopii E: SD"),     QStringLiteral("Plik utworzono: 02-01-2014 10:00"),
        QStringLiteral("Rozmiar nagłówka pliku: 100"), QStringLiteral("Offset listy nośników: 100"),
        QStringLiteral("Ilość pozycji listy: %1").arg(cards.size()), QStringLiteral("Rozmiar pozycji listy: 100"),
        QStringLiteral("Rozmiar etykiety pozycji listy: 10"), QStringLiteral("Rozmiar listy: 100"),
    };
    QList<QByteArray> lines;
    for (const QString &t : head)
        lines << toCp1250(t);
    // The history header is signed on its own, apart from the entries that follow.
    const QString sign = TIDFileReader::SignLines(lines);
    lines << QByteArray("Podpis N: 00") << ("Podpis NP: " + sign.toLatin1());
    for (const CardSpec &c : cards) {
        // Three "-" lines come before each card entry.
        lines << QByteArray("-") << QByteArray("-") << QByteArray("-");
        lines << IDEntryLines(c);
    }
    QByteArray out;
    for (const QByteArray &l : lines)
        out += l + "\r\n";
    return out;
}

} // namespace velmor::test
