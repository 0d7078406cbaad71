#pragma once

#include <QWidget>

class BoundView;
class QLabel;
class QToolButton;

// The bound view's navigation bar: first, previous, caption, next, last. A move that
// fails shows the standard failure message.
class DataNavigator : public QWidget {
    Q_OBJECT
public:
    explicit DataNavigator(BoundView& view, QWidget* parent = nullptr);
    QString caption() const;

private:
    void move(void (*step)(BoundView&));
    BoundView& m_view;
    QLabel* m_caption;
};
