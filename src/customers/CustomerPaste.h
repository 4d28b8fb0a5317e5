#pragma once
// Reading a buyer's details pasted from a marketplace page or mail into the new-customer entry. Eight
// labels are known, each followed by its value; pure text work, no database and no widgets.

#include <QString>

namespace customers {

// The text the paste box shows until the operator first enters it (a placeholder, never content).
QString CustomerPasteHint();

// The value after the first occurrence of `label` in `text`: every character up to the first
// `terminator` (when one is given) or the first line break (CR, LF or CR LF), whichever comes first;
// the rest of the text when neither follows. "未知" when the label does not occur. Counted in
// characters, so a terminator never matches across two characters.
QString ValueAfterLabel(const QString& text, const QString& label, const QString& terminator = {});

// A value without the blanks and control characters (up to code 32) around it; a full-width blank
// is kept.
QString TrimControls(const QString& text);

struct PastedCustomer {
    QString netName;  // after "会员名："
    QString name;     // after "姓　　名： 　"
    QString phone;    // the telephone, a blank, the mobile, trimmed again
    QString email;
    QString address;
    QString postCode;
    QString city;
};

// The eight values of a pasted text, each trimmed; a missing label gives "未知". An empty text is
// refused with "内容不能为空！" (AppError).
PastedCustomer AnalyzeCustomerText(const QString& text);

} // namespace customers
