#include "csvtable.h"

#include <QFile>
#include <stdexcept>

CsvTable CsvTable::parse(const QString& text)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;      // inside a quoted field
    bool anyField = false;    // the current record has started
    qsizetype i = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    const qsizetype n = text.size();

    auto endField = [&] {
        record.append(field);
        field.clear();
        anyField = true;
    };
    auto endRecord = [&] {
        if (anyField || !field.isEmpty())
            endField();
        // A blank line is no record.
        if (!record.isEmpty())
            records.append(record);
        record.clear();
        anyField = false;
    };

    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    field.append(u'"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field.append(c);
            }
        } else if (c == u'"') {
            quoted = true;
            anyField = true;
        } else if (c == u',') {
            endField();
        } else if (c == u'\n') {
            endRecord();
        } else if (c == u'\r') {
            if (i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            endRecord();
        } else {
            field.append(c);
        }
    }
    if (quoted)
        throw std::runtime_error("a quoted field is not closed");
    if (anyField || !field.isEmpty())
        endRecord();

    CsvTable table;
    if (!records.isEmpty()) {
        table.m_header = records.takeFirst();
        for (int c = 0; c < table.m_header.size(); ++c)
            table.m_index.insert(table.m_header.at(c), c);
    }
    table.m_rows = std::move(records);
    return table;
}

CsvTable CsvTable::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot read %1: %2")
                                     .arg(path, file.errorString()).toStdString());
    try {
        return parse(QString::fromUtf8(file.readAll()));
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(QStringLiteral("%1: %2")
                                     .arg(path, QString::fromUtf8(e.what())).toStdString());
    }
}

int CsvTable::requireColumn(const QString& name) const
{
    const int c = column(name);
    if (c < 0)
        throw std::runtime_error(QStringLiteral("no column \"%1\"").arg(name).toStdString());
    return c;
}
