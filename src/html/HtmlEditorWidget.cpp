/*
 * Edits one HTML text through a design view and a source view, with m_source as the text both are
 * brought back to. loadDesign parses it, shows it and records where each shown character comes
 * from in the source. Typing in the design view is only tracked by designChanged; syncDesign later
 * turns it into edits of the source. Toolbar commands that change markup sync first, edit the
 * source text and reload the view, since their places are valid only for the text last loaded.
 * Showing the source page syncs too and writes the bound file if it is out of date.
 */
#include "html/HtmlEditorWidget.h"
#include "ui_HtmlEditorWidget.h"

#include "common/DialogWidget.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/ShellWidget.h"
#include "html/BoundedDocument.h"
#include "html/HtmlMacros.h"
#include "html/HtmlTemplates.h"
#include "html/HtmlText.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>
#include <QVBoxLayout>
#include <numeric>

using namespace Qt::Literals::StringLiterals;

namespace {

// The property of a toolbar button that holds the command it runs.
constexpr char CommandProperty[] = "command";

// The toolbar's picture buttons, left to right: those that run a command.
QList<QToolButton*> CommandButtons(const QLayout* toolbar)
{
    QList<QToolButton*> buttons;
    for (int i = 0; i < toolbar->count(); ++i) {
        // widget() is null for a spacer in the layout, and qobject_cast passes the null on. Tool
        // buttons without the property, such as ones put in by addToolbarWidget, are left out by
        // the next test.
        auto* button = qobject_cast<QToolButton*>(toolbar->itemAt(i)->widget());
        if (button && button->property(CommandProperty).isValid())
            buttons << button;
    }
    return buttons;
}

QImage MacroPicture(const QString& label)
{
    QFont font;
    font.setPointSize(9);
    const QFontMetrics metrics(font);
    const QString text = u'[' + label + u']';
    // The picture is sized from the label's own metrics, 8 pixels wider and 6 higher than the
    // text, so the centred text keeps clear of the frame whatever font is found.
    QImage image(metrics.horizontalAdvance(text) + 8, metrics.height() + 6, QImage::Format_ARGB32);
    image.fill(QColor(0xFF, 0xF4, 0xC0));
    QPainter p(&image);
    p.setFont(font);
    p.setPen(QColor(0x99, 0x66, 0x00));
    // A one-pixel outline is drawn one pixel beyond a rectangle's width and height; without the
    // adjustment its right and bottom edges would fall outside the picture.
    p.drawRect(image.rect().adjusted(0, 0, -1, -1));
    p.setPen(Qt::blue);
    p.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

// The source view's text as it stands: its plain text would give every no-break space as a blank.
QString MemoText(const QPlainTextEdit* memo)
{
    QString text;
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next()) {
        // The break goes before every block but the first, so lines "a" and "b" give "a\nb" with
        // none at the end. The result is compared with m_source, where an added break would count
        // as a change.
        if (b != memo->document()->begin())
            text += u'\n';
        text += b.text();
    }
    return text;
}

} // namespace

HtmlDesignView::HtmlDesignView(QWidget* parent) : QTextEdit(parent)
{
    // The document is put in place once, here. Later calls of UseBoundedDocument find it and
    // change only its folders, so the hook set below stays. The hook may hold the bare pointer
    // because the document owns the hook.
    html::BoundedDocument* doc = html::UseBoundedDocument(this, {});
    doc->setPictureHook([doc](const QUrl& name) -> QVariant {
        // A null answer sends the name on to be loaded as a file, so a name ending in "#plain"
        // gets no label even when it is a placeholder's.
        if (name.fragment() == u"plain"_s)
            return {};
        static const QList<std::pair<QString, QString>> labels{
            {html::MacroName, u"商品名称"_s}, {html::MacroSpec, u"商品规格"_s},
            {html::MacroDesc, u"商品说明"_s}, {html::MacroPicture, u"图片地址"_s},
            {html::MacroNotes, u"交易须知"_s}, {html::MacroPayment, u"汇款方式"_s}};
        // The path as the tag has it, or resolved against the template's folder.
        const QUrl base = doc->baseUrl();
        // The base is asked for at each call because loadDesign changes it with the folder. With a
        // base set, a picture's name can arrive already resolved, so both forms are compared;
        // without one only the bare name can match.
        const QString path = name.toString();
        for (const auto& [macro, label] : labels)
            if (path == macro || (base.isValid() && name == base.resolved(QUrl(macro))))
                return MacroPicture(label);
        return {};
    });
}

