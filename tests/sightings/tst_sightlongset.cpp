// The sighting window over a long list: it opens on the last sighting while the rest of
// the list is still being read, and every move, edit, addition and deletion made before
// or after the count is known lands on the right sighting.
#include "common/appstate.h"
#include "common/datanavigator.h"
#include "data/recordset.h"
#include "sightings/frmsight.h"
#include "testsupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Sightings with a bird, in the window's order: by date, those of one day as entered.
const QString kOrdered = QStringLiteral(
    "SELECT Sighting_ID FROM RegionData INNER JOIN Sightings ON RegionData.Bird_ID = Sightings.Bird_ID "
    "ORDER BY Date, Sighting_ID");
const QString kCounting = QStringLiteral("Last record (counting...)");

}  // namespace

class TestSightLongSet : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensOnLastRowThenCounts();
    void movesBeforeTheCountIsKnown_data();
    void movesBeforeTheCountIsKnown();
    void writesDuringAndAfterCounting_data();
    void writesDuringAndAfterCounting();
    void requeryOnLongSet_data();
    void requeryOnLongSet();
    void openedInsideATransactionSeesItsChanges();

private:
    // Opens the window without running the event loop: the count stays pending until a
    // move needs it or the loop delivers it.
    void open();
    template <typename T>
    T* child(const QString& name) const
    {
        return m_window->findChild<T*>(name);
    }
    QString counter() const { return child<DataNavigator>(QStringLiteral("Data1"))->caption(); }
    QString note() const { return child<QLineEdit>(QStringLiteral("txtNote"))->text(); }
    QString noteOf(qint64 sighting) const
    {
        return m_folder->scalar(QStringLiteral("SELECT Note FROM Sightings WHERE Sighting_ID = ?"), {sighting}).toString();
    }
    static QString record(int number, int count)
    {
        return QStringLiteral("Record  %1 of %2").arg(number).arg(count);
    }
    bool counting() const { return !m_window->view().recordSet().recordCountKnown(); }

    std::unique_ptr<TestAppFolder> m_folder;
    std::unique_ptr<RecordingPrompter> m_prompter;
    std::unique_ptr<FrmSight> m_window;
    QList<qint64> m_order;  // Sighting_IDs in the window's order
};

void TestSightLongSet::init()
{
    m_prompter = std::make_unique<RecordingPrompter>();
    m_folder = std::make_unique<TestAppFolder>();
    // 60,000 sightings, thirty a day, each with its own note; the last day's thirty tie.
    // Three later ones have no bird: the window leaves them out. Two have no date: they
    // come first.
    m_folder->exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
        "INSERT INTO Sightings (Bird_ID, Date, Site, Note) "
        "SELECT i % 12 + 1, date('2003-01-01', '+' || ((i - 1) / 30) || ' days'), 'Bulk', 'n' || i FROM n"));
    m_folder->exec(QStringLiteral("INSERT INTO Sightings (Bird_ID, Date, Note) VALUES "
                                  "(0, '2030-01-01', 'no bird 1'), (0, '2030-01-01', 'no bird 2'), (0, '2031-05-05', 'no bird 3'), "
                                  "(5, NULL, 'no date 1'), (6, NULL, 'no date 2')"));
    const QStringList ids = m_folder->column(kOrdered);
    m_order.clear();
    for (const QString& id : ids)
        m_order << id.toLongLong();
}

void TestSightLongSet::cleanup()
{
    m_window.reset();
    m_folder.reset();
    m_prompter.reset();
}

void TestSightLongSet::open()
{
    m_window = std::make_unique<FrmSight>();
}

