/*
 * Checks an Access file's header, then runs the mdbtools commands on it and turns their text
 * output into OldTable values. readTables() goes through tableNames(), whose checkReadable() vets
 * format, password and length before a tool is started; readTable() then joins the rows from
 * mdb-export with the types from mdb-schema. The password is only compared with the header field
 * here and never handed to a tool. No state is kept between calls, so each public function reads
 * the header afresh.
 */
#include "accessreader.h"

#include "data/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <array>

namespace {

// Counted from the start of the file: decryptHeader() keeps the bytes before the encrypted part in
// place, so file offsets stay valid in its result.
constexpr int kPasswordOffset = 0x42;
constexpr int kPasswordBytes = 40;

[[noreturn]] void notAccess(const QString& path)
{
    throw SorviError(ErrUnrecognizedFormat, QStringLiteral("'%1' is not a Microsoft Access database.").arg(path));
}

[[noreturn]] void damaged(const QString& path, const QString& detail)
{
    // Both values go into one arg() call, so a "%2" inside the path is not taken for the
    // placeholder of the detail.
    throw SorviError(ErrCorrupt, QStringLiteral("'%1' is damaged or incomplete and cannot be read (%2).").arg(path, detail));
}

QByteArray readHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SorviError(ErrCannotOpen, QStringLiteral("Cannot open '%1': %2").arg(path, file.errorString()));
    // A shorter file gives fewer bytes without an error; formatOf() is what turns that away.
    return file.read(0x100);
}

// The header from 0x18 on is RC4-encrypted with a key every Jet file shares.
QByteArray decryptHeader(const QByteArray& header)
{
    const std::array<unsigned char, 4> key = {0xc7, 0xda, 0x39, 0x6b};
    std::array<unsigned char, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    // Key scheduling: j runs on across the rounds and the key repeats every 4 bytes, so s ends as
    // a permutation of 0 to 255 that depends on the key alone.
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % key.size()]) & 0xff;
        std::swap(s[i], s[j]);
    }
    QByteArray plain = header;
    // The keystream starts with the byte at 0x18, so the header must be passed from the file's
    // first byte. XOR undoes itself, and the bytes before 0x18 are returned unchanged.
    for (int n = 0x18, i = 0, j = 0; n < plain.size(); ++n) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        plain[n] = char(plain[n] ^ s[(s[i] + s[j]) & 0xff]);
    }
    return plain;
}

AccessReader::Format formatOf(const QByteArray& header, const QString& path)
{
    // At least 66 + 40 = 106 bytes are needed. This check also covers the unchecked at() calls
    // here and in passwordField(), so formatOf() has to accept a file before its password field is
    // read.
    if (header.size() < kPasswordOffset + kPasswordBytes)
        notAccess(path);
    const QByteArray magic = header.mid(4, 15);
    if (magic != "Standard Jet DB" && magic != "Standard ACE DB")
        notAccess(path);
    // The signature and this version byte lie before 0x18, so they are read from the header
    // without decrypting it.
    switch (header.at(0x14)) {
    case 0: return AccessReader::Format::Jet3;
    case 1: return AccessReader::Format::Jet4;
    default: return AccessReader::Format::Ace;
    }
}

// The stored password field as 16-bit units (Jet 4 on) or bytes (Jet 3).
QList<quint16> passwordField(const QString& path, AccessReader::Format format)
{
    const QByteArray plain = decryptHeader(readHeader(path));
    QList<quint16> units;
    // One byte makes one unit here, so only the first 20 bytes of the field are read and both
    // branches return 20 units.
    if (format == AccessReader::Format::Jet3) {
        for (int i = 0; i < kPasswordBytes / 2; ++i)
            units.append(quint8(plain.at(kPasswordOffset + i)));
        return units;
    }
    // Low byte first: 0x61 0x00 becomes 0x0061. The quint8 casts keep a byte above 0x7f from being
    // sign-extended into the upper half.
    for (int i = 0; i < kPasswordBytes; i += 2)
        units.append(quint16(quint8(plain.at(kPasswordOffset + i)) | quint8(plain.at(kPasswordOffset + i + 1)) << 8));
    return units;
}

