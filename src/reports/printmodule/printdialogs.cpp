// The print module: everything that needs Qt Print Support, so that only a print loads it.
#include "printmodule.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

// Exported without C++ name mangling, since the loader finds it by the name in kPrintFunctionName.
extern "C" Q_DECL_EXPORT bool sorviPrint(const PrintJob& job, const PrintPages& paint, QWidget* parent,
                                         QString* outputFile)
{
    QPrinter printer(QPrinter::HighResolution);
    if (job.pageLayout.isValid())
        printer.setPageLayout(job.pageLayout);
    else
        printer.setPageOrientation(job.orientation);
    printer.setFullPage(job.fullPage);
    printer.setDocName(job.documentName);
    // Preselects the full range; setMinMax below sets the limits the user can choose within.
    if (job.pageCount > 0)
        printer.setFromTo(1, job.pageCount);
    QPrintDialog dialog(&printer, parent);
    if (job.pageCount > 0)
        dialog.setMinMax(1, job.pageCount);
    // Cancelled: nothing is painted and outputFile stays untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Any choice other than a page range passes 0 and 0, which stands for every page.
    const bool range = printer.printRange() == QPrinter::PageRange;
    paint(printer, range ? printer.fromPage() : 0, range ? printer.toPage() : 0);
    if (outputFile)
        *outputFile = printer.outputFileName();
    return true;
}

extern "C" Q_DECL_EXPORT bool sorviPageSetup(QPageLayout& layout, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layout);
    QPageSetupDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Written back only on acceptance, so cancelling leaves the caller's layout as it was.
    layout = printer.pageLayout();
    return true;
}
