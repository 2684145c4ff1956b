#pragma once
// A print service of the test's own: cupsd with a private configuration, spool, logs, socket
// and output folder, whose queues write PDF files through cups-pdf. Nothing of the machine's
// own printing is used or changed. cups-pdf reads its settings from a fixed system folder
// only, so cupsd runs in a mount namespace of its own in which a private folder lies over
// that one. The test process (through libcups) and the programs it starts (through
// CUPS_SERVER) reach this service while it runs.
//
// cups-pdf's backend may be run by root only, and the mount namespace needs root too: as
// another user the service does not start, and error() says so.

#include "waiting.h"

#include <cups/cups.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <unistd.h>

namespace velmor::test {

class TCupsServer
{
public:
    // Only a hang guard: a job passes several converters and ghostscript, which on a busy
    // machine may take long.
    static constexpr int kJobGuardMs = 300000;

    TCupsServer() = default;
    TCupsServer(const TCupsServer &) = delete;
    TCupsServer &operator=(const TCupsServer &) = delete;
    ~TCupsServer() { stop(); }

    // Starts the service and points this thread and the programs started from now on at it;
    // false with the reason in error().
    bool start()
    {
        if (::geteuid() != 0)
            return fail(QStringLiteral("the private print service needs root: cups-pdf's backend runs only as root "
                                       "and cupsd runs in a mount namespace of its own"));
        for (const char *program : {"cupsd", "lpadmin", "cupsreject", "unshare", "mount"}) {
            if (tool(QLatin1String(program)).isEmpty())
                return fail(QStringLiteral("%1 is not installed (./velmor test installs the packages cups and "
                                           "printer-driver-cups-pdf)")
                                .arg(QLatin1String(program)));
        }
        if (!QFile::exists(QLatin1String(kBackend)) || !QFile::exists(QLatin1String(kPpd)))
            return fail(QStringLiteral("cups-pdf is not installed (package printer-driver-cups-pdf)"));
        if (!m_dir.isValid())
            return fail(QStringLiteral("no temporary folder: ") + m_dir.errorString());
        // The filters run as the service's own user and read the spool under this folder.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        for (const char *sub : {"etc/ppd", "spool/tmp", "cache", "state", "log", "out", "pdfspool"})
            QDir().mkpath(path(sub));
        if (!writeConfiguration())
            return fail(QStringLiteral("cannot write the configuration under ") + m_dir.path());

        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        m_cupsd.start(tool(QStringLiteral("unshare")),
                      {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                       QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("\"$2\" --bind \"$0\" /etc/cups && exec \"$1\" -f -c \"$0\"/cupsd.conf -s "
                                      "\"$0\"/cups-files.conf"),
                       path("etc"), tool(QStringLiteral("cupsd")), tool(QStringLiteral("mount"))});
        const bool listening = WaitFor(
            [&] {
                if (m_cupsd.state() == QProcess::NotRunning)
                    return true;
                QLocalSocket socket;
                socket.connectToServer(socketPath());
                return socket.waitForConnected(1000);
            },
            kJobGuardMs);
        if (!listening || m_cupsd.state() == QProcess::NotRunning)
            return fail(QStringLiteral("cupsd did not start: ") + QString::fromLocal8Bit(m_cupsd.readAll()) +
                        log(QStringLiteral("error_log")));
        m_server = std::make_unique<ScopedEnv>("CUPS_SERVER", QFile::encodeName(socketPath()));
        cupsSetServer(QFile::encodeName(socketPath()).constData());
        return true;
    }

    const QString &error() const { return m_error; }
    QString outputDir() const { return path("out"); }

    // A queue whose device is cups-pdf, enabled and taking jobs. Its PostScript step goes
    // through cairo, which keeps the text of the pages readable for the Latin-1 letters
    // (ghostscript's keeps none).
    bool addQueue(const QString &name, const QString &description = QString(), bool isDefault = false)
    {
        QStringList args{QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                         QStringLiteral("cups-pdf:/"), QStringLiteral("-P"), QLatin1String(kPpd),
                         QStringLiteral("-o"), QStringLiteral("pdftops-renderer-default=pdftocairo")};
        if (!description.isEmpty())
            args << QStringLiteral("-D") << description;
        if (!client(QStringLiteral("lpadmin"), args))
            return false;
        return !isDefault || client(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name});
    }