// Jet 3 stores the password as it is; Jet 4 masks every other character with a value
// of its own: the password fits when the odd places match and the even ones share a mask.
bool fieldHolds(const QList<quint16>& field, const QString& password, AccessReader::Format format)
{
    // Keeps the copy below inside wanted, which is padded with zeros to the field's length so that
    // a password that is merely a prefix of the stored one fails.
    if (password.size() > field.size())
        return false;
    QList<quint16> wanted(field.size(), 0);
    for (int i = 0; i < password.size(); ++i)
        wanted[i] = password.at(i).unicode();
    if (format == AccessReader::Format::Jet3)
        return field == wanted;
    // The mask is worked out from place 0, which therefore fits by itself; the other places
    // decide. With "ab" stored under mask 0x1234 the field starts 0x1255, 0x0062, 0x1234. Trying
    // "ab" gives 0x1255 ^ 0x61 = 0x1234 and all places fit; trying an empty password gives mask
    // 0x1255 and fails at place 1, where 0 is expected.
    const quint16 mask = field.at(0) ^ wanted.at(0);
    for (int i = 0; i < field.size(); ++i) {
        const quint16 expected = (i % 2 == 0) ? quint16(wanted.at(i) ^ mask) : wanted.at(i);
        if (field.at(i) != expected)
            return false;
    }
    return true;
}

// inspect() comes first and throws for a missing file or a foreign format, so the later steps can
// rely on a valid header. A wrong password is reported before a bad length.
void checkReadable(const QString& path, const QString& password)
{
    const AccessReader::FileFacts facts = AccessReader::inspect(path);
    if (facts.hasPassword && !AccessReader::passwordMatches(path, password))
        throw SorviError(ErrPassword, password.isEmpty()
                                   ? QStringLiteral("'%1' is protected by a database password.").arg(path)
                                   : QStringLiteral("The password for '%1' is not right.").arg(path));
    // A whole file is a multiple of its page size: 10000 bytes with 4096-byte pages leave 1808
    // over, so the last page is cut short.
    const qint64 pageSize = facts.format == AccessReader::Format::Jet3 ? 2048 : 4096;
    if (QFileInfo(path).size() % pageSize != 0)
        damaged(path, QStringLiteral("the file ends inside a page"));
}

// Returns the tool's whole standard output, blocking without a time limit until the tool ends.
// Arguments are passed as a list with no shell between, so spaces and quotes in paths or table
// names need no escaping.
QString runTool(const QString& path, const QString& tool, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Access 97 files carry no encoding of their own; Western Windows is what they used.
    environment.insert(QStringLiteral("MDB_JET3_CHARSET"), QStringLiteral("CP1252"));
    process.setProcessEnvironment(environment);
    process.start(tool, arguments);
    if (!process.waitForStarted())
        throw SorviError(ErrCannotOpen, QStringLiteral("Reading Access files needs mdbtools (%1 was not found).").arg(tool));
    // A tool that reads standard input gets end of file instead of waiting for it.
    process.closeWriteChannel();
    QByteArray output;
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(-1);
        output += process.readAllStandardOutput();
    }
    // Picks up what arrived between the last read and the end of the process.
    output += process.readAllStandardOutput();
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    // Checked before the exit code, so output with these messages is refused even when the tool
    // reports success.
    if (errors.contains(QStringLiteral("beyond EOF")) || errors.contains(QStringLiteral("Unable to read")))
        damaged(path, errors.section(QLatin1Char('\n'), 0, 0).trimmed());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        damaged(path, errors.trimmed().isEmpty() ? tool : errors.section(QLatin1Char('\n'), 0, 0).trimmed());
    return QString::fromUtf8(output);
}

// mdb-export's CSV: text-like values quoted with doubled quotes inside, numbers bare, and
// NULL as a bare empty field; a quoted value may hold line breaks.
QList<QVariantList> parseExport(const QString& text, QStringList* header)
{
    QList<QVariantList> rows;
    QVariantList row;
    QString field;
    bool quoted = false;
    bool inQuotes = false;
    const auto endField = [&] {
        row.append(quoted || !field.isEmpty() ? QVariant(field) : QVariant());
        field.clear();
        quoted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            // A doubled quote stands for one, and the second is skipped so that it does not close
            // the value: "a ""b""" becomes a "b".
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            inQuotes = quoted = true;
        } else if (c == QLatin1Char(',')) {
            endField();
        } else if (c == QLatin1Char('\n')) {
            endField();
            rows.append(row);
            row.clear();
        } else if (c != QLatin1Char('\r')) {
            field += c;
        }
    }
    // The last line may lack its line break; after a normal ending all three conditions are false
    // and no empty row is added.
    if (!field.isEmpty() || quoted || !row.isEmpty()) {
        endField();
        rows.append(row);
    }
    // The first row holds the column names. Empty output leaves header untouched.
    if (!rows.isEmpty()) {
        for (const QVariant& name : rows.takeFirst())
            header->append(name.toString());
    }
    return rows;
}

