#pragma once
// Every question or message shown to the operator during an operation goes through this
// interface: the GUI shows message boxes on its thread, the CLI answers from its flags,
// tests script the answers. Implementations must accept calls from worker threads.

#include <QList>
#include <QMutex>
#include <QString>

namespace velmor {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Button set flags and the pressed button's standard codes.
enum TMsgDlgBtn : int {
    mbYes = 1 << 0,
    mbNo = 1 << 1,
    mbOK = 1 << 2,
    mbCancel = 1 << 3,
    mbAbort = 1 << 4,
    mbRetry = 1 << 5,
    mbIgnore = 1 << 6,
};
using TMsgDlgButtons = int;

enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

struct PromptMessage
{
    QString text;
    QString caption;
    TMsgDlgType type = TMsgDlgType::mtInformation;
    TMsgDlgButtons buttons = mbOK;
    int defaultButton = 0; // 0 = first button, 2..4 = that button
};

class IOperatorPrompt
{
public:
    virtual ~IOperatorPrompt() = default;
    // Shows the message and returns the code of the pressed button (mrOk, mrYes, ...).
    virtual int show(const PromptMessage &message) = 0;
};

// Records every message and answers from a queue; an empty queue gives the default answer.
class ScriptedPrompt : public IOperatorPrompt
{
public:
    int show(const PromptMessage &message) override;
    void queueAnswer(int result);
    void setDefaultAnswer(int result);
    QList<PromptMessage> messages() const;
    QStringList texts() const;
    void clear();

private:
    mutable QMutex m_mutex;
    QList<PromptMessage> m_messages;
    QList<int> m_answers;
    int m_default = -1; // -1: first button of the set
};

// The first button of a set, as a result code (OK for a plain box).
int firstButtonResult(TMsgDlgButtons buttons);

} // namespace velmor
