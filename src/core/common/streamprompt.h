#pragma once
// The command line's operator prompt: prints caption and text to a stream (stderr) and
// answers questions by a policy set from the command-line flags.

#include "prompt.h"

#include <QMutex>
#include <cstdio>

namespace velmor {

class TStreamPrompt : public IOperatorPrompt
{
public:
    enum class Policy {
        AlwaysYes,    // the accepting button: Yes, OK, Retry or Ignore
        AlwaysNo,     // the refusing button: No, Cancel or Abort
        DefaultButton // the box's default button
    };

    explicit TStreamPrompt(Policy policy = Policy::DefaultButton, std::FILE *out = stderr);

    void setPolicy(Policy policy);
    Policy policy() const;

    int show(const PromptMessage &message) override;

    // The answer a policy gives for a box, without printing anything.
    static int answerFor(const PromptMessage &message, Policy policy);

private:
    mutable QMutex m_mutex;
    Policy m_policy;
    std::FILE *m_out;
};

} // namespace velmor
