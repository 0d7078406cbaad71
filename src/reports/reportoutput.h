#pragma once

#include "reportdata.h"

#include <QPageLayout>
#include <QString>
#include <functional>
#include <memory>

class QPagedPaintDevice;

// Called after each page written with the pages done and the page count; false stops.
using PageProgress = std::function<bool(int done, int pages)>;

// Writes the report as PDF on page (the template's default page when page is invalid);
// returns the page count. The
// pages go to a temporary file that replaces path only when complete, so a failed,
// stopped or killed export leaves an earlier file as it was. Throws SorviError 20600
// when the file cannot be written or progress stopped it.
int writeReportPdf(std::shared_ptr<const ReportData> report, const QString& path, const PageProgress& progress = {},
                   const QPageLayout& page = QPageLayout());

// Whether a CSV file starts with the UTF-8 byte-order mark, by which common spreadsheets
// know the file is UTF-8 ("Québec", not "QuÃ©bec").
enum class CsvBom { Write, Omit };

// Called every few thousand rows and at the end with the rows done and the row count;
// false stops.
using RowProgress = std::function<bool(int done, int rows)>;

// One header line, then one line per row in report order: the group fields (outermost
// first, headed by the group's heading), then the columns. RFC 4180 quoting, UTF-8, CRLF
// line ends, dates as yyyy-MM-dd. The file replaces path only when complete, so a failed
// or stopped export leaves an earlier file as it was. Throws SorviError 20600 when the
// file cannot be written or progress stopped it.
void writeReportCsv(const ReportData& report, const QString& path, CsvBom bom = CsvBom::Write,
                    const RowProgress& progress = {});
QByteArray reportCsv(const ReportData& report, CsvBom bom = CsvBom::Write);

// Paints pages from..to (1-based, inclusive; 0 and 0 for all) on a paged device such as
// a QPrinter, laid out for its page size and margins. The device paints the whole sheet
// (QPrinter::setFullPage, or a page layout in full-page mode).
void paintReportPages(std::shared_ptr<const ReportData> report, QPagedPaintDevice& device, int from = 0, int to = 0);
