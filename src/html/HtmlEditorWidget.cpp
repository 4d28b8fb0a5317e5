#include "html/HtmlEditorWidget.h"

#include "common/DialogWidget.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/ShellWidget.h"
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
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// The design view shows each placeholder as a labelled picture, drawn here, so that a template reads
// as it will be filled without picture files beside it.
class DesignView : public QTextEdit {
public:
    using QTextEdit::QTextEdit;

    QVariant loadResource(int type, const QUrl& name) override
    {
        if (type == QTextDocument::ImageResource) {
            static const QList<std::pair<QString, QString>> labels{
                {html::MacroName, u"商品名称"_s}, {html::MacroSpec, u"商品规格"_s},
                {html::MacroDesc, u"商品说明"_s}, {html::MacroPicture, u"图片地址"_s},
                {html::MacroNotes, u"交易须知"_s}, {html::MacroPayment, u"汇款方式"_s}};
            const QString path = name.toString();
            for (const auto& [macro, label] : labels)
                if (path == macro || path.endsWith(u'/' + macro))
                    return MacroPicture(label);
            // Only pictures beside the file are shown; addresses on the web are the browser's business.
            if (!name.isLocalFile() && !name.isRelative())
                return {};
        }
        return QTextEdit::loadResource(type, name);
    }

private:
    static QImage MacroPicture(const QString& label)
    {
        QFont font;
        font.setPointSize(9);
        const QFontMetrics metrics(font);
        const QString text = u'[' + label + u']';
        QImage image(metrics.horizontalAdvance(text) + 8, metrics.height() + 6, QImage::Format_ARGB32);
        image.fill(QColor(0xFF, 0xF4, 0xC0));
        QPainter p(&image);
        p.setFont(font);
        p.setPen(QColor(0x99, 0x66, 0x00));
        p.drawRect(image.rect().adjusted(0, 0, -1, -1));
        p.setPen(Qt::blue);
        p.drawText(image.rect(), Qt::AlignCenter, text);
        return image;
    }
};

struct ButtonLook {
    QString glyph;
    QString tip;
};

ButtonLook LookOf(const QString& command)
{
    static const QHash<QString, ButtonLook> looks{
        {u"insertimage"_s, {u"图"_s, u"插入图片"_s}}, {u"copy"_s, {u"复"_s, u"复制"_s}},
        {u"cut"_s, {u"剪"_s, u"剪切"_s}}, {u"delete"_s, {u"删"_s, u"删除"_s}},
        {u"paste"_s, {u"贴"_s, u"粘贴"_s}}, {u"bold"_s, {u"B"_s, u"粗体"_s}},
        {u"italic"_s, {u"I"_s, u"斜体"_s}}, {u"underline"_s, {u"U"_s, u"下划线"_s}},
        {u"justifyleft"_s, {u"左"_s, u"左对齐"_s}}, {u"justifycenter"_s, {u"中"_s, u"居中"_s}},
        {u"justifyright"_s, {u"右"_s, u"右对齐"_s}}, {u"inserthorizontalrule"_s, {u"—"_s, u"水平线"_s}},
        {u"insertorderedlist"_s, {u"1."_s, u"编号"_s}}, {u"insertunorderedlist"_s, {u"•"_s, u"项目符号"_s}},
        {u"backcolor"_s, {u"底"_s, u"背景颜色"_s}}, {u"forecolor"_s, {u"A"_s, u"文字颜色"_s}},
        {u"createlink"_s, {u"链"_s, u"超链接"_s}}, {u"unlink"_s, {u"断"_s, u"取消链接"_s}},
        {u"subscript"_s, {u"x₂"_s, u"下标"_s}}, {u"superscript"_s, {u"x²"_s, u"上标"_s}}};
    return looks.value(command.toLower(), {command, command});
}

} // namespace

