#include "admin/TForm_AD.h"
#include "ui_TForm_AD.h"

#include "common/FormUi.h"

#include "admin/AboutNews.h"
#include "common/HttpFetch.h"
#include "common/ShellWidget.h"
#include "html/BoundedDocument.h"

#include <QShowEvent>
#include <QStringDecoder>
#include <QTextBrowser>

using namespace Qt::Literals::StringLiterals;

TForm_AD* Form_AD = nullptr;

namespace {
// A page that has not arrived whole by then is given up, so that the window never waits forever.
constexpr int PageTimeoutMs = 20000;
// A page larger than this, headers included, is not a news page: it is cut as it arrives.
constexpr qint64 PageLimit = 4 * 1024 * 1024;
const QString PageNotShownText = u"商情页面太大或嵌套太深，不能在这里显示。"_s;
} // namespace

TForm_AD::TForm_AD(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(new Ui::TForm_AD), m_http(new HttpFetch(this))
{
    ui->setupUi(this);
    html::UseBoundedDocument(ui->CppWebBrowser1, {});
    EnterPressesOnlyTheFocusedButton(this);
    connect(ui->CppWebBrowser1, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        OpenInShell(m_page.isValid() ? m_page.resolved(link) : link);
    });
}

TForm_AD::~TForm_AD()
{
    m_http->dropAll();
    if (Form_AD == this)
        Form_AD = nullptr;
    delete ui;
}

void TForm_AD::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (auto* owner = parentWidget(); owner && !m_placed) {
        m_placed = true;
        move(owner->geometry().center() - rect().center());
    }
    FormShow();
}

bool TForm_AD::loading() const { return m_http->busy(); }

void TForm_AD::FormShow()
{
    m_http->dropAll();
    const about::NewsAddress address = about::ConfiguredNewsAddress();
    m_page = address.url;
    if (!address.problem.isEmpty()) {
        showText(address.problem);
        ui->StatusBar1->clearMessage();
        return;
    }
    HttpRequest request;
    request.url = m_page;
    request.limit = PageLimit;
    request.totalMs = PageTimeoutMs;
    ++m_requests;
    ui->StatusBar1->showMessage(u"正在打开 %1"_s.arg(m_page.toString()));
    m_http->fetch(request, [this](const HttpAnswer& answer) { replied(answer); });
}

void TForm_AD::replied(const HttpAnswer& answer)
{
    ui->StatusBar1->clearMessage();
    const QUrl finalUrl = answer.finalUrl;
    if (!answer.done() || answer.status >= 400 || finalUrl.scheme().toLower() != u"https"_s) {
        const QString why = !answer.done()      ? answer.why
                            : answer.status >= 400 ? u"HTTP %1"_s.arg(answer.status)
                                                   : u"页面被转到了 https 以外的地址。"_s;
        showText(u"无法打开商情页面：%1\n%2"_s.arg(m_page.toString(), why));
    } else {
        const QByteArray& body = answer.body;
        // The page's own character set when it names one in its header, else UTF-8 (QTextBrowser reads a
        // <meta charset> itself only when given bytes, which it does not take).
        QString charset = QString::fromLatin1(answer.contentType).section(u"charset="_s, 1).section(u';', 0, 0).trimmed();
        QStringDecoder decoder(charset.isEmpty() ? "UTF-8" : charset.toLatin1().constData());
        if (!decoder.isValid())
            decoder = QStringDecoder(QStringDecoder::Utf8);
        m_page = finalUrl;
        // A page from the web names no file of this machine: nothing local is loaded for it.
        html::SetBoundedHtml(ui->CppWebBrowser1, decoder.decode(body), {}, PageNotShownText);
    }
    Q_EMIT pageFinished();
}

void TForm_AD::showText(const QString& text) { ui->CppWebBrowser1->setPlainText(text); }
