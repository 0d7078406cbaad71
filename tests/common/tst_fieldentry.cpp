#include "common/fieldentry.h"
#include "common/fieldentrycombo.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Shows w with an empty box above field, the focus in that box; null if it never got it.
QLineEdit* showAfterABox(QWidget& w, QWidget* field)
{
    auto* first = new QLineEdit(&w);
    auto* layout = new QVBoxLayout(&w);
    layout->addWidget(first);
    layout->addWidget(field);
    QWidget::setTabOrder(first, field);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return nullptr;
    first->setFocus();
    return QTest::qWaitFor([&] { return first->hasFocus(); }) ? first : nullptr;
}

} // namespace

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
        auto* edit = new QLineEdit(QStringLiteral("Wren    "), &w);
        installFieldEntrySelection(edit);
        QLineEdit* first = showAfterABox(w, edit);
        QVERIFY(first);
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
        const QString name = QStringLiteral("Northern Greater Long-tailed Mountain Rainforest Whistling Cuckoo-shrike");
        auto* edit = new QLineEdit(name, &w);
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(name) / 3);
        installFieldEntrySelection(edit);
        QLineEdit* first = showAfterABox(w, edit);
        QVERIFY(first);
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
        auto* combo = new QComboBox(&w);
        combo->setEditable(true);
        combo->setEditText(QStringLiteral("Lima  "));
        installFieldEntrySelection(combo);
        QLineEdit* first = showAfterABox(w, combo);
        QVERIFY(first);
        QTest::keyClick(first, Qt::Key_Tab);
        QTRY_VERIFY(combo->hasFocus());
        QCOMPARE(combo->lineEdit()->selectedText(), QStringLiteral("Lima "));
    }
};

QTEST_MAIN(TstFieldEntry)
#include "tst_fieldentry.moc"
