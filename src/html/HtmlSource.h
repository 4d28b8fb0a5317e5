#pragma once
// The source text of a description as the truth behind the design view. The design view (a rich-text
// widget) cannot hold every tag a description brings along, so it only shows the source; its edits are
// applied back to the source text as small changes: typed and deleted text inside the source's text
// runs, formatting as tags wrapped around the runs, inserted objects as their tags. Everything the
// operator did not touch stays as it was written.
//
// A tolerant tokenizer (tags, text, comments, entities; no full document tree) and a map from each
// character of the design view's document to the source characters it shows.

#include <QList>
#include <QString>

namespace html {

// The most the design view is given: its own reader takes time that grows with the square of the
// nesting, and of the pictures in one paragraph, so a description deeper, longer or with more pictures
// is edited in the source page only. Real descriptions stay far below all three.
constexpr qsizetype DesignMaxLength = 512 * 1024; // characters
constexpr int DesignMaxDepth = 256;               // elements open at once, as the view's reader may see them
constexpr int DesignMaxPictures = 1000;
// The view lays out a table inside a table twice for every level, and holds every position of a
// table's grid (its rows by its widest row, spans counted): tables deeper or grids bigger than these
// are not given to it. A span or a picture's stated size beyond its bound is given as the bound, which
// is what a browser draws of it anyway (a span beyond 1000) or a picture never needs.
constexpr int DesignMaxTableDepth = 12;       // tables open at once
constexpr qsizetype DesignMaxCells = 20000;   // grid positions of all tables together
constexpr int DesignMaxSpan = 1000;           // colspan and rowspan of one cell
constexpr int DesignMaxPictureSide = 4096;    // pixels a picture is drawn wide or high

struct HtmlToken {
    enum Kind { Text, OpenTag, CloseTag, Comment, Other };
    Kind kind = Text;
    qsizetype start = 0, end = 0;
    QString name;        // tag name in small letters
    bool hidden = false; // text no browser shows (head, title, style, script)
    int match = -1;      // the open tag's close tag and back; -1 when the element ends without one
    int parent = -1;     // the innermost element open at this token
    bool stray = false;  // a close tag that closes nothing
};

// Where one character of the design view's document comes from.
struct SourceSpan {
    enum Kind { None, Char, Space, Object, Break };
    Kind kind = None;
    qsizetype start = -1, end = -1;
};

// One change of the source text: [start, end) replaced by text.
struct SourceEdit {
    qsizetype start, end;
    QString text;
};

class HtmlSource {
public:
    explicit HtmlSource(QString text);

    const QString& text() const { return m_text; }
    const QList<HtmlToken>& tokens() const { return m_tokens; }
    // The most elements the design view's reader may hold open at once, and whether the text is within
    // the design view's bounds.
    int designDepth() const { return m_depth; }
    bool fitsDesign() const;

    // The text the design view loads: the source, with each "</P>" that ends no paragraph read as the
    // line break a browser shows for it, a picture that looks like a placeholder without being one
    // (another spelling of the tag) marked so that the view shows it as the plain picture it is, and
    // spans and pictures' sizes beyond their bounds given as the bounds. Only the tags change: the
    // characters shown are the source's.
    QString designHtml() const;
    // The text a reader sees, without a tag: entities read, blanks run together, a line break for each
    // <BR> and each block's start and end. Nothing is loaded or laid out for it.
    QString plainText() const;

    // For each character of the design document (QTextDocument::characterAt order), its source.
    QList<SourceSpan> mapDocument(const QString& documentChars) const;

    // Where text typed between the design characters left and right (indices into the map, -1 at
    // the document's ends) goes in the source.
    qsizetype insertionPoint(const QString& documentChars, const QList<SourceSpan>& map, qsizetype left,
                             qsizetype right) const;

    // The innermost element (its open tag's token index) that holds the source position and whose name
    // is among names; -1 when none does.
    int enclosingElement(qsizetype position, const QStringList& names) const;
    // The source range inside an element and around it (its tags included).
    std::pair<qsizetype, qsizetype> innerRange(int open) const;
    std::pair<qsizetype, qsizetype> outerRange(int open) const;
    // True when every element opened in [start, end) is closed there and nothing closed there was
    // opened before it: wrapping the range in a tag keeps the tags well nested.
    bool balanced(qsizetype start, qsizetype end) const;

    // Tags and attributes of one tag's text.
    static QString attribute(QStringView tag, const QString& name);
    static QString withAttribute(const QString& tag, const QString& name, const QString& value);

private:
    void tokenize();
    void buildTree();
    int tokenAt(qsizetype position) const;

    QString m_text;
    QList<HtmlToken> m_tokens;
    QList<qsizetype> m_implicitEnd; // per open tag: where an element without a close tag ends
    int m_depth = 0;
    int m_pictures = 0;
    int m_tableDepth = 0;
    qsizetype m_cells = 0;
};

// The text with the edits applied (edits do not overlap; at one position a removal comes before an
// insertion).
QString ApplySourceEdits(const QString& text, QList<SourceEdit> edits);

// The source edits that carry the design view's changes over: base is the document as it was loaded
// (with map), current the document now, origin for each current character its index in base or -1 for
// a character typed since.
QList<SourceEdit> EditsFromDesign(const HtmlSource& source, const QString& base, const QList<SourceSpan>& map,
                                  const QString& current, const QList<qsizetype>& origin);

// The runs of source that the design characters [from, to) show, each a contiguous stretch of text and
// pictures inside one element: wrapping one in a tag keeps the markup well nested.
QList<std::pair<qsizetype, qsizetype>> SourceRuns(const QList<SourceSpan>& map, qsizetype from, qsizetype to);

// Typed text as HTML: escaped, line breaks as <BR>, a second blank as &nbsp;; previous is the source
// character before the insertion point.
QString TypedTextAsHtml(const QString& typed, QChar previous, QStringList* objects = nullptr);

} // namespace html
