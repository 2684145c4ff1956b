/*
 * Builds the about box, a dialog with four parts stacked vertically: a header label with the
 * program name and version in a larger bold font, a short description, the licence as rich text
 * with a clickable link, and an Ok button that accepts the dialog. headerText returns the header
 * label's text.
 */
#include "aboutform.h"

#include "config/programversion.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmor::gui {

TQorSBAboutForm::TQorSBAboutForm(QWidget *parent) : QDialog(parent)
{
    // The fixed object names of the dialog, the licence label and the button let findChild reach
    // them by name.
    setObjectName(QStringLiteral("QorSBAboutForm"));
    setWindowTitle(QStringLiteral("O programie"));
    setProperty("helpKeyword", QStringLiteral("O programie"));

    auto *layout = new QVBoxLayout(this);
    m_header = new QLabel(QStringLiteral("TALVERO SA Velmor ") + ProgramVersion(), this);
    QFont font = m_header->font();
    // Example: a 9 pt base font becomes 12.6 pt.
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    m_header->setFont(font);
    layout->addWidget(m_header);

    auto *text = new QLabel(QStringLiteral("Przeglądarka wydruków fiskalnych.\n"
                                           "Pobieranie, archiwizacja i weryfikacja danych\n"
                                           "drukarek, kas fiskalnych i taksometrów."),
                            this);
    layout->addWidget(text);

    // The licence as the package states it (LICENSE, /usr/share/doc/velmor/copyright).
    auto *licence = new QLabel(QStringLiteral(
                                   "© 2024–2025 autorzy programu Velmor<br>"
                                   "Program jest wolnym oprogramowaniem: wolno go rozpowszechniać i zmieniać<br>"
                                   "na warunkach Powszechnej Licencji Publicznej GNU (GNU GPL) w wersji 3<br>"
                                   "albo, według uznania, dowolnej późniejszej. Program rozpowszechniany jest<br>"
                                   "bez jakiejkolwiek gwarancji. Tekst licencji: "
                                   "<a href=\"https://www.gnu.org/licenses/gpl-3.0.html\">gnu.org/licenses/gpl-3.0</a>."),
                               this);
    licence->setObjectName(QStringLiteral("LicenseLB"));
    // Rich text is needed for the line breaks and the link anchor to render. With external links
    // on, clicking the link hands it to the desktop's browser instead of emitting a signal.
    licence->setTextFormat(Qt::RichText);
    licence->setOpenExternalLinks(true);
    layout->addWidget(licence);

    auto *buttons = new QDialogButtonBox(this);
    // An accept-role button makes the box emit accepted, which closes the modal dialog with
    // QDialog::Accepted.
    QPushButton *ok = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBT"));
    // As the default button it is triggered by Enter.
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QString TQorSBAboutForm::headerText() const
{
    // m_header is set in the constructor, so it is valid here; the text is the program name
    // followed by ProgramVersion().
    return m_header->text();
}

} // namespace velmor::gui
