#pragma once
// What a simulated printer holds, read from a folder written by "velmor-sim make-data":
// device.ini (identity), ecopy/ (the card as the device keeps it) and fm/ (fiscal-memory
// records in order, one ".fmr" file each).

#include "archive/fmrecord.h"
#include "common/datetime.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace velmor::sim {

struct PrinterDeviceData
{
    QByteArray uniqueNo;
    QByteArray versionText;
    QByteArray nip;
    bool fiscal = true;
    bool closed = false;
    int lineLen = 44;
    int producerOptions = 0;
    bool macedonian = false; // records coded 10 and rate changes in the Macedonian layout
    QString eCopyDir; // with trailing "/"
    std::vector<RFMRecord> records;
    // The good control codes, from verify.txt: one "id;unique number;control code;SHA-256
    // of the verified data (hexadecimal)" per line. A document's text is hashed in
    // Windows-1250 as the program builds it, a file's data as it is. A key may have more
    // than one line (a daily report is checked by its text or by its record fields).
    struct CheckEntry
    {
        int id = 0;
        QByteArray uniqueNo;
        QByteArray controlCode;
        QByteArray digest;
    };
    std::vector<CheckEntry> checks;

    // False with a reason when device.ini or a record file cannot be read.
    bool load(const QString &dir, QString *error);

    // Whether the table holds this control code for these data.
    bool checkConfirmed(int id, const QByteArray &uniqueNo, const QByteArray &controlCode,
                        const QByteArray &data) const;
    static QByteArray checkDigest(const QByteArray &data);

    // The date-time of a record from its own fields (two-digit year + 2000); 0 when not a date.
    static TDateTime recordDateTime(const RFMRecord &r);
    // Daily report number, -1 for other kinds or a non-numeric number.
    static int reportNumber(const RFMRecord &r);

    // The unique number forms the card's folder may be addressed by: as is, with "-" first
    // (not in fiscal mode), and the same for the short form.
    QList<QByteArray> cardFolderNames() const;

    // A file of the electronic copy by its name on the card: "id.txt", "cache.txt" or
    // "NNNN/NNNN.txt". Names from the wire are checked: nothing outside the card is served.
    std::optional<QByteArray> readECopyFile(const QString &relativeName) const;
};

} // namespace velmor::sim
