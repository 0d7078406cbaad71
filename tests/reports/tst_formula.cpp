// The selection-formula language: what parses, what SQL it compiles to, which values
// are bound, and where a malformed formula is reported.
#include "reports/formula.h"

#include "data/errors.h"
#include "data/textfold.h"

#include <QRandomGenerator>
#include <QtTest>
#include <sqlite3.h>

namespace {

// Known tables T and RegionData; anything else is an unknown table.
QString resolve(const FieldRef& f)
{
    // Table names match in any letter case. The throw stands for a caller's own refusal, so its
    // number differs from that of a syntax error, and it passes on the position the parser stored
    // in the reference.
    if (f.table.compare(QLatin1String("T"), Qt::CaseInsensitive) != 0
        && f.table.compare(QLatin1String("RegionData"), Qt::CaseInsensitive) != 0)
        throw SorviError(ErrReportField, QStringLiteral("Unknown table or field at position %1: %2.").arg(f.position).arg(f.text()));
    // The table keeps the spelling of the formula, so the expected SQL in the rows below can be
    // compared letter for letter.
    return f.table + QLatin1Char('.') + f.field;
}

// Flattens the bound values into one string a data row can hold. A date gets the prefix D:, which
// tells a bound QDate from text that merely looks like one. No values and a single empty value
// both give an empty string; the question marks in the expected SQL tell those two apart.
QString paramsText(const QVariantList& params)
{
    QStringList out;
    for (const QVariant& v : params)
        out.append(v.typeId() == QMetaType::QDate ? QStringLiteral("D:") + v.toDate().toString(Qt::ISODate) : v.toString());
    return out.join(QLatin1Char('|'));
}

} // namespace

// Qt Test runs the private slots in the order declared. Where a slot has a twin ending in _data,
// that one runs first and the slot is then called once for each row it added.
class TestFormula : public QObject {
    Q_OBJECT
private slots:
    void compiles_data();
    void compiles();
    void rejects_data();
    void rejects();
    void unknownFieldKeepsPosition();
    void blankFormulaIsNoCondition();
    void sortKeys_data();
    void sortKeys();
    void assignments_data();
    void assignments();
    void literalRoundTrip();
    void nesting_data();
    void nesting();
    void engineTakesWhatTheParserAccepts_data();
    void engineTakesWhatTheParserAccepts();
    void fuzzNeverCrashes();
};

