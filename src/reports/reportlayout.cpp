/*
 * Turns the selected rows of a report into pages and paints them, working in points until painting
 * scales to the device. The constructor runs the whole layout: column widths, wrapped header
 * lines, a flat list of items (group headings, rows, footers, totals), then the split of that list
 * into page columns, several of which can share a sheet. Painting looks up the stored item ranges
 * and wraps the texts again with the same measures and widths. Sizes used for measuring and for
 * painting must therefore change together, or text overlaps or leaves its column.
 */
#include "reportlayout.h"

#include <QDate>
#include <QLocale>
#include <QPaintDevice>
#include <QPainter>
#include <QPageSize>

namespace {

// Page geometry in points.
const QMarginsF DefaultMargins(40, 36, 40, 32);
// The least of the sheet that margins leave for the report, across and down.
constexpr double LeastTextWidth = 144;
constexpr double LeastTextHeight = 144;
// Heights come in pairs: the plain one holds the first line with its spacing, the matching "Line"
// one is what each further wrapped line adds.
constexpr double TitleHeight = 24;
constexpr double TitleLineHeight = 18;
constexpr double SubtitleHeight = 15;
constexpr double SubtitleLineHeight = 11.5;
constexpr double HeadingGap = 8;
constexpr double HeadingHeight = 16;
constexpr double HeadingLineHeight = 11;
constexpr double FooterHeight = 22;
constexpr double RowHeight = 12.5;
constexpr double RowLineHeight = 10.5;
constexpr double GroupHeaderHeight = 21;
constexpr double GroupLineHeight = 12.5;
// Taken off the text's width once per group level, both where lines are counted and where they are
// painted.
constexpr double GroupIndent = 12;
constexpr double GroupFooterHeight = 17;
constexpr double TotalsRuleHeight = 10;
constexpr double TotalHeight = 15;
// Applied on both sides of a cell, so a column is 6 points wider than its text room.
constexpr double CellPad = 3;
constexpr double Gutter = 14;   // between page columns
// Page columns narrower than this break their names inside words: a small sheet has fewer.
constexpr double LeastPageColumn = 100;
constexpr double BoxSide = 7.5;
// Room left over for the difference between measured and painted widths (hinting).
constexpr double Slack = 1.03;

constexpr double BodyPt = 9;
constexpr double TitlePt = 15;
constexpr double SmallPt = 7.5;
constexpr double GroupPt = BodyPt + 1;

// Part of the text that splitPages measures as well as the text that paintColumn draws, since it
// can push a repeated heading onto one more line.
const QString kContinued = QStringLiteral(" (continued)");

// English and C locales get the full month name, as in "Printed 4 April 1997", spelled through the
// C locale; others get the form of reportDate. sizeHeader measures this text to keep the title
// clear of it.
QString printedText()
{
    const QLocale locale = QLocale::system();
    const QDate today = QDate::currentDate();
    const bool english = locale.language() == QLocale::English || locale.language() == QLocale::C;
    return QStringLiteral("Printed ") + (english ? QLocale::c().toString(today, QStringLiteral("d MMMM yyyy")) : reportDate(today, locale));
}

// Converts layout points to the painter's device for one page.
struct PageScale {
    QRectF target;
    // Device units per point, the same across and down. x() and y() add the target's origin and
    // suit positions; len() does not and suits sizes and pen widths.
    double s;
    double dpi;
    double x(double pt) const { return target.left() + pt * s; }
    double y(double pt) const { return target.top() + pt * s; }
    double len(double pt) const { return pt * s; }
    QFont font(double pt, bool bold = false, bool italic = false) const
    {
        QFont f;
        f.setFamilies(TextMeasure::families());
        // Cancels the device's own point-to-pixel conversion, so glyphs come out pt * s device
        // units high at any resolution: 9 pt with s = 2 on a 144 dpi device gives 9 * 2 * 72 / 144
        // = 9 points, which is 18 pixels there.
        f.setPointSizeF(pt * s * 72.0 / dpi);
        f.setBold(bold);
        f.setItalic(italic);
        return f;
    }
};

// Draws one line of text left, right or centred in [left, right) of device space; a text
// a little wider than measured runs into the cell's padding rather than being cut.
void drawLine(TextPainter& p, const QString& text, double left, double right, double baseline, Qt::Alignment align)
{
    if (text.isEmpty())
        return;
    double x = left;
    // Only right and centred text needs measuring. Centred in 100 to 200, a text 40 wide starts at
    // 100 + (100 - 40) / 2 = 130.
    if (align & (Qt::AlignRight | Qt::AlignHCenter)) {
        const double w = p.width(text);
        x = align & Qt::AlignRight ? right - w : left + (right - left - w) / 2;
    }
    p.draw(text, x, baseline);
}

// Lines one below the other from the first baseline on.
void drawLines(TextPainter& p, const QStringList& lines, double left, double right, double baseline, double step,
               Qt::Alignment align)
{
    for (const QString& line : lines) {
        drawLine(p, line, left, right, baseline, align);
        baseline += step;
    }
}

// Fills a group's heading or footer pattern; an empty pattern shows the value alone. "{value}:
// {count} rows" with "Owls" and 3 becomes "Owls: 3 rows".
QString groupText(const QString& pattern, const QString& value, int count)
{
    QString out = pattern.isEmpty() ? QStringLiteral("{value}") : pattern;
    out.replace(QLatin1String("{value}"), value);
    out.replace(QLatin1String("{count}"), QString::number(count));
    return out;
}

// The widest text a date column shows: its format over the twelve months.
QString widestDate(const TemplateColumn& column, const TextMeasure& measure)
{
    // Day 28 exists in every month and has two digits, so only the month's name or number changes
    // the width. The actual dates in the rows are not measured.
    QString widest;
    double w = -1;
    for (int month = 1; month <= 12; ++month) {
        const QString text = displayText(QDate(2000, month, 28), column);
        if (const double tw = measure.width(text); tw > w) {
            w = tw;
            widest = text;
        }
    }
    return widest;
}

// The narrowest width at which the text wraps without breaking inside a word. Only spaces separate
// words here; an empty text gives 0.
double longestWord(const QString& text, const TextMeasure& measure)
{
    double w = 0;
    for (const QString& word : text.split(QLatin1Char(' ')))
        w = std::max(w, measure.width(word));
    return w;
}

// Widths that add up to room. Where every column fits at its natural width, the room
// left over is shared by the template's proportions. Where not, the room is shared by
// those proportions, except that a column never gets more than its natural width nor
// less than its minimum (what it does not need, or needs more, the others give or take);
// the columns held below their natural width wrap.
std::vector<double> fitWidths(const std::vector<double>& natural, const std::vector<double>& minimum,
                              const std::vector<double>& share, double room)
{
    const size_t n = natural.size();
    double sum = 0, shares = 0;
    for (size_t c = 0; c < n; ++c) {
        sum += natural[c];
        shares += share[c];
    }
    // Starting from the natural widths, the roomy case only has to add each column's part of the
    // surplus: 30 points over with shares 1 and 2 add 10 and 20.
    std::vector<double> width = natural;
    if (sum <= room) {
        for (size_t c = 0; c < n; ++c)
            width[c] += (room - sum) * share[c] / shares;
        return width;
    }
    // A column whose share is at least its natural width, or at most its minimum, is held
    // there, and the others share what is left, until none changes.
    std::vector<bool> fixed(n, false);
    double left = room, flexShares = shares;
    for (bool changed = true; changed && flexShares > 0;) {
        changed = false;
        for (size_t c = 0; c < n; ++c) {
            if (fixed[c])
                continue;
            // Example: natural widths 100 and 50, minimums 20 and 50, equal shares, room 120. Both
            // are offered 60; the second needs only 50 and is held there, which leaves 70 for the
            // first. That lies between its minimum and its natural width, so it stays flexible and
            // ends at 70.
            const double proportional = left * share[c] / flexShares;
            if (natural[c] > proportional && minimum[c] < proportional)
                continue;
            width[c] = natural[c] <= proportional ? natural[c] : minimum[c];
            fixed[c] = true;
            left -= width[c];
            flexShares -= share[c];
            changed = true;
            // Holding a column changes both left and flexShares, so the scan starts over and the
            // remaining columns are judged by the new proportion. Each round holds one more
            // column, which bounds the loop.
            break;
        }
    }
    for (size_t c = 0; c < n; ++c)
        if (!fixed[c])
            width[c] = std::max(minimum[c], left * share[c] / flexShares);
    return width;
}

// Margins narrowed in proportion where they leave less than least of length.
void fitMargins(double& before, double& after, double length, double least)
{
    // The text gets at least least points, but on a length under twice that only half of it. With
    // length 150 and least 144 the margins may take 75 together, so 40 and 40 shrink by 0.9375 to
    // 37.5 each.
    const double room = std::max(0.0, length - std::min(least, length / 2));
    if (before + after > room) {
        const double scale = room / (before + after);
        before *= scale;
        after *= scale;
    }
}

// The template's page columns, or as many as the line has room for.
int fittingAcross(int asked, double line)
{
    // Zero or negative requests count as one page column, and one is kept however narrow the line.
    // Asked for 3 on a 300-point line, each would get (300 - 28) / 3 = 90.7, below the least, so 2
    // of 143 are used.
    int across = std::max(1, asked);
    while (across > 1 && (line - (across - 1) * Gutter) / across < LeastPageColumn)
        --across;
    return across;
}

// Negative margins count as 0. Across and down are fitted separately, so a low, wide sheet narrows
// only its top and bottom margins.
QMarginsF fittedMargins(const QSizeF& page, const QMarginsF& asked)
{
    double left = std::max(0.0, asked.left()), right = std::max(0.0, asked.right());
    double top = std::max(0.0, asked.top()), bottom = std::max(0.0, asked.bottom());
    fitMargins(left, right, page.width(), LeastTextWidth);
    fitMargins(top, bottom, page.height(), LeastTextHeight);
    return QMarginsF(left, top, right, bottom);
}

} // namespace