void TestSightLongSet::opensOnLastRowThenCounts()
{
    open();
    QVERIFY(counting());
    QCOMPARE(counter(), kCounting);
    QCOMPARE(note(), noteOf(m_order.last()));
    QCOMPARE(child<QLabel>(QStringLiteral("Label1_9"))->text(),
             m_folder->scalar(QStringLiteral("SELECT Name FROM RegionData JOIN Sightings USING (Bird_ID) WHERE Sighting_ID = ?"),
                              {m_order.last()})
                 .toString());
    QVERIFY(child<QPushButton>(QStringLiteral("cmdBtns_1"))->isEnabled());

    // The event loop brings the count; the same row stays current, at its true number.
    QTRY_COMPARE(counter(), record(m_order.size(), m_order.size()));
    QCOMPARE(note(), noteOf(m_order.last()));
    // Then the list is the window's usual one, row for row.
    RecordSet& rows = m_window->view().recordSet();
    for (int position : {0, 1, 13, 30000, int(m_order.size()) - 30, int(m_order.size()) - 2}) {
        rows.setAbsolutePosition(position);
        QCOMPARE(rows.value(QStringLiteral("Note")).toString(), noteOf(m_order.at(position)));
    }
    QVERIFY(m_prompter->prompts.isEmpty());
}

void TestSightLongSet::movesBeforeTheCountIsKnown_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("position");  // from the end: 1 is the last row
    QTest::addColumn<bool>("counted");

    QTest::newRow("previous") << int(Qt::Key_PageUp) << 2 << true;
    QTest::newRow("first") << int(Qt::Key_Home) << -1 << true;
    QTest::newRow("next stays on the last") << int(Qt::Key_PageDown) << 1 << true;
    QTest::newRow("last needs no count") << int(Qt::Key_End) << 1 << false;
}

void TestSightLongSet::movesBeforeTheCountIsKnown()
{
    QFETCH(int, key);
    QFETCH(int, position);
    QFETCH(bool, counted);
    open();
    QVERIFY(counting());
    QTest::keyClick(child<DataNavigator>(QStringLiteral("Data1")), Qt::Key(key));
    const int count = int(m_order.size());
    const int index = position < 0 ? 0 : count - position;
    QCOMPARE(note(), noteOf(m_order.at(index)));
    QCOMPARE(counter(), counted ? record(index + 1, count) : kCounting);
    QTRY_COMPARE(counter(), record(index + 1, count));
    QCOMPARE(note(), noteOf(m_order.at(index)));
}

void TestSightLongSet::writesDuringAndAfterCounting_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("counted");  // the count known before the action
    for (const char* action : {"type then move back", "update", "add", "delete", "duplicate"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 while counting").arg(QLatin1String(action)))) << QString::fromLatin1(action) << false;
        QTest::newRow(qPrintable(QStringLiteral("%1 once counted").arg(QLatin1String(action)))) << QString::fromLatin1(action) << true;
    }
}

void TestSightLongSet::writesDuringAndAfterCounting()
{
    QFETCH(QString, action);
    QFETCH(bool, counted);
    open();
    if (counted)
        QTRY_VERIFY(!counting());
    else
        QVERIFY(counting());
    const int count = int(m_order.size());
    const qint64 last = m_order.last();
    auto* txtNote = child<QLineEdit>(QStringLiteral("txtNote"));
    const auto click = [this](int button) { child<QPushButton>(QStringLiteral("cmdBtns_%1").arg(button))->click(); };
    const int sightings = m_folder->count(QStringLiteral("SELECT count(*) FROM Sightings"));

    if (action == QLatin1String("type then move back")) {
        txtNote->setText(QStringLiteral("edited last"));
        QTest::keyClick(child<DataNavigator>(QStringLiteral("Data1")), Qt::Key_PageUp);
        QCOMPARE(noteOf(last), QStringLiteral("edited last"));
        QCOMPARE(note(), noteOf(m_order.at(count - 2)));
        QCOMPARE(counter(), record(count - 1, count));
    } else if (action == QLatin1String("update")) {
        txtNote->setText(QStringLiteral("updated last"));
        click(6);
        QCOMPARE(noteOf(last), QStringLiteral("updated last"));
        QCOMPARE(counter(), record(count, count));
    } else if (action == QLatin1String("add")) {
        click(0);
        QCOMPARE(m_folder->count(QStringLiteral("SELECT count(*) FROM Sightings")), sightings + 1);
        QCOMPARE(counter(), record(count + 1, count + 1));
        QCOMPARE(txtNote->text(), QString());
    } else if (action == QLatin1String("delete")) {
        click(1);
        QCOMPARE(m_prompter->titles(), QStringList{QStringLiteral("Delete Record")});
        QCOMPARE(m_folder->count(QStringLiteral("SELECT count(*) FROM Sightings WHERE Sighting_ID = ?"), {last}), 0);
        QCOMPARE(note(), noteOf(m_order.at(count - 2)));
        QCOMPARE(counter(), record(count - 1, count - 1));
    } else if (action == QLatin1String("duplicate")) {
        click(4);
        const qint64 added = m_folder->scalar(QStringLiteral("SELECT max(Sighting_ID) FROM Sightings")).toLongLong();
        QCOMPARE(m_folder->scalar(QStringLiteral("SELECT Bird_ID FROM Sightings WHERE Sighting_ID = ?"), {added}),
                 m_folder->scalar(QStringLiteral("SELECT Bird_ID FROM Sightings WHERE Sighting_ID = ?"), {last}));
        QCOMPARE(counter(), record(count + 1, count + 1));
    }
    QVERIFY(!counting());
    // Nothing else was touched: every other sighting of the list is where it was.
    RecordSet& rows = m_window->view().recordSet();
    rows.moveFirst();
    QCOMPARE(rows.value(QStringLiteral("Note")).toString(), noteOf(m_order.first()));
    rows.setAbsolutePosition(count - 3);
    QCOMPARE(rows.value(QStringLiteral("Note")).toString(), noteOf(m_order.at(count - 3)));
}

