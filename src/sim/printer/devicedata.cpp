/*
 * Loads one simulated printer's identity, its table of good control codes and its ordered
 * fiscal-memory records from a data folder, and answers questions about them. load must succeed
 * before any other member is used, because the device settings, the e-copy root and the records it
 * fills are what the other members read. The record helpers turn a record's own text fields into a
 * date-time or a daily report number. cardFolderNames and readECopyFile decide which card names
 * and e-copy files a request may reach.
 */
#include "devicedata.h"

#include "archive/archivelayout.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>

namespace velmor::sim {

// Fields already filled keep their values when a later step fails, so a false result leaves the
// object partly loaded.
bool PrinterDeviceData::load(const QString &dir, QString *error)
{
    // The reason is written only when the caller passed somewhere to put it; the lambda always
    // returns false so each failure is a single return.
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // device.ini is the only required file; verify.txt and the fm folder may be absent.
    const QString ini = QDir(dir).filePath(QStringLiteral("device.ini"));
    if (!QFile::exists(ini))
        return fail(QStringLiteral("%1 is missing").arg(ini));
    QSettings s(ini, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("device"));
    // UniqueNo is trimmed because it is compared byte for byte with card folder names and check
    // requests; the other text values are kept as written.
    uniqueNo = s.value(QStringLiteral("UniqueNo")).toString().toLatin1().trimmed();
    versionText = s.value(QStringLiteral("VersionText")).toString().toLatin1();
    nip = s.value(QStringLiteral("NIP"), QStringLiteral("5260250274")).toString().toLatin1();
    fiscal = s.value(QStringLiteral("Fiscal"), true).toBool();
    closed = s.value(QStringLiteral("Closed"), false).toBool();
    lineLen = s.value(QStringLiteral("LineLen"), 44).toInt();
    producerOptions = s.value(QStringLiteral("ProducerOptions"), 0).toInt();
    macedonian = s.value(QStringLiteral("Macedonian"), false).toBool();
    s.endGroup();
    // An empty unique number would leave no card name to match, so the load is refused.
    if (uniqueNo.isEmpty())
        return fail(QStringLiteral("%1: [device] UniqueNo is empty").arg(ini));

    // The trailing slash lets readECopyFile append a relative name directly.
    eCopyDir = QDir(dir).filePath(QStringLiteral("ecopy")) + QLatin1Char('/');

    checks.clear();
    QFile table(QDir(dir).filePath(QStringLiteral("verify.txt")));
    // A missing or unreadable verify.txt leaves the table empty, so every later check is answered
    // as bad.
    if (table.open(QIODevice::ReadOnly)) {
        while (!table.atEnd()) {
            // A line such as "3;U1;AB12;9f..." splits into four fields; blank lines and lines with
            // any other field count are skipped without error.
            const QList<QByteArray> f = table.readLine().trimmed().split(';');
            // The digest is lower-cased because checkDigest produces lowercase hex and the match
            // is an exact byte comparison.
            if (f.size() == 4)
                checks.push_back({f[0].toInt(), f[1], f[2], f[3].toLower()});
        }
    }

    records.clear();
    const QDir fm(QDir(dir).filePath(QStringLiteral("fm")));
    // Sorting by file name gives the record order, so the names must sort in fiscal-memory order.
    const QStringList names = fm.entryList({QStringLiteral("*.fmr")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        RFMRecord r;
        try {
            LoadFromFMRecFromFile(fm.filePath(name), r);
        } catch (const Exception &e) {
            // One unreadable record aborts the whole load, with the failing file named in the
            // reason.
            return fail(QStringLiteral("%1: %2").arg(fm.filePath(name), e.message()));
        }
        records.push_back(r);
    }
    return true;
}

QByteArray PrinterDeviceData::checkDigest(const QByteArray &data)
{
    // Lowercase hexadecimal SHA-256, the same form that load stores from verify.txt.
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

bool PrinterDeviceData::checkConfirmed(int id, const QByteArray &uniqueNo, const QByteArray &controlCode,
                                       const QByteArray &data) const
{
    // The data are hashed once, then compared against every table line.
    const QByteArray digest = checkDigest(data);
    // A key may have several lines, so any one line matching all four values confirms the check.
    return std::any_of(checks.begin(), checks.end(), [&](const CheckEntry &e) {
        return e.id == id && e.uniqueNo == uniqueNo && e.controlCode == controlCode && e.digest == digest;
    });
}

TDateTime PrinterDeviceData::recordDateTime(const RFMRecord &r)
{
    // Each field must parse as a number after trimming; for example Year "24", Month "03", Day
    // "x1" fails on the day and yields the default TDateTime.
    bool ok[6] = {};
    const int v[6] = {r.Year.trimmed().toInt(&ok[0]),   r.Month.trimmed().toInt(&ok[1]),
                      r.Day.trimmed().toInt(&ok[2]),    r.Hour.trimmed().toInt(&ok[3]),
                      r.Minute.trimmed().toInt(&ok[4]), r.Second.trimmed().toInt(&ok[5])};
    for (bool b : ok)
        if (!b)
            return TDateTime();
    // Year "24" becomes 2024; an impossible combination such as month 13 makes encode return
    // nothing, which also yields the default value.
    return TDateTime::encode(v[0] + 2000, v[1], v[2], v[3], v[4], v[5]).value_or(TDateTime());
}

int PrinterDeviceData::reportNumber(const RFMRecord &r)
{
    // Records that are not daily reports give -1 even when their ReportNumber field holds digits.
    if (!IsDailyReportType(r.RecordType))
        return -1;
    bool ok = false;
    const int n = r.ReportNumber.trimmed().toInt(&ok);
    return ok ? n : -1;
}

QList<QByteArray> PrinterDeviceData::cardFolderNames() const
{
    // The stored unique number is always the first form; the converted form is added only when
    // ConvertUniqueNo does not throw.
    QList<QByteArray> numbers{uniqueNo};
    try {
        numbers << velmor::ConvertUniqueNo(uniqueNo);
    } catch (const Exception &) {
    }
    QList<QByteArray> out;
    for (const QByteArray &n : numbers) {
        // For each form a variant is made with its first character replaced by "-".
        for (const QByteArray &v : {n, QByteArray("-") + n.mid(1)}) {
            // Each variant is offered both as is and split after eight characters; for example
            // "AAA00000001" gives "AAA00000.001" and "AAA00000001", then "-AA00000.001" and
            // "-AA00000001".
            out << v.left(8) + '.' + v.mid(8, 3);
            out << v;
        }
    }
    return out;
}

std::optional<QByteArray> PrinterDeviceData::readECopyFile(const QString &relativeName) const
{
    // Only "name" or "NNNN/name" with plain names: a request never reaches outside the card.
    static const QRegularExpression safe(QStringLiteral("^(\\d{4}/)?[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)?$"));
    if (!safe.match(relativeName).hasMatch())
        return std::nullopt;
    // The pattern above has already confined relativeName, so it is appended to the e-copy root as
    // is.
    QFile f(eCopyDir + relativeName);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

} // namespace velmor::sim
