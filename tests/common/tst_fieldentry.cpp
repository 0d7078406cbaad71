#include "common/fieldentry.h"
#include "common/fieldentrycombo.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

class TstFieldEntry : public QObject {
    Q_OBJECT
private slots:
    void selectionLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("plain: capped at the whole text") << "Robin" << 5;
        QTest::newRow("one trailing blank") << "Robin " << 6;
        QTest::newRow("several trailing blanks") << "Robin   " << 6;
        QTest::newRow("leading blanks") << "  Robin" << 6;
        QTest::newRow("only blanks") << "   " << 1;
    }
    void selectionLength()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        QCOMPARE(fieldEntrySelectionLength(text), length);
    }

    // Through real focus changes: Tab (QLineEdit would select all) and a click (it
    // would place the cursor) both end with the entry selection.
    void focusSelects_data()
    {
        QTest::addColumn<bool>("byTab");
        QTest::newRow("tab") << true;
        QTest::newRow("focus by code") << false;
    }
    void focusSelects()
    {
        QFETCH(bool, byTab);
        QWidget w;
        auto* first = new QLineEdit(&w);
        auto* edit = new QLineEdit(QStringLiteral("Wren    "), &w);
        auto* layout = new QVBoxLayout(&w);
        layout->addWidget(first);
        layout->addWidget(edit);
        installFieldEntrySelection(edit);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        first->setFocus();
        QTRY_VERIFY(first->hasFocus());
        if (byTab)
            QTest::keyClick(first, Qt::Key_Tab);
        else
            edit->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(edit->hasFocus());
        QCOMPARE(edit->selectionStart(), 0);
        QCOMPARE(edit->selectedText(), QStringLiteral("Wren "));
        // Typing replaces the name and the first blank only.
        QTest::keyClicks(edit, "Owl");
        QCOMPARE(edit->text(), QStringLiteral("Owl   "));
    }

    // A name wider than its box: selected whole, the box shows where it begins.
    void longTextShowsItsBeginning()
    {
        QWidget w;
        auto* first = new QLineEdit(&w);
        const QString name = QStringLiteral("Northern Greater Long-tailed Mountain Rainforest Whistling Cuckoo-shrike");
        auto* edit = new QLineEdit(name, &w);
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(name) / 3);
        auto* layout = new QVBoxLayout(&w);
        layout->addWidget(first);
        layout->addWidget(edit);
        installFieldEntrySelection(edit);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        first->setFocus();
        QTRY_VERIFY(first->hasFocus());
        QTest::keyClick(first, Qt::Key_Tab);
        QTRY_VERIFY(edit->hasFocus());
        QCOMPARE(edit->selectedText(), name);
        QCOMPARE(edit->cursorPosition(), 0);
        QTest::keyClicks(edit, "Owl");
        QCOMPARE(edit->text(), QStringLiteral("Owl"));
    }

    void comboFocusSelects()
    {
        QWidget w;
        auto* first = new QLineEdit(&w);
        auto* combo = new QComboBox(&w);
        combo->setEditable(true);
        combo->setEditText(QStringLiteral("Lima  "));
        auto* layout = new QVBoxLayout(&w);
        layout->addWidget(first);
        layout->addWidget(combo);
        installFieldEntrySelection(combo);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        first->setFocus();
        QTRY_VERIFY(first->hasFocus());
        QTest::keyClick(first, Qt::Key_Tab);
        QTRY_VERIFY(combo->hasFocus());
        QCOMPARE(combo->lineEdit()->selectedText(), QStringLiteral("Lima "));
    }
};

QTEST_MAIN(TstFieldEntry)
#include "tst_fieldentry.moc"
