/*
 * Turns the --yes/--no answer into a stream prompt policy and implements the two wrapping prompts.
 * The error watcher records that an error message passed through and forwards every message to the
 * inner prompt. The download prompt, once interrupted, answers the two cancel questions itself.
 */
#include "cliprompt.h"
#include "terminal.h"

namespace velmor::cli {

TStreamPrompt::Policy PolicyFor(const GlobalOptions &options)
{
    if (options.answer > 0)
        return TStreamPrompt::Policy::AlwaysYes;
    if (options.answer < 0)
        return TStreamPrompt::Policy::AlwaysNo;
    return TStreamPrompt::Policy::DefaultButton;
}

int TErrorWatchPrompt::show(const PromptMessage &message)
{
    // An error counts by type or by the caption "Błąd", so errors shown under another type are
    // also caught.
    if (message.type == TMsgDlgType::mtError || message.caption == QStringLiteral("Błąd"))
        m_errorShown = true;
    return m_inner.show(message);
}

int TDownloadPrompt::show(const PromptMessage &message)
{
    static const QString cancelRead = QStringLiteral("Czy przerwac odczyt?");
    static const QString cancelTransfer = QStringLiteral("Czy rzeczywiście chcesz przerwać transmisję?");
    // The questions are matched by exact text, so a change in their wording stops the automatic
    // "yes".
    if (TInterruptGuard::interrupted() && (message.text == cancelRead || message.text == cancelTransfer))
        return mrYes;
    return TErrorWatchPrompt::show(message);
}

} // namespace velmor::cli
