// Message helpers go through the operator prompt with the right captions, icons and buttons;
// the stream prompt answers by its policy and prints what it shows.
#include "common/messages.h"
#include "common/streamprompt.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace velmor;

TEST(Messages, CaptionsTypesAndButtons)
{
    // The scripted prompt records each message; with no answer queued, AskYesNo still returns
    // true.
    ScriptedPrompt prompt;
    ShowInfo(prompt, QStringLiteral("info"));
    ShowError(prompt, QStringLiteral("err"));
    MsgError(prompt, QStringLiteral("msg"));
    EXPECT_TRUE(AskYesNo(prompt, QStringLiteral("q?")));
    // The warning box names its second button as default.
    QLXMessageDlg(prompt, QStringLiteral("w"), TMsgDlgType::mtWarning, mbRetry | mbCancel, 2, 17);
    QLXMessageDlg(prompt, QStringLiteral("c"), TMsgDlgType::mtConfirmation, mbOK | mbCancel);

    struct Expected
    {
        QString caption;
        TMsgDlgType type;
        int buttons;
        int defaultButton;
    };
    // ShowError and MsgError share the caption Błąd but differ in icon type: a warning for the
    // first, an error for the second.
    const Expected expected[] = {
        {QStringLiteral("Informacja"), TMsgDlgType::mtInformation, mbOK, 0},
        {QStringLiteral("Błąd"), TMsgDlgType::mtWarning, mbOK, 0},
        {QStringLiteral("Błąd"), TMsgDlgType::mtError, mbOK, 0},
        {QStringLiteral("Pytanie"), TMsgDlgType::mtConfirmation, mbYes | mbNo, 0},
        {QStringLiteral("Uwaga"), TMsgDlgType::mtWarning, mbRetry | mbCancel, 2},
        {QStringLiteral("Potwierdzenie"), TMsgDlgType::mtConfirmation, mbOK | mbCancel, 0},
    };
    const auto shown = prompt.messages();
    // One recorded message per call, in call order.
    ASSERT_EQ(shown.size(), std::size(expected));
    for (qsizetype i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].caption, expected[i].caption) << i;
        EXPECT_EQ(shown[i].type, expected[i].type) << i;
        EXPECT_EQ(shown[i].buttons, expected[i].buttons) << i;
        EXPECT_EQ(shown[i].defaultButton, expected[i].defaultButton) << i;
    }
    EXPECT_EQ(MessageCaption(TMsgDlgType::mtError), QStringLiteral("Błąd"));
}

TEST(Messages, AnswersComeBackAsButtonCodes)
{
    ScriptedPrompt prompt;
    // A queued answer is consumed by the next box shown, so each box gets its own answer.
    prompt.queueAnswer(mrNo);
    EXPECT_FALSE(AskYesNo(prompt, QStringLiteral("q")));
    prompt.queueAnswer(mrIgnore);
    EXPECT_EQ(QLXMessageDlg(prompt, QStringLiteral("x"), TMsgDlgType::mtError, mbAbort | mbRetry | mbIgnore), mrIgnore);
}

TEST(Messages, DefaultButtonOfEachBox)
{
    struct Case
    {
        int buttons;
        int defaultButton;
        int result;
    };
    // The default button index is 1-based among the box's buttons, and 0 means the first. Example:
    // Yes and No with 2 pick No, while an index past the last button falls back to the first.
    const Case cases[] = {
        {mbYes | mbNo, 0, mrYes},
        {mbYes | mbNo, 2, mrNo},
        {mbYes | mbNo, 3, mrYes}, // no third button: the first stays default
        {mbYes | mbNo | mbCancel, 3, mrCancel},
        {mbOK | mbCancel, 2, mrCancel},
        {mbRetry | mbCancel, 1, mrRetry},
        {mbAbort | mbRetry | mbIgnore, 3, mrIgnore},
        {mbAbort | mbRetry | mbIgnore, 2, mrRetry},
        {mbOK, 4, mrOk},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DefaultButtonResult(c.buttons, c.defaultButton), c.result) << c.buttons << "/" << c.defaultButton;
}

TEST(StreamPrompt, PoliciesAndOutput)
{
    using P = TStreamPrompt::Policy;
    struct Case
    {
        int buttons;
        int defaultButton;
        P policy;
        int result;
    };
    // AlwaysYes takes the affirmative button, Retry among Abort, Retry and Ignore; AlwaysNo takes
    // the negative, Cancel beside OK and Abort among the three; DefaultButton follows the box's
    // own default.
    const Case cases[] = {
        {mbYes | mbNo, 2, P::AlwaysYes, mrYes},
        {mbYes | mbNo, 0, P::AlwaysNo, mrNo},
        {mbYes | mbNo, 2, P::DefaultButton, mrNo},
        {mbOK | mbCancel, 0, P::AlwaysNo, mrCancel},
        {mbAbort | mbRetry | mbIgnore, 0, P::AlwaysYes, mrRetry},
        {mbAbort | mbRetry | mbIgnore, 0, P::AlwaysNo, mrAbort},
        {mbOK, 0, P::AlwaysNo, mrOk}, // a plain box is only acknowledged
    };
    for (const Case &c : cases) {
        PromptMessage m;
        m.buttons = c.buttons;
        m.defaultButton = c.defaultButton;
        EXPECT_EQ(TStreamPrompt::answerFor(m, c.policy), c.result) << c.buttons;
    }

    char buffer[512] = {};
    // The buffer was zero-filled and one byte is held back from the stream, so the text stays
    // zero-terminated for the comparison.
    std::FILE *out = fmemopen(buffer, sizeof buffer - 1, "w");
    ASSERT_NE(out, nullptr);
    {
        TStreamPrompt prompt(P::AlwaysNo, out);
        ShowError(prompt, QStringLiteral("Brak połączenia"));
        EXPECT_FALSE(AskYesNo(prompt, QStringLiteral("Kontynuować?")));
    }
    // Closing flushes the stream, so the buffer holds all output before it is read.
    std::fclose(out);
    // Each box prints its caption and text on one line; a question also prints the chosen answer
    // after an arrow.
    EXPECT_EQ(QString::fromLocal8Bit(buffer),
              QStringLiteral("Błąd: Brak połączenia\nPytanie: Kontynuować? -> Nie\n"));
}
