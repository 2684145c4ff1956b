// Page "Raport okresowy": a long report goes into the view in slices without losing or
// doubling a line, while the page answers with the whole report at once.
#include "gui_env.h"
#include "waiting.h"

#include "printoutsform.h"
#include "printoutsreportpage.h"

#include "common/prompt.h"
#include "config/config.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace velmor;
using namespace velmor::gui;

namespace {

QString reportOf(int lines)
{
    QStringList text;
    for (int i = 0; i < lines; ++i)
        text << QStringLiteral("Raport dobowy nr %1   SP.OP.A  123,00  Zażółć").arg(i);
    return text.join(QLatin1Char('\n'));
}

} // namespace

TEST(ReportPage, LongReportFillsTheViewInSlicesAndWhole)
{
    TConfig config;
    ScriptedPrompt prompt;
    TQorSBPrinoutsForm form(config, prompt);
    form.show();
    TPrintoutsReportPage *page = form.reportPage();
    // Every turn of the event loop takes longer than a turn may: one slice a turn.
    page->setClock([t = qint64(0)]() mutable { return t += 1000; });

    const QString longText = reportOf(30000) + QLatin1Char('\n'); // ends with a line break
    page->ShowText(longText);
    EXPECT_EQ(page->reportText(), longText);
    EXPECT_TRUE(page->filling());
    EXPECT_LT(page->memo()->toPlainText().size(), longText.size());
    EXPECT_TRUE(page->saveButton()->isEnabled());
    // Shown again unchanged (a refresh of the window): the fill goes on, nothing restarts.
    page->ShowText(longText);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->filling(); }, 60000));
    EXPECT_EQ(page->memo()->toPlainText(), longText);

    // A new report while one is still going in replaces it: the slice of the old one that
    // is already due runs after the replacement and must add nothing to the view.
    page->ShowText(reportOf(20000));
    ASSERT_TRUE(page->filling());
    const QList<QTimer *> timers = page->findChildren<QTimer *>();
    ASSERT_EQ(timers.size(), 1);
    QTimer *nextSlice = timers.first();
    ASSERT_TRUE(nextSlice->isActive());
    page->ShowText(QStringLiteral("Brak danych w zakresie"));
    EXPECT_FALSE(page->filling());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !nextSlice->isActive(); }, velmor::test::kHangGuardMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(page->memo()->toPlainText(), QStringLiteral("Brak danych w zakresie"));
    EXPECT_FALSE(page->saveButton()->isEnabled());
}
