/*
 * Keeps the position, size and maximised or minimised state of windows in per-user settings, with
 * one group per window name and free keys beside it. RestorePlacement reads a placement through
 * ReadPlacement, pulls its rectangle into reach with FitInto against the bounds BoundsFor picks,
 * and only then applies the window state. SavePlacement records the normal geometry through
 * WritePlacement. Every function opens its own settings object and group, so the calls need no
 * order and share no state beyond the stored values.
 */
#include "windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace velmor::gui {

namespace {

// Every reader and writer here opens this one settings scope, so the keys one function writes are
// the ones the others find.
QSettings PlacementSettings()
{
    return QSettings(QStringLiteral("TALVERO"), QStringLiteral("Kestrup"));
}

// For a top-level window this is the available area of its screen, or of the primary screen when
// it has none. For a child such as an MDI sub-window it is the parent's own rectangle, in the same
// coordinates as the child's geometry. When neither exists it is an empty rectangle, which FitInto
// treats as no bounds.
QRect BoundsFor(const QWidget *window)
{
    if (window->isWindow()) {
        QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry() : QRect();
    }
    const QWidget *parent = window->parentWidget();
    return parent ? parent->rect() : QRect();
}

} // namespace

bool ReadPlacement(const QString &windowName, TWindowPlacement &placement)
{
    QSettings settings = PlacementSettings();
    settings.beginGroup(windowName);
    // Width marks a stored placement; without it the placement argument is left as it was.
    if (!settings.contains(QStringLiteral("Width")))
        return false;
    bool ok[4] = {};
    const int left = settings.value(QStringLiteral("Left")).toInt(&ok[0]);
    const int top = settings.value(QStringLiteral("Top")).toInt(&ok[1]);
    const int width = settings.value(QStringLiteral("Width")).toInt(&ok[2]);
    const int height = settings.value(QStringLiteral("Height")).toInt(&ok[3]);
    // A damaged entry is ignored rather than making the window vanish.
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || width <= 0 || height <= 0)
        return false;
    // This is reached only after every check, so a false return never changes the caller's
    // placement.
    placement.geometry = QRect(left, top, width, height);
    placement.maximized = settings.value(QStringLiteral("Maximized"), false).toBool();
    placement.minimized = settings.value(QStringLiteral("Minimized"), false).toBool();
    return true;
}

void WritePlacement(const QString &windowName, const TWindowPlacement &placement)
{
    QSettings settings = PlacementSettings();
    settings.beginGroup(windowName);
    settings.setValue(QStringLiteral("Left"), placement.geometry.left());
    settings.setValue(QStringLiteral("Top"), placement.geometry.top());
    settings.setValue(QStringLiteral("Width"), placement.geometry.width());
    settings.setValue(QStringLiteral("Height"), placement.geometry.height());
    settings.setValue(QStringLiteral("Maximized"), placement.maximized);
    settings.setValue(QStringLiteral("Minimized"), placement.minimized);
}

QVariant ReadWindowState(const QString &windowName, const QString &key)
{
    QSettings settings = PlacementSettings();
    settings.beginGroup(windowName);
    return settings.value(key);
}

void WriteWindowState(const QString &windowName, const QString &key, const QVariant &value)
{
    QSettings settings = PlacementSettings();
    settings.beginGroup(windowName);
    settings.setValue(key, value);
}

// It shrinks first, then shifts. Example: with bounds 0,0 1920x1040, a rectangle at 1800,100 of
// 400x300 keeps its size, but its right edge 2199 passes 1919, so it moves to left 1520. Left and
// top are checked last; after the shrink they can no longer push the other edge back out.
QRect FitInto(const QRect &rect, const QRect &bounds)
{
    if (!bounds.isValid())
        return rect;
    QRect r = rect;
    r.setWidth(qMin(r.width(), bounds.width()));
    r.setHeight(qMin(r.height(), bounds.height()));
    if (r.right() > bounds.right())
        r.moveRight(bounds.right());
    if (r.bottom() > bounds.bottom())
        r.moveBottom(bounds.bottom());
    if (r.left() < bounds.left())
        r.moveLeft(bounds.left());
    if (r.top() < bounds.top())
        r.moveTop(bounds.top());
    return r;
}

bool RestorePlacement(QWidget *window, const QString &windowName)
{
    TWindowPlacement placement;
    if (!ReadPlacement(windowName, placement))
        return false;
    // A placement stored on a screen that is gone would put the window out of reach.
    window->setGeometry(FitInto(placement.geometry, BoundsFor(window)));
    // Only the maximised and minimised flags are replaced; the window's other state flags are
    // kept.
    Qt::WindowStates state = window->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized);
    if (placement.maximized)
        state |= Qt::WindowMaximized;
    else if (placement.minimized && !window->isWindow())
        state |= Qt::WindowMinimized; // a top-level window never starts minimised
    window->setWindowState(state);
    return true;
}

void SavePlacement(const QWidget *window, const QString &windowName)
{
    TWindowPlacement placement;
    // Normal geometry is asked only of a top-level window. A child, or a window whose normal
    // geometry is not valid, falls back to its current geometry.
    const QRect normal = window->isWindow() ? window->normalGeometry() : QRect();
    placement.geometry = normal.isValid() ? normal : window->geometry();
    placement.maximized = window->isMaximized();
    placement.minimized = window->isMinimized();
    WritePlacement(windowName, placement);
}

} // namespace velmor::gui
