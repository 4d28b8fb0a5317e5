#pragma once
// The per-item HTML description editor, opened by "编辑" on the catalogue's HTML描述 tab. It returns true
// when the item's description was saved, so the tab can show the new text.

class QString;
class QWidget;

bool EditHtmlDescription(QWidget* owner, const QString& goodsCode);
