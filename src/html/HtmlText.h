#pragma once
// The HTML our description editors write: the body of a document in one small fixed dialect (capital
// tag names, attribute values in double quotes, one block a line), the template files' encoding (GBK,
// CR LF, characters outside GBK as numeric character references), and the colour value of the colour
// buttons.

#include <QString>

class QTextDocument;

namespace html {

// "#RRGGBB" for a colour number that holds red in its lowest byte, then green, then blue (the order of
// the old colour dialogs); anything above 24 bits is ignored.
QString HtmlColour(unsigned colourNumber);
// The colour number (red in the lowest byte) of a colour the colour dialog gives as 0xAARRGGBB.
unsigned ColourNumber(unsigned argb);

// The inner HTML of the document's body in our dialect; an empty document gives an empty text.
// Placeholder pictures come out exactly as <IMG src="MACRO/_Name.gif">, so that expansion finds them.
QString SerializeBody(const QTextDocument& document);

// Text for HTML: &, <, > and the double quote as entities.
QString EscapeHtml(const QString& text);

// The text of an HTML file; lines end in LF. Its encoding is the one the file declares (a UTF-8 byte
// order mark, else the first <meta> naming a charset); a few bytes that are no character there stand
// as U+FFFD each, and damaged is set.
// - A file declaring GBK (gbk, gb2312 and their aliases) is GBK, unless its bytes are UTF-8 throughout
//   and read clearly better as UTF-8: GBK finds bytes that are no character, or a reading far less
//   likely as a shop's text (UTF-8 "价格" read as GBK is "浠锋牸"). Bytes that read about equally well
//   both ways are GBK, as declared: GBK "3楼" is UTF-8 "3¥" too.
// - A file declaring another charset: bytes that are no character there but UTF-8 throughout are
//   UTF-8, and GBK bytes that read far better as GBK are GBK.
// - A file that declares nothing: GBK when its bytes are not UTF-8; bytes valid both ways are read the
//   way whose characters are likelier in a shop's text, each by its frequency class (textcode::Read:
//   GBK "一些" read as UTF-8 is "һЩ", UTF-8 "張偉" read as GBK is "寮靛亯", UTF-8 "¥128" is GBK
//   "楼128"). When neither is clearly likelier: GBK when every line ends in CR LF, the last one too, as
//   the earlier builds wrote every description (GBK "Size M 平" is UTF-8 "Size M ƽ"); UTF-8 otherwise
//   (textcode::GbkIsTheText). An accented letter counts as likely inside a word and é è à as a word
//   of their own ("Este produto é novo"), not as an element's whole text ("<P>猫</P>" stays GBK).
// An unreadable or missing file gives an empty text.
QString ReadHtmlFile(const QString& path, bool* damaged = nullptr);
// The bytes a template file holds: lines ended by CR LF, in the charset the text declares (UTF-8, GBK or
// another Qt can write), GBK when it declares none; a character the charset has no code for as &#N;.
// A declared charset that cannot be written is declared as gbk. Whatever is written reads back as
// written: bytes the reader would take for another encoding (GBK "Room 301, 3楼" is valid UTF-8
// "Room 301, 3¥") are written as UTF-8 behind a byte order mark instead.
QByteArray HtmlFileBytes(const QString& text);
// Writes the text as HtmlFileBytes, replacing the file whole; AppError when it cannot be written.
void WriteHtmlFile(const QString& path, const QString& text);

// A copy of the text fit for showing in the desktop's browser: its encoding declared, and scripts
// and plug-ins refused, so a description shown there never runs code.
QString PreviewHtml(const QString& text);

} // namespace html
