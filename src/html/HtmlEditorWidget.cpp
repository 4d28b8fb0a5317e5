#include "html/HtmlEditorWidget.h"
#include "ui_HtmlEditorWidget.h"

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

// The property of a toolbar button that holds the command it runs.
constexpr char CommandProperty[] = "command";

// The toolbar's picture buttons, left to right: those that run a command.
QList<QToolButton*> CommandButtons(const QLayout* toolbar)
{
    QList<QToolButton*> buttons;
    for (int i = 0; i < toolbar->count(); ++i) {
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

} // namespace

QVariant HtmlDesignView::loadResource(int type, const QUrl& name)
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
        connect(button, &QToolButton::clicked, this, [this, button] {
            guarded([this, button] { runEditCommand(button->property(CommandProperty).toString()); });
        });
    }

    // Our own pages open in place; anything else goes to the one link opener, which takes only web
    // and mail addresses.
    connect(ui->CppWebBrowser2, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        guarded([this, url] {
            const QUrl target = ui->CppWebBrowser2->source().resolved(url);
            if (target.scheme() == u"qrc"_s)
                ui->CppWebBrowser2->setSource(target);
            else
                OpenInShell(url);
        });
    });

    connect(ui->PageControl1, &QTabWidget::currentChanged, this,
            [this](int index) { guarded([this, index] { pageShown(index); }); });

    m_sourcePause.setSingleShot(true);
    m_sourcePause.setInterval(600);
    // The pause has run out: the design view takes the source as it stands.
    connect(&m_sourcePause, &QTimer::timeout, this,
            [this] { guarded([this] { loadDesign(ui->Memo1->toPlainText(), m_designFolder); }); });
    connect(ui->Memo1, &QPlainTextEdit::textChanged, this, [this] {
        if (m_settingSource)
            return;
        Q_EMIT edited();
        m_sourcePause.start();
    });
    connect(ui->CppWebBrowser1->document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_loading)
            Q_EMIT edited();
    });
}

HtmlEditorWidget::HtmlEditorWidget(const HtmlSurfaceNames& names, QWidget* parent) : HtmlEditorWidget(parent)
{
    setNames(names);
}

HtmlEditorWidget::~HtmlEditorWidget() { delete ui; }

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
    ui->toolbar->insertWidget(ui->toolbar->count() - 1, widget);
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

void HtmlEditorWidget::loadDesign(const QString& html, const QString& folder)
{
    m_loading = true;
    m_designFolder = folder;
    QTextDocument* doc = ui->CppWebBrowser1->document();
    doc->setBaseUrl(folder.isEmpty() ? QUrl() : QUrl::fromLocalFile(folder + u'/'));
    ui->CppWebBrowser1->setHtml(html::StrayParagraphEndsAsBreaks(html));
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
    return html::SerializeBody(*ui->CppWebBrowser1->document());
}

void HtmlEditorWidget::setSourceText(const QString& text)
{
    m_sourcePause.stop();
    m_settingSource = true;
    ui->Memo1->setPlainText(text);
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
    loadDesign(ui->Memo1->toPlainText(), m_designFolder);
}

void HtmlEditorWidget::pageShown(int index)
{
    if (index == 1)
        sourceFromDesign();
    else if (index == 2)
        ui->CppWebBrowser2->setSource(QUrl(u"qrc:/help/html-editor.html"_s));
    else
        flushSource();
}

void HtmlEditorWidget::applyFontName()
{
    runEditCommand(u"FontName"_s, ui->ComboBox1->currentText(), false);
}

void HtmlEditorWidget::applyFontSize()
{
    runEditCommand(u"FontSize"_s, ui->suiComboBox3->currentText(), false);
}

void HtmlEditorWidget::runEditCommand(const QString& command, const QString& value, bool showUi)
{
    const QString c = command.toLower();
    QTextEdit* d = ui->CppWebBrowser1;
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
