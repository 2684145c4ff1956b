/*
 * Tests TGuiPrompt, which shows a message box for a PromptMessage and returns the button pressed,
 * whether it is called on the GUI thread or from a worker thread. AnswerNextBox polls for the
 * active modal box, records what it shows and clicks the button with the given caption. This lets
 * a test answer a box that is blocking inside show().
 */
#include "gui_env.h"
#include "waiting.h"

#include "guiprompt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>

using namespace velmor;
using namespace velmor::gui;

namespace {

// Holds what AnswerNextBox saw on the box, for checking after show() returns.
struct TSeenBox
{
    QString title, text;
    QStringList buttons;
    QString defaultButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool onGuiThread = false;
};

// Polls for the modal box, notes what it shows and presses the button with the caption.
void AnswerNextBox(const QString &caption, TSeenBox &seen)
{
    // The timer has no parent and deletes itself after answering one box. Until a modal box
    // appears, each 20 ms tick returns without doing anything.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, caption, &seen]() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.onGuiThread = box->thread() == qApp->thread();
        seen.buttons.clear();
        for (QAbstractButton *b : box->buttons())
            seen.buttons << b->text();
        // The default button is recorded as an empty string when the box has none.
        seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        // A caption that matches no button clicks nothing, so the box would stay open.
        for (QAbstractButton *b : box->buttons())
            if (b->text() == caption)
                b->click();
        timer->deleteLater();
    });
    timer->start(20);
}

} // namespace

TEST(GuiPrompt, QuestionFromAWorkerThreadIsAskedOnTheGuiThread)
{
    TGuiPrompt prompt;
    TSeenBox seen;
    AnswerNextBox(QStringLiteral("Nie"), seen);

    std::atomic<int> result{-1};
    QThread *worker = QThread::create([&]() {
        PromptMessage m;
        m.text = QStringLiteral("Kontynuować pobieranie?");
        m.caption = QStringLiteral("Pytanie");
        m.type = TMsgDlgType::mtConfirmation;
        m.buttons = mbYes | mbNo;
        // show() blocks this worker until the box on the GUI thread is answered. result is atomic
        // because the test thread reads it.
        result = prompt.show(m);
    });
    worker->start();
    // The box is answered on this thread's event loop while the worker waits for it.
    ASSERT_TRUE(QTest::qWaitFor([worker] { return worker->isFinished(); }, velmor::test::kHangGuardMs));
    // Even after isFinished is true, wait() is called so the thread has fully ended before it is
    // deleted.
    worker->wait();
    delete worker;

    EXPECT_EQ(result.load(), mrNo);
    EXPECT_TRUE(seen.onGuiThread);
    EXPECT_EQ(seen.title, QStringLiteral("Pytanie"));
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons.size(), 2);
    EXPECT_TRUE(seen.buttons.contains(QStringLiteral("Tak")));
}

TEST(GuiPrompt, GuiThreadBoxCaptionedByTypeWithDefaultButton)
{
    TGuiPrompt prompt;
    TSeenBox seen;
    AnswerNextBox(QStringLiteral("OK"), seen);
    PromptMessage m;
    m.text = QStringLiteral("Brak połączenia");
    // No caption is set, so the title comes from the type: mtError gives "Błąd" and a Critical
    // icon.
    m.type = TMsgDlgType::mtError;
    m.buttons = mbOK;
    EXPECT_EQ(prompt.show(m), mrOk);
    EXPECT_EQ(seen.title, QStringLiteral("Błąd"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);

    AnswerNextBox(QStringLiteral("Anuluj"), seen);
    m.type = TMsgDlgType::mtWarning;
    m.buttons = mbOK | mbCancel;
    // A defaultButton of 2 makes Anuluj, the second of the OK and Cancel buttons, the default.
    // seen is overwritten by this second box.
    m.defaultButton = 2;
    EXPECT_EQ(prompt.show(m), mrCancel);
    EXPECT_EQ(seen.defaultButton, QStringLiteral("Anuluj"));
}
