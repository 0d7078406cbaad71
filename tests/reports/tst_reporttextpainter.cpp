// Text painted from shaped glyph runs reads back from a PDF as QPainter::drawText() would
// have put it there, the same words in the same places, and paints a screen pixel for
// pixel as drawText() does: whether a text is new, repeated from the cache, or needs a
// second font for some of its letters.
#include "testsupport.h"

#include "reports/pagecanvas.h"
#include "reports/textmeasure.h"
#include "reports/textpainter.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr double LineStep = 14;   // points

enum class Painted { ByDrawText, ByTextPainter };

// What a report shows of a text: a line break (as a note may hold one) is a blank.
QString shownAs(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ').replace(QChar(0x2028), u' ');
}

// Each text on a line of its own, in the report's body font, perPoint device units a point.
void paintTexts(QPainter& p, const QStringList& texts, double perPoint, Painted how)
{
    QFont font;
    font.setFamilies(TextMeasure::families());
    font.setPointSizeF(9 * perPoint * 72 / p.device()->logicalDpiY());
    ShapedTexts shaped;
    PageCanvas canvas(p);
    TextPainter text(canvas, shaped);
    p.setFont(font);
    text.setFont(font);
    for (int i = 0; i < texts.size(); ++i) {
        const QPointF at(40.3 * perPoint, (40.7 + i * LineStep) * perPoint);
        if (how == Painted::ByDrawText)
            p.drawText(at, shownAs(texts.at(i)));
        else
            text.draw(texts.at(i), at.x(), at.y());
    }
    text.flush();
}

// One A4 page at the export's resolution.
void writePage(const QString& path, const QStringList& texts, Painted how)
{
    QPdfWriter writer(path);
    writer.setResolution(600);
    QPainter p(&writer);
    paintTexts(p, texts, writer.resolution() / 72.0, how);
}

// The preview's page at a zoom.
QImage screenPage(const QStringList& texts, double zoom, Painted how)
{
    QImage image(int(600 * zoom), int(400 * zoom), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    paintTexts(p, texts, zoom * image.logicalDpiX() / 72.0, how);
    return image;
}

struct Word {
    QString text;
    QRectF box;
};

// The words of the page with their boxes in points, in reading order.
QList<Word> words(const QString& pdf)
{
    const QString html = pdftotext({QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<Word> out;
    for (auto m = word.globalMatch(html); m.hasNext();) {
        const auto w = m.next();
        out.append({w.captured(5), QRectF(QPointF(w.captured(1).toDouble(), w.captured(2).toDouble()),
                                          QPointF(w.captured(3).toDouble(), w.captured(4).toDouble()))});
    }
    return out;
}

} // namespace

class TestReportTextPainter : public QObject {
    Q_OBJECT
private slots:
    void paintsAsDrawText_data();
    void paintsAsDrawText();
    void lineBreakIsABlank_data();
    void lineBreakIsABlank();
};

void TestReportTextPainter::paintsAsDrawText_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("repeated and differing") << QStringList{"Bar-tailed Godwit", "USA", "Bar-tailed Godwit", "Bar-tailed Godwits",
                                                           "USA", "Bar-tailed Godwit", "1 Jan 1985", "2 Jan 1985",
                                                           "11 Jan 1985", "Site 12", "Site 21"};
    QTest::newRow("accents and kerning") << QStringList{"Rüppell's Vulture", "Côte d'Ivoire", "Québec", "AVA Tawny Wren", "Rüppell's Vulture"};
    QTest::newRow("letters from another font") << QStringList{"Ωμέγα Москва", "Kiwi →  Kākāpō", "Ωμέγα Москва", "Kākāpō"};
    QTest::newRow("blanks and breaks") << QStringList{"Site 12", "  two  blanks  ", "Site 12", "a\tb", "two\nlines",
                                                      "two\r\nlines", "two\u2028lines"};
}

void TestReportTextPainter::paintsAsDrawText()
{
    QFETCH(QStringList, texts);
    for (const double zoom : {1.0, 1.25, 2.0})
        QVERIFY2(screenPage(texts, zoom, Painted::ByTextPainter) == screenPage(texts, zoom, Painted::ByDrawText),
                 qPrintable(QStringLiteral("the screen differs at zoom %1").arg(zoom)));
    QTemporaryDir dir;
    const QString before = dir.filePath(QStringLiteral("drawtext.pdf"));
    const QString after = dir.filePath(QStringLiteral("glyphs.pdf"));
    writePage(before, texts, Painted::ByDrawText);
    writePage(after, texts, Painted::ByTextPainter);

    QStringList lines = pdftotext({QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), after,
                                   QStringLiteral("-")}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeAll(QStringLiteral("\f"));
    QStringList expected;
    for (QString t : texts)
        expected.append(shownAs(t).simplified());
    QCOMPARE(lines, expected);

    const QList<Word> was = words(before);
    const QList<Word> is = words(after);
    QCOMPARE(is.size(), was.size());
    for (qsizetype i = 0; i < is.size(); ++i) {
        QCOMPARE(is.at(i).text, was.at(i).text);
        // Glyphs keep to whole device pixels: within a tenth of a point of where they were.
        const QRectF a = is.at(i).box, b = was.at(i).box;
        QVERIFY2(std::abs(a.left() - b.left()) < 0.1 && std::abs(a.right() - b.right()) < 0.1
                     && std::abs(a.top() - b.top()) < 0.1 && std::abs(a.bottom() - b.bottom()) < 0.1,
                 qPrintable(QStringLiteral("%1 moved: %2,%3 %4,%5 was %6,%7 %8,%9").arg(is.at(i).text)
                                .arg(a.left()).arg(a.top()).arg(a.right()).arg(a.bottom())
                                .arg(b.left()).arg(b.top()).arg(b.right()).arg(b.bottom())));
    }
}

void TestReportTextPainter::lineBreakIsABlank_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("LF") << QStringLiteral("two\nlines");
    QTest::newRow("CR LF") << QStringLiteral("two\r\nlines");
    QTest::newRow("line separator") << QStringLiteral("two\u2028lines");
}

// The layout measures and wraps a text with a break as the painter draws it.
void TestReportTextPainter::lineBreakIsABlank()
{
    QFETCH(QString, text);
    const QString blank = QStringLiteral("two lines");
    const TextMeasure measure(9);
    QCOMPARE(measure.width(text), measure.width(blank));
    QVERIFY(measure.width(text) > measure.width(QStringLiteral("twolines")));
    QCOMPARE(measure.wrap(text, measure.width(QStringLiteral("lines"))), (QStringList{"two", "lines"}));

    QImage image(200, 50, QImage::Format_RGB32);
    QPainter p(&image);
    ShapedTexts shaped;
    PageCanvas canvas(p);
    TextPainter painter(canvas, shaped);
    QCOMPARE(painter.width(text), painter.width(blank));
}

QTEST_MAIN(TestReportTextPainter)
#include "tst_reporttextpainter.moc"