// Members are initialised in the order the class declares them, whatever the order here: m_data,
// m_pageSize and m_margins must be declared before m_across, which is computed from the moved-in
// data and the margins already fitted.
ReportLayout::ReportLayout(std::shared_ptr<const ReportData> data, const QSizeF& pageSize, const QMarginsF& margins)
    : m_data(std::move(data)), m_pageSize(pageSize), m_margins(fittedMargins(pageSize, margins)),
      m_across(fittingAcross(m_data->tmpl.across, pageSize.width() - m_margins.left() - m_margins.right())), m_body(BodyPt),
      m_bold(BodyPt, true), m_group(GroupPt, true), m_title(TitlePt, true), m_small(SmallPt)
{
    build();
}

// Both size and margins are asked for in points, whatever unit the page layout uses. The full
// rectangle already follows the orientation and includes the margins, which the other constructor
// subtracts itself.
ReportLayout::ReportLayout(std::shared_ptr<const ReportData> data, const QPageLayout& page)
    : ReportLayout(std::move(data), page.fullRect(QPageLayout::Point).size(), page.margins(QPageLayout::Point))
{
}

QMarginsF ReportLayout::defaultMargins()
{
    return DefaultMargins;
}

// Letter where the system measures in US units, A4 elsewhere. The margins are passed without a
// unit, which QPageLayout takes as points.
QPageLayout ReportLayout::defaultPageLayout(const ReportTemplate& t)
{
    const bool letter = QLocale::system().measurementSystem() == QLocale::ImperialUSSystem;
    return QPageLayout(QPageSize(letter ? QPageSize::Letter : QPageSize::A4),
                       t.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, DefaultMargins);
}

