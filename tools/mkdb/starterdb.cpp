#include "starterdb.h"

#include "data/schema.h"

#include "exchange/csvtable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>
#include <algorithm>
#include <sqlite3.h>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& what)
{
    throw std::runtime_error(what.toStdString());
}

// A checklist that ships with the starter data: its column, its file, the file's column
// of scientific names and the ISO 3166-1 country that carries the code.
struct StarterChecklist {
    const char* code;
    const char* file;
    const char* scientificColumn;
    const char* country;
};
constexpr StarterChecklist kChecklists[] = {
    {"NZL", "checklist_nzl.csv", "scientific_name", "NZ"},
    {"PER", "checklist_per.csv", "scientific_name", "PE"},
};

// The open file being built; every write runs in one transaction.
class Connection {
public:
    explicit Connection(const QString& path)
    {
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            const QString text = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
            sqlite3_close(m_db);
            m_db = nullptr;
            fail(QStringLiteral("cannot create %1: %2").arg(path, text));
        }
    }
    ~Connection() { sqlite3_close(m_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void exec(const QString& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const QString text = QString::fromUtf8(error);
            sqlite3_free(error);
            fail(QStringLiteral("SQLite: %1").arg(text));
        }
    }
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// One prepared insert, run once per row with its values bound in order.
class Insert {
public:
    Insert(Connection& db, const QString& sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db.handle(), sql.toUtf8().constData(), -1, &m_stmt, nullptr) != SQLITE_OK)
            fail(QStringLiteral("SQLite: %1").arg(QString::fromUtf8(sqlite3_errmsg(db.handle()))));
    }
    ~Insert() { sqlite3_finalize(m_stmt); }
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    void run(const QVariantList& values)
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& v = values.at(i);
            if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
                sqlite3_bind_int64(m_stmt, i + 1, v.toLongLong());
            } else {
                const QByteArray text = v.toString().toUtf8();
                sqlite3_bind_text(m_stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
        if (sqlite3_step(m_stmt) != SQLITE_DONE)
            fail(QStringLiteral("SQLite: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db.handle()))));
    }

private:
    Connection& m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

QJsonArray readIsoList(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1: %2 (Debian package iso-codes)").arg(path, file.errorString()));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (doc.isNull())
        fail(QStringLiteral("%1: %2").arg(path, error.errorString()));
    const QJsonArray list = doc.object().value(key).toArray();
    if (list.isEmpty())
        fail(QStringLiteral("%1 has no \"%2\" list").arg(path, key));
    return list;
}

bool lessNoCase(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

// Bird rows in checklist order; returns scientific name -> Bird_ID and the row count.
QHash<QString, int> insertBirds(Connection& db, const QString& aviListPath, int& count)
{
    const CsvTable table = CsvTable::read(aviListPath);
    const int seqCol = table.requireColumn(QStringLiteral("Sequence"));
    const int nameCol = table.requireColumn(QStringLiteral("English_name_AviList"));
    const int sciCol = table.requireColumn(QStringLiteral("Scientific_name"));
    if (table.rows().size() > 32767)
        fail(QStringLiteral("%1: %2 species do not fit 16-bit bird keys")
                 .arg(aviListPath).arg(table.rows().size()));

    Insert insert(db, QStringLiteral(
        "INSERT INTO RegionData (Bird_ID, Name, SortOrder, Mark) VALUES (?1, ?2, ?3, '')"));
    QHash<QString, int> byScientificName;
    qlonglong lastSequence = 0;
    int birdId = 0;
    for (const QStringList& row : table.rows()) {
        bool ok = false;
        const qlonglong sequence = CsvTable::field(row, seqCol).toLongLong(&ok);
        if (!ok || (birdId > 0 && sequence <= lastSequence))
            fail(QStringLiteral("%1: Sequence \"%2\" after %3 is not increasing")
                     .arg(aviListPath, CsvTable::field(row, seqCol)).arg(lastSequence));
        lastSequence = sequence;
        ++birdId;
        insert.run({birdId, CsvTable::field(row, nameCol).trimmed(), sequence});
        byScientificName.insert(CsvTable::field(row, sciCol).trimmed(), birdId);
    }
    count = birdId;
    return byScientificName;
}

// Writes "T" into column code for every bird of the file; returns how many matched.
int markChecklist(Connection& db, const StarterChecklist& list, const QString& path,
                  const QHash<QString, int>& birds)
{
    const CsvTable table = CsvTable::read(path);
    const int sciCol = table.requireColumn(QString::fromLatin1(list.scientificColumn));
    // The code is one of kChecklists, never data, so it may name the column.
    Insert mark(db, QStringLiteral("UPDATE RegionData SET %1 = 'T' WHERE Bird_ID = ?1")
                        .arg(QString::fromLatin1(list.code)));
    QSet<int> matched;
    for (const QStringList& row : table.rows()) {
        const auto it = birds.constFind(CsvTable::field(row, sciCol).trimmed());
        if (it != birds.constEnd() && !matched.contains(it.value())) {
            matched.insert(it.value());
            mark.run({it.value()});
        }
    }
    return int(matched.size());
}

int insertCountries(Connection& db, const QString& isoDir)
{
    const QJsonArray list = readIsoList(isoDir + QStringLiteral("/iso_3166-1.json"),
                                        QStringLiteral("3166-1"));
    QHash<QString, QString> codeOf;   // alpha_2 -> checklist code
    for (const StarterChecklist& c : kChecklists)
        codeOf.insert(QString::fromLatin1(c.country), QString::fromLatin1(c.code));

    QList<QPair<QString, QString>> rows;   // name, code
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        const QString alpha2 = o.value(QStringLiteral("alpha_2")).toString();
        QString name = o.value(QStringLiteral("common_name")).toString();
        if (name.isEmpty())
            name = o.value(QStringLiteral("name")).toString();
        // Sightings in the USA/Canada region name the country exactly "USA" or "Canada".
        if (alpha2 == u"US")
            name = QStringLiteral("USA");
        else if (alpha2 == u"CA")
            name = QStringLiteral("Canada");
        rows.append({name, codeOf.value(alpha2, QStringLiteral("XXX"))});
    }
    rows.append({QStringLiteral("US/Canada"), QStringLiteral("NAM")});
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return lessNoCase(a.first, b.first); });

    Insert insert(db, QStringLiteral("INSERT INTO Countries (Country, countryID) VALUES (?1, ?2)"));
    for (const auto& [name, code] : rows)
        insert.run({name, code});
    return int(rows.size());
}

int insertStates(Connection& db, const QString& isoDir)
{
    const QJsonArray list = readIsoList(isoDir + QStringLiteral("/iso_3166-2.json"),
                                        QStringLiteral("3166-2"));
    // US outlying areas are countries of their own in 3166-1, so they are left out.
    const QStringList kinds = {QStringLiteral("US/State"), QStringLiteral("US/District"),
                               QStringLiteral("CA/Province"), QStringLiteral("CA/Territory")};
    QStringList names;
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        const QString country = o.value(QStringLiteral("code")).toString().section(u'-', 0, 0);
        if (kinds.contains(country + u'/' + o.value(QStringLiteral("type")).toString()))
            names.append(o.value(QStringLiteral("name")).toString());
    }
    std::sort(names.begin(), names.end(), lessNoCase);

    Insert insert(db, QStringLiteral("INSERT INTO States (StateName, StateCode) VALUES (?1, 'XX')"));
    for (const QString& name : names)
        insert.run({name});
    return int(names.size());
}

} // namespace