void TestFormula::compiles_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("params");

    // Equality on Mark with a non-empty value carries a second term, IS NOT ''. The next row shows
    // it left out for an empty value: with it the condition would contradict itself and match
    // nothing.
    QTest::newRow("equal") << "{T.Mark} = 'T'" << "(T.Mark = ? AND T.Mark IS NOT '')" << "T";
    QTest::newRow("mark against empty") << "{T.Mark} = ''" << "(T.Mark = ?)" << "";
    QTest::newRow("no blanks") << "{T.Mark}='T'" << "(T.Mark = ? AND T.Mark IS NOT '')" << "T";
    // Blanks inside the braces are dropped from both names, so the field still comes out as
    // T.Mark.
    QTest::newRow("blanks anywhere") << "  {  T . Mark }   >=   'A'  " << "(T.Mark COLLATE SORVI_TEXT >= ?)" << "A";
    // The four ordering comparisons name the SORVI_TEXT collation, while <> is written without it.
    // The values must be bound in the order the question marks appear.
    QTest::newRow("all comparisons") << "{T.a} <> 'x' AND {T.b} < 'y' AND {T.c} <= 'z' AND {T.d} > 'u' AND {T.e} >= 'v'"
                                     << "((T.a <> ?) AND (T.b COLLATE SORVI_TEXT < ?) AND (T.c COLLATE SORVI_TEXT <= ?)"
                                        " AND (T.d COLLATE SORVI_TEXT > ?) AND (T.e COLLATE SORVI_TEXT >= ?))"
                                     << "x|y|z|u|v";
    // A value with an accent is compared folded. The unaccented start before the first accented
    // letter, here c, also gives a range: from c up to but not including d. The doubled quote has
    // become a single one before the value is bound.
    QTest::newRow("doubled quote") << "{T.Country} = 'Côte d''Ivoire'"
                                  << "(T.Country >= ? AND T.Country < ? AND sorvi_fold(T.Country) = ?)" << "c|d|côte d'ivoire";
    // Of the four quotes the outer two delimit the literal and the inner pair stands for one
    // quote.
    QTest::newRow("only a quote") << "{T.Site} = ''''" << "(T.Site = ?)" << "'";
    QTest::newRow("empty literal") << "{T.Site} = ''" << "(T.Site = ?)" << "";
    // The text holds quotes and a keyword, yet it stays one literal and reaches the SQL only as a
    // bound value, so the condition has a single question mark.
    QTest::newRow("quote and keyword in text") << "{T.Note} = 'a'' OR ''1''=''1'" << "(T.Note = ?)" << "a' OR '1'='1";
    // The value is bound as a date, not as text, and the ordering comparison then has no
    // collation.
    QTest::newRow("date") << "{T.date} >= Date(1997,04,04)" << "(T.date >= ?)" << "D:1997-04-04";
    QTest::newRow("date with blanks") << "{T.date} < Date ( 2001 , 3 , 15 )" << "(T.date < ?)" << "D:2001-03-15";
    QTest::newRow("in") << "'rob' IN {RegionData.Name}" << "(RegionData.Name LIKE ? ESCAPE '\\')" << "%rob%";
    QTest::newRow("in escapes wildcards") << "'5%_\\' in {T.Note}" << "(T.Note LIKE ? ESCAPE '\\')" << "%5\\%\\_\\\\%";
    QTest::newRow("and before or") << "{T.a} = '1' OR {T.b} = '2' AND {T.c} = '3'"
                                   << "((T.a = ?) OR ((T.b = ?) AND (T.c = ?)))" << "1|2|3";
    QTest::newRow("parentheses") << "({T.a} = '1' OR {T.b} = '2') AND {T.c} = '3'"
                                 << "(((T.a = ?) OR (T.b = ?)) AND (T.c = ?))" << "1|2|3";
    // NOT takes in the whole comparison after it, not just the field, and binds tighter than AND
    // and OR.
    QTest::newRow("keywords any case") << "{T.a} = '1' and {T.b} = '2' Or NOT {T.c} = '3'"
                                       << "(((T.a = ?) AND (T.b = ?)) OR (NOT (T.c = ?)))" << "1|2|3";
    QTest::newRow("And as the program writes it") << "{T.Mark} = 'T' And {T.State} = 'Hawke''s Bay'"
                                                   << "((T.Mark = ? AND T.Mark IS NOT '') AND (T.State = ?))" << "T|Hawke's Bay";
    // The field is moved to the left, so the operator has to be mirrored: 'A' <= field becomes
    // field >= 'A'. Keeping <= would reverse the condition.
    QTest::newRow("literal on the left") << "'A' <= {RegionData.NZL}" << "(RegionData.NZL COLLATE SORVI_TEXT >= ?)" << "A";
    QTest::newRow("checklist column") << "{RegionData.NZL} >= 'A'" << "(RegionData.NZL COLLATE SORVI_TEXT >= ?)" << "A";
    // Operands joined by the same keyword share one pair of parentheses instead of nesting
    // pairwise, so here a third operand adds no level.
    QTest::newRow("or chain is flat") << "{T.a} = '1' OR {T.b} = '2' or {T.c} = '3'"
                                      << "((T.a = ?) OR (T.b = ?) OR (T.c = ?))" << "1|2|3";
    QTest::newRow("chains inside chains") << "{T.a} = '1' AND {T.b} = '2' AND {T.c} = '3' OR NOT {T.d} = '4' AND {T.e} = '5'"
                                          << "(((T.a = ?) AND (T.b = ?) AND (T.c = ?)) OR ((NOT (T.d = ?)) AND (T.e = ?)))"
                                          << "1|2|3|4|5";
    // The start before the accent is qu. The upper bound advances its last letter, giving qv, so
    // the range holds whatever begins with qu, and the folded comparison then decides.
    QTest::newRow("accented value: index range and fold") << "{T.State} = 'QUÉBEC'"
                                                          << "(T.State >= ? AND T.State < ? AND sorvi_fold(T.State) = ?)"
                                                          << "qu|qv|québec";
    // The accent is on the first letter, so no plain start is left to build a range from.
    QTest::newRow("accented first letter: fold only") << "{T.Site} = 'Étang'" << "(sorvi_fold(T.Site) = ?)" << "étang";
    // Inequality has no range either: rows outside it would satisfy the condition too.
    QTest::newRow("accented, literal first") << "'Perú' <> {T.Country}" << "(sorvi_fold(T.Country) <> ?)" << "perú";
    // With an accent, IN searches the folded column with instr instead of LIKE. The value is
    // therefore bound without percent signs or escapes.
    QTest::newRow("accented in") << "'RÜPPELL' IN {RegionData.Name}" << "(instr(sorvi_fold(RegionData.Name), ?) > 0)"
                                 << "rüppell";
    QTest::newRow("field against field stays plain") << "{T.a} = {RegionData.b}" << "(T.a = RegionData.b)" << "";
    QTest::newRow("sighting report") << "'rob' IN {RegionData.Name} AND {T.date} >= Date(1997,04,04)"
                                     << "((RegionData.Name LIKE ? ESCAPE '\\') AND (T.date >= ?))" << "%rob%|D:1997-04-04";
}

