/*
 * Drives the checklist window in tests the way a user would, with mouse clicks on its real
 * controls, and reads back what it shows. The window is built and shown on construction, so the
 * fixture's database must be in place before that. Controls are looked up by object name at each
 * use, and a missing control, region or bird ends the test program at once, so callers need no
 * null checks.
 */
#pragma once

#include "checklists/frmeditlist.h"
#include "testsupport.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

// The checklist window shown on a fresh fixture folder, with its controls found by name.
struct ChecklistWindow {
    std::unique_ptr<FrmEditList> window;

    ChecklistWindow() : window(std::make_unique<FrmEditList>()) { window->show(); }

    // The type must match as well as the name: a control of another class counts as missing.
    template <typename T> T* control(const char* name) const
    {
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    QPushButton* button(const char* name) const { return control<QPushButton>(name); }
    QComboBox* regions() const { return control<QComboBox>("cmbRegion"); }
    QListWidget* birds() const { return control<QListWidget>("lstName"); }
    QString status() const { return control<QLabel>("lblStat")->text(); }
    QString regionLabel() const { return control<QLabel>("lblRegion")->text(); }

    QStringList regionItems() const
    {
        QStringList items;
        for (int i = 0; i < regions()->count(); ++i)
            items.append(regions()->itemText(i));
        return items;
    }
    void click(const char* name) const { QTest::mouseClick(button(name), Qt::LeftButton); }
    // Kinds 0 and 1 pick their own button; any other value picks the third.
    void chooseKind(int kind) const
    {
        auto* option = control<QRadioButton>(kind == 0 ? "optRegion_0"
                                             : kind == 1 ? "optRegion_1"
                                                         : "optRegion_2");
        // Near the left edge: the indicator, whatever width the layout gives the button.
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
    }
    // Picks a region in the box (it must be listed) and presses OK.
    void open(const QString& region) const
    {
        // The region has to be chosen first, since the button acts on the current choice.
        chooseRegion(region);
        click("cmdregion");
    }
    void chooseRegion(const QString& region) const
    {
        const int index = regions()->findText(region);
        if (index < 0)
            qFatal("region %s not listed", qPrintable(region));
        // Setting the index from code does not emit the combo box's activated signal, as a user's
        // choice would; currentIndexChanged comes only if the index really changes.
        regions()->setCurrentIndex(index);
    }
    // Clicks the first list row holding name.
    void selectBird(const QString& name) const
    {
        // The whole text must match. With duplicates the first is taken; selectRow reaches the
        // others.
        const auto items = birds()->findItems(name, Qt::MatchExactly);
        if (items.isEmpty())
            qFatal("bird %s not listed", qPrintable(name));
        selectRow(birds()->row(items.first()));
    }
    // The row must exist, counted from 0.
    void selectRow(int row) const
    {
        QListWidgetItem* item = birds()->item(row);
        // Scrolls first, because the item's rectangle is in viewport coordinates and a row out of
        // view would put the click outside the visible area.
        birds()->scrollToItem(item);
        // Item views take their mouse events on the viewport, not on the list widget itself.
        QTest::mouseClick(birds()->viewport(), Qt::LeftButton, {},
                          birds()->visualItemRect(item).center());
    }
};
