#pragma once

#include "common/prompter.h"
#include "data/database.h"
#include "data/sqlquery.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

// A fresh program folder in a temp dir: Master.mdb built with the latest schema and
// (unless Empty) tests/support/fixture.sql, and every template of resources/reports.
// The application state gets its start values, appFolder and appDatabase, and a splash
// interval of 0. The destructor closes the database and clears the state again.
class TestAppFolder {
public:
    enum class Data { Fixture, Empty };
    explicit TestAppFolder(Data data = Data::Fixture);
    ~TestAppFolder();

    QString folder() const;        // with "/" at the end, as appFolder
    QString databasePath() const;
    Database& db() const;
    // The program's database opened again read-only, as when another Sorvi writes it.
    void reopenReadOnly() const;

    // Conveniences for assertions; values bound.
    QVariant scalar(const QString& sql, const QVariantList& params = {}) const;
    int count(const QString& sql, const QVariantList& params = {}) const;  // first column as int
    void exec(const QString& sql, const QVariantList& params = {}) const;
    // Column 0 of every row, as text.
    QStringList column(const QString& sql, const QVariantList& params = {}) const;

private:
    QTemporaryDir m_dir;
};

// Every sighting's Sighting_ID, Bird_ID and Date with the mark the reports see (its
// SightingMarks row, else its country's CountryMarks row that covers its key, else its
// own Sightings.Mark):
// a table expression to read FROM.
QString sightingsWithMarks();

// What pdftotext writes for args (the PDF and "-" among them); a warning when it fails.
QString pdftotext(const QStringList& args);

// Builds a database file at path from the schema (and the fixture unless Empty).
void buildTestDatabase(const QString& path, TestAppFolder::Data data);

// The same as an older Sorvi made it: the schema up to version (its stamp) and the fixture.
void buildOlderTestDatabase(const QString& path, int version);

// Records every message box and beep, answering from a script (OK when it runs out).
// Installs itself as the prompter for its lifetime.
class RecordingPrompter : public Prompter {
public:
    struct Prompt {
        QString text;
        QString title;
        PromptIcon icon;
        PromptButtons buttons;
    };
    RecordingPrompter();
    ~RecordingPrompter() override;

    PromptAnswer ask(const QString& text, const QString& title, PromptIcon icon,
                     PromptButtons buttons, QWidget* parent) override;
    void beep() override { ++beeps; }

    QList<Prompt> prompts;
    QList<PromptAnswer> answers;   // taken from the front, one per prompt
    int beeps = 0;

    // Titles / texts of every prompt so far, for QCOMPARE.
    QStringList titles() const;
    QStringList texts() const;
    void clear() { prompts.clear(); beeps = 0; }
};

// The detail lines of SQLite's plan for query, in order.
QStringList queryPlan(Database& db, const SqlQuery& query);

// The Sighting_IDs a query over Sightings (and what it joins) selects, ascending.
QList<qlonglong> sightingIdsOf(Database& db, const SqlQuery& query);

// A caption as the user reads it: an access key's '&' removed, "&&" shown as one '&'.
QString withoutAccessKeys(const QString& text);
