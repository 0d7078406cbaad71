/*
 * Shows a report page by page in a window of its own, with zoom, page setup, printing and export.
 * ReportPreview owns the layout and the controls, while ReportPageView holds the current page and
 * zoom and paints from that layout. Page turns go through showPage() and zoom changes through
 * setZoom(); both let the view clamp the value and then call updateControls(), which reads the
 * result back. Printing and export lay the report out anew for their page instead of using what
 * the view painted. The page chosen in Page Setup is kept in memory for later previews.
 */
#include "reportpreview.h"

#include "printing.h"
#include "reportoutput.h"

#include "data/errors.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QFileInfo>
#include <QHash>
#include <QProgressDialog>
#include <QScreen>
#include <QStyle>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// Must stay ascending: zoomIn() takes the first step above the current zoom and zoomOut() searches
// from the end for the first one below it.
const double zoomSteps[] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0};

QToolButton* toolButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(name);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    return b;
}

// "1 row", "2 rows": no translation is loaded to make "%n row(s)" read so.
QString counted(int count, const QString& one, const QString& many)
{
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

// What Page Setup chose, kept for the previews that follow while the program runs: the
// paper and its margins for every report, the orientation for the same report.
struct ChosenPage {
    // Unset until a Page Setup is accepted; the margins count only once it is set.
    std::optional<QPageSize> paper;
    QMarginsF margins;   // in points, with the paper
    QHash<QString, QPageLayout::Orientation> orientations;   // by report file name
};

ChosenPage& chosenPage()
{
    // Made on first use and shared by the previews until the program ends; it is not saved
    // anywhere.
    static ChosenPage chosen;
    return chosen;
}

QString reportKey(const ReportTemplate& t)
{
    // Folder and letter case are dropped, so files of the same name in two folders share one
    // orientation.
    return QFileInfo(t.fileName).fileName().toLower();
}

// Starts from the template's defaults and overrides only what was chosen, so a report whose
// orientation was never set keeps the template's even when the paper comes from another report.
QPageLayout startingPageLayout(const ReportTemplate& t)
{
    QPageLayout page = ReportLayout::defaultPageLayout(t);
    const ChosenPage& chosen = chosenPage();
    if (chosen.paper) {
        page.setPageSize(*chosen.paper);
        page.setMargins(chosen.margins);
    }
    const auto orientation = chosen.orientations.constFind(reportKey(t));
    if (orientation != chosen.orientations.constEnd())
        page.setOrientation(*orientation);
    return page;
}

void keepChosenPage(const ReportTemplate& t, const QPageLayout& page)
{
    chosenPage().paper = page.pageSize();
    // Converted to points whatever unit the layout uses, as the field requires.
    chosenPage().margins = page.margins(QPageLayout::Point);
    chosenPage().orientations.insert(reportKey(t), page.orientation());
}

} // namespace

ReportPageView::ReportPageView(const ReportLayout& layout, QWidget* parent)
    : QWidget(parent), m_layout(layout)
{
    setObjectName(QStringLiteral("pageView"));
    // Qt does not clear the background for such a widget, so paintEvent() must cover its whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The scroll area does not resize its widget by default, so the view sets its own size here
    // and after each zoom.
    resize(sizeHint());
}

QSize ReportPageView::sizeHint() const
{
    // Points are 1/72 inch: at 96 dpi and zoom 1.0 the factor is 96 / 72 = 1.33, and a Letter page
    // of 612 x 792 points becomes 816 x 1056 pixels.
    const double perPoint = m_zoom * logicalDpiX() / 72.0;
    return QSize(qRound(m_layout.pageSize().width() * perPoint), qRound(m_layout.pageSize().height() * perPoint));
}

void ReportPageView::setPage(int page)
{
    // 0-based. The inner max keeps the upper bound at 0 for a layout without pages, since
    // std::clamp needs a lower bound no greater than the upper.
    m_page = std::clamp(page, 0, std::max(0, m_layout.pageCount() - 1));
    update();
}

void ReportPageView::setZoom(double zoom)
{
    // Wider than the listed steps, because Fit Width may ask for a value between or beyond them.
    m_zoom = std::clamp(zoom, 0.2, 4.0);
    resize(sizeHint());
    update();
}

void ReportPageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The page is scaled to the widget's rectangle, so the zoom acts through the widget's size
    // alone.
    m_layout.paintPage(p, m_page, QRectF(rect()));
}

