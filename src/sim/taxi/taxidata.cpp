/*
 * Reads and writes a simulated taximeter's folder: the INI settings under group "taxi" and
 * records.txt, one record a line with its fields joined by "|". load() reports a missing INI or an
 * unreadable records file through error. save() writes the same layout, which load() reads back.
 * The static helpers pick fields out of a loaded record by its kind.
 */
#include "taxi/taxidata.h"

#include "archive/archivelayout.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace velmor::sim {

namespace {
const QString kIni = QStringLiteral("taxi.ini");
const QString kRecords = QStringLiteral("records.txt");
} // namespace

bool TaxiDeviceData::load(const QString &dir, QString *error)
{
    const QString ini = QDir(dir).filePath(kIni);
    // Checked first, because QSettings quietly reads a missing file as empty values.
    if (!QFile::exists(ini)) {
        if (error)
            *error = QStringLiteral("no %1 in %2").arg(kIni, dir);
        return false;
    }
    QSettings s(ini, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("taxi"));
    uniqueNo = s.value(QStringLiteral("UniqueNo")).toString().toLatin1();
    nip = s.value(QStringLiteral("NIP")).toString().toLatin1();
    // Fiscal defaults to true when missing; the text fields default to empty.
    fiscal = s.value(QStringLiteral("Fiscal"), true).toBool();
    versionText = s.value(QStringLiteral("VersionText")).toString().toLatin1();
    fiscalStart = s.value(QStringLiteral("FiscalStart")).toString().toLatin1();
    fiscalEnd = s.value(QStringLiteral("FiscalEnd")).toString().toLatin1();

    QFile f(QDir(dir).filePath(kRecords));
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(f.fileName());
        return false;
    }
    records.clear();
    // Blank lines are skipped. Trimming also removes a trailing "\r" before the split on "|".
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            records << line.trimmed().split('|');
    return true;
}

void TaxiDeviceData::save(const QString &dir) const
{
    QDir().mkpath(dir);
    {
        QSettings s(QDir(dir).filePath(kIni), QSettings::IniFormat);
        // clear() drops keys from an earlier file. The inner scope ends the QSettings object, so
        // its writes reach the disk before the records file is written.
        s.clear();
        s.beginGroup(QStringLiteral("taxi"));
        s.setValue(QStringLiteral("UniqueNo"), QString::fromLatin1(uniqueNo));
        s.setValue(QStringLiteral("NIP"), QString::fromLatin1(nip));
        s.setValue(QStringLiteral("Fiscal"), fiscal);
        s.setValue(QStringLiteral("VersionText"), QString::fromLatin1(versionText));
        s.setValue(QStringLiteral("FiscalStart"), QString::fromLatin1(fiscalStart));
        s.setValue(QStringLiteral("FiscalEnd"), QString::fromLatin1(fiscalEnd));
    }
    QByteArray text;
    for (const QList<QByteArray> &r : records)
        text += r.join('|') + '\n';
    WriteArchiveFile(QDir(dir).filePath(kRecords), text);
}

int TaxiDeviceData::reportNumber(const QList<QByteArray> &record)
{
    // Only a kind-10 record with at least 15 fields has a number, in field 13: such a record with
    // "42" there gives 42. A non-numeric field gives -1.
    if (record.size() < 15 || record.at(0) != "10")
        return -1;
    bool ok = false;
    const int n = record.at(13).toInt(&ok);
    return ok ? n : -1;
}

QByteArray TaxiDeviceData::dateField(const QList<QByteArray> &record)
{
    // value() yields an empty array for an empty record instead of indexing past the end.
    const QByteArray kind = record.value(0);
    return kind == "10" || kind == "11" || kind == "12" ? record.value(1) : QByteArray();
}

} // namespace velmor::sim
