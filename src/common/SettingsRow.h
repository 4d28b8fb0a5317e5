#pragma once
// The shop's settings ("系统设置") are the one row of 基本信息 (the schema refuses a second). Services
// read their settings through here, so that what holds without a row is written once.

#include <QString>
#include <QStringList>
#include <QVariantList>

class Db;

// The named columns of the settings row, in the order asked. Without a row every value is null, which
// reads as a switch off, an amount of 0 and an empty text. The names must be columns of 基本信息 in the
// schema description (anything else is a DbError): they are written into the statement.
QVariantList ReadSettings(Db& db, const QStringList& columns);

// One switch of the settings row; off without a row.
bool SettingOn(Db& db, const QString& column);
