#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// A CSV file read whole as a header and rows, split by parseCsv (csvreader.h).
class CsvTable {
public:
    // Parses text; the first record is the header. fileName is for messages.
    static CsvTable parse(const QString& text, const QString& fileName = QString());
    // Reads and parses a UTF-8 file. Throws ExchangeError (a std::runtime_error) naming
    // the file when it cannot be read, is no UTF-8 text or a quoted field is never closed.
    static CsvTable read(const QString& path);

    const QStringList& header() const { return m_header; }
    const QList<QStringList>& rows() const { return m_rows; }
    // Index of a header name, exact; -1 when absent.
    int column(const QString& name) const { return m_index.value(name, -1); }
    // Index of a header name; throws std::runtime_error naming it when absent.
    int requireColumn(const QString& name) const;
    // Field of a row, empty when the row is short.
    static QString field(const QStringList& row, int column)
    {
        return column >= 0 && column < row.size() ? row.at(column) : QString();
    }

private:
    QStringList m_header;
    QList<QStringList> m_rows;
    QHash<QString, int> m_index;
};
