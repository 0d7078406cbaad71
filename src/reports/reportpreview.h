#pragma once

#include "reportlayout.h"

#include <QWidget>
#include <memory>

class QLabel;
class QScrollArea;
class QSpinBox;
class QComboBox;
class QToolButton;

// Shows one page of a report at a time, painted on demand by ReportLayout.
class ReportPageView : public QWidget {
    Q_OBJECT
public:
    explicit ReportPageView(const ReportLayout& layout, QWidget* parent = nullptr);
    void setPage(int page);
    void setZoom(double zoom);   // 1.0: the page at its printed size
    int page() const { return m_page; }
    double zoom() const { return m_zoom; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const ReportLayout& m_layout;
    int m_page = 0;
    double m_zoom = 1.0;
};

// The engine's preview: a top-level window with the report's title that pages through,
// zooms, prints (the system print dialog) and exports PDF and CSV. Failures of print or
// export show in its status line. Deletes itself when closed.
class ReportPreview : public QWidget {
    Q_OBJECT
public:
    explicit ReportPreview(std::shared_ptr<const ReportData> report, QWidget* parent = nullptr);

    int pageCount() const { return m_layout.pageCount(); }
    int currentPage() const;   // 1-based
    const ReportLayout& layout() const { return m_layout; }
    QPageLayout pageLayout() const { return m_pageLayout; }
    // Lays the report out again on another paper or orientation; print and PDF follow.
    void setPageLayout(const QPageLayout& page);

public slots:
    void showPage(int page);   // 1-based
    void nextPage();
    void previousPage();
    void zoomIn();
    void zoomOut();
    void fitWidth();
    void print();
    void pageSetup();   // the system's page setup dialog
    // Without a path, ask for one.
    void exportPdf(const QString& path = QString());
    void exportCsv(const QString& path = QString());

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setZoom(double zoom);
    void showRowCount();
    void updateControls();
    QString askFile(const QString& filter, const QString& suffix);

    std::shared_ptr<const ReportData> m_report;
    QPageLayout m_pageLayout;
    ReportLayout m_layout;
    ReportPageView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    QSpinBox* spnPage = nullptr;
    QLabel* lblPages = nullptr;
    QComboBox* cmbZoom = nullptr;
    QLabel* lblStatus = nullptr;
    QToolButton* cmdFirst = nullptr;
    QToolButton* cmdPrevious = nullptr;
    QToolButton* cmdNext = nullptr;
    QToolButton* cmdLast = nullptr;
};
