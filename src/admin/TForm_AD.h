#pragma once
// "电子商情": the news page of config.ini [Web] News, shown without scripts. It lives for the whole run
// but loads nothing until it is shown; every show loads the page afresh. Only an https address is
// loaded; links on the page open in the desktop's browser (web and mail addresses only).

#include <QUrl>
#include <QWidget>

namespace Ui {
class TForm_AD;
}
class HttpFetch;
struct HttpAnswer;

class TForm_AD : public QWidget {
    Q_OBJECT

public:
    explicit TForm_AD(QWidget* parent = nullptr);
    ~TForm_AD() override;

    void FormShow();
    // How many times the page was requested; for tests.
    int requestsMade() const { return m_requests; }
    bool loading() const;

Q_SIGNALS:
    void pageFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void replied(const HttpAnswer& answer);
    void showText(const QString& text);

    Ui::TForm_AD* ui;
    HttpFetch* m_http;
    QUrl m_page;
    int m_requests = 0;
    bool m_placed = false; // centred on the main window at the first show only
};

extern TForm_AD* Form_AD;
