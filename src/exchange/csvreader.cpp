#include "csvreader.h"

#include "exchangeerror.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

void readCsvRecords(QStringView text, const QString& fileName, const CsvVisitor& visit)
{
    const QChar* c = text.data();
    const qsizetype n = text.size();
    qsizetype i = text.startsWith(QChar(0xFEFF)) ? 1 : 0;   // a byte-order mark is no text
    int line = 1;
    QList<QStringView> fields;
    QStringList unquoted;   // quoted fields whose text differs from the file's: the views point here
    auto endOfField = [&](qsizetype at) {
        while (at < n && c[at] != u',' && c[at] != u'\n' && c[at] != u'\r')
            ++at;
        return at;
    };
    int recordLine = 1;
    auto closingQuote = [&](qsizetype from) {
        while (from < n && c[from] != u'"')
            ++from;
        if (from >= n)
            throw ExchangeError(QStringLiteral("%1, line %2: a quoted field is not closed; the file may be cut short.")
                                    .arg(fileName).arg(recordLine));
        return from;
    };
    // The field whose text starts at at, after its opening quote; at ends after the field.
    auto quotedField = [&](qsizetype& at) {
        QString field;
        for (;;) {
            const qsizetype q = closingQuote(at);
            const QStringView part(c + at, q - at);
            line += int(part.count(u'\n'));
            // A line break inside a field is kept as LF, whatever the file uses.
            field += part.toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            at = q + 1;
            if (at < n && c[at] == u'"') {
                field += u'"';
                ++at;
                continue;
            }
            break;
        }
        // Text after the closing quote belongs to the field too.
        const qsizetype from = at;
        at = endOfField(at);
        field += QStringView(c + from, at - from);
        return field;
    };
    while (i < n) {
        recordLine = line;
        fields.clear();
        unquoted.clear();
        // One record: fields up to a line break outside quotes, or the end.
        for (;;) {
            if (i < n && c[i] == u'"') {
                ++i;
                const qsizetype close = closingQuote(i);
                const QStringView part(c + i, close - i);
                // Most quoted fields are one run without CR, ended by the quote: the file's own text.
                if (endOfField(close + 1) == close + 1 && !part.contains(u'\r')) {
                    line += int(part.count(u'\n'));
                    fields.append(part);
                    i = close + 1;
                } else {
                    unquoted.append(quotedField(i));
                    fields.append(unquoted.back());
                }
            } else {
                const qsizetype from = i;
                i = endOfField(i);
                fields.append(QStringView(c + from, i - from));
            }
            if (i < n && c[i] == u',') {
                ++i;
                continue;
            }
            break;
        }
        if (i < n && c[i] == u'\r')
            ++i;
        if (i < n && c[i] == u'\n')
            ++i;
        ++line;
        // A line with nothing on it, or only blanks, is no record.
        if (!(fields.size() == 1 && fields.front().trimmed().isEmpty()))
            visit(recordLine, fields);
    }
}

QList<CsvRecord> parseCsv(const QString& text, const QString& fileName)
{
    QList<CsvRecord> records;
    readCsvRecords(text, fileName, [&](int line, const QList<QStringView>& fields) {
        CsvRecord record;
        record.line = line;
        record.fields.reserve(fields.size());
        for (const QStringView field : fields)
            record.fields.append(field.toString());
        records.append(std::move(record));
    });
    return records;
}

QString readUtf8File(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ExchangeError(QStringLiteral("%1: the file cannot be read (%2).").arg(name, file.errorString()));
    const QByteArray bytes = file.readAll();
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decode(bytes);
    if (decode.hasError())
        throw ExchangeError(QStringLiteral("%1: the file is not UTF-8 text.").arg(name));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QString csvLine(const QStringList& fields)
{
    QStringList out;
    out.reserve(fields.size());
    for (const QString& f : fields) {
        if (f.contains(u',') || f.contains(u'"') || f.contains(u'\n') || f.contains(u'\r'))
            out.append(u'"' + QString(f).replace(u'"', QStringLiteral("\"\"")) + u'"');
        else
            out.append(f);
    }
    return out.join(u',');
}
