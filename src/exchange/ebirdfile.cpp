/*
 * Reads an eBird file of either of two layouts into rows of one shape, so that later code need not
 * know which it was. The first record decides: a header with known column names starts a reader
 * that finds columns by name, while a headerless line of 19 columns with a date in the ninth is
 * taken by position and its units, codes and protocol turned into the download's. Each further
 * record goes the same way. The first faulty record throws, and then no rows are returned. The
 * protocol and decimal helpers at the end also serve conversion in the opposite direction.
 */
#include "ebirdfile.h"

#include "csvreader.h"
#include "exchangeerror.h"

#include "data/datetext.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include <optional>

namespace {

// Indexed by the number of the EbirdField, so the order here must follow the enum's.
const char* const kColumnNames[kEbirdFieldCount] = {
    "Submission ID", "Common Name", "Scientific Name", "Taxonomic Order", "Count", "State/Province",
    "County", "Location ID", "Location", "Latitude", "Longitude", "Date", "Time", "Protocol",
    "Duration (Min)", "All Obs Reported", "Distance Traveled (km)", "Area Covered (ha)",
    "Number of Observers", "Breeding Code", "Observation Details", "Checklist Comments",
    "ML Catalog Numbers",
};

// A header without one of these is refused; the other columns may be absent, and their values then
// stay empty.
const EbirdField kRequired[] = {EbirdField::SubmissionId, EbirdField::CommonName, EbirdField::ScientificName,
                                EbirdField::Count, EbirdField::StateProvince, EbirdField::County,
                                EbirdField::Location, EbirdField::Date};

constexpr int kRecordFormatColumns = 19;
constexpr double kKmPerMile = 1.609344;
constexpr double kHaPerAcre = 0.40468564224;

struct Protocol {
    const char* download;
    const char* record;
};
// Searched from the top in both directions, so order matters where a record name occurs twice:
// "incidental" gives "Incidental", and "eBird - Casual Observation" written out and read back
// becomes "Incidental" too.
const Protocol kProtocols[] = {
    {"eBird - Traveling Count", "traveling"},     {"eBird - Stationary Count", "stationary"},
    {"Incidental", "incidental"},                 {"eBird - Casual Observation", "incidental"},
    {"eBird - Exhaustive Area Count", "area"},    {"Historical", "historical"},
};

// Headers are compared by this key, so case and stray blanks do not matter: " Submission  ID" and
// "submission id" are the same column.
QString columnKey(const QString& name)
{
    return name.simplified().toCaseFolded();
}

// The number of digits digits from at, or -1.
int digitsAt(QStringView text, qsizetype at, int digits)
{
    int value = 0;
    for (int i = 0; i < digits; ++i) {
        // There is no bounds check here: the caller must know that the text reaches to at +
        // digits.
        const QChar c = text[at + i];
        if (!c.isDigit())
            return -1;
        value = value * 10 + c.digitValue();
    }
    return value;
}

// yyyy-MM-dd (the download), MM-dd-yyyy (older downloads) or MM/dd/yyyy; read by hand, as
// QDate's format parser is the slowest step of a large file.
std::optional<QDate> parseEbirdDate(QStringView text)
{
    text = text.trimmed();
    if (text.size() != 10)
        return std::nullopt;
    // Where the separators stand tells the order of the parts: "2026-12-21" has them at 4 and 7,
    // "12/21/2026" at 2 and 5. Any other pattern leaves the date null, which is not valid.
    QDate date;
    if (text[4] == u'-' && text[7] == u'-')
        date = QDate(digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2));
    else if ((text[2] == u'-' && text[5] == u'-') || (text[2] == u'/' && text[5] == u'/'))
        date = QDate(digitsAt(text, 6, 4), digitsAt(text, 0, 2), digitsAt(text, 3, 2));
    // The year check is needed beside isValid(): a year with a non-digit in it arrives as -1,
    // which QDate accepts as a year before the common era.
    if (!date.isValid() || date.year() < 1)
        return std::nullopt;
    return date;
}

// column counts from 1, as a user would count it. Since this never returns, callers may use the
// checked value right after the call.
[[noreturn]] void failAt(const QString& file, int line, int column, const QString& columnName, const QString& what)
{
    throw ExchangeError(QStringLiteral("%1, line %2, column %3 (%4): %5").arg(file).arg(line).arg(column).arg(columnName, what));
}

void checkWidth(const QString& file, int line, qsizetype have, qsizetype width)
{
    if (have < width)
        throw ExchangeError(QStringLiteral("%1, line %2: the line has %3 of the %4 columns; the file may be cut short.")
                                  .arg(file).arg(line).arg(have).arg(width));
    if (have > width)
        throw ExchangeError(QStringLiteral("%1, line %2: the line has %3 columns, the first line %4.")
                                  .arg(file).arg(line).arg(have).arg(width));
}

