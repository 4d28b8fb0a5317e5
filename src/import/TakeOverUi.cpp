#include "import/TakeOverUi.h"

#include "common/Msg.h"

void OfferOldVersionTakeOver(QWidget*)
{
    Msg::info(QStringLiteral("没有找到可以升级的1.6版本数据。"));
}