// splitPages and paintColumn both advance by this height, so what was found to fit is what gets
// painted. A row of three lines takes 12.5 + 2 * 10.5 = 33.5 points. Totals and the empty notice
// are fixed at one line.
double ReportLayout::itemHeight(const Item& item) const
{
    const int more = item.lines - 1;
    switch (item.kind) {
    case Item::GroupHeader: return GroupHeaderHeight + more * GroupLineHeight;
    case Item::Row: return RowHeight + more * RowLineHeight;
    case Item::GroupFooter: return GroupFooterHeight + more * RowLineHeight;
    case Item::TotalsRule: return TotalsRuleHeight;
    case Item::Total:
    case Item::Empty: return TotalHeight;
    }
    return RowHeight;
}

// How many group levels, counted from the outermost, are already open before this item, and so
// need their headings repeated when it starts a page column. A footer still belongs to its own
// group, hence level + 1; a heading opens its own level, so only the outer ones count.
int ReportLayout::openGroups(const Item& item) const
{
    switch (item.kind) {
    case Item::Row: return int(m_data->groupSlot.size());
    case Item::GroupFooter: return item.level + 1;
    case Item::GroupHeader: return item.level;
    default: return 0;
    }
}

int ReportLayout::pageCount() const
{
    // m_pageStart has one entry per page column, not per sheet; the division rounds up, so 5 page
    // columns at 2 across make 3 pages.
    return (int(m_pageStart.size()) + m_across - 1) / m_across;
}

// The width of one page column, with margins and gutters taken off: a 595-point sheet with margins
// of 40 and 2 across gives (515 - 14) / 2 = 250.5.
double ReportLayout::lineWidth() const
{
    return (m_pageSize.width() - m_margins.left() - m_margins.right() - (m_across - 1) * Gutter) / m_across;
}

double ReportLayout::columnRoom(int column) const
{
    // Reverses the natural width of sizeColumns: content of 50 gives a column of 50 * 1.03 + 6 =
    // 57.5, and here (57.5 - 6) / 1.03 is 50 again. Needs m_colX, so it works only once
    // sizeColumns has set the column edges.
    return (m_colX[size_t(column) + 1] - m_colX[size_t(column)] - 2 * CellPad) / Slack;
}

// The height above the first item. paintPage adds up the same pieces step by step as it draws, so
// both must change together. One title line, no subtitle and one heading line make 24 + 8 + 16 =
// 48; a second title line adds 18.
double ReportLayout::headerHeight() const
{
    int headingLines = 1;
    for (const QStringList& lines : m_headingLines)
        headingLines = std::max(headingLines, int(lines.size()));
    return TitleHeight + (m_titleLines.size() - 1) * TitleLineHeight
         + (m_subtitleLines.isEmpty() ? 0 : SubtitleHeight + (m_subtitleLines.size() - 1) * SubtitleLineHeight) + HeadingGap + HeadingHeight + (headingLines - 1) * HeadingLineHeight;
}

