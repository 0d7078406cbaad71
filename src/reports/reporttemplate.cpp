/*
 * Turns the JSON text of a report template into a ReportTemplate, checking types and allowed words
 * as it goes, and fills the {@name} marks of template texts with formula values. Loading reads the
 * file's bytes and hands them to the parser, which walks the root object section by section
 * through small typed readers. These readers report a problem by throwing a SorviError that names
 * the file, so a caller gets either a complete template or an exception. Formulas must be read
 * before the page texts are expanded, because expansion looks its names up in the template's own
 * list.
 */
#include "reporttemplate.h"

#include "data/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Being noreturn, it lets callers use it as a guard: the code after a failed check relies on never
// being reached, and functions with a result need no return after it.
[[noreturn]] void bad(const QString& file, const QString& what)
{
    throw SorviError(ErrReportTemplate, QStringLiteral("Error in report template %1: %2.").arg(file, what));
}

// An absent key and a JSON null both give an empty string, or an error when required. A required
// key written as "" still passes, since only its presence and type are tested.
QString text(const QJsonObject& o, const char* key, const QString& file, bool required = false)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) {
        if (required)
            bad(file, QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
        return QString();
    }
    if (!v.isString())
        bad(file, QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)));
    return v.toString();
}

// Rethrows the parser's complaint with the file and the place of the reference added, which
// parseFieldRef is not given.
FieldRef field(const QString& ref, const QString& file, const char* where)
{
    try {
        return parseFieldRef(ref);
    } catch (const SorviError& e) {
        bad(file, QStringLiteral("%1 \"%2\": %3").arg(QLatin1String(where), ref, e.text()));
    }
}