HtmlEditorWidget::HtmlEditorWidget(QWidget* parent) : QWidget(parent), ui(new Ui::HtmlEditorWidget)
{
    ui->setupUi(this);
    ui->ComboBox1->addItems(QFontDatabase::families());
    ui->ComboBox1->setCurrentText(u"宋体"_s);
    // A typed name or size counts when the typing is done, not at every letter.
    connect(ui->ComboBox1, &QComboBox::activated, this, [this] { guarded([this] { applyFontName(); }); });
    connect(ui->ComboBox1->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { guarded([this] { applyFontName(); }); });
    connect(ui->suiComboBox3, &QComboBox::activated, this, [this] { guarded([this] { applyFontSize(); }); });
    connect(ui->suiComboBox3->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { guarded([this] { applyFontSize(); }); });

    for (QToolButton* button : CommandButtons(ui->toolbar)) {
        // The command is read from the property at the click, not here, so setNames can give the
        // buttons other commands after they are connected.
        connect(button, &QToolButton::clicked, this, [this, button] {
            guarded([this, button] { runEditCommand(button->property(CommandProperty).toString()); });
        });
    }

    // Our own pages open in place; anything else goes to the one link opener, which takes only web
    // and mail addresses.
    connect(ui->CppWebBrowser2, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        guarded([this, url] {
            // A relative link has no scheme of its own. Seen from qrc:/help/html-editor.html,
            // "b.html" resolves to qrc:/help/b.html and opens in place; a link with a scheme of
            // its own keeps it and goes to OpenInShell.
            const QUrl target = ui->CppWebBrowser2->source().resolved(url);
            if (target.scheme() == u"qrc"_s)
                ui->CppWebBrowser2->setSource(target);
            else
                OpenInShell(url);
        });
    });

    connect(ui->PageControl1, &QTabWidget::currentChanged, this,
            [this](int index) { guarded([this, index] { pageShown(index); }); });

    // Every key starts the 600 ms anew, so the design view is rebuilt once after a stretch of
    // typing. While the timer runs, m_source is newer than the design view; flushSource relies on
    // that.
    m_sourcePause.setSingleShot(true);
    m_sourcePause.setInterval(600);
    // The pause has run out: the design view takes the source as it stands.
    connect(&m_sourcePause, &QTimer::timeout, this, [this] { guarded([this] { loadDesign(); }); });
    // m_settingSource marks text the program puts into the view. Without it such text would count
    // as typing, add an Undo step and empty the Redo list.
    connect(ui->Memo1, &QPlainTextEdit::textChanged, this, [this] {
        if (m_settingSource)
            return;
        // The first key of a stretch of typing is one step of Undo, as a design edit is.
        if (!m_sourcePause.isActive()) {
            // m_source still holds the text from before the key. Three keys 200 ms apart share
            // this one step; a key typed 700 ms after them finds the timer run out and adds
            // another.
            m_undo << m_source;
            m_redo.clear();
        }
        m_source = MemoText(ui->Memo1);
        Q_EMIT edited();
        m_sourcePause.start();
    });
    // Pasted or dropped text comes in as text: formatting from elsewhere has no place in the source.
    ui->CppWebBrowser1->setAcceptRichText(false);
    // Both signals belong to the document the view has now, so they go on working only while
    // loadDesign keeps that document. This one brings the positions of a change, the next one only
    // tells that something changed.
    connect(ui->CppWebBrowser1->document(), &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) { designChanged(position, removed, added); });
    connect(ui->CppWebBrowser1->document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_loading)
            Q_EMIT edited();
    });
    // Loads the still empty source so that m_parsed exists before any command or page change uses
    // it.
    loadDesign();
}

HtmlEditorWidget::HtmlEditorWidget(const HtmlSurfaceNames& names, QWidget* parent) : HtmlEditorWidget(parent)
{
    setNames(names);
}

HtmlEditorWidget::~HtmlEditorWidget() { delete ui; }

// Pages are matched by their fixed order: design, source, tutorial. Buttons are matched by their
// place among those that already hold a command, so the form must give each one some command
// first.
void HtmlEditorWidget::setNames(const HtmlSurfaceNames& names)
{
    const std::pair<QString, QString> pages[] = {{names.designPage, names.designCaption},
                                                 {names.sourcePage, names.sourceCaption},
                                                 {names.tutorialPage, names.tutorialCaption}};
    for (int i = 0; i < 3; ++i) {
        ui->PageControl1->widget(i)->setObjectName(pages[i].first);
        ui->PageControl1->setTabText(i, pages[i].second);
    }
    const QList<QToolButton*> buttons = CommandButtons(ui->toolbar);
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        // A list shorter than the toolbar leaves the remaining buttons with the names and commands
        // they had.
        if (i < names.buttons.size())
            buttons[i]->setObjectName(names.buttons[i]);
        if (i < names.commands.size())
            buttons[i]->setProperty(CommandProperty, names.commands[i]);
    }
}

QVBoxLayout* HtmlEditorWidget::designTop() const
{
    return ui->designTop;
}

void HtmlEditorWidget::addToolbarWidget(QWidget* widget)
{
    // The new widget goes in before the toolbar's last item, which therefore stays last; several
    // added widgets stand in the order of the calls.
    ui->toolbar->insertWidget(ui->toolbar->count() - 1, widget);
}

void HtmlEditorWidget::setReadOnly(bool readOnly)
{
    // Read-only views stop typing only. Commands change m_source through changeSource, which does
    // not ask the views, so the controls that run them are disabled as well.
    ui->CppWebBrowser1->setReadOnly(readOnly);
    ui->Memo1->setReadOnly(readOnly);
    ui->ComboBox1->setEnabled(!readOnly);
    ui->suiComboBox3->setEnabled(!readOnly);
    for (QToolButton* button : CommandButtons(ui->toolbar)) {
        // Copying still works on what is shown.
        if (button->property(CommandProperty).toString().compare(u"copy"_s, Qt::CaseInsensitive) != 0)
            button->setEnabled(!readOnly);
    }
}

QTextEdit* HtmlEditorWidget::design() const
{
    return ui->CppWebBrowser1;
}

QPlainTextEdit* HtmlEditorWidget::source() const
{
    return ui->Memo1;
}

QTabWidget* HtmlEditorWidget::pages() const
{
    return ui->PageControl1;
}

namespace {

// The document's characters by position, so that an index into the result is a cursor position.
// characterCount includes the separator that ends the last paragraph: an empty document gives one
// character, "ab" gives three.
QString DocumentChars(const QTextDocument* doc)
{
    QString chars;
    const int count = doc->characterCount();
    chars.reserve(count);
    for (int i = 0; i < count; ++i)
        chars += doc->characterAt(i);
    return chars;
}

} // namespace

