/*
 * Measures text in points and breaks it into lines before a page is painted. A font of 1000 pixels
 * gives the advances, which are scaled down to the asked point size: an advance of 500 at 10
 * points is 5. Wrapping and line counts rest on width(), which fills its caches from const
 * methods, so threads must not share an object without a lock.
 */
#include "textmeasure.h"

#include <algorithm>

namespace {

// Column edges are sums of widths: a text exactly as wide as its room still fits.
constexpr double Tolerance = 0.01;

// Measured at a large size, where hinting no longer rounds the advances.
constexpr int MeasurePixels = 1000;

QFont measuringFont(bool bold)
{
    QFont f;
    f.setFamilies(TextMeasure::families());
    f.setPixelSize(MeasurePixels);
    f.setBold(bold);
    return f;
}

} // namespace

QString withBreaksAsBlanks(const QString& text)
{
    const auto isBreak = [](QChar c) {
        return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator;
    };
    if (std::none_of(text.begin(), text.end(), isBreak))
        return text;
    QString out = text;
    // The pair goes first, so that a Windows line end gives one blank; the step below alone would
    // give two.
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    std::replace_if(out.begin(), out.end(), isBreak, QChar(u' '));
    return out;
}

TextMeasure::TextMeasure(double points, bool bold)
    : m_scale(points / MeasurePixels), m_font(measuringFont(bold)), m_fm(m_font)
{
    m_advance.fill(-1);
}

QStringList TextMeasure::families()
{
    return {QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
            QStringLiteral("Arial"), QStringLiteral("Helvetica")};
}

double TextMeasure::width(const QString& text) const
{
    double w = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // One character outside the printable ASCII range sends the whole text to shaping, even if
        // the others have cached advances.
        if (u < 32 || u > 126)
            return shapedWidth(text);
        double& advance = m_advance[u - 32];
        if (advance < 0)
            advance = m_fm.horizontalAdvance(c);
        w += advance;
    }
    return w * m_scale;
}

double TextMeasure::shapedWidth(const QString& text) const
{
    // Shaping is slow, and a report repeats its names: each text is shaped once.
    auto known = m_shaped.constFind(text);
    if (known == m_shaped.constEnd())
        known = m_shaped.insert(text, m_fm.horizontalAdvance(withBreaksAsBlanks(text)) * m_scale);
    return *known;
}

QString TextMeasure::longestFit(const QString& word, double room) const
{
    // Starts at one letter without measuring it, so wrap() moves on even when room is narrower
    // than any letter.
    qsizetype n = 1;
    while (n < word.size() && width(word.left(n + 1)) <= room + Tolerance)
        ++n;
    return word.left(n);
}

QStringList TextMeasure::wrap(const QString& text, double room) const
{
    if (width(text) <= room + Tolerance)
        return {text};
    QStringList lines;
    QString line;
    for (QString word : withBreaksAsBlanks(text).split(QLatin1Char(' '))) {
        const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (width(joined) <= room + Tolerance) {
            line = joined;
            continue;
        }
        // An empty line is not stored, so an overlong first word leaves no blank line above it.
        if (!line.isEmpty())
            lines.append(line);
        // The tail that fits becomes the current line, and the next word may still join it.
        while (width(word) > room + Tolerance && word.size() > 1) {
            const QString part = longestFit(word, room);
            lines.append(part);
            word = word.mid(part.size());
        }
        line = word;
    }
    lines.append(line);
    return lines;
}

int TextMeasure::lineCount(const QString& text, double room) const
{
    return width(text) <= room + Tolerance ? 1 : int(wrap(text, room).size());
}
