#include "html/HtmlDescriptionUi.h"

#include "common/PlaceholderWidget.h"

#include <QString>

using namespace Qt::Literals::StringLiterals;

bool EditHtmlDescription(QWidget* owner, const QString&)
{
    ShowPlaceholderDialog(u"TForm_EditHTML"_s, u"HTML描述编辑"_s, owner);
    return false;
}
