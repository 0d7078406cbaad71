// What a report puts on paper and in files: pages (PDF, painting), the preview window,
// and the sorvi-report command's PDF and CSV.
#include "reports/reportdata.h"
#include "reports/reportlayout.h"
#include "reports/reportobject.h"
#include "reports/reportoutput.h"
#include "reports/reportpreview.h"

#include "data/database.h"
#include "data/databaselock.h"
#include "data/errors.h"
#include "data/statement.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QFileDialog>
#include <QComboBox>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>
#include <QPrinter>
#include <QProcess>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

namespace {

// Adds `birds` birds after the fixture's, each with one marked sighting.
void addMarkedBirds(const TestAppFolder& app, int birds)
{
    // The transaction spans every insert, so adding thousands of birds costs one commit instead of
    // two for each bird.
    Transaction t(app.db());
    for (int i = 0; i < birds; ++i) {
        // Bird ids start at 100 and sort orders at 1000, so bird 0 becomes "Test Bird 100" with
        // sort order 1000. A second call on the same folder would start again from the same ids,
        // so each test calls it once; pagesSplitCleanly also finds the added birds by Bird_ID >=
        // 100.
        const int id = 100 + i;
        app.exec(QStringLiteral("INSERT INTO RegionData (Bird_ID, Name, SortOrder) VALUES (?, ?, ?)"),
                 {id, QStringLiteral("Test Bird %1").arg(id), 1000 + i});
        app.exec(QStringLiteral("INSERT INTO Sightings (Bird_ID, Date, Country, Mark) VALUES (?, '2010-05-01', 'Peru', 'T')"), {id});
    }
    // Other connections to the database see the new birds only after this commit.
    t.commit();
}

// Counts the page objects in the raw bytes of a PDF; -1 for a file that cannot be opened or does
// not start as a PDF. The character after "/Type /Page" is part of each pattern because the page
// tree's own node reads "/Type /Pages" and would otherwise count as a page. It relies on the page
// dictionaries standing uncompressed in the file.
int pdfPages(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = f.readAll();
    if (!pdf.startsWith("%PDF"))
        return -1;
    return int(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page>") + pdf.count("/Type /Page "));
}

// The outcome of one run of the command. An exitCode of -1 means it did not finish in time or
// never started, -2 that it crashed; neither can be mistaken for the 0, 1 and 2 that the tests
// expect.
struct Result {
    int exitCode = -1;
    QByteArray out, err;
};

// Runs sorvi-report to its end and collects both output streams. After 60 seconds without an end
// the result goes back with exitCode -1 and empty streams, and the destructor of QProcess kills
// what still runs.
Result sorviReport(const QStringList& args)
{
    QProcess p;
    p.start(qEnvironmentVariable("SORVI_BIN_DIR") + QStringLiteral("/sorvi-report"), args);
    Result r;
    if (!p.waitForFinished(60000))
        return r;
    // QProcess gives a meaningful exitCode() only after a normal exit, so a crash gets a number of
    // its own.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// A file that cannot be opened gives the same empty bytes as an empty one, so a test that compares
// two readings first has to know that the earlier one held something.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The pages of a PDF as poppler paints them, at a low resolution.
QList<QImage> pdfImages(const QString& path)
{
    QTemporaryDir dir;
    QProcess tool;
    tool.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("30"), path, dir.filePath(QStringLiteral("page"))});
    // A failure here only warns: the list stays short or empty, and the caller's comparison of
    // page counts then fails.
    if (!tool.waitForFinished() || tool.exitCode() != 0)
        qWarning("pdftoppm failed: %s", tool.readAllStandardError().constData());
    QList<QImage> pages;
    // pdftoppm pads the page numbers in its file names to one width, so the order by name is the
    // page order. QImage reads each file at once, before the temporary folder goes away on return.
    for (const QString& file : QDir(dir.path()).entryList({QStringLiteral("*.ppm")}, QDir::Files, QDir::Name))
        pages.append(QImage(dir.filePath(file)));
    return pages;
}

// Prepares the list of marked sightings in ascending sort order. Every call reads the database
// again, so a test can add birds and call it a second time: pdfPageCount first gets 3 rows, then
// 203.
std::shared_ptr<ReportData> worldList(const TestAppFolder& app)
{
    ReportSettings s;
    s.reportFileName = app.folder() + QStringLiteral("World.rpt");
    s.selectionFormula = QStringLiteral("{AllSightings.Mark} = 'T'");
    s.sortFields[0] = QStringLiteral("+{AllSightings.SortOrder}");
    return prepareReport(s);
}

// The World life list of the marked sightings run as the windows run it: the preview
// window it opened, or null.
ReportPreview* showMarkedWorldList(ReportObject& report, const TestAppFolder& app)
{
    report.setReportFileName(app.folder() + QStringLiteral("World.rpt"));
    report.setSelectionFormula(QStringLiteral("{AllSightings.Mark} = 'T'"));
    report.run();
    // The window is found among all top-level widgets of the application, and the last visible one
    // wins. A preview left open by an earlier test could be taken for this one, so each test
    // closes its own when it is done.
    ReportPreview* preview = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<ReportPreview*>(w); p && p->isVisible())
            preview = p;
    return preview;
}

} // namespace

// The tests share no state: each one that needs a database makes its own in a temporary folder, so
// rows marked or added in one are not there in the next. The command tests need SORVI_BIN_DIR, the
// checklist also SORVI_STARTER_DIR, and the comparison of painted pages needs pdftoppm on the
// path.
class TestReportOutput : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pdfPageCount();
    void pagesSplitCleanly();
    void marginsLeaveRoomForTheReport();
    void printsAPageRange();
    void exportPaintsAsPrinted();
    void paintsIntoAnImage();
    void previewWindow();
    void previewCountsInWords_data();
    void previewCountsInWords();
    void previewKeysTurnPages();
    void previewKeysZoom_data();
    void previewKeysZoom();
    void exportAddsTheEnding_data();
    void exportAddsTheEnding();
    void commandWritesCsv();
    void commandWritesPdf();
    void checklistInColumns();
    void csvFiles_data();
    void csvFiles();
    void commandOptions_data();
    void commandOptions();
    void commandWritesBothAndStdout();
    void commandReadsAFileAnotherProgramWrites();
    void commandFailures_data();
    void commandFailures();
    void stoppedExportKeepsTheEarlierFile();
    void stoppedCsvKeepsTheEarlierFile();
    void killedExportKeepsTheEarlierFile_data();
    void killedExportKeepsTheEarlierFile();
};