// Column types from mdb-schema's "[Name]  Type," lines, by column name.
QHash<QString, QString> columnTypes(const QString& schema)
{
    // For a line such as "[Name]  Text (50) NOT NULL," the key is "name" and the type "Text (50)";
    // lines of another shape are passed over.
    static const QRegularExpression line(QStringLiteral("^\\s*\\[(.+)\\]\\s+(.+?)\\s*,?\\s*$"));
    QHash<QString, QString> types;
    for (const QString& text : schema.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(text);
        if (m.hasMatch() && !text.contains(QStringLiteral("CREATE")))
            types.insert(m.captured(1).toLower(), m.captured(2).remove(QStringLiteral(" NOT NULL")));
    }
    return types;
}

OldTable readTable(const QString& path, const QString& name)
{
    OldTable table;
    table.name = name;
    const QString text = runTool(path, QStringLiteral("mdb-export"),
                                 {QStringLiteral("-b"), QStringLiteral("strip"), QStringLiteral("-D"),
                                  QStringLiteral("%Y-%m-%d %H:%M:%S"), QStringLiteral("-T"),
                                  QStringLiteral("%Y-%m-%d %H:%M:%S"), path, name});
    table.rows = parseExport(text, &table.columns);
    // Ensures that a column's index is valid in every row.
    for (const QVariantList& row : std::as_const(table.rows)) {
        if (row.size() != table.columns.size())
            damaged(path, QStringLiteral("a row of %1 does not have %2 values").arg(name).arg(table.columns.size()));
    }
    const QHash<QString, QString> types =
        columnTypes(runTool(path, QStringLiteral("mdb-schema"), {QStringLiteral("-T"), name, path}));
    // types runs parallel to columns; a column that mdb-schema did not list gets an empty string,
    // so the indexes still agree.
    for (const QString& column : std::as_const(table.columns))
        table.types.append(types.value(column.toLower()));
    return table;
}

} // namespace

namespace AccessReader {

FileFacts inspect(const QString& path)
{
    if (!QFileInfo(path).isFile())
        throw SorviError(ErrFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    FileFacts facts;
    facts.format = formatOf(readHeader(path), path);
    // A file counts as protected when the empty password does not fit its field.
    facts.hasPassword = !fieldHolds(passwordField(path, facts.format), QString(), facts.format);
    return facts;
}

bool passwordMatches(const QString& path, const QString& password)
{
    const Format format = formatOf(readHeader(path), path);
    return fieldHolds(passwordField(path, format), password, format);
}

QStringList tableNames(const QString& path, const QString& password)
{
    checkReadable(path, password);
    QStringList names;
    const QString listing = runTool(path, QStringLiteral("mdb-tables"), {QStringLiteral("-1"), path});
    for (const QString& line : listing.split(QLatin1Char('\n'))) {
        // Only blank lines are dropped; a name is kept untrimmed because it is later passed to the
        // tools as it stands.
        if (!line.trimmed().isEmpty())
            names.append(line);
    }
    return names;
}

OldDatabase readTables(const QString& path, const QStringList& names, const QString& password)
{
    OldDatabase old;
    old.path = path;
    const QStringList present = tableNames(path, password);
    // The result follows the order of names, not the file's. The file's own spelling goes to
    // readTable(), so a request for "SPECIES" reads the table "Species".
    for (const QString& wanted : names) {
        for (const QString& name : present) {
            if (name.compare(wanted, Qt::CaseInsensitive) == 0) {
                old.tables.append(readTable(path, name));
                break;
            }
        }
    }
    return old;
}

} // namespace AccessReader
