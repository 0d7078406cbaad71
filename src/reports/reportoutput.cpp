#include "reportoutput.h"

#include "reportlayout.h"

#include "data/errors.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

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

// Paints pages first..last (0-based, inclusive).
void paintAll(const ReportLayout& layout, QPagedPaintDevice& device, QPainter& painter, int first, int last)
{
    const QRectF target(0, 0, device.width(), device.height());
    for (int page = first; page <= last; ++page) {
        if (page > first)
            device.newPage();
        layout.paintPage(painter, page, target);
    }
}

// Has Qt's PDF engine write recorded pages, in order, on a thread of its own: writing
// and compressing them is most of an export's time, and the next pages are laid out and
// recorded meanwhile. The painter and its device are the writer's from construction to
// finish() or destruction. Texts are shaped on the recording thread only; the writer
// reads the recorded glyph runs' fonts, which the layout's shaped texts keep alive, so
// none is freed on the writer's thread.
class PageWriter {
public:
    PageWriter(QPagedPaintDevice& device, QPainter& painter) : m_device(device), m_painter(painter)
    {
        m_thread = std::thread([this] { run(); });
    }
    // Leaves the pages not yet written, as when the export is stopped.
    ~PageWriter()
    {
        if (!m_thread.joinable())
            return;
        {
            const std::lock_guard lock(m_mutex);
            m_waiting.clear();
            m_done = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;

    void add(PageCanvas page)
    {
        std::unique_lock lock(m_mutex);
        // A few pages ahead keep both threads busy; more would only take memory.
        m_changed.wait(lock, [this] { return m_waiting.size() < 3; });
        m_waiting.push_back(std::move(page));
        lock.unlock();
        m_changed.notify_all();
    }
    // Returns once every page added is written.
    void finish()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

private:
    void run()
    {
        for (bool first = true;; first = false) {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_waiting.empty() || m_done; });
            if (m_waiting.empty())
                return;
            const PageCanvas page = std::move(m_waiting.front());
            m_waiting.pop_front();
            lock.unlock();
            m_changed.notify_all();
            if (!first)
                m_device.newPage();
            page.replay(m_painter);
        }
    }

    QPagedPaintDevice& m_device;
    QPainter& m_painter;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<PageCanvas> m_waiting;
    bool m_done = false;
    std::thread m_thread;
};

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
    const ReportLayout layout(report, page);
    {
        QPdfWriter writer(&file);
        // The layout paints its margins itself, on the whole sheet.
        QPageLayout sheet = page;
        sheet.setMode(QPageLayout::FullPageMode);
        writer.setPageLayout(sheet);
        writer.setResolution(600);
        writer.setTitle(report->title.isEmpty() ? report->windowTitle : report->title);
        writer.setCreator(QStringLiteral("Sorvi"));
        QPainter painter;
        if (!painter.begin(&writer))
            throw notWritten(path);
        const QRectF target(0, 0, writer.width(), writer.height());
        bool stopped = false;
        {
            PageWriter pages(writer, painter);
            for (int page = 0; page < layout.pageCount() && !stopped; ++page) {
                PageCanvas canvas(&writer);
                layout.paintPage(canvas, page, target);
                pages.add(std::move(canvas));
                stopped = progress && !progress(page + 1, layout.pageCount());
            }
            if (!stopped)
                pages.finish();
        }
        if (stopped) {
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

namespace {

constexpr int kCsvProgressRows = 4096;

// The CSV text into out; false when progress stopped it.
bool buildCsv(const ReportData& report, CsvBom bom, const RowProgress& progress, QByteArray& out)
{
    QString text;
    QStringList line;
    for (const TemplateGroup& g : report.tmpl.groups)
        line.append(csvField(g.heading));
    for (const QString& h : report.headings())
        line.append(csvField(h));
    text += line.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    const int groups = int(report.tmpl.groups.size());
    const int columns = int(report.tmpl.columns.size());
    const int rows = report.rowCount();
    QList<int> groupFirst(groups, 0);   // the first row of the group each level is in
    for (int r = 0; r < rows; ++r) {
        if (progress && r > 0 && r % kCsvProgressRows == 0 && !progress(r, rows))
            return false;
        line.clear();
        for (int g = report.breakLevel(r); g < groups; ++g)
            groupFirst[g] = r;
        // The group's own spelling, so that a spreadsheet sorts and pivots one value.
        for (int g = 0; g < groups; ++g)
            line.append(csvField(report.groupSpelling.at(g).value(groupFirst.at(g))));
        for (int c = 0; c < columns; ++c)
            line.append(csvField(csvValue(report.cellValue(r, c))));
        text += line.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    if (progress && !progress(rows, rows))
        return false;
    out = bom == CsvBom::Write ? QByteArrayLiteral("\xEF\xBB\xBF") : QByteArray();
    out += text.toUtf8();
    return true;
}

} // namespace

QByteArray reportCsv(const ReportData& report, CsvBom bom)
{
    QByteArray bytes;
    buildCsv(report, bom, {}, bytes);
    return bytes;
}

void writeReportCsv(const ReportData& report, const QString& path, CsvBom bom, const RowProgress& progress)
{
    QByteArray bytes;
    if (!buildCsv(report, bom, progress, bytes))
        throw SorviError(ErrReportOutput, QStringLiteral("The export to %1 was stopped; the file is unchanged.").arg(path));
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) < 0 || !f.commit())
        throw notWritten(path);
}

void paintReportPages(std::shared_ptr<const ReportData> report, QPagedPaintDevice& device, int from, int to)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw SorviError(ErrReportOutput, QStringLiteral("The report could not be printed."));
    const ReportLayout layout(report, device.pageLayout());
    const int first = from > 0 ? from - 1 : 0;
    const int last = to > 0 ? std::min(to, layout.pageCount()) - 1 : layout.pageCount() - 1;
    paintAll(layout, device, painter, first, last);
    painter.end();
}