StarterSummary buildStarterDatabase(const QString& path, const StarterSources& sources)
{
    if (QFileInfo::exists(path))
        fail(QStringLiteral("%1 exists already").arg(path));

    StarterSummary summary;
    Connection db(path);
    db.exec(QStringLiteral("BEGIN"));
    db.exec(QString::fromUtf8(Schema::creationScript()));
    for (const StarterChecklist& c : kChecklists)
        db.exec(QStringLiteral("ALTER TABLE RegionData ADD COLUMN %1 TEXT COLLATE NOCASE DEFAULT ''")
                    .arg(QString::fromLatin1(c.code)));

    const QDir starter(sources.starterDir);
    const QString aviList = starter.filePath(QStringLiteral("avilist_v2025_species.csv"));
    if (sources.starterDir.isEmpty() || !QFileInfo::exists(aviList)) {
        const QString where = sources.starterDir.isEmpty()
                                  ? QStringLiteral("no starter folder given")
                                  : QStringLiteral("%1 not found").arg(QDir::toNativeSeparators(aviList));
        summary.notes.append(where + QStringLiteral(": the database has an empty bird list"));
    } else {
        const QHash<QString, int> birds = insertBirds(db, aviList, summary.birds);
        for (const StarterChecklist& c : kChecklists) {
            const QString file = starter.filePath(QString::fromLatin1(c.file));
            if (!QFileInfo::exists(file)) {
                summary.notes.append(QStringLiteral("no %1: checklist %2 is empty")
                                         .arg(QDir::toNativeSeparators(file), QString::fromLatin1(c.code)));
                continue;
            }
            summary.checklists.append({QString::fromLatin1(c.code), markChecklist(db, c, file, birds)});
        }
    }
    summary.countries = insertCountries(db, sources.isoCodesDir);
    summary.states = insertStates(db, sources.isoCodesDir);
    db.exec(QStringLiteral("COMMIT"));
    return summary;
}