void TestFormula::compiles()
{
    QFETCH(QString, formula);
    QFETCH(QString, sql);
    QFETCH(QString, params);
    const auto tree = parseFormula(formula);
    // The parser returns null for a blank formula, so this check must come before the tree is
    // dereferenced.
    QVERIFY(tree);
    const SqlQuery q = compileFormula(*tree, resolve);
    QCOMPARE(q.text, sql);
    QCOMPARE(paramsText(q.parameters), params);
}

// Positions count from 1. When something is missing at the end, the position is one past the last
// character: the first formula has 18 characters and is refused at 19.
void TestFormula::rejects_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("what");

    QTest::newRow("no field after and") << "{T.Mark} = 'T' AND" << 19 << "expected a field reference";
    QTest::newRow("missing value") << "{T.Mark} = " << 12 << "expected a field reference";
    // An unclosed literal is reported where it opens, at its quote in position 12, not at the end
    // of the text where the parser noticed.
    QTest::newRow("unterminated text") << "{T.Mark} = 'T" << 12 << "closing quote";
    // Faults within a field reference are likewise reported at the opening brace.
    QTest::newRow("missing brace") << "{T.Mark = 'T'" << 1 << "missing '}'";
    QTest::newRow("no dot") << "{Mark} = 'T'" << 1 << "{Table.Field}";
    QTest::newRow("empty field") << "{T.} = 'T'" << 1 << "{Table.Field}";
    QTest::newRow("formula inside braces") << "{T.M = 'T' AND x} = 'T'" << 1 << "{Table.Field}";
    QTest::newRow("no comparison") << "{T.Mark} 'T'" << 10 << "expected a comparison";
    // The first = is taken as the comparison; the second, at 11, stands where its right side
    // should begin.
    QTest::newRow("double equals") << "{T.Mark} == 'T'" << 11 << "expected a field reference";
    QTest::newRow("unknown operator") << "{T.Mark} ! 'T'" << 10 << "unexpected character";
    QTest::newRow("open parenthesis") << "({T.a} = '1'" << 13 << "expected ')'";
    QTest::newRow("extra parenthesis") << "{T.a} = '1')" << 12 << "the end of the formula";
    QTest::newRow("two conditions, no join") << "{T.a} = '1' {T.b} = '2'" << 13 << "the end of the formula";
    // The three numbers are well formed, so the fault is the date as a whole and the position is
    // that of the word Date. A missing part, as in the next row, is reported at the character
    // found in its place.
    QTest::newRow("bad date") << "{T.d} = Date(1997,02,30)" << 9 << "no such date";
    QTest::newRow("date without parts") << "{T.d} = Date(1997,02)" << 21 << "expected ','";
    QTest::newRow("date of words") << "{T.d} = Date(a,b,c)" << 14 << "expected a number";
    QTest::newRow("in without field") << "'x' IN 'y'" << 8 << "expected a field reference";
    QTest::newRow("bare word") << "Mark = 'T'" << 1 << "expected a field reference";
    QTest::newRow("double quotes") << "{T.a} = \"x\"" << 9 << "unexpected character";
    QTest::newRow("dangling not") << "NOT" << 4 << "expected a field reference";
    QTest::newRow("like of the filter") << "{T.date} LIKE Date(1997,04,04)" << 10 << "expected a comparison";
}

void TestFormula::rejects()
{
    QFETCH(QString, formula);
    QFETCH(int, position);
    QFETCH(QString, what);
    try {
        const auto tree = parseFormula(formula);
        // QFAIL leaves the slot, so a formula that parses cannot slip through as a pass.
        QFAIL("the formula was accepted");
    } catch (const SorviError& e) {
        QCOMPARE(e.number(), int(ErrReportFormula));
        // The colon after the number belongs to the check: without it, an expected position 1
        // would also match 12.
        QVERIFY2(e.text().startsWith(QStringLiteral("Error in formula at position %1: ").arg(position)), qPrintable(e.text()));
        QVERIFY2(e.text().contains(what), qPrintable(e.text()));
    }
}