// The rows of a download, read one record at a time after its header.
class DownloadReader {
public:
    // The header is copied into strings because the views end with the call that delivers them,
    // while later error messages still quote the column names.
    DownloadReader(EbirdFile& file, int line, const QList<QStringView>& header) : m_file(file)
    {
        QHash<QString, int> byName;
        for (int i = 0; i < header.size(); ++i) {
            m_header.append(header[i].toString());
            byName.insert(columnKey(m_header.back()), i);
        }
        for (int f = 0; f < kEbirdFieldCount; ++f)
            m_columnOf[size_t(f)] = byName.value(columnKey(ebirdColumnName(EbirdField(f))), -1);
        // "Species Comments" stands in for the observation details only where the header lacks
        // that column; when both are there, it is ignored.
        const int olderDetails = byName.value(columnKey(QStringLiteral("Species Comments")), -1);
        if (m_columnOf[size_t(EbirdField::ObservationDetails)] < 0)
            m_columnOf[size_t(EbirdField::ObservationDetails)] = olderDetails;
        file.form = byName.contains(columnKey(ebirdColumnName(EbirdField::LocationId))) ? EbirdForm::Download
                                                                                          : EbirdForm::OlderDownload;
        for (EbirdField f : kRequired) {
            if (m_columnOf[size_t(f)] < 0)
                throw ExchangeError(QStringLiteral("%1, line %2: the column \"%3\" is missing.")
                                          .arg(file.fileName).arg(line).arg(ebirdColumnName(f)));
        }
    }

    void add(int line, const QList<QStringView>& fields)
    {
        // This must come before the fields are read: the column numbers below come from the header
        // and would run past the end of a shorter record.
        checkWidth(m_file.fileName, line, fields.size(), m_header.size());
        EbirdRow row;
        row.line = line;
        // The rows of one checklist repeat most of their values: a value the row before
        // has too is shared rather than copied again.
        const EbirdRow* before = m_file.rows.isEmpty() ? nullptr : &m_file.rows.back();
        for (int f = 0; f < kEbirdFieldCount; ++f) {
            const int column = m_columnOf[size_t(f)];
            if (column < 0)
                continue;
            const QStringView value = fields[column].trimmed();
            // Assigning a QString shares its data, so a checklist of 50 rows holds its location
            // text once as long as the value repeats from row to row. The pointer into the last
            // row is good until the append at the end.
            const QString* same = before && before->values[size_t(f)] == value ? &before->values[size_t(f)] : nullptr;
            row.values[size_t(f)] = same ? *same : value.toString();
        }
        // Both columns are required, so neither number can be -1 here.
        const int idColumn = m_columnOf[size_t(EbirdField::SubmissionId)];
        const int dateColumn = m_columnOf[size_t(EbirdField::Date)];
        if (row.value(EbirdField::SubmissionId).isEmpty())
            failAt(m_file.fileName, line, idColumn + 1, m_header[idColumn], QStringLiteral("the Submission ID is empty."));
        const auto date = parseEbirdDate(row.value(EbirdField::Date));
        if (!date)
            failAt(m_file.fileName, line, dateColumn + 1, m_header[dateColumn],
                   QStringLiteral("\"%1\" is not a date.").arg(row.value(EbirdField::Date)));
        // The Date value keeps the file's own spelling; only this field is the same for every date
        // form.
        row.date = *date;
        m_file.rows.append(std::move(row));
    }

private:
    // Held by reference, so the file must outlive the reader; readEbirdFile declares it first for
    // that reason.
    EbirdFile& m_file;
    QStringList m_header;
    std::array<int, kEbirdFieldCount> m_columnOf;
};

// There is no header to go by, so both the count and a real date in the ninth field are asked for.
// This first record is itself data and must be added as a row.
bool looksLikeRecordFormat(const QList<QStringView>& first)
{
    return first.size() == kRecordFormatColumns
           && QDate::fromString(first[8].trimmed().toString(), QStringLiteral("MM/dd/yyyy")).isValid();
}

