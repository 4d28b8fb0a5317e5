#include "stock/TForm_stock_detail.h"

#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/Db.h"
#include "reports/TForm_stockdetailReport.h"
#include "stock/GoodsCatalogue.h"
#include "stock/StockPictures.h"
#include "stock/StockView.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace stock;

namespace {

template <typename W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

qint64 wholeNumber(const QString& text, const QString& field)
{
    bool ok = false;
    const qint64 n = text.trimmed().isEmpty() ? 0 : text.trimmed().toLongLong(&ok);
    if (!ok && !text.trimmed().isEmpty())
        throw AppError(field + u"：请输入数字！"_s);
    return n;
}

} // namespace

TForm_stock_detail::TForm_stock_detail(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"TForm_stock_detail"_s);
    setWindowTitle(u"库存商品明细"_s);
    DBEdit1 = named(new QLineEdit(this), "DBEdit1");
    DBEdit2 = named(new QLineEdit(this), "DBEdit2");
    DBComboBox1 = named(new QComboBox(this), "DBComboBox1");
    DBComboBox1->setEditable(true);
    DBEdit4 = named(new QLineEdit(this), "DBEdit4");
    DBEdit5 = named(new QLineEdit(this), "DBEdit5");
    DBEdit6 = named(new QLineEdit(this), "DBEdit6");
    DBEdit7 = named(new QLineEdit(this), "DBEdit7");
    DBEdit8 = named(new QLineEdit(this), "DBEdit8");
    DBEdit9 = named(new QLineEdit(this), "DBEdit9");
    DBEdit10 = named(new QLineEdit(this), "DBEdit10");
    DBMemo1 = named(new QPlainTextEdit(this), "DBMemo1");
    DBMemo2 = named(new QPlainTextEdit(this), "DBMemo2");
    auto* fields = new QGridLayout;
    const auto row = [&](int r, int c, const QString& caption, QWidget* w) {
        fields->addWidget(new QLabel(caption, this), r, c * 2);
        fields->addWidget(w, r, c * 2 + 1);
    };
    row(0, 0, u"商品编号："_s, DBEdit1);
    row(0, 1, u"商品名称："_s, DBEdit2);
    row(1, 0, u"所属类别："_s, DBComboBox1);
    row(1, 1, u"供货商："_s, DBEdit10);
    row(2, 0, u"库存："_s, DBEdit4);
    row(2, 1, u"订货量："_s, DBEdit5);
    row(3, 0, u"单位："_s, DBEdit6);
    row(3, 1, u"进货单价："_s, DBEdit7);
    row(4, 0, u"规格："_s, DBEdit8);
    row(4, 1, u"警戒库存："_s, DBEdit9);
    fields->addWidget(new QLabel(u"商品说明："_s, this), 5, 0);
    fields->addWidget(DBMemo1, 5, 1, 1, 3);
    fields->addWidget(new QLabel(u"备注："_s, this), 6, 0);
    fields->addWidget(DBMemo2, 6, 1, 1, 3);

    Image1 = named(new QLabel(u"无图片"_s, this), "Image1");
    Image1->setFixedSize(217, 264);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setFrameShape(QFrame::Box);
    Image1->setToolTip(u"双击放大显示"_s);
    Image1->installEventFilter(this);
    StaticText1 = named(new QLabel(u"0张"_s, this), "StaticText1");
    auto* gallery = new QHBoxLayout;
    const QList<std::pair<const char*, QString>> moves{
        {"BitBtn2", u"最前"_s}, {"BitBtn3", u"前一个"_s}, {"BitBtn4", u"后一个"_s}, {"BitBtn5", u"最后"_s}};
    const QList<int> steps{-2, -1, 1, 2};
    for (qsizetype i = 0; i < moves.size(); ++i) {
        auto* b = named(new QPushButton(moves[i].second, this), moves[i].first);
        b->setToolTip(moves[i].second);
        const int step = steps[i];
        connect(b, &QPushButton::clicked, this, [this, step] { movePicture(step); });
        gallery->addWidget(b);
    }
    gallery->addWidget(StaticText1);
    auto* saveAs = named(new QPushButton(u"另存为"_s, this), "BitBtn7");
    connect(saveAs, &QPushButton::clicked, this, &TForm_stock_detail::suitempBitBtn7Click);
    auto* pictures = new QVBoxLayout;
    pictures->addWidget(new QLabel(u"商品图例："_s, this));
    pictures->addWidget(Image1);
    pictures->addLayout(gallery);
    pictures->addWidget(saveAs);

    auto* print = named(new QPushButton(u"打印[&P]"_s, this), "BitBtn6");
    auto* update = named(new QPushButton(u"更新[&U]"_s, this), "BitBtn8");
    auto* close = named(new QPushButton(u"关闭[&C]"_s, this), "BitBtn1");
    connect(print, &QPushButton::clicked, this, &TForm_stock_detail::suitempBitBtn6Click);
    connect(update, &QPushButton::clicked, this, &TForm_stock_detail::suitempBitBtn8Click);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(print);
    buttons->addWidget(update);
    buttons->addWidget(close);

    auto* body = new QHBoxLayout;
    body->addLayout(fields, 1);
    body->addLayout(pictures);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);

    connect(DBEdit1, &QLineEdit::textChanged, this, &TForm_stock_detail::codeChanged);
    close->setFocus();
}