void TestFormula::unknownFieldKeepsPosition()
{
    // The parser knows nothing of tables, so this formula parses; the unknown table comes to light
    // only when the compiler calls resolve. The second opening brace is character 20, which shows
    // that the position outlives parsing.
    const auto tree = parseFormula(QStringLiteral("{T.Mark} = 'T' AND {Nowhere.Mark} = 'T'"));
    QVERIFY(tree);
    try {
        compileFormula(*tree, resolve);
        QFAIL("an unknown table was accepted");
    } catch (const SorviError& e) {
        QCOMPARE(e.number(), int(ErrReportField));
        QVERIFY2(e.text().contains(QLatin1String("position 20")), qPrintable(e.text()));
        QVERIFY(e.text().contains(QLatin1String("{Nowhere.Mark}")));
    }
}

void TestFormula::blankFormulaIsNoCondition()
{
    QVERIFY(!parseFormula(QString()));
    QVERIFY(!parseFormula(QStringLiteral("   ")));
}

void TestFormula::sortKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QString>("field");

    // The sign is required and gives the direction: plus ascending, minus descending. In the
    // invalid rows the last two columns are only fillers, since the parser throws before they are
    // compared.
    QTest::newRow("ascending") << "+{AllSightings.SortOrder}" << true << false << "AllSightings.SortOrder";
    QTest::newRow("descending") << "-{Sightings.Bird_ID}" << true << true << "Sightings.Bird_ID";
    QTest::newRow("blanks") << "  + { RegionData.Name } " << true << false << "RegionData.Name";
    QTest::newRow("no sign") << "{Sightings.Date}" << false << false << "";
    QTest::newRow("no field") << "+Date" << false << false << "";
    QTest::newRow("two fields") << "+{A.b}{C.d}" << false << false << "";
}

void TestFormula::sortKeys()
{
    QFETCH(QString, key);
    QFETCH(bool, valid);
    QFETCH(bool, descending);
    QFETCH(QString, field);
    try {
        const SortKey k = parseSortKey(key);
        QVERIFY2(valid, "an invalid key was accepted");
        QCOMPARE(k.descending, descending);
        QCOMPARE(k.field.table + QLatin1Char('.') + k.field.field, field);
    } catch (const SorviError& e) {
        // Reached by a valid key, this fails and shows the parser's own message.
        QVERIFY2(!valid, qPrintable(e.message()));
        QCOMPARE(e.number(), int(ErrReportFormula));
        QVERIFY(e.text().contains(QLatin1String("position")));
    }
}

void TestFormula::assignments_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");

    QTest::newRow("strTitle") << "strTitle = 'World Life List'" << true << "strTitle" << "World Life List";
    // The name runs up to the equals sign and may contain a blank; the blanks around it are
    // trimmed.
    QTest::newRow("name with blank") << "State Name = 'Life List for Hawke''s Bay'" << true << "State Name" << "Life List for Hawke's Bay";
    QTest::newRow("no blanks") << "countryName='Peru'" << true << "countryName" << "Peru";
    // An equals sign within the quotes belongs to the value.
    QTest::newRow("equals inside value") << "strTitle = 'a = b'" << true << "strTitle" << "a = b";
    QTest::newRow("no value") << "strTitle =" << false << "" << "";
    QTest::newRow("no quotes") << "strTitle = Peru" << false << "" << "";
    QTest::newRow("no name") << " = 'Peru'" << false << "" << "";
    QTest::newRow("trailing text") << "strTitle = 'Peru' x" << false << "" << "";
}

void TestFormula::assignments()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, name);
    QFETCH(QString, value);
    try {
        const FormulaAssignment a = parseFormulaAssignment(text);
        QVERIFY2(valid, "an invalid assignment was accepted");
        QCOMPARE(a.name, name);
        QCOMPARE(a.value, value);
    } catch (const SorviError& e) {
        QVERIFY2(!valid, qPrintable(e.message()));
        QCOMPARE(e.number(), int(ErrReportFormula));
    }
}

