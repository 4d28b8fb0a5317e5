#pragma once
// Registering a trade: the buyer made a customer when new, the goods lines written with their
// reservations, and the trade row in "联系客户" — in one transaction, with the trade number drawn inside
// it. The window asks its questions (same customer? blacklisted?) before calling.

#include "customers/CustomerRecords.h"
#include "trade/GoodsLines.h"

#include <QDateTime>
#include <QString>
#include <optional>

class Db;
struct Session;

namespace trade {

struct RegistrationInput {
    customers::CustomerDetails buyer; // trimmed; 网名 is the customer key
    QString shop;                     // as it stands
    QString tradeMethod;              // as it stands
    QString dealDate;                 // yyyy-MM-dd
    Money postage;                    // 应收邮资
    QString remark;
    QString link;
    QList<GoodsLine> lines;
};

// The checks that come before any question, in the window's order: postage (done by the window, as it
// parses the text), lines present, net name present, the deal date a real date, and the buyer's texts
// within their byte limits when the buyer is new. Nothing when all pass; else the message and the field
// ("lines", "netName", "dealDate", or a 客户 column).
struct RegistrationFailure {
    QString message;
    QString field;
};
std::optional<RegistrationFailure> CheckRegistration(Db& db, const RegistrationInput& input);

// The next free trade number for today (shown by the window; drawn again when writing).
QString NewTradeNumber(Db& db);

// Writes the trade; returns its number. Requires the right 订单登记.
QString RegisterTrade(Db& db, const Session& session, const RegistrationInput& input);

} // namespace trade