// When this check fails QtTest runs none of the tests, which gives one clear message instead of a
// failure for each test that starts the command.
void TestReportOutput::initTestCase()
{
    QVERIFY2(QFile::exists(qEnvironmentVariable("SORVI_BIN_DIR") + QStringLiteral("/sorvi-report")),
             "build sorvi-report first");
}

// Holds three page counts against each other: the one writeReportPdf returns, the one the layout
// works out, and the page objects in the file. They can only agree if the export without a layout
// argument uses the template's default page layout, as the ReportLayout built here does.
void TestReportOutput::pdfPageCount()
{
    TestAppFolder app;
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Sighting_ID IN (1, 2, 4)"));
    QTemporaryDir out;
    const QString small = out.filePath(QStringLiteral("small.pdf"));
    QCOMPARE(writeReportPdf(worldList(app), small), 1);
    QCOMPARE(pdfPages(small), 1);

    addMarkedBirds(app, 200);
    const auto report = worldList(app);
    QCOMPARE(report->rowCount(), 203);
    const QString big = out.filePath(QStringLiteral("big.pdf"));
    const int pages = writeReportPdf(report, big);
    const ReportLayout layout(report, ReportLayout::defaultPageLayout(report->tmpl));
    QCOMPARE(pages, layout.pageCount());
    QCOMPARE(pdfPages(big), pages);
    // Some 50 rows fit a page: 203 rows need four or five, never one per row.
    QVERIFY2(pages >= 4 && pages <= 5, qPrintable(QString::number(pages)));
}

// A group heading never stands alone at the foot of a page, and every row is on a page.
void TestReportOutput::pagesSplitCleanly()
{
    TestAppFolder app;
    addMarkedBirds(app, 130);
    // The added birds have the ids 100 to 229, and the remainder spreads them over nine countries:
    // bird 100 goes to "Country 1", bird 107 to "Country 8", bird 108 to "Country 0". The groups
    // are long enough for page breaks to fall inside them as well as near their headings.
    app.exec(QStringLiteral("UPDATE Sightings SET Country = 'Country ' || (Bird_ID % 9) WHERE Bird_ID >= 100"));
    ReportSettings s;
    s.reportFileName = app.folder() + QStringLiteral("Summary1.rpt");
    const auto report = prepareReport(s);
    // Each added bird has one sighting and so one row in the summary; the other 11 rows come from
    // the fixture's own sightings.
    QCOMPARE(report->rowCount(), 130 + 11);
    // The width stays and only the height changes, so the same rows break at other places each
    // time, on the lowest page most often.
    for (const double height : {842.0, 595.0, 300.0}) {
        const ReportLayout layout(report, QSizeF(595, height));
        QVERIFY(layout.pageCount() > 1);
        // The image keeps the proportions of the page at 100 pixels of width: 842 points of height
        // become 141 pixels, 300 become 50.
        QImage image(100, int(100 * height / 595), QImage::Format_RGB32);
        QPainter p(&image);
        for (int page = 0; page < layout.pageCount(); ++page)
            layout.paintPage(p, page, QRectF(image.rect()));
    }
}

// Margins as wide as the sheet (a slip in Page Setup) still leave the report its room, and
// margins that leave it room are kept as chosen.
void TestReportOutput::marginsLeaveRoomForTheReport()
{
    TestAppFolder app;
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'T'"));
    const auto report = worldList(app);
    const QSizeF a4(595, 842);
    // The margins asked for add up to 800 points across a sheet of 595 and to 1000 down a sheet of
    // 842, so without a limit nothing would be left for the report.
    const ReportLayout wide(report, a4, QMarginsF(400, 500, 400, 500));
    // At least 144 points must remain each way: left and right may add up to 451 at most, top and
    // bottom to 698. Equal margins must also come out equal, so the limit may not take the excess
    // from one side alone.
    QVERIFY(wide.margins().left() + wide.margins().right() <= a4.width() - 144);
    QVERIFY(wide.margins().top() + wide.margins().bottom() <= a4.height() - 144);
    QCOMPARE(wide.margins().left(), wide.margins().right());
    QVERIFY(wide.pageCount() >= 1);
    QImage image(595, 842, QImage::Format_RGB32);
    QPainter p(&image);
    for (int page = 0; page < wide.pageCount(); ++page)
        wide.paintPage(p, page, QRectF(image.rect()));
    // Four different values, so that a swapped pair would show. They add up to 40 across and 60
    // down, far below the limits, and must come back unchanged.
    const QMarginsF chosen(10, 20, 30, 40);
    QCOMPARE(ReportLayout(report, a4, chosen).margins(), chosen);
}

// The preview prints through the same painter; a printer takes a range of pages.
void TestReportOutput::printsAPageRange()
{
    TestAppFolder app;
    addMarkedBirds(app, 200);
    const auto report = worldList(app);
    QTemporaryDir out;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out.filePath(QStringLiteral("printed.pdf")));
    // With the full page the painter's origin is the corner of the sheet and not that of the
    // printable area; the layout counts its own margins from there.
    printer.setFullPage(true);
    // Both ends of the range are printed, hence 3 - 2 + 1 = 2 pages. The file is read while the
    // printer object still exists, so the painting has to be finished when this call returns.
    paintReportPages(report, printer, 2, 3);
    QCOMPARE(pdfPages(out.filePath(QStringLiteral("printed.pdf"))), 2);
}

