#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <array>

// The values of one eBird observation, in the order of eBird's "Download My Data" file.
enum class EbirdField {
    SubmissionId, CommonName, ScientificName, TaxonomicOrder, Count, StateProvince, County,
    LocationId, Location, Latitude, Longitude, Date, Time, Protocol, Duration, AllObsReported,
    Distance, Area, Observers, BreedingCode, ObservationDetails, ChecklistComments, MLCatalogNumbers,
};
constexpr int kEbirdFieldCount = int(EbirdField::MLCatalogNumbers) + 1;

// The column name of a field in the download ("Observation Details"; the older files
// call it "Species Comments").
QString ebirdColumnName(EbirdField field);

struct EbirdRow {
    int line = 0;                                   // where it starts in the file
    std::array<QString, kEbirdFieldCount> values;   // as written, Date too
    QDate date;

    const QString& value(EbirdField f) const { return values[size_t(f)]; }
    QString& value(EbirdField f) { return values[size_t(f)]; }
};

enum class EbirdForm {
    Download,        // "Download My Data", 23 columns, ISO dates
    OlderDownload,   // the same before about 2019: 21 columns, MM-DD-YYYY dates
    RecordFormat,    // eBird's upload format, 19 columns without a header (what Sorvi exports)
};

struct EbirdFile {
    QString fileName;   // without its folder, for messages
    EbirdForm form = EbirdForm::Download;
    QList<EbirdRow> rows;
};

// Reads an eBird download (columns matched by name, extra columns ignored) or a file in
// the record format. A record-format row has no Submission ID: it gets one made from its
// checklist's date, time, place and protocol, so importing the same file twice adds
// nothing. Throws ExchangeError naming the file, line and column: not an eBird file, a
// required column missing, a line with too few or too many columns, an empty Submission
// ID, an impossible date.
EbirdFile readEbirdFile(const QString& path);

// eBird's protocol name as the record format writes it ("eBird - Traveling Count" ->
// "traveling") and back.
QString recordFormatProtocol(const QString& downloadProtocol);
QString downloadProtocol(const QString& recordFormatProtocol);

// A number as eBird's files write it: at most six decimals, no trailing zeros ("2.5", "3").
QString decimalText(double value);
// text as a number times factor (km to miles, ha to acres), or text itself when it is none.
QString scaledDecimal(const QString& text, double factor);