// m_layout is built from m_pageLayout, so the class must declare m_pageLayout first: members are
// initialised in the order of their declaration, not of this list.
ReportPreview::ReportPreview(std::shared_ptr<const ReportData> report, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_report(report),
      m_pageLayout(startingPageLayout(report->tmpl)),
      m_layout(report, m_pageLayout)
{
    setObjectName(QStringLiteral("frmReportPreview"));
    // The window frees itself on close, so it must be created with new, and a pointer to it is not
    // valid after that.
    setAttribute(Qt::WA_DeleteOnClose);
    // An open preview does not keep the program running after its main window closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(report->windowTitle.isEmpty() ? report->title : report->windowTitle);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 4, 6, 4);
    cmdFirst = toolButton(QStringLiteral("|<"), QStringLiteral("cmdFirst"), this);
    cmdPrevious = toolButton(QStringLiteral("<"), QStringLiteral("cmdPrevious"), this);
    cmdNext = toolButton(QStringLiteral(">"), QStringLiteral("cmdNext"), this);
    cmdLast = toolButton(QStringLiteral(">|"), QStringLiteral("cmdLast"), this);
    cmdFirst->setToolTip(tr("First page"));
    cmdPrevious->setToolTip(tr("Previous page (Page Up)"));
    cmdNext->setToolTip(tr("Next page (Page Down)"));
    cmdLast->setToolTip(tr("Last page"));
    // A screen reader would say only the glyphs.
    cmdFirst->setAccessibleName(tr("First page"));
    cmdPrevious->setAccessibleName(tr("Previous page"));
    cmdNext->setAccessibleName(tr("Next page"));
    cmdLast->setAccessibleName(tr("Last page"));
    spnPage = new QSpinBox(this);
    spnPage->setObjectName(QStringLiteral("spnPage"));
    // At least 1, so the box keeps a valid range even for a report without pages.
    spnPage->setRange(1, std::max(1, pageCount()));
    spnPage->setAccessibleName(tr("Page"));
    lblPages = new QLabel(this);
    lblPages->setObjectName(QStringLiteral("lblPages"));
    lblPages->setContentsMargins(4, 0, 4, 0);
    cmbZoom = new QComboBox(this);
    cmbZoom->setObjectName(QStringLiteral("cmbZoom"));
    cmbZoom->setAccessibleName(tr("Zoom"));
    // The factor travels as the item's data: choosing an entry reads it back, and updateControls()
    // looks the current zoom up by it. The text is only for display.
    for (double z : zoomSteps)
        cmbZoom->addItem(QStringLiteral("%1%").arg(qRound(z * 100)), z);
    auto* cmdZoomOut = toolButton(QStringLiteral("-"), QStringLiteral("cmdZoomOut"), this);
    auto* cmdZoomIn = toolButton(QStringLiteral("+"), QStringLiteral("cmdZoomIn"), this);
    cmdZoomOut->setAccessibleName(tr("Zoom out"));
    cmdZoomIn->setAccessibleName(tr("Zoom in"));
    cmdZoomOut->setToolTip(tr("Zoom out (%1)").arg(QKeySequence(QKeySequence::ZoomOut).toString(QKeySequence::NativeText)));
    cmdZoomIn->setToolTip(tr("Zoom in (%1)").arg(QKeySequence(QKeySequence::ZoomIn).toString(QKeySequence::NativeText)));
    auto* cmdFit = toolButton(tr("Fit &Width"), QStringLiteral("cmdFitWidth"), this);
    auto* cmdPageSetup = toolButton(tr("Page Set&up..."), QStringLiteral("cmdPageSetup"), this);
    auto* cmdPrint = toolButton(tr("&Print..."), QStringLiteral("cmdPrint"), this);
    // Short captions keep the bar within a small screen; the tips say the rest.
    auto* cmdPdf = toolButton(tr("P&DF..."), QStringLiteral("cmdExportPdf"), this);
    auto* cmdCsv = toolButton(tr("&CSV..."), QStringLiteral("cmdExportCsv"), this);
    cmdPdf->setToolTip(tr("Export the report as a PDF file"));
    cmdCsv->setToolTip(tr("Export the report as a CSV file for a spreadsheet"));
    cmdPageSetup->setToolTip(tr("Paper size, orientation and margins"));
    auto* cmdClose = toolButton(tr("Close"), QStringLiteral("cmdClose"), this);
    // The casts give the braced list one element type, without which the loop could not deduce it.
    for (QWidget* w : {static_cast<QWidget*>(cmdFirst), static_cast<QWidget*>(cmdPrevious),
                       static_cast<QWidget*>(spnPage), static_cast<QWidget*>(lblPages),
                       static_cast<QWidget*>(cmdNext), static_cast<QWidget*>(cmdLast)})
        bar->addWidget(w);
    bar->addSpacing(16);
    bar->addWidget(cmdZoomOut);
    bar->addWidget(cmbZoom);
    bar->addWidget(cmdZoomIn);
    bar->addWidget(cmdFit);
    bar->addSpacing(16);
    bar->addWidget(cmdPageSetup);
    bar->addWidget(cmdPrint);
    bar->addWidget(cmdPdf);
    bar->addWidget(cmdCsv);
    bar->addStretch();
    bar->addWidget(cmdClose);

    // Made without a parent because setWidget() below takes ownership of it.
    m_view = new ReportPageView(m_layout);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrPages"));
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setWidget(m_view);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setContentsMargins(6, 2, 6, 2);
    showRowCount();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(lblStatus);

    connect(cmdFirst, &QToolButton::clicked, this, [this] { showPage(1); });
    connect(cmdPrevious, &QToolButton::clicked, this, &ReportPreview::previousPage);
    connect(cmdNext, &QToolButton::clicked, this, &ReportPreview::nextPage);
    connect(cmdLast, &QToolButton::clicked, this, [this] { showPage(pageCount()); });
    // Typing or stepping a number lands here. updateControls() blocks this signal when it sets the
    // box itself, so the two do not call each other.
    connect(spnPage, &QSpinBox::valueChanged, this, &ReportPreview::showPage);
    connect(cmdZoomIn, &QToolButton::clicked, this, &ReportPreview::zoomIn);
    connect(cmdZoomOut, &QToolButton::clicked, this, &ReportPreview::zoomOut);
    connect(cmdFit, &QToolButton::clicked, this, &ReportPreview::fitWidth);
    // activated comes only from a choice by the user, not from the index that updateControls()
    // sets.
    connect(cmbZoom, &QComboBox::activated, this, [this](int i) { setZoom(cmbZoom->itemData(i).toDouble()); });
    connect(cmdPageSetup, &QToolButton::clicked, this, &ReportPreview::pageSetup);
    connect(cmdPrint, &QToolButton::clicked, this, &ReportPreview::print);
    // The lambda drops the checked flag that clicked carries and calls with no path, which makes
    // the export ask for a file.
    connect(cmdPdf, &QToolButton::clicked, this, [this] { exportPdf(); });
    connect(cmdCsv, &QToolButton::clicked, this, [this] { exportCsv(); });
    connect(cmdClose, &QToolButton::clicked, this, &QWidget::close);
    // Shortcuts act for the whole window and come before ordinary key handling, so Page Down and
    // Page Up turn pages even when the scroll area has the focus.
    new QShortcut(QKeySequence(Qt::Key_PageDown), this, this, &ReportPreview::nextPage);
    new QShortcut(QKeySequence(Qt::Key_PageUp), this, this, &ReportPreview::previousPage);
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home), this, this, [this] { showPage(1); });
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_End), this, this, [this] { showPage(pageCount()); });
    spnPage->installEventFilter(this);
    new QShortcut(QKeySequence::ZoomIn, this, this, &ReportPreview::zoomIn);
    new QShortcut(QKeySequence::ZoomOut, this, this, &ReportPreview::zoomOut);
    // Ctrl+= is the plus key without Shift on most keyboards; a second binding of the same
    // keys would make both silent.
    const QKeySequence plusKey(Qt::CTRL | Qt::Key_Equal);
    if (!QKeySequence::keyBindings(QKeySequence::ZoomIn).contains(plusKey))
        new QShortcut(plusKey, this, this, &ReportPreview::zoomIn);
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_0), this, this, [this] { setZoom(1.0); });
    new QShortcut(QKeySequence::Print, this, this, &ReportPreview::print);
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);

    // A page at its printed size, as tall as the screen allows.
    const QSize page = m_view->sizeHint();
    QSize size(page.width() + 40, page.height() + 80);
    if (const QScreen* screen = this->screen()) {
        // Centred on the screen, as tall as it allows, so it never opens over the menu.
        const QRect available = screen->availableGeometry();
        // Each side is bounded by itself: an 816 x 1056 page asks for 856 x 1136, and a screen
        // with 1920 x 1040 available allows 1728 x 936, so the window opens at 856 x 936.
        size = size.boundedTo(available.size() * 0.9);
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available));
    } else {
        resize(size);
    }
    // Last, because both calls reach updateControls(), which needs the view and the controls to
    // exist.
    setZoom(1.0);
    showPage(1);
}