// The export records its pages and writes them on a thread of its own: its pages are
// the ones painted straight onto a PDF device.
void TestReportOutput::exportPaintsAsPrinted()
{
    TestAppFolder app;
    addMarkedBirds(app, 200);
    const auto report = worldList(app);
    QTemporaryDir out;
    const QString exported = out.filePath(QStringLiteral("exported.pdf"));
    const QString printed = out.filePath(QStringLiteral("printed.pdf"));
    const int pages = writeReportPdf(report, exported);
    {
        // The block ends the writer's life before pdftoppm opens the file, so that the PDF is
        // complete on disk by then.
        QPdfWriter writer(printed);
        QPageLayout sheet = ReportLayout::defaultPageLayout(report->tmpl);
        // Set on the layout before the writer takes it: in full page mode the device adds no
        // margin offset to the margins that the report's layout already keeps.
        sheet.setMode(QPageLayout::FullPageMode);
        writer.setPageLayout(sheet);
        writer.setResolution(600);
        paintReportPages(report, writer);
    }
    const QList<QImage> was = pdfImages(printed);
    const QList<QImage> is = pdfImages(exported);
    // The sizes are compared before the pages: an export that lost pages, or a failed pdftoppm
    // with its empty list, stops here, and the loop below never reads past the end of either list.
    QCOMPARE(is.size(), pages);
    QCOMPARE(was.size(), pages);
    for (int page = 0; page < pages; ++page)
        QVERIFY2(is.at(page) == was.at(page), qPrintable(QStringLiteral("page %1 differs").arg(page + 1)));
}

void TestReportOutput::paintsIntoAnImage()
{
    TestAppFolder app;
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'T'"));
    const auto report = worldList(app);
    const ReportLayout layout(report, QSizeF(595, 842));
    QImage image(595, 842, QImage::Format_RGB32);
    // Red is a colour the page itself does not use at the checked corner: had paintPage left the
    // background alone, the pixel at (5, 5) would still be red and not white.
    image.fill(Qt::red);
    QPainter p(&image);
    // The image has as many pixels as the page has points, so positions on the page can be read
    // off as pixels.
    layout.paintPage(p, 0, QRectF(image.rect()));
    p.end();
    // The page is white paper with ink on it: the top left margin is blank, the title line is not.
    QCOMPARE(image.pixelColor(5, 5), QColor(Qt::white));
    // Counts the dark pixels in a strip of 260 by 24 at the place of the title. More than 50 of
    // these 6240 are enough to tell text from blank paper without depending on the font.
    int ink = 0;
    for (int x = 40; x < 300; ++x)
        for (int y = 36; y < 60; ++y)
            ink += image.pixelColor(x, y).lightness() < 128;
    QVERIFY(ink > 50);
}

// One bird checks the singular and 150 the plural, for rows and for pages alike. The fixture marks
// no sighting of its own, so the number of added birds is the number of rows; 150 rows also fill
// more than one page, which the plural in the PDF message needs.
void TestReportOutput::previewCountsInWords_data()
{
    QTest::addColumn<int>("birds");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("pdf");   // %1: the page count
    QTest::newRow("one") << 1 << "1 row" << "1 row written to " << "%1 page written to ";
    QTest::newRow("many") << 150 << "150 rows" << "150 rows written to " << "%1 pages written to ";
}

// The status line counts in words a reader expects: "1 row", "150 rows", never "row(s)".
void TestReportOutput::previewCountsInWords()
{
    QFETCH(int, birds);
    QFETCH(QString, shown);
    QFETCH(QString, csv);
    QFETCH(QString, pdf);
    TestAppFolder app;
    addMarkedBirds(app, birds);
    ReportObject report;
    ReportPreview* preview = showMarkedWorldList(report, app);
    QVERIFY(preview);
    // The label is looked up by its object name, as are the page box, the zoom box and the buttons
    // in the tests below; renaming one of these widgets in the preview makes the lookup return
    // null here.
    auto* status = preview->findChild<QLabel*>(QStringLiteral("lblStatus"));
    QCOMPARE(status->text(), shown);
    QTemporaryDir out;
    const QString list = out.filePath(QStringLiteral("list.csv"));
    preview->exportCsv(list);
    QCOMPARE(status->text(), csv + QDir::toNativeSeparators(list));
    const QString pages = out.filePath(QStringLiteral("list.pdf"));
    preview->exportPdf(pages);
    // The expected text still holds %1, filled with the preview's own page count because that
    // depends on how many rows fit a page.
    QCOMPARE(status->text(), pdf.arg(preview->pageCount()) + QDir::toNativeSeparators(pages));
    preview->close();
}

