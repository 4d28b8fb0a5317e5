/*
 * Runs the window for the description templates, where the operator picks, creates, imports, edits
 * and deletes them. The combo box holds commands as well as titles, and a change of its text
 * drives the work through suiComboBox1Change, which opens a template's file in the editor surface
 * or starts an import or a new template. CurrentTemplate ties the parts together: it names the
 * file the surface is bound to, the title in the status bar and the target of save and delete.
 * Code that changes the box itself blocks its signals, so that it does not start this chain again.
 */
#include "html/TForm_HTML_template.h"
#include "ui_TForm_HTML_template.h"

#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "common/ShellWidget.h"
#include "data/Db.h"
#include "html/HtmlEditorWidget.h"
#include "html/HtmlMacros.h"
#include "html/HtmlTemplates.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// These texts are both the box's entries and what suiComboBox1Change compares with to tell a
// command from a title, so the list and the test have to share the same constants.
const QString ChooseText = u"选择模板..."_s;
const QString Separator = u"-------------"_s;
const QString ImportText = u"导入模板"_s;
const QString NewText = u"新建模板"_s;
const QString CurrentPrefix = u" 当前模板："_s;
const QString OverwriteText = u"您的模板库中存在一个同名文件，将被覆盖，继续吗？"_s;

// The entries go in by position, so their order matters: SpeedButton4 stands opposite insertIMAGE,
// SpeedButton5 opposite Copy. In this form the source page is TabSheet3 and the tutorial page
// TabSheet2, the reverse of the item editor's form.
HtmlSurfaceNames SurfaceNames()
{
    return {u"TabSheet1"_s, u"编辑模式"_s, u"TabSheet3"_s, u"HTML源码"_s, u"TabSheet2"_s, u"HTML教程"_s,
            {u"SpeedButton4"_s, u"SpeedButton5"_s, u"SpeedButton6"_s, u"SpeedButton7"_s, u"SpeedButton12"_s,
             u"SpeedButton9"_s, u"SpeedButton8"_s, u"SpeedButton19"_s, u"SpeedButton11"_s, u"SpeedButton10"_s,
             u"SpeedButton13"_s, u"SpeedButton14"_s, u"SpeedButton15"_s, u"SpeedButton23"_s, u"SpeedButton17"_s,
             u"SpeedButton20"_s, u"SpeedButton18"_s, u"SpeedButton16"_s, u"SpeedButton21"_s, u"SpeedButton22"_s},
            {u"insertIMAGE"_s, u"Copy"_s, u"Cut"_s, u"Delete"_s, u"Paste"_s, u"Bold"_s, u"Italic"_s,
             u"Underline"_s, u"JustifyLeft"_s, u"JustifyCenter"_s, u"JustifyRight"_s, u"InsertHorizontalRule"_s,
             u"InsertOrderedList"_s, u"InsertUNorderedList"_s, u"BackColor"_s, u"ForeColor"_s, u"CreateLink"_s,
             u"Unlink"_s, u"Subscript"_s, u"Superscript"_s}};
}

} // namespace

