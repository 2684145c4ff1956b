/*
 * Tests reading report file headers from the data files header35.txt and header36.txt. Each
 * labelled line fills one field of TReportFileHeader, and header36.txt differs from header35.txt
 * only in TotalDataSize. Malformed input makes ReadHeaderFromFile return false and leave the
 * header untouched; it shows one prompt message only when the silent flag is false. dataFile
 * resolves names under VELMOR_TEST_DATA, writeTemp writes bytes to a file in a temporary folder,
 * and cp turns UTF-8 into Windows-1250 so labels with Polish letters match the file's bytes.
 */
#include "archive/fileheader.h"
#include "common/valuehelpers.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace velmor;

namespace {

QString dataFile(const char *name)
{
    return QStringLiteral(VELMOR_TEST_DATA "/") + QString::fromLatin1(name);
}

QByteArray readData(const char *name)
{
    QFile f(dataFile(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

QString writeTemp(QTemporaryDir &dir, const QByteArray &bytes)
{
    // The name is fixed, so each case in a loop overwrites the previous case's file.
    const QString p = dir.filePath(QStringLiteral("h.txt"));
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return p;
}

QByteArray cp(const char *utf8)
{
    return QStringEncoder("windows-1250").encode(QString::fromUtf8(utf8));
}

} // namespace

TEST(ReportFileHeader, ReadsAllFieldsWithoutTheTotalSizeLine)
{
    TReportFileHeader h;
    // The third argument true is the silent mode: no prompt is shown.
    ASSERT_TRUE(ReadHeaderFromFile(dataFile("header35.txt"), h, true));
    EXPECT_EQ(h.FileName, QStringLiteral("0042.txt"));
    EXPECT_EQ(h.FileType, QStringLiteral("Kopia elektroniczna wydruków"));
    EXPECT_EQ(h.DeviceType, QStringLiteral("Drukarka fiskalna"));
    EXPECT_EQ(h.ECopyDataHolder, QStringLiteral("Karta SD"));
    EXPECT_EQ(h.LineLen, 40);
    EXPECT_EQ(h.UniqueNo, QStringLiteral("ABC12345678"));
    EXPECT_EQ(h.ECopyVersion, QStringLiteral("1.00.400"));
    EXPECT_EQ(h.ReportNo, 42);
    EXPECT_EQ(h.ReportDate, *TDateTime::encode(2014, 5, 7, 21, 30));
    EXPECT_EQ(h.FileCreateDate, h.ReportDate);
    EXPECT_EQ(h.FirstPrintoutDate, *TDateTime::encode(2014, 5, 7, 8, 0));
    EXPECT_EQ(h.FirstPrintout, 120);
    EXPECT_EQ(h.LastReceipt, 103);
    // An empty value and an impossible date both give an empty TDateTime rather than a failure.
    EXPECT_EQ(h.FirstInvoiceDate, TDateTime()); // empty value
    EXPECT_EQ(h.LastInvoiceDate, TDateTime());  // impossible date 31-02-2014
    EXPECT_EQ(h.FileHeaderSize, 1024);
    EXPECT_EQ(h.LabelDataSize, 8);
    EXPECT_EQ(h.PrintoutDataPos, 1024);
    EXPECT_EQ(h.DataSize, 5000);
    EXPECT_EQ(h.TotalDataSize, 5000);
    EXPECT_EQ(h.TableOfContentsPos, 6100);
    EXPECT_EQ(h.TableOfContentsSize, 60);
    EXPECT_EQ(h.SignN, QStringLiteral("0123456789ABCDEF"));
    EXPECT_EQ(h.SignNP, QStringLiteral("FEDCBA9876543210"));
}

TEST(ReportFileHeader, TotalSizeLineAndBareLineFeeds)
{
    TReportFileHeader h35, h36;
    ASSERT_TRUE(ReadHeaderFromFile(dataFile("header35.txt"), h35, true));
    // header36.txt has the extra total-size line and bare line feeds. Once TotalDataSize is copied
    // across, both headers must be equal.
    ASSERT_TRUE(ReadHeaderFromFile(dataFile("header36.txt"), h36, true));
    EXPECT_EQ(h36.DataSize, 5000);
    EXPECT_EQ(h36.TotalDataSize, 5100);
    h36.TotalDataSize = h35.TotalDataSize;
    EXPECT_EQ(h35, h36);
}

TEST(ReportFileHeader, FailuresGiveFalseAndTheMessageUnlessSilent)
{
    const QByteArray good = readData("header35.txt");
    struct Case
    {
        const char *what;
        QByteArray bytes;
        QString message; // empty: any message
    };
    // Each bad case is the good file with one replacement, so only one rule is broken at a time.
    QByteArray badNumber = good;
    badNumber.replace("Nr raportu: 42", "Nr raportu: 4x2");
    QByteArray wrongOrder = good;
    wrongOrder.replace("Nr wydruku od: 120\r\nNr wydruku do: 124", "Nr wydruku do: 124\r\nNr wydruku od: 120");
    QByteArray missingLabel = good;
    missingLabel.replace(cp("Offset Spisu Treści:"), "Offset:");
    QByteArray longLine = good;
    // 10 << 20 is 10,485,760 'x' bytes in one line, which must be refused as a wrong format.
    longLine.replace("Podpis N: ", "Podpis N: " + QByteArray(10 << 20, 'x'));
    const Case cases[] = {
        {"report number not a number", badNumber, QString()},
        {"lines out of order", wrongOrder, QStringLiteral("Wrong file format")},
        {"label 32 missing", missingLabel, QStringLiteral("Wrong file format")},
        {"cut short", good.left(good.indexOf("Podpis NP")), QString()},
        {"empty", QByteArray(), QString()},
        {"binary", QByteArray(4096, '\0'), QStringLiteral("Wrong file format")},
        {"10 MB line", longLine, QStringLiteral("Wrong file format")},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const QString p = writeTemp(dir, c.bytes);
        TReportFileHeader h;
        h.ReportNo = 77;
        ScriptedPrompt prompt;
        // Silent: returns false, shows no message and leaves the preset ReportNo 77 untouched.
        EXPECT_FALSE(ReadHeaderFromFile(p, h, true, &prompt)) << c.what;
        EXPECT_TRUE(prompt.messages().isEmpty()) << c.what;
        EXPECT_EQ(h.ReportNo, 77) << c.what;
        // Not silent: exactly one non-empty message, and its text is checked when the case gives
        // one.
        EXPECT_FALSE(ReadHeaderFromFile(p, h, false, &prompt)) << c.what;
        ASSERT_EQ(prompt.messages().size(), 1) << c.what;
        EXPECT_FALSE(prompt.messages().first().text.isEmpty());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(prompt.messages().first().text, c.message) << c.what;
        }
    }
    ScriptedPrompt prompt;
    TReportFileHeader h;
    // A missing file also gives exactly one message.
    EXPECT_FALSE(ReadHeaderFromFile(dir.filePath(QStringLiteral("missing.txt")), h, false, &prompt));
    EXPECT_EQ(prompt.messages().size(), 1);
}

TEST(ReportFileHeader, LabelMayFollowOtherText)
{
    QByteArray bytes = readData("header35.txt");
    // The label is searched anywhere in the line and the value is the text after it, so "x Plik:
    // y" yields "y". CheckLine is case-sensitive.
    bytes.replace("Plik: 0042.txt", "x Plik: y");
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    const TReportFileHeader h = ParseReportFileHeader(buf);
    EXPECT_EQ(h.FileName, QStringLiteral("y"));
    EXPECT_TRUE(CheckLine("Plik:", "x Plik: y"));
    EXPECT_FALSE(CheckLine("Plik:", "plik: y"));
}
