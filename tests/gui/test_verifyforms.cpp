// The check windows: what the operator sees, what a check is built from, and ".rcp"/".drp"
// files read back as written.
#include "gui_env.h"

#include "receiptform.h"
#include "reportform.h"
#include "verificationtypeform.h"
#include "verifyfileform.h"

#include "common/prompt.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimeEdit>

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::gui;

namespace {

// Builds one filled receipt check with two goods rows, each a name and a letter; the tests below
// load it into a window and compare what the window gives back against it.
TReceiptCheckInput groceries()
{
    TReceiptCheckInput in;
    in.date = QDate(2014, 3, 5);
    in.time = QTime(14, 7);
    in.rows = {{QStringLiteral("chleb"), QStringLiteral("A")}, {QStringLiteral("mleko"), QStringLiteral("B")}};
    in.vat = QStringLiteral("1.20");
    in.total = QStringLiteral("10.00");
    in.uniqueNo = QStringLiteral("ABC12345678");
    in.controlNo = QStringLiteral("924E524BCACDE247");
    return in;
}

} // namespace

TEST(VerifyForms, SmallDialogsCaptionsAndResults)
{
    TQorSBVerificationTypeForm type;
    EXPECT_EQ(type.windowTitle(), QStringLiteral("Weryfikacja"));
    // A fresh dialog answers 0, and checking VerifyFile switches the answer to 1; these are the
    // two values a caller reads from it.
    EXPECT_EQ(type.GetVerificationType(), 0);
    type.VerifyFile->setChecked(true);
    EXPECT_EQ(type.GetVerificationType(), 1);

    TQorSBVerifyFileForm file;
    EXPECT_EQ(file.StateLB->text(), QStringLiteral("Trwa weryfikacja"));
    // OK stays disabled while the check runs; only a shown verdict enables it, which the last
    // assertion of this test confirms after cvConfirmed.
    EXPECT_FALSE(file.OKBT->isEnabled());
    file.ShowResult(TCheckVerdict::cvNotVerified);
    EXPECT_EQ(file.StateLB->text(), QStringLiteral("(niezweryfikowany)"));
    file.ShowResult(TCheckVerdict::cvConfirmed);
    EXPECT_EQ(file.StateLB->text(), QStringLiteral("Weryfikacja pozytywna!"));
    EXPECT_TRUE(file.OKBT->isEnabled());
}

TEST(VerifyForms, ReceiptWindowGridAndTextModes)
{
    ScriptedPrompt prompt;
    // The prompt records each message box the window would show, so the test reads captions and
    // texts instead of blocking on a modal dialog.
    TQorSBReceiptForm form({nullptr, &prompt});
    EXPECT_EQ(form.VerificationLabel->text(), QStringLiteral("(niezweryfikowany)"));
    form.Load(groceries());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Weryfikacja paragonu"));
    EXPECT_FALSE(form.Panel1->isHidden());
    EXPECT_TRUE(form.PrintoutsEdit->isHidden());
    const TFormatSettings fs = TFormatSettings::polish();
    // The round trip through Load and Input is judged by the built check text, so only fields that
    // enter the check have to survive it.
    EXPECT_EQ(BuildReceiptCheck(form.Input(), fs).text, BuildReceiptCheck(groceries(), fs).text);

    // Index 1 of the type box gives docType 2, not 1, and relabels the third grid column; a change
    // to either list must keep both in step.
    form.DocTypeCB->setCurrentIndex(1);
    EXPECT_EQ(form.ItemsGrid->horizontalHeaderItem(2)->text(), QStringLiteral("Wartość stawki VAT"));
    EXPECT_EQ(form.Input().docType, 2);

    TReceiptCheckInput text = groceries();
    text.textMode = true;
    text.text = QStringLiteral("PARAGON FISKALNY");
    // In text mode the grid panel hides and the type box shows "Paragon". The check is built from
    // the text: "PARAGON FISKALNY" loses its space, and "ABC12345678" follows as "ABC 12345678".
    form.Load(text);
    EXPECT_TRUE(form.Panel1->isHidden());
    EXPECT_EQ(form.DocTypeCB->currentText(), QStringLiteral("Paragon"));
    EXPECT_EQ(BuildReceiptCheck(form.Input(), fs).text, QByteArray("PARAGONFISKALNYABC 12345678"));

    // Wrong input: a box captioned "Błędne dane", nothing sent (there is no printer here).
    form.Load(groceries());
    form.VATEdit->setText(QStringLiteral("x"));
    // The click validates before anything is sent; the label staying unverified shows that no
    // check was run.
    form.SpeedButton2->click();
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages().first().caption, QStringLiteral("Błędne dane"));
    EXPECT_EQ(prompt.messages().first().text, QStringLiteral("Błędna wartość \"Razem VAT\""));
    EXPECT_EQ(form.VerificationLabel->text(), QStringLiteral("(niezweryfikowany)"));
}

TEST(VerifyForms, CheckFilesReadBackAsWritten)
{
    QTemporaryDir tmp;
    ScriptedPrompt prompt;
    TQorSBReceiptForm receipt({nullptr, &prompt});
    receipt.Load(groceries());
    const QString rcp = tmp.filePath(QStringLiteral("a.rcp"));
    // The saved file is read into a second, fresh form, so nothing left over from the first form
    // can make the comparison pass.
    receipt.SaveToFile(rcp);
    TQorSBReceiptForm receipt2({nullptr, &prompt});
    ASSERT_TRUE(receipt2.LoadFromFile(rcp));
    const TReceiptCheckInput a = receipt.Input(), b = receipt2.Input();
    EXPECT_EQ(b.rows, a.rows);
    EXPECT_EQ(b.date, a.date);
    EXPECT_EQ(b.time, a.time);
    EXPECT_EQ(b.total, a.total);
    EXPECT_EQ(b.controlNo, a.controlNo);

    TQorSBReportForm report({nullptr, &prompt});
    TReportCheckInput in;
    in.date = QDate(2020, 1, 31);
    in.time = QTime(21, 5);
    in.printoutNo = QStringLiteral("12");
    in.reportNo = QStringLiteral("7");
    // Only the first sale slot is filled; the others keep their defaults on both sides of the
    // comparison.
    in.sale[0] = QStringLiteral("100.00");
    in.total = QStringLiteral("100.00");
    in.receiptCount = QStringLiteral("3");
    in.invoiceCount = QStringLiteral("0");
    in.totalFromBegin = QStringLiteral("900.00");
    in.uniqueNo = QStringLiteral("ABC12345678");
    in.controlNo = QStringLiteral("K");
    report.Load(in);
    const QString drp = tmp.filePath(QStringLiteral("a.drp"));
    report.SaveToFile(drp);
    TQorSBReportForm report2({nullptr, &prompt});
    ASSERT_TRUE(report2.LoadFromFile(drp));
    const TFormatSettings fs = TFormatSettings::polish();
    // The reloaded report must build the same check bytes as the input it was saved from.
    EXPECT_EQ(BuildReportCheck(report2.Input(), fs).text, BuildReportCheck(in, fs).text);

    // Both loads return false. The report window answers a missing file with the format message
    // and the receipt window with the open message, in that order.
    EXPECT_FALSE(report2.LoadFromFile(tmp.filePath(QStringLiteral("missing.drp"))));
    EXPECT_FALSE(receipt2.LoadFromFile(tmp.filePath(QStringLiteral("missing.rcp"))));
    EXPECT_EQ(prompt.texts(), (QStringList{QStringLiteral("Błędny format pliku"), QStringLiteral("Nie można otworzyć pliku")}));
}
