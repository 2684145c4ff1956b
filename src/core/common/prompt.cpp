/*
 * Gives the fallback answer for a button set and the scripted prompt, which records each box under
 * its mutex and answers first from a FIFO queue, then from the set default, then from
 * firstButtonResult.
 */
#include "prompt.h"

#include <QStringList>

namespace velmor {

// Priority Yes, OK, Abort, Retry, No, Cancel, Ignore: Retry | Cancel gives mrRetry, and an empty
// set gives mrOk.
int firstButtonResult(TMsgDlgButtons buttons)
{
    if (buttons & mbYes)
        return mrYes;
    if (buttons & mbOK)
        return mrOk;
    if (buttons & mbAbort)
        return mrAbort;
    if (buttons & mbRetry)
        return mrRetry;
    if (buttons & mbNo)
        return mrNo;
    if (buttons & mbCancel)
        return mrCancel;
    if (buttons & mbIgnore)
        return mrIgnore;
    return mrOk;
}

int ScriptedPrompt::show(const PromptMessage &message)
{
    QMutexLocker lock(&m_mutex);
    // The message is recorded before the answer is chosen, so texts() also lists boxes answered by
    // default.
    m_messages.append(message);
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    return m_default >= 0 ? m_default : firstButtonResult(message.buttons);
}

void ScriptedPrompt::queueAnswer(int result)
{
    QMutexLocker lock(&m_mutex);
    m_answers.append(result);
}

void ScriptedPrompt::setDefaultAnswer(int result)
{
    QMutexLocker lock(&m_mutex);
    m_default = result;
}

QList<PromptMessage> ScriptedPrompt::messages() const
{
    QMutexLocker lock(&m_mutex);
    return m_messages;
}

QStringList ScriptedPrompt::texts() const
{
    QMutexLocker lock(&m_mutex);
    QStringList out;
    for (const auto &m : m_messages)
        out << m.text;
    return out;
}

void ScriptedPrompt::clear()
{
    QMutexLocker lock(&m_mutex);
    m_messages.clear();
    // The default answer set by setDefaultAnswer survives a clear.
    m_answers.clear();
}

} // namespace velmor