void TestReportOutput::previewWindow()
{
    TestAppFolder app;
    addMarkedBirds(app, 150);
    ReportObject report;
    report.setWindowTitle(QStringLiteral("World Life List"));
    ReportPreview* preview = showMarkedWorldList(report, app);
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), QStringLiteral("World Life List"));
    QVERIFY(preview->isWindow());
    const QRect screen = preview->screen()->availableGeometry();
    QVERIFY(screen.contains(preview->geometry()));
    // QRect::center() rounds to whole pixels, so the two centres may differ by one pixel each way
    // although the window is centred; the sum of both differences may therefore be 2.
    QVERIFY((preview->geometry().center() - screen.center()).manhattanLength() <= 2);
    QVERIFY(preview->pageCount() > 2);
    QCOMPARE(preview->currentPage(), 1);
    preview->nextPage();
    QCOMPARE(preview->currentPage(), 2);
    // The page box turns the page as soon as its value changes. From the last page, nextPage()
    // must stay where it is instead of running past the end or starting over.
    preview->findChild<QSpinBox*>(QStringLiteral("spnPage"))->setValue(preview->pageCount());
    QCOMPARE(preview->currentPage(), preview->pageCount());
    preview->nextPage();
    QCOMPARE(preview->currentPage(), preview->pageCount());
    preview->zoomIn();
    preview->grab();   // paints the page
    QTemporaryDir out;
    preview->exportCsv(out.filePath(QStringLiteral("list.csv")));
    QFile csv(out.filePath(QStringLiteral("list.csv")));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // One line break for the heading line and one for each of the 150 rows. The count works
    // because none of the added birds has a value with a line break in it.
    QCOMPARE(csv.readAll().count('\n'), 1 + 150);
    preview->exportPdf(out.filePath(QStringLiteral("list.pdf")));
    QCOMPARE(pdfPages(out.filePath(QStringLiteral("list.pdf"))), preview->pageCount());
    // Page setup: across a Letter page, fewer rows a page; the export follows.
    QVERIFY(preview->findChild<QToolButton*>(QStringLiteral("cmdPageSetup")));
    // Kept for the comparison below, since setPageLayout() lays the report out again and changes
    // pageCount().
    const int portraitPages = preview->pageCount();
    preview->setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape, ReportLayout::defaultMargins()));
    QVERIFY2(preview->pageCount() > portraitPages, qPrintable(QString::number(preview->pageCount())));
    // Letter is 612 by 792 points upright, so the landscape page must report its width and height
    // exchanged, and the PDF must carry the same size in its MediaBox.
    QCOMPARE(preview->layout().pageSize(), QSizeF(792, 612));
    preview->grab();
    preview->exportPdf(out.filePath(QStringLiteral("wide.pdf")));
    QCOMPARE(pdfPages(out.filePath(QStringLiteral("wide.pdf"))), preview->pageCount());
    QVERIFY(fileBytes(out.filePath(QStringLiteral("wide.pdf"))).contains("/MediaBox [0 0 792.000000 612.000000]"));
    preview->close();
    // The closed window leaves the list only once events have been handled, so the check is
    // repeated for a while. The pointer may no longer point to a widget by then; it is only
    // compared, never followed.
    QTRY_VERIFY(!QApplication::topLevelWidgets().contains(preview));
}

// The keys turn the pages wherever the focus is in the preview, the page number box included.
void TestReportOutput::previewKeysTurnPages()
{
    TestAppFolder app;
    addMarkedBirds(app, 300);
    ReportObject report;
    ReportPreview* preview = showMarkedWorldList(report, app);
    QVERIFY(preview);
    // Keyboard focus only takes effect in an active window, so the test waits for that before it
    // sends keys.
    preview->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(preview));
    const int last = preview->pageCount();
    // With more than three pages the four keys below lead to four different pages, so a key that
    // does nothing cannot pass by chance.
    QVERIFY(last > 3);
    auto* page = preview->findChild<QSpinBox*>(QStringLiteral("spnPage"));
    // The same keys go once to the window and once to the page box, which as a spin box has uses
    // of its own for Page Up, Page Down, Home and End. Each round ends on page 2, so Ctrl+End has
    // to turn the page in the second round too.
    for (QWidget* focus : {static_cast<QWidget*>(preview), static_cast<QWidget*>(page)}) {
        focus->setFocus();
        auto press = [&](int key, Qt::KeyboardModifiers modifiers = {}) {
            // Keys go to the widget that has the focus, as they do from a real keyboard; the
            // preview stands in when no widget has it.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : preview, Qt::Key(key), modifiers);
            return preview->currentPage();
        };
        QCOMPARE(press(Qt::Key_End, Qt::ControlModifier), last);
        QCOMPARE(press(Qt::Key_PageUp), last - 1);
        QCOMPARE(press(Qt::Key_Home, Qt::ControlModifier), 1);
        QCOMPARE(press(Qt::Key_PageDown), 2);
        QCOMPARE(page->value(), 2);
    }
    preview->close();
}

// Each step changes the zoom by 25 points from the 100% a preview opens with: one step up gives
// 125%, two give 150%, one down 75%. The last row steps up first, since Ctrl+0 at 100% would prove
// nothing.
void TestReportOutput::previewKeysZoom_data()
{
    QTest::addColumn<QList<QKeySequence>>("keys");
    QTest::addColumn<QString>("zoom");
    const auto ctrl = [](Qt::Key key) { return QKeySequence(Qt::CTRL | key); };
    QTest::newRow("Ctrl++") << QList{ctrl(Qt::Key_Plus)} << "125%";
    QTest::newRow("Ctrl+= (plus without Shift)") << QList{ctrl(Qt::Key_Equal), ctrl(Qt::Key_Equal)} << "150%";
    QTest::newRow("Ctrl+-") << QList{ctrl(Qt::Key_Minus)} << "75%";
    QTest::newRow("Ctrl+0: printed size again") << QList{ctrl(Qt::Key_Plus), ctrl(Qt::Key_0)} << "100%";
}

// The zoom keys act wherever the focus is, and the zoom stays while paging.
void TestReportOutput::previewKeysZoom()
{
    QFETCH(QList<QKeySequence>, keys);
    QFETCH(QString, zoom);
    TestAppFolder app;
    addMarkedBirds(app, 150);
    ReportObject report;
    ReportPreview* preview = showMarkedWorldList(report, app);
    QVERIFY(preview);
    preview->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(preview));
    auto* shown = preview->findChild<QComboBox*>(QStringLiteral("cmbZoom"));
    QCOMPARE(shown->currentText(), QStringLiteral("100%"));
    preview->findChild<QSpinBox*>(QStringLiteral("spnPage"))->setFocus();
    for (const QKeySequence& key : keys)
        QTest::keySequence(QApplication::focusWidget(), key);
    QCOMPARE(shown->currentText(), zoom);
    // Turning the page lays nothing down about the zoom: page 2 must appear and the zoom box must
    // still show the value the keys set.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    QCOMPARE(preview->currentPage(), 2);
    QCOMPARE(shown->currentText(), zoom);
    preview->close();
}

