#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>

// A value's line breaks as blanks: a report prints each cell on lines of its own making,
// and a break typed into a note must not run its words together.
QString withBreaksAsBlanks(const QString& text);

// Text widths in points for one report font, independent of any paint device, so that
// the layout can size columns and wrap cells before a page is painted. ASCII text is
// measured from cached advances (no shaping); other text through the font engine.
class TextMeasure {
public:
    TextMeasure(double points, bool bold = false);

    double width(const QString& text) const;
    // text broken at blanks (a line break is one) into lines no wider than room; a word
    // wider than room is broken between its letters. Never drops a character other than
    // a break; at least one line.
    QStringList wrap(const QString& text, double room) const;
    int lineCount(const QString& text, double room) const;

    // The font families every report uses, the first found wins.
    static QStringList families();

private:
    QString longestFit(const QString& word, double room) const;
    double shapedWidth(const QString& text) const;

    double m_scale;   // points per unit of the measuring font
    QFont m_font;
    QFontMetricsF m_fm;
    mutable std::array<double, 95> m_advance;
    mutable QHash<QString, double> m_shaped;
};
