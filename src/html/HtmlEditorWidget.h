#pragma once
// The editing surface both description windows carry: a design view (text edited as it will look,
// with the formatting toolbar), a source view holding the same HTML as text, and a tutorial page. The
// surface is bound to one file, which the window names.
//
// The source text is the truth: the design view shows it, and its edits are applied to the source as
// changes of the parts edited (see HtmlSource), so markup the view cannot show is kept. The file is
// written only when the text differs from what the file is known to hold.

#include "html/HtmlSource.h"

#include <QStringList>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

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
// template reads as it will be filled without picture files beside it. Only a placeholder's own path
// counts: a picture marked "#plain" (another spelling of the tag) is loaded as the picture it is. Other
// pictures are loaded by its bounded document, from the template folder and the folder of the file.
class HtmlDesignView : public QTextEdit {
public:
    explicit HtmlDesignView(QWidget* parent = nullptr);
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
    // The design view's edits go into the source text, the source view shows it, and the bound file is
    // written when its text is not the file's any more.
    void sourceFromDesign();
    // Replaces the source text as the program does: the bound file is written and the design view
    // loaded from it.
    void setSourceText(const QString& text);
    // Source text typed and not yet shown in the design view goes there now.
    void flushSource();
    // The source text with the design view's edits applied.
    QString sourceText();
    // The source view's text as it stands, every character kept (its plain text would give a
    // no-break space as a blank).
    QString sourceViewText() const;

    // Runs an editing command on the design view's selection. With showUi the commands that need a
    // value (picture, link, colours) ask for it when none is given.
    void runEditCommand(const QString& command, const QString& value = {}, bool showUi = true);

    // Shows without editing: both views read-only, the toolbar's commands and font boxes disabled.
    void setReadOnly(bool readOnly);

    QTextEdit* design() const;
    QPlainTextEdit* source() const;
    QTabWidget* pages() const;

Q_SIGNALS:
    // The operator changed the design or the source text.
    void edited();

private:
    void loadDesign();
    void reloadDesign();
    // A description beyond the design view's bounds is shown in the source page only, with a message
    // when it comes to that.
    void showSourceOnly(bool sourceOnly);
    void designChanged(int position, int removed, int added);
    bool syncDesign();
    void writeBoundFile();
    void changeSource(const QString& text);
    void pageShown(int index);
    void applyFontName();
    void applyFontSize();

    // Source changes for the design view's selection, each applied as one edit of the source.
    void wrapSelection(const QString& open, const QString& close);
    void toggleInline(const QStringList& tags, const QString& tag, const QString& offStyle, bool on);
    void insertAtCaret(const QString& html);
    void unlink();
    void align(const QString& value);
    void makeList(bool ordered);
    // Runs a command the source cannot take as a change of its own, after the operator agreed that
    // the text is written anew from the design view.
    void rewriteWhole(const std::function<void()>& command);
    void runDesignCommand(const QString& command);
    std::pair<qsizetype, qsizetype> selectionOrWord() const;
    void sourceUndo(bool redo);

    Ui::HtmlEditorWidget* ui;
    std::function<QString()> m_boundFile;
    QTimer m_sourcePause;
    QString m_designFolder;
    bool m_loading = false;
    bool m_settingSource = false;

    QString m_source;
    // The bound file as last read or written, and whether it was read with bytes that are no character.
    QString m_filePath, m_fileText;
    bool m_fileDamaged = false;
    // The design document as loaded (its characters and their source), and now: each character's
    // index in the loaded document, -1 for one typed since.
    std::unique_ptr<html::HtmlSource> m_parsed;
    QString m_base;
    QList<html::SourceSpan> m_map;
    QString m_current;
    QList<qsizetype> m_origin;
    bool m_designEdited = false;
    bool m_sourceOnly = false;
    QStringList m_undo, m_redo;
};
