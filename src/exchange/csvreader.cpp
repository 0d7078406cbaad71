#include "csvreader.h"

#include "exchangeerror.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

QList<CsvRecord> parseCsv(const QString& text, const QString& fileName)
{
    QList<CsvRecord> records;
    const QChar* c = text.constData();
    const qsizetype n = text.size();
    qsizetype i = text.startsWith(QChar(0xFEFF)) ? 1 : 0;   // a byte-order mark is no text
    int line = 1;
    qsizetype width = 0;   // of the record before: most files have one width throughout
    while (i < n) {
        CsvRecord record;
        record.line = line;
        record.fields.reserve(width);
        // One record: fields up to a line break outside quotes, or the end.
        for (;;) {
            QString field;
            if (i < n && c[i] == u'"') {
                ++i;
                for (;;) {
                    qsizetype q = i;
                    while (q < n && c[q] != u'"')
                        ++q;
                    if (q >= n)
                        throw ExchangeError(QStringLiteral("%1, line %2: a quoted field is not closed; the file may be "
                                                           "cut short.")
                                                .arg(fileName).arg(record.line));
                    QStringView part(c + i, q - i);
                    line += int(part.count(u'\n'));
                    // A line break inside a field is kept as LF, whatever the file uses.
                    field += part.toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                    i = q + 1;
                    if (i < n && c[i] == u'"') {
                        field += u'"';
                        ++i;
                        continue;
                    }
                    break;
                }
                // Text after the closing quote belongs to the field too.
                const qsizetype from = i;
                while (i < n && c[i] != u',' && c[i] != u'\n' && c[i] != u'\r')
                    ++i;
                field += QStringView(c + from, i - from);
            } else {
                const qsizetype from = i;
                while (i < n && c[i] != u',' && c[i] != u'\n' && c[i] != u'\r')
                    ++i;
                field = QString(c + from, i - from);
            }
            record.fields.append(std::move(field));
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
        // A line with nothing on it is no record.
        if (!(record.fields.size() == 1 && record.fields.front().isEmpty())) {
            width = record.fields.size();
            records.append(std::move(record));
        }
    }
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
