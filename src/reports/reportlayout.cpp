#include "reportlayout.h"

#include <QDate>
#include <array>
#include <QFontMetricsF>
#include <QLocale>
#include <QPaintDevice>
#include <QPainter>
#include <QPageSize>

namespace {

// Page geometry in points.
constexpr double MarginX = 40;
constexpr double MarginTop = 36;
constexpr double MarginBottom = 32;
constexpr double TitleHeight = 24;
constexpr double SubtitleHeight = 15;
constexpr double HeadingGap = 8;
constexpr double HeadingHeight = 16;
constexpr double FooterHeight = 22;
constexpr double RowHeight = 12.5;
constexpr double GroupHeaderHeight = 21;
constexpr double GroupFooterHeight = 17;
constexpr double TotalsRuleHeight = 10;
constexpr double TotalHeight = 15;
constexpr double CellPad = 3;

constexpr double BodyPt = 9;
constexpr double TitlePt = 15;
constexpr double SmallPt = 7.5;

double headerHeight(const ReportData& d)
{
    return TitleHeight + (d.subtitle.isEmpty() ? 0 : SubtitleHeight) + HeadingGap + HeadingHeight;
}

// Converts layout points to the painter's device for one page.
struct PageScale {
    QRectF target;
    double s;
    double dpi;
    double x(double pt) const { return target.left() + pt * s; }
    double y(double pt) const { return target.top() + pt * s; }
    double len(double pt) const { return pt * s; }
    QFont font(double pt, bool bold = false, bool italic = false) const
    {
        QFont f;
        f.setFamilies({QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans"),
                       QStringLiteral("DejaVu Sans"), QStringLiteral("Arial"), QStringLiteral("Helvetica")});
        f.setPointSizeF(pt * s * 72.0 / dpi);
        f.setBold(bold);
        f.setItalic(italic);
        return f;
    }
};

// Font metrics with the advances of the printable ASCII characters, so that most cells
// are placed without shaping their text twice (once to measure, once to draw).
struct CellFont {
    CellFont(const QFont& font, QPaintDevice* device) : fm(font, device) {}

    // The width of an ASCII text as the sum of its advances (kerning only narrows it);
    // -1 for any other text.
    double asciiWidth(const QString& text) const
    {
        if (m_advance[0] < 0)
            for (char16_t c = 32; c < 127; ++c)
                m_advance[c - 32] = fm.horizontalAdvance(QChar(c));
        double w = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u < 32 || u > 126)
                return -1;
            w += m_advance[u - 32];
        }
        return w;
    }
    QFontMetricsF fm;

private:
    mutable std::array<double, 95> m_advance{-1};
};

// Draws text left, right or centred in [left, right), shortened with "…" when too wide.
void cellText(QPainter& p, const CellFont& font, const QString& text, double left, double right,
              double baseline, Qt::Alignment align)
{
    if (text.isEmpty())
        return;
    const double room = right - left;
    QString shown = text;
    double w = font.asciiWidth(text);
    if (w < 0 || w > room) {
        w = font.fm.horizontalAdvance(shown);
        if (w > room) {
            shown = font.fm.elidedText(text, Qt::ElideRight, room);
            w = font.fm.horizontalAdvance(shown);
        }
    }
    double x = left;
    if (align & Qt::AlignRight)
        x = right - w;
    else if (align & Qt::AlignHCenter)
        x = left + (room - w) / 2;
    p.drawText(QPointF(x, baseline), shown);
}

QString groupText(const QString& pattern, const QString& value, int count)
{
    QString out = pattern.isEmpty() ? QStringLiteral("{value}") : pattern;
    out.replace(QLatin1String("{value}"), value);
    out.replace(QLatin1String("{count}"), QString::number(count));
    return out;
}

} // namespace

ReportLayout::ReportLayout(std::shared_ptr<const ReportData> data, const QSizeF& pageSize)
    : m_data(std::move(data)), m_pageSize(pageSize)
{
    build();
}

