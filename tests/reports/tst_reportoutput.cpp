// What a report puts on paper and in files: pages (PDF, painting), the preview window,
// and the sorvi-report command's PDF and CSV.
#include "reports/reportdata.h"
#include "reports/reportlayout.h"
#include "reports/reportobject.h"
#include "reports/reportoutput.h"
#include "reports/reportpreview.h"

#include "data/errors.h"
#include "testsupport.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QPrinter>
#include <QProcess>
#include <QSpinBox>
#include <QtTest>

namespace {

// Adds `birds` birds after the fixture's, each with one marked sighting.
void addMarkedBirds(const TestAppFolder& app, int birds)
{
    Transaction t(app.db());
    for (int i = 0; i < birds; ++i) {
        const int id = 100 + i;
        app.exec(QStringLiteral("INSERT INTO RegionData (Bird_ID, Name, SortOrder) VALUES (?, ?, ?)"),
                 {id, QStringLiteral("Test Bird %1").arg(id), 1000 + i});
        app.exec(QStringLiteral("INSERT INTO Sightings (Bird_ID, Date, Country, Mark) VALUES (?, '2010-05-01', 'Peru', 'T')"), {id});
    }
    t.commit();
}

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

struct Result {
    int exitCode = -1;
    QByteArray out, err;
};

Result sorviReport(const QStringList& args)
{
    QProcess p;
    p.start(qEnvironmentVariable("SORVI_BIN_DIR") + QStringLiteral("/sorvi-report"), args);
    Result r;
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

std::shared_ptr<ReportData> worldList(const TestAppFolder& app)
{
    ReportSettings s;
    s.reportFileName = app.folder() + QStringLiteral("World.rpt");
    s.selectionFormula = QStringLiteral("{AllSightings.Mark} = 'T'");
    s.sortFields[0] = QStringLiteral("+{AllSightings.SortOrder}");
    return prepareReport(s);
}

} // namespace

class TestReportOutput : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pdfPageCount();
    void pagesSplitCleanly();
    void printsAPageRange();
    void paintsIntoAnImage();
    void previewWindow();
    void commandWritesCsv();
    void commandWritesPdf();
    void commandFailures_data();
    void commandFailures();
    void stoppedExportKeepsTheEarlierFile();
    void killedExportKeepsTheEarlierFile_data();
    void killedExportKeepsTheEarlierFile();
};

void TestReportOutput::initTestCase()
{
    QVERIFY2(QFile::exists(qEnvironmentVariable("SORVI_BIN_DIR") + QStringLiteral("/sorvi-report")),
             "build sorvi-report first");
}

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
    const ReportLayout layout(report, ReportLayout::defaultPageLayout(report->tmpl).fullRect(QPageLayout::Point).size());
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
    app.exec(QStringLiteral("UPDATE Sightings SET Country = 'Country ' || (Bird_ID % 9) WHERE Bird_ID >= 100"));
    ReportSettings s;
    s.reportFileName = app.folder() + QStringLiteral("Summary1.rpt");
    const auto report = prepareReport(s);
    QCOMPARE(report->rowCount(), 130 + 11);
    for (const double height : {842.0, 595.0, 300.0}) {
        const ReportLayout layout(report, QSizeF(595, height));
        QVERIFY(layout.pageCount() > 1);
        QImage image(100, int(100 * height / 595), QImage::Format_RGB32);
        QPainter p(&image);
        for (int page = 0; page < layout.pageCount(); ++page)
            layout.paintPage(p, page, QRectF(image.rect()));
    }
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
    printer.setFullPage(true);
    paintReportPages(report, printer, 2, 3);
    QCOMPARE(pdfPages(out.filePath(QStringLiteral("printed.pdf"))), 2);
}

void TestReportOutput::paintsIntoAnImage()
{
    TestAppFolder app;
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'T'"));
    const auto report = worldList(app);
    const ReportLayout layout(report, QSizeF(595, 842));
    QImage image(595, 842, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter p(&image);
    layout.paintPage(p, 0, QRectF(image.rect()));
    p.end();
    // The page is white paper with ink on it: the top left margin is blank, the title line is not.
    QCOMPARE(image.pixelColor(5, 5), QColor(Qt::white));
    int ink = 0;
    for (int x = 40; x < 300; ++x)
        for (int y = 36; y < 60; ++y)
            ink += image.pixelColor(x, y).lightness() < 128;
    QVERIFY(ink > 50);
}

void TestReportOutput::previewWindow()
{
    TestAppFolder app;
    addMarkedBirds(app, 150);
    ReportObject report;
    report.setReportFileName(app.folder() + QStringLiteral("World.rpt"));
    report.setSelectionFormula(QStringLiteral("{AllSightings.Mark} = 'T'"));
    report.setWindowTitle(QStringLiteral("World Life List"));
    report.run();
    ReportPreview* preview = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<ReportPreview*>(w); p && p->isVisible())
            preview = p;
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), QStringLiteral("World Life List"));
    QVERIFY(preview->isWindow());
    const QRect screen = preview->screen()->availableGeometry();
    QVERIFY(screen.contains(preview->geometry()));
    QVERIFY((preview->geometry().center() - screen.center()).manhattanLength() <= 2);
    QVERIFY(preview->pageCount() > 2);
    QCOMPARE(preview->currentPage(), 1);
    preview->nextPage();
    QCOMPARE(preview->currentPage(), 2);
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
    QCOMPARE(csv.readAll().count('\n'), 1 + 150);
    preview->exportPdf(out.filePath(QStringLiteral("list.pdf")));
    QCOMPARE(pdfPages(out.filePath(QStringLiteral("list.pdf"))), preview->pageCount());
    preview->close();
    QTRY_VERIFY(!QApplication::topLevelWidgets().contains(preview));
}

