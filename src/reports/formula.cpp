/*
 * Turns formula text into a tree, and the tree into an SQL condition with bound parameters. Parser
 * has Lexer split the whole text into tokens first, then descends through Or, And and Not to the
 * single comparisons, one method for each level of precedence. The compiling functions walk the
 * finished tree and leave field names to the caller's resolver. They share one parameter list,
 * whose values must stand in the order of their question marks in the SQL text. Malformed input
 * leaves through fail(), which throws, so callers never receive half a tree.
 */
#include "formula.h"

#include "data/errors.h"
#include "data/textfold.h"

#include <QList>

namespace {

[[noreturn]] void fail(int position, const QString& what)
{
    // The description is filled in last, so a percent sign inside it is not taken for a
    // placeholder.
    throw SorviError(ErrReportFormula, QStringLiteral("Error in formula at position %1: %2.").arg(position).arg(what));
}

// One lexical unit. A Field carries its names in field, the other kinds their characters in text
// (for Text without the quotes); End marks the end of the input and has neither.
struct Token {
    enum class Kind { End, Field, Text, Number, Word, Op, LParen, RParen, Comma };
    Kind kind = Kind::End;
    QString text;
    FieldRef field;
    int position = 0;   // 1-based
};

// Table and field names: letters, digits, "_" and inner blanks.
bool isName(const QString& s)
{
    // An empty part is refused here, so {.Name} and {Bird.} both fail.
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char(' '))
            return false;
    return true;
}

class Lexer {
public:
    explicit Lexer(const QString& s) : m_s(s) {}

    // The list ends with exactly one End token, even for an empty text; Parser and
    // parseFormulaAssignment index into it relying on that.
    QList<Token> tokens()
    {
        QList<Token> out;
        for (;;) {
            Token t = next();
            out.append(t);
            if (t.kind == Token::Kind::End)
                return out;
        }
    }

private:
    Token next()
    {
        while (m_i < m_s.size() && m_s.at(m_i).isSpace())
            ++m_i;
        Token t;
        // Taken after the blanks are skipped, so messages point at the token itself.
        t.position = m_i + 1;
        if (m_i >= m_s.size())
            return t;
        const QChar c = m_s.at(m_i);
        if (c == QLatin1Char('{')) {
            t.kind = Token::Kind::Field;
            t.field = readField();
        } else if (c == QLatin1Char('\'')) {
            t.kind = Token::Kind::Text;
            t.text = readText();
        } else if (c.isDigit()) {
            // Digits only, no sign or decimal point; the grammar uses numbers nowhere but in
            // Date(y, m, d).
            t.kind = Token::Kind::Number;
            while (m_i < m_s.size() && m_s.at(m_i).isDigit())
                t.text += m_s.at(m_i++);
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            t.kind = Token::Kind::Word;
            while (m_i < m_s.size() && (m_s.at(m_i).isLetterOrNumber() || m_s.at(m_i) == QLatin1Char('_')))
                t.text += m_s.at(m_i++);
        } else if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char(',')) {
            t.kind = c == QLatin1Char('(') ? Token::Kind::LParen
                   : c == QLatin1Char(')') ? Token::Kind::RParen : Token::Kind::Comma;
            t.text = c;
            ++m_i;
        } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>')) {
            t.kind = Token::Kind::Op;
            t.text = c;
            ++m_i;
            // Only < and > may take a second character: <=, >= and <> become one token, while =<
            // becomes two and then fails in the parser.
            if (m_i < m_s.size() && c != QLatin1Char('=')) {
                const QChar d = m_s.at(m_i);
                if (d == QLatin1Char('=') || (c == QLatin1Char('<') && d == QLatin1Char('>'))) {
                    t.text += d;
                    ++m_i;
                }
            }
        } else {
            fail(t.position, QStringLiteral("unexpected character '%1'").arg(c));
        }
        return t;
    }

    // Reads from the opening brace to the first closing one. For {Bird.Name} at index 0 the brace
    // closes at 10, the inner text is the 9 characters between, and reading goes on at index 11.
    FieldRef readField()
    {
        FieldRef f;
        f.position = m_i + 1;
        const qsizetype close = m_s.indexOf(QLatin1Char('}'), m_i);
        if (close < 0)
            fail(f.position, QStringLiteral("missing '}' after the field reference"));
        const QString inner = m_s.mid(m_i + 1, close - m_i - 1);
        // Splits at the first dot; a second one lands in the field name, where isName refuses it.
        const qsizetype dot = inner.indexOf(QLatin1Char('.'));
        if (dot < 0)
            fail(f.position, QStringLiteral("expected {Table.Field}"));
        f.table = inner.left(dot).trimmed();
        f.field = inner.mid(dot + 1).trimmed();
        if (!isName(f.table) || !isName(f.field))
            fail(f.position, QStringLiteral("expected {Table.Field}"));
        m_i = close + 1;
        return f;
    }

    // Reads a quoted text and undoes the doubling: 'O''Brien' gives O'Brien. A quote ends the
    // literal only when no other quote follows it directly.
    QString readText()
    {
        // Kept so that a missing end quote is reported where the literal opens, not at the end of
        // the formula.
        const int start = m_i + 1;
        ++m_i;
        QString out;
        for (;;) {
            if (m_i >= m_s.size())
                fail(start, QStringLiteral("text literal without its closing quote"));
            const QChar c = m_s.at(m_i++);
            if (c != QLatin1Char('\'')) {
                out += c;
            } else if (m_i < m_s.size() && m_s.at(m_i) == QLatin1Char('\'')) {
                out += c;
                ++m_i;
            } else {
                return out;
            }
        }
    }

    // A reference, not a copy: the string must outlive the lexer.
    const QString& m_s;
    int m_i = 0;
};