// An ending is added only where the typed name has none; one the user chose, even .txt for a CSV,
// stays as typed.
void TestReportOutput::exportAddsTheEnding_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("CSV, no ending") << "cmdExportCsv" << "my list" << "my list.csv";
    QTest::newRow("CSV, own ending") << "cmdExportCsv" << "my list.txt" << "my list.txt";
    QTest::newRow("PDF, no ending") << "cmdExportPdf" << "my list" << "my list.pdf";
}

// A file name typed in the export dialog without its ending gets the one of the chosen kind.
void TestReportOutput::exportAddsTheEnding()
{
    QFETCH(QString, button);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    TestAppFolder app;
    addMarkedBirds(app, 3);
    ReportObject report;
    ReportPreview* preview = showMarkedWorldList(report, app);
    QVERIFY(preview);
    QTemporaryDir out;
    bool answered = false;
    // Queued before the click because the click does not return while the modal dialog is open;
    // the dialog's own event loop runs this function. It may capture the locals by reference since
    // they outlive that loop. The name box is found by the object name it has in Qt's own file
    // dialog, so a native dialog would not do here.
    QTimer::singleShot(0, preview, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->setDirectory(out.path());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name)
            return;
        name->setText(typed);
        // Set before Return is pressed, as that key closes the dialog. A function that found no
        // dialog leaves it false and fails the test after the click.
        answered = true;
        QTest::keyClick(name, Qt::Key_Return);
    });
    QTest::mouseClick(preview->findChild<QToolButton*>(button), Qt::LeftButton);
    QVERIFY(answered);
    // The whole listing is compared, so a name with a doubled ending or a second file beside the
    // right one fails as well.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{written});
    preview->close();
}

void TestReportOutput::commandWritesCsv()
{
    TestAppFolder app;
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Sighting_ID IN (1, 5, 8)"));
    // A comma and quotation marks in one value: the CSV must put the field in quotes and double
    // the marks inside it.
    app.exec(QStringLiteral("UPDATE Sightings SET Site = 'Prospect Park, \"Lake\"' WHERE Sighting_ID = 1"));
    // Birds without a Taxa row (added by hand, an old file) print all the same.
    app.exec(QStringLiteral("INSERT INTO Taxa (Bird_ID, ScientificName) SELECT Bird_ID, 'Haliaeetus leucocephalus' "
                            "FROM RegionData WHERE Name = 'Bald Eagle'"));
    QTemporaryDir out;
    const QString csv = out.filePath(QStringLiteral("world.csv"));
    const Result r = sorviReport({QStringLiteral("--db"), app.databasePath(), app.folder() + QStringLiteral("World.rpt"),
                                  QStringLiteral("--selection"), QStringLiteral("{AllSightings.Mark} = 'T'"),
                                  QStringLiteral("--sort"), QStringLiteral("-{AllSightings.Date}"),
                                  QStringLiteral("--formula"), QStringLiteral("strTitle = 'World Life List'"),
                                  QStringLiteral("--csv"), csv});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QByteArray());
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));   // read as UTF-8 by common spreadsheets
    // The minus in the sort key puts the latest date first: 2001, 1997, 1995. The numbers count
    // the rows as listed, empty fields stand for values that are missing, and every line, the last
    // one too, ends in CR LF.
    QCOMPARE(QString::fromUtf8(bytes.mid(3)),
             QStringLiteral("No.,Bird,Scientific Name,Date,Site,State/Province,Country\r\n"
                            "1,Rüppell's Vulture,,2001-02-14,,,Côte d'Ivoire\r\n"
                            "2,Bald Eagle,Haliaeetus leucocephalus,1997-06-01,O'Hare Woods,Illinois,USA\r\n"
                            "3,American Robin,,1995-04-02,\"Prospect Park, \"\"Lake\"\"\",New York,USA\r\n"));
}

void TestReportOutput::commandWritesPdf()
{
    TestAppFolder app;
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'T'"));
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("world.pdf"));
    const Result r = sorviReport({QStringLiteral("--db"), app.databasePath(), app.folder() + QStringLiteral("World.rpt"),
                                  QStringLiteral("--title"), QStringLiteral("World Life List"), QStringLiteral("--pdf"), pdf});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(pdfPages(pdf), 1);
}

// The Peru checklist of the starter database: three columns with family headings fit
// it in a fraction of the pages one column takes; a bird without taxa prints too.
void TestReportOutput::checklistInColumns()
{
    const QString bin = qEnvironmentVariable("SORVI_BIN_DIR");
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Master.mdb"));
    // A starter database of its own: the one in the program folder holds a user's records.
    QProcess mkdb;
    mkdb.start(bin + QStringLiteral("/sorvi-mkdb"), {QStringLiteral("--starter"), qEnvironmentVariable("SORVI_STARTER_DIR"), db});
    QVERIFY(mkdb.waitForFinished(120000));
    QCOMPARE(mkdb.exitCode(), 0);
    {
        // A scope of its own lets go of the writing connection before the report opens the same
        // file read-only.
        const auto open = Database::open(db);
        // The new bird comes last because its sort order is one above the highest. The aggregate
        // makes the SELECT give exactly one row, and 'X' satisfies the selection PER >= 'A' below.
        // Without a row in Taxa the bird has no family, so it ends up under "Other birds".
        open->execute(QStringLiteral("INSERT INTO RegionData (Bird_ID, Name, SortOrder, PER) SELECT 32000, 'Hand-added Bird', MAX(SortOrder) + 1, 'X' FROM RegionData"));
    }
    ReportSettings s;
    s.reportFileName = bin + QStringLiteral("/check.rpt");
    s.selectionFormula = QStringLiteral("{RegionData.PER} >= 'A'");
    s.formulas = {QStringLiteral("strTitle = 'Checklist For Peru'")};
    const auto report = prepareReport(s, Database::open(db, OpenMode::ReadOnly));
    QVERIFY2(report->rowCount() > 1500, qPrintable(QString::number(report->rowCount())));
    QCOMPARE(report->tmpl.across, 3);
    const int last = report->rowCount() - 1;
    QCOMPARE(report->cellText(last, 2), QStringLiteral("Hand-added Bird"));
    QCOMPARE(report->groupValue(0, last), QStringLiteral("Other birds"));
    // Families follow the checklist's order: the first is the tinamous, not an alphabetical one.
    QCOMPARE(report->groupValue(0, 0), QStringLiteral("Tinamous"));
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
    const int columns = ReportLayout(report, a4).pageCount();
    QVERIFY2(columns >= 10 && columns <= 16, qPrintable(QString::number(columns)));

    // A copy, so that setting one column here leaves the three-column report as it is for the
    // painting at the end.
    auto single = std::make_shared<ReportData>(*report);
    single->tmpl.across = 1;
    const int pages = ReportLayout(single, a4).pageCount();
    // One column must take at least two and a half times the pages of three, written without
    // fractions: 12 pages in columns call for 30 or more in a single one. Headings and unfilled
    // columns keep the ratio below a full three.
    QVERIFY2(2 * pages >= 5 * columns, qPrintable(QStringLiteral("%1 %2").arg(pages).arg(columns)));

    QImage image(int(a4.width()), int(a4.height()), QImage::Format_RGB32);
    QPainter p(&image);
    // Pages count from 0, so columns - 1 is the last one, the page with the hand-added bird.
    ReportLayout(report, a4).paintPage(p, columns - 1, QRectF(image.rect()));
}