HtmlEditorWidget::HtmlEditorWidget(const HtmlSurfaceNames& names, QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(u"PageControl1"_s);
    m_pages->setTabPosition(QTabWidget::South);
    outer->addWidget(m_pages);

    auto* designPage = new QWidget;
    designPage->setObjectName(names.designPage);
    auto* designLayout = new QVBoxLayout(designPage);
    designLayout->setContentsMargins(2, 2, 2, 2);
    designLayout->setSpacing(2);
    m_designTop = new QVBoxLayout;
    designLayout->addLayout(m_designTop);
    m_toolbar = new QHBoxLayout;
    m_toolbar->setSpacing(1);
    designLayout->addLayout(m_toolbar);

    m_fontName = new QComboBox(designPage);
    m_fontName->setObjectName(u"ComboBox1"_s);
    m_fontName->setEditable(true);
    m_fontName->setMaxVisibleItems(30);
    m_fontName->addItems(QFontDatabase::families());
    m_fontName->setCurrentText(u"宋体"_s);
    m_fontName->setMinimumWidth(140);
    m_fontName->setToolTip(u"字体"_s);
    m_toolbar->addWidget(m_fontName);
    m_fontSize = new QComboBox(designPage);
    m_fontSize->setObjectName(u"suiComboBox3"_s);
    m_fontSize->setEditable(true);
    m_fontSize->addItems({u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s});
    m_fontSize->setCurrentText(u"3"_s);
    m_fontSize->setToolTip(u"字号"_s);
    m_toolbar->addWidget(m_fontSize);
    // A typed name or size counts when the typing is done, not at every letter.
    connect(m_fontName, &QComboBox::activated, this, [this] { guarded([this] { applyFontName(); }); });
    connect(m_fontName->lineEdit(), &QLineEdit::editingFinished, this, [this] { guarded([this] { applyFontName(); }); });
    connect(m_fontSize, &QComboBox::activated, this, [this] { guarded([this] { applyFontSize(); }); });
    connect(m_fontSize->lineEdit(), &QLineEdit::editingFinished, this, [this] { guarded([this] { applyFontSize(); }); });

    for (qsizetype i = 0; i < names.buttons.size() && i < names.commands.size(); ++i) {
        const QString command = names.commands[i];
        const ButtonLook look = LookOf(command);
        auto* button = new QToolButton(designPage);
        button->setObjectName(names.buttons[i]);
        button->setAutoRaise(true);
        button->setFixedSize(23, 22);
        button->setText(look.glyph);
        button->setToolTip(look.tip);
        if (command.compare(u"Bold"_s, Qt::CaseInsensitive) == 0) {
            QFont f = button->font();
            f.setBold(true);
            button->setFont(f);
        }
        connect(button, &QToolButton::clicked, this, [this, command] {
            guarded([this, command] { runEditCommand(command); });
        });
        m_toolbar->addWidget(button);
    }
    m_toolbar->addStretch(1);

    m_design = new DesignView(designPage);
    m_design->setObjectName(u"CppWebBrowser1"_s);
    m_design->setAcceptRichText(true);
    m_design->setContextMenuPolicy(Qt::ActionsContextMenu);
    designLayout->addWidget(m_design, 1);
    m_pages->addTab(designPage, names.designCaption);

    m_source = new QPlainTextEdit;
    m_source->setObjectName(u"Memo1"_s);
    m_source->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_source->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    auto* sourcePage = new QWidget;
    sourcePage->setObjectName(names.sourcePage);
    auto* sourceLayout = new QVBoxLayout(sourcePage);
    sourceLayout->setContentsMargins(2, 2, 2, 2);
    sourceLayout->addWidget(m_source);
    m_pages->addTab(sourcePage, names.sourceCaption);

    m_tutorial = new QTextBrowser;
    m_tutorial->setObjectName(u"CppWebBrowser2"_s);
    m_tutorial->setOpenLinks(false);
    auto* tutorialPage = new QWidget;
    tutorialPage->setObjectName(names.tutorialPage);
    auto* tutorialLayout = new QVBoxLayout(tutorialPage);
    tutorialLayout->setContentsMargins(2, 2, 2, 2);
    tutorialLayout->addWidget(m_tutorial);
    m_pages->addTab(tutorialPage, names.tutorialCaption);
    // Our own pages open in place; anything else goes to the one link opener, which takes only web
    // and mail addresses.
    connect(m_tutorial, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        guarded([this, url] {
            const QUrl target = m_tutorial->source().resolved(url);
            if (target.scheme() == u"qrc"_s)
                m_tutorial->setSource(target);
            else
                OpenInShell(url);
        });
    });

    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) { guarded([this, index] { pageShown(index); }); });

    m_sourcePause.setSingleShot(true);
    m_sourcePause.setInterval(600);
    // The pause has run out: the design view takes the source as it stands.
    connect(&m_sourcePause, &QTimer::timeout, this,
            [this] { guarded([this] { loadDesign(m_source->toPlainText(), m_designFolder); }); });
    connect(m_source, &QPlainTextEdit::textChanged, this, [this] {
        if (m_settingSource)
            return;
        Q_EMIT edited();
        m_sourcePause.start();
    });
    connect(m_design->document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_loading)
            Q_EMIT edited();
    });
}