// Rebuilds the design view from m_source and starts its tracking afresh. Design edits not yet
// taken over by syncDesign are dropped, and the source view is not touched. m_loading keeps the
// signals of the rebuilding from being taken for the operator's edits.
void HtmlEditorWidget::loadDesign()
{
    m_loading = true;
    // Pictures come from the template folder and the folder of the file shown, nowhere else.
    html::BoundedDocument* doc = html::UseBoundedDocument(ui->CppWebBrowser1, {html::TemplateFolder(), m_designFolder});
    doc->startText();
    // The closing slash makes the last folder part of the base: "x.png" against /t/a/ is
    // /t/a/x.png, but against /t/a it would be /t/x.png.
    doc->setBaseUrl(m_designFolder.isEmpty() ? QUrl() : QUrl::fromLocalFile(m_designFolder + u'/'));
    // A text too long for the view is not even read: the memory its tags take grows with it.
    const bool tooLong = m_source.size() > html::DesignMaxLength;
    // m_parsed is replaced even when the text is refused, so it is never left describing an
    // earlier text.
    m_parsed = std::make_unique<html::HtmlSource>(tooLong ? QString() : m_source);
    if (tooLong || !m_parsed->fitsDesign()) {
        // The view's reader would keep the window waiting: the description is edited as source.
        ui->CppWebBrowser1->clear();
        m_base.clear();
        m_map.clear();
        m_current.clear();
        m_origin.clear();
        m_designEdited = false;
        m_loading = false;
        // Comes last, when the state is cleared and m_loading is off again: it may change the
        // page, which runs pageShown and through it sourceFromDesign, and that finds no design
        // edit to take over.
        showSourceOnly(true);
        return;
    }
    showSourceOnly(false);
    ui->CppWebBrowser1->setHtml(m_parsed->designHtml());
    // m_base is the view's text as loaded, and m_map gives for each of its characters the span in
    // the source it comes from. Both stay unchanged until the next load, while m_current follows
    // the typing.
    m_base = DocumentChars(doc);
    m_map = m_parsed->mapDocument(m_base);
    m_current = m_base;
    m_origin.resize(m_base.size());
    // Each character starts as its own origin: 0, 1, 2 for a base of three. designChanged keeps
    // this list as long as m_current and puts -1 for characters that were not loaded.
    std::iota(m_origin.begin(), m_origin.end(), qsizetype(0));
    m_designEdited = false;
    m_loading = false;
}

void HtmlEditorWidget::showSourceOnly(bool sourceOnly)
{
    // Only a change of state goes further, so reloading a text that is still too large does not
    // show the message again.
    if (sourceOnly == m_sourceOnly)
        return;
    m_sourceOnly = sourceOnly;
    ui->PageControl1->setTabEnabled(0, !sourceOnly);
    if (!sourceOnly)
        return;
    ui->PageControl1->setCurrentIndex(1);
    Msg::info(u"描述太大或嵌套太深，只能在源代码页中编辑。"_s);
}

// Loads the design view again and puts selection and scroll position back by number. The source
// may have changed in between, so the old positions are only a near guess and are clamped to the
// new text.
void HtmlEditorWidget::reloadDesign()
{
    QTextEdit* d = ui->CppWebBrowser1;
    const int anchor = d->textCursor().anchor(), position = d->textCursor().position();
    const int scroll = d->verticalScrollBar()->value();
    loadDesign();
    QTextCursor c(d->document());
    // The separator at the end is counted but no cursor can stand behind it: "ab" has a count of 3
    // and positions 0 to 2.
    const int last = d->document()->characterCount() - 1;
    c.setPosition(std::clamp(anchor, 0, last));
    // Anchor first, then the position with the anchor kept, so a selection made backwards stays
    // backwards.
    c.setPosition(std::clamp(position, 0, last), QTextCursor::KeepAnchor);
    d->setTextCursor(c);
    d->verticalScrollBar()->setValue(scroll);
}

// Keeps m_current and m_origin in step with the view at each change. If "b" in a loaded "abc" is
// replaced by "X", the text becomes "aXc" and the origins 0, -1, 2: the outer letters still lead
// to their places in the source. The source itself waits for syncDesign.
void HtmlEditorWidget::designChanged(int position, int removed, int added)
{
    if (m_loading || m_sourceOnly)
        return;
    const QTextDocument* doc = ui->CppWebBrowser1->document();
    // The reported numbers can reach past the text held here, as the final separator may be
    // counted in; both are cut to what m_current has.
    const qsizetype pos = std::clamp<qsizetype>(position, 0, m_current.size());
    removed = int(std::min<qsizetype>(removed, m_current.size() - pos));
    QString now;
    for (int k = 0; k < added; ++k)
        now += doc->characterAt(position + k);
    // Qt may report more than changed (a format change reports its characters as replaced): what
    // is the same at either end keeps its place in the loaded document.
    const QString old = m_current.mid(pos, removed);
    qsizetype prefix = 0;
    while (prefix < old.size() && prefix < now.size() && old[prefix] == now[prefix])
        ++prefix;
    // The limits keep the two ends from sharing characters. For "aa" grown to "aaa" the prefix is
    // 2 and the suffix 0, which leaves one typed character; without them the suffix would be 2 as
    // well and the typed count -1.
    qsizetype suffix = 0;
    while (suffix < old.size() - prefix && suffix < now.size() - prefix
           && old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix])
        ++suffix;
    const qsizetype cut = old.size() - prefix - suffix, typed = now.size() - prefix - suffix;
    // A change of format alone ends here: its characters come back the same, the prefix covers
    // them all and no edit is recorded.
    if (cut == 0 && typed == 0)
        return;
    m_current.replace(pos + prefix, cut, now.mid(prefix, typed));
    m_origin.remove(pos + prefix, cut);
    // -1 marks a character with no place in the loaded document, and so none in the source.
    m_origin.insert(pos + prefix, typed, -1);
    m_designEdited = true;
    if (m_current.size() != doc->characterCount()) {
        // Out of step with the document: compare the document with the loaded one as a whole.
        m_current = DocumentChars(doc);
        // fill also gives the list the new length. Equal characters from the start and then from
        // the end get their origins back: with a base "abcd" and a text "abXd" the result is 0, 1,
        // -1, 3. The tail stops where the head ended, so none is matched twice.
        m_origin.fill(-1, m_current.size());
        qsizetype head = 0;
        while (head < m_base.size() && head < m_current.size() && m_base[head] == m_current[head]) {
            m_origin[head] = head;
            ++head;
        }
        for (qsizetype tail = 1; tail <= m_base.size() - head && tail <= m_current.size() - head
             && m_base[m_base.size() - tail] == m_current[m_current.size() - tail];
             ++tail)
            m_origin[m_current.size() - tail] = m_base.size() - tail;
    }
}