void TestFormula::literalRoundTrip()
{
    // Holds a lone quote, doubled quotes and a quote at the very end, the places where escaping
    // could go wrong. The text must stay free of accents: an accented value is bound folded,
    // perhaps with range bounds, and would not equal the original.
    const QString text = QStringLiteral("O'Hare ''Woods'' '");
    const auto tree = parseFormula(QStringLiteral("{T.Site} = ") + formulaLiteral(text));
    QCOMPARE(compileFormula(*tree, resolve).parameters, QVariantList{text});
}

namespace {

QString repeated(const QString& part, int times)
{
    QString out;
    out.reserve(part.size() * times);
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

// Wraps inner in depth levels: nested("(", "x", ")", 2) gives ((x)).
QString nested(const QString& open, const QString& inner, const QString& close, int depth)
{
    return repeated(open, depth) + inner + repeated(close, depth);
}

const QString kTerm = QStringLiteral("{T.a} = 'x'");

} // namespace

void TestFormula::nesting_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("refusedAt");   // 0: accepted
    const int max = MaxFormulaDepth;
    QTest::newRow("parentheses at the limit") << nested("(", kTerm, ")", max) << 0;
    // Each parenthesis is one character, so the first one too many stands at max + 1.
    QTest::newRow("one parenthesis more") << nested("(", kTerm, ")", max + 1) << max + 1;
    QTest::newRow("Not at the limit") << repeated("Not ", max) + kTerm << 0;
    // "Not " takes four characters, so max of them fill 4 * max and the next starts one further.
    QTest::newRow("one Not more") << repeated("Not ", max + 1) + kTerm << 4 * max + 1;
    // Each round opens two levels, a NOT and a parenthesis, so half the limit in rounds is as deep
    // as allowed.
    QTest::newRow("Not and parentheses") << nested("NOT (" + kTerm + " OR ", kTerm, ")", max / 2) << 0;
    // The position is the same as with one parenthesis too many: the parser stops at the limit,
    // however much follows.
    QTest::newRow("40,000 parentheses") << nested("(", kTerm, ")", 40000) << max + 1;
    QTest::newRow("40,000 Nots") << repeated("Not ", 40000) + kTerm << 4 * max + 1;
    QTest::newRow("90 Ors") << kTerm + repeated(" Or " + kTerm, 89) << 0;
    // A chain adds no depth, whatever its length: 29,999 repeats after the first term make 30,000
    // operands.
    QTest::newRow("30,000 Ors") << kTerm + repeated(" Or " + kTerm, 29999) << 0;
    QTest::newRow("30,000 Ands in Not") << "Not (" + kTerm + repeated(" And " + kTerm, 29999) + ")" << 0;
}

// Deep nesting is refused with the numbered error at the first level too many, never a
// crash; long chains are accepted.
void TestFormula::nesting()
{
    QFETCH(QString, formula);
    QFETCH(int, refusedAt);
    try {
        const auto tree = parseFormula(formula);
        QVERIFY(tree);
        const SqlQuery q = compileFormula(*tree, resolve);
        // A formula that got this far was accepted, so its row must not name a position.
        QCOMPARE(refusedAt, 0);
        QVERIFY(!q.text.isEmpty());
    } catch (const SorviError& e) {
        QCOMPARE(e.number(), int(ErrReportFormula));
        // The words before the number take 29 characters, which leaves 11 for the number, the
        // colon and the start of the reason. If a row that expects acceptance is refused, the
        // comparison fails too, as its expected position is 0.
        QCOMPARE(e.text().left(40), QStringLiteral("Error in formula at position %1: the formula nests").arg(refusedAt).left(40));
    }
}

void TestFormula::engineTakesWhatTheParserAccepts_data()
{
    QTest::addColumn<QString>("formula");
    const int max = MaxFormulaDepth;
    QTest::newRow("parentheses at the limit") << nested("(", kTerm, ")", max);
    QTest::newRow("Not at the limit") << repeated("Not ", max) + kTerm;
    QTest::newRow("Not and parentheses") << nested("NOT (" + kTerm + " OR ", kTerm, ")", max / 2);
    QTest::newRow("90 Ors") << kTerm + repeated(" Or " + kTerm, 89);
    QTest::newRow("3,000 Ors") << kTerm + repeated(" Or " + kTerm, 2999);
    // One level is kept for the parenthesis, so the long chain sits exactly at the limit.
    QTest::newRow("3,000 Ands at the limit") << repeated("Not ", max - 1) + "(" + kTerm + repeated(" And " + kTerm, 2999) + ")";
}