void TForm_stock_detail::FormShow()
{
    guarded([this] {
        const QString code = GoodsCode;
        DBComboBox1->clear();
        DBComboBox1->addItems(StockClasses(MainDb()));
        m_row = FindStockRow(MainDb(), code);
        const bool mayEdit = HasAllRights(CurrentSession());
        const bool mayViewPrice = MayViewPurchasePrice(CurrentSession());
        if (m_row) {
            DBEdit1->setText(m_row->code);
            DBEdit2->setText(m_row->name);
            DBComboBox1->setEditText(m_row->goodsClass);
            DBEdit4->setText(QString::number(m_row->onHand));
            DBEdit5->setText(QString::number(m_row->reserved));
            DBEdit6->setText(m_row->unit);
            DBEdit7->setText(mayViewPrice ? m_row->purchasePrice.toString() : QString());
            DBEdit8->setText(m_row->spec);
            DBEdit9->setText(QString::number(m_row->warnLevel));
            DBEdit10->setText(m_row->supplier);
            DBMemo1->setPlainText(m_row->description);
            DBMemo2->setPlainText(m_row->remark);
        } else {
            DBEdit1->setText(code); // the pictures of the code, without a stock row
        }
        StaticText1->setText(QString::number(PicturePaths(MainDb(), code).size()) + u"张"_s);
        for (QLineEdit* e : {DBEdit1, DBEdit2, DBEdit4, DBEdit5, DBEdit6, DBEdit7, DBEdit8, DBEdit9, DBEdit10})
            e->setReadOnly(!mayEdit || !m_row);
        DBEdit7->setVisible(mayViewPrice);
        DBComboBox1->setEnabled(mayEdit && m_row);
        DBMemo1->setReadOnly(!mayEdit || !m_row);
        DBMemo2->setReadOnly(!mayEdit || !m_row);
    });
}

void TForm_stock_detail::codeChanged()
{
    guarded([this] {
        Image1->clear();
        Image1->setText(u"无图片"_s);
        m_pictures = PicturePaths(MainDb(), DBEdit1->text());
        m_picture = -1;
        if (!m_pictures.isEmpty())
            showPicture(0);
    });
}

