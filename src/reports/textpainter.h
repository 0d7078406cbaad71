#pragma once

#include <QCache>
#include <QFont>
#include <QList>
#include <QRawFont>
#include <QString>
#include <memory>
#include <vector>

class PageCanvas;
class QPen;

// Texts shaped once per font and device resolution. A report repeats its names, dates and
// places on every page, and shaping them again for each cell was most of the painting.
class ShapedTexts {
public:
    // The glyphs of one font, placed from the left end of the baseline; font is its
    // index in the fonts a Font's texts use (a fallback font for some letters).
    struct Run {
        int font = 0;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };
    struct Shaped {
        QList<Run> runs;
        double width = -1;   // the advance, measured when first asked for
    };
    struct Font;
    ShapedTexts();
    ~ShapedTexts();
    ShapedTexts(ShapedTexts&&) noexcept;
    ShapedTexts& operator=(ShapedTexts&&) noexcept;
    // The shaped texts of font on device, its entries kept as long as space allows.
    Font& font(const QFont& font, int dpi);

private:
    std::vector<std::unique_ptr<Font>> m_fonts;
};

// Draws single lines of text on a page canvas through shaped texts; a line break in a
// text is drawn and measured as a blank. Lines are gathered and
// drawn together, one glyph run per font: a PDF then holds one text object per row
// rather than one per cell. Anything gathered is drawn by flush(), by a change of font
// or pen made here, and at the end.
class TextPainter {
public:
    TextPainter(PageCanvas& canvas, ShapedTexts& texts);
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    void setFont(const QFont& font);
    void setPen(const QPen& pen);
    // The text's advance in the current font, in device units.
    double width(const QString& text);
    // Gathers text with its baseline starting at (x, y).
    void draw(const QString& text, double x, double y);
    void flush();

private:
    ShapedTexts::Shaped& shaped(const QString& text);

    PageCanvas& m_canvas;
    ShapedTexts& m_texts;
    QFont m_fontSet;
    ShapedTexts::Font* m_font = nullptr;
    std::vector<ShapedTexts::Run> m_batches;   // gathered, by the index of their font
    ShapedTexts::Shaped m_tooLong;   // the last text too long to keep
};