void addRecordFormatRow(EbirdFile& file, int line, const QList<QStringView>& fields)
{
    checkWidth(file.fileName, line, fields.size(), kRecordFormatColumns);
    auto at = [&](int i) { return fields[i].trimmed().toString(); };
    EbirdRow row;
    row.line = line;
    const QDate date = QDate::fromString(at(8), QStringLiteral("MM/dd/yyyy"));
    if (!date.isValid())
        failAt(file.fileName, line, 9, QStringLiteral("Date"), QStringLiteral("\"%1\" is not a date.").arg(at(8)));
    row.date = date;
    row.value(EbirdField::CommonName) = at(0);
    // Trimming drops the joining blank when one part is missing: "Larus" with no species stays
    // "Larus".
    row.value(EbirdField::ScientificName) = QString(at(1) + u' ' + at(2)).trimmed();
    row.value(EbirdField::Count) = at(3);
    row.value(EbirdField::ObservationDetails) = at(4);
    row.value(EbirdField::Location) = at(5);
    row.value(EbirdField::Latitude) = at(6);
    row.value(EbirdField::Longitude) = at(7);
    // The date is stored as ISO text, unlike a download's, which keeps its spelling.
    row.value(EbirdField::Date) = isoDate(date);
    row.value(EbirdField::Time) = at(9);
    // The download has country and state in one code: state "NY" and country "US" become "US-NY",
    // and without a state only "US" is left.
    row.value(EbirdField::StateProvince) = at(10).isEmpty() ? at(11) : at(11) + u'-' + at(10);
    row.value(EbirdField::Protocol) = downloadProtocol(at(12));
    row.value(EbirdField::Observers) = at(13);
    row.value(EbirdField::Duration) = at(14);
    // "Y" in either case becomes "1", an empty field stays empty, and anything else counts as "0".
    row.value(EbirdField::AllObsReported) = at(15).compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0 ? QStringLiteral("1")
                                            : at(15).isEmpty() ? QString() : QStringLiteral("0");
    // Miles become kilometres, so "1.5" is stored as "2.414016"; the area below goes from acres to
    // hectares.
    row.value(EbirdField::Distance) = scaledDecimal(at(16), kKmPerMile);
    row.value(EbirdField::Area) = scaledDecimal(at(17), kHaPerAcre);
    row.value(EbirdField::ChecklistComments) = at(18);
    // The checklist this row belongs to, as its own upload would make it.
    const QString checklist = QStringList{row.value(EbirdField::Date), at(9), at(5), at(6), at(7), at(10), at(11), at(12)}
                                  .join(QChar(0x1f));
    // Rows agreeing in date, time, place, coordinates, region and protocol get the same ID, in
    // this file or when it is read again; observers, duration and comments play no part. The
    // separator keeps neighbouring values from running together, and the ID is "R" and the first
    // 12 hex digits of the hash.
    row.value(EbirdField::SubmissionId) = QStringLiteral("R")
        + QString::fromLatin1(QCryptographicHash::hash(checklist.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
    file.rows.append(std::move(row));
}

} // namespace

QString ebirdColumnName(EbirdField field)
{
    return QString::fromLatin1(kColumnNames[int(field)]);
}

QString recordFormatProtocol(const QString& download)
{
    for (const Protocol& p : kProtocols) {
        if (download.compare(QLatin1String(p.download), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(p.record);
    }
    // A protocol the table does not know passes through unchanged, here and in downloadProtocol.
    return download;
}

QString downloadProtocol(const QString& record)
{
    for (const Protocol& p : kProtocols) {
        if (record.compare(QLatin1String(p.record), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(p.download);
    }
    return record;
}

EbirdFile readEbirdFile(const QString& path)
{
    EbirdFile file;
    file.fileName = QFileInfo(path).fileName();
    const QString text = readUtf8File(path);
    // Only an estimate to save reallocations: line breaks inside quoted fields are counted too,
    // which merely reserves more.
    file.rows.reserve(text.count(u'\n'));
    std::optional<DownloadReader> download;
    bool recordFormat = false;
    readCsvRecords(text, file.fileName, [&](int line, const QList<QStringView>& fields) {
        if (download) {
            download->add(line, fields);
        } else if (recordFormat) {
            addRecordFormatRow(file, line, fields);
        } else {
            QStringList names;
            for (const QStringView f : fields)
                names.append(columnKey(f.toString()));
            // One of the two names is enough, so that a header lacking the other gets the reader's
            // message about the missing column instead of being called no eBird file.
            if (names.contains(columnKey(ebirdColumnName(EbirdField::SubmissionId)))
                || names.contains(columnKey(ebirdColumnName(EbirdField::ScientificName)))) {
                download.emplace(file, line, fields);
            } else if (looksLikeRecordFormat(fields)) {
                file.form = EbirdForm::RecordFormat;
                recordFormat = true;
                addRecordFormatRow(file, line, fields);
            } else {
                throw ExchangeError(QStringLiteral("%1, line %2: this is not an eBird download: its first line names no "
                                                     "\"Submission ID\" or \"Scientific Name\" column.")
                                          .arg(file.fileName).arg(line));
            }
        }
    });
    // Reached without a reader only when there was no record at all, as in a file of blank lines.
    // A download with just its header passes and gives no rows.
    if (!download && !recordFormat)
        throw ExchangeError(QStringLiteral("%1: the file is empty.").arg(file.fileName));
    return file;
}

QString decimalText(double value)
{
    QString text = QString::number(value, 'f', 6);
    // The decimal point stops the loop, so zeros before it survive: "10.000000" becomes "10." and
    // then "10", while "2.500000" becomes "2.5".
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

QString scaledDecimal(const QString& text, double factor)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    // Text that is no number, the empty text included, comes back as it was, so a missing distance
    // does not turn into "0".
    return ok ? decimalText(v * factor) : text;
}