// Takes the tracked design edits into m_source and answers whether there were any, even if the
// text came out the same. m_parsed, m_base and m_map must still describe m_source here, which is
// why whoever changes the source reloads the design view. edited() is not emitted, as each design
// edit has already done so.
bool HtmlEditorWidget::syncDesign()
{
    if (!m_designEdited)
        return false;
    const QList<html::SourceEdit> edits = html::EditsFromDesign(*m_parsed, m_base, m_map, m_current, m_origin);
    const QString text = html::ApplySourceEdits(m_source, edits);
    // An edit typed and then deleted again gives the same text and so no Undo step, though the
    // view is still reloaded to clear the tracking.
    if (text != m_source) {
        m_undo << m_source;
        m_redo.clear();
        m_source = text;
    }
    // The view shows the source as it now is.
    reloadDesign();
    return true;
}

// The way for commands to change the source: one Undo step, reload, signal. The caller must have
// called syncDesign before, since the reload drops tracked edits. The source view catches up when
// its page is shown. edited() is emitted here because the reload's own signals are ignored.
void HtmlEditorWidget::changeSource(const QString& text)
{
    if (text == m_source)
        return;
    m_undo << m_source;
    m_redo.clear();
    m_source = text;
    reloadDesign();
    Q_EMIT edited();
}

// Moves one step between the two lists. With A and B in m_undo and C as the source, an undo makes
// B the source, leaves A in m_undo and puts C into m_redo.
void HtmlEditorWidget::sourceUndo(bool redo)
{
    QStringList& from = redo ? m_redo : m_undo;
    QStringList& to = redo ? m_undo : m_redo;
    if (from.isEmpty())
        return;
    // Were the pause left running, the next key would count as part of the typing before the undo
    // and get no step of its own.
    m_sourcePause.stop();
    to << m_source;
    m_source = from.takeLast();
    // Further typing in the source view goes on from the text undone to.
    if (MemoText(ui->Memo1) != m_source) {
        m_settingSource = true;
        ui->Memo1->setPlainText(m_source);
        m_settingSource = false;
    }
    reloadDesign();
    Q_EMIT edited();
}

// Starts on another text: the history is emptied and a waiting reload is cancelled. An empty path
// or about:blank gives an empty page whose pictures are looked up from the template folder.
void HtmlEditorWidget::openInDesignMode(const QString& path)
{
    const bool blank = path.isEmpty() || path == u"about:blank"_s;
    m_sourcePause.stop();
    m_fileDamaged = false;
    m_source = blank ? QString() : html::ReadHtmlFile(path, &m_fileDamaged);
    m_designFolder = blank ? html::TemplateFolder() : QFileInfo(path).absolutePath();
    m_filePath = blank ? QString() : path;
    if (blank) {
        // A bound file that is not there holds nothing: an empty page leaves it so.
        const QString bound = m_boundFile ? m_boundFile() : QString();
        if (!bound.isEmpty() && !QFileInfo::exists(bound))
            m_filePath = bound;
    }
    // m_filePath and m_fileText together say what is on disk. writeBoundFile skips the writing
    // only when both match the bound file and the source.
    m_fileText = m_source;
    m_undo.clear();
    m_redo.clear();
    loadDesign();
}

QString HtmlEditorWidget::sourceText()
{
    // flushSource comes first: after typing in the source view m_parsed and m_map describe the
    // older text, and edits worked out from them would land in the wrong places of the new one.
    flushSource();
    syncDesign();
    return m_source;
}

QString HtmlEditorWidget::sourceViewText() const
{
    // What the source view shows now, which may be behind m_source until sourceFromDesign runs.
    return MemoText(ui->Memo1);
}

// Writes m_source to the bound file if there is one and it is not known to hold this text already.
// Refusing the question about lost bytes leaves the record of the file as it was, so the next call
// asks again.
void HtmlEditorWidget::writeBoundFile()
{
    const QString bound = m_boundFile ? m_boundFile() : QString();
    if (bound.isEmpty() || (bound == m_filePath && m_source == m_fileText))
        return;
    // Bytes of the file that were no character are shown as U+FFFD: written over, they are gone.
    if (m_fileDamaged && bound == m_filePath
        && !Msg::confirmDestructive(u"文件“%1”中有不能按它的编码读出的字节，编辑器中显示为“\uFFFD”。保存后这些字节"
                                    u"将换成“\uFFFD”，不能再恢复，其余文字不变。\n继续保存吗？"_s.arg(
                                        QFileInfo(bound).fileName())))
        return;
    // Files end with a line break, as saved templates and descriptions do.
    html::WriteHtmlFile(bound, m_source.isEmpty() ? m_source : html::WithLineEnds(m_source));
    // Recorded only after the write, so a write that throws leaves the text counted as unsaved.
    m_filePath = bound;
    m_fileText = m_source;
    m_fileDamaged = false;
}

// Replaces the text on behalf of the program: both views follow, but edited() is not emitted, as
// the signals of both are held off.
void HtmlEditorWidget::setSourceText(const QString& text)
{
    m_sourcePause.stop();
    m_settingSource = true;
    ui->Memo1->setPlainText(text);
    m_settingSource = false;
    m_source = text;
    const QString bound = m_boundFile ? m_boundFile() : QString();
    if (!bound.isEmpty()) {
        // Set before loadDesign below, so that relative picture names are resolved from the bound
        // file's folder.
        m_designFolder = QFileInfo(bound).absolutePath();
        m_filePath.clear(); // a replacement by the program is written in any case
        // Cleared before the write so that writeBoundFile does not ask about bytes that the new
        // text replaces anyway.
        m_fileDamaged = false;
        writeBoundFile();
    }
    loadDesign();
}