// Recursive descent over the token list, looking one token ahead. The list is complete before
// parsing starts, so a bad character anywhere is reported before any error of grammar.
class Parser {
public:
    explicit Parser(const QString& s) : m_tokens(Lexer(s).tokens()) {}

    std::unique_ptr<FormulaNode> formula()
    {
        if (peek().kind == Token::Kind::End)
            return nullptr;
        auto node = orExpr();
        // orExpr() stops at the first token it cannot use; without this check a stray ")" or a
        // second comparison would be silently dropped.
        if (peek().kind != Token::Kind::End)
            fail(peek().position, QStringLiteral("expected And, Or or the end of the formula"));
        return node;
    }

    FieldRef fieldOnly()
    {
        if (peek().kind != Token::Kind::Field)
            fail(peek().position, QStringLiteral("expected a field reference"));
        FieldRef f = take().field;
        if (peek().kind != Token::Kind::End)
            fail(peek().position, QStringLiteral("unexpected text after the field reference"));
        return f;
    }

    const Token& peek() const { return m_tokens.at(m_pos); }
    // Does not step past the End token, so peek() has a valid token however often this is called.
    Token take() { return m_tokens.at(m_pos < m_tokens.size() - 1 ? m_pos++ : m_pos); }

private:
    // Keywords are ordinary Word tokens compared without regard to case. Table and field names
    // cannot be mistaken for them, since they arrive inside Field tokens.
    bool isWord(const char* word) const
    {
        return peek().kind == Token::Kind::Word && peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    // One And or Or chain: its terms side by side, not nested (the engine's parser has a
    // small stack).
    template <typename Term>
    std::unique_ptr<FormulaNode> chain(FormulaNode::Kind kind, const char* word, Term term)
    {
        // A single term is handed back as it is, so an Or or And node has at least two terms.
        auto first = term();
        if (!isWord(word))
            return first;
        auto n = std::make_unique<FormulaNode>();
        n->kind = kind;
        // The node is placed at its first connecting word, not at its first term.
        n->position = peek().position;
        n->terms.push_back(std::move(first));
        while (isWord(word)) {
            take();
            n->terms.push_back(term());
        }
        return n;
    }

    std::unique_ptr<FormulaNode> orExpr()
    {
        // Each term is a whole And chain, which makes And bind tighter: a Or b And c is read as a
        // Or (b And c).
        return chain(FormulaNode::Kind::Or, "or", [this] { return andExpr(); });
    }

    std::unique_ptr<FormulaNode> andExpr()
    {
        return chain(FormulaNode::Kind::And, "and", [this] { return notExpr(); });
    }

    // Counts one level of Not or parentheses while it lives.
    class Nesting {
    public:
        Nesting(Parser& p, int position) : m_p(p)
        {
            // Throwing here skips the destructor and leaves the count raised, which does not
            // matter because the exception ends the whole parse.
            if (++m_p.m_depth > MaxFormulaDepth)
                fail(position, QStringLiteral("the formula nests Not and parentheses more than %1 deep").arg(MaxFormulaDepth));
        }
        ~Nesting() { --m_p.m_depth; }

    private:
        Parser& m_p;
    };

    // Calls itself, so Not Not x is accepted and counts as two levels. Not takes only the next
    // term: Not a And b means (Not a) And b.
    std::unique_ptr<FormulaNode> notExpr()
    {
        if (isWord("not")) {
            const int pos = take().position;
            const Nesting nesting(*this, pos);
            auto n = std::make_unique<FormulaNode>();
            n->kind = FormulaNode::Kind::Not;
            n->position = pos;
            n->terms.push_back(notExpr());
            return n;
        }
        return primary();
    }

    std::unique_ptr<FormulaNode> primary()
    {
        if (peek().kind == Token::Kind::LParen) {
            // Held until the closing parenthesis is read, so only enclosing levels add up; (a) And
            // (b) never goes deeper than one.
            const Nesting nesting(*this, take().position);
            auto node = orExpr();
            if (peek().kind != Token::Kind::RParen)
                fail(peek().position, QStringLiteral("expected ')'"));
            take();
            // Parentheses leave no node of their own; the shape of the tree already records the
            // grouping.
            return node;
        }
        auto n = std::make_unique<FormulaNode>();
        n->position = peek().position;
        n->lhs = operand();
        if (isWord("in")) {
            take();
            n->kind = FormulaNode::Kind::Contains;
            // Checked before operand(), which would also accept a text or a date on the right.
            if (peek().kind != Token::Kind::Field)
                fail(peek().position, QStringLiteral("expected a field reference"));
            n->rhs = operand();
            return n;
        }
        if (peek().kind != Token::Kind::Op)
            fail(peek().position, QStringLiteral("expected a comparison (=, <>, <, <=, >, >=) or IN"));
        n->kind = FormulaNode::Kind::Compare;
        n->op = take().text;
        n->rhs = operand();
        return n;
    }

    FormulaOperand operand()
    {
        FormulaOperand o;
        o.position = peek().position;
        if (peek().kind == Token::Kind::Field) {
            o.kind = FormulaOperand::Kind::Field;
            o.field = take().field;
        } else if (peek().kind == Token::Kind::Text) {
            o.kind = FormulaOperand::Kind::Text;
            o.text = take().text;
        } else if (isWord("date")) {
            take();
            o.kind = FormulaOperand::Kind::Date;
            o.date = dateArguments(o.position);
        } else {
            fail(peek().position, QStringLiteral("expected a field reference, a text in quotes or Date(y, m, d)"));
        }
        return o;
    }

    // Reads the parenthesised part after the word Date; position is that of the word itself, where
    // an impossible date is reported.
    QDate dateArguments(int position)
    {
        if (peek().kind != Token::Kind::LParen)
            fail(peek().position, QStringLiteral("expected '(' after Date"));
        take();
        int parts[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            // At most four digits, so the conversion to int cannot overflow.
            if (peek().kind != Token::Kind::Number || peek().text.size() > 4)
                fail(peek().position, QStringLiteral("expected a number"));
            parts[i] = take().text.toInt();
            // A comma must follow the year and the month, the closing parenthesis the day.
            const Token::Kind want = i < 2 ? Token::Kind::Comma : Token::Kind::RParen;
            if (peek().kind != want)
                fail(peek().position, i < 2 ? QStringLiteral("expected ','") : QStringLiteral("expected ')'"));
            take();
        }
        const QDate d(parts[0], parts[1], parts[2]);
        // Date(2023, 2, 29) is refused as invalid, and Date(98, 1, 1) because a two-digit year
        // would be taken literally as the year 98.
        if (!d.isValid() || parts[0] < 100)
            fail(position, QStringLiteral("no such date"));
        return d;
    }

    QList<Token> m_tokens;
    qsizetype m_pos = 0;
    // Nots and parentheses open at the moment, counted by Nesting; And and Or chains do not add to
    // it.
    int m_depth = 0;
};

// The SQL for one side of a comparison. A question mark is returned only together with an appended
// value, which keeps the two in step.
QString operandSql(const FormulaOperand& o, const FieldResolver& resolve, QVariantList& params)
{
    switch (o.kind) {
    case FormulaOperand::Kind::Field:
        return resolve(o.field);
    case FormulaOperand::Kind::Text:
        params.append(o.text);
        return QStringLiteral("?");
    case FormulaOperand::Kind::Date:
        params.append(o.date);
        return QStringLiteral("?");
    }
    return QString();
}

bool isField(const FormulaOperand& o) { return o.kind == FormulaOperand::Kind::Field; }
bool isText(const FormulaOperand& o) { return o.kind == FormulaOperand::Kind::Text; }

// The comparison seen from the field's side: 'A' <= {f} is {f} >= 'A'.
QString mirrored(const QString& op)
{
    // <> reads the same from both sides and is left alone; without the exception it would turn
    // into >>.
    if (op.startsWith(QLatin1Char('<')) && op != QLatin1String("<>"))
        return QLatin1Char('>') + op.mid(1);
    if (op.startsWith(QLatin1Char('>')))
        return QLatin1Char('<') + op.mid(1);
    return op;
}

// The partial indexes on marked rows hold only rows whose Mark IS NOT ''; a bound value
// hides from the planner that {x.Mark} = 'T' implies it, so the condition is said again.
QString markAware(const QString& column, const QString& value, const QString& equals)
{
    // The column as the resolver wrote it: Mark, T.Mark or "T"."Mark".
    const QString name = column.section(QLatin1Char('.'), -1).remove(QLatin1Char('"'));
    const bool mark = name.compare(QLatin1String("Mark"), Qt::CaseInsensitive) == 0;
    // Against an empty value the extra condition would contradict the comparison and no row could
    // match.
    if (value.isEmpty() || !mark)
        return equals;
    return QLatin1Char('(') + equals + QStringLiteral(" AND ") + column + QStringLiteral(" IS NOT '')");
}

// A field against a text literal compares without regard to case (and, for <, >, in the
// order of the report's sorting); everything else as the engine compares.
QString compareSql(const FormulaNode& n, const FieldResolver& resolve, QVariantList& params)
{
    const bool fieldAndText = (isField(n.lhs) && isText(n.rhs)) || (isText(n.lhs) && isField(n.rhs));
    if (fieldAndText) {
        // The text functions expect the column first, so 'M' < {Bird.Name} is compiled as the
        // column > 'M'.
        const bool textFirst = isText(n.lhs);
        const QString column = resolve(textFirst ? n.rhs.field : n.lhs.field);
        const QString& value = textFirst ? n.lhs.text : n.rhs.text;
        const QString op = textFirst ? mirrored(n.op) : n.op;
        if (op == QLatin1String("="))
            return markAware(column, value, textEquals(column, value, params));
        if (op == QLatin1String("<>"))
            return textNotEquals(column, value, params);
        return textOrdered(column, op, value, params);
    }
    // Two separate statements on purpose: inside one expression C++ would not fix which side
    // appends its value first, and the values could be swapped.
    const QString a = operandSql(n.lhs, resolve, params);
    const QString b = operandSql(n.rhs, resolve, params);
    return a + QLatin1Char(' ') + n.op + QLatin1Char(' ') + b;
}

QString containsSql(const FormulaNode& n, const FieldResolver& resolve, QVariantList& params)
{
    const QString field = resolve(n.rhs.field);
    // Field in field: both sides are folded so that case does not matter, and no value is bound.
    if (isField(n.lhs))
        return QStringLiteral("instr(sorvi_fold(%1), sorvi_fold(%2)) > 0").arg(field, resolve(n.lhs.field));
    // A date is searched for as ISO text: Date(2024, 3, 5) looks for 2024-03-05.
    const QString text = n.lhs.kind == FormulaOperand::Kind::Date ? n.lhs.date.toString(Qt::ISODate) : n.lhs.text;
    return textContains(field, text, params);
}

// The engine parses "a OR b OR c ..." into a tree as deep as the chain is long and
// refuses one deeper than 1,000: a long chain goes in parenthesised runs of at most
// ChainRun terms, runs of runs and so on, which keeps the tree a few hundred deep.
constexpr qsizetype ChainRun = 100;

// Groups without changing the order, so the bound values still match. 250 terms become runs of
// 100, 100 and 50 joined once more; 10,001 terms give 101 runs, which are themselves split into
// two.
QString joinedTerms(const QStringList& terms, const QString& word)
{
    if (terms.size() <= ChainRun)
        return QLatin1Char('(') + terms.join(word) + QLatin1Char(')');
    QStringList runs;
    for (qsizetype i = 0; i < terms.size(); i += ChainRun)
        runs.append(joinedTerms(terms.mid(i, ChainRun), word));
    return joinedTerms(runs, word);
}

// A condition in parentheses; the text conditions of several terms come with their own
// (a column name never starts with one).
QString parenthesized(const QString& condition)
{
    // Looks at the first character only, so a condition that opens with a parenthesis must be
    // enclosed by it as a whole, as markAware() does.
    return condition.startsWith(QLatin1Char('(')) ? condition : QLatin1Char('(') + condition + QLatin1Char(')');
}

// Compiles a subtree depth first and left to right, the order in which its text is put together.
// Each result comes back in parentheses, so it can be placed under any parent without regard to
// SQL's own precedence.
QString compileNode(const FormulaNode& n, const FieldResolver& resolve, QVariantList& params)
{
    switch (n.kind) {
    case FormulaNode::Kind::Or:
    case FormulaNode::Kind::And: {
        QStringList terms;
        for (const auto& term : n.terms)
            terms.append(compileNode(*term, resolve, params));
        return joinedTerms(terms, n.kind == FormulaNode::Kind::Or ? QStringLiteral(" OR ") : QStringLiteral(" AND "));
    }
    case FormulaNode::Kind::Not:
        return QStringLiteral("(NOT ") + compileNode(*n.terms.front(), resolve, params) + QLatin1Char(')');
    case FormulaNode::Kind::Compare:
        return parenthesized(compareSql(n, resolve, params));
    case FormulaNode::Kind::Contains:
        return parenthesized(containsSql(n, resolve, params));
    }
    return QString();
}

} // namespace