void TForm_stock_detail::showPicture(int index)
{
    if (index < 0 || index >= m_pictures.size())
        return;
    m_picture = index;
    CurrentPicturePath = m_pictures[index];
    if (!QFileInfo(CurrentPicturePath).isFile())
        return; // the area keeps what it showed
    QImageReader reader(CurrentPicturePath);
    const QImage image = reader.read();
    if (image.isNull()) {
        Msg::info(u"无法读取图片文件：%1"_s.arg(CurrentPicturePath));
        return;
    }
    Image1->setPixmap(QPixmap::fromImage(image.scaled(Image1->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void TForm_stock_detail::movePicture(int step)
{
    if (m_pictures.isEmpty())
        return;
    const int last = int(m_pictures.size()) - 1;
    int index = m_picture;
    switch (step) {
    case -2: index = 0; break;
    case -1: index = std::max(0, m_picture - 1); break;
    case 1: index = std::min(last, m_picture + 1); break;
    default: index = last; break;
    }
    showPicture(index);
}

bool TForm_stock_detail::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image1 && event->type() == QEvent::MouseButtonDblClick) {
        enlargePicture();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_stock_detail::enlargePicture()
{
    if (!QFileInfo(CurrentPicturePath).isFile())
        return;
    TForm_Picture viewer(this);
    viewer.PicturePath = CurrentPicturePath;
    if (viewer.FormShow())
        viewer.exec();
}

void TForm_stock_detail::suitempBitBtn7Click()
{
    if (!QFileInfo(CurrentPicturePath).isFile())
        return;
    const QString target = Msg::saveFileName(u"另存为"_s, CurrentPicturePath, u"图片 (*.jpg *.jpeg *.bmp *.png *.ico)"_s);
    if (target.isEmpty())
        return;
    if (QFileInfo::exists(target) && !Msg::askOkCancel(u"目标目录存在同名文件，确定覆盖吗？"_s)) {
        Msg::info(u"保存操作被取消！"_s);
        return;
    }
    Msg::info(CopyPictureFile(CurrentPicturePath, target) ? u"保存完毕！"_s : u"图片保存失败！"_s);
}

void TForm_stock_detail::suitempBitBtn6Click()
{
    if (!m_row)
        return;
    guarded([this] {
        TForm_stockdetailReport r(this);
        r.Open(MainDb(), u"SELECT %1 FROM 库存 WHERE 流水号 = ?"_s.arg(StockReportColumns(CurrentSession())), {m_row->id});
        r.Preview();
    });
}

StockRow TForm_stock_detail::editedRow() const
{
    StockRow r = *m_row;
    r.code = DBEdit1->text().trimmed();
    r.name = DBEdit2->text();
    r.goodsClass = DBComboBox1->currentText();
    r.onHand = wholeNumber(DBEdit4->text(), u"库存"_s);
    r.reserved = wholeNumber(DBEdit5->text(), u"订货量"_s);
    r.unit = DBEdit6->text();
    if (MayViewPurchasePrice(CurrentSession())) {
        const std::optional<Money> price = Money::parse(DBEdit7->text().trimmed().isEmpty() ? u"0"_s : DBEdit7->text());
        if (!price)
            throw AppError(u"进货单价：请输入数字！"_s);
        r.purchasePrice = *price;
    }
    r.spec = DBEdit8->text();
    r.warnLevel = wholeNumber(DBEdit9->text(), u"警戒库存"_s);
    r.supplier = DBEdit10->text();
    r.description = DBMemo1->toPlainText();
    r.remark = DBMemo2->toPlainText();
    return r;
}

void TForm_stock_detail::suitempBitBtn8Click()
{
    guarded([this] {
        RequireRight(CurrentSession(), rights::SuperUser);
        if (!m_row)
            return;
        const StockRow after = editedRow();
        WriteStockRow(MainDb(), CurrentSession(), *m_row, after);
        m_row = FindStockRow(MainDb(), after.code);
        Msg::info(u"更新完毕!"_s);
    });
}

TForm_Picture::TForm_Picture(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"TForm_Picture"_s);
    setWindowTitle(u"Form_Picture"_s);
    Image1 = named(new QLabel(this), "Image1");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image1);
}

bool TForm_Picture::FormShow()
{
    if (PicturePath.isEmpty())
        return true;
    QImageReader reader(PicturePath);
    const QImage image = reader.read();
    if (image.isNull()) {
        Msg::info(u"无法读取图片文件：%1"_s.arg(PicturePath));
        return false;
    }
    Image1->setPixmap(QPixmap::fromImage(image));
    resize(image.size());
    return true;
}
