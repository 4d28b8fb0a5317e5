#pragma once
// The document of every widget that shows HTML from outside (a description, a page from the web): what
// it loads and what it is given are bounded.
//
// Qt's document loads a picture or a style sheet a text names by reading any local file of that name
// whole: a device (/dev/zero) until memory runs out, a pipe for ever, a file of hundreds of MB at once.
// This one reads only a regular file, after its links are resolved, inside the folders a description
// may use, up to a picture's size, and decodes a picture only when its pixels stay within bounds; what
// is refused shows as a missing picture. The text itself goes through SetBoundedHtml, which gives the
// widget only what its layout can take.

#include <QStringList>
#include <QTextDocument>
#include <QUrl>
#include <functional>
#include <optional>

class QTextEdit;

namespace html {

// The most a picture file (or a picture written into the text) may hold, the pixels a picture may
// have, and the pixels all pictures of one text may have together.
constexpr qint64 PictureMaxBytes = 16 * 1024 * 1024;
constexpr qint64 PictureMaxPixels = 16 * 1024 * 1024;
constexpr qint64 PicturesMaxPixels = 64 * 1024 * 1024;

class BoundedDocument : public QTextDocument {
public:
    explicit BoundedDocument(QObject* parent = nullptr);

    // The folders whose files a text may name (the template folder, the folder of the file shown);
    // none: no local file at all.
    void setFolders(const QStringList& folders);
    const QStringList& folders() const { return m_folders; }
    // Draws the pictures of names it knows (the design view's placeholders); a null answer: the name
    // is loaded as a file.
    void setPictureHook(std::function<QVariant(const QUrl&)> hook) { m_hook = std::move(hook); }

    // Starts a new text: the pictures loaded so far no longer count against the text's budget.
    void startText() { m_pixels = 0; }

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    // The bytes of what the name stands for: a file inside the folders, a picture written into the
    // text, one of the program's own; nothing when it is none of those or beyond the bounds.
    std::optional<QByteArray> load(const QUrl& name) const;
    // The path of a local file the name stands for, inside the folders; empty when there is none.
    QString allowedPath(const QUrl& name) const;
    QVariant picture(const QByteArray& bytes);

    QStringList m_folders; // canonical, each ending with '/'
    std::function<QVariant(const QUrl&)> m_hook;
    qint64 m_pixels = 0;
};

// The regular file at path (no link followed, no pipe or device waited on), whole when it holds at most
// limit bytes; nothing otherwise.
std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 limit);

// Gives the widget a bounded document reading inside the folders (once; later calls change the
// folders) and answers it.
BoundedDocument* UseBoundedDocument(QTextEdit* view, const QStringList& folders);

// Shows the HTML in the widget when it is within the bounds of HtmlSource (length, nesting, tables,
// pictures) with spans and picture sizes bounded, relative names resolved against base; otherwise the
// widget shows the refusal as plain text. True when the HTML is shown.
bool SetBoundedHtml(QTextEdit* view, const QString& text, const QUrl& base, const QString& refusal);

} // namespace html
