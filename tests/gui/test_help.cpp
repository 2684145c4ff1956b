/*
 * Tests the help lookup, which maps each keyword to an HTML page under :/html/ in the Qt
 * resources. It also covers the viewer, which shows that page or a no-page text, and
 * PrepareManual, which writes a PDF manual only where no file exists yet.
 */
#include "gui_env.h"

#include "helpviewer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>

using namespace velmor::gui;

TEST(Help, EveryKeywordHasABundledPage)
{
    const QStringList keywords{"O programie", "Pobieranie danych", "Generowanie raportów", "Ustawienia",
                               "Zapis danych"};
    // The keyword list is compared as a whole, so its order matters.
    EXPECT_EQ(HelpKeywords(), keywords);
    for (const QString &k : keywords) {
        EXPECT_EQ(HelpPagePath(k), ":/html/" + k + ".html");
        QFile page(HelpPagePath(k));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << k.toStdString();
        // Each page must be over 400 bytes, so an empty or near-empty page fails the test.
        EXPECT_GT(page.size(), 400) << k.toStdString();
    }
    // Neither an empty keyword nor an unknown one has a page.
    EXPECT_FALSE(HelpPageExists(QString()));
    EXPECT_FALSE(HelpPageExists(QStringLiteral("Nie ma takiej")));
}

TEST(Help, ViewerShowsThePageOrSaysThereIsNone)
{
    THelpViewer viewer;
    viewer.ShowTopic(QStringLiteral("Ustawienia"));
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_TRUE(viewer.browser()->toPlainText().contains(QStringLiteral("Log komunikacji")));
    viewer.ShowTopic(QStringLiteral("Nie ma takiej"));
    EXPECT_TRUE(viewer.browser()->toPlainText().contains(QStringLiteral("Brak strony pomocy")));
}

TEST(Help, PrepareManualWritesAPdfOnlyWhenMissing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromUtf8(kManualFileName));
    ASSERT_TRUE(PrepareManual(path));
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The written file must begin with the PDF signature and be larger than 2000 bytes.
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    EXPECT_GT(pdf.size(), 2000);
    pdf.close();

    // An existing manual (perhaps a newer one put there by hand) is left alone.
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("wlasny");
    pdf.close();
    ASSERT_TRUE(PrepareManual(path));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdf.readAll(), QByteArray("wlasny"));

    // The folder in this path does not exist, so nothing can be written and PrepareManual returns
    // false.
    EXPECT_FALSE(PrepareManual(dir.filePath(QStringLiteral("brak/katalogu/") + QString::fromUtf8(kManualFileName))));
}
