#pragma once

#include <QString>
#include <stdexcept>

// A file that cannot be imported or written as asked, or nothing to undo: the message
// names the file and, where it can, the line and column. Nothing has been changed when
// it is thrown.
class ExchangeError : public std::runtime_error {
public:
    explicit ExchangeError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The user stopped an import under way; its transaction has been rolled back.
class ImportCancelled : public std::runtime_error {
public:
    ImportCancelled() : std::runtime_error("import cancelled") {}
};

// The user stopped an export under way; no file was written.
class ExportCancelled : public std::runtime_error {
public:
    ExportCancelled() : std::runtime_error("export cancelled") {}
};
