/*
 * Builds the daily-report check window. It holds the unique and control numbers, a check button
 * with its verdict label, and either a free text of printouts or a grid of report fields;
 * setTextMode shows only one of the two. Input gathers the fields into a TReportCheckInput, and
 * Load fills them back from one. SpeedButton2Click hands the input to BuildReportCheck and
 * StartTextCheck. SaveToFile and LoadFromFile store every line edit under its object name in an
 * XML "Data" document, with the date and time as numbers, so the object names are the file's keys.
 */
#include "reportform.h"

#include "common/messages.h"
#include "config/xml.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

namespace velmor::gui {

namespace {

// The object name is more than a label: SaveToFile and LoadFromFile use it as the edit's key in
// the XML file, so renaming an edit breaks files already saved.
QLineEdit *edit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

} // namespace

TQorSBReportForm::TQorSBReportForm(const TCheckServices &services, QWidget *parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("QorSBReportForm"));
    // The form deletes itself when closed, so a pointer held to it elsewhere is good only while
    // the window is open.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Weryfikacja Raportu Dobowego"));
    auto *l = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    IDNoEdit = edit(this, QStringLiteral("IDNoEdit"));
    ControlNoEdit = edit(this, QStringLiteral("ControlNoEdit"));
    top->addRow(QStringLiteral("Nr unikatowy:"), IDNoEdit);
    top->addRow(QStringLiteral("Nr kontrolny:"), ControlNoEdit);
    l->addLayout(top);
    auto *checkRow = new QHBoxLayout;
    SpeedButton2 = new QPushButton(QStringLiteral("Sprawdź"), this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    VerificationLabel = new QLabel(VerdictText(TCheckVerdict::cvNotVerified), this);
    VerificationLabel->setObjectName(QStringLiteral("VerificationLabel"));
    checkRow->addWidget(SpeedButton2);
    checkRow->addWidget(VerificationLabel, 1);
    l->addLayout(checkRow);
    PrintoutsEdit = new QPlainTextEdit(this);
    PrintoutsEdit->setObjectName(QStringLiteral("PrintoutsEdit"));
    PrintoutsEdit->setFont(QFont(QStringLiteral("Monospace")));
    l->addWidget(PrintoutsEdit, 1);

    // ControlPanel1 holds every grid-mode field and is hidden as a whole in text mode.
    ControlPanel1 = new QWidget(this);
    ControlPanel1->setObjectName(QStringLiteral("ControlPanel1"));
    auto *g = new QGridLayout(ControlPanel1);
    PrintoutDatePicker = new QDateEdit(QDate::currentDate(), ControlPanel1);
    PrintoutDatePicker->setObjectName(QStringLiteral("PrintoutDatePicker"));
    PrintoutTimePicker = new QTimeEdit(QTime::currentTime(), ControlPanel1);
    PrintoutTimePicker->setObjectName(QStringLiteral("PrintoutTimePicker"));
    PrintoutTimePicker->setDisplayFormat(QStringLiteral("HH:mm"));
    PrintoutNoEdit = edit(ControlPanel1, QStringLiteral("PrintoutNoEdit"));
    ReportNoEdit = edit(ControlPanel1, QStringLiteral("ReportNoEdit"));
    // The date and time take row 0, columns 1 and 2, leaving column 0 empty; each addWidget with
    // row++ ends its row.
    int row = 0;
    g->addWidget(PrintoutDatePicker, row, 1);
    g->addWidget(PrintoutTimePicker, row++, 2);
    g->addWidget(new QLabel(QStringLiteral("Nr wydruku:"), ControlPanel1), row, 0);
    g->addWidget(PrintoutNoEdit, row++, 1);
    g->addWidget(new QLabel(QStringLiteral("Nr Raportu:"), ControlPanel1), row, 0);
    g->addWidget(ReportNoEdit, row++, 1);
    // These two headers sit over columns 3 and 4 on a row of their own, just above the seven sale
    // rows.
    g->addWidget(new QLabel(QStringLiteral("Paragony totalizery"), ControlPanel1), row, 3);
    g->addWidget(new QLabel(QStringLiteral("Faktury totalizery"), ControlPanel1), row++, 4);
    // Rows for letters A to G, with k = 0 giving 'A' and the names "SaleAEdit", "SaleFAEdit",
    // "SaleTotAEdit" and "SaleTotFAEdit". The rows run from 4 to 10, after the date, printout
    // number, report number and header rows.
    for (int k = 0; k < 7; ++k, ++row) {
        const QChar letter(QLatin1Char(char('A' + k)));
        g->addWidget(new QLabel(QStringLiteral("Sprzedaż %1:").arg(letter), ControlPanel1), row, 0);
        SaleEdit[k] = edit(ControlPanel1, QStringLiteral("Sale%1Edit").arg(letter));
        SaleFEdit[k] = edit(ControlPanel1, QStringLiteral("SaleF%1Edit").arg(letter));
        SaleTotEdit[k] = edit(ControlPanel1, QStringLiteral("SaleTot%1Edit").arg(letter));
        SaleTotFEdit[k] = edit(ControlPanel1, QStringLiteral("SaleTotF%1Edit").arg(letter));
        g->addWidget(SaleEdit[k], row, 1);
        g->addWidget(SaleFEdit[k], row, 2);
        g->addWidget(SaleTotEdit[k], row, 3);
        g->addWidget(SaleTotFEdit[k], row, 4);
    }
    // Each pair holds a label and the member to fill, so the loop below can set TotalEdit and the
    // three counters; with the rows above, they land on rows 11 to 14.
    const std::pair<const char *, QLineEdit **> tail[] = {{"Należność:", &TotalEdit},
                                                         {"Ilość paragonów:", &RCPCountEdit},
                                                         {"Ilość faktur:", &InvoiceCountEd},
                                                         {"Należność narast.:", &TotalFromBeginEd}};
    // This list must stay in the same order as tail, because index i joins each member to its
    // object name, which is also its key in saved files.
    const char *const names[] = {"TotalEdit", "RCPCountEdit", "InvoiceCountEd", "TotalFromBeginEd"};
    for (int i = 0; i < 4; ++i, ++row) {
        // The labels carry Polish letters, so they are read as UTF-8.
        g->addWidget(new QLabel(QString::fromUtf8(tail[i].first), ControlPanel1), row, 0);
        *tail[i].second = edit(ControlPanel1, QLatin1String(names[i]));
        g->addWidget(*tail[i].second, row, 1);
    }
    // The stretch of 3 here against 1 for PrintoutsEdit matters little, since only one of the two
    // is visible at a time.
    l->addWidget(ControlPanel1, 3);
    connect(SpeedButton2, &QPushButton::clicked, this, &TQorSBReportForm::SpeedButton2Click);
    setTextMode(false);
}

// m_textMode is what Input reports, so the flag and the visible widget are always switched
// together here.
void TQorSBReportForm::setTextMode(bool on)
{
    m_textMode = on;
    PrintoutsEdit->setVisible(on);
    ControlPanel1->setVisible(!on);
}

QList<QLineEdit *> TQorSBReportForm::edits() const
{
    QList<QLineEdit *> out;
    // findChildren searches all descendants, so the edits inside ControlPanel1 are included. These
    // include the SaleTot and SaleTotF columns, which Load and Input never touch and which reach
    // only the saved files.
    for (QLineEdit *e : findChildren<QLineEdit *>())
        if (!e->objectName().startsWith(QLatin1String("qt_"))) // the pickers' own edits
            out << e;
    return out;
}

void TQorSBReportForm::Load(const TReportCheckInput &in)
{
    // The mode is set first, but both the text and the grid fields are filled whatever the mode.
    setTextMode(in.textMode);
    PrintoutsEdit->setPlainText(in.text);
    PrintoutDatePicker->setDate(in.date);
    PrintoutTimePicker->setTime(in.time);
    PrintoutNoEdit->setText(in.printoutNo);
    ReportNoEdit->setText(in.reportNo);
    // Only the first seven entries of sale and invoiceSale are read, one for each letter from A to
    // G.
    for (std::size_t k = 0; k < 7; ++k) {
        SaleEdit[k]->setText(in.sale[k]);
        SaleFEdit[k]->setText(in.invoiceSale[k]);
    }
    TotalEdit->setText(in.total);
    RCPCountEdit->setText(in.receiptCount);
    InvoiceCountEd->setText(in.invoiceCount);
    TotalFromBeginEd->setText(in.totalFromBegin);
    IDNoEdit->setText(in.uniqueNo);
    ControlNoEdit->setText(in.controlNo);
    // The verdict goes back to not verified, so a verdict from earlier data never stands beside
    // new data.
    ShowVerdict(VerificationLabel, TCheckVerdict::cvNotVerified);
}

TReportCheckInput TQorSBReportForm::Input() const
{
    TReportCheckInput in;
    // Both the text and the grid fields are read in either mode; the flag records which of the two
    // was on screen.
    in.textMode = m_textMode;
    in.text = PrintoutsEdit->toPlainText();
    in.date = PrintoutDatePicker->date();
    in.time = PrintoutTimePicker->time();
    in.printoutNo = PrintoutNoEdit->text();
    in.reportNo = ReportNoEdit->text();
    for (std::size_t k = 0; k < 7; ++k) {
        in.sale[k] = SaleEdit[k]->text();
        in.invoiceSale[k] = SaleFEdit[k]->text();
    }
    in.total = TotalEdit->text();
    in.receiptCount = RCPCountEdit->text();
    in.invoiceCount = InvoiceCountEd->text();
    in.totalFromBegin = TotalFromBeginEd->text();
    in.uniqueNo = IDNoEdit->text();
    in.controlNo = ControlNoEdit->text();
    return in;
}

void TQorSBReportForm::SpeedButton2Click()
{
    try {
        // The date and time picker values, and the check, are built from the fields as they stand
        // at the click. The system format settings are passed along for reading the typed values.
        StartTextCheck(this, VerificationLabel, SpeedButton2, m_services,
                       BuildReportCheck(Input(), TFormatSettings::system()));
    } catch (const ECheckInput &e) {
        // When BuildReportCheck rejects the input, no check is started and the operator sees the
        // exception's message.
        ShowBadInput(*m_services.prompt, e.message());
    }
}

void TQorSBReportForm::SaveToFile(const QString &fileName)
{
    TXML xml(QStringLiteral("Data"));
    // The keys are the edits' object names, so a file saved here can be read back only by a form
    // whose edits have the same names.
    for (const QLineEdit *e : edits())
        xml.Put(e->objectName(), e->text());
    // The date is stored as the number TDateTime gives for it, and the time as the number
    // DayFraction gives, and LoadFromFile reads both back as doubles.
    xml.Put(QStringLiteral("PrintoutDatePicker"), TDateTime::fromDate(PrintoutDatePicker->date()).value());
    xml.Put(QStringLiteral("PrintoutTimePicker"),
            DayFraction(PrintoutTimePicker->time()));
    // A failed write is only reported; the caller gets no result to test.
    if (!xml.SaveToFile(fileName))
        MsgError(*m_services.prompt, QStringLiteral("Nie można zapisać pliku ") + fileName);
}

bool TQorSBReportForm::LoadFromFile(const QString &fileName)
{
    TXML xml(QStringLiteral("Data"));
    bool ok = xml.LoadFromFile(fileName);
    double date = 0, time = 0;
    if (ok) {
        // A key missing from the file empties its edit. These edits are overwritten before the
        // date and time are checked, so they change even when the load then fails.
        for (QLineEdit *e : edits())
            e->setText(xml.Get(e->objectName(), QString()).toString());
        const QDateTime now = QDateTime::currentDateTime();
        bool okDate = true, okTime = true;
        // The current date and time are the defaults when a key is missing. Both values must read
        // as numbers, or the file counts as badly formed.
        date = xml.Get(QStringLiteral("PrintoutDatePicker"), TDateTime::fromDate(now.date()).value()).toDouble(&okDate);
        time = xml.Get(QStringLiteral("PrintoutTimePicker"), DayFraction(now.time()))
                   .toDouble(&okTime);
        ok = okDate && okTime;
    }
    if (!ok) {
        MsgError(*m_services.prompt, QStringLiteral("Błędny format pliku"));
        return false;
    }
    // A file always opens in grid mode, and PrintoutsEdit keeps whatever text it had.
    setTextMode(false);
    // TDateTime turns the stored number back into a date, the reverse of SaveToFile's conversion.
    PrintoutDatePicker->setDate(TDateTime(date).date());
    PrintoutTimePicker->setTime(TimeOfDayFraction(time));
    return true;
}

} // namespace velmor::gui
