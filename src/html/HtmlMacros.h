#pragma once
// Filling a description template with one goods item's data and the shop's terms, and storing an
// item's finished description. The placeholders are pictures in the template (see HtmlMacroTag).

#include <QString>

class Db;
struct Session;

namespace html {

// The placeholder pictures' paths, as the template editor's buttons insert them.
inline const QString MacroName = QStringLiteral("MACRO/_Name.gif");
inline const QString MacroSpec = QStringLiteral("MACRO/_spec.gif");
inline const QString MacroDesc = QStringLiteral("MACRO/_desc.gif");
inline const QString MacroPicture = QStringLiteral("MACRO/_pic.gif");
inline const QString MacroNotes = QStringLiteral("MACRO/_notes.gif");
inline const QString MacroPayment = QStringLiteral("MACRO/_RcvMoney.gif");

// The tag a stored template holds for a placeholder: <IMG src="path">, exactly.
QString HtmlMacroTag(const QString& path);

// Every occurrence of search (case-sensitive) replaced by value, in one pass from left to right: the
// search goes on after the inserted value, so a value holding the search text is not expanded again.
QString ReplaceAll(const QString& text, const QString& search, const QString& value);
// Each CR LF becomes "</P>": stored lines become paragraph ends.
QString LineBreaksToParagraphs(const QString& text);

// The template with its placeholders replaced by the goods item's name, 规格 (size or model), description
// and picture address and the shop's payment methods and terms (基本信息, first row). The values are
// plain text and go in HTML-escaped (markup in them shows as text); the picture address is inserted only
// when it is an http or https address. An empty template is returned unchanged without reading anything; a missing
// goods row or shop row gives empty values.
QString ExpandHtmlMacros(Db& db, const QString& goodsCode, const QString& text);

// The item's stored description; empty when there is none or no such item.
QString GoodsHtml(Db& db, const QString& goodsCode);
// Stores the description with the item, each line ended by CR LF; false (and nothing written) when the
// item does not exist. Needs the right to change the catalogue.
bool SaveGoodsHtml(Db& db, const Session& session, const QString& goodsCode, const QString& text);
// Each line of the text followed by CR LF, as descriptions and template files are stored.
QString WithLineEnds(const QString& text);

} // namespace html
