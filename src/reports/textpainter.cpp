#include "textpainter.h"

#include "pagecanvas.h"
#include "textmeasure.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintDevice>
#include <QTextLayout>
#include <cmath>

namespace {

// Glyphs kept per font, some 6 MB: the names of a large list, its places and the dates
// of some pages.
constexpr qsizetype MaxGlyphsPerFont = 100000;

} // namespace

struct ShapedTexts::Font {
    Font(const QFont& f, int d) : font(f), dpi(d) {}
    QFont font;
    int dpi;
    QCache<QString, Shaped> texts{MaxGlyphsPerFont};
    struct Used {
        QRawFont font;
        quint32 space;   // its blank's glyph; 0 (the missing glyph) where it has none
    };
    std::vector<Used> used;   // the fonts the texts' runs use, by their index

    int fontIndex(const QRawFont& raw)
    {
        for (size_t i = 0; i < used.size(); ++i)
            if (used[i].font == raw)
                return int(i);
        const QList<quint32> space = raw.glyphIndexesForString(QStringLiteral(" "));
        used.push_back({raw, space.isEmpty() ? 0 : space.first()});
        return int(used.size()) - 1;
    }
};

namespace {

// The text laid out as QPainter::drawText() lays out one line: left to right, unwrapped.
// Blanks are left out: they paint nothing, and a PDF reader finds the gaps between words
// by the glyphs' places, while each glyph is some 18 bytes of a PDF to write and compress.
ShapedTexts::Shaped shape(const QString& text, ShapedTexts::Font& font, const QPaintDevice* device)
{
    QTextLayout layout(withBreaksAsBlanks(text), font.font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    ShapedTexts::Shaped shaped;
    layout.beginLayout();
    double x = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Without breaks or wrapping this is one line; should the layout make more, they
        // stay on one baseline as drawText() keeps them.
        line.setPosition(QPointF(x, 0));
        x += line.horizontalAdvance();
    }
    layout.endLayout();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        for (const QGlyphRun& run : line.glyphRuns()) {
            ShapedTexts::Run kept{font.fontIndex(run.rawFont()), {}, {}};
            const quint32 space = font.used[size_t(kept.font)].space;
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype g = 0; g < glyphs.size(); ++g) {
                if (glyphs[g] == space && space != 0)
                    continue;
                kept.glyphs.append(glyphs[g]);
                kept.positions.append(positions[g] - QPointF(0, line.ascent()));
            }
            shaped.runs.append(std::move(kept));
        }
    }
    return shaped;
}

} // namespace

ShapedTexts::ShapedTexts() = default;
ShapedTexts::~ShapedTexts() = default;
ShapedTexts::ShapedTexts(ShapedTexts&&) noexcept = default;
ShapedTexts& ShapedTexts::operator=(ShapedTexts&&) noexcept = default;

ShapedTexts::Font& ShapedTexts::font(const QFont& font, int dpi)
{
    for (const auto& f : m_fonts)
        if (f->dpi == dpi && f->font == font)
            return *f;
    m_fonts.push_back(std::make_unique<Font>(font, dpi));
    return *m_fonts.back();
}

TextPainter::TextPainter(PageCanvas& canvas, ShapedTexts& texts)
    : m_canvas(canvas), m_texts(texts)
{
}

TextPainter::~TextPainter()
{
    flush();
}

void TextPainter::setFont(const QFont& font)
{
    flush();
    m_fontSet = font;
    m_font = nullptr;
}

void TextPainter::setPen(const QPen& pen)
{
    flush();
    m_canvas.setPen(pen);
}

// The entry lasts until the next call: keeping a new text may drop older ones.
ShapedTexts::Shaped& TextPainter::shaped(const QString& text)
{
    if (!m_font)
        m_font = &m_texts.font(m_fontSet, m_canvas.dpi());
    if (ShapedTexts::Shaped* known = m_font->texts.object(text))
        return *known;
    ShapedTexts::Shaped made = shape(text, *m_font, m_canvas.device());
    qsizetype glyphs = 1;
    for (const ShapedTexts::Run& run : made.runs)
        glyphs += run.glyphs.size();
    if (glyphs > MaxGlyphsPerFont) {
        m_tooLong = std::move(made);
        return m_tooLong;
    }
    auto* kept = new ShapedTexts::Shaped(std::move(made));
    m_font->texts.insert(text, kept, glyphs);
    return *kept;
}

double TextPainter::width(const QString& text)
{
    ShapedTexts::Shaped& s = shaped(text);
    if (s.width < 0)
        s.width = QFontMetricsF(m_fontSet, m_canvas.device()).horizontalAdvance(withBreaksAsBlanks(text));
    return s.width;
}

void TextPainter::draw(const QString& text, double x, double y)
{
    // At print resolution glyphs sit on whole device pixels, which keeps a PDF's glyph
    // positions whole numbers: half the bytes to write and compress. A screen keeps the
    // shaped positions, as drawText() paints them.
    const ShapedTexts::Shaped& s = shaped(text);
    const bool whole = m_font->dpi >= 600;
    const auto snap = [whole](double v) { return whole ? std::floor(v + 0.5) : v; };
    for (const ShapedTexts::Run& run : s.runs) {
        if (size_t(run.font) >= m_batches.size())
            m_batches.resize(size_t(run.font) + 1);
        ShapedTexts::Run& batch = m_batches[size_t(run.font)];
        batch.glyphs.append(run.glyphs);
        for (const QPointF& pos : run.positions)
            batch.positions.append(QPointF(snap(pos.x() + x), snap(pos.y() + y)));
    }
}

void TextPainter::flush()
{
    for (size_t font = 0; font < m_batches.size(); ++font) {
        ShapedTexts::Run& batch = m_batches[font];
        if (batch.glyphs.isEmpty())
            continue;
        QGlyphRun run;
        run.setRawFont(m_font->used[font].font);
        run.setGlyphIndexes(batch.glyphs);
        run.setPositions(batch.positions);
        m_canvas.drawGlyphRun(run);
        batch.glyphs.clear();
        batch.positions.clear();
    }
}
