/*
 * Checks that window placements are stored per window name in the test's own settings, read back,
 * rejected when damaged, and pulled back onto the screen when they lie outside it. SavePlacement
 * and RestorePlacement work on widgets, while WritePlacement and ReadPlacement work on a
 * TWindowPlacement stored under the same name. FitInto is checked on its own as the rule for
 * moving a rectangle inside bounds.
 */
#include "gui_env.h"

#include "windowplacement.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSettings>

using namespace velmor::gui;

TEST(Placement, StoredUnderTalveroKestrupInTheTestHome)
{
    // Never the real home: the settings file lies under the test's temporary folder.
    const QString file = QSettings(QStringLiteral("TALVERO"), QStringLiteral("Kestrup")).fileName();
    // A settings path outside the test root would let the tests overwrite a user's stored
    // placements.
    EXPECT_TRUE(file.startsWith(GuiTestRoot())) << file.toStdString();
    EXPECT_TRUE(file.contains(QStringLiteral("TALVERO"))) << file.toStdString();
}

TEST(Placement, SaveAndRestorePerWindowName)
{
    QWidget a, b;
    a.setGeometry(40, 50, 400, 300);
    SavePlacement(&a, QStringLiteral("TestFormA"));
    b.setGeometry(10, 20, 200, 150);
    SavePlacement(&b, QStringLiteral("TestFormB"));

    QWidget restored;
    // Only the size is compared, because the restored position may be moved to fit the screen.
    ASSERT_TRUE(RestorePlacement(&restored, QStringLiteral("TestFormA")));
    EXPECT_EQ(restored.geometry().size(), QSize(400, 300));
    ASSERT_TRUE(RestorePlacement(&restored, QStringLiteral("TestFormB")));
    EXPECT_EQ(restored.geometry().size(), QSize(200, 150));
    // A name never written makes RestorePlacement return false.
    EXPECT_FALSE(RestorePlacement(&restored, QStringLiteral("NeverSaved")));

    TWindowPlacement p;
    p.geometry = QRect(1, 2, 3, 4);
    p.maximized = true;
    WritePlacement(QStringLiteral("TestFormC"), p);
    TWindowPlacement back;
    ASSERT_TRUE(ReadPlacement(QStringLiteral("TestFormC"), back));
    EXPECT_EQ(back.geometry, p.geometry);
    EXPECT_TRUE(back.maximized);
}

TEST(Placement, DamagedOrOffScreenEntriesKeepTheWindowReachable)
{
    {
        // The inner braces destroy this QSettings, which writes the group out, before
        // ReadPlacement opens the same settings.
        QSettings s(QStringLiteral("TALVERO"), QStringLiteral("Kestrup"));
        s.beginGroup(QStringLiteral("Damaged"));
        // A non-numeric Left makes the whole entry unreadable, so ReadPlacement returns false
        // rather than a partial placement.
        s.setValue(QStringLiteral("Left"), QStringLiteral("x"));
        s.setValue(QStringLiteral("Top"), 0);
        s.setValue(QStringLiteral("Width"), 100);
        s.setValue(QStringLiteral("Height"), 100);
    }
    TWindowPlacement p;
    EXPECT_FALSE(ReadPlacement(QStringLiteral("Damaged"), p));

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Both corners lie far past the available area, so restoring must move the window fully back
    // inside it.
    p.geometry = QRect(screen.right() + 5000, screen.bottom() + 5000, 300, 200);
    WritePlacement(QStringLiteral("FarAway"), p);
    QWidget w;
    ASSERT_TRUE(RestorePlacement(&w, QStringLiteral("FarAway")));
    EXPECT_TRUE(screen.contains(w.geometry())) << w.geometry().x() << "," << w.geometry().y();

    // A rectangle that fits is kept. At 90,90 the 50-wide one overhangs 100 by 40, so it moves to
    // 100 - 50 = 50. A negative origin moves to the bounds' corner. A width of 500 is cut to the
    // bounds' 100 while the height of 80 stays.
    const struct
    {
        QRect rect, bounds, expected;
    } cases[] = {
        {{10, 10, 50, 50}, {0, 0, 100, 100}, {10, 10, 50, 50}},
        {{90, 90, 50, 50}, {0, 0, 100, 100}, {50, 50, 50, 50}},
        {{-30, -40, 50, 50}, {0, 0, 100, 100}, {0, 0, 50, 50}},
        {{0, 0, 500, 80}, {0, 0, 100, 100}, {0, 0, 100, 80}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FitInto(c.rect, c.bounds), c.expected);
}

// The frame is sized and shown before children are added, so the area has its real size. A child's
// geometry is relative to the area, and the restored child must land on exactly the saved
// rectangle.
TEST(Placement, MdiChildKeepsItsPlaceInTheFrame)
{
    QMainWindow frame;
    auto *area = new QMdiArea;
    frame.setCentralWidget(area);
    frame.resize(800, 600);
    frame.show();
    QMdiSubWindow *sub = area->addSubWindow(new QWidget);
    sub->setGeometry(30, 40, 300, 200);
    sub->show();
    SavePlacement(sub, QStringLiteral("TestChild"));

    QMdiSubWindow *again = area->addSubWindow(new QWidget);
    again->show();
    ASSERT_TRUE(RestorePlacement(again, QStringLiteral("TestChild")));
    EXPECT_EQ(again->geometry(), QRect(30, 40, 300, 200));
}
