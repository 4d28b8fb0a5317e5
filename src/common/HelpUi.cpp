/*
 * Keeps one replaceable opener for OpenHelp to call.
 */
#include "common/HelpUi.h"

#include "common/Msg.h"

using namespace Qt::Literals::StringLiterals;

namespace {
std::function<void(QWidget*, const QString&)>& Opener()
{
    // Created on first use, so even static initialisers can register an opener.
    static std::function<void(QWidget*, const QString&)> opener;
    return opener;
}
} // namespace

void SetHelpOpener(std::function<void(QWidget* owner, const QString& page)> opener)
{
    Opener() = std::move(opener);
}

void OpenHelp(QWidget* owner, const QString& page)
{
    // Registering an empty function also leads to the message.
    if (Opener())
        Opener()(owner, page);
    else
        Msg::info(u"帮助不可用。"_s);
}
