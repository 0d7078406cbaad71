#pragma once

#include "reportdata.h"

#include <QString>
#include <memory>

class QPagedPaintDevice;

// Writes the report as PDF on the template's default page; returns the page count.
// Throws SorviError 20600 when the file cannot be written.
int writeReportPdf(std::shared_ptr<const ReportData> report, const QString& path);

// One header line of column headings, then one line per row in report order; RFC 4180
// quoting, UTF-8, CRLF line ends. Dates as yyyy-MM-dd. Throws SorviError 20600.
void writeReportCsv(const ReportData& report, const QString& path);
QByteArray reportCsv(const ReportData& report);

// Paints pages from..to (1-based, inclusive; 0 and 0 for all) on an open paged device
// such as a QPrinter, laid out for its page size.
void paintReportPages(std::shared_ptr<const ReportData> report, QPagedPaintDevice& device, int from = 0, int to = 0);
