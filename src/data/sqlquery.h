#pragma once

#include <QString>
#include <QVariantList>

// A statement with its bound values: user values never become statement text.
struct SqlQuery {
    QString text;
    QVariantList parameters;

    SqlQuery() = default;
    SqlQuery(const QString& t, const QVariantList& p = {}) : text(t), parameters(p) {}
    bool operator==(const SqlQuery&) const = default;
};

// Values bound by number ("?1", "?2" ...), so one value can stand at several places of
// a statement that is put together piece by piece.
struct SqlParameters {
    QVariantList values;
    // Appends value; returns its placeholder.
    QString add(const QVariant& value)
    {
        values << value;
        return QStringLiteral("?") + QString::number(values.size());
    }
};
