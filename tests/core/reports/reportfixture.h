#pragma once
// Builders of fiscal-memory records for the report tests, and the expected-file reader.

#include "qtprint.h"
#include "archive/fmrecord.h"
#include "common/codepage.h"
#include "reports/dailyreportformatter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <initializer_list>
#include <utility>

namespace velmor::testing {

// Whole texts compared line by line; a failure names the first differing line.
inline ::testing::AssertionResult sameLines(const QStringList &actual, const QStringList &expected)
{
    for (qsizetype i = 0; i < qMax(actual.size(), expected.size()); ++i) {
        const QString a = i < actual.size() ? actual[i] : QStringLiteral("<none>");
        const QString e = i < expected.size() ? expected[i] : QStringLiteral("<none>");
        if (a != e)
            return ::testing::AssertionFailure() << "line " << (i + 1) << "\n  actual:   [" << a.toStdString()
                                                 << "]\n  expected: [" << e.toStdString() << "]";
    }
    return ::testing::AssertionSuccess();
}

inline TDateTime dt(int y, int m, int d, int h = 0, int mi = 0)
{
    return *TDateTime::encode(y, m, d, h, mi);
}

inline TTaxStrings letters(std::initializer_list<const char *> values)
{
    TTaxStrings s;
    int i = 0;
    for (const char *v : values)
        s[size_t(i++)] = v;
    return s;
}

inline RFMRecord rateChange(TDateTime date, std::initializer_list<const char *> ptu)
{
    RFMRecord r;
    r.RecordType = fmrtPTUChange;
    r.Date = date;
    r.PTU = letters(ptu);
    return r;
}

// A daily report with gross sales per letter and the rates it was made under.
inline RFMRecord daily(int number, TDateTime date, const TTaxStrings &ptu, std::initializer_list<const char *> totals,
                       const char *totalSale, const char *totalTax, const char *receipts)
{
    RFMRecord r;
    r.RecordType = fmrtNewDailyReport;
    r.ReportNumber = QByteArray::number(number);
    r.Date = date;
    r.PTU = ptu;
    r.Total = letters(totals);
    r.TotalSale = totalSale;
    r.TotalTax = totalTax;
    r.ReceiptCount = receipts;
    r.Currency.Name = "PLN";
    return r;
}

inline RFMRecord reset(TDateTime date, const char *number, const char *reason)
{
    RFMRecord r;
    r.RecordType = fmrtRAMReset;
    r.Date = date;
    r.ResetNumber = number;
    r.ResetReason = reason;
    return r;
}

inline RFMRecord currencyChange(TDateTime date, const char *name)
{
    RFMRecord r;
    r.RecordType = fmrtCurrencyChange;
    r.Date = date;
    r.Currency.Name = name;
    r.Currency.RecordDate = date;
    return r;
}

inline RFMRecord endOfData(TDateTime date)
{
    RFMRecord r;
    r.RecordType = fmrtEndOfData;
    r.Date = date;
    return r;
}

// Feeds records the way the loaders do: rate changes through AddTaxChange first.
inline void feed(TDailyReportFormatter &f, std::vector<RFMRecord> records)
{
    for (RFMRecord &r : records) {
        if (r.RecordType == fmrtPTUChange)
            f.AddTaxChange(r);
        f.Add(r);
    }
}

// Expected files are kept in UTF-8 with LF; the program's own files are Windows-1250 CR LF.
inline QStringList expectedLines(const QString &name)
{
    QFile f(QStringLiteral(VELMOR_TEST_DATA "/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing expected file %1>").arg(name)};
    QString text = QString::fromUtf8(f.readAll());
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

// A report file as written: every line must end with CR LF.
inline QStringList writtenLines(const QString &path, bool *crlf = nullptr)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing file %1>").arg(path)};
    const QByteArray data = f.readAll();
    QList<QByteArray> parts = data.split('\n');
    bool ok = data.endsWith("\r\n");
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    QStringList lines;
    for (QByteArray p : parts) {
        ok = ok && p.endsWith('\r');
        if (p.endsWith('\r'))
            p.chop(1);
        lines << fromCp1250(p);
    }
    if (crlf)
        *crlf = ok;
    return lines;
}

} // namespace velmor::testing
