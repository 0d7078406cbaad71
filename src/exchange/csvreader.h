#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

// One record of a CSV file and the line it starts on (1-based; a quoted field may run
// over several lines).
struct CsvRecord {
    int line = 0;
    QStringList fields;
};

// Splits CSV text as parseCsv does, handing each record to visit as soon as it is read:
// the line it starts on and its fields, which stay valid only during the call. Records
// before a fault have been visited when it throws.
using CsvVisitor = std::function<void(int line, const QList<QStringView>& fields)>;
void readCsvRecords(QStringView text, const QString& fileName, const CsvVisitor& visit);

// Splits CSV text (RFC 4180: commas, fields in double quotes holding commas, line breaks
// and doubled quotes; CRLF or LF) into records. Empty lines, and lines of nothing but
// spaces or tabs, are left out. Throws
// ExchangeError naming fileName and the line when a quoted field is never closed.
QList<CsvRecord> parseCsv(const QString& text, const QString& fileName);

// Reads a file as UTF-8, with or without a byte-order mark. Throws ExchangeError when
// it cannot be read or is not UTF-8 text.
QString readUtf8File(const QString& path);

// One CSV line (no line break) of fields, quoted where they need it.
QString csvLine(const QStringList& fields);