QStringList ReportLayout::cellLines(int row, int column) const
{
    const QString text = m_data->cellText(row, column);
    // An empty m_rowLines means that no row wraps. Rows of one line skip the wrapping; in taller
    // rows each cell is wrapped, and those that fit simply stay shorter than the row.
    if (m_rowLines.empty() || m_rowLines[size_t(row)] == 1)
        return {text};
    return m_body.wrap(text, columnRoom(column));
}

QString ReportLayout::groupHeading(int level, int firstRow) const
{
    return groupText(m_data->tmpl.groups.at(level).header, m_data->groupValue(level, firstRow), 0);
}

QString ReportLayout::groupFooter(int level, int firstRow, int count) const
{
    // firstRow identifies the group, as groupValue looks its value up by the row it starts at.
    // buildItems makes no footer item for a level whose pattern is empty, so the value-only
    // fallback of groupText is not reached from there.
    return groupText(m_data->tmpl.groups.at(level).footer, m_data->groupValue(level, firstRow), count);
}

void ReportLayout::build()
{
    // The order matters: the header wraps its headings into the finished columns, the items take
    // their row heights from m_rowLines, and the page split needs both the items and the header's
    // height.
    sizeColumns();
    sizeHeader();
    buildItems();
    splitPages();
}

// Measures each distinct value once instead of each row, which pays off where values repeat. The
// result runs parallel to columns, and inside it to distinctValues(), so valueIndex() leads from a
// row to its width. The columns passed must have a slot.
std::vector<std::vector<float>> ReportLayout::valueWidths(const std::vector<int>& columns) const
{
    const ReportData& d = *m_data;
    std::vector<std::vector<float>> widths(columns.size());
    const QMetaType text = QMetaType::fromType<QString>();
    for (size_t i = 0; i < columns.size(); ++i) {
        const TemplateColumn& column = d.tmpl.columns.at(columns[i]);
        const QList<QVariant>& values = d.values.distinctValues(d.columnSlot.at(columns[i]));
        widths[i].reserve(size_t(values.size()));
        for (const QVariant& value : values) {
            // Strings are measured in place, without going through displayText; other types are
            // first turned into the text they show.
            const double w = value.metaType() == text ? m_body.width(*static_cast<const QString*>(value.constData()))
                                                      : m_body.width(displayText(value, column));
            widths[i].push_back(float(w));
        }
    }
    return widths;
}

void ReportLayout::sizeColumns()
{
    const ReportData& d = *m_data;
    const QList<TemplateColumn>& columns = d.tmpl.columns;
    const size_t n = size_t(columns.size());
    std::vector<double> natural(n, 0), minimum(n, 0), share(n, 0);
    // Plain value columns are measured row by row; dates and numbers by their widest form.
    std::vector<int> measuredColumns;
    for (size_t c = 0; c < n; ++c)
        if (columns.at(int(c)).value == TemplateColumn::Value::Field && columns.at(int(c)).format != TemplateColumn::Format::Date)
            measuredColumns.push_back(int(c));
    // Indexed by column. Columns not measured by value keep an empty list, which the wrapping pass
    // below uses to skip them.
    std::vector<std::vector<float>> cellWidth(n);
    std::vector<std::vector<float>> measured = valueWidths(measuredColumns);
    for (size_t i = 0; i < measuredColumns.size(); ++i)
        cellWidth[size_t(measuredColumns[i])] = std::move(measured[i]);
    for (size_t c = 0; c < n; ++c) {
        const TemplateColumn& col = columns.at(int(c));
        share[c] = col.width;
        double content = 0;
        switch (col.value) {
        case TemplateColumn::Value::ReportNumber:
            content = m_body.width(QString::number(d.rowCount()));
            break;
        case TemplateColumn::Value::GroupNumber:
            // The highest number stands for the whole column; without rows there is no maximum to
            // read, so 0 is measured.
            content = m_body.width(QString::number(d.groupNumber.isEmpty() ? 0 : *std::max_element(d.groupNumber.begin(), d.groupNumber.end())));
            break;
        case TemplateColumn::Value::Box:
            content = BoxSide;
            break;
        // A ruled blank has no content of its own: its width comes from the heading and its share
        // of the room.
        case TemplateColumn::Value::Line:
            break;
        case TemplateColumn::Value::Field:
            if (col.format == TemplateColumn::Format::Date) {
                content = m_body.width(widestDate(col, m_body));
                break;
            }
            for (const float w : cellWidth[c])
                content = std::max(content, double(w));
            break;
        }
        const double heading = m_bold.width(col.heading);
        // Slack widens only the text, not the padding; columnRoom takes both off again in reverse
        // order.
        natural[c] = std::max(content, heading) * Slack + 2 * CellPad;
        // Dates and numbers are never broken over lines: the names beside them wrap instead.
        const bool whole = col.value == TemplateColumn::Value::ReportNumber || col.value == TemplateColumn::Value::GroupNumber
                        || (col.value == TemplateColumn::Value::Field && col.format == TemplateColumn::Format::Date);
        // For unbreakable columns the content itself is a lower bound. The others may shrink to
        // their heading's longest word, but not below the side of a box.
        const double unbroken = whole ? std::max(content, longestWord(col.heading, m_bold)) : std::max(longestWord(col.heading, m_bold), BoxSide);
        // A minimum must not exceed the natural width. A column with neither heading nor content
        // has a natural width of 6, while the box side alone would ask for 7.5 * 1.03 + 6 =
        // 13.725.
        minimum[c] = std::min(natural[c], unbroken * Slack + 2 * CellPad);
    }
    const std::vector<double> width = fitWidths(natural, minimum, share, lineWidth());
    // Holds one edge more than there are columns: column c lies between entries c and c + 1. The
    // edges are those of the first page column; painting shifts them by dx for the others.
    m_colX.assign(1, m_margins.left());
    for (const double w : width)
        m_colX.push_back(m_colX.back() + w);

    // Rows whose values are wider than their columns get more lines.
    for (size_t c = 0; c < n; ++c) {
        if (cellWidth[c].empty())
            continue;
        const double room = columnRoom(int(c));
        const int slot = d.columnSlot.at(int(c));
        const QList<QVariant>& values = d.values.distinctValues(slot);
        std::vector<int> lines(cellWidth[c].size(), 0);   // by distinct value; 0: fits on one
        bool wraps = false;
        for (size_t v = 0; v < lines.size(); ++v) {
            // The small tolerance absorbs rounding from the float widths and from subtracting
            // column edges; without it a value that exactly fills its column could count as too
            // wide.
            if (cellWidth[c][v] > room + 0.01) {
                lines[v] = m_body.lineCount(displayText(values.at(qsizetype(v)), columns.at(int(c))), room);
                wraps = true;
            }
        }
        if (!wraps)
            continue;
        // Created only when the first wrapping column turns up, so reports without wrapped rows
        // store nothing per row.
        if (m_rowLines.empty())
            m_rowLines.assign(size_t(d.rowCount()), 1);
        for (int r = 0; r < d.rowCount(); ++r)
            if (const int l = lines[size_t(d.values.valueIndex(r, slot))]; l > 0)
                m_rowLines[size_t(r)] = quint8(std::clamp(l, int(m_rowLines[size_t(r)]), 255));
    }
}

