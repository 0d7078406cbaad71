/*
 * Builds throwaway databases from the schema scripts and the fixture, and lays the program's
 * global state over one of them for as long as a TestAppFolder lives. Its query helpers go through
 * appState().appDatabase, so they see whatever database the program itself has open at that
 * moment. TestAppFolder and RecordingPrompter both take over process-wide state, so two of the
 * same kind alive at once would undo each other. Setup that cannot be done ends the test program
 * through qFatal.
 */
#include "testsupport.h"

#include "common/appstate.h"
#include "data/errors.h"
#include "data/schema.h"
#include "data/schemascripts.h"
#include "data/statement.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <sqlite3.h>

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

void runScript(sqlite3* db, const QByteArray& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK)
        qFatal("test database script failed: %s", error);
}

} // namespace

void buildTestDatabase(const QString& path, TestAppFolder::Data data)
{
    // SQLite would open an existing file as it is, and the creation script would then run on top
    // of its old tables.
    QFile::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        qFatal("cannot create %s", qPrintable(path));
    runScript(db, Schema::creationScript());
    if (data == TestAppFolder::Data::Fixture)
        runScript(db, readFile(QStringLiteral(SORVI_FIXTURE_FILE)));
    sqlite3_close(db);
}

QString sightingsWithMarks()
{
    // The CASE tests the joined keys, not the marks, so a SightingMarks row wins even when its
    // Mark is empty or NULL. With no such row and a LastSighting_ID of 5 for the country, sighting
    // 5 takes the country's mark, while sighting 7 fails the join and keeps its own.
    return QStringLiteral("(SELECT s.Sighting_ID, s.Bird_ID, s.Date, "
                          "CASE WHEN m.Sighting_ID IS NOT NULL THEN m.Mark WHEN c.Country IS NOT NULL THEN c.Mark "
                          "ELSE s.Mark END AS Mark "
                          "FROM Sightings s LEFT JOIN SightingMarks m ON m.Sighting_ID = s.Sighting_ID "
                          "LEFT JOIN CountryMarks c ON c.Country = s.Country AND s.Sighting_ID <= c.LastSighting_ID)");
}

void buildOlderTestDatabase(const QString& path, int version)
{
    QFile::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        qFatal("cannot create %s", qPrintable(path));
    QByteArray script = baseSchemaScript();
    // For version 3 this appends the steps stamped 3 or lower, in the order upgradeScripts() gives
    // them. The newline keeps a script that ends in a line comment from swallowing the start of
    // the next.
    for (const SchemaStep& step : upgradeScripts()) {
        if (step.version <= version)
            script += '\n' + QByteArray(step.script);
    }
    runScript(db, script + "\nPRAGMA user_version = " + QByteArray::number(version) + ";\n");
    runScript(db, readFile(QStringLiteral(SORVI_FIXTURE_FILE)));
    sqlite3_close(db);
}

TestAppFolder::TestAppFolder(Data data)
{
    if (!m_dir.isValid())
        qFatal("no temporary folder");
    buildTestDatabase(databasePath(), data);
    const QDir templates(QStringLiteral(SORVI_TEMPLATES_DIR));
    for (const QString& name : templates.entryList({QStringLiteral("*.rpt")}, QDir::Files))
        QFile::copy(templates.filePath(name), folder() + name);

    AppState& state = appState();
    // The reset drops what an earlier test left and has to come first, as it would wipe the start
    // values and paths set below.
    state = AppState();
    setStartValues(state);
    setPaths(state, AppPaths::portable(folder()));
    state.appDatabase = Database::open(databasePath());
    state.splashInterval = 0;
}

TestAppFolder::~TestAppFolder()
{
    // The members are destroyed after this body, so the database is closed before m_dir removes
    // its folder.
    if (appState().appDatabase)
        appState().appDatabase->close();
    appState() = AppState();
}

QString TestAppFolder::folder() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString TestAppFolder::databasePath() const
{
    return folder() + QStringLiteral("Master.mdb");
}

Database& TestAppFolder::db() const
{
    if (!appState().appDatabase)
        qFatal("the test database is closed");
    return *appState().appDatabase;
}

void TestAppFolder::reopenReadOnly() const
{
    db().close();
    appState().appDatabase = Database::open(databasePath(), OpenMode::ReadOnly);
}

QVariant TestAppFolder::scalar(const QString& sql, const QVariantList& params) const
{
    Statement statement(db(), sql, params);
    // No row gives an invalid QVariant, which count() turns into 0.
    return statement.next() ? statement.value(0) : QVariant();
}

int TestAppFolder::count(const QString& sql, const QVariantList& params) const
{
    return scalar(sql, params).toInt();
}

void TestAppFolder::exec(const QString& sql, const QVariantList& params) const
{
    db().execute(sql, params);
}

QStringList TestAppFolder::column(const QString& sql, const QVariantList& params) const
{
    QStringList values;
    Statement statement(db(), sql, params);
    while (statement.next())
        values << statement.value(0).toString();
    return values;
}

RecordingPrompter::RecordingPrompter()
{
    setPrompter(this);
}

RecordingPrompter::~RecordingPrompter()
{
    setPrompter(nullptr);
}

PromptAnswer RecordingPrompter::ask(const QString& text, const QString& title, PromptIcon icon, PromptButtons buttons, QWidget*)
{
    prompts.append({text, title, icon, buttons});
    if (answers.isEmpty())
        return PromptAnswer::Ok;
    return answers.takeFirst();
}

QStringList RecordingPrompter::titles() const
{
    QStringList list;
    for (const Prompt& p : prompts)
        list << p.title;
    return list;
}

QStringList RecordingPrompter::texts() const
{
    QStringList list;
    for (const Prompt& p : prompts)
        list << p.text;
    return list;
}

QStringList queryPlan(Database& db, const SqlQuery& query)
{
    QStringList details;
    Statement plan(db, QStringLiteral("EXPLAIN QUERY PLAN ") + query.text, query.parameters);
    // SQLite's plan rows are id, parent, an unused column and detail, so the text is column 3.
    while (plan.next())
        details << plan.value(3).toString();
    return details;
}

QList<qlonglong> sightingIdsOf(Database& db, const SqlQuery& query)
{
    const QString text = query.text;
    QList<qlonglong> ids;
    // The query keeps everything from its first " FROM " on and gets a new select list, so its own
    // list must hold no subquery and no placeholder: the parameters are bound unchanged. The IN
    // also folds the duplicates a join produces into one key.
    Statement rows(db, QStringLiteral("SELECT Sighting_ID FROM Sightings WHERE Sighting_ID IN (SELECT Sightings.Sighting_ID ")
                           + text.mid(text.indexOf(QStringLiteral(" FROM "))) + QStringLiteral(") ORDER BY 1"),
                   query.parameters);
    while (rows.next())
        ids << rows.value(0).toLongLong();
    return ids;
}

QString withoutAccessKeys(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Stepping past '&' lets the next character through untested: "&File" gives "File", "a&&b"
        // gives "a&b", and a lone '&' at the end is dropped.
        if (text[i] == u'&' && ++i >= text.size())
            break;
        shown.append(text[i]);
    }
    return shown;
}

QString pdftotext(const QStringList& args)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), args);
    if (!tool.waitForFinished() || tool.exitCode() != 0)
        qWarning("pdftotext failed: %s", tool.readAllStandardError().constData());
    return QString::fromUtf8(tool.readAllStandardOutput());
}
