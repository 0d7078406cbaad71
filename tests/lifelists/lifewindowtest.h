#pragma once

// What the window tests of the life lists share: driving a window's choices through its
// controls and reading a report run.

#include "reports/reportobject.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

template <class T>
T* control(QWidget& window, const QString& name)
{
    T* found = window.findChild<T*>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

inline QRadioButton* option(QWidget& window, const char* array, int index)
{
    return control<QRadioButton>(window, QString::fromLatin1(array) + QLatin1Char('_') + QString::number(index));
}

// Clicks an option button on its indicator (its middle may lie beyond a short caption).
inline void clickOption(QRadioButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
}

// Clicks the region option and, for a region list, chooses name in it.
inline void chooseRegion(QWidget& window, int kind, const QString& name)
{
    clickOption(option(window, "optRegion", kind));
    if (name.isEmpty())
        return;
    auto* list = control<QListWidget>(window, QStringLiteral("lstRegion"));
    const auto items = list->findItems(name, Qt::MatchExactly);
    if (items.size() != 1)
        qFatal("region %s not listed", qPrintable(name));
    list->setCurrentItem(items.first());
}

// Year list with yearText, or life list when yearText is null.
inline void chooseYear(QWidget& window, const QString& yearText)
{
    clickOption(option(window, "optType", yearText.isNull() ? 0 : 1));
    if (!yearText.isNull())
        control<QLineEdit>(window, QStringLiteral("txtDate"))->setText(yearText);
}

// Shows window with the country list: every name in it whole, and the Show and Cancel
// buttons inside the window.
inline void verifyCountryListRoom(QWidget& window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    chooseRegion(window, 2, QString());
    auto* list = control<QListWidget>(window, QStringLiteral("lstRegion"));
    QVERIFY(list->count() > 0);
    QCoreApplication::processEvents();
    QVERIFY(!list->horizontalScrollBar()->isVisible());
    // A long name of the starter's country list shows whole too.
    QVERIFY(list->viewport()->width() > list->fontMetrics().horizontalAdvance(QStringLiteral("United Arab Emirates")));
    for (const char* name : {"cmdShow", "cmdCancel"})
        QVERIFY2(window.rect().contains(control<QPushButton>(window, QLatin1String(name))->geometry()), name);
}

// Takes the choice away from the region list, as a Ctrl+click on the chosen name does.
inline void deselectRegion(QWidget& window)
{
    auto* list = control<QListWidget>(window, QStringLiteral("lstRegion"));
    const QRect chosen = list->visualItemRect(list->currentItem());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, chosen.center());
}

inline void pressShow(QWidget& window)
{
    QTest::mouseClick(control<QPushButton>(window, QStringLiteral("cmdShow")), Qt::LeftButton);
}

// The values of one column of the report, by its heading.
inline QStringList reportColumn(const ReportRun& run, const QString& heading)
{
    const int index = int(run.columns.indexOf(heading));
    if (index < 0)
        qFatal("no report column %s", qPrintable(heading));
    QStringList values;
    for (const QVariantList& row : run.rows)
        values << row.value(index).toString();
    return values;
}
