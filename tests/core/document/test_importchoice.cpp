// The import wizard's choice table and run preparation.
#include "fixtures.h"

#include "common/errors.h"
#include "document/importchoice.h"
#include "document/printoutsdata.h"

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::test;

using D = TImportDevice;
using T = TImportData;

// Each row pairs a device and a data kind with three things: the wizard code GetSourceIndex gives,
// the source SourceForCode maps it to, and the two link flags PrepareImport returns. Codes repeat
// across rows. The cash register's cache and internal copy both give 8, and the taximeter's
// electronic copy and cache both give 5. Only printer rows ask for the printer's link, and the
// taximeter and the card reader ask for no link at all.
TEST(ImportChoice, SourceTable)
{
    const struct
    {
        D device;
        T data;
        int code;
        TSourceTypes source;
        bool link;
        bool printer;
    } cases[] = {
        {D::Printer, T::ECopy, 3, SDCardTransmission, true, true},
        {D::Printer, T::FiscalMemory, 1, PrinterFiscalMemory, true, true},
        {D::Printer, T::InternalCopy, 9, PrinterInternalCard, true, true},
        {D::Printer, T::Cache, 7, PrinterCacheMemory, true, true},
        {D::CashRegister, T::ECopy, 6, CDCardCashTransmission, true, false},
        {D::CashRegister, T::FiscalMemory, 2, CashFiscalMemory, true, false},
        {D::CashRegister, T::Cache, 8, CashCacheMemory, true, false},
        {D::CashRegister, T::InternalCopy, 8, CashCacheMemory, true, false},
        {D::Taximeter, T::ECopy, 5, CorvaTaxiTransmission, false, false},
        {D::Taximeter, T::Cache, 5, CorvaTaxiTransmission, false, false},
        {D::CardReader, T::FiscalMemory, 4, SDCardFileTransmission, false, false},
    };
    TConfig config;
    ScriptedPrompt prompt;
    for (const auto &c : cases) {
        EXPECT_EQ(GetSourceIndex(c.device, c.data), c.code);
        EXPECT_EQ(SourceForCode(c.code), c.source);
        // A fresh data set for each row, so the FSourceIndex checked below can only come from this
        // row's PrepareImport.
        TPrintoutsData data(config, prompt);
        TImportChoices choices;
        choices.Device = c.device;
        choices.Data = c.data;
        const TImportPlan plan = PrepareImport(choices, data);
        EXPECT_EQ(plan.Code, c.code);
        EXPECT_EQ(data.FSourceIndex, c.source);
        EXPECT_EQ(plan.OpenLink, c.link) << c.code;
        EXPECT_EQ(plan.LinkForPrinter, c.printer) << c.code;
    }
    // Codes below the lowest and above the highest the table uses both map to -1.
    EXPECT_EQ(SourceForCode(0), -1);
    EXPECT_EQ(SourceForCode(10), -1);
}

