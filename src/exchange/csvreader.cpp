#include "csvreader.h"

#include "exchangeerror.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

QList<CsvRecord> parseCsv(const QString& text, const QString& fileName)
{
    QList<CsvRecord> records;
    CsvRecord record;
    QString field;
    int line = 1;
    record.line = 1;
    bool quoted = false;        // inside a quoted field
    bool fieldStarted = false;  // the record has a field (even an empty one) under way
    const qsizetype n = text.size();
    const QChar* c = text.constData();

    auto endRecord = [&] {
        if (fieldStarted || !field.isEmpty() || !record.fields.isEmpty()) {
            record.fields.append(field);
            // A line with nothing on it is no record.
            if (!(record.fields.size() == 1 && record.fields.front().isEmpty()))
                records.append(std::move(record));
        }
        record = CsvRecord();
        field.clear();
        fieldStarted = false;
    };

    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = c[i];
        if (quoted) {
            if (ch == u'"') {
                if (i + 1 < n && c[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else if (ch == u'\r' && i + 1 < n && c[i + 1] == u'\n') {
                // A line break inside a field is kept as LF, whatever the file uses.
            } else {
                if (ch == u'\n')
                    ++line;
                field += ch;
            }
            continue;
        }
        switch (ch.unicode()) {
        case u'"':
            quoted = true;
            fieldStarted = true;
            break;
        case u',':
            record.fields.append(field);
            field.clear();
            fieldStarted = true;
            break;
        case u'\r':
            if (i + 1 < n && c[i + 1] == u'\n')
                break;
            [[fallthrough]];
        case u'\n':
            endRecord();
            ++line;
            record.line = line;
            break;
        default:
            field += ch;
            fieldStarted = true;
        }
    }
    if (quoted)
        throw ExchangeError(QStringLiteral("%1, line %2: a quoted field is not closed; the file may be cut short.")
                                  .arg(fileName).arg(record.line));
    endRecord();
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
