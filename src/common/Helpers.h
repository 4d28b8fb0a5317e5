#pragma once
// Small helpers that several subsystems share: the mnemonic code of a name, document numbers, the
// mobile number inside a phone text and the cleaning of names.

#include <QString>

#include <functional>

class Db;

// The mnemonic code of a name: for every character of the first level of GB2312 the capital first
// letter of its reading; everything else (ASCII, second-level characters, symbols) gives nothing.
QString PinyinInitials(const QString& text);

// A text as lists and printouts must show it, for names typed or imported: what shows nothing is
// left out (the bidirectional controls, since a right-to-left override shows a name reversed; zero
// width spaces and joiners, the byte order mark, the soft hyphen, control characters such as NUL and
// ESC but the tab and the line breaks, the Hangul fillers, the variation selectors), so that two names
// that look the same are the same. A text of several lines keeps its tabs and line breaks, the line and
// paragraph separators (U+2028, U+2029) becoming a line break. A one-line text, whose edit cannot show
// them, has one blank for each tab and each break: LF, CR, CR LF as one, the vertical tab, the form
// feed, U+0085, U+2028 and U+2029.
QString WithoutLayoutControls(const QString& text, bool multiLine = false);
// A one-line name or code as the books keep it and as it is looked up: without what shows nothing,
// each tab and line break a blank (WithoutLayoutControls), every other space separator (U+00A0,
// U+2007, U+202F, U+3000, …) as a plain space, one for one, and without blanks at either end; never a
// null text. Every path by which a one-line code or name comes in (typed, pasted, imported) and every
// lookup of one goes through it.
QString CleanName(const QString& text);
// The name or code a save writes into a row that holds `held` (empty for a new row): `typed` as the
// books keep names (CleanName), except where the row holds an earlier build's uncleaned form of it and
// another row holds the cleaned form (`takenElsewhere`). The row then keeps its own: a change to its
// other fields neither renames it into its twin nor is refused for the name it already holds.
QString NameToStore(const QString& typed, const QString& held, const std::function<bool(const QString&)>& takenElsewhere);

// Every numbered document of the system. A number is its prefix, today as yyMMdd, "-", and the
// smallest n from 1 that no row of the document's table holds yet (gaps are used again).
enum class DocumentKind {
    Trade,           // "JY-"  交易.交易编号
    DirectSale,      // "sc-"  交易.交易编号
    StockOut,        // "ck-"  出库单.单据编号
    StockIn,         // "rk-"  入库单.单据编号
    Stocktaking,     // "pd-"  盘点单.单据编号
    Customer,        // "KH"   客户.网名
    PurchaseReceipt, // "RK"   入库单.单据编号
    PurchaseOrder,   // "CG"   采购单.单据编号
};

struct DocumentNumbering {
    QString prefix;
    QString table;
    QString column;
};
DocumentNumbering NumberingOf(DocumentKind kind);

// The next free number of a kind, for today, drawn for the row about to be written. Only the write
// lock keeps another station from drawing the same number, so it runs only inside the transaction
// that writes the row (DbError otherwise); a unique index backs the key columns.
QString NewDocumentNumber(Db& db, DocumentKind kind);
// The number NewDocumentNumber would draw now, for showing only (it may be taken before the write).
QString NextDocumentNumber(Db& db, DocumentKind kind);

// The documents numbered by NewBillNumber (the old kind codes 0, 4 and 6).
enum class BillKind {
    Customer,        // "KH"
    PurchaseReceipt, // "RK", the stock-in of a purchase order
    PurchaseOrder,   // "CG"
};

// The next free number of a bill kind, as NewDocumentNumber draws it (inside the writing transaction).
// Throws AppError for a value outside the enumeration.
QString NewBillNumber(Db& db, BillKind kind);

// The 11 characters from the first "1" followed by a digit from 3 to 9, in a phone text longer than
// 10 characters; empty when there is none or fewer than 11 characters remain from it.
QString ExtractMobileNumber(const QString& text);
