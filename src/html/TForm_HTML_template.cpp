#include "html/TForm_HTML_template.h"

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
#include <QHBoxLayout>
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

const QString ChooseText = u"选择模板..."_s;
const QString Separator = u"-------------"_s;
const QString ImportText = u"导入模板"_s;
const QString NewText = u"新建模板"_s;
const QString CurrentPrefix = u" 当前模板："_s;
const QString OverwriteText = u"您的模板库中存在一个同名文件，将被覆盖，继续吗？"_s;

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

QLabel* LabelPanel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFrameShape(QFrame::StyledPanel);
    label->setMargin(2);
    return label;
}

} // namespace

TForm_HTML_template::TForm_HTML_template(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"TForm_HTML_template"_s);
    setWindowTitle(u"商品HTML描述模板"_s);

    m_surface = new HtmlEditorWidget(SurfaceNames(), this);
    m_surface->setBoundFile([this] { return boundFile(); });

    auto* top = new QHBoxLayout;
    top->setSpacing(2);
    top->addWidget(LabelPanel(u" 模板>>"_s, this));
    m_box = new QComboBox(this);
    m_box->setObjectName(u"suiComboBox1"_s);
    m_box->setEditable(true);
    m_box->setMaxVisibleItems(30);
    m_box->setMinimumWidth(200);
    m_box->setInsertPolicy(QComboBox::NoInsert);
    m_box->setToolTip(u"模板"_s);
    top->addWidget(m_box);
    m_delete = new QToolButton(this);
    m_delete->setObjectName(u"SpeedButton25"_s);
    m_delete->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    m_delete->setToolTip(u"删除当前模板"_s);
    m_delete->setAutoRaise(true);
    top->addWidget(m_delete);
    m_save = new QToolButton(this);
    m_save->setObjectName(u"SpeedButton26"_s);
    m_save->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    m_save->setToolTip(u"保存当前修改"_s);
    m_save->setAutoRaise(true);
    top->addWidget(m_save);
    top->addSpacing(12);
    top->addWidget(LabelPanel(u" 宏元素>>"_s, this));
    const struct {
        const char* name;
        QString caption;
        QString tip;
        QString path;
    } macros[] = {{"SpeedButton3", u"商品名称"_s, u"插入[商品名称]宏"_s, html::MacroName},
                  {"SpeedButton2", u"商品规格"_s, u"插入[商品规格]宏"_s, html::MacroSpec},
                  {"SpeedButton27", u"商品说明"_s, {}, html::MacroDesc},
                  {"SpeedButton1", u"图片地址"_s, u"插入[图片地址]宏"_s, html::MacroPicture},
                  {"SpeedButton24", u"交易须知"_s, {}, html::MacroNotes}};
    for (const auto& m : macros) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(m.name));
        button->setText(m.caption);
        button->setToolTip(m.tip);
        button->setAutoRaise(true);
        button->setStyleSheet(u"color: blue;"_s);
        const QString path = m.path;
        connect(button, &QToolButton::clicked, this, [this, path] { guarded([this, path] { InsertMacro(path); }); });
        top->addWidget(button);
    }
    top->addStretch(1);
    m_surface->designTop()->addLayout(top);

    auto* host = new QToolButton(this);
    host->setObjectName(u"SpeedButton28"_s);
    host->setText(u"寄存图片"_s);
    host->setIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    host->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    host->setAutoRaise(true);
    m_surface->addToolbarWidget(host);

    // The design view's context menu runs the toolbar's commands.
    const struct {
        QString text;
        QString command;
    } menu[] = {{u"复制"_s, u"Copy"_s}, {u"粘贴"_s, u"Paste"_s}, {u"剪切"_s, u"Cut"_s}, {u"-"_s, {}}, {u"删除"_s, u"Delete"_s}};
    for (const auto& entry : menu) {
        auto* action = new QAction(entry.text, m_surface->design());
        if (entry.command.isEmpty()) {
            action->setSeparator(true);
        } else {
            const QString command = entry.command;
            connect(action, &QAction::triggered, this, [this, command] {
                guarded([this, command] { m_surface->runEditCommand(command); });
            });
        }
        m_surface->design()->addAction(action);
    }

    m_status = new QStatusBar(this);
    m_status->setObjectName(u"StatusBar1"_s);
    m_status->setSizeGripEnabled(false);
    m_panel0 = new QLabel(u"编辑"_s, m_status);
    m_panel0->setObjectName(u"StatusBar1Panel0"_s);
    m_panel0->setFixedWidth(100);
    m_panel1 = new QLabel(u"请选择模板..."_s, m_status);
    m_panel1->setObjectName(u"StatusBar1Panel1"_s);
    m_status->addWidget(m_panel0);
    m_status->addWidget(m_panel1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_surface, 1);
    layout->addWidget(m_status);

    m_delete->setEnabled(false);
    m_save->setEnabled(false);
    connect(m_box, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { guarded([this, text] { suiComboBox1Change(text); }); });
    m_box->installEventFilter(this);
    connect(m_save, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton26Click(); }); });
    connect(m_delete, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton25Click(); }); });
    connect(host, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton28Click(); }); });

    guarded([this] { FormShow(); });
}

