#include "html/TForm_EditHTML.h"
#include "ui_TForm_EditHTML.h"

#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "common/ShellWidget.h"
#include "data/Db.h"
#include "html/HtmlEditorWidget.h"
#include "html/HtmlMacros.h"
#include "html/HtmlTemplates.h"
#include "html/HtmlText.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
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

TForm_EditHTML::TForm_EditHTML(QWidget* parent) : QDialog(parent), ui(new Ui::TForm_EditHTML)
{
    ui->setupUi(this);
    ui->surface->setNames(SurfaceNames());
    ui->surface->setBoundFile([] { return html::WorkingCopyPath(); });
    connect(ui->surface, &HtmlEditorWidget::edited, this, [this] { m_modified = true; });
    // The template row is shown on the design page, above the toolbar. The form has it after the surface
    // so that Tab comes to it after the surface's controls, as the shortcuts expect.
    ui->windowLayout->removeWidget(ui->templateBar);
    ui->surface->designTop()->addWidget(ui->templateBar);
    ui->SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    ui->SpeedButton22->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));

    auto onTriggered = [this](QAction* action, std::function<void()> work) {
        connect(action, &QAction::triggered, this, [work] { guarded(work); });
    };
    // The menu's keys keep their usual meaning on this desktop: Ctrl+C copies, Ctrl+V pastes, Ctrl+P prints.
    onTriggered(ui->N13, [this] { SpeedButton22Click(); });
    onTriggered(ui->N3, [this] { N3Click(); });
    onTriggered(ui->N4, [this] { ui->surface->runEditCommand(u"Print"_s); });
    onTriggered(ui->N15, [this] { reject(); });
    onTriggered(ui->N9, [this] { ui->surface->runEditCommand(u"Undo"_s); });
    onTriggered(ui->N11, [this] { ui->surface->runEditCommand(u"Redo"_s); });
    onTriggered(ui->N6, [this] { ui->surface->runEditCommand(u"COPY"_s); });
    onTriggered(ui->N7, [this] { ui->surface->runEditCommand(u"PASTE"_s); });
    onTriggered(ui->N8, [this] { ui->surface->runEditCommand(u"CUT"_s); });

    auto* panel0 = new QLabel(u"编辑"_s, ui->StatusBar1);
    panel0->setFixedWidth(100);
    ui->StatusBar1->addWidget(panel0);
    ui->StatusBar1->addWidget(new QLabel(u"请选择模板..."_s, ui->StatusBar1), 1);

    connect(ui->SpeedButton1, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton1Click(); }); });
    connect(ui->SpeedButton22, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton22Click(); }); });
}

TForm_EditHTML::~TForm_EditHTML() { delete ui; }

HtmlEditorWidget* TForm_EditHTML::surface() const
{
    return ui->surface;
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
    ui->surface->openInDesignMode(html::WorkingCopyPath());
    ui->suiComboBox1->clear();
    ui->suiComboBox1->addItems(html::TemplateTitles(TemplatesDb()));
    ui->suiComboBox1->setCurrentIndex(-1);
    ui->suiComboBox1->setEditText({});
    m_modified = false;
    // Storing the description needs the right to change the catalogue: without it the window only shows
    // the description, before anything is typed that could not be stored.
    if (!HasRight(CurrentSession(), rights::DirectoryEdit)) {
        ui->surface->setReadOnly(true);
        ui->SpeedButton1->setEnabled(false);
        ui->SpeedButton22->setEnabled(false);
        ui->N13->setEnabled(false);
        Msg::info(RightDenied().message());
    }
}

void TForm_EditHTML::SpeedButton1Click()
{
    const QString title = ui->suiComboBox1->currentText();
    if (title.isEmpty())
        return;
    const QString path = html::ListedTemplateFile(TemplatesDb(), title);
    if (path.isEmpty())
        return;
    bool damaged = false;
    ui->surface->setSourceText(html::ReadHtmlFile(path, &damaged));
    ui->surface->setSourceText(html::ExpandHtmlMacros(MainDb(), GoodsCode, ui->surface->sourceViewText()));
    m_modified = true;
    // What is saved from here on has lost those bytes: the operator learns it before saving.
    if (damaged)
        Msg::info(u"模板文件“%1”中有不能按它的编码读出的字节，描述中显示为“\uFFFD”。"_s.arg(QFileInfo(path).fileName()));
}

void TForm_EditHTML::SpeedButton22Click()
{
    ui->surface->flushSource();
    ui->surface->sourceFromDesign();
    if (html::SaveGoodsHtml(MainDb(), CurrentSession(), GoodsCode, ui->surface->sourceViewText()))
        m_saved = true;
    m_modified = false;
}

void TForm_EditHTML::N3Click()
{
    // The working copy as last written, in a file of its own that declares its encoding and runs no
    // script in the desktop's browser. The file lives in a folder only this user can enter, made once
    // per run: a fixed name in the shared temporary folder could be taken first by another user. The
    // folder stays until the program ends, since the browser reads the file after this returns.
    static QTemporaryDir folder(QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                                    .filePath(u"quorvel-preview-XXXXXX"_s));
    if (!folder.isValid()) {
        Msg::info(u"无法创建临时文件夹：%1"_s.arg(folder.errorString()));
        return;
    }
    const QString path = folder.filePath(u"preview.htm"_s);
    html::WriteHtmlFile(path, html::PreviewHtml(html::ReadHtmlFile(html::WorkingCopyPath())));
    OpenOwnFile(path);
}

void TForm_EditHTML::reject()
{
    if (m_modified && !Msg::askOkCancel(u"描述已经修改，还没有保存，确定关闭吗？"_s))
        return;
    QDialog::reject();
}
