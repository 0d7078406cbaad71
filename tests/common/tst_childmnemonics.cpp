/*
 * Sends Alt+letter keys to a focused field while a ChildMnemonics object is installed as an event
 * filter on the application, and checks who receives them. A button or caption in the child window
 * must win over a menu with the same letter, and a letter nobody claims must not end up as text.
 * Each test installs its own filter and removes it before returning.
 */
#include "common/childmnemonics.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

class TestChildMnemonics : public QObject {
    Q_OBJECT
private slots:
    void childButtonWinsOverMenuBar();
    void childCaptionFocusesItsField();
    void unclaimedAltLetterTypesNothing();
};

void TestChildMnemonics::childButtonWinsOverMenuBar()
{
    ChildMnemonics filter;
    qApp->installEventFilter(&filter);
    QMainWindow main;
    QMenu* file = main.menuBar()->addMenu(QStringLiteral("&File"));
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    auto* child = new QWidget;
    auto* layout = new QVBoxLayout(child);
    auto* edit = new QLineEdit;
    auto* find = new QPushButton(QStringLiteral("&Find First"));
    auto* disabled = new QPushButton(QStringLiteral("&Cancel"));
    // A disabled button must not claim its letter; Alt+C is used for this below.
    disabled->setEnabled(false);
    layout->addWidget(edit);
    layout->addWidget(find);
    layout->addWidget(disabled);
    area->addSubWindow(child)->show();
    main.show();
    // Key events and focus depend on an active window, so the test waits before it sets the focus.
    QVERIFY(QTest::qWaitForWindowActive(&main));
    edit->setFocus();
    QSignalSpy clicked(find, &QPushButton::clicked);
    QSignalSpy fileShown(file, &QMenu::aboutToShow);

    // Both "&File" in the menu bar and "&Find First" in the child answer to Alt+F. The button is
    // clicked once, the menu stays closed, and the focus moves to the button.
    QTest::keyClick(edit, Qt::Key_F, Qt::AltModifier);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(fileShown.count(), 0);
    QCOMPARE(qApp->focusWidget(), find);

    // A key no enabled button of the child claims is left to the rest of the program.
    auto* press = new QKeyEvent(QEvent::KeyPress, Qt::Key_C, Qt::AltModifier, QStringLiteral("c"));
    // Asks the lookup directly instead of sending the key, since the result for Alt+C is that
    // nothing happens.
    QCOMPARE(ChildMnemonics::buttonFor(edit, press), nullptr);
    delete press;
    QVERIFY(!exit->isChecked());
    qApp->removeEventFilter(&filter);
}

void TestChildMnemonics::childCaptionFocusesItsField()
{
    ChildMnemonics filter;
    qApp->installEventFilter(&filter);
    QMainWindow main;
    QMenu* file = main.menuBar()->addMenu(QStringLiteral("&File"));
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    auto* child = new QWidget;
    auto* layout = new QVBoxLayout(child);
    auto* other = new QLineEdit;
    auto* caption = new QLabel(QStringLiteral("&File name"));
    auto* name = new QLineEdit;
    // The buddy is what ties the caption's letter to a field: Alt+F goes to name, not to the
    // label.
    caption->setBuddy(name);
    layout->addWidget(other);
    layout->addWidget(caption);
    layout->addWidget(name);
    area->addSubWindow(child)->show();
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    other->setFocus();
    QSignalSpy fileShown(file, &QMenu::aboutToShow);

    QTest::keyClick(other, Qt::Key_F, Qt::AltModifier);
    QCOMPARE(qApp->focusWidget(), name);
    QCOMPARE(fileShown.count(), 0);
    // A caption whose field is disabled claims nothing.
    name->setEnabled(false);
    auto* press = new QKeyEvent(QEvent::KeyPress, Qt::Key_F, Qt::AltModifier, QStringLiteral("f"));
    // The same key found the field a moment ago, so the null result comes from disabling it.
    QCOMPARE(ChildMnemonics::fieldFor(other, press), nullptr);
    delete press;
    qApp->removeEventFilter(&filter);
}

void TestChildMnemonics::unclaimedAltLetterTypesNothing()
{
    ChildMnemonics filter;
    qApp->installEventFilter(&filter);
    QWidget dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new QLineEdit(QStringLiteral("Mallard"));
    layout->addWidget(edit);
    layout->addWidget(new QPushButton(QStringLiteral("&Use")));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    edit->setFocus();

    // No widget in the dialog uses V, as its button answers to Alt+U. Neither Alt+V nor
    // Alt+Shift+V may type a letter into the field.
    QTest::keyClick(edit, Qt::Key_V, Qt::AltModifier);
    QTest::keyClick(edit, Qt::Key_V, Qt::AltModifier | Qt::ShiftModifier);
    QCOMPARE(edit->text(), QStringLiteral("Mallard"));
    // A plain letter still has to get through, or the filter would block ordinary typing.
    QTest::keyClick(edit, Qt::Key_S);
    QCOMPARE(edit->text(), QStringLiteral("Mallards"));
    qApp->removeEventFilter(&filter);
}

QTEST_MAIN(TestChildMnemonics)
#include "tst_childmnemonics.moc"
