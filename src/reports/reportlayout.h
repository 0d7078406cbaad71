#pragma once

#include "reportdata.h"

#include <QPageLayout>
#include <QSizeF>
#include <memory>
#include <vector>

class QPainter;
class QRectF;

// Splits a report into pages of one size and paints any page into any QPainter: the
// preview, the printer and PDF all go through paintPage(). Splitting is one pass of
// integer arithmetic over the rows (no text is measured), so a large report shows its
// first page at once.
class ReportLayout {
public:
    // pageSize in points (1/72 inch), the whole sheet; the layout keeps its own margins.
    ReportLayout(std::shared_ptr<const ReportData> data, const QSizeF& pageSize);

    int pageCount() const { return int(m_pageStart.size()); }
    QSizeF pageSize() const { return m_pageSize; }
    const ReportData& data() const { return *m_data; }

    // Paints page (0-based) scaled to fill target, in the painter's device coordinates.
    void paintPage(QPainter& painter, int page, const QRectF& target) const;

    // A4 or Letter as the locale prefers, in the template's orientation.
    static QPageLayout defaultPageLayout(const ReportTemplate& t);

private:
    struct Item {
        enum Kind : quint8 { GroupHeader, Row, GroupFooter, TotalsRule, Total, Empty };
        Kind kind;
        quint8 level;
        int row;       // the row it belongs to; GroupHeader, GroupFooter: the group's first row;
                       // Total: the total's index
        int count;     // GroupFooter: rows in the group
    };
    double itemHeight(const Item& item) const;
    // The group levels still open at an item, whose headings a new page repeats.
    int openGroups(const Item& item) const;
    void build();

    std::shared_ptr<const ReportData> m_data;
    QSizeF m_pageSize;
    std::vector<Item> m_items;
    std::vector<int> m_pageStart;   // first item of each page
    // For each page after the first, the first rows of the groups open at its start.
    std::vector<int> m_pageGroupRows;
    std::vector<int> m_pageGroupFirst;   // per page from the second: its start in m_pageGroupRows
};
