// The recorder wrappers: media type texts and flags, indexes, the not-initialised state,
// the staging folder's device list and the drive scan on a machine without recorders.
#include "burn/burnerrors.h"
#include "burn/discburn.h"
#include "burn/discformat.h"
#include "burn/discmaster.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace velmor;
using namespace velmor::burn;

TEST(DiscFormatData, MediaTypeTexts)
{
    // Codes 1 to 19 each have their own text. Codes 0, 20 and -1 all fall back to the text for an
    // unknown medium. The texts are compared exactly as written.
    const std::pair<int, const char *> cases[] = {
        {1, "CD-ROM lub CD-R/RW"},   {2, "CD-R"},
        {3, "CD-RW"},                {4, "DVD ROM"},
        {5, "DVD-RAM"},              {6, "DVD+R"},
        {7, "DVD+RW"},               {8, "DVD+R dwuwarstowy"},
        {9, "DVD-R"},                {10, "DVD-RW"},
        {11, "DVD-R dwuwarstowy"},   {12, "random-access writes"},
        {13, "DVD+RW dwuwarstowy"},  {14, "HD DVD-ROM"},
        {15, "HD DVD-R"},            {16, "HD DVD-RAM"},
        {17, "Blu-ray DVD (BD-ROM)"}, {18, "Blu-ray"},
        {19, "Blu-ray wielokrotnego zapisu"}, {0, "Nieznany rodzaj nośnika"},
        {20, "Nieznany rodzaj nośnika"}, {-1, "Nieznany rodzaj nośnika"},
    };
    for (const auto &[code, text] : cases)
        EXPECT_EQ(TDiscFormatData::MediaTypeToStr(code), QString::fromUtf8(text)) << code;
}

TEST(DiscFormatData, SupportFlagsAndMediaStrings)
{
    struct Case
    {
        QList<int> codes;
        QStringList strings;
    };
    // Codes 12, 0, 14, 17 and 19 yield no media string. The strings always come in the order CD,
    // DVD, dual-layer DVD, whatever order the codes are given in; for example {13, 5, 1} yields
    // all three, and {9, 3} yields CD and then DVD.
    const Case cases[] = {
        {{}, {}},
        {{12}, {}},
        {{0, 14, 17, 19}, {}},
        {{2}, {"700 MB CD"}},
        {{9, 3}, {"700 MB CD", "4.7 GB DVD"}},
        {{11}, {"8.5 GB Dual-Layer DVD"}},
        {{13, 5, 1}, {"700 MB CD", "4.7 GB DVD", "8.5 GB Dual-Layer DVD"}},
    };
    for (const Case &c : cases) {
        TDiscFormatData format;
        format.SetSupportedMediaTypes(c.codes);
        // The list starts with "stare", so the test shows that GetMediaStrings replaces the list
        // rather than appending to it.
        QStringList strings{"stare"};
        format.GetMediaStrings(strings);
        EXPECT_EQ(strings, c.strings) << c.codes.size();
        // The count equals the number of codes given, including codes that yield no string.
        EXPECT_EQ(format.GetMediaTypesCount(), c.codes.size());
    }
}

TEST(DiscFormatData, DriveProfilesMapToMediaTypes)
{
    // Two profiles, 0xffff and 0x99, fall outside the mapped range: 0xffff maps to mtDisk and the
    // unlisted 0x99 to mtUnknown.
    const std::pair<int, int> cases[] = {{0x09, mtCdR},  {0x1a, mtDvdPlusRw}, {0x2b, mtDvdPlusRDualLayer},
                                         {0x14, mtDvdDashRw}, {0x43, mtBdRe}, {0xffff, mtDisk}, {0x99, mtUnknown}};
    for (const auto &[profile, code] : cases)
        EXPECT_EQ(TDiscFormatData::MediaTypeFromProfile(profile), code) << profile;
}

