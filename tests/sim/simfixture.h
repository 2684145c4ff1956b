#pragma once
// A small printer folder written by the tests themselves: ID files, a cache, report files
// holding every byte value (so the block encodings are exercised) and fiscal-memory records
// of every kind a printer sends.

#include "archive/fmrecord.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace velmor::sim::test {

struct PrinterFixture
{
    QTemporaryDir tmp;
    QString dir;                 // with trailing "/"
    QByteArray uniqueNo = "ABC12345678";
    QByteArray versionText = "MORVA E/4.03";
    QList<int> reports;          // report numbers present on the card
    QList<RFMRecord> records;    // in fiscal-memory order

    // fiscal: the status byte's fiscal bit; reportSize: bytes of each report file.
    explicit PrinterFixture(bool fiscal = true, int reportSize = 3000, bool everyKind = true);

    QString ecopyPath(const QString &relative) const { return dir + QStringLiteral("ecopy/") + relative; }
    QByteArray ecopyFile(const QString &relative) const;
    static QString reportPath(int no);
};

// A record of the given kind with every field its layout carries filled in plausibly.
RFMRecord MakeRecord(TFMRecordType type, int reportNo, int day);

// The fiscal memory a simulated printer serves from `deviceDir` over TCP, read the way the
// download reads it: into one record, so that daily reports keep the rates of the change
// before them. Each record's Date comes from its time stamp. Messages the driver showed
// go to `shown` when given.
QList<RFMRecord> ServedFMRecords(const QString &deviceDir, QStringList *shown = nullptr);

// Every file below dir, hidden ones included: relative path -> contents.
QMap<QString, QByteArray> FolderSnapshot(const QString &dir);

// Bytes 0..255 repeated and mixed with text lines, `size` long, different per seed.
QByteArray BinaryContent(int size, int seed);

} // namespace velmor::sim::test