// Brings m_source, the source view and the bound file level, in that order: each step uses what
// the one before has settled.
void HtmlEditorWidget::sourceFromDesign()
{
    flushSource();
    syncDesign();
    // Equal text is not set again, because setPlainText would throw away the source view's caret
    // and its own undo history.
    if (MemoText(ui->Memo1) != m_source) {
        m_settingSource = true;
        ui->Memo1->setPlainText(m_source);
        m_settingSource = false;
    }
    writeBoundFile();
}

void HtmlEditorWidget::flushSource()
{
    // No pause running means the design view already has the typed text. Loading it again would
    // drop design edits for nothing.
    if (!m_sourcePause.isActive())
        return;
    m_sourcePause.stop();
    loadDesign();
}

void HtmlEditorWidget::pageShown(int index)
{
    // Page 1 is the source, 2 the tutorial, 0 the design view. Opening the tutorial takes nothing
    // over: tracked design edits and a running pause wait there unharmed.
    if (index == 1)
        sourceFromDesign();
    else if (index == 2)
        ui->CppWebBrowser2->setSource(QUrl(u"qrc:/help/html-editor.html"_s));
    else
        flushSource();
}

void HtmlEditorWidget::applyFontName()
{
    // showUi is false, so an empty box changes nothing and opens no dialog.
    runEditCommand(u"FontName"_s, ui->ComboBox1->currentText(), false);
}

void HtmlEditorWidget::applyFontSize()
{
    runEditCommand(u"FontSize"_s, ui->suiComboBox3->currentText(), false);
}

// Runs a toolbar command by name, in any letter case; names not listed here change no markup. The
// order matters: commands of the view itself and Undo leave early, then the value is settled, then
// design edits are synced, and only then is the source edited.
void HtmlEditorWidget::runEditCommand(const QString& command, const QString& value, bool showUi)
{
    const QString c = command.toLower();
    QTextEdit* d = ui->CppWebBrowser1;
    if (m_sourceOnly && c != u"undo"_s && c != u"redo"_s)
        return; // the design view shows nothing to act on

    // What the view does to its own text is taken into the source as typed text is.
    if (c == u"copy"_s || c == u"cut"_s || c == u"paste"_s || c == u"delete"_s || c == u"print"_s) {
        runDesignCommand(c);
        return;
    }
    if (c == u"undo"_s || c == u"redo"_s) {
        const bool redo = c == u"redo"_s;
        // Loading a text empties the view's own history, so what it can undo are the edits since
        // the last load. Those go first; after them come the steps of the whole source.
        if (redo ? d->document()->isRedoAvailable() : d->document()->isUndoAvailable())
            redo ? d->redo() : d->undo();
        else
            sourceUndo(redo);
        return;
    }

    // The values first: nothing changes while a dialog is open.
    QString wanted = value;
    if (c == u"insertimage"_s || c == u"createlink"_s) {
        if (wanted.isEmpty() && showUi) {
            const bool picture = c == u"insertimage"_s;
            wanted = Msg::inputText(picture ? u"插入图片"_s : u"超链接"_s, picture ? u"图片地址："_s : u"链接地址："_s,
                                    u"http://"_s)
                         .value_or(QString())
                         .trimmed();
        }
        if (wanted.isEmpty() || wanted == u"http://"_s)
            return;
    } else if (c == u"backcolor"_s || c == u"forecolor"_s) {
        if (wanted.isEmpty() && showUi) {
            const auto chosen = Msg::colour(c == u"backcolor"_s ? u"背景颜色"_s : u"文字颜色"_s, 0xFF000000u);
            if (!chosen)
                return;
            wanted = html::HtmlColour(html::ColourNumber(*chosen));
        }
        if (!QColor(wanted).isValid())
            return;
        // Names and short forms end up in one form: "red" is written as "#FF0000". What QColor
        // cannot read has already been turned away above.
        wanted = QColor(wanted).name(QColor::HexRgb).toUpper();
    } else if (c == u"fontname"_s) {
        if (wanted.isEmpty())
            return;
    } else if (c == u"fontsize"_s) {
        // The size goes in as typed ("+1" and "9" are sizes a browser reads too); the browser makes of
        // it what it can.
        if (wanted.isEmpty())
            return;
    }

    // The edits below find their places through m_map and m_parsed, which know nothing of
    // characters typed since the last load. The caret's format is read after this, from the
    // reloaded view.
    syncDesign();
    const QTextCharFormat now = d->currentCharFormat();
    if (c == u"fontname"_s) {
        wrapSelection(u"<FONT face=\""_s + html::EscapeHtml(wanted) + u"\">"_s, u"</FONT>"_s);
    } else if (c == u"fontsize"_s) {
        wrapSelection(u"<FONT size=\""_s + html::EscapeHtml(wanted) + u"\">"_s, u"</FONT>"_s);
    } else if (c == u"forecolor"_s) {
        wrapSelection(u"<FONT color=\""_s + wanted + u"\">"_s, u"</FONT>"_s);
    } else if (c == u"backcolor"_s) {
        wrapSelection(u"<SPAN style=\"background-color:"_s + wanted + u"\">"_s, u"</SPAN>"_s);
    } else if (c == u"bold"_s) {
        // The format at the caret decides for the whole selection: weight 400 there makes it all
        // bold, 700 takes the bold away. The commands below decide in the same way.
        toggleInline({u"b"_s, u"strong"_s}, u"B"_s, u"font-weight:normal"_s, now.fontWeight() < QFont::DemiBold);
    } else if (c == u"italic"_s) {
        toggleInline({u"i"_s, u"em"_s}, u"I"_s, u"font-style:normal"_s, !now.fontItalic());
    } else if (c == u"underline"_s) {
        toggleInline({u"u"_s}, u"U"_s, u"text-decoration:none"_s, !now.fontUnderline());
    } else if (c == u"subscript"_s) {
        toggleInline({u"sub"_s}, u"SUB"_s, u"vertical-align:baseline"_s,
                     now.verticalAlignment() != QTextCharFormat::AlignSubScript);
    } else if (c == u"superscript"_s) {
        toggleInline({u"sup"_s}, u"SUP"_s, u"vertical-align:baseline"_s,
                     now.verticalAlignment() != QTextCharFormat::AlignSuperScript);
    } else if (c == u"createlink"_s) {
        const QString open = u"<A href=\""_s + html::EscapeHtml(wanted) + u"\">"_s;
        if (d->textCursor().hasSelection())
            wrapSelection(open, u"</A>"_s);
        else // the address stands for itself when nothing is selected
            insertAtCaret(open + html::EscapeHtml(wanted) + u"</A>"_s);
    } else if (c == u"unlink"_s) {
        unlink();
    } else if (c == u"insertimage"_s) {
        // A placeholder goes in exactly as expansion looks for it.
        static const QStringList macros{html::MacroName, html::MacroSpec, html::MacroDesc, html::MacroPicture,
                                        html::MacroNotes, html::MacroPayment};
        // Other addresses are escaped, so a quote in one cannot end the attribute.
        insertAtCaret(macros.contains(wanted) ? html::HtmlMacroTag(wanted)
                                              : u"<IMG src=\""_s + html::EscapeHtml(wanted) + u"\">"_s);
    } else if (c == u"inserthorizontalrule"_s) {
        insertAtCaret(u"<HR>"_s);
    } else if (c == u"justifyleft"_s) {
        align(u"left"_s);
    } else if (c == u"justifycenter"_s) {
        align(u"center"_s);
    } else if (c == u"justifyright"_s) {
        align(u"right"_s);
    } else if (c == u"insertorderedlist"_s || c == u"insertunorderedlist"_s) {
        makeList(c == u"insertorderedlist"_s);
    }
}

