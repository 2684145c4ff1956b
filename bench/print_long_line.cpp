// "velmor-cli print FILE --pdf OUT" of a file that is one long line (a damaged or foreign
// file met as a printout): the whole process, from reading the file to the written PDF.
// Painting is linear in the text, so twice the line takes about twice the time.
//
//   print_long_line [--mb N]   (default 4: the line of 4 MB, then one of half that)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The time of one print in ms; -1 when it fails.
qint64 printLine(const QTemporaryDir &tmp, qint64 bytes)
{
    const QString text = tmp.filePath(QStringLiteral("linia.txt"));
    const QString pdf = tmp.filePath(QStringLiteral("linia.pdf"));
    QFile f(text);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    const QByteArray chunk("0123456789 ABCDEFGHIJ abcdefghij ");
    for (qint64 written = 0; written < bytes; written += chunk.size())
        f.write(chunk);
    f.write("\r\n");
    f.close();
    QElapsedTimer clock;
    clock.start();
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(VELMOR_BIN_DIR "/velmor-cli"), {QStringLiteral("print"), text, QStringLiteral("--pdf"), pdf});
    if (!p.waitForFinished(3600000) || p.exitCode() != 0)
        return -1;
    const qint64 ms = clock.elapsed();
    std::printf("one line of %lld bytes: PDF of %lld bytes in %lld ms\n", static_cast<long long>(f.size()),
                static_cast<long long>(QFileInfo(pdf).size()), static_cast<long long>(ms));
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--mb"));
    const qint64 mb = at >= 0 && at + 1 < args.size() ? args.at(at + 1).toLongLong() : 4;
    QTemporaryDir tmp;
    const qint64 whole = printLine(tmp, mb << 20);
    const qint64 half = printLine(tmp, mb << 19);
    if (whole < 0 || half < 0) {
        std::printf("print failed\n");
        return 1;
    }
    std::printf("time ratio, whole line to half: %.2f (linear: about 2)\n", double(whole) / double(qMax<qint64>(1, half)));
    return 0;
}
