#include "demo.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace velmor::gui {

QStringList WindowListing()
{
    QStringList lines;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        lines << QStringLiteral("okno: %1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle());
        for (QMdiArea *area : w->findChildren<QMdiArea *>()) {
            for (QMdiSubWindow *sub : area->subWindowList()) {
                QWidget *inner = sub->widget();
                const char *cls = inner ? inner->metaObject()->className() : sub->metaObject()->className();
                lines << QStringLiteral("  podokno: %1 \"%2\"").arg(QString::fromLatin1(cls), sub->windowTitle());
            }
        }
    }
    return lines;
}

int DemoSecondsFromArguments(const QStringList &arguments)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--demo-seconds"));
    if (at < 0)
        return -1;
    bool ok = false;
    const int seconds = arguments.value(at + 1).toInt(&ok);
    return ok && seconds >= 0 ? seconds : -2;
}

} // namespace velmor::gui
