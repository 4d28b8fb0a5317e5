#include "html/BoundedDocument.h"
#include "html/HtmlSource.h"

#include <QTextEdit>

namespace html {

BoundedDocument* UseBoundedDocument(QTextEdit* view, const QStringList& folders)
{
    auto* document = dynamic_cast<BoundedDocument*>(view->document());
    if (!document) {
        document = new BoundedDocument(view);
        view->setDocument(document);
    }
    document->setFolders(folders);
    return document;
}

bool SetBoundedHtml(QTextEdit* view, const QString& text, const QUrl& base, const QString& refusal)
{
    auto* document = dynamic_cast<BoundedDocument*>(view->document());
    if (!document)
        document = UseBoundedDocument(view, {});
    // A text too long is not even read: the memory its tags take grows with it.
    const HtmlSource source(text.size() > DesignMaxLength ? QString() : text);
    if (text.size() > DesignMaxLength || !source.fitsDesign()) {
        view->setPlainText(refusal);
        return false;
    }
    document->startText();
    document->setBaseUrl(base);
    view->setHtml(source.designHtml());
    return true;
}

} // namespace html