void ReportLayout::sizeHeader()
{
    m_headingLines.clear();
    for (int c = 0; c < m_data->tmpl.columns.size(); ++c)
        m_headingLines.append(m_bold.wrap(m_data->tmpl.columns.at(c).heading, columnRoom(c)));
    // The print date stands on the title's first baseline, so its width and a gap of 12 points are
    // kept free. The subtitle sits lower and gets the full line.
    const double room = m_pageSize.width() - m_margins.left() - m_margins.right() - m_small.width(printedText()) - 12;
    m_titleLines = m_title.wrap(m_data->title, room / Slack);
    // A sighting report's filter in words can be longer than the line.
    m_subtitleLines.clear();
    if (!m_data->subtitle.isEmpty())
        m_subtitleLines = m_body.wrap(m_data->subtitle, (m_pageSize.width() - m_margins.left() - m_margins.right()) / Slack);
}

// Puts the report into one sequence in reading order, each item with its line count, so that
// splitting and painting only walk a list. An item's row means a data row, except for totals,
// where it is the index of the total.
void ReportLayout::buildItems()
{
    const ReportData& d = *m_data;
    const int groups = int(d.groupSlot.size());
    const double width = lineWidth();
    m_items.reserve(size_t(d.rowCount()) + 16);
    std::vector<int> groupStart(size_t(groups), 0);
    // Closes from the innermost level outwards, as footers nest. The count is the distance from
    // the group's first row to the row after its last: started at 4 and ended by a break at 9, it
    // has 5 rows.
    auto closeGroups = [&](int fromLevel, int endRow) {
        for (int g = groups - 1; g >= fromLevel; --g)
            if (!d.tmpl.groups.at(g).footer.isEmpty()) {
                const int count = endRow - groupStart[size_t(g)];
                const int lines = m_body.lineCount(groupFooter(g, groupStart[size_t(g)], count), (width - g * GroupIndent) / Slack);
                // Keeps the group's first row and count, from which paintColumn builds the same
                // footer text again.
                m_items.push_back({Item::GroupFooter, quint8(g), quint8(std::min(lines, 255)), groupStart[size_t(g)], count});
            }
    };
    for (int r = 0; r < d.rowCount(); ++r) {
        // For a row that continues all its groups this equals the number of groups, and neither
        // footers nor headings are added.
        const int level = d.breakLevel(r);
        // Runs before the loop below overwrites groupStart, because the footers still need the old
        // starting rows. Before row 0 there is nothing to close.
        if (r > 0)
            closeGroups(level, r);
        for (int g = level; g < groups; ++g) {
            groupStart[size_t(g)] = r;
            const int lines = m_group.lineCount(groupHeading(g, r), (width - g * GroupIndent) / Slack);
            m_items.push_back({Item::GroupHeader, quint8(g), quint8(std::min(lines, 255)), r, 0});
        }
        m_items.push_back({Item::Row, 0, m_rowLines.empty() ? quint8(1) : m_rowLines[size_t(r)], r, 0});
    }
    if (d.rowCount() > 0)
        closeGroups(0, d.rowCount());
    else
        m_items.push_back({Item::Empty, 0, 1, 0, 0});
    if (!d.tmpl.totals.isEmpty()) {
        m_items.push_back({Item::TotalsRule, 0, 1, 0, 0});
        for (int i = 0; i < d.tmpl.totals.size(); ++i)
            m_items.push_back({Item::Total, 0, 1, i, 0});
    }
}

