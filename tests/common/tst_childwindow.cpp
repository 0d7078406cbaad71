/*
 * Checks what the child windows share: a fixed frame, a place taken at the first show, Enter and
 * Esc turned into button clicks, and telling a lasting loss of focus from a passing one. The key
 * tests send a key to a focused control inside a KeyWindow and then look at two results: which
 * buttons were clicked, and whether the key got as far as the window's own handler. Each test with
 * a _data slot of the same name runs once for every row of that table. The frame and placement
 * tests compare a widget on its own with one inside a QMdiArea, where the QMdiSubWindow around it
 * carries the flags and the position.
 */
#include "common/childwindow.h"
#include "common/placement.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A child window that records the keys its own handling gets.
class KeyWindow : public QWidget {
public:
    // A key lands here only if the focused control ignored it and nothing else took it on the way,
    // since Qt hands an ignored key event up to the parent widget.
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        keys.append(event->key());
        // QWidget's handler ignores the key, so recording it does not mark it as consumed.
        QWidget::keyPressEvent(event);
    }
};

} // namespace

class TestChildWindow : public QObject {
    Q_OBJECT
private slots:
    void fixedFrameAlone();
    void fixedFrameInMdiArea();
    void placedAtFirstShowOnly();
    void keys_data();
    void keys();
    void escWithoutCancelButton();
    void leavingAControl_data();
    void leavingAControl();
};

void TestChildWindow::fixedFrameAlone()
{
    QWidget window;
    setFixedFrame(&window);
    QVERIFY(window.isWindow());
    // The mask demands all the hint bits at once but lets others, such as the window type, be set
    // as well.
    QCOMPARE(window.windowFlags() & kFixedFrameHints, kFixedFrameHints);
    QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
}

void TestChildWindow::fixedFrameInMdiArea()
{
    QMdiArea area;
    auto* window = new QWidget;
    // Set while the window has no frame yet; the hints have to show up on the QMdiSubWindow that
    // addSubWindow creates afterwards.
    setFixedFrame(window);
    QMdiSubWindow* frame = area.addSubWindow(window);
    // Compared without a mask, so a single extra flag, such as a maximize button, fails here too.
    QCOMPARE(frame->windowFlags(), Qt::SubWindow | kFixedFrameHints);
    area.show();
    frame->show();

    // Moved into a frame that is already shown, the window leaves that frame's flags alone.
    auto* shown = area.addSubWindow(new QWidget, Qt::SubWindow);
    shown->show();
    const Qt::WindowFlags before = shown->windowFlags();
    auto* second = new QWidget;
    setFixedFrame(second);
    shown->setWidget(second);
    QCOMPARE(shown->windowFlags(), before);
}

void TestChildWindow::placedAtFirstShowOnly()
{
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    auto* window = new QWidget;
    window->setFixedSize(200, 100);
    // Asked for before the window joins the area, so the request has to survive the new parent and
    // then move the frame, not the widget inside it.
    placeOnFirstShow(window, 0);
    QMdiSubWindow* frame = area.addSubWindow(window);
    frame->show();
    // The frame's size counts here, title bar and borders included, and the viewport's rather than
    // the area's, because a subwindow's position is relative to the viewport.
    QCOMPARE(frame->pos(), placedRect(area.viewport()->size(), frame->size(), 0).topLeft());

    // A spot well away from the centre: if the second show placed the frame again, it could not
    // still be at (5, 7).
    frame->move(5, 7);
    frame->hide();
    frame->show();
    QCOMPARE(frame->pos(), QPoint(5, 7));
}

// The focus and pressed columns hold object names that keys() gives its widgets. Enter goes to the
// focused button if there is one and otherwise to the default; only a plain Esc means cancel.
void TestChildWindow::keys_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("defaultEnabled");
    QTest::addColumn<QString>("pressed");   // "" when no button is pressed
    QTest::addColumn<bool>("reachesWindow");

    const int none = Qt::NoModifier;
    QTest::newRow("Enter in a box: default") << "edit" << int(Qt::Key_Return) << none << true << "default" << false;
    QTest::newRow("keypad Enter: default") << "edit" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true
                                           << "default" << false;
    QTest::newRow("Enter on a button: that one") << "other" << int(Qt::Key_Return) << none << true << "other"
                                                 << false;
    QTest::newRow("Enter on cancel: cancel") << "cancel" << int(Qt::Key_Return) << none << true << "cancel" << false;
    // With its button disabled, Enter clicks nothing and still does not reach the window: the key
    // is swallowed.
    QTest::newRow("Enter, default disabled: taken") << "edit" << int(Qt::Key_Return) << none << false << ""
                                                    << false;
    QTest::newRow("Esc: cancel") << "other" << int(Qt::Key_Escape) << none << true << "cancel" << false;
    QTest::newRow("Shift+Esc: not ours") << "edit" << int(Qt::Key_Escape) << int(Qt::ShiftModifier) << true << ""
                                         << true;
    QTest::newRow("other key: not ours") << "edit" << int(Qt::Key_F5) << none << true << "" << true;
}