void HtmlEditorWidget::addToolbarWidget(QWidget* widget)
{
    m_toolbar->insertWidget(m_toolbar->count() - 1, widget);
}

void HtmlEditorWidget::loadDesign(const QString& html, const QString& folder)
{
    m_loading = true;
    m_designFolder = folder;
    QTextDocument* doc = m_design->document();
    doc->setBaseUrl(folder.isEmpty() ? QUrl() : QUrl::fromLocalFile(folder + u'/'));
    m_design->setHtml(html::StrayParagraphEndsAsBreaks(html));
    m_loading = false;
}

void HtmlEditorWidget::openInDesignMode(const QString& path)
{
    if (path.isEmpty() || path == u"about:blank"_s)
        loadDesign({}, html::TemplateFolder());
    else
        loadDesign(html::ReadHtmlFile(path), QFileInfo(path).absolutePath());
}

QString HtmlEditorWidget::bodyHtml() const
{
    return html::SerializeBody(*m_design->document());
}

void HtmlEditorWidget::setSourceText(const QString& text)
{
    m_sourcePause.stop();
    m_settingSource = true;
    m_source->setPlainText(text);
    m_settingSource = false;
    const QString bound = m_boundFile ? m_boundFile() : QString();
    if (!bound.isEmpty()) {
        // Files end with a line break, as saved templates and descriptions do.
        html::WriteHtmlFile(bound, text.isEmpty() ? text : html::WithLineEnds(text));
        loadDesign(text, QFileInfo(bound).absolutePath());
    } else {
        loadDesign(text, m_designFolder);
    }
}

void HtmlEditorWidget::sourceFromDesign()
{
    flushSource();
    setSourceText(bodyHtml());
}

void HtmlEditorWidget::flushSource()
{
    if (!m_sourcePause.isActive())
        return;
    m_sourcePause.stop();
    loadDesign(m_source->toPlainText(), m_designFolder);
}

void HtmlEditorWidget::pageShown(int index)
{
    if (index == 1)
        sourceFromDesign();
    else if (index == 2)
        m_tutorial->setSource(QUrl(u"qrc:/help/html-editor.html"_s));
    else
        flushSource();
}

void HtmlEditorWidget::applyFontName()
{
    runEditCommand(u"FontName"_s, m_fontName->currentText(), false);
}

void HtmlEditorWidget::applyFontSize()
{
    runEditCommand(u"FontSize"_s, m_fontSize->currentText(), false);
}