// Fills page columns from the top, item by item, and records where each begins. An A4 sheet 842
// high with the default margins and a 48-point header leaves 842 - 32 - 22 - 84 = 704 points, room
// for 56 single-line rows.
void ReportLayout::splitPages()
{
    const int groups = int(m_data->groupSlot.size());
    const double width = lineWidth();
    const double bodyTop = m_margins.top() + headerHeight();
    const double bodyBottom = m_pageSize.height() - m_margins.bottom() - FooterHeight;
    // On a very low sheet the header and footer could use up the body; room for two rows is
    // assumed even then.
    const double room = std::max(bodyBottom - bodyTop, RowHeight * 2);
    std::vector<int> groupStart(size_t(groups), 0);
    double y = 0;
    m_pageStart.push_back(0);
    for (size_t i = 0; i < m_items.size(); ++i) {
        // Tracks the first row of the current group at each level, which is what a repeated
        // heading needs to find its value.
        if (m_items[i].kind == Item::GroupHeader)
            groupStart[size_t(m_items[i].level)] = m_items[i].row;
        double need = itemHeight(m_items[i]);
        // A group heading never ends a page alone; nor does the rule above the totals.
        if ((m_items[i].kind == Item::GroupHeader || m_items[i].kind == Item::TotalsRule) && i + 1 < m_items.size())
            need += itemHeight(m_items[i + 1]);
        // The first condition keeps an item that is taller than the room in the page column begun
        // for it, instead of starting another and leaving an empty one behind.
        if (int(i) > m_pageStart.back() && y + need > room) {
            m_pageStart.push_back(int(i));
            const int open = openGroups(m_items[i]);
            // The rows of all repeated headings lie in one flat list, and m_pageGroupFirst says
            // where each page column's part begins. If the second page column has 2 open groups
            // and the third has 1, the offsets are 0 and 2.
            m_pageGroupRows.insert(m_pageGroupRows.end(), groupStart.begin(), groupStart.begin() + open);
            m_pageGroupFirst.push_back(int(m_pageGroupRows.size()) - open);
            y = 0;
            for (int g = 0; g < open; ++g) {
                const int lines = m_group.lineCount(groupHeading(g, groupStart[size_t(g)]) + kContinued,
                                                    (width - g * GroupIndent) / Slack);
                // Repeated headings use up room before the first item, so y starts below them;
                // paintColumn moves down by the same amounts.
                y += GroupHeaderHeight + (lines - 1) * GroupLineHeight;
            }
        }
        y += itemHeight(m_items[i]);
    }
}

void ReportLayout::paintPage(QPainter& painter, int page, const QRectF& target) const
{
    PageCanvas canvas(painter);
    paintPage(canvas, page, target);
}