int ReportPreview::currentPage() const
{
    // The view counts pages from 0; the window, its page box and showPage() count from 1.
    return m_view->page() + 1;
}

// Takes any number, since the view clamps it: 0 shows the first page and a number past the end the
// last. The controls are then set from the page really shown, not from the argument.
void ReportPreview::showPage(int page)
{
    m_view->setPage(page - 1);
    // A new page starts at its top, however far down the previous one was scrolled.
    m_scroll->verticalScrollBar()->setValue(0);
    updateControls();
}

bool ReportPreview::eventFilter(QObject* watched, QEvent* event)
{
    // The page number box would keep Ctrl+Home and Ctrl+End for its text: here they turn pages.
    if (watched == spnPage && event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only Ctrl alone counts, so Ctrl+Shift+End still selects text in the box. The event is
        // stopped without being accepted, which leaves the key to the window's shortcut.
        if (key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_Home || key->key() == Qt::Key_End))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ReportPreview::nextPage()
{
    showPage(currentPage() + 1);
}

void ReportPreview::previousPage()
{
    showPage(currentPage() - 1);
}

void ReportPreview::setZoom(double zoom)
{
    m_view->setZoom(zoom);
    updateControls();
}

void ReportPreview::zoomIn()
{
    // The 0.01 keeps a zoom that is a step, give or take rounding, from choosing itself again.
    // From 1.1 the next step is 1.25; at 3.0 or above nothing changes.
    for (double z : zoomSteps)
        if (z > m_view->zoom() + 0.01) {
            setZoom(z);
            return;
        }
}

void ReportPreview::zoomOut()
{
    // The mirror of zoomIn(): from 1.1 it goes to 1.0, and at 0.5 or below nothing changes.
    for (auto it = std::rbegin(zoomSteps); it != std::rend(zoomSteps); ++it)
        if (*it < m_view->zoom() - 0.01) {
            setZoom(*it);
            return;
        }
}

void ReportPreview::fitWidth()
{
    // Dividing by the zoom gives the page's width at 1.0. With a viewport of 1040 pixels the room
    // is 1020, and a page 816 wide gets the zoom 1020 / 816 = 1.25. The view's own limits still
    // apply to the result.
    const double natural = m_view->sizeHint().width() / m_view->zoom();
    const int room = m_scroll->viewport()->width() - 20;
    if (natural > 0 && room > 0)
        setZoom(room / natural);
}

void ReportPreview::updateControls()
{
    const int page = currentPage();
    {
        // Without the block, a changed value would call showPage() from within showPage().
        const QSignalBlocker block(spnPage);
        spnPage->setValue(page);
    }
    lblPages->setText(tr("of %1").arg(pageCount()));
    cmdFirst->setEnabled(page > 1);
    cmdPrevious->setEnabled(page > 1);
    cmdNext->setEnabled(page < pageCount());
    cmdLast->setEnabled(page < pageCount());
    // Finds only a zoom that is one of the steps; one set by Fit Width, such as 1.27, usually
    // gives -1.
    const int zoomIndex = cmbZoom->findData(m_view->zoom());
    const QSignalBlocker block(cmbZoom);
    if (zoomIndex >= 0) {
        cmbZoom->setCurrentIndex(zoomIndex);
    } else {
        cmbZoom->setEditable(true);
        cmbZoom->setEditText(QStringLiteral("%1%").arg(qRound(m_view->zoom() * 100)));
        cmbZoom->setEditable(false);
    }
}

// Returns "" when the dialog is cancelled, on which the exports end without a message.
QString ReportPreview::askFile(const QString& filter, const QString& suffix)
{
    QString base = windowTitle();
    // A slash in the title would be read as a folder: "Birds 1/2" is offered as "Birds 1-2".
    base.replace(QLatin1Char('/'), QLatin1Char('-'));
    QFileDialog dialog(this, tr("Export Report"), QDir::home().filePath(base + suffix), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without its ending still makes a file that a spreadsheet or a viewer opens.
    dialog.setDefaultSuffix(suffix.mid(1));
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

void ReportPreview::setPageLayout(const QPageLayout& page)
{
    // Read before the layout changes, to stay on the same page number where the new layout still
    // has it.
    const int current = currentPage();
    m_pageLayout = page;
    // The view is handed no new layout, only resized below, so it depends on this same object
    // being assigned in place.
    m_layout = ReportLayout(m_report, page);
    // Fewer pages may lower the box's value, which already calls showPage(); the layout must
    // therefore be the new one by now.
    spnPage->setRange(1, std::max(1, pageCount()));
    m_view->setZoom(m_view->zoom());   // the new paper's size
    showPage(std::min(current, pageCount()));
}

void ReportPreview::showRowCount()
{
    lblStatus->setText(counted(m_report->rowCount(), tr("row"), tr("rows")));
}

void ReportPreview::pageSetup()
{
    try {
        // The dialog works on a copy, so cancelling leaves the preview's layout as it was.
        QPageLayout layout = m_pageLayout;
        if (pageSetupWithDialog(layout, this)) {
            // Must come before keepChosenPage(), which stores m_pageLayout as set here.
            setPageLayout(layout);
            keepChosenPage(m_report->tmpl, m_pageLayout);
            // What the line said of an earlier print or export was of the pages before.
            showRowCount();
        }
    } catch (const SorviError& e) {
        lblStatus->setText(e.message());
    }
}

void ReportPreview::print()
{
    PrintJob job;
    job.documentName = windowTitle();
    job.pageLayout = m_pageLayout;
    // The layout paints its margins itself, so the device has to cover the whole sheet, as
    // paintReportPages() requires.
    job.fullPage = true;
    job.pageCount = pageCount();
    try {
        // Lays the report out again from the printer's own page layout, so paper changed on the
        // printer is respected; from and to are 1-based, and 0 stands for no limit.
        const auto paint = [this](QPagedPaintDevice& printer, int from, int to) { paintReportPages(m_report, printer, from, to); };
        QString file;
        // When this returns false, the status line keeps its text.
        if (printWithDialog(job, paint, this, &file))
            lblStatus->setText(file.isEmpty() ? tr("Sent to the printer.")
                                              : tr("Printed to %1").arg(QDir::toNativeSeparators(file)));
    } catch (const SorviError& e) {
        lblStatus->setText(e.message());
    }
}

void ReportPreview::exportPdf(const QString& path)
{
    const QString file = path.isEmpty() ? askFile(tr("PDF files (*.pdf)"), QStringLiteral(".pdf")) : path;
    if (file.isEmpty())
        return;
    // The progress dialog lives inside the try block, so a failure closes it before the message is
    // shown.
    try {
        // A long report takes a while: show how far it is and let it be stopped.
        QProgressDialog progress(tr("Writing %1 ...").arg(QFileInfo(file).fileName()), tr("Stop"), 0, pageCount(), this);
        progress.setObjectName(QStringLiteral("prgExport"));
        progress.setWindowModality(Qt::WindowModal);
        // In milliseconds: a quick export finishes without the dialog appearing.
        progress.setMinimumDuration(500);
        // Setting the value of a modal progress dialog also handles pending events, which is how a
        // click on Stop gets noticed. Returning false makes writeReportPdf() throw, even after the
        // last page, and the message of that error goes to the status line. Passing m_pageLayout
        // gives the file the same paper and margins as the preview.
        const int pages = writeReportPdf(m_report, file, [&](int done, int total) {
            progress.setMaximum(total);
            progress.setValue(done);
            return !progress.wasCanceled();
        }, m_pageLayout);
        lblStatus->setText(tr("%1 written to %2").arg(counted(pages, tr("page"), tr("pages")), QDir::toNativeSeparators(file)));
    } catch (const SorviError& e) {
        lblStatus->setText(e.message());
    }
}

// Takes its rows from the report data, not the layout, so page setup has no effect on the file.
void ReportPreview::exportCsv(const QString& path)
{
    const QString file = path.isEmpty() ? askFile(tr("CSV files (*.csv)"), QStringLiteral(".csv")) : path;
    if (file.isEmpty())
        return;
    try {
        // Every row of a long report takes a while: show how far it is and let it be stopped.
        QProgressDialog progress(tr("Writing %1 ...").arg(QFileInfo(file).fileName()), tr("Stop"), 0, m_report->rowCount(), this);
        progress.setObjectName(QStringLiteral("prgExport"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(500);
        // Called every 4096 rows and once at the end: 5000 rows report 4096 and 5000, while 100
        // rows report once. The whole text is built before the file is opened, so Stop, even at
        // the last call, leaves an earlier file untouched.
        writeReportCsv(*m_report, file, CsvBom::Write, [&](int done, int rows) {
            progress.setMaximum(rows);
            progress.setValue(done);
            return !progress.wasCanceled();
        });
        lblStatus->setText(tr("%1 written to %2").arg(counted(m_report->rowCount(), tr("row"), tr("rows")), QDir::toNativeSeparators(file)));
    } catch (const SorviError& e) {
        lblStatus->setText(e.message());
    }
}
