// The print and page setup dialogs come from the print module, loaded by the first of
// them: until then nothing of Qt Print Support is in the process.
#include "reports/reportdata.h"
#include "reports/reportpreview.h"

#include "testsupport.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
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
};

QTEST_MAIN(TstPrintDialogs)
#include "tst_printdialogs.moc"