TForm_HTML_template::TForm_HTML_template(QWidget* parent) : QWidget(parent), ui(new Ui::TForm_HTML_template)
{
    ui->setupUi(this);
    ui->surface->setNames(SurfaceNames());
    // A function rather than a fixed path, so the binding follows CurrentTemplate without being
    // set again.
    ui->surface->setBoundFile([this] { return boundFile(); });
    // The template row is shown on the design page, above the toolbar, and "寄存图片" ends the toolbar.
    // The form has both after the surface so that Tab comes to them after the surface's controls.
    ui->windowLayout->removeWidget(ui->templateBar);
    ui->surface->designTop()->addWidget(ui->templateBar);
    ui->windowLayout->removeWidget(ui->SpeedButton28);
    ui->surface->addToolbarWidget(ui->SpeedButton28);
    ui->SpeedButton25->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    ui->SpeedButton26->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    ui->SpeedButton28->setIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));

    // Each button inserts the picture path that stands for one piece of item data; the item editor
    // passes the template through ExpandHtmlMacros when it is applied to an item.
    const std::pair<QToolButton*, QString> macros[] = {
        {ui->SpeedButton3, html::MacroName}, {ui->SpeedButton2, html::MacroSpec}, {ui->SpeedButton27, html::MacroDesc},
        {ui->SpeedButton1, html::MacroPicture}, {ui->SpeedButton24, html::MacroNotes}};
    // The path is captured by copy because the array is gone once the constructor returns.
    for (const auto& [button, path] : macros)
        connect(button, &QToolButton::clicked, this, [this, path] { guarded([this, path] { InsertMacro(path); }); });

    // The design view's context menu runs the toolbar's commands.
    const struct {
        QString text;
        QString command;
    } menu[] = {{u"复制"_s, u"Copy"_s}, {u"粘贴"_s, u"Paste"_s}, {u"剪切"_s, u"Cut"_s}, {u"-"_s, {}}, {u"删除"_s, u"Delete"_s}};
    for (const auto& entry : menu) {
        auto* action = new QAction(entry.text, ui->surface->design());
        // The entry without a command is the separator; its "-" is not what marks it.
        if (entry.command.isEmpty()) {
            action->setSeparator(true);
        } else {
            const QString command = entry.command;
            connect(action, &QAction::triggered, this, [this, command] {
                guarded([this, command] { ui->surface->runEditCommand(command); });
            });
        }
        ui->surface->design()->addAction(action);
    }

    m_panel0 = new QLabel(u"编辑"_s, ui->StatusBar1);
    m_panel0->setObjectName(u"StatusBar1Panel0"_s);
    m_panel0->setFixedWidth(100);
    m_panel1 = new QLabel(u"请选择模板..."_s, ui->StatusBar1);
    m_panel1->setObjectName(u"StatusBar1Panel1"_s);
    m_panel1->setTextFormat(Qt::PlainText); // a template's file name
    ui->StatusBar1->addWidget(m_panel0);
    ui->StatusBar1->addWidget(m_panel1, 1);

    // This signal reports typed text as well as picked entries, so typing "AB" passes "A" first
    // and then "AB" to the handler.
    connect(ui->suiComboBox1, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { guarded([this, text] { suiComboBox1Change(text); }); });
    // An editable combo box is the focus proxy of its line edit, so watching the box itself is
    // enough to see the focus leave.
    ui->suiComboBox1->installEventFilter(this);
    connect(ui->SpeedButton26, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton26Click(); }); });
    connect(ui->SpeedButton25, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton25Click(); }); });
    connect(ui->SpeedButton28, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton28Click(); }); });

    // Comes last because it needs the bound file set above. Filling the box sends no signal, so
    // the status bar keeps its first text until something is chosen.
    guarded([this] { FormShow(); });
}

TForm_HTML_template::~TForm_HTML_template() { delete ui; }

HtmlEditorWidget* TForm_HTML_template::surface() const
{
    return ui->surface;
}

// The event is observed, not consumed: the base class's answer is returned, so the box still
// handles its own loss of focus.
bool TForm_HTML_template::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->suiComboBox1 && event->type() == QEvent::FocusOut)
        suiComboBox1Exit();
    return QWidget::eventFilter(watched, event);
}

QString TForm_HTML_template::boundFile() const
{
    // Without a current template there is no file: source edits then write nothing.
    return html::TemplatePath(CurrentTemplate);
}

// Shows a text without opening the template it names. The index goes to -1 first, since that
// clears the edit text and would wipe a title set before it.
void TForm_HTML_template::setBoxText(const QString& text)
{
    const QSignalBlocker block(ui->suiComboBox1);
    ui->suiComboBox1->setCurrentIndex(-1);
    ui->suiComboBox1->setEditText(text);
}

void TForm_HTML_template::fillTemplateBox()
{
    const QStringList titles = html::TemplateTitles(TemplatesDb());
    // Clearing, adding the first entries to an empty box and setting the text would otherwise
    // reach suiComboBox1Change as choices.
    const QSignalBlocker block(ui->suiComboBox1);
    ui->suiComboBox1->clear();
    ui->suiComboBox1->addItems({Separator, ImportText, NewText, Separator});
    ui->suiComboBox1->addItems(titles);
    ui->suiComboBox1->setCurrentIndex(-1);
    ui->suiComboBox1->setEditText(ChooseText);
}

void TForm_HTML_template::FormShow()
{
    ui->surface->openInDesignMode(u"about:blank"_s);
    fillTemplateBox();
}

// Reads CurrentTemplate, so callers passing true set it beforehand: with "A" current the panel
// shows the prefix followed by "A".
void TForm_HTML_template::showChosen(bool chosen)
{
    ui->SpeedButton25->setEnabled(chosen);
    ui->SpeedButton26->setEnabled(chosen);
    m_panel1->setText(chosen ? CurrentPrefix + CurrentTemplate : CurrentPrefix);
}

void TForm_HTML_template::suiComboBox1Change(const QString& text)
{
    // A title is put back on leaving the box only after a successful import or creation, so each
    // new change drops the old one first.
    RestoreTitle.clear();
    if (text == ChooseText || text == Separator) {
        showChosen(false);
        return;
    }
    if (text == ImportText || text == NewText) {
        // When either returns false, the document, the current template and the buttons stay as
        // they were.
        if (!(text == ImportText ? ImportTemplate() : NewTemplate()))
            return;
        showChosen(true);
        RestoreTitle = CurrentTemplate;
        return;
    }
    // A title typed or picked. One that cannot name a file in the template folder opens nothing.
    const QString path = html::TemplatePath(text);
    if (path.isEmpty()) {
        CurrentTemplate.clear();
        showChosen(false);
        return;
    }
    ui->surface->openInDesignMode(path);
    // Set after the file is opened, so an exception while opening leaves the former template
    // current.
    CurrentTemplate = text;
    showChosen(true);
}

