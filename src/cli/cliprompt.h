#pragma once
// The operator prompt of the command line: the stream prompt answering by the --yes/--no
// policy, wrapped so the command can tell whether an error box was shown (the data set
// reports some failures that way and keeps what it has, while a script needs exit code 1).

#include "commands.h"

#include "common/streamprompt.h"

namespace velmor::cli {

TStreamPrompt::Policy PolicyFor(const GlobalOptions &options);

class TErrorWatchPrompt : public IOperatorPrompt
{
public:
    explicit TErrorWatchPrompt(IOperatorPrompt &inner) : m_inner(inner) {}
    int show(const PromptMessage &message) override;
    bool errorShown() const { return m_errorShown; }
    void clearErrorShown() { m_errorShown = false; }

private:
    IOperatorPrompt &m_inner;
    bool m_errorShown = false;
};

// The prompt of a download: as above, and the flows' cancel questions answered "Tak" once
// Ctrl-C was pressed.
class TDownloadPrompt : public TErrorWatchPrompt
{
public:
    using TErrorWatchPrompt::TErrorWatchPrompt;
    int show(const PromptMessage &message) override;
};

} // namespace velmor::cli
