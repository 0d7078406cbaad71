/*
 * Times operations, turns the figures into table cells and observes the running process. A median
 * from medianMs goes through recordMs, which formats it and stores it under a key and the
 * context's column; markdown later joins rows and cells by that key. The table pointer must be set
 * before anything is recorded. The first-frame watch and the message handler act on the whole
 * application, not on one widget.
 */
#include "benchcontext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>

void ResultTable::addRow(const QString& key, const QString& label, const QString& budget)
{
    m_rows.append({key, label, budget});
}

// A second text for the same key and column replaces the first. A key that has no row is stored
// but not printed, since markdown walks the rows.
void ResultTable::setCell(const QString& key, int column, const QString& text)
{
    m_cells[key][column] = text;
}

QString ResultTable::markdown(const QStringList& columnHeadings) const
{
    QString out = QStringLiteral("| measurement | ") + columnHeadings.join(QStringLiteral(" | "))
                  + QStringLiteral(" | budget at 10^6 |\n|---|");
    for (qsizetype i = 0; i < columnHeadings.size(); ++i)
        out += QStringLiteral("---|");
    out += QStringLiteral("---|\n");
    for (const Row& row : m_rows) {
        const QMap<int, QString> cells = m_cells.value(row.key);
        out += QStringLiteral("| ") + row.label;
        for (int c = 0; c < columnHeadings.size(); ++c)
            out += QStringLiteral(" | ") + cells.value(c, QStringLiteral("-"));
        out += QStringLiteral(" | ") + row.budget + QStringLiteral(" |\n");
    }
    return out;
}

// The list is taken by value, so sorting leaves the caller's order alone. An even count averages
// the middle two: 1, 2, 3, 10 gives 2.5.
double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double BenchContext::medianMs(const std::function<void()>& op, const std::function<void()>& before) const
{
    QList<double> times;
    // Counts from 0 to runs inclusive: with runs = 5 the operation is called six times and the
    // last five are kept.
    for (int i = 0; i <= runs; ++i) {
        if (before)
            before();
        QElapsedTimer timer;
        timer.start();
        op();
        const double ms = timer.nsecsElapsed() / 1e6;
        if (i > 0)
            times.append(ms);
    }
    return median(times);
}

QString formatMs(double ms)
{
    // Digits follow size: 0.005 gives "5.00 µs", 0.85 "850.0 µs", 5.678 "5.68 ms" and 1520 "1.52
    // s".
    if (ms < 1.0)
        return QString::number(ms * 1000.0, 'f', ms < 0.01 ? 2 : 1) + QStringLiteral(" µs");
    if (ms < 1000.0)
        return QString::number(ms, 'f', ms < 10 ? 2 : 1) + QStringLiteral(" ms");
    return QString::number(ms / 1000.0, 'f', 2) + QStringLiteral(" s");
}

void BenchContext::recordMs(const QString& key, double ms, const QString& extra) const
{
    QString text = formatMs(ms);
    // A reference of 0 means there is none yet, so the ratio is left out rather than divided by
    // zero.
    if (referenceMs > 0)
        text += QStringLiteral(" (") + QString::number(ms / referenceMs, 'f', ms / referenceMs < 0.1 ? 3 : 2)
                + QStringLiteral("×)");
    if (!extra.isEmpty())
        text += QStringLiteral(" ") + extra;
    table->setCell(key, column, text);
}

void BenchContext::recordText(const QString& key, const QString& text) const
{
    table->setCell(key, column, text);
}

namespace {

// Application-wide event filter that reports one window and then deletes itself, so nobody else
// may own it.
class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(std::function<bool(QWidget*)> isWanted, std::function<void(QWidget*)> ready)
        : m_isWanted(std::move(isWanted)), m_ready(std::move(ready))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        // A widget has no window handle until its native window is created, and a paint before
        // exposure does not count. The caller's test comes last, so it sees only exposed top-level
        // widgets.
        if (!widget->isWindow() || !widget->windowHandle() || !widget->windowHandle()->isExposed() || !m_isWanted(widget))
            return false;
        // Removed before the call is queued, so that further paints cannot queue a second one.
        qApp->removeEventFilter(this);
        QMetaObject::invokeMethod(
            this,
            [this, window = QPointer<QWidget>(widget)] {
                // The QPointer turns null if the window is destroyed before this queued call, so
                // ready may be handed a null pointer.
                m_ready(window);
                deleteLater();
            },
            Qt::QueuedConnection);
        // Lets the event go on to the widget; returning true would swallow the paint.
        return false;
    }

private:
    std::function<bool(QWidget*)> m_isWanted;
    std::function<void(QWidget*)> m_ready;
};

// Finds the line that starts with field and converts its kB figure: "VmRSS:  204800 kB" gives 200.
// An unreadable file or a missing field gives 0.
double statusMB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}
} // namespace

double residentMB()
{
    return statusMB("VmRSS:");
}

double peakResidentMB()
{
    return statusMB("VmHWM:");
}

void afterFirstFrame(std::function<bool(QWidget*)> isWanted, std::function<void(QWidget*)> ready)
{
    qApp->installEventFilter(new FirstFrameWatch(std::move(isWanted), std::move(ready)));
}

void installQuietMessages()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
}
