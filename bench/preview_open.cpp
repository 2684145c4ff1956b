// The print preview over a long list: the time from asking for the preview of 40,000 lines
// until its first page is on screen (the event loop is blocked all that time), then the
// longest stall of the event loop while the operator jumps to the last page and pages back
// through the list. Goal: no stall longer than a moment (100 ms).
//
//   preview_open [--lines N]   (default 40000)
#include "previewform.h"
#include "printcommands.h"
#include "stallmeter.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <cstdio>
#include <memory>

using namespace velmor::gui;

namespace {

QStringList longList(int count)
{
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("%1 pozycja towaru         2 x 4,00  8,00A").arg(i, 6);
    return lines;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--lines"));
    const int count = at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : 40000;
    const QStringList lines = longList(count);

    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<TMyPreviewForm> preview(CreatePrintPreview(lines, QStringLiteral("Długi raport")));
    preview->resize(900, 700);
    preview->show();
    QApplication::processEvents();
    const qint64 open = clock.elapsed();
    std::printf("preview of %d lines: %d pages, first page shown after %lld ms (event loop blocked)\n", count,
                preview->pageCount(), static_cast<long long>(open));

    TStallMeter stalls;
    stalls.start();
    clock.restart();
    preview->findChild<QAction *>(QStringLiteral("acLastPage"))->trigger();
    QTest::qWait(20);
    for (int i = 0; i < 20; ++i) {
        preview->findChild<QAction *>(QStringLiteral("acPriorPage"))->trigger();
        QTest::qWait(10);
    }
    const qint64 paging = clock.elapsed();
    std::printf("last page and 20 pages back: %lld ms, longest stall %lld ms (goal 100 ms)\n",
                static_cast<long long>(paging), static_cast<long long>(stalls.stop()));
    return 0;
}
