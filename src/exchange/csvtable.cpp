/*
 * Turns parsed CSV records into a header, an exact-name column index and rows, moving each
 * record's fields so that their text is not copied; rows keep whatever width the file gave them.
 */
#include "csvtable.h"

#include "csvreader.h"

#include <stdexcept>

CsvTable CsvTable::parse(const QString& text, const QString& fileName)
{
    QList<CsvRecord> records = parseCsv(text, fileName);
    CsvTable table;
    if (!records.isEmpty()) {
        table.m_header = records.takeFirst().fields;
        // A name that occurs twice keeps its last position: with "A,B,A" column("A") gives 2.
        for (int c = 0; c < table.m_header.size(); ++c)
            table.m_index.insert(table.m_header.at(c), c);
    }
    table.m_rows.reserve(records.size());
    for (CsvRecord& record : records)
        table.m_rows.append(std::move(record.fields));
    return table;
}

CsvTable CsvTable::read(const QString& path)
{
    return parse(readUtf8File(path), path);
}

int CsvTable::requireColumn(const QString& name) const
{
    const int c = column(name);
    if (c < 0)
        throw std::runtime_error(QStringLiteral("no column \"%1\"").arg(name).toStdString());
    return c;
}