void TestSightLongSet::requeryOnLongSet_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("expected");  // the same order with its ties broken as the window does
    QTest::newRow("newest first") << QStringLiteral("Order by Date DESC") << QStringLiteral("Date DESC, Sighting_ID DESC");
    QTest::newRow("by date, then by site (sorted)") << QStringLiteral("ORDER BY Date ASC, Site DESC") << QString();
}

void TestSightLongSet::requeryOnLongSet()
{
    QFETCH(QString, order);
    QFETCH(QString, expected);
    open();
    appState().sightingQuery = SqlQuery(kBaseQuery + QStringLiteral("WHERE Sightings.Site = ? ") + order, {QStringLiteral("Bulk")});
    m_window->showSightingQuery();
    // Only an order an index gives opens on its last row before the count is known.
    QCOMPARE(counting(), !expected.isEmpty());
    const int count = m_folder->count(QStringLiteral("SELECT count(*) FROM Sightings WHERE Site = 'Bulk'"));
    QTRY_COMPARE(counter(), record(count, count));
    RecordSet& rows = m_window->view().recordSet();
    if (expected.isEmpty()) {
        // An order the engine sorts for is read whole at once; ties keep the engine's order.
        rows.moveFirst();
        QCOMPARE(rows.value(QStringLiteral("Date")).toDate(), QDate(2003, 1, 1));
        rows.moveLast();
        QCOMPARE(rows.value(QStringLiteral("Date")).toDate(),
                 m_folder->scalar(QStringLiteral("SELECT max(Date) FROM Sightings WHERE Site = 'Bulk'")).toDate());
        return;
    }
    const QStringList ids = m_folder->column(
        QStringLiteral("SELECT Sighting_ID FROM Sightings WHERE Site = 'Bulk' ORDER BY ") + expected);
    for (int position : {count - 1, count - 2, 29, 30, 0}) {
        rows.setAbsolutePosition(position);
        QCOMPARE(rows.value(QStringLiteral("Note")).toString(), noteOf(ids.at(position).toLongLong()));
    }
}

void TestSightLongSet::openedInsideATransactionSeesItsChanges()
{
    Database& db = m_folder->db();
    Transaction transaction(db);
    db.execute(QStringLiteral("INSERT INTO Sightings (Bird_ID, Date, Note) VALUES (3, '2029-12-31', 'not yet committed')"));
    auto rows = db.openRecordSet(SqlQuery(kBaseQuery + kDefaultOrder), RecordSetKind::Dynaset);
    rows->moveLast();
    QCOMPARE(rows->value(QStringLiteral("Note")).toString(), QStringLiteral("not yet committed"));
    QCOMPARE(rows->recordCount(), int(m_order.size()) + 1);
    rows->close();
    transaction.rollback();
}

QTEST_MAIN(TestSightLongSet)
#include "tst_sightlongset.moc"
