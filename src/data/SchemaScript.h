#pragma once
// The schema and seed scripts the data files are made from, read from the program's resources.

#include <QString>
#include <QStringList>

// The text of a resource script; DbError when the program lacks it.
QString ReadSchemaScript(const QString& resource);
// Splits a script into complete statements (SQLite's own test), so semicolons in comments or texts do
// not cut a statement.
QStringList StatementsOf(const QString& script);
