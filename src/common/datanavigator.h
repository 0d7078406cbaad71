#pragma once

#include <QWidget>

class BoundView;
class QLabel;

// The bound view's navigation bar: first, previous, caption, next, last. A move that
// fails shows the standard failure message.
class DataNavigator : public QWidget {
    Q_OBJECT
public:
    explicit DataNavigator(BoundView& view, QWidget* parent = nullptr);
    QString caption() const;

private:
    enum class Step { First, Previous, Next, Last };
    void move(Step step);
    BoundView& m_view;
    QLabel* m_caption;
};
