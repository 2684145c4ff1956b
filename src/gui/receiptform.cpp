/*
 * Verifies a receipt or an invoice that is entered in one of two modes, switched by setTextMode: a
 * plain-text pane, or a panel with print date, time, a 255-row item grid and totals. Load fills
 * the form from a TReceiptCheckInput and Input reads it back, and the check button passes Input()
 * through BuildReceiptCheck to StartTextCheck. ECheckInput errors from building the check are
 * shown as bad input. SaveToFile and LoadFromFile keep the panel fields and the non-empty grid
 * cells in XML, keyed by widget names. FDocType is 1 for a receipt and 2 for an invoice, and is
 * kept in step with the combo.
 */
#include "receiptform.h"

#include "common/messages.h"
#include "config/xml.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace velmor::gui {

namespace {

// Load drops input rows past this count. Input always returns this many pairs, empty ones
// included.
constexpr int GridRows = 255;

// Returns the same pointer, so a widget can be created and named in one expression.
template <typename T>
T *named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// A cell that was never set has no item, and gives an empty string.
QString cellText(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

TQorSBReceiptForm::TQorSBReceiptForm(const TCheckServices &services, QWidget *parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("QorSBReceiptForm"));
    // Closing the window deletes the form.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Weryfikacja Paragonu / Faktury"));
    auto *l = new QVBoxLayout(this);
    HeaderLabel = named(new QLabel(windowTitle(), this), "HeaderLabel");
    l->addWidget(HeaderLabel);

    auto *top = new QFormLayout;
    IDNoEdit = named(new QLineEdit(this), "IDNoEdit");
    ControlNoEdit = named(new QLineEdit(this), "ControlNoEdit");
    DocTypeCB = named(new QComboBox(this), "DocTypeCB");
    DocTypeCB->addItems({QStringLiteral("Paragon"), QStringLiteral("Faktura")});
    top->addRow(QStringLiteral("Numer unikatowy"), IDNoEdit);
    top->addRow(QStringLiteral("Numer kontrolny"), ControlNoEdit);
    top->addRow(QStringLiteral("Typ Dokumentu:"), DocTypeCB);
    l->addLayout(top);
    auto *checkRow = new QHBoxLayout;
    SpeedButton2 = named(new QPushButton(QStringLiteral("Sprawdź"), this), "SpeedButton2");
    VerificationLabel = named(new QLabel(VerdictText(TCheckVerdict::cvNotVerified), this), "VerificationLabel");
    checkRow->addWidget(SpeedButton2);
    checkRow->addWidget(VerificationLabel, 1);
    l->addLayout(checkRow);

    PrintoutsEdit = named(new QPlainTextEdit(this), "PrintoutsEdit");
    PrintoutsEdit->setFont(QFont(QStringLiteral("Monospace")));
    l->addWidget(PrintoutsEdit, 1);

    Panel1 = named(new QWidget(this), "Panel1");
    auto *p = new QFormLayout(Panel1);
    PrintoutDatePicker = named(new QDateEdit(QDate::currentDate(), Panel1), "PrintoutDatePicker");
    PrintoutTimePicker = named(new QTimeEdit(QTime(0, 0), Panel1), "PrintoutTimePicker");
    PrintoutTimePicker->setDisplayFormat(QStringLiteral("HH:mm"));
    ItemsGrid = named(new QTableWidget(GridRows, 3, Panel1), "ItemsGrid");
    ItemsGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Lp."), QStringLiteral("Nazwa Towaru"), QStringLiteral("Symbol stawki VAT")});
    ItemsGrid->verticalHeader()->hide();
    for (int c = 0; c < 3; ++c)
        ItemsGrid->setColumnWidth(c, c == 0 ? 40 : c == 1 ? 320 : 120);
    // Column 0 holds the numbers 1 to 255. These cells are enabled but not editable or selectable,
    // and ClearBTClick leaves them in place.
    for (int r = 0; r < GridRows; ++r) {
        auto *no = new QTableWidgetItem(QString::number(r + 1));
        no->setFlags(Qt::ItemIsEnabled);
        ItemsGrid->setItem(r, 0, no);
    }
    TotalEdit = named(new QLineEdit(Panel1), "TotalEdit");
    VATEdit = named(new QLineEdit(Panel1), "VATEdit");
    ClearBT = named(new QPushButton(QStringLiteral("Wyczyść"), Panel1), "ClearBT");
    p->addRow(QStringLiteral("Data wydruku:"), PrintoutDatePicker);
    p->addRow(QStringLiteral("Czas wydruku:"), PrintoutTimePicker);
    p->addRow(QStringLiteral("Pozycje paragonu:"), ItemsGrid);
    p->addRow(QStringLiteral("Razem brutto:"), TotalEdit);
    p->addRow(QStringLiteral("Razem VAT:"), VATEdit);
    p->addRow(QString(), ClearBT);
    l->addWidget(Panel1, 3);

    connect(DocTypeCB, &QComboBox::currentIndexChanged, this, &TQorSBReceiptForm::DocTypeCBChange);
    connect(ClearBT, &QPushButton::clicked, this, &TQorSBReceiptForm::ClearBTClick);
    connect(SpeedButton2, &QPushButton::clicked, this, &TQorSBReceiptForm::SpeedButton2Click);
    setTextMode(false);
}

void TQorSBReceiptForm::setTextMode(bool on)
{
    m_textMode = on;
    PrintoutsEdit->setVisible(on);
    Panel1->setVisible(!on);
}

void TQorSBReceiptForm::Load(const TReceiptCheckInput &in)
{
    // The combo is set and DocTypeCBChange is called directly. If the index is already the same,
    // currentIndexChanged does not fire and the grid header would not update.
    FDocType = in.isReceipt() ? 1 : 2;
    DocTypeCB->setCurrentIndex(FDocType == 1 ? 0 : 1);
    DocTypeCBChange();
    setTextMode(in.textMode);
    if (in.textMode) {
        PrintoutsEdit->setPlainText(in.text);
    } else {
        // The grid is cleared before filling, so rows from an earlier load do not remain.
        ClearBTClick();
        for (int r = 0; r < in.rows.size() && r < GridRows; ++r) {
            ItemsGrid->setItem(r, 1, new QTableWidgetItem(in.rows[r].first));
            ItemsGrid->setItem(r, 2, new QTableWidgetItem(in.rows[r].second));
        }
        const QString caption =
            FDocType == 1 ? QStringLiteral("Weryfikacja paragonu") : QStringLiteral("Weryfikacja faktury");
        setWindowTitle(caption);
        HeaderLabel->setText(caption);
        PrintoutDatePicker->setDate(in.date);
        PrintoutTimePicker->setTime(in.time);
        TotalEdit->setText(in.total);
        VATEdit->setText(in.vat);
    }
    IDNoEdit->setText(in.uniqueNo);
    ControlNoEdit->setText(in.controlNo);
    ShowVerdict(VerificationLabel, TCheckVerdict::cvNotVerified);
}

// The fields of both modes are read whatever the mode; `textMode` tells the check which ones
// count.
TReceiptCheckInput TQorSBReceiptForm::Input() const
{
    TReceiptCheckInput in;
    in.textMode = m_textMode;
    in.text = PrintoutsEdit->toPlainText();
    in.date = PrintoutDatePicker->date();
    in.time = PrintoutTimePicker->time();
    for (int r = 0; r < GridRows; ++r)
        in.rows << qMakePair(cellText(ItemsGrid, r, 1), cellText(ItemsGrid, r, 2));
    in.vat = VATEdit->text();
    in.total = TotalEdit->text();
    in.docType = FDocType;
    in.uniqueNo = IDNoEdit->text();
    in.controlNo = ControlNoEdit->text();
    return in;
}

void TQorSBReceiptForm::DocTypeCBChange()
{
    // Index 1 gives 2 (invoice); any other index, -1 included, gives 1.
    FDocType = DocTypeCB->currentIndex() == 1 ? 2 : 1;
    ItemsGrid->setHorizontalHeaderItem(
        2, new QTableWidgetItem(FDocType == 1 ? QStringLiteral("Symbol stawki VAT") : QStringLiteral("Wartość stawki VAT")));
}

void TQorSBReceiptForm::ClearBTClick()
{
    // takeItem gives up the grid's ownership, so delete frees the item. Only columns 1 and 2 are
    // cleared.
    for (int r = 0; r < GridRows; ++r)
        for (int c = 1; c < 3; ++c)
            delete ItemsGrid->takeItem(r, c);
}

void TQorSBReceiptForm::SpeedButton2Click()
{
    try {
        StartTextCheck(this, VerificationLabel, SpeedButton2, m_services,
                       BuildReceiptCheck(Input(), TFormatSettings::system()));
    } catch (const ECheckInput &e) {
        ShowBadInput(*m_services.prompt, e.message());
    }
}

// The date is stored as a TDateTime value and the time as a fraction of a day. Cells are keyed by
// column and 1-based row: row 0, column 2 becomes "cell.2.1". The document type and the text pane
// are not written.
void TQorSBReceiptForm::SaveToFile(const QString &fileName)
{
    TXML xml(QStringLiteral("Receipt"));
    xml.Put(QStringLiteral("IDNoEdit"), IDNoEdit->text());
    xml.Put(QStringLiteral("PrintoutDatePicker"), TDateTime::fromDate(PrintoutDatePicker->date()).value());
    xml.Put(QStringLiteral("PrintoutTimePicker"),
            DayFraction(PrintoutTimePicker->time()));
    xml.Put(QStringLiteral("TotalEdit"), TotalEdit->text());
    xml.Put(QStringLiteral("VATEdit"), VATEdit->text());
    xml.Put(QStringLiteral("ControlNoEdit"), ControlNoEdit->text());
    for (int c = 1; c < 3; ++c)
        for (int r = 0; r < GridRows; ++r)
            if (!cellText(ItemsGrid, r, c).isEmpty())
                xml.Put(QStringLiteral("cell.%1.%2").arg(c).arg(r + 1), cellText(ItemsGrid, r, c));
    if (!xml.SaveToFile(fileName))
        MsgError(*m_services.prompt, QStringLiteral("Nie można zapisać pliku ") + fileName);
}

// Missing keys give an empty string or 0.0. The form switches to panel mode, and the grid is
// cleared first so that cells absent from the file end up empty.
bool TQorSBReceiptForm::LoadFromFile(const QString &fileName)
{
    TXML xml(QStringLiteral("Receipt"));
    if (!xml.LoadFromFile(fileName)) {
        MsgError(*m_services.prompt, QStringLiteral("Nie można otworzyć pliku"));
        return false;
    }
    const auto text = [&xml](const QString &name) { return xml.Get(name, QString()).toString(); };
    setTextMode(false);
    IDNoEdit->setText(text(QStringLiteral("IDNoEdit")));
    PrintoutDatePicker->setDate(TDateTime(xml.Get(QStringLiteral("PrintoutDatePicker"), 0.0).toDouble()).date());
    const double time = xml.Get(QStringLiteral("PrintoutTimePicker"), 0.0).toDouble();
    PrintoutTimePicker->setTime(TimeOfDayFraction(time));
    TotalEdit->setText(text(QStringLiteral("TotalEdit")));
    VATEdit->setText(text(QStringLiteral("VATEdit")));
    ControlNoEdit->setText(text(QStringLiteral("ControlNoEdit")));
    ClearBTClick();
    for (int c = 1; c < 3; ++c)
        for (int r = 0; r < GridRows; ++r) {
            const QString v = text(QStringLiteral("cell.%1.%2").arg(c).arg(r + 1));
            if (!v.isEmpty())
                ItemsGrid->setItem(r, c, new QTableWidgetItem(v));
        }
    return true;
}

} // namespace velmor::gui
