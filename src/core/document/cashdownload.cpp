/*
 * Downloads data from a cash register into the archive through the driver's packet requests, for
 * three sources: fiscal memory, electronic copy and cache. Download sets a cancel token and
 * dispatches by source. The fiscal-memory path reads the version and NIP, derives the model flags,
 * requests the record set, and turns each packet into a formatter record. Each record also goes
 * into a staging set that is committed only at the end. The electronic-copy path fetches the ID
 * files and then receives report files packet by packet. The cache path fetches one file.
 */
#include "document/cashdownload.h"

#include "analysis/ecopytext.h"
#include "archive/archivelayout.h"
#include "archive/fileheader.h"
#include "cashregister/r5device.h"
#include "common/atomicfiles.h"
#include "common/codepage.h"
#include "common/datetext.h"
#include "common/messages.h"
#include "common/sequtils.h"
#include "common/valuehelpers.h"
#include "document/printoutsdata.h"
#include "reports/dailyreportformatter.h"
#include "reports/deviceoptions.h"
#include "reports/taxtext.h"

#include <QDateTime>
#include <QElapsedTimer>

namespace velmor {

namespace {

const QString kNoUniqueNo = QStringLiteral("Brak numeru unikatowego lub komunikacji");

bool endsFile(const QByteArray &endSign)
{
    // Only the texts 1 and 2 close a file; any other end mark means more packets of the same file
    // follow.
    return endSign == "1" || endSign == "2";
}

int intOr0(const QByteArray &text)
{
    // A blank or non-numeric field counts as 0, so a missing field never throws.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// A name from the device: plain characters and at most the hundreds folder before it.
void checkDeviceFileName(const QByteArray &name)
{
    // An empty name is refused, as is any control character, DEL or a colon; slashes are not
    // checked here.
    bool bad = name.isEmpty();
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == ':')
            bad = true;
    if (bad)
        throw Exception(QStringLiteral("Kasa przesłała niedozwoloną nazwę pliku: %1").arg(QString::fromLatin1(name)));
}

QString fileError(const QByteArray &name)
{
    return QStringLiteral("Plik %1 nie został przesłany w całości").arg(QString::fromLatin1(name));
}

// Rows the run added are dropped unless their files stay in the archive.
class TRowsGuard
{
public:
    // The row count is taken at construction, so only rows added after it can be removed.
    explicit TRowsGuard(TPrintoutsData &d) : m_d(d), m_before(d.RowCount()) {}
    ~TRowsGuard()
    {
        // Unless keep() was called, rows are removed from the end until the count is back to its
        // starting value, on normal exit and on exceptions alike.
        if (!m_keep)
            while (m_d.RowCount() > m_before)
                m_d.RemoveLastRow();
    }
    TRowsGuard(const TRowsGuard &) = delete;
    TRowsGuard &operator=(const TRowsGuard &) = delete;
    void keep() { m_keep = true; }

private:
    TPrintoutsData &m_d;
    int m_before;
    bool m_keep = false;
};

} // namespace

QString IDFilesNotReceivedMessage(const QStringList &names)
{
    return QStringLiteral("Nie można pobrać z kasy pliku %1 - lista nośników pozostaje bez zmian")
        .arg(names.join(QStringLiteral(", ")));
}

// ---------------------------------------------------------------- model rules

void ApplyCashModelRules(const QString &name, int ver, TCashModelFlags &f)
{
    // The upper-case copy serves the case-insensitive substring tests; the exact-name tests use
    // the name as given.
    const QString upper = name.toUpper(); // the names are ASCII
    // Only the first matching branch of this chain applies, and exact names come before substring
    // tests. For example, "DalbeLAN E" takes its own branch and never reaches the "DALBE" one.
    if (name == QLatin1String("Korle Plus")) {
        if (ver > 310)
            f.NewTaxCalc = true;
    } else if (name == QLatin1String("Korle")) {
        f.LineLen = 48;
    } else if (name == QLatin1String("PIrA")) {
        f.LineLen = 40;
    } else if (name == QLatin1String("PIrA PLUS")) {
        if (ver > 210)
            f.NewTaxCalc = true;
        if (ver > 299) {
            f.S3 = true;
            f.S1 = false;
            f.S2 = false;
        }
    } else if (name == QLatin1String("DalbeLAN E")) {
        f.S2 = true;
    } else if (name.contains(QLatin1String("KorleLAN E"))) {
        f.LineLen = 42;
        f.NewTaxCalc = true;
        f.S2 = true;
    } else if (upper.contains(QLatin1String("DALBE"))) {
        f.LineLen = 42;
        f.NewTaxCalc = true;
        if (ver > 199)
            f.S2 = true;
    } else if (upper.contains(QLatin1String("ECR-7100"))) {
        f.LineLen = 40;
        f.NewTaxCalc = true;
    } else if (name == QLatin1String("Zefta")) {
        f.S0 = false;
    }
    // The checks after the chain run for every name, so they add to or override whatever the chain
    // set.
    const auto modern = [&f] {
        f.NewTaxCalc = true;
        f.S0 = true;
        f.S2 = true;
    };
    if (upper.contains(QLatin1String("PIRAPLUS")) && ver > 299)
        modern();
    if (upper.contains(QLatin1String("FENK E")) && ver > 299)
        modern();
    if (upper.contains(QLatin1String("VINT")) && ver > 399)
        modern();
    if (name.contains(QLatin1String("Taxi e fis")) || name.contains(QLatin1String("CorvaTaxiE"))) {
        f.TaxiVersion = true;
        f.LineLen = 42;
        f.DailyReportVersion = 2;
        f.Taxi = true;
    }
    // These rules are applied after all name checks. Example: "PIrA PLUS" at version 300 gets S3
    // in the chain, so here it also gets the newer tax calculation and report version 2.
    if (f.S2 || f.S3) {
        f.NewTaxCalc = true;
        f.DailyReportVersion = 2;
    }
    // The Taxi rule comes after the S2/S3 rule, so a Taxi model always ends with report version 3.
    if (f.Taxi) {
        f.NewTaxCalc = true;
        f.DailyReportVersion = 3;
        f.TaxiVersion = true;
    }
    // This check runs last, so its flags stand even over the Taxi rules.
    if (upper.contains(QLatin1String("KORLEEPLUS")) && ver > 300) {
        f.NewTaxCalc = true;
        f.S0 = true;
        f.S1 = true;
    }
}

TR5PacketType CashRecordRequest(const TCashModelFlags &f, bool byNumber)
{
    // The flags are tested in a fixed order, and the first one set decides: Taxi, then S3, S2, S1,
    // S0, with the plain request when none is set. byNumber picks the by-number form over the
    // by-date form.
    if (f.Taxi)
        return byNumber ? kptNoTermRepEx04 : kptDateTermRepEx04;
    if (f.S3)
        return byNumber ? kptNoTermRepEx03 : kptDateTermRepEx03;
    if (f.S2)
        return byNumber ? kptNoTermRepEx02 : kptDateTermRepEx02;
    if (f.S1)
        return byNumber ? kptNoTermRepEx01 : kptDateTermRepEx01;
    if (f.S0)
        return byNumber ? kptNoTermRepEx00 : kptDateTermRepEx00;
    return byNumber ? kptNoTermRepEx : kptDateTermRepEx;
}

// ---------------------------------------------------------------- flow

TCashDownloadFlow::TCashDownloadFlow(TR5Device &device) : m_device(device) {}

bool TCashDownloadFlow::Serves(TSourceTypes source) const
{
    return source == CashFiscalMemory || source == CDCardCashTransmission || source == CashCacheMemory;
}

QByteArray TCashDownloadFlow::field(TR5PacketType type, int packet, TR5DBField f, int item)
{
    return m_device.GetResultPacketField(type, packet, f, item);
}

TDateTime TCashDownloadFlow::dateOf(const QByteArray &text) const
{
    // Dates use the device's short date format; text that does not parse gives a null TDateTime
    // rather than an error.
    const QDate d = QDate::fromString(QString::fromLatin1(text.trimmed()), m_device.FormatSettings().ShortDateFormat);
    return d.isValid() ? TDateTime::fromDate(d) : TDateTime();
}

TDateTime TCashDownloadFlow::dateTimeOf(const QByteArray &text) const
{
    const QDateTime d =
        QDateTime::fromString(QString::fromLatin1(text.trimmed()), R5DateTimeFormat(m_device.FormatSettings()));
    return d.isValid() ? TDateTime::fromQDateTime(d) : TDateTime();
}

// HH:MM as a fraction of a day; 0 when it is not a time.
TDateTime TCashDownloadFlow::timeOf(const QByteArray &text) const
{
    // Example: with ":" as the separator, "13:30" gives (13*60+30)/1440 = 0.5625. "7", "24:00" and
    // "12:60" all give a null value.
    const QList<QByteArray> parts = text.trimmed().split(m_device.FormatSettings().TimeSeparator.toLatin1());
    if (parts.size() != 2)
        return TDateTime();
    bool okH = false, okM = false;
    const int h = parts[0].toInt(&okH), m = parts[1].toInt(&okM);
    if (!okH || !okM || h < 0 || h > 23 || m < 0 || m > 59)
        return TDateTime();
    return TDateTime((h * 60.0 + m) / 1440.0);
}

QByteArray TCashDownloadFlow::ReadUniqueNo(TPrintoutsData &data)
{
    QByteArray no;
    // The extended request is tried first. If its answer is not 13 characters long, the plain
    // request is asked and its answer replaces it. If the extended request gets no packets at all,
    // only the plain request is used.
    if (m_device.LoadPackets(kptFiscalIDEx00, "", "", false, true, false) > 0) {
        no = field(kptFiscalIDEx00, 0, kbfFiscalID).trimmed();
        // A register with the 11-character number answers the long request short.
        if (no.size() != 13 && m_device.LoadPackets(kptFiscalIDEx, "", "", false, true, false) > 0)
            no = field(kptFiscalIDEx, 0, kbfFiscalID).trimmed();
    } else if (m_device.LoadPackets(kptFiscalIDEx, "", "", false, true, false) > 0) {
        no = field(kptFiscalIDEx, 0, kbfFiscalID).trimmed();
    }
    if (no.isEmpty())
        throw Exception(kNoUniqueNo); // nothing is written for a register that gives no number
    // The data set counts as fiscal only when the flag field starts with 1. Without a version
    // answer, the fiscal state and device name stay as they were.
    if (m_device.LoadPackets(kptSVersionInfo, "", "", false, true, false) > 0) {
        const QByteArray flag = field(kptSVersionInfo, 0, kbfFiscalFlag).trimmed();
        data.SetIsFiscal(flag.startsWith('1'));
        data.SetDeviceName(QString::fromLatin1(field(kptSVersionInfo, 0, kbfName).trimmed()));
    }
    return no;
}

void TCashDownloadFlow::Download(TPrintoutsData &data)
{
    // A cancel token already set on the data set is kept; otherwise the device's own token is
    // used.
    if (!data.cancelToken())
        data.SetCancelToken(&m_device.cancelToken());
    switch (data.FSourceIndex) {
    case CashFiscalMemory: OpenDataFromCash(data); break;
    case CDCardCashTransmission: TransferDataFromCash(data); break;
    case CashCacheMemory: TransferDataFromCashCache(data); break;
    // Any other source does nothing here.
    default: break;
    }
}

// ---------------------------------------------------------------- fiscal memory

struct TCashDownloadFlow::TFMRun
{
    // The formatter reference comes from the data set, so every record added during the run lands
    // in the data set's own formatter.
    TFMRun(TPrintoutsData &d) : data(d), f(d.DailyReportFormatter()) {}
    TPrintoutsData &data;
    TDailyReportFormatter &f;
    TCashModelFlags flags;
    TR5PacketType kind = kptNone;
    int subType = -1;
    bool addTotals = false;
    bool flag2013 = false;
    QString dir;
    QString stage; // the record set being built
    TFMFolderStaging *staging = nullptr;
    RFMRecord record;
    bool anyReport = false;
    int firstNo = 0, lastNo = 0;
    TDateTime firstDate;
    int resets = 0;
};

void TCashDownloadFlow::OpenDataFromCash(TPrintoutsData &data)
{
    TFMRun run(data);
    TDailyReportFormatter &f = run.f;

    data.UpdateStatus(QString(), QStringLiteral("Odczyt wersji kasy..."));
    QString name;
    int ver = 0;
    // A register without the extended version answer is treated as model "Zefta" at version 0.
    if (m_device.LoadPackets(kptSVersionInfo, "", "", false, false, false) > 0) {
        name = QString::fromLatin1(field(kptSVersionInfo, 0, kbfName));
        ver = intOr0(field(kptSVersionInfo, 0, kbfApplVersion));
    } else {
        m_device.LoadPackets(kptVersionInfo, "", "", false, false, false);
        name = QStringLiteral("Zefta");
    }

    data.UpdateStatus(QString(), QStringLiteral("Odczyt numeru NIP..."));
    // Without a NIP the run ends with only a status message: nothing is written and no error is
    // raised.
    if (m_device.LoadPackets(kptNIP, "0", "0", false, true, false) == 0) {
        data.UpdateStatus(QString(), QStringLiteral("Nie można odczytać numeru NIP"));
        return;
    }
    // These are the formatter's defaults before the model rules; line length 48 is also the
    // starting value handed to ApplyCashModelRules.
    f.LineLen = 48;
    f.NIP = QString::fromLatin1(field(kptNIP, 0, kbfNo));
    f.AddTotals = f.AddInvoice = f.PharmacyVersion = f.NewTaxCalc = false;
    f.DailyReportVersion = 0;
    f.IsFiscal = data.IsFiscal();
    f.IsClosed = data.IsClosed();

    TCashModelFlags &fl = run.flags;
    // Only a single-packet extended NIP answer containing "N#00" counts. It brings the fiscal
    // start and end dates and sets S1 and the newer tax calculation before the model rules run.
    if (m_device.LoadPackets(kptNIPEx, "0", "0", false, true, false) == 1 &&
        m_device.RxPackets().at(0).contains("N#00")) {
        f.FiscalStartDate = dateTimeOf(field(kptNIPEx, 0, kbfStartDateTime));
        if (!f.FiscalStartDate.isNull()) {
            data.SetIsFiscal(true);
            f.IsFiscal = true;
        }
        f.FiscalEndDate = dateTimeOf(field(kptNIPEx, 0, kbfEndDateTime));
        if (!f.FiscalEndDate.isNull()) {
            data.SetIsClosed(true);
            f.IsClosed = true;
        }
        f.ResetFullDateFormat = true;
        fl.S1 = true;
        fl.NewTaxCalc = true;
    }
    // The flags start from the formatter's line length, so a model without its own length keeps
    // 48. The resulting values are copied back into the formatter afterwards.
    fl.LineLen = f.LineLen;
    ApplyCashModelRules(name, ver, fl);
    f.LineLen = fl.LineLen;
    f.NewTaxCalc = fl.NewTaxCalc;
    f.TaxiVersion = fl.TaxiVersion;
    f.DailyReportVersion = fl.DailyReportVersion;

    data.UpdateStatus(QString(), QStringLiteral("Transmisja danych..."));
    // "Nowe dane": the answer to a range holds only its records and would replace the
    // archived set; the whole fiscal memory is read instead and stands against it.
    if (data.OnlyNew)
        data.SetWholeRange();
    // The range ends are sent as plain numbers, or as dates in the two-digit year, month and day
    // form yyMMdd.
    const bool byNumber = data.RangeType == rtFromNumber;
    run.kind = CashRecordRequest(fl, byNumber);
    run.subType = R5SubType(run.kind);
    const QByteArray first = byNumber ? QByteArray::number(data.FromNo) : data.FromDate.toQDateTime().toString(QStringLiteral("yyMMdd")).toLatin1();
    const QByteArray last = byNumber ? QByteArray::number(data.ToNo) : data.ToDate.toQDateTime().toString(QStringLiteral("yyMMdd")).toLatin1();
    const int n = m_device.LoadPackets(run.kind, first, last, false, true, false);
    // No packets after an accepted request means an empty range, and the run ends quietly. No
    // packets after a failed request is a communication error.
    if (n == 0) {
        if (!m_device.LastRequestOK())
            throw Exception(QStringLiteral("Błędna komunikacja z kasą"));
        return;
    }
    if (!m_device.LastRequestOK())
        throw Exception(QStringLiteral("Błędna komunikacja z kasą")); // an answer cut short is no set
    // Only sub-types 0, 1, 2 and 4 make daily reports read the since-start totals and choose the
    // extended currency layout.
    run.addTotals = run.subType == 0 || run.subType == 1 || run.subType == 2 || run.subType == 4;
    run.flag2013 = fl.S1 || fl.Taxi;
    f.AddTotals = run.addTotals;
    f.IsFiscal = data.IsFiscal();
    f.IsClosed = data.IsClosed();

    // The folder always takes the fiscal form, as for the electronic copy: a register that
    // does not answer the status request, or reports itself out of fiscal mode, keeps one
    // device folder per kind of data.
    run.dir = data.CreateDataDir(data.FiscalNo(), false, true);
    struct EndStatus
    {
        TPrintoutsData &d;
        ~EndStatus() { d.UpdateStatus(QString(), QStringLiteral("Koniec.")); }
    } end{data};
    // Rows are cleared before the guard takes its count, so a failed run does not bring the
    // cleared rows back.
    if (data.ClearData())
        data.ClearRows();
    TRowsGuard rows(data);
    // Records go to the path returned by begin() and reach run.dir only at commit() below. An
    // exception before that skips the commit, while the guards still drop the added rows and post
    // the final status.
    TFMFolderStaging staging(run.dir);
    run.stage = staging.begin();
    run.staging = &staging;

    f.Init();
    // The upper report number is right-aligned in 11 characters in the header.
    if (byNumber)
        f.AddHeader(QString::number(data.FromNo), QString::asprintf("%11d", data.ToNo), true);
    else
        f.AddHeader(DmyText(data.FromDate.toQDateTime().date()), DmyText(data.ToDate.toQDateTime().date()), false);
    data.UpdateStatus(QString(), QStringLiteral("Zapisywanie danych..."));
    readRecords(run);
    // The register's archive is one folder whatever its status says, so a smaller whole set
    // never replaces it.
    if (data.FullRange)
        staging.requireNoFewerRecords();

    // The range report is saved under the staging path first. After the commit, its name is
    // pointed at the final folder and its text is read back from there.
    f.SetReportFileName(run.stage + QLatin1String(RangeFileName));
    f.SaveAll(run.stage, data.ViewType() == 0);
    DeviceInfoOf(f).SaveToFile(run.stage + QLatin1String(DeviceInfoFileName));
    staging.commit();
    f.SetReportFileName(run.dir + QLatin1String(RangeFileName));
    data.SetRangeReportText(ReadPlainFileText(run.dir + QLatin1String(RangeFileName)));
    data.DeviceFolder = run.dir;
    rows.keep();
}

// A cancel between packets throws, so the staging set is never committed and the guard removes the
// rows added so far.
void TCashDownloadFlow::readRecords(TFMRun &run)
{
    const int n = m_device.GetPacketsCount();
    for (int i = 0; i < n; ++i) {
        if (run.data.UserCancel())
            throw Exception(QStringLiteral("Błędna komunikacja z kasą przerwana przez użytkownika"));
        // Progress runs from 0 to n-1, so the last packet shows the run as complete.
        run.data.UpdateProgress(i, n - 1);
        takeRecord(run, i);
    }
}

void TCashDownloadFlow::takeRecord(TFMRun &run, int i)
{
    TDailyReportFormatter &f = run.f;
    const TCashModelFlags &fl = run.flags;
    const TR5PacketType k = run.kind;
    // The same record object serves every packet; each kind writes only its own fields, and the
    // others carry over from earlier packets.
    RFMRecord &r = run.record;
    const QByteArray kind = field(k, i, kbfType);
    const bool withTime = run.subType == 2 || run.subType == 3 || run.subType == 4;
    const bool ext = fl.S1 || fl.S3 || fl.Taxi;
    // Packet types other than 1, 2, 3, 4, 5, 8 and 9 add nothing.
    if (kind == "1") {
        takeDailyReport(run, i, r);
    } else if (kind == "2" || kind == "3") {
        r.RecordType = ext ? fmrtRAMReset2013 : fmrtRAMReset;
        // Date and time are added as day counts: the date's whole days plus the time's fraction of
        // a day.
        r.Date = TDateTime(dateOf(field(k, i, kbfDate)).value() + timeOf(field(k, i, kbfTime)).value());
        r.ResetNumber = field(k, i, kbfNo);
        r.ResetReason = toCp1250(field(k, i, kbfReset).left(1).trimmed() == "1" ? QStringLiteral("Zewnętrzne")
                                                                                 : QStringLiteral("Wewnętrzne"));
        r.ResetDBCount = field(k, i, kbfResetType) == "1" ? QByteArray("1") : QByteArray();
        if (ext) {
            r.ResetType = std::uint16_t(HexToInt(field(k, i, kbfResetKind)));
            r.SaleAfterReset = field(k, i, kbfSaleAfterReset) == "FFFF";
        }
        f.Add(r);
        run.staging->saveRecord(i + 1, r);
        // Resets are counted until the next daily report, which stores the count and sets it back
        // to 0.
        ++run.resets;
    } else if (kind == "4") {
        r.RecordType = fmrtPTUChange;
        r.Date = dateOf(field(k, i, kbfDate));
        for (int t = 0; t < TaxRateCount; ++t)
            r.PTU[std::size_t(t)] = field(k, i, kbfTAXRate, t);
        if (fl.S2 || fl.S3 || fl.Taxi)
            r.Date = TDateTime(r.Date.value() + timeOf(field(k, i, kbfTime)).value());
        if (fl.Taxi)
            for (int t = 0; t < TaxRateCount; ++t)
                SetTaxType(r, QChar('A' + t), intOr0(field(k, i, kbfPtuAttribute, t)));
        // Without S0, a rate of 99 is written as 99,99.
        if (!fl.S0)
            for (QByteArray &p : r.PTU)
                if (p == "99")
                    p = "99,99";
        // A rate change before the run's first daily report also marks every rate in the status as
        // unused, with 99,99.
        if (!run.anyReport)
            for (int t = 0; t < TaxRateCount; ++t) {
                r.Status.PTUStat[std::size_t(t)] = r.Status.FlatPTUStat[std::size_t(t)] = "99,99";
                r.Status.PTUUsed[std::size_t(t)] = r.Status.FlatPTUUsed[std::size_t(t)] = tsUnused;
            }
        f.AddTaxChange(r);
        f.Add(r);
        run.staging->saveRecord(i + 1, r);
    } else if (kind == "5" || kind == "8") {
        const bool change = kind == "5";
        // The extended currency layout is read when totals are on, when S3 is set, or for a first
        // currency set on a Taxi model.
        const TR5PacketType l = (run.addTotals || fl.S3 || (!change && fl.Taxi)) ? kptCurrencyChangedEX00
                                                                                  : kptCurrencyChanged;
        r.RecordType = change ? fmrtCurrencyChange : fmrtFirstCurrencySet;
        const QByteArray d = field(l, i, kbfDate);
        if (change) {
            // A change record always gets a date: a month or day of 0 is raised to 1, and an
            // invalid date falls back to the first day of 2000.
            const QDate day(2000 + intOr0(d.mid(0, 2)), qMax(1, intOr0(d.mid(2, 2))), qMax(1, intOr0(d.mid(4, 2))));
            r.Currency.RecordDate = day.isValid() ? TDateTime::fromDate(day) : TDateTime::fromDate(QDate(2000, 1, 1));
            if (withTime)
                r.Currency.RecordDate = TDateTime(r.Currency.RecordDate.value() + timeOf(field(l, i, kbfTime)).value());
        } else {
            // A first currency set whose date field is all zeros or invalid gets a null date
            // instead.
            const QDate day(2000 + intOr0(d.mid(0, 2)), intOr0(d.mid(2, 2)), intOr0(d.mid(4, 2)));
            r.Currency.RecordDate = intOr0(d) != 0 && day.isValid() ? TDateTime::fromDate(day) : TDateTime();
        }
        r.Currency.Name = field(l, i, kbfName);
        f.Add(r);
        run.staging->saveRecord(i + 1, r);
    } else if (kind == "9") {
        TR5PacketType l = kptCloseCard;
        r.RecordType = fmrtCloseCard;
        if (run.flag2013) {
            const bool ex2 = fl.S2 || fl.Taxi;
            l = ex2 ? kptCloseCardEX02 : kptCloseCardEX01;
            r.RecordType = ex2 ? fmrtCloseCard2014_ : fmrtCloseCard2013;
        }
        const QByteArray d = field(l, i, kbfDate);
        const QDate day(2000 + intOr0(d.mid(0, 2)), intOr0(d.mid(2, 2)), intOr0(d.mid(4, 2)));
        const QByteArray t = field(l, i, kbfTime);
        // The time field is HHMM with no separator; for example, 1430 adds (14*60+30)/1440 of a
        // day. An invalid date leaves only the time fraction.
        r.Card.CloseDate = TDateTime((day.isValid() ? TDateTime::fromDate(day).value() : 0.0) +
                                     (intOr0(t.left(2)) * 60.0 + intOr0(t.mid(2, 2))) / 1440.0);
        r.Card.CardNo = intOr0(field(l, i, kbfNo));
        if (run.flag2013) {
            r.Card.ID = field(l, i, kbfCardID);
            r.ECopyCRC = field(l, i, kbfCRC);
        }
        // Only the EX02 layout carries the card's printout and report spans.
        if (l == kptCloseCardEX02) {
            r.Card.FirstPrintoutDate = R5StrToDateTimeDef(QString::fromLatin1(field(l, i, kbfFirstPrintoutDate)));
            r.Card.LastPrintoutDate = R5StrToDateTimeDef(QString::fromLatin1(field(l, i, kbfLastPrintoutDate)));
            r.Card.FirstReportDate = R5StrToDateTimeDef(QString::fromLatin1(field(l, i, kbfFirstReportDate)));
            r.Card.LastReportDate = R5StrToDateTimeDef(QString::fromLatin1(field(l, i, kbfLastReportDate)));
            r.Card.FirstPrinoutNo = intOr0(field(l, i, kbfFirstPrintout));
            r.Card.LastPrinoutNo = intOr0(field(l, i, kbfLastPrintout));
            r.Card.FirstReportNo = intOr0(field(l, i, kbfFirstReport));
            r.Card.LastReportNo = intOr0(field(l, i, kbfLastReport));
        }
        f.Add(r);
        run.staging->saveRecord(i + 1, r);
    }
}

void TCashDownloadFlow::takeDailyReport(TFMRun &run, int i, RFMRecord &r)
{
    TDailyReportFormatter &f = run.f;
    const TCashModelFlags &fl = run.flags;
    const TR5PacketType k = run.kind;
    // The record type is chosen in this order: S3 first, then the 2013 layout (S1 or Taxi), then
    // totals, and otherwise the plain type.
    r.RecordType = fl.S3 ? fmrtNewDailyReport
                   : run.flag2013 ? fmrtNewDailyReport2013
                   : run.addTotals ? fmrtNewDailyReportWithTotals
                                   : fmrtNewDailyReport;
    r.ReportNumber = field(k, i, kbfNo);
    run.data.UpdateStatus(QString(), QStringLiteral("Raport nr ") + QString::fromLatin1(r.ReportNumber));
    r.Date = dateOf(field(k, i, kbfDate));
    if (run.subType == 2 || run.subType == 3 || run.subType == 4)
        r.Date = TDateTime(r.Date.value() + timeOf(field(k, i, kbfTime)).value());
    for (int t = 0; t < TaxRateCount; ++t)
        r.Total[std::size_t(t)] = field(k, i, kbfSale, t);
    r.TotalSale = field(k, i, kbfTotalSale);
    r.TotalTax = field(k, i, kbfTotalVAT);
    r.ReceiptCount = field(k, i, kbfBillCount);
    r.PrintoutCount = field(k, i, kbfDocCount);
    r.LastPrintoutNo = field(k, i, kbfLastDoc);
    r.CancelledReceiptCount = field(k, i, kbfRcpCancels);
    r.CancelledReceiptTotal = field(k, i, kbfCancRcpV);
    const QByteArray flag = field(k, i, kbfPLUChgFlg);
    // The first byte of the change flag is tested bit by bit. Value 2 marks a database change.
    // Value 128 adds an end-of-data record with this report's date ahead of the report itself.
    const unsigned char fb = flag.isEmpty() ? 0 : static_cast<unsigned char>(flag.at(0));
    r.DBChangeCount = (fb & 2) ? QByteArray("TAK") : QByteArray();
    if (fb & 128) {
        RFMRecord closing;
        closing.RecordType = fmrtEndOfData;
        closing.Date = r.Date;
        f.Add(closing);
    }
    if (run.addTotals) {
        for (int t = 0; t < TaxRateCount; ++t) {
            const QByteArray v = field(k, i, kbfSaleFromBegin, t);
            // A total that IsTotalEmpty judges empty is stored as empty text.
            r.TotalPTU[std::size_t(t)] = IsTotalEmpty(QString::fromLatin1(v)) ? QByteArray() : v;
        }
        r.TotalTaxFromBegin = field(k, i, kbfSaleFromBeginTax);
        r.TotalSaleFromBegin = field(k, i, kbfSaleFromBeginTotal);
    }
    r.ECopyCRC = run.flag2013 ? field(k, i, kbfCRC) : QByteArray();
    if (fl.S2 || fl.S3 || fl.Taxi) {
        r.FirstSale = dateTimeOf(field(k, i, kbfDateTimeOfFirstSale));
        r.LastSale = dateTimeOf(field(k, i, kbfDateTimeOfLastSale));
        // For these models, the count from its own field replaces the TAK mark set above.
        r.DBChangeCount = QByteArray::number(intOr0(field(k, i, kbfPLUChgCount)));
    }
    if (fl.Taxi) {
        for (int t = 0; t < TaxRateCount; ++t)
            r.FlatPTU[std::size_t(t)] = field(k, i, kbfFlatPTU, t);
        r.FlatPTUTotal = field(k, i, kbfFlatPTUTotal);
        r.FlatRateTotalSale = field(k, i, kbfFlatRateTotal);
        r.FlatTotalSale = field(k, i, kbfFlatTotal);
        r.PTUSign = HexToInt(field(k, i, kbfPtuSign));
        r.FlatPTUSign = HexToInt(field(k, i, kbfFlatPtuSign));
    }
    const int no = r.ReportNumber.toInt(); // a number that is not one raised already
    if (!run.anyReport) {
        run.anyReport = true;
        run.firstNo = no;
        run.firstDate = r.Date;
    }
    // Each report's status spans from the run's first report (its number and date) to the highest
    // number seen so far and this report's date.
    run.lastNo = qMax(run.lastNo, no);
    r.Status.BeginDate = run.firstDate;
    r.Status.EndDate = r.Date;
    r.Status.BeginNo = run.firstNo;
    r.Status.EndNo = run.lastNo;
    // The resets counted since the previous report are attached to this one.
    r.ResetCount = QByteArray::number(run.resets);
    run.resets = 0;
    f.Add(r);
    // The row's file name is the report number padded to four digits; for example, report 7 gives
    // 0007.txt in the device folder.
    run.data.AddRow(no, run.dir + QString::asprintf("%4.4d.txt", no), r.Date);
    run.staging->saveRecord(i + 1, r);
}

// ---------------------------------------------------------------- electronic copy

// The file data of the stored answer: every packet's data in order. True only for an
// accepted request whose answer is one whole file (the last packet carries the end mark).
bool TCashDownloadFlow::collectFileData(QByteArray &out, QString &error)
{
    out.clear();
    const int n = m_device.GetPacketsCount();
    // A failed request or an empty answer is refused before any data is joined.
    if (!m_device.LastRequestOK() || n == 0) {
        error = QStringLiteral("Kasa nie przesłała pliku");
        return false;
    }
    for (int i = 0; i < n; ++i) {
        out += field(kptECopyByFile, i, kbfData);
        // The size is checked after each packet, so an oversized answer stops as soon as it passes
        // kMaxFileSize.
        if (out.size() > kMaxFileSize) {
            error = QStringLiteral("Plik z kasy jest zbyt duży");
            return false;
        }
    }
    // Only the last packet's end mark is checked.
    if (!endsFile(field(kptECopyByFile, n - 1, kbfEndSign))) {
        error = QStringLiteral("Kasa nie przesłała pliku w całości");
        return false;
    }
    return true;
}

bool TCashDownloadFlow::ECopyGetCashFile(TPrintoutsData &data, const QByteArray &fileName, const QString &saveFile)
{
    TLogger *log = data.Log();
    QString error;
    try {
        m_device.LoadPackets(kptECopyByFile, fileName, "", false, true, false);
        QByteArray content;
        if (collectFileData(content, error)) {
            WriteArchiveFile(saveFile, content);
            return true;
        }
    } catch (const r5::ECommError &e) {
        error = e.message();
        if (log)
            log->Log(QStringLiteral("ECopyGetCashFile"), QStringLiteral("Exception: ECommError"));
    } catch (const EFileWriteError &) {
        throw; // a full disk is no missing file: the run ends with its reason
    } catch (const Exception &e) {
        error = e.message();
        if (log)
            log->Log(QStringLiteral("ECopyGetCashFile"), QStringLiteral("Exception: Exception"));
    }
    // Every failure is logged with its reason, including a refused answer that raised no
    // exception.
    if (log)
        log->Log(QStringLiteral("ECopyGetCashFile"), QStringLiteral("Message: ") + error);
    return false;
}

bool TCashDownloadFlow::ECopyGetCashFileRange(TR5PacketType packet, const QString &saveFile, const QByteArray &from,
                                              const QByteArray &to)
{
    // Unlike ECopyGetCashFile, failures here are not logged and their reason is dropped; only
    // write errors propagate.
    try {
        m_device.LoadPackets(packet, from, to, false, true, false);
        QByteArray content;
        QString error;
        if (!collectFileData(content, error))
            return false;
        WriteArchiveFile(saveFile, content);
        return true;
    } catch (const EFileWriteError &) {
        throw;
    } catch (const Exception &) {
        return false;
    }
}

// A checked copy replaces the archived file; one that does not come or does not load leaves
// the archive as it was.
bool TCashDownloadFlow::fetchIDFile(TPrintoutsData &data, const char *name, const QString &dir, bool skipHeader,
                                    TIDFileReader &reader)
{
    // The file is fetched to a staging path and put in place only after a fresh reader has loaded
    // it. The caller's reader is replaced only when every step succeeds.
    TStagedFile staged(dir + QLatin1String(name));
    if (!ECopyGetCashFile(data, name, staged.stagingPath()))
        return false;
    TIDFileReader fetched;
    if (!fetched.LoadFromFile(staged.stagingPath(), skipHeader) || !staged.commit())
        return false;
    reader = std::move(fetched);
    return true;
}

void TCashDownloadFlow::TransferDataFromCash(TPrintoutsData &data)
{
    // The destructor runs on every exit, errors included. It drops the received data, closes the
    // port and posts the final status.
    struct EndStatus
    {
        TPrintoutsData &d;
        TR5Device &dev;
        ~EndStatus()
        {
            dev.ClearReceivedData();
            dev.CloseComPort();
            d.UpdateStatus(QString(), QStringLiteral("Koniec"));
        }
    } end{data, m_device};

    m_device.LoadPackets(kptSVersionInfo, "", "", false, true, false);
    // The folder always takes the fiscal form, as the register's archive always had it.
    const QString dir = data.CreateDataDir(data.FiscalNo(), true, true);
    data.SetSaveFilePath(dir);
    if (data.ClearData())
        data.ClearRows();

    // An ID file that does not come leaves the archived one and the card list as they were;
    // the operator is told once the files are in.
    QStringList failures;
    if (TLogger *log = data.Log())
        log->Log(QStringLiteral("ECopyGetCashFile"), dir + QLatin1String(IDHistFileName));
    data.UpdateStatus(QLatin1String(IDHistFileName), QStringLiteral("Pobieranie pliku z historią"));
    TIDFileReader hist;
    // The history file is read with its header and the current ID file without it. Only the
    // history replaces the data set's reader and rebuilds the card list.
    if (fetchIDFile(data, IDHistFileName, dir, false, hist)) {
        data.IDFileReader() = hist;
        data.RebuildCardList();
    } else {
        failures << QLatin1String(IDHistFileName);
    }
    data.UpdateStatus(QLatin1String(IDFileName), QStringLiteral("Pobieranie pliku id"));
    TIDFileReader current;
    if (!fetchIDFile(data, IDFileName, dir, true, current))
        failures << QLatin1String(IDFileName);

    const bool byNumber = data.RangeType == rtFromNumber;
    QByteArray first;
    // By number, the request holds both ends as five digits each, clamped to 0..99999; for
    // example, 1 to 250 gives 0000100250. By date, both ends are sent as yyMMdd.
    if (byNumber)
        first = QString::asprintf("%5.5d%5.5d", qBound(0, data.FromNo, 99999), qBound(0, data.ToNo, 99999)).toLatin1();
    else
        first = (data.FromDate.toQDateTime().toString(QStringLiteral("yyMMdd")) +
                 data.ToDate.toQDateTime().toString(QStringLiteral("yyMMdd")))
                    .toLatin1();
    m_device.LoadPackets(byNumber ? kptECopyByNo : kptECopyByDate, first, "000", false, true, true);
    // Only the acceptance of the request is checked here; its files are read packet by packet in
    // receiveFiles.
    if (!m_device.LastRequestOK())
        throw Exception(QStringLiteral("Błędna komunikacja z kasą"));
    receiveFiles(data, dir, byNumber ? kptECopyByNo : kptECopyByDate);

    if (!failures.isEmpty())
        QLXMessageDlg(data.Prompt(), IDFilesNotReceivedMessage(failures), TMsgDlgType::mtWarning, mbOK);
}

// Files of a step-mode answer, each written whole once its end mark came.
void TCashDownloadFlow::receiveFiles(TPrintoutsData &data, const QString &dir, TR5PacketType kind)
{
    QByteArray name;    // the file being received
    QByteArray content;
    qint64 bytes = 0;
    QElapsedTimer clock;
    clock.start();
    // Only the newest stored packet is read each time, and received data is cleared after it so
    // the stored answer does not grow.
    while (m_device.GetPackets(true)) {
        const int last = m_device.GetPacketsCount() - 1;
        const QByteArray index = field(kind, last, kbfIndex);
        const QByteArray endSign = field(kind, last, kbfEndSign);
        const QByteArray packetName = field(kind, last, kbfName);
        checkDeviceFileName(packetName);
        if (!name.isEmpty() && packetName != name)
            throw Exception(fileError(name)); // a new file before the end mark of this one
        name = packetName;
        const QByteArray piece = field(kind, last, kbfData);
        content += piece;
        bytes += piece.size();
        if (content.size() > kMaxFileSize)
            throw Exception(QStringLiteral("Plik z kasy jest zbyt duży: %1").arg(QString::fromLatin1(name)));
        m_device.ClearReceivedData();
        // A file becomes a row and marks new data only when its header reads back; the file stays
        // written either way.
        if (endsFile(endSign)) {
            const QString path = ResolveInDeviceFolder(dir, CreateReportFileName(QString::fromLatin1(name)));
            WriteArchiveFile(path, content);
            TReportFileHeader header;
            if (ReadHeaderFromFile(path, header, false, &data.Prompt())) {
                data.AddRow(header.ReportNo, path, header.FirstPrintoutDate);
                data.SetNewData(true);
            }
            name.clear();
            content.clear();
            bytes = 0;
            clock.restart();
        } else if (clock.elapsed() >= 501) {
            const double speed = double(bytes) * 1000.0 / double(qMax<qint64>(1, clock.elapsed()));
            data.UpdateStatus(dir + QString::fromLatin1(name),
                              QStringLiteral("Plik: ") + QString::fromLatin1(name) + QStringLiteral("   Pakiet nr: ") +
                                  QString::fromLatin1(index) + QStringLiteral("   ") +
                                  QString::asprintf("%10.2f", speed) + QStringLiteral(" B/sec"),
                              0);
        }
    }
    if (!name.isEmpty())
        throw Exception(fileError(name)); // the answer ended inside a file
    // A request that failed after the last packet still ends the run with an error, even when
    // every file came whole.
    if (!m_device.LastRequestOK())
        throw Exception(QStringLiteral("Błędna komunikacja z kasą"));
}

// ---------------------------------------------------------------- cache

void TCashDownloadFlow::TransferDataFromCashCache(TPrintoutsData &data)
{
    m_device.LoadPackets(kptSVersionInfo, "", "", false, true, false);
    const QString dir = data.CreateDataDir(data.FiscalNo(), true, true);
    data.SetSaveFilePath(dir);
    data.UpdateStatus(QString(), QStringLiteral("Pobieranie danych z pamięci podręcznej"));
    const QString cachePath = dir + QLatin1String(CacheFileName);
    // The cache is fetched into staging and opened from its final path only after the commit. On
    // failure an error is shown and nothing is opened.
    TStagedFile staged(cachePath);
    if (ECopyGetCashFileRange(kptECopyFromCache, staged.stagingPath(), "0", "99999999") && staged.commit()) {
        data.SetDumpFile(true);
        data.OpenFile(cachePath);
    } else {
        ShowError(data.Prompt(), QStringLiteral("Błąd odczytu z pamięci podręcznej"));
    }
    data.UpdateStatus(QString(), QStringLiteral("Koniec"));
}

} // namespace velmor
