/*
 * Parses typed dates into QDate and formats them back for display or storage. A pattern picks out
 * the digits, a two-digit year is widened, and QDate rejects impossible days.
 */
#include "datetext.h"

#include <QRegularExpression>

namespace {

std::optional<QDate> validDate(int year, int month, int day)
{
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

int fullYear(const QString& digits)
{
    const int year = digits.toInt();
    if (digits.size() > 2)
        return year;
    // 29 becomes 2029, 30 becomes 1930.
    return year >= 30 ? 1900 + year : 2000 + year;
}

} // namespace

std::optional<QDate> parseDateText(const QString& text)
{
    // Each separator is matched on its own, so 2/3-97 passes; a three-digit year fits neither
    // alternative.
    static const QRegularExpression mdy(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{2}|\\d{4})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const QString trimmed = text.trimmed();
    if (const auto m = iso.match(trimmed); m.hasMatch())
        return validDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (const auto m = mdy.match(trimmed); m.hasMatch())
        return validDate(fullYear(m.captured(3)), m.captured(1).toInt(), m.captured(2).toInt());
    return std::nullopt;
}

QString formatDate(const QDate& date)
{
    return date.toString(QStringLiteral("MM/dd/yyyy"));
}

QString isoDate(const QDate& date)
{
    return date.toString(Qt::ISODate);
}