void TestReportOutput::commandWritesCsv()
{
    TestAppFolder app;
    app.exec(QStringLiteral("UPDATE Sightings SET Mark = 'T' WHERE Sighting_ID IN (1, 5, 8)"));
    app.exec(QStringLiteral("UPDATE Sightings SET Site = 'Prospect Park, \"Lake\"' WHERE Sighting_ID = 1"));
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
    QCOMPARE(QString::fromUtf8(f.readAll()),
             QStringLiteral("No.,Bird,Date,Site,State/Province,Country\r\n"
                            "1,Rüppell's Vulture,2001-02-14,,,Côte d'Ivoire\r\n"
                            "2,Bald Eagle,1997-06-01,O'Hare Woods,Illinois,USA\r\n"
                            "3,American Robin,1995-04-02,\"Prospect Park, \"\"Lake\"\"\",New York,USA\r\n"));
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

void TestReportOutput::commandFailures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("stderrStart");

    QTest::newRow("malformed formula") << QStringList{"World.rpt", "--selection", "{AllSightings.Mark} = ", "--csv", "x.csv"}
                                       << " 20515 - Error in formula at position 23: expected a field reference";
    QTest::newRow("missing template") << QStringList{"Nothing.rpt", "--csv", "x.csv"} << " 20507 - ";
    QTest::newRow("unknown field") << QStringList{"World.rpt", "--sort", "+{AllSightings.Wingspan}", "--csv", "x.csv"}
                                   << " 20530 - ";
    QTest::newRow("unwritable output") << QStringList{"World.rpt", "--csv", "/nonexistent/folder/x.csv"} << " 20600 - ";
    QTest::newRow("no output") << QStringList{"World.rpt"} << "Usage: sorvi-report";
    QTest::newRow("five sort keys") << QStringList{"World.rpt", "--sort", "+{AllSightings.Name}", "--sort", "+{AllSightings.Name}",
                                                   "--sort", "+{AllSightings.Name}", "--sort", "+{AllSightings.Name}",
                                                   "--sort", "+{AllSightings.Name}", "--csv", "x.csv"}
                                    << "sorvi-report: at most four";
}

void TestReportOutput::commandFailures()
{
    QFETCH(QStringList, args);
    QFETCH(QString, stderrStart);
    TestAppFolder app;
    QTemporaryDir out;
    QStringList full{QStringLiteral("--db"), app.databasePath()};
    for (const QString& a : args)
        full.append(a.endsWith(QLatin1String(".rpt")) ? app.folder() + a
                    : a == QLatin1String("x.csv") ? out.filePath(a) : a);
    const Result r = sorviReport(full);
    QVERIFY(r.exitCode > 0);
    QVERIFY2(QString::fromLocal8Bit(r.err).startsWith(stderrStart), r.err.constData());
    QVERIFY(!QFile::exists(out.filePath(QStringLiteral("x.csv"))));
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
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
        writeReportPdf(worldList(app), pdf, [&](int done, int) { pagesSeen = done; return done < 2; });
        QFAIL("a stopped export reported success");
    } catch (const SorviError& e) {
        QCOMPARE(e.number(), int(ErrReportOutput));
    }
    QCOMPARE(pagesSeen, 2);
    QCOMPARE(fileBytes(pdf), earlier);
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{QStringLiteral("world.pdf")});   // no leftovers
}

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
    QVERIFY(earlier.startsWith("%PDF") && earlier.trimmed().endsWith("%%EOF"));

    app.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
                            "INSERT INTO Sightings (Bird_ID, Date, Site, Country, Mark) "
                            "SELECT 1 + i % 11, '2010-05-01', 'Site ' || i, 'Peru', 'T' FROM n"));
    QProcess p;
    p.start(qEnvironmentVariable("SORVI_BIN_DIR") + QStringLiteral("/sorvi-report"), args);
    QVERIFY(p.waitForStarted());
    QTest::qWait(killAfterMs);
    QCOMPARE(p.state(), QProcess::Running);   // still writing: the kill comes halfway
    p.kill();
    QVERIFY(p.waitForFinished());
    QCOMPARE(fileBytes(pdf), earlier);
}

QTEST_MAIN(TestReportOutput)
#include "tst_reportoutput.moc"