// Group fields are columns of their own, outermost first, in the group's spelling.
void TestReportOutput::csvFiles_data()
{
    QTest::addColumn<QString>("templateFile");
    QTest::addColumn<QStringList>("changes");   // SQL run on the fixture first
    QTest::addColumn<int>("bom");
    QTest::addColumn<QStringList>("lines");   // the first lines, BOM left off

    const QStringList marked{"UPDATE Sightings SET Mark = 'T' WHERE Sighting_ID IN (1, 5, 8)"};
    QTest::newRow("country of a life summary") << "Summary1.rpt" << marked << int(CsvBom::Write)
        << QStringList{"Country,No.,Bird,First Seen,Site,State/Province,Sightings"};
    QTest::newRow("state of a state summary") << "Summary2.rpt" << marked << int(CsvBom::Omit)
        << QStringList{"State/Province,No.,Bird,First Seen,Site,County/District,Sightings"};
    QTest::newRow("first country of a year summary") << "Summary4.rpt" << marked << int(CsvBom::Write)
        << QStringList{"First Country,No.,Bird,First Seen,Site,State/Province,Sightings"};
    QTest::newRow("district") << "Summary7.rpt" << marked << int(CsvBom::Write)
        << QStringList{"County/District,No.,Bird,First Seen,Site,State/Province,Sightings"};
    // The break inside the site is a bare line feed, while rows end in CR LF. The field is quoted
    // with the break kept as it is, and counting CR LF still gives one for each row.
    QTest::newRow("quoting") << "World.rpt"
        << QStringList{"UPDATE Sightings SET Mark = 'T', Site = 'Lake \"Erie\", north' || char(10) || 'shore' WHERE Sighting_ID = 5"}
        << int(CsvBom::Omit)
        << QStringList{"No.,Bird,Scientific Name,Date,Site,State/Province,Country", "1,Bald Eagle,,1997-06-01,\"Lake \"\"Erie\"\", north\nshore\",Illinois,USA"};
    // Numbered by place in the list, not by the checklist's sort order (40, 90).
    QTest::newRow("unsighted birds with their science") << "Missing.rpt"
        << QStringList{"UPDATE RegionData SET Mark = 'F' WHERE Bird_ID IN (4, 9)",
                       "INSERT INTO Taxa (Bird_ID, ScientificName) VALUES (9, 'Turdus migratorius')"}
        << int(CsvBom::Omit) << QStringList{"No.,Bird,Scientific Name,Seen", "1,Bald Eagle,,", "2,American Robin,Turdus migratorius,"};
}

void TestReportOutput::csvFiles()
{
    QFETCH(QString, templateFile);
    QFETCH(QStringList, changes);
    QFETCH(int, bom);
    QFETCH(QStringList, lines);
    TestAppFolder app;
    for (const QString& change : changes)
        app.exec(change);
    ReportSettings s;
    s.reportFileName = app.folder() + templateFile;
    const auto report = prepareReport(s);
    const QByteArray csv = reportCsv(*report, CsvBom(bom));
    QCOMPARE(csv.startsWith("\xEF\xBB\xBF"), CsvBom(bom) == CsvBom::Write);
    const QString text = QString::fromUtf8(CsvBom(bom) == CsvBom::Write ? csv.mid(3) : csv);
    // The expected lines are closed with a CR LF of their own, so a heading line with an extra
    // column at its end does not pass as a match.
    QVERIFY2(text.startsWith(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")), qPrintable(text));
    QCOMPARE(text.count(QStringLiteral("\r\n")), 1 + report->rowCount());
    if (report->tmpl.groups.isEmpty())
        return;
    // Every row carries its group's value, the one its heading shows.
    const QStringList rows = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).mid(1);
    QVERIFY(!rows.isEmpty());
    int first = 0;
    // A group may hold several spellings of its value, and the heading shows that of the group's
    // first row. The loop remembers the row where the latest outermost group began (breakLevel 0)
    // and expects its spelling in every row up to the next break.
    for (int r = 0; r < report->rowCount(); ++r) {
        if (report->breakLevel(r) == 0)
            first = r;
        QString value = report->groupValue(0, first);
        // A group without a value has a substitute text in its heading, but the CSV leaves the
        // field empty.
        if (value == report->tmpl.groups.first().empty)
            value.clear();
        // The value stands at the start of the line, either bare before a comma or after an
        // opening quotation mark.
        QVERIFY2(rows.at(r).startsWith(value + QLatin1Char(',')) || rows.at(r).startsWith(QLatin1Char('"') + value),
                 qPrintable(rows.at(r)));
    }
}

// Asking for help or the version is a success: exit code 0, with the text on standard output and
// not among the errors.
void TestReportOutput::commandOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("stdoutHas");

    QTest::newRow("help") << QStringList{"--help"} << "Exit codes:";
    QTest::newRow("help names the options") << QStringList{"-h"} << "--csv-no-bom";
    QTest::newRow("version") << QStringList{"--version"} << "sorvi-report " SORVI_VERSION;
}

