#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// One table of an old database, as its reader gives it: every value is text or null.
// Dates read as "yyyy-MM-dd HH:mm:ss".
struct OldTable {
    QString name;
    QStringList columns;
    QStringList types;           // as the file declares them ("Text (50)", "DateTime")
    QList<QVariantList> rows;    // one value per column; an invalid QVariant is NULL

    // The column's position, its name matched without regard to case; -1 if absent.
    int column(const QString& name) const;
};

// The tables of an old database, by name.
struct OldDatabase {
    QString path;
    QList<OldTable> tables;

    // The table, its name matched without regard to case; nullptr if absent.
    const OldTable* table(const QString& name) const;
};