// What the parser accepts, SQLite's own parser takes too (its stack is small).
void TestFormula::engineTakesWhatTheParserAccepts()
{
    QFETCH(QString, formula);
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
    QVERIFY(registerTextFunctions(db));
    // Preparing a statement looks up its names, so the table needs the column a that kTerm uses.
    QCOMPARE(sqlite3_exec(db, "CREATE TABLE T (a TEXT COLLATE NOCASE)", nullptr, nullptr, nullptr), SQLITE_OK);
    // The tree is a temporary that lives to the end of this statement; the query built from it
    // must stand on its own afterwards.
    const SqlQuery q = compileFormula(*parseFormula(formula), resolve);
    const QByteArray sql = "SELECT 1 FROM T WHERE " + q.text.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    // Preparing is enough to run SQLite's parser over the text. Nothing is executed, so the
    // parameters can stay unbound.
    const int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr);
    // Copied now because the message belongs to the connection and is gone once that is closed.
    // The check itself comes last, since a failing one returns at once and would skip the
    // clean-up.
    const QByteArray error = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, error.constData());
}

// Random and mutated formulas: each one parses or fails with a numbered error.
void TestFormula::fuzzNeverCrashes()
{
    const QStringList seeds = {
        QStringLiteral("{AllSightings.Mark} = 'T' AND {AllSightings.Country} = 'Côte d''Ivoire'"),
        QStringLiteral("'rob' IN {RegionData.Name} AND {Sightings.date} >= Date(1997,04,04)"),
        QStringLiteral("NOT ({T.a} <> 'x' OR {T.b} <= Date(2001,1,31)) and {T.c} > ''''"),
    };
    const QString alphabet = QStringLiteral("{}().,'= <>!-+ATDandornotin0123456789_\"\\%é");
    // A fixed seed gives the same formulas on every run, so a failure can be repeated.
    QRandomGenerator rng(20507);
    int parsed = 0, refused = 0;
    for (int i = 0; i < 20000; ++i) {
        QString s = seeds.at(i % seeds.size());
        const int edits = 1 + int(rng.bounded(6));
        for (int e = 0; e < edits; ++e) {
            const int at = s.isEmpty() ? 0 : int(rng.bounded(quint32(s.size())));
            // An edit removes one to four characters, inserts one or replaces one. Replacing needs
            // a character to act on, while removing from an empty string does nothing.
            switch (rng.bounded(3)) {
            case 0: s.remove(at, 1 + int(rng.bounded(4))); break;
            case 1: s.insert(at, alphabet.at(int(rng.bounded(quint32(alphabet.size()))))); break;
            default: if (!s.isEmpty()) s[at] = alphabet.at(int(rng.bounded(quint32(alphabet.size())))); break;
            }
        }
        // Every tenth formula is discarded for 0 to 39 random characters, 2,000 of the 20,000, to
        // reach input that no longer resembles a seed.
        if (i % 10 == 0) {
            s.clear();
            for (int n = int(rng.bounded(40)); n > 0; --n)
                s += alphabet.at(int(rng.bounded(quint32(alphabet.size()))));
        }
        try {
            if (const auto tree = parseFormula(s)) {
                // This resolver takes any table. The edits garble table names too, and the
                // resolver above would answer those with ErrReportField, which the handler below
                // does not accept.
                const SqlQuery q = compileFormula(*tree, [](const FieldRef& f) -> QString { return f.table + QLatin1Char('.') + f.field; });
                QVERIFY(!q.text.isEmpty());
                // The only quotes the compiler writes itself: LIKE's escape and the marked rows' ''.
                const QString own = QString(q.text).remove(QLatin1String("ESCAPE '\\'")).remove(QLatin1String("IS NOT ''"));
                // Any quote still left would have come from the formula itself, through a literal
                // that was not bound or a field name that was let through with a quote in it.
                QVERIFY2(!own.contains(QLatin1Char('\'')), qPrintable(s + QStringLiteral(" -> ") + q.text));
            }
            // A formula that came out blank counts here as well; it gives no tree and skips the
            // compiler.
            ++parsed;
        } catch (const SorviError& e) {
            QCOMPARE(e.number(), int(ErrReportFormula));
            QVERIFY2(e.text().contains(QLatin1String("position")), qPrintable(e.text()));
            ++refused;
        }
    }
    // Both outcomes must occur, otherwise the loop would have exercised only one side of the
    // parser.
    QVERIFY(parsed > 0);
    QVERIFY(refused > 0);
}

// Runs without an application object, which nothing in these tests needs.
QTEST_APPLESS_MAIN(TestFormula)
#include "tst_formula.moc"
