#include "html/TForm_EditHTML.h"

#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "common/ShellWidget.h"
#include "data/Db.h"
#include "html/HtmlEditorWidget.h"
#include "html/HtmlMacros.h"
#include "html/HtmlTemplates.h"
#include "html/HtmlText.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

HtmlSurfaceNames SurfaceNames()
{
    return {u"TabSheet1"_s, u"编辑模式"_s, u"TabSheet2"_s, u"HTML源代码"_s, u"TabSheet3"_s, u"HTML教程"_s,
            {u"SpeedButton2"_s, u"SpeedButton3"_s, u"SpeedButton4"_s, u"SpeedButton5"_s, u"SpeedButton10"_s,
             u"SpeedButton7"_s, u"SpeedButton6"_s, u"SpeedButton18"_s, u"SpeedButton9"_s, u"SpeedButton8"_s,
             u"SpeedButton11"_s, u"SpeedButton12"_s, u"SpeedButton13"_s, u"SpeedButton17"_s, u"SpeedButton15"_s,
             u"SpeedButton19"_s, u"SpeedButton16"_s, u"SpeedButton14"_s, u"SpeedButton20"_s, u"SpeedButton21"_s},
            {u"insertIMAGE"_s, u"COPY"_s, u"CUT"_s, u"DELETE"_s, u"PASTE"_s, u"Bold"_s, u"Italic"_s,
             u"Underline"_s, u"JustifyLeft"_s, u"JustifyCenter"_s, u"JustifyRight"_s, u"InsertHorizontalRule"_s,
             u"InsertOrderedList"_s, u"InsertUNorderedList"_s, u"BackColor"_s, u"ForeColor"_s, u"CreateLink"_s,
             u"Unlink"_s, u"Subscript"_s, u"Superscript"_s}};
}

} // namespace

