#pragma once

#include "lists/frmregionlist.h"

#include "common/picklists.h"
#include "data/boundview.h"
#include "data/recordset.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QtTest>

Q_DECLARE_METATYPE(RegionList)

// The sighting window's pick lists as the region lists see them: every call recorded.
class FakePickLists : public PickListTarget {
public:
    void clearPickList(PickList list) override { calls << QStringLiteral("clear %1").arg(int(list)); }
    void addPickListEntry(PickList list, const QString& text) override
    {
        // The text goes in with the last arg call, so a percent sign followed by a digit in a name
        // is kept as it is.
        calls << QStringLiteral("add %1 %2").arg(int(list)).arg(text);
    }
    QStringList calls;
};

inline QLineEdit* nameField(FrmRegionList& w) { return w.findChild<QLineEdit*>(QStringLiteral("txtName")); }

inline QPushButton* button(FrmRegionList& w, const char* name)
{
    return w.findChild<QPushButton*>(QString::fromLatin1(name));
}

inline void click(FrmRegionList& w, const char* name)
{
    QPushButton* b = button(w, name);
    QVERIFY2(b, name);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Moves the window's view to the row whose name column holds name.
inline void goToRow(FrmRegionList& w, const QString& column, const QString& name)
{
    // The row search runs on the window's own record set, so the window itself moves.
    RecordSet& rs = w.findChild<BoundView*>()->recordSet();
    rs.findFirst({column, CompareOp::Equal, name});
    QVERIFY2(!rs.noMatch(), qPrintable(name));
}

inline void showActive(QWidget& w)
{
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}
