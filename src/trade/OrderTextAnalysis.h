#pragma once
// Reading a pasted marketplace deal mail (or an order page copied from a marketplace's site) into the
// fields of the order registration window. Only fixed start and end markers are known of those texts;
// each field tries its markers in a fixed order. Pure text work: no database, no widgets, no boxes.
//
// Positions in the rules count GBK bytes (a Chinese character or a full-width blank is two), but a value
// never begins or ends inside a character: markers match at character boundaries only, and a skip that
// would end inside a character starts the value with that whole character.

#include "data/Money.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace trade {

// What a field holds when its markers are not in the text (net name, name, e-mail, city, phone).
inline constexpr QStringView UnknownText = u"未知";

// The text the analysis box shows until the operator enters it.
QString OrderTextHint();

enum class LinkScheme { None, Http, Https }; // None: empty, or nothing a browser should be given

// Every value the analysis gives, as the window puts it into its edits (each already trimmed).
struct OrderText {
    // Set when there was nothing to analyse ("内容不能为空！"): the window shows it and changes nothing.
    QString message;

    QString marketplace;  // ComboBox1, put in also when empty: "淘宝", "易趣" or empty
    QString netName;      // Edit6
    QString name;         // Edit7
    QString email;        // Edit9
    QString city;         // Edit10
    QString phone;        // can be "未知"
    QString mobile;       // empty when none was found
    QString phones;       // Edit11: the phone, the mobile, or "phone;mobile"
    QString link;         // Edit22; empty when none was found
    LinkScheme linkScheme = LinkScheme::None;
    QString goodsName;    // Edit2; empty when none was found
    QString quantity;     // Edit5: "1" when none was found; the sold-quantity rule can make it "2.5"
    QString price;        // Edit4: "0" when none was found
    QString address;      // Edit14
    QString postcode;     // Edit15

    std::optional<int> quantityCount;  // the quantity when it is a whole number
    std::optional<Money> priceAmount;  // the price when it is a number

    bool analysed() const { return message.isEmpty(); }
};

// The analysis of the box's text. Line breaks may come as CR LF, LF or CR (a Qt text box gives LF);
// they are read as CR LF, the form the markers are written in.
OrderText AnalyzeOrderText(const QString& text);

// The text after the first occurrence of start, `skip` bytes on, up to the first occurrence of end from
// there, or to the end of the text when end occurs only before that point. "未知" when start or end does
// not occur at all.
QString TextBetween(const QString& text, QStringView start, int skip, QStringView end);

// Removes leading, then trailing ASCII blanks and full-width blanks, repeatedly.
QString TrimBlanks(const QString& text);

} // namespace trade
