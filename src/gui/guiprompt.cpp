/*
 * Shows an operator prompt as a QMessageBox with Polish button captions, then turns the clicked
 * button back into the prompt's result code. A call from another thread runs on the prompt
 * object's own thread while the caller blocks, so the box always lives on that thread.
 */
#include "guiprompt.h"

#include "common/messages.h"

#include <QAbstractButton>
#include <QHash>
#include <QPushButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>
#include <QWidget>

namespace velmor::gui {

namespace {

// mtCustom gets no icon, and so does any value the switch does not list.
QMessageBox::Icon IconFor(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning:
        return QMessageBox::Warning;
    case TMsgDlgType::mtError:
        return QMessageBox::Critical;
    case TMsgDlgType::mtInformation:
        return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation:
        return QMessageBox::Question;
    case TMsgDlgType::mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}

struct TButtonSpec
{
    int result;
    QMessageBox::StandardButton button;
    const char *caption;
    QMessageBox::ButtonRole role;
};

// Returns nullptr for result codes missing from the table, and showOnGuiThread skips those
// buttons.
const TButtonSpec *SpecFor(int result)
{
    static const TButtonSpec specs[] = {
        {mrOk, QMessageBox::Ok, "OK", QMessageBox::AcceptRole},
        {mrCancel, QMessageBox::Cancel, "Anuluj", QMessageBox::RejectRole},
        {mrAbort, QMessageBox::Abort, "Przerwij", QMessageBox::RejectRole},
        {mrRetry, QMessageBox::Retry, "Ponów", QMessageBox::AcceptRole},
        {mrIgnore, QMessageBox::Ignore, "Ignoruj", QMessageBox::AcceptRole},
        {mrYes, QMessageBox::Yes, "Tak", QMessageBox::YesRole},
        {mrNo, QMessageBox::No, "Nie", QMessageBox::NoRole},
    };
    for (const auto &s : specs)
        if (s.result == result)
            return &s;
    return nullptr;
}

} // namespace

TGuiPrompt::TGuiPrompt(QObject *parent) : QObject(parent) {}

void TGuiPrompt::setParentWindow(QWidget *window)
{
    m_parentWindow = window;
}

int TGuiPrompt::show(const PromptMessage &message)
{
    if (QThread::currentThread() == thread())
        return showOnGuiThread(message);
    // A worker thread waits for the answer; the box itself lives on the GUI thread.
    int result = mrCancel;
    // BlockingQueuedConnection makes the worker wait until the box has been answered, and the
    // lambda's return value is written into result.
    QMetaObject::invokeMethod(
        this, [this, message]() { return showOnGuiThread(message); }, Qt::BlockingQueuedConnection, &result);
    return result;
}

int TGuiPrompt::showOnGuiThread(const PromptMessage &message)
{
    QMessageBox box(m_parentWindow);
    box.setIcon(IconFor(message.type));
    box.setWindowTitle(message.caption.isEmpty() ? MessageCaption(message.type) : message.caption);
    box.setText(message.text);

    const QList<int> order = ButtonOrder(message.buttons);
    const int defaultResult = DefaultButtonResult(message.buttons, message.defaultButton);
    QHash<QAbstractButton *, int> results;
    for (int code : order) {
        const TButtonSpec *def = SpecFor(code);
        if (!def)
            continue;
        QAbstractButton *button = box.addButton(QString::fromUtf8(def->caption), def->role);
        results.insert(button, code);
        // The button whose code DefaultButtonResult picks becomes the one Enter presses.
        if (code == defaultResult)
            box.setDefaultButton(qobject_cast<QPushButton *>(button));
    }
    // A box whose flags name no known button still gets an OK button, which returns mrOk.
    if (results.isEmpty())
        results.insert(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole), mrOk);

    box.exec();
    // Closing the box by its title bar gives Cancel, or the only button of a plain box.
    QAbstractButton *clicked = box.clickedButton();
    if (clicked && results.contains(clicked))
        return results.value(clicked);
    // A single-button box returns that button's code however it was closed.
    if (results.size() == 1)
        return results.begin().value();
    // E.g. Yes|No closed by the title bar gives mrNo. Yes|No|Cancel gives mrCancel, and a set with
    // neither Cancel nor No also gives mrCancel.
    return message.buttons & mbCancel ? int(mrCancel) : (message.buttons & mbNo ? int(mrNo) : int(mrCancel));
}

} // namespace velmor::gui