QPageLayout ReportLayout::defaultPageLayout(const ReportTemplate& t)
{
    const bool letter = QLocale::system().measurementSystem() == QLocale::ImperialUSSystem;
    return QPageLayout(QPageSize(letter ? QPageSize::Letter : QPageSize::A4),
                       t.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

double ReportLayout::itemHeight(const Item& item) const
{
    switch (item.kind) {
    case Item::GroupHeader: return GroupHeaderHeight;
    case Item::Row: return RowHeight;
    case Item::GroupFooter: return GroupFooterHeight;
    case Item::TotalsRule: return TotalsRuleHeight;
    case Item::Total:
    case Item::Empty: return TotalHeight;
    }
    return RowHeight;
}

int ReportLayout::openGroups(const Item& item) const
{
    switch (item.kind) {
    case Item::Row: return int(m_data->groupSlot.size());
    case Item::GroupFooter: return item.level + 1;
    case Item::GroupHeader: return item.level;
    default: return 0;
    }
}

void ReportLayout::build()
{
    const ReportData& d = *m_data;
    const int groups = int(d.groupSlot.size());
    m_items.reserve(size_t(d.rowCount()) + 16);
    std::vector<int> groupStart(size_t(groups), 0);
    auto closeGroups = [&](int fromLevel, int endRow) {
        for (int g = groups - 1; g >= fromLevel; --g)
            if (!d.tmpl.groups.at(g).footer.isEmpty())
                m_items.push_back({Item::GroupFooter, quint8(g), groupStart[size_t(g)], endRow - groupStart[size_t(g)]});
    };
    for (int r = 0; r < d.rowCount(); ++r) {
        const int level = d.breakLevel(r);
        if (r > 0)
            closeGroups(level, r);
        for (int g = level; g < groups; ++g) {
            groupStart[size_t(g)] = r;
            m_items.push_back({Item::GroupHeader, quint8(g), r, 0});
        }
        m_items.push_back({Item::Row, 0, r, 0});
    }
    if (d.rowCount() > 0)
        closeGroups(0, d.rowCount());
    else
        m_items.push_back({Item::Empty, 0, 0, 0});
    if (!d.tmpl.totals.isEmpty()) {
        m_items.push_back({Item::TotalsRule, 0, 0, 0});
        for (int i = 0; i < d.tmpl.totals.size(); ++i)
            m_items.push_back({Item::Total, 0, i, 0});
    }

    const double bodyTop = MarginTop + headerHeight(d);
    const double bodyBottom = m_pageSize.height() - MarginBottom - FooterHeight;
    const double room = std::max(bodyBottom - bodyTop, RowHeight * 2);
    double y = 0;
    m_pageStart.push_back(0);
    std::fill(groupStart.begin(), groupStart.end(), 0);
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].kind == Item::GroupHeader)
            groupStart[size_t(m_items[i].level)] = m_items[i].row;
        double need = itemHeight(m_items[i]);
        // A group heading never ends a page alone; nor does the rule above the totals.
        if ((m_items[i].kind == Item::GroupHeader || m_items[i].kind == Item::TotalsRule) && i + 1 < m_items.size())
            need += itemHeight(m_items[i + 1]);
        if (int(i) > m_pageStart.back() && y + need > room) {
            m_pageStart.push_back(int(i));
            const int open = openGroups(m_items[i]);
            m_pageGroupRows.insert(m_pageGroupRows.end(), groupStart.begin(), groupStart.begin() + open);
            m_pageGroupFirst.push_back(int(m_pageGroupRows.size()) - open);
            y = open * GroupHeaderHeight;
        }
        y += itemHeight(m_items[i]);
    }
}

