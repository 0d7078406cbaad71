#pragma once

#include <QPageLayout>
#include <QString>
#include <functional>

class QPagedPaintDevice;
class QWidget;

// The system's printers and their dialogs. They live in a module of their own (it links
// Qt Print Support and, through it, the printing system), loaded on the first call here,
// so starting the program loads none of it. Every function throws SorviError 20600 when
// the module cannot be loaded; nothing is printed then.

// What the print dialog starts from.
struct PrintJob {
    QString documentName;
    QPageLayout pageLayout;   // invalid: the printer's own paper, in orientation
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    bool fullPage = false;    // what is painted brings its own margins
    int pageCount = 0;        // > 0: the dialog offers the pages 1..pageCount to choose from
};

// Paints pages fromPage..toPage (from 1; 0 and 0: every page) on the chosen printer.
using PrintPages = std::function<void(QPagedPaintDevice& printer, int fromPage, int toPage)>;

// Shows the print dialog for job; once it is accepted, paints by paint. False: cancelled.
// What paint throws goes to the caller. outputFile, when given, gets the file the dialog
// printed to, empty when it went to a printer.
bool printWithDialog(const PrintJob& job, const PrintPages& paint, QWidget* parent, QString* outputFile = nullptr);

// The page setup dialog on layout; true, with the choice in layout, when accepted.
bool pageSetupWithDialog(QPageLayout& layout, QWidget* parent);

// Loads the module as the first print would (nothing else); returns its file, for the
// start-up check.
QString loadPrintModule();
