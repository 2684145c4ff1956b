/*
 * Turns the drivers' box calls into PromptMessage values for an IOperatorPrompt and works out
 * which result code each button of a set carries. ButtonOrder tries the standard boxes first and
 * falls back to kFlagOrder. DefaultButtonResult picks from that order, and the stream prompt uses
 * both to answer with no operator present.
 */
#include "messages.h"

#include <array>

namespace velmor {

namespace {

// Pairs a button flag with the result code its button returns.
struct ButtonFlag
{
    int flag;
    int result;
};

// Flag order for sets that are not one of the standard boxes.
constexpr std::array<ButtonFlag, 7> kFlagOrder = {{{mbYes, mrYes},
                                                    {mbNo, mrNo},
                                                    {mbOK, mrOk},
                                                    {mbCancel, mrCancel},
                                                    {mbAbort, mrAbort},
                                                    {mbRetry, mrRetry},
                                                    {mbIgnore, mrIgnore}}};

// A known button set with its result codes in on-screen order. A set matches only when it is
// exactly equal, so any extra flag falls back to flag order.
struct StandardBox
{
    TMsgDlgButtons set;
    QList<int> order;
};

const QList<StandardBox> &standardBoxes()
{
    static const QList<StandardBox> boxes = {
        {mbYes | mbNo, {mrYes, mrNo}},
        {mbOK, {mrOk}},
        {mbYes | mbNo | mbCancel, {mrYes, mrNo, mrCancel}},
        {mbOK | mbCancel, {mrOk, mrCancel}},
        {mbRetry | mbCancel, {mrRetry, mrCancel}},
        {mbAbort | mbRetry | mbIgnore, {mrAbort, mrRetry, mrIgnore}},
    };
    return boxes;
}

} // namespace

QString MessageCaption(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning:
        return QStringLiteral("Uwaga");
    case TMsgDlgType::mtError:
        return QStringLiteral("Błąd");
    case TMsgDlgType::mtInformation:
        return QStringLiteral("Informacja");
    case TMsgDlgType::mtConfirmation:
        return QStringLiteral("Potwierdzenie");
    // A custom box gets an empty caption, so the stream prompt prints its text alone.
    case TMsgDlgType::mtCustom:
        break;
    }
    return QString();
}

QList<int> ButtonOrder(TMsgDlgButtons buttons)
{
    for (const StandardBox &box : standardBoxes()) {
        if (box.set == buttons)
            return box.order;
    }
    QList<int> order;
    // Example: mbOK | mbNo is no standard box, so the flags give {mrNo, mrOk}. No comes first
    // because kFlagOrder lists it before OK.
    for (const ButtonFlag &b : kFlagOrder) {
        if (buttons & b.flag)
            order.append(b.result);
    }
    // An empty set still gets one button, so callers can always take first().
    if (order.isEmpty())
        order.append(mrOk);
    return order;
}

int DefaultButtonResult(TMsgDlgButtons buttons, int defaultButton)
{
    const QList<int> order = ButtonOrder(buttons);
    // Example: Yes/No/Cancel with default 3 gives mrCancel. A default of 2 on an OK-only box
    // exceeds the order's size and gives mrOk, as do 0 and 1.
    if (defaultButton >= 2 && defaultButton <= 4 && defaultButton <= order.size())
        return order.at(defaultButton - 1);
    return order.first();
}

int QLXMessageDlg(IOperatorPrompt &prompt, const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                  int defaultButton, int helpContext)
{
    Q_UNUSED(helpContext);
    PromptMessage m;
    m.text = text;
    m.caption = MessageCaption(type);
    m.type = type;
    m.buttons = buttons;
    m.defaultButton = defaultButton;
    return prompt.show(m);
}

void MsgError(IOperatorPrompt &prompt, const QString &text)
{
    QLXMessageDlg(prompt, text, TMsgDlgType::mtError, mbOK);
}

void ShowInfo(IOperatorPrompt &prompt, const QString &text)
{
    QLXMessageDlg(prompt, text, TMsgDlgType::mtInformation, mbOK);
}

void ShowError(IOperatorPrompt &prompt, const QString &text)
{
    // Titled "Błąd" but with the exclamation icon, i.e. the warning type.
    PromptMessage m;
    m.text = text;
    m.caption = QStringLiteral("Błąd");
    m.type = TMsgDlgType::mtWarning;
    m.buttons = mbOK;
    prompt.show(m);
}

int AskQuestion(IOperatorPrompt &prompt, const QString &text, TMsgDlgButtons buttons, int defaultButton)
{
    PromptMessage m;
    m.text = text;
    m.caption = QStringLiteral("Pytanie");
    m.type = TMsgDlgType::mtConfirmation;
    m.buttons = buttons;
    m.defaultButton = defaultButton;
    return prompt.show(m);
}

bool AskYesNo(IOperatorPrompt &prompt, const QString &text, bool defaultNo)
{
    // Default 2 is the second button of the Yes/No order, i.e. No; 0 leaves Yes as the default.
    return AskQuestion(prompt, text, mbYes | mbNo, defaultNo ? 2 : 0) == mrYes;
}

} // namespace velmor