std::pair<qsizetype, qsizetype> HtmlEditorWidget::selectionOrWord() const
{
    // Without a selection a format goes to the word the caret stands in.
    QTextCursor c = ui->CppWebBrowser1->textCursor();
    if (!c.hasSelection())
        c.select(QTextCursor::WordUnderCursor);
    // Start and end are in document order whichever way the selection was made, as SourceRuns
    // takes them.
    return {c.selectionStart(), c.selectionEnd()};
}

void HtmlEditorWidget::wrapSelection(const QString& open, const QString& close)
{
    const auto [from, to] = selectionOrWord();
    QList<html::SourceEdit> edits;
    // One pair of tags for each run that SourceRuns gives. An edit with equal start and end
    // inserts: for a run from 10 to 15 the opening tag goes in at 10 and the closing one at 15,
    // both counted in the unchanged source.
    for (const auto& [start, end] : html::SourceRuns(m_map, from, to)) {
        edits.append({start, start, open});
        edits.append({end, end, close});
    }
    changeSource(html::ApplySourceEdits(m_source, edits));
}

// Turning on wraps the selection. Turning off depends on the element: "abc" selected in <B>abc</B>
// loses both tags, while "b" alone gives <B>a<SPAN style="font-weight:normal">b</SPAN>c</B>, so
// its neighbours stay bold.
void HtmlEditorWidget::toggleInline(const QStringList& tags, const QString& tag, const QString& offStyle, bool on)
{
    if (on) {
        wrapSelection(u'<' + tag + u'>', u"</"_s + tag + u'>');
        return;
    }
    // Off: an element that holds exactly the run loses its tags; otherwise the run is set back.
    const auto [from, to] = selectionOrWord();
    const QString& text = m_parsed->text();
    const auto& tokens = m_parsed->tokens();
    QList<html::SourceEdit> edits;
    for (const auto& [start, end] : html::SourceRuns(m_map, from, to)) {
        const int e = m_parsed->enclosingElement(start, tags);
        // match is the index of the end tag. An element without one has no second tag to remove,
        // so its run is set back with a SPAN instead.
        if (e >= 0 && tokens[e].match >= 0) {
            const auto [inner, innerEnd] = m_parsed->innerRange(e);
            // Blanks between the tags and the run do not matter, so <B> abc </B> still loses its
            // tags when "abc" is selected.
            if (inner <= start && end <= innerEnd && text.mid(inner, start - inner).trimmed().isEmpty()
                && text.mid(end, innerEnd - end).trimmed().isEmpty()) {
                edits.append({tokens[e].start, tokens[e].end, {}});
                edits.append({tokens[tokens[e].match].start, tokens[tokens[e].match].end, {}});
                continue;
            }
        }
        edits.append({start, start, u"<SPAN style=\""_s + offStyle + u"\">"_s});
        edits.append({end, end, u"</SPAN>"_s});
    }
    changeSource(html::ApplySourceEdits(m_source, edits));
}

void HtmlEditorWidget::insertAtCaret(const QString& html)
{
    QTextEdit* d = ui->CppWebBrowser1;
    if (d->textCursor().hasSelection()) {
        // What is inserted takes the selection's place.
        d->textCursor().removeSelectedText();
        // The removal was tracked by designChanged like typing. Syncing takes it into the source
        // and renews m_map, and only then is the caret read for the insertion.
        syncDesign();
    }
    const qsizetype at = d->textCursor().position();
    // The place is found from the characters on both sides of the caret. -1 stands for a missing
    // neighbour: before it at the start of the text, after it at the end.
    const qsizetype place = m_parsed->insertionPoint(m_base, m_map, at - 1, at < m_base.size() ? at : -1);
    changeSource(html::ApplySourceEdits(m_source, {{place, place, html}}));
    QTextCursor c = d->textCursor();
    // The reload put the caret back before what was inserted. One step on passes a picture, which
    // is a single character in the document; the limit is the last cursor position.
    c.setPosition(std::min<int>(int(at) + 1, d->document()->characterCount() - 1));
    d->setTextCursor(c);
}