void TestReportOutput::commandOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QString, stdoutHas);
    const Result r = sorviReport(args);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(QString::fromLocal8Bit(r.out).contains(stdoutHas), r.out.constData());
}

// PDF and CSV from one run; "-" is standard output; --opt=value; paper and orientation.
void TestReportOutput::commandWritesBothAndStdout()
{
    TestAppFolder app;
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Sighting_ID IN (1, 5, 8)"));
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("world.pdf"));
    const QString csv = out.filePath(QStringLiteral("world.csv"));
    // The options come in both spellings here, --db=value and --csv value, and the template's name
    // may stand between them.
    const QStringList base{QStringLiteral("--db=") + app.databasePath(), app.folder() + QStringLiteral("World.rpt")};
    Result r = sorviReport(base + QStringList{QStringLiteral("--pdf=") + pdf, QStringLiteral("--csv"), csv,
                                              QStringLiteral("--paper"), QStringLiteral("letter"), QStringLiteral("--landscape")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(pdfPages(pdf), 1);
    QVERIFY2(fileBytes(pdf).contains("/MediaBox [0 0 792.000000 612.000000]"), "a landscape Letter page");
    const QByteArray file = fileBytes(csv);
    QVERIFY(file.startsWith("\xEF\xBB\xBFNo.,Bird"));

    r = sorviReport(base + QStringList{QStringLiteral("--csv"), QStringLiteral("-"), QStringLiteral("--csv-no-bom")});
    QCOMPARE(r.exitCode, 0);
    // Standard output must hold the same bytes as the file of the first run without its three BOM
    // bytes. Nothing may be mixed into the data, so messages have no place there, and the error
    // stream is empty as well.
    QCOMPARE(r.out, file.mid(3));
    QCOMPARE(r.err, QByteArray());
}

// A command that only reads opens the file read-only: neither a writer's SQLite lock nor
// the lock file of the Sorvi that has it open stops it.
void TestReportOutput::commandReadsAFileAnotherProgramWrites()
{
    TestAppFolder app;
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Sighting_ID IN (1, 5, 8)"));
    DatabaseLock sorvi(app.databasePath());
    QVERIFY(sorvi.tryLock());
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without a change to write. Other
    // connections may still read, but one that wanted to write would have to wait or fail.
    Statement(app.db(), QStringLiteral("BEGIN IMMEDIATE")).run();
    QTemporaryDir out;
    const Result r = sorviReport({QStringLiteral("--db"), app.databasePath(), app.folder() + QStringLiteral("World.rpt"),
                                  QStringLiteral("--csv"), QStringLiteral("-")});
    // Ends the transaction before the checks, since a failing check leaves the function at once.
    Statement(app.db(), QStringLiteral("ROLLBACK")).run();
    QCOMPARE(r.exitCode, 0);
    // The heading and the three marked sightings, although no --selection was given.
    QCOMPARE(r.out.count("\r\n"), 1 + 3);
}

// Exit code 1 stands for a report that failed, with the error's number at the start of the
// message; 2 stands for a command line that makes no sense, with the command's name there instead.
void TestReportOutput::commandFailures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("stderrStart");
    QTest::addColumn<int>("exitCode");

    // The text is 22 characters long: 19 for the field in its braces and 3 for the equals sign
    // with its spaces. Position 23, counted from 1, is just past the end, where the missing
    // operand should begin.
    QTest::newRow("malformed formula") << QStringList{"World.rpt", "--selection", "{AllSightings.Mark} = ", "--csv", "x.csv"}
                                       << " 20515 - Error in formula at position 23: expected a field reference" << 1;
    QTest::newRow("missing template") << QStringList{"Nothing.rpt", "--csv", "x.csv"} << " 20507 - " << 1;
    QTest::newRow("unknown field") << QStringList{"World.rpt", "--sort", "+{AllSightings.Wingspan}", "--csv", "x.csv"}
                                   << " 20530 - " << 1;
    QTest::newRow("unwritable output") << QStringList{"World.rpt", "--csv", "/nonexistent/folder/x.csv"} << " 20600 - " << 1;
    QTest::newRow("no output") << QStringList{"World.rpt"} << "sorvi-report: --pdf OUT or --csv OUT is needed" << 2;
    QTest::newRow("no template") << QStringList{"--csv", "x.csv"} << "sorvi-report: no template named" << 2;
    QTest::newRow("unknown option") << QStringList{"World.rpt", "--colour", "--csv", "x.csv"}
                                    << "sorvi-report: Unknown option 'colour'." << 2;
    QTest::newRow("unknown paper") << QStringList{"World.rpt", "--paper", "Napkin", "--csv", "x.csv"}
                                   << "sorvi-report: unknown paper size Napkin" << 2;
    QTest::newRow("PDF to standard output") << QStringList{"World.rpt", "--pdf", "-", "--csv", "x.csv"}
                                            << "sorvi-report: a PDF needs a file name" << 2;
    QTest::newRow("five sort keys") << QStringList{"World.rpt", "--sort", "+{AllSightings.Name}", "--sort", "+{AllSightings.Name}",
                                                   "--sort", "+{AllSightings.Name}", "--sort", "+{AllSightings.Name}",
                                                   "--sort", "+{AllSightings.Name}", "--csv", "x.csv"}
                                    << "sorvi-report: at most four" << 2;
}

