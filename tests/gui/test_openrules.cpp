/*
 * Checks the pure rules the main window uses for files and folders: which window a file's
 * extension opens, the open dialog's filters and preselected entry, which data folders each folder
 * command refuses and with what message, the folder dialog titles, and the save filter and suffix
 * for each window kind. Each test feeds a table of inputs to one function and compares its result,
 * so a new case is one more row.
 */
#include "gui_env.h"
#include "openrules.h"

#include <gtest/gtest.h>

using namespace velmor::gui;

// Only the last path component counts, with either separator style, and only its last suffix,
// compared without case. No suffix, or an unknown one such as log, txt or a trailing txt after
// dmp, falls back to the text view. A name that is only a dot and a known suffix still counts as
// that suffix.
TEST(OpenRules, ExtensionDecidesTheWindowCaseInsensitively)
{
    const struct
    {
        const char *file;
        TOpenKind kind;
    } cases[] = {
        {"/a/raport.fp3", TOpenKind::okPrintPreview},
        {"/a/paragon.rcp", TOpenKind::okReceiptCheck},
        {"/a/dobowy.drp", TOpenKind::okDailyReportCheck},
        {"/a/zrzut.dmp", TOpenKind::okDumpFile},
        {"/a/ZRZUT.DMP", TOpenKind::okDumpFile},
        {"C:\\Dane\\kopia.Ecb", TOpenKind::okECBFile},
        {"/a/komunikacja.log", TOpenKind::okTextView},
        {"/a/0001.txt", TOpenKind::okTextView},
        {"/a/bez_rozszerzenia", TOpenKind::okTextView},
        {"/katalog.dmp/plik", TOpenKind::okTextView}, // the folder's dot is not the file's extension
        {"/a/plik.dmp.txt", TOpenKind::okTextView},
        {"/a/.dmp", TOpenKind::okDumpFile},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OpenKindForFile(QString::fromUtf8(c.file)), c.kind) << c.file;
}

TEST(OpenRules, OpenDialogFiltersAndPreselection)
{
    const QStringList filters = OpenFileFilters();
    // The expected preselected index is tied to this order, so moving or inserting a filter
    // changes which entry the dialog opens on.
    ASSERT_EQ(filters.size(), 5);
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("Pliki raportów (")));
    EXPECT_EQ(filters[1], QStringLiteral("Pliki paragonów (*.rcp)"));
    EXPECT_TRUE(filters[2].startsWith(QStringLiteral("Pliki raportów dobowych (")));
    EXPECT_TRUE(filters[3].startsWith(QStringLiteral("Plik tekstowy (")));
    EXPECT_TRUE(filters[4].startsWith(QStringLiteral("Wszystkie Pliki (")));
    EXPECT_EQ(OpenFileDefaultFilterIndex(), 1);
}

// A path holding a fiscal-memory data folder name, in any case, is refused by the e-copy command,
// and one holding the e-copy name is refused by the fiscal-memory command. Both names mean both
// refusals. An empty string means no refusal, as for the empty path.
TEST(OpenRules, FolderRefusalsInAnyCase)
{
    const QString fmMsg = QStringLiteral("To jest katalog z danymi z pamięci fiskalnej");
    const QString cdMsg = QStringLiteral("To jest katalog z danymi kopii elektronicznej");
    const struct
    {
        const char *folder;
        QString ecopy;  // refusal of "Otwórz katalog kopii elektronicznej"
        QString fiscal; // refusal of "Otwórz katalog pamięci fiskalnej"
    } cases[] = {
        {"/home/x/Talvero/FMData/ABC12345.678", fmMsg, {}},
        {"/home/x/Talvero/fmdata/ABC12345.678", fmMsg, {}},
        {"D:\\Arch\\Talvero\\FmDaTa", fmMsg, {}},
        {"/home/x/Talvero/CDData/ABC12345.678", {}, cdMsg},
        {"/home/x/talvero/cddata/abc12345.678", {}, cdMsg},
        {"/media/TALECOPY/ABC12345.678", {}, {}},
        {"/x/CDData/FMData", fmMsg, cdMsg},
        {"", {}, {}},
    };
    for (const auto &c : cases) {
        const QString folder = QString::fromUtf8(c.folder);
        EXPECT_EQ(DataFolderRefusal(folder, TDataFolderKind::dfECopy), c.ecopy) << c.folder;
        EXPECT_EQ(DataFolderRefusal(folder, TDataFolderKind::dfFiscalMemory), c.fiscal) << c.folder;
    }
    EXPECT_EQ(DataFolderDialogTitle(TDataFolderKind::dfECopy), QStringLiteral("Wybór katalogu kopii Elektronicznej"));
    EXPECT_EQ(DataFolderDialogTitle(TDataFolderKind::dfFiscalMemory), QStringLiteral("Wybór katalogu pamięci fiskalnej"));
}

// Suffixes are expected without a leading dot.
TEST(OpenRules, SaveFilterFollowsTheWindowKind)
{
    EXPECT_EQ(SaveFilterFor(TSaveKind::skReceipt).defaultSuffix, QStringLiteral("rcp"));
    EXPECT_TRUE(SaveFilterFor(TSaveKind::skReceipt).filter.startsWith(QStringLiteral("Pliki paragonów")));
    EXPECT_EQ(SaveFilterFor(TSaveKind::skDailyReport).defaultSuffix, QStringLiteral("drp"));
    EXPECT_TRUE(SaveFilterFor(TSaveKind::skDailyReport).filter.startsWith(QStringLiteral("Pliki raportów dobowych")));
    EXPECT_EQ(SaveFilterFor(TSaveKind::skText).defaultSuffix, QStringLiteral("txt"));
    EXPECT_TRUE(SaveFilterFor(TSaveKind::skText).filter.startsWith(QStringLiteral("Pliki tekstowe")));
}
