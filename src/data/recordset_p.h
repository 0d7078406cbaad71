#pragma once

// The two kinds of record set behind Database::openRecordSet.

#include "recordset.h"
#include "errors.h"
#include "keysetreader.h"
#include "statement.h"

#include <QHash>
#include <QRegularExpressionMatch>
#include <memory>
#include <optional>
#include <vector>

class SortedKeysetPart;

// A read-only copy of every row, taken when it opens.
class SnapshotSet : public RecordSet {
public:
    SnapshotSet(Database& db, const QString& sql, const QVariantList& parameters);

protected:
    int rowCount() const override { return int(m_rows.size()); }
    QVariant read(int position, int index) const override { return m_rows.at(position).at(index); }
    void write(int, const QVariantList&, const QList<bool>&, const QVariantList&) override;
    int insert(const QVariantList&, const QList<bool>&) override;
    void remove(int) override;
    int findRow(const Condition& condition, int from) const override;
    Bookmark bookmarkAt(int position) const override { return position; }
    int positionOf(Bookmark bookmark) const override;
    QVariant convertForColumn(int, const QVariant& value) const override { return value; }

private:
    QList<QVariantList> m_rows;
};

// An updatable set: a keyset of origin-table keys, values read on demand.
class Dynaset : public RecordSet {
public:
    Dynaset(std::shared_ptr<Database> db, const QString& sql, const QVariantList& parameters);
    ~Dynaset() override;

protected:
    int rowCount() const override { return int(m_keys.size() / m_origins.size()); }
    QVariant read(int position, int index) const override;
    void write(int position, const QVariantList& buffer, const QList<bool>& changed,
               const QVariantList& original) override;
    int insert(const QVariantList& buffer, const QList<bool>& changed) override;
    void remove(int position) override;
    int findRow(const Condition& condition, int from) const override;
    Bookmark bookmarkAt(int position) const override;
    int positionOf(Bookmark bookmark) const override;
    QVariant convertForColumn(int index, const QVariant& value) const override;
    bool rowsPending() const override { return m_reader != nullptr; }
    int completeRows() override;

private:
    // A table the columns come from, with its key.
    struct Origin {
        QString table;
        QString key;
        QList<int> columns;           // visible columns from this table
        QStringList columnNames;      // their names in the table
        std::unique_ptr<Statement> reader;
    };
    static constexpr qint64 NullKey = KeyRows::NullKey;
    // "FROM A JOIN B ON A.key = B.column": each row of b meets at most one row of a.
    struct JoinShape {
        int a = -1;
        int b = -1;
        QString column;
        QRegularExpressionMatch match;
    };

    // A keyset read: the source with the keys (and any extra columns) in front, and
    // conditions on its rows.
    struct KeysetSource {
        QString source;
        QStringList conditions;
    };
    // An order of one column of the keyed table: its keyset can be read in slices.
    struct SliceOrder {
        QString term;      // as the statement writes it
        QString column;    // its name in the table
        bool descending = false;
        int origin = -1;   // the keyed table
    };

    void describe(const QString& sql);
    QString injectKeys(const QString& sql);
    std::optional<JoinShape> joinShape() const;
    // extra: more result columns for the conditions of whoever reads the keyset.
    std::optional<KeysetSource> joinlessSource(Database& db, const JoinShape& shape, const QString& extra = QString()) const;
    std::optional<KeysetSource> keysetWithoutJoin(Database& db, const QString& extra = QString()) const;
    KeysetSource keysetWithJoin(const QString& extra = QString()) const;
    QString keysetText(const KeysetSource& keyset) const;
    std::optional<SliceOrder> sliceOrder(const QString& term, bool descending, int origin) const;
    std::optional<KeyRows> readKeysetInSlices(Database& db, const std::atomic<bool>& stop,
                                              const KeysetReader::ReadAhead& readAhead) const;
    bool joinsOnIntegers(Database& db, int fromOrigin, const QString& column, int toOrigin) const;
    std::optional<QStringList> valuesWithoutRow(Database& db, int fromOrigin, const QString& column, int toOrigin) const;
    // knownLong: the set is known to be long, so leaving out a join is tried before any row.
    KeyRows readKeyset(Database& db, bool knownLong = false) const;
    void adoptKeys(KeyRows rows);
    // Bookmarks are the positions until a row is deleted; from then on they are kept row
    // by row (m_ids). A row added at the end gets the next one either way.
    void appendBookmark();
    bool openOnLastRow();
    // ordered: the order's terms and their directions; unique: the origin whose key breaks ties.
    // Whether text reads all of table row after row.
    bool readsWholeTable(const QString& text, const QString& table) const;
    // Reads ranged (text with its key range bound last) in ranges of the key side by side
    // into parts; false when it cannot.
    bool readInKeyRanges(const QString& ranged, int unique, size_t terms, std::vector<SortedKeysetPart>& parts) const;
    bool readSortedInMemory(const std::vector<std::pair<QString, bool>>& ordered, int unique);
    const QVariantList& row(int position) const;
    void readKeys(int position, int knownOrigin, qint64 knownKey);
    qint64& key(int position, int origin) { return m_keys[size_t(position) * m_origins.size() + origin]; }
    qint64 key(int position, int origin) const { return m_keys[size_t(position) * m_origins.size() + origin]; }
    int mainOrigin() const;
    int originOf(const QString& table) const;
    SorviError changedBehindUs(const Origin& origin, qint64 key) const;

    std::shared_ptr<Database> m_db;
    QVariantList m_parameters;
    QString m_source;                    // the SELECT as given
    int m_selectEnd = 0;                 // where its column list starts
    QStringList m_keyExpressions;        // per origin: what gives its key in the source
    QString m_injected;                  // the source with the keys as __key0, __key1 ... in front
    std::vector<Origin> m_origins;
    QList<int> m_columnOrigin;           // per visible column: index into m_origins, or -1
    QStringList m_declaredTypes;
    std::vector<qint64> m_keys;          // rowCount x origins
    std::vector<Bookmark> m_ids;         // empty while bookmarks are positions
    Bookmark m_nextId = 0;
    mutable int m_lastFound = 0;
    mutable QHash<int, QVariantList> m_cache;
    mutable qint64 m_cacheChanges = -1;
    std::unique_ptr<KeysetReader> m_reader;   // while the keyset is read behind the last row
    std::optional<SliceOrder> m_sliceOrder;   // when the read behind may go in slices
};