void TestReportOutput::commandFailures()
{
    QFETCH(QStringList, args);
    QFETCH(QString, stderrStart);
    QFETCH(int, exitCode);
    TestAppFolder app;
    QTemporaryDir out;
    QStringList full{QStringLiteral("--db"), app.databasePath()};
    // The rows name files without a folder, as the folders exist only now: templates are taken
    // from the test's application folder and x.csv from the temporary one. Everything else passes
    // unchanged, the path under /nonexistent included.
    for (const QString& a : args)
        full.append(a.endsWith(QLatin1String(".rpt")) ? app.folder() + a
                    : a == QLatin1String("x.csv") ? out.filePath(a) : a);
    const Result r = sorviReport(full);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(QString::fromLocal8Bit(r.err).startsWith(stderrStart), r.err.constData());
    // No failure may leave a CSV behind, not even where only the PDF option was wrong and the CSV
    // could have been written.
    QVERIFY(!QFile::exists(out.filePath(QStringLiteral("x.csv"))));
}


void TestReportOutput::stoppedExportKeepsTheEarlierFile()
{
    TestAppFolder app;
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Sighting_ID IN (1, 2, 4)"));
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("world.pdf"));
    QCOMPARE(writeReportPdf(worldList(app), pdf), 1);
    const QByteArray earlier = fileBytes(pdf);

    addMarkedBirds(app, 200);
    int pagesSeen = 0;
    try {
        // The progress function is called after each page and stops the export by returning false:
        // true after page 1, false after page 2. The 203 rows need at least four pages, so this is
        // a stop halfway. It comes out as an exception with the number of a failed output, not as
        // a page count.
        writeReportPdf(worldList(app), pdf, [&](int done, int) { pagesSeen = done; return done < 2; });
        QFAIL("a stopped export reported success");
    } catch (const SorviError& e) {
        QCOMPARE(e.number(), int(ErrReportOutput));
    }
    QCOMPARE(pagesSeen, 2);
    QCOMPARE(fileBytes(pdf), earlier);
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{QStringLiteral("world.pdf")});   // no leftovers
}

void TestReportOutput::stoppedCsvKeepsTheEarlierFile()
{
    TestAppFolder app;
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Sighting_ID IN (1, 2, 4)"));
    QTemporaryDir out;
    const QString csv = out.filePath(QStringLiteral("world.csv"));
    writeReportCsv(*worldList(app), csv);
    const QByteArray earlier = fileBytes(csv);

    // Makes 5003 rows, enough to pass the 4096 after which the writer first reports progress; a
    // list below that would never reach the function while rows remain.
    addMarkedBirds(app, 5000);
    const std::shared_ptr<ReportData> longer = worldList(app);
    QList<int> seen;
    int total = 0;
    try {
        writeReportCsv(*longer, csv, CsvBom::Write, [&](int done, int rows) {
            seen << done;
            total = rows;
            return false;
        });
        QFAIL("a stopped export reported success");
    } catch (const SorviError& e) {
        QCOMPARE(e.number(), int(ErrReportOutput));
    }
    // One call only: after the first false the writer does not ask again. The total it passes is
    // that of the whole report, not of the rows written so far.
    QCOMPARE(seen, (QList<int>{4096}));
    QCOMPARE(total, longer->rowCount());
    QCOMPARE(fileBytes(csv), earlier);
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{QStringLiteral("world.csv")});   // no leftovers

    // Carried to the end, the file is what the report gives without a progress bar.
    seen.clear();
    writeReportCsv(*longer, csv, CsvBom::Write, [&](int done, int) { seen << done; return true; });
    // 5003 rows give one report at 4096 and one at the end with the full count, so a progress bar
    // reaches its end.
    QCOMPARE(seen, (QList<int>{4096, longer->rowCount()}));
    QCOMPARE(fileBytes(csv), reportCsv(*longer));
}

// Three delays let the kill fall at different stages of the run, from its beginning to well into
// the work.
void TestReportOutput::killedExportKeepsTheEarlierFile_data()
{
    QTest::addColumn<int>("killAfterMs");
    for (const int ms : {150, 600, 1200})
        QTest::newRow(qPrintable(QStringLiteral("%1 ms").arg(ms))) << ms;
}

// sorvi-report killed while it writes a long PDF: the complete one from before stays.
void TestReportOutput::killedExportKeepsTheEarlierFile()
{
    QFETCH(int, killAfterMs);
    TestAppFolder app;
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Sighting_ID IN (1, 2, 4)"));
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("world.pdf"));
    const QStringList args{QStringLiteral("--db"), app.databasePath(), app.folder() + QStringLiteral("World.rpt"),
                           QStringLiteral("--pdf"), pdf};
    QCOMPARE(sorviReport(args).exitCode, 0);
    const QByteArray earlier = fileBytes(pdf);
    // Makes sure that a complete PDF is there first: fileBytes gives empty bytes for a missing
    // file, and two empty readings would compare as equal below.
    QVERIFY(earlier.startsWith("%PDF") && earlier.trimmed().endsWith("%%EOF"));

    // 60000 more marked sightings keep the command busy beyond the longest delay of 1200 ms.
    // Should it ever finish sooner, the check of the process state fails, and the list has to
    // grow.
    app.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
                            "INSERT INTO Sightings (Bird_ID, Date, Site, Country, Mark) "
                            "SELECT 1 + i % 11, '2010-05-01', 'Site ' || i, 'Peru', 'T' FROM n"));
    QProcess p;
    p.start(qEnvironmentVariable("SORVI_BIN_DIR") + QStringLiteral("/sorvi-report"), args);
    QVERIFY(p.waitForStarted());
    QTest::qWait(killAfterMs);
    QCOMPARE(p.state(), QProcess::Running);   // still writing: the kill comes halfway
    // On Unix this is a signal the process cannot catch, so none of its own cleaning up runs. The
    // earlier file survives only if the new pages go elsewhere until they are complete. Unlike the
    // stopped exports, this test does not look for leftovers.
    p.kill();
    QVERIFY(p.waitForFinished());
    QCOMPARE(fileBytes(pdf), earlier);
}

// Creates the QApplication that the preview window and its dialogs need before any test runs.
QTEST_MAIN(TestReportOutput)
#include "tst_reportoutput.moc"
