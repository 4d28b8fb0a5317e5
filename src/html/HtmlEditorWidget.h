#pragma once
// The editing surface both description windows carry: a design view (text edited as it will look,
// with the formatting toolbar), a source view holding the same HTML as text, and a tutorial page. The
// surface is bound to one file, which the window names: the source view's replacements are written
// to it, and the design view is loaded from the same text.

#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

class QComboBox;
class QHBoxLayout;
class QPlainTextEdit;
class QTabWidget;
class QTextBrowser;
class QTextEdit;
class QToolButton;
class QVBoxLayout;

struct HtmlSurfaceNames {
    // Object names and captions of the three pages, left to right: design, source, tutorial.
    QString designPage, designCaption, sourcePage, sourceCaption, tutorialPage, tutorialCaption;
    // The toolbar's picture buttons after the two font boxes, left to right (twenty names), and the
    // command each runs.
    QStringList buttons;
    QStringList commands;
};

class HtmlEditorWidget : public QWidget {
    Q_OBJECT

public:
    explicit HtmlEditorWidget(const HtmlSurfaceNames& names, QWidget* parent = nullptr);

    // The bound file, asked for each time it is needed; an empty path: there is none, and nothing is
    // written.
    void setBoundFile(std::function<QString()> boundFile) { m_boundFile = std::move(boundFile); }
    // Where a window puts its controls above the toolbar, and its own buttons after the toolbar's.
    QVBoxLayout* designTop() const { return m_designTop; }
    void addToolbarWidget(QWidget* widget);

    // Loads a file into the design view; "about:blank" or an empty path gives an empty document.
    void openInDesignMode(const QString& path);
    // The source text becomes the design body's inner HTML (which writes the bound file).
    void sourceFromDesign();
    // Replaces the source text as the program does: the bound file is written and the design view
    // loaded from it.
    void setSourceText(const QString& text);
    // Source text typed and not yet shown in the design view goes there now.
    void flushSource();
    // The design body's inner HTML in our dialect.
    QString bodyHtml() const;

    // Runs an editing command on the design view's selection. With showUi the commands that need a
    // value (picture, link, colours) ask for it when none is given.
    void runEditCommand(const QString& command, const QString& value = {}, bool showUi = true);

    QTextEdit* design() const { return m_design; }
    QPlainTextEdit* source() const { return m_source; }
    QTabWidget* pages() const { return m_pages; }

Q_SIGNALS:
    // The operator changed the design or the source text.
    void edited();

private:
    void loadDesign(const QString& html, const QString& folder);
    void pageShown(int index);
    void applyFontName();
    void applyFontSize();

    std::function<QString()> m_boundFile;
    QTabWidget* m_pages;
    QVBoxLayout* m_designTop;
    QHBoxLayout* m_toolbar;
    QComboBox* m_fontName;
    QComboBox* m_fontSize;
    QTextEdit* m_design;
    QPlainTextEdit* m_source;
    QTextBrowser* m_tutorial;
    QTimer m_sourcePause;
    QString m_designFolder;
    bool m_loading = false;
    bool m_settingSource = false;
};