void HtmlEditorWidget::unlink()
{
    const QTextCursor c = ui->CppWebBrowser1->textCursor();
    const auto& tokens = m_parsed->tokens();
    // The character behind the caret is tried first, then the one before it, so a caret at the
    // very end of a link still finds it. The first link found loses its tags and keeps its text;
    // with none found nothing changes.
    for (const qsizetype at : {qsizetype(c.selectionStart()), qsizetype(c.selectionStart()) - 1}) {
        if (at < 0 || at >= m_map.size() || m_map[at].kind == html::SourceSpan::None)
            continue;
        const int a = m_parsed->enclosingElement(m_map[at].start, {u"a"_s});
        if (a < 0)
            continue;
        QList<html::SourceEdit> edits{{tokens[a].start, tokens[a].end, {}}};
        // A link that was never closed has only its start tag to remove.
        if (tokens[a].match >= 0)
            edits.append({tokens[tokens[a].match].start, tokens[tokens[a].match].end, {}});
        changeSource(html::ApplySourceEdits(m_source, edits));
        return;
    }
}

namespace {

// The source range of the shown characters of each block the selection touches; blocks with nothing
// shown are left out.
QList<std::pair<qsizetype, qsizetype>> BlockRanges(const QTextEdit* d, const QList<html::SourceSpan>& map)
{
    QList<std::pair<qsizetype, qsizetype>> ranges;
    const QTextCursor c = d->textCursor();
    const QTextBlock last = d->document()->findBlock(c.selectionEnd());
    for (QTextBlock b = d->document()->findBlock(c.selectionStart()); b.isValid(); b = b.next()) {
        qsizetype start = -1, end = -1;
        // A block's length counts its separator, which is not shown text: a block at 10 with
        // length 6 covers positions 10 to 14.
        for (qsizetype i = b.position(); i < b.position() + b.length() - 1 && i < map.size(); ++i) {
            if (map[i].kind == html::SourceSpan::None)
                continue;
            if (start < 0)
                start = map[i].start;
            // The range runs to the furthest source end of any shown character, so tags between
            // the characters lie inside it.
            end = std::max(end, map[i].end);
        }
        if (start >= 0)
            ranges.append({start, end});
        if (b == last)
            break;
    }
    return ranges;
}

// The elements whose alignment align may set. makeList uses the same list to tell whether a block
// such as a cell or an item holds the text more closely than a paragraph does.
const QStringList BlockElements{u"p"_s,  u"div"_s, u"h1"_s, u"h2"_s, u"h3"_s,         u"h4"_s, u"h5"_s,
                                u"h6"_s, u"li"_s,  u"td"_s, u"th"_s, u"blockquote"_s, u"center"_s, u"pre"_s,
                                u"dd"_s, u"dt"_s,  u"caption"_s};

} // namespace

// Picks the smallest change for each block: the tag of the element that holds it, else a DIV
// around it, else a rewrite of the whole text by the view. Nothing is changed until all blocks
// have been looked at.
void HtmlEditorWidget::align(const QString& value)
{
    const QList<std::pair<qsizetype, qsizetype>> blocks = BlockRanges(ui->CppWebBrowser1, m_map);
    const QString& text = m_parsed->text();
    const auto& tokens = m_parsed->tokens();
    QList<html::SourceEdit> edits;
    QList<int> done;
    for (const auto& [start, end] : blocks) {
        const int e = m_parsed->enclosingElement(start, BlockElements);
        if (e >= 0 && m_parsed->enclosingElement(end, BlockElements) == e) {
            // Several lines of one element are separate blocks in the view; its tag may be
            // replaced only once.
            if (done.contains(e))
                continue;
            done << e;
            // The element's own alignment: its style's when it has one there, else its align.
            QString tag = text.mid(tokens[e].start, tokens[e].end - tokens[e].start);
            const QString style = html::HtmlSource::attribute(tag, u"style"_s);
            static const QRegularExpression textAlign(u"text-align\\s*:\\s*[^;\"']*"_s,
                                                      QRegularExpression::CaseInsensitiveOption);
            // A text-align in the style outweighs the align attribute, so it must be changed where
            // it stands. Centring turns style="text-align:left" into text-align:center; a tag
            // without one gets align="center".
            if (style.contains(textAlign))
                tag = html::HtmlSource::withAttribute(tag, u"style"_s,
                                                      QString(style).replace(textAlign, u"text-align:"_s + value));
            else
                tag = html::HtmlSource::withAttribute(tag, u"align"_s, value);
            edits.append({tokens[e].start, tokens[e].end, tag});
        } else if (m_parsed->balanced(start, end)) {
            edits.append({start, start, u"<DIV align=\""_s + value + u"\">"_s});
            edits.append({end, end, u"</DIV>"_s});
        } else {
            // The tags in this range do not pair up, so a DIV around it would cut through another
            // element. The edits gathered so far are given up, as the view's command covers the
            // whole selection.
            rewriteWhole([this, value] {
                runDesignCommand(value == u"left"_s     ? u"justifyleft"_s
                                 : value == u"center"_s ? u"justifycenter"_s
                                                        : u"justifyright"_s);
            });
            return;
        }
    }
    changeSource(html::ApplySourceEdits(m_source, edits));
}