void ReportLayout::paintPage(PageCanvas& p, int page, const QRectF& target) const
{
    // A page number out of range paints nothing, not even the white sheet.
    if (page < 0 || page >= pageCount())
        return;
    const ReportData& d = *m_data;
    const ReportTemplate& t = d.tmpl;
    // The scale is taken from the width alone, so target should have the page's proportions. A
    // 595-point page on a target 1190 wide gives s = 2.
    const PageScale sc{target, target.width() / m_pageSize.width(), double(p.dpi())};
    const double pageW = m_pageSize.width();
    const double pageH = m_pageSize.height();

    // Paired with the restore at the end, so the caller's painter gets back its pen, font and
    // render hints.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.fillRect(target, Qt::white);
    TextPainter text(p, m_shaped);
    const QColor ink(0x20, 0x20, 0x20);
    const QColor grey(0x70, 0x70, 0x70);
    QPen rule(ink);
    rule.setWidthF(sc.len(0.8));

    const QFont titleFont = sc.font(TitlePt, true);
    const QFont smallFont = sc.font(SmallPt);
    const QFont bodyFont = sc.font(BodyPt);
    const QFont boldFont = sc.font(BodyPt, true);
    const double left = m_margins.left(), right = pageW - m_margins.right();

    // Page header: the heading (wrapped, never cut), the print date, the subtitle.
    double y = m_margins.top() + 16;
    text.setPen(grey);
    text.setFont(smallFont);
    drawLine(text, printedText(), sc.x(left), sc.x(right), sc.y(y), Qt::AlignRight);
    text.setPen(ink);
    text.setFont(titleFont);
    drawLines(text, m_titleLines, sc.x(left), sc.x(right), sc.y(y), sc.len(TitleLineHeight), Qt::AlignLeft);
    y = m_margins.top() + TitleHeight + (m_titleLines.size() - 1) * TitleLineHeight;
    if (!m_subtitleLines.isEmpty()) {
        text.setFont(bodyFont);
        drawLines(text, m_subtitleLines, sc.x(left), sc.x(right), sc.y(y + 9), sc.len(SubtitleLineHeight), Qt::AlignLeft);
        y += SubtitleHeight + (m_subtitleLines.size() - 1) * SubtitleLineHeight;
    }
    y += HeadingGap;

    // Column headings, on every page and over every page column.
    int headingLines = 1;
    for (const QStringList& lines : m_headingLines)
        headingLines = std::max(headingLines, int(lines.size()));
    // Comes to the top margin plus headerHeight(), the position splitPages measured the body from.
    const double bodyTop = y + HeadingHeight + (headingLines - 1) * HeadingLineHeight;
    const int across = m_across;
    // The second condition ends the last page early where fewer page columns are left than fit
    // across.
    for (int k = 0; k < across && page * across + k < int(m_pageStart.size()); ++k) {
        const double dx = k * (lineWidth() + Gutter);
        text.setPen(ink);
        text.setFont(boldFont);
        for (int c = 0; c < t.columns.size(); ++c)
            drawLines(text, m_headingLines.at(c), sc.x(m_colX[size_t(c)] + dx + CellPad), sc.x(m_colX[size_t(c) + 1] + dx - CellPad),
                      sc.y(y + 11), sc.len(HeadingLineHeight), t.columns.at(c).align);
        // Pens go through text even for lines drawn directly on the canvas, so each colour change
        // has to be undone before more text is drawn.
        text.setPen(rule);
        p.drawLine(QPointF(sc.x(left + dx), sc.y(bodyTop - 2)), QPointF(sc.x(left + dx + lineWidth()), sc.y(bodyTop - 2)));
        paintColumn(p, text, target, page * across + k, dx, bodyTop);
    }

    // Page footer.
    const double fy = pageH - m_margins.bottom() - FooterHeight + 8;
    QPen thin(grey);
    thin.setWidthF(sc.len(0.4));
    text.setPen(thin);
    p.drawLine(QPointF(sc.x(left), sc.y(fy)), QPointF(sc.x(right), sc.y(fy)));
    text.setPen(grey);
    text.setFont(smallFont);
    const QString pageText = QStringLiteral("Page %1 of %2").arg(page + 1).arg(pageCount());
    drawLine(text, pageText, sc.x(left), sc.x(right), sc.y(fy + 11), Qt::AlignRight);
    drawLine(text, d.footer, sc.x(left), sc.x(right), sc.y(fy + 11), Qt::AlignLeft);
    // Text still held back has to go out before restore() drops the state it was set up with.
    text.flush();
    p.restore();
}

