#pragma once
// A folder whose file system the test can fill, for what a full disk does to writes.
//
// Where the test may mount (root with the right to, as on a fresh Debian machine), a small
// tmpfs is mounted on the folder and filled by a ballast file: every write to a new file then
// fails with ENOSPC, as on a full disk. Where mounting is refused (a container without the
// right), programs started through run() get a file-size limit of zero instead (RLIMIT_FSIZE
// with SIGXFSZ ignored), so every write to a regular file fails with EFBIG; and
// TFileSizeLimit gives the test process itself the same limit. The test runs either way and
// says which one it used; VELMOR_TEST_FULL_DISK=limit chooses the limit where a tmpfs could
// be mounted.

#include "programrun.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace velmor::test {

// While it lives, this process may write no byte to a regular file (EFBIG).
class TFileSizeLimit
{
public:
    TFileSizeLimit()
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_previousSignal = std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit none = {0, m_saved.rlim_max};
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0) << std::strerror(errno);
    }
    ~TFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previousSignal);
    }
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;

private:
    struct rlimit m_saved = {};
    void (*m_previousSignal)(int) = SIG_DFL;
};

class TFullDisk
{
public:
    explicit TFullDisk(const QString &dir) : m_dir(dir)
    {
        EXPECT_TRUE(QDir().mkpath(dir));
        const char *options = "size=16m,mode=0755";
        QString whyNot;
        if (qgetenv("VELMOR_TEST_FULL_DISK") == "limit") {
            whyNot = QStringLiteral("VELMOR_TEST_FULL_DISK=limit");
        } else if (privateMounts() && ::mount("velmor-test", QFile::encodeName(dir).constData(), "tmpfs",
                                              MS_NOSUID | MS_NODEV, options) == 0) {
            m_mounted = true;
        } else {
            whyNot = QString::fromLocal8Bit(std::strerror(errno));
        }
        if (!m_mounted) {
            std::fprintf(stderr, "[ full disk ] no tmpfs here (%s): writes fail through a file-size limit instead\n",
                         qPrintable(whyNot));
        }
    }
    ~TFullDisk()
    {
        free();
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir).constData(), MNT_DETACH);
    }
    TFullDisk(const TFullDisk &) = delete;
    TFullDisk &operator=(const TFullDisk &) = delete;

    bool onTmpfs() const { return m_mounted; }
    QString dir() const { return m_dir; }
    // The reason the programs give for the failed writes, in Polish.
    QString reason() const
    {
        return m_mounted ? QStringLiteral("Brak miejsca na urządzeniu") : QStringLiteral("Plik jest za duży");
    }

    // On tmpfs: a ballast file takes every free block; elsewhere the programs started by
    // run() get the limit.
    void fill()
    {
        m_full = true;
        if (!m_mounted)
            return;
        const int fd = ::open(QFile::encodeName(ballast()).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        const QByteArray block(64 * 1024, 'x');
        // Big blocks first, then single bytes for what is left of the last page.
        for (qsizetype size = block.size(); size > 0; size /= 16)
            while (::write(fd, block.constData(), size_t(size)) == size) {
            }
        ::close(fd);
    }
    void free()
    {
        m_full = false;
        if (m_mounted)
            QFile::remove(ballast());
    }

    CliRun run(const QString &program, const QStringList &args, int timeoutMs = 120000) const
    {
        if (!m_full || m_mounted)
            return RunProgram(program, args, timeoutMs);
        struct rlimit current = {};
        ::getrlimit(RLIMIT_FSIZE, &current);
        const rlim_t hard = current.rlim_max;
        return RunProgram(program, args, timeoutMs, [hard](QProcess &p) {
            p.setChildProcessModifier([hard] {
                const struct rlimit none = {0, hard};
                ::setrlimit(RLIMIT_FSIZE, &none);
                ::signal(SIGXFSZ, SIG_IGN);
            });
        });
    }
    CliRun cli(const QStringList &args) const { return run(QStringLiteral("velmor-cli"), args); }

private:
    // Mounts made from here on belong to this thread and the programs it starts, and end with
    // the test program even when it is killed. Where that cannot be had, none is made.
    static bool privateMounts()
    {
        return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }

    QString ballast() const { return m_dir + QStringLiteral("/.ballast"); }

    QString m_dir;
    bool m_mounted = false;
    bool m_full = false;
};

} // namespace velmor::test