// Makes a list by adding tags where the source allows it and leaves other cases to rewriteWhole,
// which asks first. A selection with nothing shown in it changes nothing.
void HtmlEditorWidget::makeList(bool ordered)
{
    QTextEdit* d = ui->CppWebBrowser1;
    const QString command = ordered ? u"insertorderedlist"_s : u"insertunorderedlist"_s;
    const auto style = ordered ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc;
    const QString tag = ordered ? u"OL"_s : u"UL"_s;
    const QList<std::pair<qsizetype, qsizetype>> blocks = BlockRanges(d, m_map);
    QTextList* list = d->textCursor().currentList();
    if (blocks.isEmpty() || (list && list->format().style() == style)) {
        // Taking paragraphs out of a list is the view's own command.
        if (!blocks.isEmpty())
            rewriteWhole([this, command] { runDesignCommand(command); });
        return;
    }
    const QString& text = m_parsed->text();
    const auto& tokens = m_parsed->tokens();
    // Whole paragraphs that stand side by side become one item each, their own tags kept inside.
    static const QStringList paragraphs{u"p"_s, u"div"_s, u"h1"_s, u"h2"_s, u"h3"_s, u"h4"_s, u"h5"_s, u"h6"_s};
    QList<int> elements;
    bool whole = true;
    for (const auto& [start, end] : blocks) {
        const int e = m_parsed->enclosingElement(start, paragraphs);
        // Start and end must lie in the same paragraph, and no nearer block may hold the text:
        // items put around a paragraph that itself contains cells or a list would take in more
        // than was selected.
        if (e < 0 || m_parsed->enclosingElement(end, paragraphs) != e
            || m_parsed->enclosingElement(start, BlockElements) != e) {
            whole = false;
            break;
        }
        if (!elements.contains(e))
            elements << e;
    }
    for (qsizetype k = 1; whole && k < elements.size(); ++k) {
        const qsizetype gapStart = m_parsed->outerRange(elements[k - 1]).second;
        const qsizetype gapEnd = m_parsed->outerRange(elements[k]).first;
        // Neighbours need the same parent and only blanks between them. gapStart beyond gapEnd
        // means one lies inside the other or comes before it, and then the gap has no text to look
        // at.
        whole = tokens[elements[k]].parent == tokens[elements[0]].parent && gapStart <= gapEnd
            && text.mid(gapStart, gapEnd - gapStart).trimmed().isEmpty();
    }
    QList<html::SourceEdit> edits;
    if (whole && !elements.isEmpty()) {
        for (qsizetype k = 0; k < elements.size(); ++k) {
            const auto [start, end] = m_parsed->outerRange(elements[k]);
            // The list's own tags join the first and the last item. <P>a</P><P>b</P> becomes
            // <OL><LI><P>a</P></LI><LI><P>b</P></LI></OL>.
            edits.append({start, start, (k == 0 ? u'<' + tag + u'>' : QString()) + u"<LI>"_s});
            edits.append({end, end, u"</LI>"_s + (k + 1 == elements.size() ? u"</"_s + tag + u'>' : QString())});
        }
    } else if (blocks.size() == 1 && m_parsed->enclosingElement(blocks[0].first, paragraphs) < 0
               && m_parsed->balanced(blocks[0].first, blocks[0].second)) {
        // A line in a cell or an item, or loose in the body.
        edits.append({blocks[0].first, blocks[0].first, u'<' + tag + u"><LI>"_s});
        // For an ordered list <TD>abc</TD> becomes <TD><OL><LI>abc</LI></OL></TD>.
        edits.append({blocks[0].second, blocks[0].second, u"</LI></"_s + tag + u'>'});
    } else {
        rewriteWhole([this, command] { runDesignCommand(command); });
        return;
    }
    changeSource(html::ApplySourceEdits(m_source, edits));
}

// Last resort for changes that cannot be placed in the source: the view carries out the command
// and its document is written out as the new source. Refusing leaves text and view as they are.
void HtmlEditorWidget::rewriteWhole(const std::function<void()>& command)
{
    if (!Msg::askOkCancel(u"这项修改只能由设计视图重写整个描述来完成，设计视图不能显示的标签、样式和属性将会丢失。继续吗？"_s))
        return;
    m_loading = true; // the view's own change is not tracked: the source is written from it whole
    command();
    m_loading = false;
    const QString body = html::SerializeBody(*ui->CppWebBrowser1->document());
    // changeSource would return at once for an equal text, yet the view has changed without being
    // tracked. The reload brings m_current and m_origin back in line with it.
    if (body == m_source)
        reloadDesign();
    else
        changeSource(body);
}

// Works on the view's document only. Called from runEditCommand, its changes are tracked by
// designChanged; called through rewriteWhole, they are not, and the whole document is written out
// afterwards.
void HtmlEditorWidget::runDesignCommand(const QString& command)
{
    // The commands the design view carries out on its own document.
    const QString c = command.toLower();
    QTextEdit* d = ui->CppWebBrowser1;
    QTextCursor cursor = d->textCursor();
    if (c == u"copy"_s) {
        d->copy();
    } else if (c == u"cut"_s) {
        d->cut();
    } else if (c == u"paste"_s) {
        d->paste();
    } else if (c == u"delete"_s) {
        if (cursor.hasSelection())
            cursor.removeSelectedText();
        else
            cursor.deleteChar();
    } else if (c == u"justifyleft"_s) {
        // AlignAbsolute keeps left on the left; without it Qt swaps left and right in
        // right-to-left paragraphs.
        d->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    } else if (c == u"justifycenter"_s) {
        d->setAlignment(Qt::AlignHCenter);
    } else if (c == u"justifyright"_s) {
        d->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    } else if (c == u"insertorderedlist"_s || c == u"insertunorderedlist"_s) {
        const auto style = c == u"insertorderedlist"_s ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc;
        QTextList* list = cursor.currentList();
        if (list && list->format().style() == style) {
            // The same command again takes the paragraphs out of the list.
            cursor.beginEditBlock();
            // Both ends are fixed before any block is changed. The edit block around the loop
            // makes it one step for the view's undo.
            const QTextBlock first = d->document()->findBlock(cursor.selectionStart());
            const QTextBlock last = d->document()->findBlock(cursor.selectionEnd());
            for (QTextBlock b = first; b.isValid(); b = b.next()) {
                if (b.textList())
                    b.textList()->remove(b);
                // The block's format is read after its removal from the list. Read before, it
                // would still name the list, and setting it would put the block back. Indent 0
                // takes away what the list had indented.
                QTextCursor bc(b);
                QTextBlockFormat bf = b.blockFormat();
                bf.setIndent(0);
                bc.setBlockFormat(bf);
                if (b == last)
                    break;
            }
            cursor.endEditBlock();
        } else {
            cursor.createList(style);
        }
    } else if (c == u"print"_s) {
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        if (ExecDialog(dialog) == QDialog::Accepted)
            d->print(&printer);
    }
}
