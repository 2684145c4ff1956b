#include "cliprompt.h"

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
    if (message.type == TMsgDlgType::mtError || message.caption == QStringLiteral("Błąd"))
        m_errorShown = true;
    return m_inner.show(message);
}

} // namespace velmor::cli
