// The attribute-only XML document used for "config.xml" and "device.xml".
#include "config/xml.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace velmor;

TEST(TXML, PutGetSaveLoad)
{
    QTemporaryDir dir;
    TXML doc(QStringLiteral("Data"));
    doc.Put(QStringLiteral("Unique"), QStringLiteral("ABC12345678"));
    doc.Put(QStringLiteral("LineLen"), 40);
    doc.Put(QStringLiteral("Fiscal"), true);
    doc.Put(QStringLiteral("LineLen"), 48); // replaced in place
    EXPECT_EQ(doc.Get(QStringLiteral("LineLen")).toString(), QStringLiteral("48"));
    EXPECT_EQ(doc.Get(QStringLiteral("Fiscal")).toString(), QStringLiteral("true"));
    EXPECT_EQ(doc.Get(QStringLiteral("None"), 7).toInt(), 7);
    EXPECT_FALSE(doc.Has(QStringLiteral("None")));

    const QString file = dir.filePath(QStringLiteral("x/y/device.xml"));
    ASSERT_TRUE(doc.SaveToFile(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                      "<Data Unique=\"ABC12345678\" LineLen=\"48\" Fiscal=\"true\"/>\n"));

    TXML back(QStringLiteral("Data"));
    ASSERT_TRUE(back.LoadFromFile(file));
    EXPECT_EQ(back.Get(QStringLiteral("Unique")).toString(), QStringLiteral("ABC12345678"));
    EXPECT_EQ(back.toXml(), doc.toXml());
}

TEST(TXML, FailedLoadLeavesDocumentAlone)
{
    QTemporaryDir dir;
    TXML doc(QStringLiteral("Config"));
    doc.Put(QStringLiteral("A"), QStringLiteral("1"));
    EXPECT_FALSE(doc.LoadFromFile(dir.filePath(QStringLiteral("missing.xml"))));
    EXPECT_FALSE(doc.loadXml("<Config B=\"2\""));
    EXPECT_FALSE(doc.loadXml(""));
    EXPECT_EQ(doc.Get(QStringLiteral("A")).toString(), QStringLiteral("1"));
    EXPECT_FALSE(doc.Has(QStringLiteral("B")));
    EXPECT_FALSE(doc.SaveToFile(QString()));
    EXPECT_FALSE(doc.SaveToFile(dir.path())); // a folder, not a file
}
