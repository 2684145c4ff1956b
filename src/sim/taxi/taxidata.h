#pragma once
// What a simulated taximeter holds, as "velmor-sim make-data --device taxi" writes it:
//   taxi.ini     QSettings INI, group [taxi]: UniqueNo, NIP, Fiscal (status bit 6),
//                VersionText (its last number is the firmware version), FiscalStart,
//                FiscalEnd ("DD-MM-YYYY HH:MM", FiscalEnd empty while in fiscal mode).
//   records.txt  the fiscal memory in order, one record a line: the fields of its answer
//                after the answer code (the kind first), separated by "|".

#include <QByteArray>
#include <QList>
#include <QString>

namespace velmor::sim {

struct TaxiDeviceData
{
    QByteArray uniqueNo = "TAX12345678";
    QByteArray nip = "5260250274";
    bool fiscal = true;
    QByteArray versionText = "TAXI 52000";
    QByteArray fiscalStart;
    QByteArray fiscalEnd;
    QList<QList<QByteArray>> records;

    bool load(const QString &dir, QString *error);
    // Raises velmor::Exception when the folder cannot be written.
    void save(const QString &dir) const;

    // Kind 10: the report's number; -1 for other kinds.
    static int reportNumber(const QList<QByteArray> &record);
    // The record's date field as day, month, year (and time when it has one); null if none.
    static QByteArray dateField(const QList<QByteArray> &record);
};

} // namespace velmor::sim
