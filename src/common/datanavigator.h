#pragma once

#include <QWidget>

class BoundView;
class QLabel;

// The bound view's navigation bar: first, previous, caption, next, last. It takes the
// focus by Tab and then moves with Home, Page Up or the left/up arrow, Page Down or the
// right/down arrow, and End. A move that fails shows the standard failure message.
class DataNavigator : public QWidget {
    Q_OBJECT
public:
    explicit DataNavigator(BoundView& view, QWidget* parent = nullptr);
    QString caption() const;

    // Ctrl+Home, Ctrl+PgUp, Ctrl+PgDown and Ctrl+End move the view while the focus is
    // anywhere in window (the bar's own window, a child window of the main window).
    void addShortcutsTo(QWidget* window);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    enum class Step { First, Previous, Next, Last };
    void move(Step step);
    void showFocus(bool focused);
    BoundView& m_view;
    QLabel* m_caption;
};
