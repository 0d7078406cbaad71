#include "yearcheck.h"

int leadingYearValue(const QString& text)
{
    // The box holds at most 4 characters, so the digits never overflow an int; a sign
    // counts as part of a number only when a digit follows.
    const QString t = text.trimmed();
    int pos = 0;
    bool negative = false;
    if (pos < t.size() && (t[pos] == QLatin1Char('-') || t[pos] == QLatin1Char('+'))) {
        negative = t[pos] == QLatin1Char('-');
        ++pos;
    }
    long long value = 0;
    int digits = 0;
    while (pos < t.size() && t[pos].isDigit() && t[pos].unicode() < 128) {
        value = value * 10 + (t[pos].unicode() - '0');
        if (value > 1000000000LL)
            value = 1000000000LL;
        ++pos;
        ++digits;
    }
    if (digits == 0)
        return 0;
    return static_cast<int>(negative ? -value : value);
}

bool yearCheckPasses(const QString& text)
{
    const int year = leadingYearValue(text);
    return year >= 1000 && year <= 9999;
}