void TForm_HTML_template::suiComboBox1Exit()
{
    if (!RestoreTitle.isEmpty())
        setBoxText(RestoreTitle);
}

// A cancelled dialog and an empty title both end quietly; an invalid title is explained to the
// operator. Callers get nothing in these cases and stop before touching the library.
std::optional<QString> TForm_HTML_template::askTitle()
{
    const QString title = Msg::inputText(u"输入模板标题"_s, u"请输入标题： "_s).value_or(QString());
    if (title.isEmpty())
        return std::nullopt;
    if (!html::IsValidTemplateTitle(title)) {
        Msg::info(html::InvalidTitleText);
        return std::nullopt;
    }
    return title;
}

bool TForm_HTML_template::NewTemplate()
{
    const auto title = askTitle();
    if (!title)
        return false;
    if (QFileInfo::exists(html::TemplatePath(*title)) && !Msg::confirmDestructive(OverwriteText, u"提示"_s))
        return false;
    // Stores the source view's text under the new title; CurrentTemplate changes only afterwards,
    // so a failure here keeps the surface bound to the former template.
    html::CreateTemplate(TemplatesDb(), CurrentSession(), *title, ui->surface->sourceViewText());
    // The design view keeps its document, which is now saved under the new title.
    CurrentTemplate = *title;
    {
        const QSignalBlocker block(ui->suiComboBox1);
        // An overwritten template already has its entry, so a second one is not added.
        if (ui->suiComboBox1->findText(*title, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            ui->suiComboBox1->addItem(*title);
    }
    setBoxText(*title);
    return true;
}

bool TForm_HTML_template::ImportTemplate()
{
    const auto title = askTitle();
    if (!title)
        return false;
    const QString file = Msg::openFileName(u"导入模板"_s, {}, u"htm files (*.HTM *.htm)"_s);
    if (file.isEmpty())
        return false;
    // Asked after the file is picked, so cancelling the file dialog raises no needless question
    // about overwriting.
    if (QFileInfo::exists(html::TemplatePath(*title)) && !Msg::confirmDestructive(OverwriteText, u"提示"_s))
        return false;
    if (!QFileInfo(file).isFile())
        return false;
    html::ImportTemplate(TemplatesDb(), CurrentSession(), *title, file);
    CurrentTemplate = *title;
    {
        const QSignalBlocker block(ui->suiComboBox1);
        if (ui->suiComboBox1->findText(*title, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            ui->suiComboBox1->addItem(*title);
    }
    setBoxText(*title);
    // The imported file is what the operator wants to see; keeping the previous document would have
    // the next save write it over the import.
    ui->surface->openInDesignMode(html::TemplatePath(*title));
    return true;
}

void TForm_HTML_template::SpeedButton26Click()
{
    if (html::TemplatePath(CurrentTemplate).isEmpty())
        return;
    // Has to come before sourceFromDesign, which replaces the source view's text with the design
    // body: source edits not yet passed on would be overwritten.
    ui->surface->flushSource();
    // The source view takes the design body, which writes the template's file.
    ui->surface->sourceFromDesign();
}

void TForm_HTML_template::SpeedButton25Click()
{
    if (CurrentTemplate.isEmpty())
        return;
    if (!Msg::confirmDestructive(u"确定删除当前模板吗？"_s))
        return;
    html::DeleteTemplate(TemplatesDb(), CurrentSession(), CurrentTemplate);
    // CurrentTemplate stays until another template is chosen. The empty page leaves the deleted file
    // absent: the surface knows a missing bound file as empty, so showing the source page writes nothing.
    ui->surface->openInDesignMode(u"about:blank"_s);
    // Rereads the titles from the database, which takes the deleted one off the list. No signal is
    // sent, so the buttons and the status bar have to be reset by the call below.
    fillTemplateBox();
    showChosen(false);
}

void TForm_HTML_template::SpeedButton28Click()
{
    const QString address = html::PictureHostAddress();
    if (address.isEmpty()) {
        Msg::info(u"没有设置图片寄存网站的地址。"_s);
        return;
    }
    OpenInShell(QUrl(address));
}

// The path becomes the source of an ordinary picture, so the placeholder can be moved or deleted
// in the design view like other pictures.
void TForm_HTML_template::InsertMacro(const QString& path)
{
    ui->surface->runEditCommand(u"insertIMAGE"_s, path, false);
}
