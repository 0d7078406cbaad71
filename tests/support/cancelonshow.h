#pragma once

#include <QApplication>
#include <QEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

// Presses Cancel on the progress dialog named name the moment it shows, so a command
// that reports its progress only a few times is stopped all the same.
class CancelOnShow : public QObject {
public:
    explicit CancelOnShow(const QString& name) : m_name(name) { qApp->installEventFilter(this); }
    bool pressed = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QProgressDialog*>(watched);
        if (!pressed && event->type() == QEvent::Show && dialog && dialog->objectName() == m_name) {
            pressed = true;
            QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
        }
        return false;
    }

private:
    QString m_name;
};
