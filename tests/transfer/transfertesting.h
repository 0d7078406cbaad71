#pragma once

#include "transfer/frmimportplan.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

// Answers the plan dialog with button once it shows, keeping its text in planText; then
// runs then (on the next turn of the event loop).
inline void answerPlanWhenShown(QObject* context, const char* button, QString* planText,
                                std::function<void()> then = {})
{
    QTimer::singleShot(0, context, [context, button, planText, then] {
        auto* plan = qobject_cast<FrmImportPlan*>(QApplication::activeModalWidget());
        QVERIFY(plan);
        *planText = plan->findChild<QPlainTextEdit*>(QStringLiteral("txtPlan"))->toPlainText();
        if (then)
            QTimer::singleShot(0, context, then);
        QTest::mouseClick(plan->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    });
}

// Presses Cancel on owner's progress dialog progressName once it shows, looking again on
// each turn of the event loop, tries times at most.
inline void cancelProgressWhenShown(QObject* context, QWidget* owner, const QString& progressName, int tries)
{
    auto* progress = owner->findChild<QProgressDialog*>(progressName);
    if (progress && progress->isVisible()) {
        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
        return;
    }
    QVERIFY2(tries > 0, "no progress bar");
    QTimer::singleShot(0, context, [=] { cancelProgressWhenShown(context, owner, progressName, tries - 1); });
}
