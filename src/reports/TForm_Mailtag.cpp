#include "reports/TForm_Mailtag.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double LabelWidth = 206.1;
constexpr double LabelHeight = 47.4;

report::ReportTemplate Layout()
{
    report::ReportBuilder b(u"信签"_s);
    b.page(u"A4"_s, false, { 2, 2, 2, 2 }).defaultFont({ u"黑体"_s, 14, true });

    report::BandRef label = b.masterData(bandlayout::Rows, LabelHeight);
    label.labels({ 1, 6, LabelWidth, 0, 0 });
    // Positions are where each text begins; a box starts a padding's width before it. Captions end
    // where their value begins, values run to the label's right edge (or the next caption).
    constexpr double Pad = 1;
    auto put = [&](const QString& name, double top, double left, double right, const QString& text) {
        label.text(name, { left - Pad, top, right - left + Pad, 7 }, text)
            .valign(report::VAlign::Top)
            .wrap(false)
            .fill(Qt::white);
    };
    put({}, 2.1, 6.4, 22.8, u"邮编："_s);
    put({}, 2.1, 22.8, LabelWidth, u"[邮编]"_s);
    put({}, 10.6, 10.6, 37.0, u"收件地址："_s);
    put({}, 10.6, 37.0, LabelWidth, u"[地址]"_s);
    put({}, 19.1, 14.8, 36.2, u"收件人："_s);
    put({}, 19.1, 36.2, 84.7, u"[姓名]"_s);
    put({}, 19.1, 84.7, 101.9, u"电话："_s);
    put({}, 19.1, 101.9, LabelWidth, u"[电话号码]"_s);
    put({}, 27.5, 10.6, 38.1, u"寄件地址："_s);
    put(u"QRLabel4"_s, 27.5, 38.1, LabelWidth, QString());
    put({}, 38.1, 63.5, 79.9, u"邮编："_s);
    put(u"QRLabel5"_s, 38.1, 79.9, LabelWidth, QString());
    label.hline(2.1, 44.5, 202.1).lineStyle(report::LineStyle::Dot);
    return b.build();
}

} // namespace

TForm_Mailtag::TForm_Mailtag(QObject* owner)
    : BandReportForm(Layout(), { u"客户"_s }, owner)
{
}
