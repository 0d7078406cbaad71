// The print and page setup dialogs come from the print module, loaded by the first of
// them: until then nothing of Qt Print Support is in the process.
#include "reports/reportdata.h"
#include "reports/reportpreview.h"

#include "testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

bool mapped(const QByteArray& library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// Clicks button and answers the modal dialog it opens: its class name, or empty if none came.
QString answerDialog(QWidget& window, const char* button, bool accept)
{
    QString shown;
    QTimer::singleShot(0, &window, [&] {
        QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = QString::fromLatin1(dialog->metaObject()->className());
        accept ? dialog->accept() : dialog->reject();
    });
    QTest::mouseClick(window.findChild<QToolButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    return shown;
}

} // namespace

class TstPrintDialogs : public QObject {
    Q_OBJECT
private slots:
    void dialogsLoadTheModuleWhenFirstUsed()
    {
        TestAppFolder app;
        ReportSettings settings;
        settings.reportFileName = app.folder() + QStringLiteral("sighting.rpt");
        ReportPreview preview(prepareReport(settings));
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QVERIFY(!mapped("libQt6PrintSupport"));
        QVERIFY(!mapped("libsorvi-print"));

        const int pages = preview.pageCount();
        const QPageLayout paper = preview.pageLayout();
        auto* status = preview.findChild<QLabel*>(QStringLiteral("lblStatus"));
        const QString said = status->text();
        QCOMPARE(answerDialog(preview, "cmdPrint", false), QStringLiteral("QPrintDialog"));
        QVERIFY(mapped("libsorvi-print"));
        QVERIFY(mapped("libQt6PrintSupport"));
        QCOMPARE(status->text(), said);   // cancelled: nothing sent, no failure

        // The page setup accepted as it came: the same paper, the same pages.
        QCOMPARE(answerDialog(preview, "cmdPageSetup", true), QStringLiteral("QPageSetupDialog"));
        QVERIFY(preview.pageLayout().isEquivalentTo(paper));
        QCOMPARE(preview.pageCount(), pages);
        QCOMPARE(status->text(), said);
    }

    // Printed to a file through the dialog: the file is written and the status line names it.
    void printToFileSaysWhere()
    {
        TestAppFolder app;
        ReportSettings settings;
        settings.reportFileName = app.folder() + QStringLiteral("sighting.rpt");
        ReportPreview preview(prepareReport(settings));
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        auto* status = preview.findChild<QLabel*>(QStringLiteral("lblStatus"));
        const QString rows = status->text();
        const QString target = app.folder() + QStringLiteral("printed.pdf");
        QTimer::singleShot(0, &preview, [&] {
            QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers")))
                printers->setCurrentIndex(printers->findText(QStringLiteral("PDF"), Qt::MatchContains));
            if (auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename")))
                file->setText(target);
            dialog->accept();
        });
        QTest::mouseClick(preview.findChild<QToolButton*>(QStringLiteral("cmdPrint")), Qt::LeftButton);
        QFile printed(target);
        QVERIFY(printed.open(QIODevice::ReadOnly));
        QVERIFY(printed.read(5) == "%PDF-");
        QCOMPARE(status->text(), QStringLiteral("Printed to %1").arg(QDir::toNativeSeparators(target)));

        // A page setup afterwards lays the pages out anew: the line no longer tells of that print.
        QCOMPARE(answerDialog(preview, "cmdPageSetup", true), QStringLiteral("QPageSetupDialog"));
        QCOMPARE(status->text(), rows);
    }

    // The paper chosen in Page Setup stays for the reports previewed after it; the
    // orientation stays for the same report only.
    void pageSetupKeptForLaterPreviews()
    {
        TestAppFolder app;
        ReportSettings sightings;
        sightings.reportFileName = app.folder() + QStringLiteral("sighting.rpt");
        ReportSettings names;
        names.reportFileName = app.folder() + QStringLiteral("Nam.rpt");
        const QPageLayout namesBefore = ReportPreview(prepareReport(names)).pageLayout();
        const QPageSize::PageSizeId other =
            namesBefore.pageSize().id() == QPageSize::Legal ? QPageSize::Letter : QPageSize::Legal;
        QPageLayout::Orientation turned = QPageLayout::Portrait;
        {
            ReportPreview preview(prepareReport(sightings));
            preview.show();
            QVERIFY(QTest::qWaitForWindowExposed(&preview));
            if (preview.pageLayout().orientation() == QPageLayout::Portrait)
                turned = QPageLayout::Landscape;
            QTimer::singleShot(0, &preview, [&] {
                QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                auto* paper = dialog->findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
                if (paper)
                    paper->setCurrentIndex(paper->findText(QPageSize::name(other), Qt::MatchStartsWith));
                for (QRadioButton* option : dialog->findChildren<QRadioButton*>())
                    if (option->text().remove(u'&') == (turned == QPageLayout::Landscape ? u"Landscape" : u"Portrait"))
                        option->click();
                dialog->accept();
            });
            QTest::mouseClick(preview.findChild<QToolButton*>(QStringLiteral("cmdPageSetup")), Qt::LeftButton);
            QCOMPARE(preview.pageLayout().pageSize().id(), other);
            QCOMPARE(preview.pageLayout().orientation(), turned);
        }
        const ReportPreview again(prepareReport(sightings));
        QCOMPARE(again.pageLayout().pageSize().id(), other);
        QCOMPARE(again.pageLayout().orientation(), turned);
        const ReportPreview namesAfter(prepareReport(names));
        QCOMPARE(namesAfter.pageLayout().pageSize().id(), other);
        QCOMPARE(namesAfter.pageLayout().orientation(), namesBefore.orientation());
    }
};

QTEST_MAIN(TstPrintDialogs)
#include "tst_printdialogs.moc"