TEST(DiscWrappers, IndexesAndUninitialisedState)
{
    TDiscFormatData format;
    format.SetSupportedMediaTypes({2, 9});
    // Index 1 returns the second code given, 9. Index 2 equals the count, so it is refused with a
    // message that quotes the count.
    EXPECT_EQ(format.GetMediaType(1), 9);
    try {
        format.GetMediaType(2);
        FAIL();
    } catch (const EInvalidPathNameIndex &e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("Nieprawidłowy indeks rodzaju nośnika (musi być mniejszy niż 2)."));
    }

    TDiscMaster master;
    // Before Initialize, these calls throw the not-initialised exceptions instead of returning
    // defaults.
    EXPECT_THROW(master.GetDevicesCount(), EDiscMasterNotInitialized);
    TDiscRecorder recorder;
    EXPECT_THROW(recorder.GetVendorId(), EDiscRecorderNotInitialized);
    EXPECT_THROW(recorder.EjectMedia(), EDiscRecorderNotInitialized);

    // A "stdio:" address makes the recorder an image file. Its single volume path is the address
    // with the prefix removed, and its legacy device number is -1.
    recorder.Initialize(QStringLiteral("stdio:/tmp/obraz.iso"));
    EXPECT_TRUE(recorder.IsImageFile());
    EXPECT_EQ(recorder.GetVolumePathCount(), 1);
    EXPECT_EQ(recorder.GetVolumePath(0), QStringLiteral("/tmp/obraz.iso"));
    try {
        recorder.GetVolumePath(1);
        FAIL();
    } catch (const EInvalidPathNameIndex &e) {
        EXPECT_EQ(e.message(),
                  QString::fromUtf8("Nieprawidłowy indeks nazwy dysku optycznego (musi być mniejszy niż 1)."));
    }
    EXPECT_EQ(recorder.GetLegacyDeviceNumber(), -1);
}

TEST(DiscWrappers, ScanWithoutRecordersEndsWithItsMessage)
{
    TDiscMaster master;
    try {
        // If Initialize succeeds, the machine has a recorder and the test is skipped. Otherwise
        // the message is checked, the master must stay uninitialised, and ListDriveLines must fail
        // the same way.
        master.Initialize();
        GTEST_SKIP() << "this machine has an optical recorder";
    } catch (const ENoSupportedEnvironment &e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("Nie znaleziono napędów CD/DVD."));
    }
    EXPECT_FALSE(master.Initialized());
    EXPECT_THROW(ListDriveLines(), ENoSupportedEnvironment);
}

TEST(DiscWrappers, RecorderAtAnAddressWithNoDrive)
{
    TDiscRecorder recorder;
    try {
        recorder.Initialize(QStringLiteral("/dev/sr97"));
        FAIL();
    } catch (const EDiscRecorderInitializeFailed &e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("Nie powiodła się inicjalizacja IDiscRecorder2."));
    }
    EXPECT_FALSE(recorder.Initialized());
}

TEST(StagingFolder, DeviceFoldersOfElevenOrThirteenCharacters)
{
    QTemporaryDir dir;
    // The result ends with a slash, so the names below are appended directly.
    const QString staging = StagingFolder(dir.path());
    EXPECT_EQ(staging, dir.path() + "/CDData/");
    EXPECT_TRUE(ListStagingDevices(staging).isEmpty()); // missing folder
    // A staging set of an import (".NAME.incoming-…") is no device of its own either.
    for (const char *name : {"ZZZ1234567890", "ABC12345678", "-BC12345678", "ABC1234567", "ABC123456789",
                             "ABC12345678901", "AB", ".ABC1234567", ".ABC12345678.incoming-7-1"})
        QDir().mkpath(staging + name);
    QFile file(staging + "DEF12345678"); // a file of the right length is no device folder
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Only the folders with 11- or 13-character names that do not start with a dot are listed, and
    // a leading '-' is allowed. The list comes back sorted: "-BC12345678", then "ABC12345678",
    // then "ZZZ1234567890", even though "ZZZ1234567890" was created first.
    EXPECT_EQ(ListStagingDevices(staging), (QStringList{"-BC12345678", "ABC12345678", "ZZZ1234567890"}));
}
