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

// Paints pages first..last (0-based, inclusive); false when progress stopped it.
bool paintAll(const ReportLayout& layout, QPagedPaintDevice& device, QPainter& painter, int first, int last,
              const PageProgress& progress = {})
{
    const QRectF target(0, 0, device.width(), device.height());
    for (int page = first; page <= last; ++page) {
        if (page > first)
            device.newPage();
        layout.paintPage(painter, page, target);
        if (progress && !progress(page - first + 1, last - first + 1))
            return false;
    }
    return true;
}

SorviError notWritten(const QString& path)
{
    return SorviError(ErrReportOutput, QStringLiteral("The report could not be written to %1.").arg(path));
}

} // namespace

int writeReportPdf(std::shared_ptr<const ReportData> report, const QString& path, const PageProgress& progress,
                   const QPageLayout& pageAsked)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw notWritten(path);
    const QPageLayout page = pageAsked.isValid() ? pageAsked : ReportLayout::defaultPageLayout(report->tmpl);
    const ReportLayout layout(report, page.fullRect(QPageLayout::Point).size());
    {
        QPdfWriter writer(&file);
        writer.setPageLayout(page);
        writer.setResolution(600);
        writer.setTitle(report->title.isEmpty() ? report->windowTitle : report->title);
        writer.setCreator(QStringLiteral("Sorvi"));
        QPainter painter;
        if (!painter.begin(&writer))
            throw notWritten(path);
        if (!paintAll(layout, writer, painter, 0, layout.pageCount() - 1, progress)) {
            painter.end();
            throw SorviError(ErrReportOutput, QStringLiteral("The export to %1 was stopped; the file is unchanged.").arg(path));
        }
        if (!painter.end())
            throw notWritten(path);
    }
    if (!file.commit())
        throw notWritten(path);
    return layout.pageCount();
}

QByteArray reportCsv(const ReportData& report, CsvBom bom)
{
    QString out;
    QStringList line;
    for (const TemplateGroup& g : report.tmpl.groups)
        line.append(csvField(g.heading));
    for (const QString& h : report.headings())
        line.append(csvField(h));
    out += line.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    const int groups = int(report.tmpl.groups.size());
    const int columns = int(report.tmpl.columns.size());
    QList<int> groupFirst(groups, 0);   // the first row of the group each level is in
    for (int r = 0; r < report.rowCount(); ++r) {
        line.clear();
        for (int g = report.breakLevel(r); g < groups; ++g)
            groupFirst[g] = r;
        // The group's own spelling, so that a spreadsheet sorts and pivots one value.
        for (int g = 0; g < groups; ++g)
            line.append(csvField(report.groupSpelling.at(g).value(groupFirst.at(g))));
        for (int c = 0; c < columns; ++c)
            line.append(csvField(csvValue(report.cellValue(r, c))));
        out += line.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    QByteArray bytes = bom == CsvBom::Write ? QByteArrayLiteral("\xEF\xBB\xBF") : QByteArray();
    return bytes + out.toUtf8();
}

void writeReportCsv(const ReportData& report, const QString& path, CsvBom bom)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(reportCsv(report, bom)) < 0 || !f.commit())
        throw notWritten(path);
}

void paintReportPages(std::shared_ptr<const ReportData> report, QPagedPaintDevice& device, int from, int to)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw SorviError(ErrReportOutput, QStringLiteral("The report could not be printed."));
    const ReportLayout layout(report, device.pageLayout().fullRect(QPageLayout::Point).size());
    const int first = from > 0 ? from - 1 : 0;
    const int last = to > 0 ? std::min(to, layout.pageCount()) - 1 : layout.pageCount() - 1;
    paintAll(layout, device, painter, first, last);
    painter.end();
}