void TestChildWindow::keys()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, defaultEnabled);
    QFETCH(QString, pressed);
    QFETCH(bool, reachesWindow);

    KeyWindow window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("edit"));
    layout->addWidget(edit);
    QList<QPushButton*> buttons;
    for (const QString& name : {QStringLiteral("default"), QStringLiteral("other"), QStringLiteral("cancel")}) {
        auto* button = new QPushButton(name);
        button->setObjectName(name);
        layout->addWidget(button);
        buttons.append(button);
    }
    buttons[0]->setEnabled(defaultEnabled);
    // Only the first and last buttons get a role. "other" has none, which lets the rows show that
    // a focused button wins over the default one.
    new DialogButtons(&window, buttons[0], buttons[2]);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* focused = window.findChild<QWidget*>(focus);
    focused->setFocus();
    // The key is sent straight to this widget, so the window must agree that it has the focus
    // before the result means anything.
    QCOMPARE(window.focusWidget(), focused);

    QStringList clicks;
    for (QPushButton* button : buttons)
        connect(button, &QPushButton::clicked, this, [&clicks, button] { clicks.append(button->objectName()); });
    QTest::keyClick(focused, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    // Comparing the whole list also catches a button clicked twice or a second button clicked
    // along with the right one.
    QCOMPARE(clicks, pressed.isEmpty() ? QStringList() : QStringList{pressed});
    QCOMPARE(window.keys.contains(key), reachesWindow);
}

void TestChildWindow::escWithoutCancelButton()
{
    KeyWindow window;
    auto* edit = new QLineEdit(&window);
    auto* update = new QPushButton(QStringLiteral("Update"), &window);
    // Without a cancel button Esc has nothing to click, so it must travel on to the window, while
    // Enter still presses the default.
    new DialogButtons(&window, update);
    QSignalSpy clicked(update, &QPushButton::clicked);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();

    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(window.keys, QList<int>{Qt::Key_Escape});
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(clicked.count(), 1);
    // Unchanged since the Esc: Return was used up by the click and not passed on as well.
    QCOMPARE(window.keys, QList<int>{Qt::Key_Escape});
}

// Losing focus to another window, a popup or the menu bar does not count as leaving, since the
// control is still the window's current one. The last row pairs a reason that would count with a
// FocusIn event, so the event type has to be checked too.
void TestChildWindow::leavingAControl_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("leaves");
    QTest::newRow("Tab") << int(QEvent::FocusOut) << int(Qt::TabFocusReason) << true;
    QTest::newRow("click") << int(QEvent::FocusOut) << int(Qt::MouseFocusReason) << true;
    QTest::newRow("program") << int(QEvent::FocusOut) << int(Qt::OtherFocusReason) << true;
    QTest::newRow("another window") << int(QEvent::FocusOut) << int(Qt::ActiveWindowFocusReason) << false;
    QTest::newRow("popup") << int(QEvent::FocusOut) << int(Qt::PopupFocusReason) << false;
    QTest::newRow("menu bar") << int(QEvent::FocusOut) << int(Qt::MenuBarFocusReason) << false;
    QTest::newRow("focus in") << int(QEvent::FocusIn) << int(Qt::TabFocusReason) << false;
}

void TestChildWindow::leavingAControl()
{
    QFETCH(int, type);
    QFETCH(int, reason);
    QFETCH(bool, leaves);
    const QFocusEvent event{QEvent::Type(type), Qt::FocusReason(reason)};
    QCOMPARE(leavesControl(&event), leaves);
}

QTEST_MAIN(TestChildWindow)
#include "tst_childwindow.moc"
