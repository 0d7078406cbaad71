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