bool TForm_HTML_template::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box && event->type() == QEvent::FocusOut)
        suiComboBox1Exit();
    return QWidget::eventFilter(watched, event);
}

QString TForm_HTML_template::boundFile() const
{
    // Without a current template there is no file: source edits then write nothing.
    return html::TemplatePath(CurrentTemplate);
}

void TForm_HTML_template::setBoxText(const QString& text)
{
    const QSignalBlocker block(m_box);
    m_box->setCurrentIndex(-1);
    m_box->setEditText(text);
}

void TForm_HTML_template::fillTemplateBox()
{
    const QStringList titles = html::TemplateTitles(RefDb());
    const QSignalBlocker block(m_box);
    m_box->clear();
    m_box->addItems({Separator, ImportText, NewText, Separator});
    m_box->addItems(titles);
    m_box->setCurrentIndex(-1);
    m_box->setEditText(ChooseText);
}

void TForm_HTML_template::FormShow()
{
    m_surface->openInDesignMode(u"about:blank"_s);
    fillTemplateBox();
}

void TForm_HTML_template::showChosen(bool chosen)
{
    m_delete->setEnabled(chosen);
    m_save->setEnabled(chosen);
    m_panel1->setText(chosen ? CurrentPrefix + CurrentTemplate : CurrentPrefix);
}

void TForm_HTML_template::suiComboBox1Change(const QString& text)
{
    RestoreTitle.clear();
    if (text == ChooseText || text == Separator) {
        showChosen(false);
        return;
    }
    if (text == ImportText || text == NewText) {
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
    m_surface->openInDesignMode(path);
    CurrentTemplate = text;
    showChosen(true);
}

void TForm_HTML_template::suiComboBox1Exit()
{
    if (!RestoreTitle.isEmpty())
        setBoxText(RestoreTitle);
}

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
    if (QFileInfo::exists(html::TemplatePath(*title)) && !Msg::askOkCancel(OverwriteText, u"提示"_s))
        return false;
    html::CreateTemplate(RefDb(), CurrentSession(), *title, m_surface->source()->toPlainText());
    // The design view keeps its document, which is now saved under the new title.
    CurrentTemplate = *title;
    {
        const QSignalBlocker block(m_box);
        if (m_box->findText(*title, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            m_box->addItem(*title);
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
    if (QFileInfo::exists(html::TemplatePath(*title)) && !Msg::askOkCancel(OverwriteText, u"提示"_s))
        return false;
    if (!QFileInfo(file).isFile())
        return false;
    html::ImportTemplate(RefDb(), CurrentSession(), *title, file);
    CurrentTemplate = *title;
    {
        const QSignalBlocker block(m_box);
        if (m_box->findText(*title, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            m_box->addItem(*title);
    }
    setBoxText(*title);
    // The imported file is what the operator wants to see; keeping the previous document would have
    // the next save write it over the import.
    m_surface->openInDesignMode(html::TemplatePath(*title));
    return true;
}

void TForm_HTML_template::SpeedButton26Click()
{
    if (html::TemplatePath(CurrentTemplate).isEmpty())
        return;
    m_surface->flushSource();
    // The source view takes the design body, which writes the template's file.
    m_surface->sourceFromDesign();
}

void TForm_HTML_template::SpeedButton25Click()
{
    if (CurrentTemplate.isEmpty())
        return;
    if (!Msg::askOkCancel(u"确定删除当前模板吗？"_s))
        return;
    html::DeleteTemplate(RefDb(), CurrentSession(), CurrentTemplate);
    // A deleted template binds nothing any more: showing the source page must not write its file again.
    CurrentTemplate.clear();
    m_surface->openInDesignMode(u"about:blank"_s);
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

void TForm_HTML_template::InsertMacro(const QString& path)
{
    m_surface->runEditCommand(u"insertIMAGE"_s, path, false);
}