void HtmlEditorWidget::runEditCommand(const QString& command, const QString& value, bool showUi)
{
    const QString c = command.toLower();
    QTextEdit* d = m_design;
    QTextCursor cursor = d->textCursor();
    QTextCharFormat f;
    auto merge = [&] { d->mergeCurrentCharFormat(f); };

    if (c == u"fontname"_s) {
        if (value.isEmpty())
            return;
        f.setFontFamilies(QStringList{value});
        merge();
    } else if (c == u"fontsize"_s) {
        // The sizes of the font element; a word means nothing, a number out of range is the nearest.
        bool ok = false;
        const int size = value.trimmed().toInt(&ok);
        if (!ok)
            return;
        f.setProperty(QTextFormat::FontSizeAdjustment, std::clamp(size, 1, 7) - 3);
        merge();
    } else if (c == u"insertimage"_s) {
        QString address = value;
        if (address.isEmpty() && showUi)
            address = Msg::inputText(u"插入图片"_s, u"图片地址："_s, u"http://"_s).value_or(QString()).trimmed();
        if (address.isEmpty() || address == u"http://"_s)
            return;
        QTextImageFormat image;
        image.setName(address);
        cursor.insertImage(image);
    } else if (c == u"copy"_s) {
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
    } else if (c == u"bold"_s) {
        f.setFontWeight(d->currentCharFormat().fontWeight() >= QFont::DemiBold ? QFont::Normal : QFont::Bold);
        merge();
    } else if (c == u"italic"_s) {
        f.setFontItalic(!d->currentCharFormat().fontItalic());
        merge();
    } else if (c == u"underline"_s) {
        f.setFontUnderline(!d->currentCharFormat().fontUnderline());
        merge();
    } else if (c == u"justifyleft"_s) {
        d->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    } else if (c == u"justifycenter"_s) {
        d->setAlignment(Qt::AlignHCenter);
    } else if (c == u"justifyright"_s) {
        d->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    } else if (c == u"inserthorizontalrule"_s) {
        cursor.beginEditBlock();
        QTextBlockFormat rule;
        rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
        cursor.insertBlock(rule);
        cursor.insertBlock(QTextBlockFormat());
        cursor.endEditBlock();
        d->setTextCursor(cursor);
    } else if (c == u"insertorderedlist"_s || c == u"insertunorderedlist"_s) {
        const auto style = c == u"insertorderedlist"_s ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc;
        QTextList* list = cursor.currentList();
        if (list && list->format().style() == style) {
            // The same command again takes the paragraphs out of the list.
            cursor.beginEditBlock();
            const QTextBlock first = d->document()->findBlock(cursor.selectionStart());
            const QTextBlock last = d->document()->findBlock(cursor.selectionEnd());
            for (QTextBlock b = first; b.isValid(); b = b.next()) {
                if (b.textList())
                    b.textList()->remove(b);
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
    } else if (c == u"backcolor"_s || c == u"forecolor"_s) {
        QString colour = value;
        if (colour.isEmpty() && showUi) {
            const auto chosen = Msg::colour(c == u"backcolor"_s ? u"背景颜色"_s : u"文字颜色"_s, 0xFF000000u);
            if (!chosen)
                return;
            colour = html::HtmlColour(html::ColourNumber(*chosen));
        }
        const QColor qc(colour);
        if (!qc.isValid())
            return;
        if (c == u"backcolor"_s)
            f.setBackground(qc);
        else
            f.setForeground(qc);
        merge();
    } else if (c == u"createlink"_s) {
        QString href = value;
        if (href.isEmpty() && showUi)
            href = Msg::inputText(u"超链接"_s, u"链接地址："_s, u"http://"_s).value_or(QString()).trimmed();
        if (href.isEmpty() || href == u"http://"_s)
            return;
        f.setAnchor(true);
        f.setAnchorHref(href);
        f.setFontUnderline(true);
        f.setForeground(palette().link());
        if (!cursor.hasSelection()) {
            cursor.insertText(href, f); // the address stands for itself when nothing is selected
            return;
        }
        cursor.mergeCharFormat(f);
    } else if (c == u"unlink"_s) {
        if (!cursor.hasSelection()) {
            // The whole link the caret stands in.
            const QTextBlock b = cursor.block();
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment fr = it.fragment();
                if (fr.charFormat().isAnchor() && fr.position() <= cursor.position()
                    && cursor.position() <= fr.position() + fr.length()) {
                    cursor.setPosition(fr.position());
                    cursor.setPosition(fr.position() + fr.length(), QTextCursor::KeepAnchor);
                    break;
                }
            }
            if (!cursor.hasSelection())
                return;
        }
        f.setAnchor(false);
        f.setAnchorHref(QString());
        f.setFontUnderline(false);
        f.setForeground(QBrush());
        cursor.mergeCharFormat(f);
    } else if (c == u"subscript"_s || c == u"superscript"_s) {
        const auto wanted = c == u"subscript"_s ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignSuperScript;
        f.setVerticalAlignment(d->currentCharFormat().verticalAlignment() == wanted ? QTextCharFormat::AlignNormal
                                                                                     : wanted);
        merge();
    } else if (c == u"print"_s) {
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        if (ExecDialog(dialog) == QDialog::Accepted)
            d->print(&printer);
    } else if (c == u"undo"_s) {
        d->undo();
    } else if (c == u"redo"_s) {
        d->redo();
    }
}