TForm_EditHTML::TForm_EditHTML(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"TForm_EditHTML"_s);
    setWindowTitle(u"HTML编辑器"_s);
    setModal(true);
    resize(900, 640);

    m_surface = new HtmlEditorWidget(SurfaceNames(), this);
    m_surface->setBoundFile([] { return html::WorkingCopyPath(); });
    connect(m_surface, &HtmlEditorWidget::edited, this, [this] { m_modified = true; });

    auto* top = new QHBoxLayout;
    top->setSpacing(2);
    auto* panel = new QLabel(u" 模板>>"_s, this);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setMargin(2);
    top->addWidget(panel);
    m_box = new QComboBox(this);
    m_box->setObjectName(u"suiComboBox1"_s);
    m_box->setEditable(true);
    m_box->setInsertPolicy(QComboBox::NoInsert);
    m_box->setMinimumWidth(200);
    m_box->setToolTip(u"模板"_s);
    top->addWidget(m_box);
    auto* apply = new QToolButton(this);
    apply->setObjectName(u"SpeedButton1"_s);
    apply->setText(u"应用模板"_s);
    apply->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    apply->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    apply->setStyleSheet(u"color: blue;"_s);
    apply->setAutoRaise(true);
    top->addWidget(apply);
    auto* save = new QToolButton(this);
    save->setObjectName(u"SpeedButton22"_s);
    save->setText(u"保存编辑"_s);
    save->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    save->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    save->setStyleSheet(u"color: blue;"_s);
    save->setAutoRaise(true);
    top->addWidget(save);
    top->addStretch(1);
    m_surface->designTop()->addLayout(top);

    auto* menus = new QMenuBar(this);
    menus->setObjectName(u"MainMenu1"_s);
    auto item = [this](QMenu* menu, const char* name, const QString& text, const QKeySequence& keys,
                       std::function<void()> work) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [work] { guarded(work); });
        return action;
    };
    // The keys keep their usual meaning on this desktop: Ctrl+C copies, Ctrl+V pastes, Ctrl+P prints.
    QMenu* file = menus->addMenu(u"文件"_s);
    item(file, "N13", u"保存"_s, QKeySequence(u"Ctrl+S"_s), [this] { SpeedButton22Click(); });
    file->addSeparator();
    item(file, "N3", u"预览[&V]"_s, QKeySequence(u"F5"_s), [this] { N3Click(); });
    item(file, "N4", u"打印[&P]"_s, QKeySequence(u"Ctrl+P"_s), [this] { m_surface->runEditCommand(u"Print"_s); });
    file->addSeparator();
    item(file, "N15", u"关闭[&C]"_s, QKeySequence(u"Ctrl+W"_s), [this] { reject(); });
    QMenu* edit = menus->addMenu(u"编辑"_s);
    item(edit, "N9", u"撤销[&U]"_s, QKeySequence(u"Ctrl+Z"_s), [this] { m_surface->runEditCommand(u"Undo"_s); });
    item(edit, "N11", u"重复[&R]"_s, QKeySequence(u"Ctrl+Y"_s), [this] { m_surface->runEditCommand(u"Redo"_s); });
    edit->addSeparator();
    item(edit, "N6", u"复制[&C]"_s, QKeySequence(u"Ctrl+C"_s), [this] { m_surface->runEditCommand(u"COPY"_s); });
    item(edit, "N7", u"粘贴[&P]"_s, QKeySequence(u"Ctrl+V"_s), [this] { m_surface->runEditCommand(u"PASTE"_s); });
    item(edit, "N8", u"剪切[&T]"_s, QKeySequence(u"Ctrl+X"_s), [this] { m_surface->runEditCommand(u"CUT"_s); });

    m_status = new QStatusBar(this);
    m_status->setObjectName(u"StatusBar1"_s);
    m_status->setSizeGripEnabled(false);
    auto* panel0 = new QLabel(u"编辑"_s, m_status);
    panel0->setFixedWidth(100);
    m_status->addWidget(panel0);
    m_status->addWidget(new QLabel(u"请选择模板..."_s, m_status), 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menus);
    layout->addWidget(m_surface, 1);
    layout->addWidget(m_status);

    connect(apply, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton1Click(); }); });
    connect(save, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton22Click(); }); });
}

void TForm_EditHTML::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        guarded([this] { FormShow(); });
    }
}

void TForm_EditHTML::FormShow()
{
    m_surface->openInDesignMode(html::WorkingCopyPath());
    m_box->clear();
    m_box->addItems(html::TemplateTitles(RefDb()));
    m_box->setCurrentIndex(-1);
    m_box->setEditText({});
    m_modified = false;
}

void TForm_EditHTML::SpeedButton1Click()
{
    const QString title = m_box->currentText();
    if (title.isEmpty())
        return;
    const QString path = html::ListedTemplateFile(RefDb(), title);
    if (path.isEmpty())
        return;
    m_surface->setSourceText(html::ReadHtmlFile(path));
    m_surface->setSourceText(html::ExpandHtmlMacros(MainDb(), GoodsCode, m_surface->source()->toPlainText()));
    m_modified = true;
}

void TForm_EditHTML::SpeedButton22Click()
{
    m_surface->flushSource();
    m_surface->sourceFromDesign();
    if (html::SaveGoodsHtml(MainDb(), CurrentSession(), GoodsCode, m_surface->source()->toPlainText()))
        m_saved = true;
    m_modified = false;
}

void TForm_EditHTML::N3Click()
{
    // The working copy as last written, in a file of its own that declares its encoding and runs no
    // script in the desktop's browser.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    const QString path = QDir(folder).filePath(u"quorvel-html-preview.htm"_s);
    html::WriteHtmlFile(path, html::PreviewHtml(html::ReadHtmlFile(html::WorkingCopyPath())));
    OpenOwnFile(path);
}

void TForm_EditHTML::reject()
{
    if (m_modified && !Msg::askOkCancel(u"描述已经修改，还没有保存，确定关闭吗？"_s))
        return;
    QDialog::reject();
}