// Paints the items of one page column, counted through the whole report, from y downwards. dx
// moves everything sideways from the first page column's place.
void ReportLayout::paintColumn(PageCanvas& p, TextPainter& text, const QRectF& target, int column, double dx, double y) const
{
    const ReportData& d = *m_data;
    const ReportTemplate& t = d.tmpl;
    const PageScale sc{target, target.width() / m_pageSize.width(), double(p.dpi())};
    const QColor ink(0x20, 0x20, 0x20);
    const QColor grey(0x70, 0x70, 0x70);
    QPen rule(ink);
    rule.setWidthF(sc.len(0.8));
    const QFont bodyFont = sc.font(BodyPt);
    const QFont boldFont = sc.font(BodyPt, true);
    const QFont groupFont = sc.font(GroupPt, true);
    const QFont italicFont = sc.font(BodyPt, false, true);
    const double left = m_margins.left() + dx, width = lineWidth(), right = left + width;

    const int first = m_pageStart[size_t(column)];
    // An item range ends where the next page column starts; the last one runs to the end of the
    // list.
    const int last = column + 1 < int(m_pageStart.size()) ? m_pageStart[size_t(column) + 1] : int(m_items.size());
    const QColor shade(0xf1, 0xf1, 0xf1);
    const double rowAscent = RowHeight - 3.2;
    // Counts rows for the shading, every second one being shaded. It starts again at each page
    // column and after each group heading, so the first row there is plain.
    int band = 0;
    text.setFont(bodyFont);
    bool bodyFontSet = true;   // rows are the most items: set their font only after others
    text.setPen(ink);
    const auto groupLines = [&](const QString& text, int level) {
        return m_group.wrap(text, (width - level * GroupIndent) / Slack);
    };
    // A page that starts inside groups repeats their headings.
    if (const int open = openGroups(m_items[size_t(first)]); open > 0) {
        text.setFont(groupFont);
        bodyFontSet = false;
        for (int g = 0; g < open; ++g) {
            // The first page column has no entry in m_pageGroupFirst, as splitPages adds one only
            // at a break; hence column - 1.
            const int groupRow = m_pageGroupRows[size_t(m_pageGroupFirst[size_t(column) - 1] + g)];
            const QStringList lines = groupLines(groupHeading(g, groupRow) + kContinued, g);
            drawLines(text, lines, sc.x(left + g * GroupIndent), sc.x(right), sc.y(y + GroupHeaderHeight - 6),
                      sc.len(GroupLineHeight), Qt::AlignLeft);
            y += GroupHeaderHeight + (lines.size() - 1) * GroupLineHeight;
        }
    }
    for (int i = first; i < last; ++i) {
        const Item& item = m_items[size_t(i)];
        const double h = itemHeight(item);
        switch (item.kind) {
        case Item::Row: {
            if (band++ % 2 == 1)
                p.fillRect(QRectF(sc.x(left), sc.y(y), sc.len(width), sc.len(h)), shade);
            if (!bodyFontSet) {
                text.setFont(bodyFont);
                bodyFontSet = true;
            }
            for (int c = 0; c < t.columns.size(); ++c) {
                const TemplateColumn& col = t.columns.at(c);
                // The same padding that columnRoom subtracts, so wrapped lines fit between these
                // edges.
                const double cl = m_colX[size_t(c)] + dx + CellPad, cr = m_colX[size_t(c) + 1] + dx - CellPad;
                if (col.value == TemplateColumn::Value::Box) {
                    const double bx = col.align & Qt::AlignHCenter ? (cl + cr - BoxSide) / 2 : cl;
                    QPen boxPen(ink);
                    boxPen.setWidthF(sc.len(0.6));
                    text.setPen(boxPen);
                    // Placed by the height of a single line, so in a wrapped row the box stays
                    // level with the first line, 2.5 points below the row's top.
                    p.drawRect(QRectF(sc.x(bx), sc.y(y + (RowHeight - BoxSide) / 2), sc.len(BoxSide), sc.len(BoxSide)));
                    text.setPen(ink);
                    continue;
                }
                if (col.value == TemplateColumn::Value::Line) {
                    QPen linePen(grey);
                    linePen.setWidthF(sc.len(0.4));
                    text.setPen(linePen);
                    // One point under the first line's baseline, as if the blank were to be filled
                    // in beside the printed text.
                    p.drawLine(QPointF(sc.x(cl), sc.y(y + rowAscent + 1)), QPointF(sc.x(cr), sc.y(y + rowAscent + 1)));
                    text.setPen(ink);
                    continue;
                }
                drawLines(text, cellLines(item.row, c), sc.x(cl), sc.x(cr), sc.y(y + rowAscent), sc.len(RowLineHeight), col.align);
            }
            break;
        }
        case Item::GroupHeader: {
            band = 0;
            text.setFont(groupFont);
            bodyFontSet = false;
            drawLines(text, groupLines(groupHeading(item.level, item.row), item.level), sc.x(left + item.level * GroupIndent),
                      sc.x(right), sc.y(y + GroupHeaderHeight - 6), sc.len(GroupLineHeight), Qt::AlignLeft);
            break;
        }
        case Item::GroupFooter: {
            text.setFont(italicFont);
            bodyFontSet = false;
            QPen thin(grey);
            thin.setWidthF(sc.len(0.4));
            text.setPen(thin);
            p.drawLine(QPointF(sc.x(left), sc.y(y + 2)), QPointF(sc.x(right), sc.y(y + 2)));
            text.setPen(ink);
            // Wrapped with the measure and width that buildItems counted the lines with, so the
            // item's height matches the lines drawn. The rule above it spans the full page column;
            // only the text is indented.
            const QStringList lines = m_body.wrap(groupFooter(item.level, item.row, item.count), (width - item.level * GroupIndent) / Slack);
            drawLines(text, lines, sc.x(left + item.level * GroupIndent), sc.x(right), sc.y(y + 12), sc.len(RowLineHeight), Qt::AlignLeft);
            break;
        }
        case Item::TotalsRule:
            text.setPen(rule);
            p.drawLine(QPointF(sc.x(left), sc.y(y + 4)), QPointF(sc.x(right), sc.y(y + 4)));
            text.setPen(ink);
            break;
        case Item::Total: {
            text.setFont(boldFont);
            bodyFontSet = false;
            // Works on a copy, as the template's text is shared by every painting. The number
            // comes from the data, which knows whether to count rows or distinct values.
            QString total = t.totals.at(item.row).text;
            total.replace(QLatin1String("{count}"), QString::number(d.totalCount(item.row)));
            drawLine(text, total, sc.x(left), sc.x(right), sc.y(y + 11), Qt::AlignLeft);
            break;
        }
        case Item::Empty:
            text.setFont(italicFont);
            bodyFontSet = false;
            text.draw(QStringLiteral("No rows were selected for this report."), sc.x(left), sc.y(y + 11));
            break;
        }
        y += h;
    }
    // The column's text goes out at once: shading and rules lie under it, where it
    // never reaches.
    text.flush();
}
