#pragma once
// The editing surface both description windows carry: a design view (text edited as it will look,
// with the formatting toolbar), a source view holding the same HTML as text, and a tutorial page. The
// surface is bound to one file, which the window names: the source view's replacements are written
// to it, and the design view is loaded from the same text.

#include <QStringList>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace Ui {
class HtmlEditorWidget;
}
class QPlainTextEdit;
class QTabWidget;
class QVBoxLayout;

struct HtmlSurfaceNames {
    // Object names and captions of the three pages, left to right: design, source, tutorial.
    QString designPage, designCaption, sourcePage, sourceCaption, tutorialPage, tutorialCaption;
    // The toolbar's picture buttons after the two font boxes, left to right (twenty names), and the
    // command each runs.
    QStringList buttons;
    QStringList commands;
};

// The design view. It shows each placeholder as a labelled picture, drawn as it is asked for, so that a
// template reads as it will be filled without picture files beside it.
class HtmlDesignView : public QTextEdit {
public:
    using QTextEdit::QTextEdit;

    QVariant loadResource(int type, const QUrl& name) override;
};

class HtmlEditorWidget : public QWidget {
    Q_OBJECT

public:
    // The pages and buttons keep the names the form gives them until setNames gives the window's.
    explicit HtmlEditorWidget(QWidget* parent = nullptr);
    explicit HtmlEditorWidget(const HtmlSurfaceNames& names, QWidget* parent = nullptr);
    ~HtmlEditorWidget() override;

    // The window's object names and captions of the pages, and its names and commands of the toolbar's
    // picture buttons.
    void setNames(const HtmlSurfaceNames& names);

    // The bound file, asked for each time it is needed; an empty path: there is none, and nothing is
    // written.
    void setBoundFile(std::function<QString()> boundFile) { m_boundFile = std::move(boundFile); }
    // Where a window puts its controls above the toolbar, and its own buttons after the toolbar's.
    QVBoxLayout* designTop() const;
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

    QTextEdit* design() const;
    QPlainTextEdit* source() const;
    QTabWidget* pages() const;

Q_SIGNALS:
    // The operator changed the design or the source text.
    void edited();

private:
    void loadDesign(const QString& html, const QString& folder);
    void pageShown(int index);
    void applyFontName();
    void applyFontSize();

    Ui::HtmlEditorWidget* ui;
    std::function<QString()> m_boundFile;
    QTimer m_sourcePause;
    QString m_designFolder;
    bool m_loading = false;
    bool m_settingSource = false;
};