void ReportLayout::paintPage(QPainter& p, int page, const QRectF& target) const
{
    if (page < 0 || page >= pageCount())
        return;
    const ReportData& d = *m_data;
    const ReportTemplate& t = d.tmpl;
    const PageScale sc{target, target.width() / m_pageSize.width(), double(p.device()->logicalDpiY())};
    const double pageW = m_pageSize.width();
    const double pageH = m_pageSize.height();

    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.fillRect(target, Qt::white);
    const QColor ink(0x20, 0x20, 0x20);
    const QColor grey(0x70, 0x70, 0x70);
    QPen rule(ink);
    rule.setWidthF(sc.len(0.8));

    // Page header: the heading, the print date, the subtitle.
    const QFont titleFont = sc.font(TitlePt, true);
    const QFont smallFont = sc.font(SmallPt);
    const QFont bodyFont = sc.font(BodyPt);
    const QFont boldFont = sc.font(BodyPt, true);
    const QFont groupFont = sc.font(BodyPt + 1, true);
    const QFont italicFont = sc.font(BodyPt, false, true);
    const CellFont smallFm(smallFont, p.device());
    const CellFont bodyFm(bodyFont, p.device());
    const CellFont boldFm(boldFont, p.device());
    const CellFont groupFm(groupFont, p.device());
    const CellFont italicFm(italicFont, p.device());
    const CellFont titleFm(titleFont, p.device());

    const double left = MarginX, right = pageW - MarginX;
    const QString printed = QStringLiteral("Printed ") + QLocale::c().toString(QDate::currentDate(), QStringLiteral("d MMMM yyyy"));
    double y = MarginTop + 16;
    p.setPen(grey);
    p.setFont(smallFont);
    const double dateW = smallFm.fm.horizontalAdvance(printed);
    p.drawText(QPointF(sc.x(right) - dateW, sc.y(y)), printed);
    p.setPen(ink);
    p.setFont(titleFont);
    cellText(p, titleFm, d.title, sc.x(left), sc.x(right) - dateW - sc.len(12), sc.y(y), Qt::AlignLeft);
    y = MarginTop + TitleHeight;
    if (!d.subtitle.isEmpty()) {
        p.setFont(bodyFont);
        p.drawText(QPointF(sc.x(left), sc.y(y + 9)), d.subtitle);
        y += SubtitleHeight;
    }
    y += HeadingGap;

    // Column headings, on every page.
    double total = 0;
    for (const TemplateColumn& c : t.columns)
        total += c.width;
    std::vector<double> colX;
    colX.reserve(size_t(t.columns.size()) + 1);
    double x = left;
    for (const TemplateColumn& c : t.columns) {
        colX.push_back(x);
        x += (right - left) * c.width / total;
    }
    colX.push_back(right);
    p.setFont(boldFont);
    for (int c = 0; c < t.columns.size(); ++c)
        cellText(p, boldFm, t.columns.at(c).heading, sc.x(colX[size_t(c)] + CellPad), sc.x(colX[size_t(c) + 1] - CellPad),
                 sc.y(y + 11), t.columns.at(c).align);
    y += HeadingHeight;
    p.setPen(rule);
    p.drawLine(QPointF(sc.x(left), sc.y(y - 2)), QPointF(sc.x(right), sc.y(y - 2)));

    // Body.
    const int first = m_pageStart[size_t(page)];
    const int last = page + 1 < pageCount() ? m_pageStart[size_t(page) + 1] : int(m_items.size());
    const QColor shade(0xf1, 0xf1, 0xf1);
    const double rowAscent = RowHeight - 3.2;
    int band = 0;
    p.setFont(bodyFont);
    bool bodyFontSet = true;   // rows are the most items: set their font only after others
    p.setPen(ink);
    // A page that starts inside groups repeats their headings.
    if (const int open = openGroups(m_items[size_t(first)]); open > 0) {
        p.setFont(groupFont);
        bodyFontSet = false;
        for (int g = 0; g < open; ++g) {
            const int groupRow = m_pageGroupRows[size_t(m_pageGroupFirst[size_t(page) - 1] + g)];
            cellText(p, groupFm, groupText(t.groups.at(g).header, d.groupValue(g, groupRow), 0) + QStringLiteral(" (continued)"), sc.x(left + g * 12),
                     sc.x(right), sc.y(y + GroupHeaderHeight - 6), Qt::AlignLeft);
            y += GroupHeaderHeight;
        }
    }
    for (int i = first; i < last; ++i) {
        const Item& item = m_items[size_t(i)];
        const double h = itemHeight(item);
        switch (item.kind) {
        case Item::Row: {
            if (band++ % 2 == 1)
                p.fillRect(QRectF(sc.x(left), sc.y(y), sc.len(right - left), sc.len(RowHeight)), shade);
            if (!bodyFontSet) {
                p.setFont(bodyFont);
                bodyFontSet = true;
            }
            for (int c = 0; c < t.columns.size(); ++c) {
                const TemplateColumn& col = t.columns.at(c);
                const double cl = colX[size_t(c)] + CellPad, cr = colX[size_t(c) + 1] - CellPad;
                if (col.value == TemplateColumn::Value::Box) {
                    const double side = 7.5;
                    const double bx = col.align & Qt::AlignHCenter ? (cl + cr - side) / 2 : cl;
                    QPen boxPen(ink);
                    boxPen.setWidthF(sc.len(0.6));
                    p.setPen(boxPen);
                    p.drawRect(QRectF(sc.x(bx), sc.y(y + (RowHeight - side) / 2), sc.len(side), sc.len(side)));
                    p.setPen(ink);
                    continue;
                }
                if (col.value == TemplateColumn::Value::Line) {
                    QPen linePen(grey);
                    linePen.setWidthF(sc.len(0.4));
                    p.setPen(linePen);
                    p.drawLine(QPointF(sc.x(cl), sc.y(y + rowAscent + 1)), QPointF(sc.x(cr), sc.y(y + rowAscent + 1)));
                    p.setPen(ink);
                    continue;
                }
                cellText(p, bodyFm, d.cellText(item.row, c), sc.x(cl), sc.x(cr), sc.y(y + rowAscent), col.align);
            }
            break;
        }
        case Item::GroupHeader: {
            band = 0;
            p.setFont(groupFont);
            bodyFontSet = false;
            cellText(p, groupFm, groupText(t.groups.at(item.level).header, d.groupValue(item.level, item.row), 0), sc.x(left + item.level * 12), sc.x(right), sc.y(y + h - 6), Qt::AlignLeft);
            break;
        }
        case Item::GroupFooter: {
            p.setFont(italicFont);
            bodyFontSet = false;
            const QString value = d.groupValue(item.level, item.row);
            QPen thin(grey);
            thin.setWidthF(sc.len(0.4));
            p.setPen(thin);
            p.drawLine(QPointF(sc.x(left), sc.y(y + 2)), QPointF(sc.x(right), sc.y(y + 2)));
            p.setPen(ink);
            cellText(p, italicFm, groupText(t.groups.at(item.level).footer, value, item.count), sc.x(left + item.level * 12),
                     sc.x(right), sc.y(y + 12), Qt::AlignLeft);
            break;
        }
        case Item::TotalsRule:
            p.setPen(rule);
            p.drawLine(QPointF(sc.x(left), sc.y(y + 4)), QPointF(sc.x(right), sc.y(y + 4)));
            p.setPen(ink);
            break;
        case Item::Total: {
            p.setFont(boldFont);
            bodyFontSet = false;
            QString text = t.totals.at(item.row).text;
            text.replace(QLatin1String("{count}"), QString::number(d.totalCount(item.row)));
            cellText(p, boldFm, text, sc.x(left), sc.x(right), sc.y(y + 11), Qt::AlignLeft);
            break;
        }
        case Item::Empty:
            p.setFont(italicFont);
            bodyFontSet = false;
            p.drawText(QPointF(sc.x(left), sc.y(y + 11)), QStringLiteral("No rows were selected for this report."));
            break;
        }
        y += h;
    }

    // Page footer.
    const double fy = pageH - MarginBottom - FooterHeight + 8;
    QPen thin(grey);
    thin.setWidthF(sc.len(0.4));
    p.setPen(thin);
    p.drawLine(QPointF(sc.x(left), sc.y(fy)), QPointF(sc.x(right), sc.y(fy)));
    p.setPen(grey);
    p.setFont(smallFont);
    const QString pageText = QStringLiteral("Page %1 of %2").arg(page + 1).arg(pageCount());
    const double pw = smallFm.fm.horizontalAdvance(pageText);
    p.drawText(QPointF(sc.x(right) - pw, sc.y(fy + 11)), pageText);
    cellText(p, smallFm, d.footer, sc.x(left), sc.x(right) - pw - sc.len(12), sc.y(fy + 11), Qt::AlignLeft);
    p.restore();
}