std::unique_ptr<FormulaNode> parseFormula(const QString& formula)
{
    return Parser(formula).formula();
}

FieldRef parseFieldRef(const QString& text)
{
    return Parser(text).fieldOnly();
}

SortKey parseSortKey(const QString& key)
{
    SortKey k;
    int i = 0;
    while (i < key.size() && key.at(i).isSpace())
        ++i;
    // An empty or blank key also ends here, reported one column past its end.
    if (i >= key.size() || (key.at(i) != QLatin1Char('+') && key.at(i) != QLatin1Char('-')))
        fail(i + 1, QStringLiteral("a sort key starts with + or -"));
    k.descending = key.at(i) == QLatin1Char('-');
    // Positions in the field part count from the start of the whole key.
    const QString rest = QString(i + 1, QLatin1Char(' ')) + key.mid(i + 1);
    k.field = parseFieldRef(rest);
    return k;
}

FormulaAssignment parseFormulaAssignment(const QString& assignment)
{
    // The first equals sign separates name and value, so the text may hold others: Title = 'a = b'
    // works.
    const qsizetype eq = assignment.indexOf(QLatin1Char('='));
    if (eq < 0)
        fail(assignment.size() + 1, QStringLiteral("expected name = 'text'"));
    FormulaAssignment a;
    a.name = assignment.left(eq).trimmed();
    if (a.name.isEmpty())
        fail(1, QStringLiteral("expected the name of a formula field"));
    const QString rest = QString(eq + 1, QLatin1Char(' ')) + assignment.mid(eq + 1);
    Lexer lexer(rest);
    const QList<Token> tokens = lexer.tokens();
    // Index 0 exists because of the End token; once it is known to be a Text, index 1 must exist
    // too.
    if (tokens.at(0).kind != Token::Kind::Text)
        fail(tokens.at(0).position, QStringLiteral("expected a text in quotes"));
    if (tokens.at(1).kind != Token::Kind::End)
        fail(tokens.at(1).position, QStringLiteral("unexpected text after the value"));
    a.value = tokens.at(0).text;
    return a;
}

// The reverse of Lexer::readText: O'Brien becomes 'O''Brien'.
QString formulaLiteral(const QString& text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

SqlQuery compileFormula(const FormulaNode& node, const FieldResolver& resolve)
{
    SqlQuery q;
    q.text = compileNode(node, resolve, q.parameters);
    return q;
}
