#include "reportoutput.h"

#include "reportlayout.h"

#include "data/errors.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace {

QString csvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString inner = text;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString csvValue(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::Double && v.toDouble() == qlonglong(v.toDouble()))
        return QString::number(qlonglong(v.toDouble()));
    return v.toString();
}

void paintAll(const ReportLayout& layout, QPagedPaintDevice& device, QPainter& painter, int from, int to)
{
    const int first = from > 0 ? from - 1 : 0;
    const int last = to > 0 ? std::min(to, layout.pageCount()) - 1 : layout.pageCount() - 1;
    const QRectF target(0, 0, device.width(), device.height());
    for (int page = first; page <= last; ++page) {
        if (page > first)
            device.newPage();
        layout.paintPage(painter, page, target);
    }
}

} // namespace

int writeReportPdf(std::shared_ptr<const ReportData> report, const QString& path)
{
    QPdfWriter writer(path);
    const QPageLayout page = ReportLayout::defaultPageLayout(report->tmpl);
    writer.setPageLayout(page);
    writer.setResolution(600);
    writer.setTitle(report->title.isEmpty() ? report->windowTitle : report->title);
    writer.setCreator(QStringLiteral("Sorvi"));
    QPainter painter;
    if (!painter.begin(&writer))
        throw SorviError(ErrReportOutput, QStringLiteral("The report could not be written to %1.").arg(path));
    const ReportLayout layout(report, page.fullRect(QPageLayout::Point).size());
    paintAll(layout, writer, painter, 0, 0);
    if (!painter.end())
        throw SorviError(ErrReportOutput, QStringLiteral("The report could not be written to %1.").arg(path));
    return layout.pageCount();
}

QByteArray reportCsv(const ReportData& report)
{
    QString out;
    QStringList line;
    for (const QString& h : report.headings())
        line.append(csvField(h));
    out += line.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    const int columns = int(report.tmpl.columns.size());
    for (int r = 0; r < report.rowCount(); ++r) {
        line.clear();
        for (int c = 0; c < columns; ++c)
            line.append(csvField(csvValue(report.cellValue(r, c))));
        out += line.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

void writeReportCsv(const ReportData& report, const QString& path)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(reportCsv(report)) < 0 || !f.commit())
        throw SorviError(ErrReportOutput, QStringLiteral("The report could not be written to %1.").arg(path));
}

void paintReportPages(std::shared_ptr<const ReportData> report, QPagedPaintDevice& device, int from, int to)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw SorviError(ErrReportOutput, QStringLiteral("The report could not be printed."));
    const ReportLayout layout(report, device.pageLayout().fullRect(QPageLayout::Point).size());
    paintAll(layout, device, painter, from, to);
    painter.end();
}