    // Runs a client program of the service (lpadmin, cupsreject, ...) on it; false with the
    // reason in error().
    bool client(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(tool(program), args);
        if (p.waitForFinished(kHangGuardMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return true;
        return fail(program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(": ") +
                    QString::fromLocal8Bit(p.readAll()));
    }

    // Waits until the queue has no unfinished job; then the PDF file its last job wrote, or
    // empty with the reason in error().
    QString waitForLastJob(const QString &queue)
    {
        const QByteArray name = queue.toUtf8();
        const bool idle = WaitFor([&] { return jobs(name, CUPS_WHICHJOBS_ACTIVE).isEmpty(); }, kJobGuardMs);
        const QList<TJob> done = jobs(name, CUPS_WHICHJOBS_COMPLETED);
        const QString pdfLog = log(QStringLiteral("cups-pdf-") + queue + QStringLiteral("_log"));
        if (!idle || done.isEmpty()) {
            fail(QStringLiteral("no finished job on ") + queue + log(QStringLiteral("error_log")));
            return QString();
        }
        const TJob last = done.last();
        if (last.state != IPP_JSTATE_COMPLETED) {
            fail(QStringLiteral("job %1 ended in state %2").arg(last.id).arg(int(last.state)) +
                 log(QStringLiteral("error_log")) + pdfLog);
            return QString();
        }
        const QDir out(outputDir());
        const QStringList files = out.entryList({QStringLiteral("*-job_%1.pdf").arg(last.id)}, QDir::Files);
        if (files.size() != 1) {
            fail(QStringLiteral("job %1 wrote no PDF file").arg(last.id) + pdfLog);
            return QString();
        }
        return out.filePath(files.first());
    }

private:
    static constexpr const char *kBackend = "/usr/lib/cups/backend/cups-pdf";
    static constexpr const char *kPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

    struct TJob
    {
        int id;
        ipp_jstate_t state;
    };

    // Jobs of the queue by ascending id.
    static QList<TJob> jobs(const QByteArray &queue, int which)
    {
        cups_job_t *list = nullptr;
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &list, queue.constData(), 0, which);
        QList<TJob> result;
        for (int i = 0; i < count; ++i)
            result.append({list[i].id, list[i].state});
        cupsFreeJobs(count, list);
        std::sort(result.begin(), result.end(), [](const TJob &a, const TJob &b) { return a.id < b.id; });
        return result;
    }

    static QString tool(const QString &name)
    {
        const QString found = QStandardPaths::findExecutable(name);
        return found.isEmpty() ? QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                               : found;
    }

    QString path(const char *sub) const { return m_dir.filePath(QLatin1String(sub)); }
    QString socketPath() const { return path("cups.sock"); }

    QString log(const QString &name) const
    {
        QFile f(QDir(path("log")).filePath(name));
        return f.open(QIODevice::ReadOnly) ? QStringLiteral("\n") + name + QStringLiteral(":\n") +
                                                 QString::fromLocal8Bit(f.readAll().right(4000))
                                           : QString();
    }

    bool fail(const QString &reason)
    {
        m_error = reason;
        return false;
    }

    bool write(const char *name, const QString &text) const
    {
        QFile f(QDir(path("etc")).filePath(QLatin1String(name)));
        return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) == text.toUtf8().size();
    }

    // The scheduler's files all under the folder, listening on its socket only.
    bool writeConfiguration() const
    {
        const QString files = QStringLiteral("ServerRoot %1\nRequestRoot %2\nTempDir %2/tmp\nStateDir %3\n"
                                             "CacheDir %4\nAccessLog %5/access_log\nErrorLog %5/error_log\n"
                                             "PageLog %5/page_log\nPrintcap %3/printcap\nSystemGroup root\n")
                                  .arg(path("etc"), path("spool"), path("state"), path("cache"), path("log"));
        const QString cupsd = QStringLiteral("Listen %1\nBrowsing Off\nBrowseLocalProtocols none\nWebInterface No\n"
                                             "LogLevel info\nDefaultAuthType None\n"
                                             "<Policy default>\n<Limit All>\nOrder allow,deny\nAllow all\n</Limit>\n"
                                             "</Policy>\n")
                                  .arg(socketPath());
        // Every job's file ends in "-job_ID.pdf".
        const QString pdf = QStringLiteral("Out %1\nAnonDirName %1\nSpool %2\nLog %3\nLogType 3\nLabel 2\nGrp lp\n")
                                .arg(path("out"), path("pdfspool"), path("log"));
        return write("cups-files.conf", files) && write("cupsd.conf", cupsd) && write("cups-pdf.conf", pdf);
    }

    void stop()
    {
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            if (!m_cupsd.waitForFinished(kHangGuardMs))
                m_cupsd.kill();
            m_cupsd.waitForFinished(kHangGuardMs);
        }
        if (m_server) {
            m_server.reset();
            cupsSetServer(nullptr);
        }
    }

    QTemporaryDir m_dir;
    QProcess m_cupsd;
    std::unique_ptr<ScopedEnv> m_server;
    QString m_error;
};

} // namespace velmor::test
