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
        // As the view's own first document: no layout until the view is shown and sized (setting a
        // document lays it out at once for the view's width, which for a long text costs seconds).
        if (!view->isVisible())
            document->setPageSize(QSizeF(0, 0));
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
