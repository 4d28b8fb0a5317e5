/*
 * Shows one stock row in editable fields next to a gallery of the pictures stored for its goods
 * code, and writes the edits back. The caller sets GoodsCode or StockId and then calls FormShow,
 * which loads m_row; putting the code into its editor triggers codeChanged, which loads the
 * gallery. m_row stays the row as last read, and an update compares nothing itself but hands both
 * the old and the edited row to WriteStockRow. TForm_Picture at the end displays one picture file
 * on its own.
 */
#include "stock/TForm_stock_detail.h"
#include "ui_TForm_Picture.h"
#include "ui_TForm_stock_detail.h"

#include "common/DialogWidget.h"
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
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using namespace stock;

namespace {

// Blank text counts as 0, and surrounding spaces are ignored: " 12 " gives 12, while "1.5" throws
// with the field's name in front. The second blank test is needed because ok stays false when
// nothing was converted.
qint64 wholeNumber(const QString& text, const QString& field)
{
    bool ok = false;
    const qint64 n = text.trimmed().isEmpty() ? 0 : text.trimmed().toLongLong(&ok);
    if (!ok && !text.trimmed().isEmpty())
        throw AppError(field + u"：请输入数字！"_s);
    return n;
}

} // namespace

TForm_stock_detail::TForm_stock_detail(QWidget* parent) : QDialog(parent), ui(new Ui::TForm_stock_detail)
{
    ui->setupUi(this);
    // A label has no double-click signal, so the event is caught in eventFilter.
    ui->Image1->installEventFilter(this);
    const QList<std::pair<QPushButton*, int>> moves{{ui->BitBtn2, -2}, {ui->BitBtn3, -1}, {ui->BitBtn4, 1}, {ui->BitBtn5, 2}};
    for (const auto& [button, step] : moves)
        connect(button, &QPushButton::clicked, this, [this, step] { movePicture(step); });
    connect(ui->BitBtn7, &QPushButton::clicked, this, &TForm_stock_detail::suitempBitBtn7Click);
    connect(ui->BitBtn6, &QPushButton::clicked, this, &TForm_stock_detail::suitempBitBtn6Click);
    connect(ui->BitBtn8, &QPushButton::clicked, this, &TForm_stock_detail::suitempBitBtn8Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    // Follows every change of the code, whether set by FormShow or typed by the operator, so the
    // gallery belongs to the code in the editor.
    connect(ui->DBEdit1, &QLineEdit::textChanged, this, &TForm_stock_detail::codeChanged);
    ui->BitBtn1->setFocus();
}

TForm_stock_detail::~TForm_stock_detail() { delete ui; }

void TForm_stock_detail::FormShow()
{
    guarded([this] {
        const QString code = GoodsCode;
        ui->DBComboBox1->clear();
        ui->DBComboBox1->addItems(StockClasses(MainDb()));
        // A non-zero StockId takes precedence over the code. m_row stays empty if no row is found.
        m_row = StockId ? StockRowById(MainDb(), StockId) : FindStockRow(MainDb(), code);
        const bool mayEdit = HasAllRights(CurrentSession());
        const bool mayViewPrice = MayViewPurchasePrice(CurrentSession());
        if (m_row) {
            ui->DBEdit1->setText(m_row->code);
            ui->DBEdit2->setText(m_row->name);
            ui->DBComboBox1->setEditText(m_row->goodsClass);
            ui->DBEdit4->setText(QString::number(m_row->onHand));
            ui->DBEdit5->setText(QString::number(m_row->reserved));
            ui->DBEdit6->setText(m_row->unit);
            // The price is left out of the editor as well as hidden below; editedRow then keeps
            // the stored one.
            ui->DBEdit7->setText(mayViewPrice ? m_row->purchasePrice.toString() : QString());
            ui->DBEdit8->setText(m_row->spec);
            ui->DBEdit9->setText(QString::number(m_row->warnLevel));
            ui->DBEdit10->setText(m_row->supplier);
            ui->DBMemo1->setPlainText(m_row->description);
            ui->DBMemo2->setPlainText(m_row->remark);
        } else {
            ui->DBEdit1->setText(code); // the pictures of the code, without a stock row
        }
        ui->StaticText1->setText(QString::number(PicturePaths(MainDb(), code).size()) + u"张"_s);
        // Without a stock row there is nothing to update, so the fields are locked even for an
        // operator who may edit.
        for (QLineEdit* e : {ui->DBEdit1, ui->DBEdit2, ui->DBEdit4, ui->DBEdit5, ui->DBEdit6, ui->DBEdit7, ui->DBEdit8, ui->DBEdit9, ui->DBEdit10})
            e->setReadOnly(!mayEdit || !m_row);
        ui->DBEdit7->setVisible(mayViewPrice);
        ui->DBComboBox1->setEnabled(mayEdit && m_row);
        ui->DBMemo1->setReadOnly(!mayEdit || !m_row);
        ui->DBMemo2->setReadOnly(!mayEdit || !m_row);
    });
}

void TForm_stock_detail::codeChanged()
{
    guarded([this] {
        ui->Image1->clear();
        ui->Image1->setText(u"无图片"_s);
        m_pictures = PicturePaths(MainDb(), ui->DBEdit1->text());
        // No position until a picture is shown; showPicture sets it again for the first one.
        m_picture = -1;
        if (!m_pictures.isEmpty())
            showPicture(0);
    });
}

void TForm_stock_detail::showPicture(int index)
{
    if (index < 0 || index >= m_pictures.size())
        return;
    // Position and path move on before the file is looked at, so a missing or unreadable file does
    // not block the way to the next picture. Enlarging and saving check the file themselves.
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
    // Stretched to the label's size without regard to proportions; the enlarged view reads the
    // file anew.
    ui->Image1->setPixmap(QPixmap::fromImage(image.scaled(ui->Image1->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void TForm_stock_detail::movePicture(int step)
{
    if (m_pictures.isEmpty())
        return;
    // Steps stop at the ends and do not wrap. With three pictures last is 2, and +1 from position
    // 2 gives min(2, 3) = 2, which shows the same picture again.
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
    if (watched == ui->Image1 && event->type() == QEvent::MouseButtonDblClick) {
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
    // A picture that cannot be read has already been reported by FormShow, so no empty window is
    // opened.
    if (viewer.FormShow())
        ExecDialog(viewer);
}

void TForm_stock_detail::suitempBitBtn7Click()
{
    if (!QFileInfo(CurrentPicturePath).isFile())
        return;
    const QString target = Msg::saveFileName(u"另存为"_s, CurrentPicturePath, u"图片 (*.jpg *.jpeg *.bmp *.png *.ico)"_s);
    // An empty name means the file dialog was cancelled, which passes silently; declining to
    // overwrite is confirmed with a message.
    if (target.isEmpty())
        return;
    if (QFileInfo::exists(target) && !Msg::confirmDestructive(u"目标目录存在同名文件，确定覆盖吗？"_s)) {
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
        // Reads the row from the database by its id, so the printout shows the stored values and
        // not edits still in the fields. The column list is built for the current session.
        r.Open(MainDb(), u"SELECT %1 FROM 库存 WHERE 流水号 = ?"_s.arg(StockReportColumns(CurrentSession())), {m_row->id});
        r.Preview();
    });
}

// Needs m_row to be set. Starting from a copy keeps every value that has no editor or may not be
// seen. Any unusable number throws here, before anything is written.
StockRow TForm_stock_detail::editedRow() const
{
    StockRow r = *m_row;
    r.code = ui->DBEdit1->text().trimmed();
    r.name = ui->DBEdit2->text();
    r.goodsClass = ui->DBComboBox1->currentText();
    r.onHand = wholeNumber(ui->DBEdit4->text(), u"库存"_s);
    r.reserved = wholeNumber(ui->DBEdit5->text(), u"订货量"_s);
    r.unit = ui->DBEdit6->text();
    if (MayViewPurchasePrice(CurrentSession())) {
        // A blank price is read as 0, like the blank whole numbers.
        const std::optional<Money> price = Money::parse(ui->DBEdit7->text().trimmed().isEmpty() ? u"0"_s : ui->DBEdit7->text());
        if (!price)
            throw AppError(u"进货单价：请输入数字！"_s);
        r.purchasePrice = *price;
    }
    r.spec = ui->DBEdit8->text();
    r.warnLevel = wholeNumber(ui->DBEdit9->text(), u"警戒库存"_s);
    r.supplier = ui->DBEdit10->text();
    r.description = ui->DBMemo1->toPlainText();
    r.remark = ui->DBMemo2->toPlainText();
    return r;
}

void TForm_stock_detail::suitempBitBtn8Click()
{
    guarded([this] {
        // Read-only fields do not keep this slot from running, so the right is demanded before the
        // editors are read.
        RequireRight(CurrentSession(), rights::SuperUser);
        if (!m_row)
            return;
        const StockRow after = editedRow();
        WriteStockRow(MainDb(), CurrentSession(), *m_row, after);
        // Read back so that the next update starts from what is stored now. If the row can no
        // longer be found, m_row becomes empty and later clicks do nothing.
        m_row = StockRowById(MainDb(), m_row->id);
        Msg::info(u"更新完毕!"_s);
    });
}

TForm_Picture::TForm_Picture(QWidget* parent) : QDialog(parent), ui(new Ui::TForm_Picture) { ui->setupUi(this); }

TForm_Picture::~TForm_Picture() { delete ui; }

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
    ui->Image1->setPixmap(QPixmap::fromImage(image));
    resize(image.size());
    return true;
}
