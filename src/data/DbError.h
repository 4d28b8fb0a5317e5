#pragma once
// Errors that end an operation and are shown to the operator in a plain box. Every window handler
// runs inside the guard (common/Guard.h), which rolls nothing back itself: the transaction objects
// do that as the error passes them.

#include <QString>
#include <exception>

class AppError : public std::exception {
public:
    explicit AppError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    // The text the operator sees.
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A failure of the data layer: the file could not be opened or a statement failed.
class DbError : public AppError {
public:
    DbError(const QString& message, const QString& detail = {});
    const QString& detail() const { return m_detail; }

private:
    QString m_detail;
};

// The error as one line for the operator, as the command-line tools print it: what failed and, where
// the server or the engine gave a reason, its first line in brackets (the lines after it, and Qt's
// driver text, only repeat or pad it).
QString OneLine(const DbError& e);