// One data set serves every PrepareImport call here, so each call must overwrite what the one
// before left behind, down to FullRange and OnlyNew in the last step.
TEST(ImportChoice, RangeAndFolderHandOver)
{
    TConfig config;
    ScriptedPrompt prompt;
    TPrintoutsData data(config, prompt);
    TImportChoices c;
    c.Range = irByDates;
    c.FromDate = QDate(2014, 1, 2);
    c.ToDate = QDate(2014, 2, 3);
    c.FromNoText = QStringLiteral("abc");
    c.ToNoText = QString();
    // The typed folder is not what this run hands over; it is checked again once the device
    // becomes the card reader.
    c.DeviceFolder = QStringLiteral("/media/TALECOPY/ABC12345.678");
    PrepareImport(c, data);
    EXPECT_EQ(data.RangeType, rtFromDate);
    EXPECT_EQ(data.FromDate, TDateTime::fromDate(QDate(2014, 1, 2)));
    EXPECT_EQ(data.ToDate, TDateTime::fromDate(QDate(2014, 2, 3)));
    EXPECT_EQ(data.FromNo, 0); // not numbers: the defaults
    EXPECT_EQ(data.ToNo, 2143);
    EXPECT_FALSE(data.FullRange);
    EXPECT_FALSE(data.OnlyNew);
    // The printer's electronic copy is addressed by the connected device ("Aktualny") ...
    EXPECT_EQ(data.DeviceFolder, QString());
    // ... or by the typed number ("Inny").
    c.OtherUniqueNo = true;
    c.UniqueNo = QStringLiteral("ABC1234567890");
    // A new-data run still ends as a number range: "12" and "40" now parse, so FromNo and ToNo
    // take them instead of 0 and 2143.
    c.Range = irNewData;
    c.FromNoText = QStringLiteral("12");
    c.ToNoText = QStringLiteral("40");
    PrepareImport(c, data);
    EXPECT_EQ(data.DeviceFolder, QStringLiteral("ABC1234567890"));
    EXPECT_TRUE(data.OnlyNew);
    EXPECT_EQ(data.RangeType, rtFromNumber);
    EXPECT_EQ(data.FromNo, 12);
    EXPECT_EQ(data.ToNo, 40);

    // The card reader's folder is handed over as it is.
    c.Device = D::CardReader;
    // OtherUniqueNo is still set from the step above, yet the card reader takes the typed folder
    // and not the unique number.
    PrepareImport(c, data);
    EXPECT_EQ(data.DeviceFolder, QStringLiteral("/media/TALECOPY/ABC12345.678"));

    // Fiscal memory always takes everything, whatever range was chosen before.
    c.Device = D::Printer;
    c.Data = T::FiscalMemory;
    PrepareImport(c, data);
    EXPECT_TRUE(data.FullRange);
    EXPECT_FALSE(data.OnlyNew);
    // Fiscal memory refuses a number range, and the taximeter's electronic copy refuses new data,
    // while the printer's electronic copy accepts it.
    EXPECT_FALSE(RangeChoiceAllowed(D::Printer, T::FiscalMemory, irByNumbers));
    EXPECT_FALSE(RangeChoiceAllowed(D::Taximeter, T::ECopy, irNewData));
    EXPECT_TRUE(RangeChoiceAllowed(D::Printer, T::ECopy, irNewData));
    // The printer's cache asks for no range, while the card reader asks for one with the same data
    // kind.
    EXPECT_FALSE(ImportAsksRange(D::Printer, T::Cache));
    EXPECT_TRUE(ImportAsksRange(D::CardReader, T::Cache));
}

TEST(ImportChoice, RunOpensTheLinkThenOpensTheData)
{
    ArchiveFixture archive;
    const QString card = archive.tmp.path() + QStringLiteral("/ABC12345.678");
    WriteECopyFolder(card, 1, 2);
    ScriptedPrompt prompt;
    TPrintoutsData data(archive.config, prompt);
    TImportChoices c;
    c.Device = D::CardReader;
    c.DeviceFolder = card;
    int links = 0;
    // The callback counts link openings; a card reader run reads a folder and must call it zero
    // times.
    const TImportPlan plan = RunImport(c, data, [&](bool) { ++links; });
    EXPECT_EQ(plan.Source, SDCardFileTransmission);
    EXPECT_EQ(links, 0);
    EXPECT_EQ(data.RowCount(), 2);

    // A printer run opens the printer's link first; the missing download flow then fails.
    c.Device = D::Printer;
    QList<bool> opened;
    EXPECT_THROW(RunImport(c, data, [&](bool printer) { opened << printer; }), Exception);
    // A single entry, true, shows the link was opened once and for the printer before the run
    // threw.
    EXPECT_EQ(opened, QList<bool>{true});
}

TEST(ImportChoice, UniqueNumberAndCardFolders)
{
    // Eleven and thirteen characters pass; twelve characters and an empty text fail.
    EXPECT_TRUE(UniqueNoTextAccepted(QStringLiteral("ABC12345678")));
    EXPECT_TRUE(UniqueNoTextAccepted(QStringLiteral("ABC1234567890")));
    EXPECT_FALSE(UniqueNoTextAccepted(QStringLiteral("ABC123456789")));
    EXPECT_FALSE(UniqueNoTextAccepted(QString()));

    QTemporaryDir tmp;
    // Listed folders are three letters, five digits, a dot and two or three more characters. Four
    // digits before the dot, four after it, and a plain word are left out.
    for (const char *name : {"XYZ12345.678", "ABC12345.67", "ABC12345.6789", "ABC1234.567", "dane", "ABC12345.678"})
        QDir(tmp.path()).mkpath(QLatin1String(name));
    // A file with a matching name is not listed, and the result comes back in name order.
    WriteBytes(tmp.path() + QStringLiteral("/DEF12345.678"), "a file, not a folder");
    EXPECT_EQ(FindCardDeviceFolders(tmp.path()), (QStringList{QStringLiteral("ABC12345.67"),
                                                              QStringLiteral("ABC12345.678"),
                                                              QStringLiteral("XYZ12345.678")}));
}
