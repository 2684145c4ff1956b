#pragma once
// The text of a PDF file as pdftotext reads it, and the check that lines occur in it in order.

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

inline bool HavePdfToText()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// The text by pdftotext's reading of the page; with `drawn`, in the order it was drawn.
inline QString PdfText(const QString &pdf, bool drawn = false)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), (drawn ? QStringList{QStringLiteral("-raw")} : QStringList()) + QStringList{pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString WithoutSpaces(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// Only the printable ASCII characters: a print service that passes the pages through
// PostScript keeps the text of the other letters out of its PDF.
inline QString AsciiOnly(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("[^!-~]")));
    return text;
}

// Every non-blank line occurs in the text after the one before it. pdftotext breaks and
// spaces text in its own way, so both are compared without white space (or with `keep`
// applied to both instead).
inline ::testing::AssertionResult InOrder(const QStringList &lines, const QString &text,
                                          QString (*keep)(QString) = WithoutSpaces)
{
    const QString flat = keep(text);
    qsizetype at = 0;
    for (const QString &line : lines) {
        const QString want = keep(line);
        if (want.isEmpty())
            continue;
        const qsizetype found = flat.indexOf(want, at);
        if (found < 0)
            return ::testing::AssertionFailure() << "not found in order: " << line.toStdString();
        at = found + want.size();
    }
    return ::testing::AssertionSuccess();
}