QPair<int, int> lineAndColumn(const QByteArray& json, int offset)
{
    int line = 1, column = 1;
    for (int i = 0; i < offset && i < json.size(); ++i) {
        if (json.at(i) == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

TemplateColumn column(const QJsonObject& o, const QString& file)
{
    TemplateColumn c;
    c.heading = text(o, "heading", file);
    const QString value = text(o, "value", file);
    const QString ref = text(o, "field", file);
    // A known "value" wins and "field" is then not even parsed. An unknown "value" is an error
    // even beside a good "field"; the field counts only when "value" is empty.
    if (value == QLatin1String("number"))
        c.value = TemplateColumn::Value::ReportNumber;
    else if (value == QLatin1String("group number"))
        c.value = TemplateColumn::Value::GroupNumber;
    else if (value == QLatin1String("box"))
        c.value = TemplateColumn::Value::Box;
    else if (value == QLatin1String("line"))
        c.value = TemplateColumn::Value::Line;
    else if (!value.isEmpty())
        bad(file, QStringLiteral("unknown column value \"%1\"").arg(value));
    else if (ref.isEmpty())
        bad(file, QStringLiteral("column \"%1\" has neither \"field\" nor \"value\"").arg(c.heading));
    else
        c.field = field(ref, file, "column field");
    const QString format = text(o, "format", file);
    if (format.isEmpty() || format == QLatin1String("text")) {
        c.format = TemplateColumn::Format::Text;
    } else if (format == QLatin1String("number")) {
        c.format = TemplateColumn::Format::Number;
    } else if (format.startsWith(QLatin1String("date"))) {
        c.format = TemplateColumn::Format::Date;
        // What follows the word is the pattern, with an optional colon: "date: dd.MM.yyyy" leaves
        // ": dd.MM.yyyy" here and "dd.MM.yyyy" after the colon is cut. Plain "date" leaves the
        // pattern empty.
        c.dateFormat = format.mid(4).trimmed();
        if (c.dateFormat.startsWith(QLatin1Char(':')))
            c.dateFormat = c.dateFormat.mid(1).trimmed();
    } else {
        bad(file, QStringLiteral("unknown format \"%1\"").arg(format));
    }
    const QJsonValue width = o.value(QLatin1String("width"));
    // Only an absent width keeps the initial one; a null is rejected, unlike in the texts.
    if (!width.isUndefined()) {
        if (!width.isDouble() || width.toDouble() <= 0)
            bad(file, QStringLiteral("the width of column \"%1\" must be a positive number").arg(c.heading));
        c.width = width.toDouble();
    }
    const QString align = text(o, "align", file);
    if (align == QLatin1String("right"))
        c.align = Qt::AlignRight;
    else if (align == QLatin1String("center"))
        c.align = Qt::AlignHCenter;
    else if (!align.isEmpty() && align != QLatin1String("left"))
        bad(file, QStringLiteral("unknown alignment \"%1\"").arg(align));
    else if (align.isEmpty() && c.value == TemplateColumn::Value::Box)
        c.align = Qt::AlignHCenter;
    else if (align.isEmpty() && (c.value == TemplateColumn::Value::ReportNumber
                                 || c.value == TemplateColumn::Value::GroupNumber
                                 || c.format == TemplateColumn::Format::Number))
        c.align = Qt::AlignRight;
    return c;
}

// Absent means an empty list, so optional sections need no test in their loops; null or another
// type is an error.
QJsonArray array(const QJsonObject& o, const char* key, const QString& file)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return {};
    if (!v.isArray())
        bad(file, QStringLiteral("\"%1\" must be a list").arg(QLatin1String(key)));
    return v.toArray();
}

QJsonObject object(const QJsonValue& v, const QString& file, const char* what)
{
    if (!v.isObject())
        bad(file, QStringLiteral("every entry of \"%1\" must be an object").arg(QLatin1String(what)));
    return v.toObject();
}

} // namespace

// The source table comes first, then the joined ones in the order of the file; a table joined
// twice is listed twice.
QStringList ReportTemplate::tables() const
{
    QStringList out{table};
    for (const TemplateJoin& j : joins)
        out.append(j.table);
    return out;
}

// Gives the position in formulas, which is also the position of the formula's value in the list
// passed to expandFormulaText; -1 when unknown. Case and outer spaces of the asked name do not
// matter.
int ReportTemplate::formulaIndex(const QString& name) const
{
    for (int i = 0; i < formulas.size(); ++i)
        if (formulas.at(i).name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The file argument is only a name for messages and for the template's fileName; nothing is opened
// here.
ReportTemplate parseReportTemplate(const QByteArray& json, const QString& file)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        const auto [line, col] = lineAndColumn(json, error.offset);
        bad(file, QStringLiteral("line %1, column %2: %3").arg(line).arg(col).arg(error.errorString()));
    }
    if (!doc.isObject())
        bad(file, QStringLiteral("the file must hold one JSON object"));
    const QJsonObject root = doc.object();

    ReportTemplate t;
    t.fileName = file;
    // toObject gives an empty object for an absent key or another type, so these and a written {}
    // all end in the error below.
    const QJsonObject source = root.value(QLatin1String("source")).toObject();
    if (source.isEmpty())
        bad(file, QStringLiteral("\"source\" is missing"));
    t.table = text(source, "table", file, true);
    for (const QJsonValue& v : array(source, "join", file)) {
        const QJsonObject j = object(v, file, "join");
        const QJsonValue left = j.value(QLatin1String("left"));
        if (!left.isUndefined() && !left.isBool())
            bad(file, QStringLiteral("\"left\" of a join must be true or false"));
        // An absent "left" reads as false.
        t.joins.append({text(j, "table", file, true), text(j, "on", file, true), left.toBool()});
    }
    t.selection = text(root, "selection", file);
    for (const QJsonValue& v : array(root, "order", file)) {
        if (!v.isString())
            bad(file, QStringLiteral("every entry of \"order\" must be a text"));
        t.order.append(v.toString());
    }
    const QJsonValue formulas = root.value(QLatin1String("formulas"));
    if (!formulas.isUndefined() && !formulas.isObject())
        bad(file, QStringLiteral("\"formulas\" must be an object of names and texts"));
    const QJsonObject fo = formulas.toObject();
    // QJsonObject iterates by sorted key, so formulas stand in that order and not as written in
    // the file. Value lists must follow t.formulas.
    for (auto it = fo.begin(); it != fo.end(); ++it) {
        if (!it.value().isString())
            bad(file, QStringLiteral("formula field \"%1\" must have a text").arg(it.key()));
        t.formulas.append({it.key(), it.value().toString()});
    }
    const QJsonObject page = root.value(QLatin1String("page")).toObject();
    t.title = text(page, "title", file);
    t.subtitle = text(page, "subtitle", file);
    t.footer = text(page, "footer", file);
    const QString orientation = text(page, "orientation", file);
    if (!orientation.isEmpty() && orientation != QLatin1String("portrait") && orientation != QLatin1String("landscape"))
        bad(file, QStringLiteral("orientation must be \"portrait\" or \"landscape\""));
    t.landscape = orientation == QLatin1String("landscape");
    const QJsonValue across = page.value(QLatin1String("across"));
    if (!across.isUndefined()) {
        // toInt gives 0 for a number that is not whole, so 2.5 fails the comparison with 0, while
        // 3 passes as 3.
        if (!across.isDouble() || across.toDouble() != double(across.toInt()) || across.toInt() < 1 || across.toInt() > 4)
            bad(file, QStringLiteral("\"across\" must be a whole number from 1 to 4"));
        t.across = across.toInt();
    }

    for (const QJsonValue& v : array(root, "columns", file))
        t.columns.append(column(object(v, file, "columns"), file));
    if (t.columns.isEmpty())
        bad(file, QStringLiteral("\"columns\" is missing or empty"));
    for (const QJsonValue& v : array(root, "groups", file)) {
        const QJsonObject g = object(v, file, "groups");
        TemplateGroup group;
        group.field = field(text(g, "field", file, true), file, "group field");
        group.heading = text(g, "heading", file);
        if (group.heading.isEmpty())
            group.heading = group.field.field;
        group.header = text(g, "header", file);
        group.footer = text(g, "footer", file);
        // Tested by presence, because a written "" must replace the initial value while an absent
        // key leaves it alone.
        if (g.contains(QLatin1String("empty")))
            group.empty = text(g, "empty", file);
        const QJsonValue sorted = g.value(QLatin1String("sort"));
        if (!sorted.isUndefined() && !sorted.isBool())
            bad(file, QStringLiteral("\"sort\" of a group must be true or false"));
        // Groups are sorted unless the template says false.
        group.sorted = sorted.toBool(true);
        t.groups.append(group);
    }
    for (const QJsonValue& v : array(root, "totals", file)) {
        const QJsonObject o = object(v, file, "totals");
        TemplateTotal total;
        total.text = text(o, "text", file, true);
        const QString distinct = text(o, "distinct", file);
        if (!distinct.isEmpty()) {
            total.distinct = true;
            total.field = field(distinct, file, "distinct");
        }
        t.totals.append(total);
    }
    // Header texts must name known formula fields: check them now, not at print time.
    const QStringList defaults(t.formulas.size());
    expandFormulaText(t.title, t, defaults);
    expandFormulaText(t.subtitle, t, defaults);
    expandFormulaText(t.footer, t, defaults);
    return t;
}

// A path that is empty, not a regular file or not readable gives ErrReportFile, whereas faults in
// the content give ErrReportTemplate from the parser. Those messages carry the bare file name,
// without its folder.
ReportTemplate loadReportTemplate(const QString& path)
{
    QFile f(path);
    const QString name = QFileInfo(path).fileName();
    if (path.isEmpty() || !QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        throw SorviError(ErrReportFile, QStringLiteral("Invalid file name: cannot open report template \"%1\".")
                                            .arg(path.isEmpty() ? QStringLiteral("(none)") : path));
    return parseReportTemplate(f.readAll(), name);
}

// Copies the text between marks and puts a value in place of each mark. In "A {@Name} b" the mark
// opens at 2 and closes at 8, so the name is the 4 characters from 4, and the scan goes on at 9.
// Inserted values are not scanned again, so a mark inside one stays as it is. A brace without @ is
// ordinary text.
QString expandFormulaText(const QString& text, const ReportTemplate& t, const QStringList& values)
{
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1String("{@"), i);
        if (open < 0) {
            out += text.mid(i);
            break;
        }
        const qsizetype close = text.indexOf(QLatin1Char('}'), open);
        if (close < 0)
            bad(t.fileName, QStringLiteral("missing '}' in \"%1\"").arg(text));
        out += text.mid(i, open - i);
        const QString name = text.mid(open + 2, close - open - 2);
        const int index = t.formulaIndex(name);
        if (index < 0)
            bad(t.fileName, QStringLiteral("unknown formula field \"%1\"").arg(name));
        // value() gives an empty string when the list is shorter than the formulas, where at()
        // would fail.
        out += values.value(index);
        i = close + 1;
    }
    return out;
}
