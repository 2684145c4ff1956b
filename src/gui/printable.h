#pragma once
// A child window whose content the main window's "Drukuj" and "Podgląd wydruku" print: the
// document window implements it, the printing side only calls it.

#include <QString>
#include <QStringList>

namespace velmor::gui {

class IPrintableForm
{
public:
    virtual ~IPrintableForm() = default;
    // The lines to print, as shown (not yet cleaned of markers); empty when there is nothing
    // to print (another page is active, or the operator cancelled a question).
    virtual QStringList GetPrintoutLines() = 0;
    // The title the printout carries.
    virtual QString GetReportTitle() const = 0;
};

} // namespace velmor::gui
