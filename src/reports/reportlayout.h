#pragma once

#include "pagecanvas.h"
#include "reportdata.h"
#include "textmeasure.h"
#include "textpainter.h"

#include <QPageLayout>
#include <QSizeF>
#include <memory>
#include <vector>

class QPainter;
class QRectF;

// Splits a report into pages of one size and paints any page into any QPainter: the
// preview, the printer and PDF all go through paintPage(). Columns are as wide as their
// longest value (and heading) where the line has room; where it has not, the widest
// columns share what is left and their long values wrap onto more lines. Headings are
// never cut: a long title or group heading wraps too. Building measures each distinct
// text once from cached advances, then makes one pass of arithmetic over the rows that
// splits the pages, so a large report shows its first page at once.
class ReportLayout {
public:
    // pageSize in points (1/72 inch), the whole sheet, and the margins inside it; the
    // header and footer lie within the margins. Margins that leave too little of the sheet
    // are narrowed to leave it.
    ReportLayout(std::shared_ptr<const ReportData> data, const QSizeF& pageSize,
                 const QMarginsF& margins = defaultMargins());
    // The page's whole sheet and margins.
    ReportLayout(std::shared_ptr<const ReportData> data, const QPageLayout& page);

    int pageCount() const;
    QSizeF pageSize() const { return m_pageSize; }
    QMarginsF margins() const { return m_margins; }
    const ReportData& data() const { return *m_data; }

    // Paints page (0-based) scaled to fill target, in the painter's device coordinates.
    void paintPage(QPainter& painter, int page, const QRectF& target) const;
    void paintPage(PageCanvas& canvas, int page, const QRectF& target) const;

    // A4 or Letter as the locale prefers, in the template's orientation, with the default
    // margins.
    static QPageLayout defaultPageLayout(const ReportTemplate& t);
    static QMarginsF defaultMargins();   // in points

private:
    struct Item {
        enum Kind : quint8 { GroupHeader, Row, GroupFooter, TotalsRule, Total, Empty };
        Kind kind;
        quint8 level;
        quint8 lines;  // text lines: a wrapped group heading or row
        int row;       // the row it belongs to; GroupHeader, GroupFooter: the group's first row;
                       // Total: the total's index
        int count;     // GroupFooter: rows in the group
    };
    double itemHeight(const Item& item) const;
    // The group levels still open at an item, whose headings a new page repeats.
    int openGroups(const Item& item) const;
    void build();
    void buildItems();
    void sizeColumns();
    // The measured width of each value column's texts (by column index), one for each of
    // its field's distinct values: a long report repeats its texts.
    std::vector<std::vector<float>> valueWidths(const std::vector<int>& columns) const;
    void sizeHeader();
    void splitPages();
    // What a cell shows, and its lines in its column.
    QStringList cellLines(int row, int column) const;
    QString groupHeading(int level, int firstRow) const;
    QString groupFooter(int level, int firstRow, int count) const;
    // The width a column's text may measure (a little less than the column's room).
    double columnRoom(int column) const;
    double headerHeight() const;
    // The width of one page column: the page's, or a share of it for a template printed
    // in columns across the page.
    double lineWidth() const;
    // Paints the items of one page column from its top y, shifted right by dx.
    void paintColumn(PageCanvas& p, TextPainter& text, const QRectF& target, int column, double dx, double y) const;

    std::shared_ptr<const ReportData> m_data;
    QSizeF m_pageSize;
    QMarginsF m_margins;
    int m_across;   // page columns
    TextMeasure m_body, m_bold, m_group, m_title, m_small;
    std::vector<double> m_colX;      // column edges in points, one more than columns
    std::vector<quint8> m_rowLines;  // lines per row; empty while every row has one
    QList<QStringList> m_headingLines;   // per column
    QStringList m_titleLines;
    QStringList m_subtitleLines;
    std::vector<Item> m_items;
    // First item of each page column; m_across of them make a page.
    std::vector<int> m_pageStart;
    // For each page column after the first, the first rows of the groups open at its start.
    std::vector<int> m_pageGroupRows;
    std::vector<int> m_pageGroupFirst;   // per page column from the second: its start in m_pageGroupRows
    mutable ShapedTexts m_shaped;   // what painting has shaped, for the next pages
};
