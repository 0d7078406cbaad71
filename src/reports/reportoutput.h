#pragma once

#include "reportdata.h"

#include <QString>
#include <functional>
#include <memory>

class QPagedPaintDevice;

// Called after each page written with the pages done and the page count; false stops.
using PageProgress = std::function<bool(int done, int pages)>;

// Writes the report as PDF on the template's default page; returns the page count. The
// pages go to a temporary file that replaces path only when complete, so a failed,
// stopped or killed export leaves an earlier file as it was. Throws SorviError 20600
// when the file cannot be written or progress stopped it.
int writeReportPdf(std::shared_ptr<const ReportData> report, const QString& path, const PageProgress& progress = {});

// One header line of column headings, then one line per row in report order; RFC 4180
// quoting, UTF-8, CRLF line ends. Dates as yyyy-MM-dd. Throws SorviError 20600.
void writeReportCsv(const ReportData& report, const QString& path);
QByteArray reportCsv(const ReportData& report);

// Paints pages from..to (1-based, inclusive; 0 and 0 for all) on an open paged device
// such as a QPrinter, laid out for its page size.
void paintReportPages(std::shared_ptr<const ReportData> report, QPagedPaintDevice& device, int from = 0, int to = 0);
