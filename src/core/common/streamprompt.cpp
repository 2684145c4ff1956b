/*
 * Answers operator boxes with no person present. answerFor picks a result from the box's
 * ButtonOrder under the policy, and show prints one line per box and returns that result. The
 * mutex guards the policy and is held through the write, so lines from different threads stay
 * whole.
 */
#include "streamprompt.h"

#include "messages.h"

#include <QByteArray>
#include <QString>
#include <array>

namespace velmor {

namespace {

struct ResultName
{
    int result;
    const char *name;
};

constexpr std::array<ResultName, 7> kResultNames = {{{mrOk, "OK"},
                                                      {mrCancel, "Anuluj"},
                                                      {mrAbort, "Przerwij"},
                                                      {mrRetry, "Ponów"},
                                                      {mrIgnore, "Ignoruj"},
                                                      {mrYes, "Tak"},
                                                      {mrNo, "Nie"}}};

// Codes missing from the table print as their number.
QString resultName(int result)
{
    for (const ResultName &r : kResultNames) {
        if (r.result == result)
            return QString::fromUtf8(r.name);
    }
    return QString::number(result);
}

int firstOf(const QList<int> &order, std::initializer_list<int> wanted)
{
    for (int w : wanted) {
        if (order.contains(w))
            return w;
    }
    // ButtonOrder never returns an empty list, so when no wanted code is present this is the box's
    // first button.
    return order.first();
}

} // namespace

TStreamPrompt::TStreamPrompt(Policy policy, std::FILE *out) : m_policy(policy), m_out(out) {}

void TStreamPrompt::setPolicy(Policy policy)
{
    QMutexLocker lock(&m_mutex);
    m_policy = policy;
}

TStreamPrompt::Policy TStreamPrompt::policy() const
{
    QMutexLocker lock(&m_mutex);
    return m_policy;
}

int TStreamPrompt::answerFor(const PromptMessage &message, Policy policy)
{
    const QList<int> order = ButtonOrder(message.buttons);
    switch (policy) {
    case Policy::AlwaysYes:
        // Example: Abort/Retry/Ignore gives mrRetry, since Retry comes before Ignore in the wanted
        // list. AlwaysNo on an OK-only box still gives mrOk.
        return firstOf(order, {mrYes, mrOk, mrRetry, mrIgnore});
    case Policy::AlwaysNo:
        return firstOf(order, {mrNo, mrCancel, mrAbort});
    case Policy::DefaultButton:
        break;
    }
    return DefaultButtonResult(message.buttons, message.defaultButton);
}

int TStreamPrompt::show(const PromptMessage &message)
{
    QMutexLocker lock(&m_mutex);
    const int answer = answerFor(message, m_policy);
    QString line = message.caption.isEmpty() ? message.text : message.caption + QStringLiteral(": ") + message.text;
    // A one-button box offers no choice, so only caption and text are printed: "Pytanie: text ->
    // Tak" but "Informacja: text".
    if (ButtonOrder(message.buttons).size() > 1)
        line += QStringLiteral(" -> ") + resultName(answer);
    line += QLatin1Char('\n');
    // A null stream prints nothing, but the answer is still returned.
    if (m_out) {
        const QByteArray bytes = line.toLocal8Bit();
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), m_out);
        std::fflush(m_out);
    }
    return answer;
}

} // namespace velmor
