/*
 * Builds the wait box and shows it around blocking work. The constructor draws the hourglass into
 * the box; PleaseWait then reaches the box through Form_waiting, sets its text, cancel button and
 * modality, and hides it again when destroyed. While Form_waiting is null, PleaseWait does
 * nothing.
 */
#include "common/TForm_waiting.h"
#include "ui_TForm_waiting.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

TForm_waiting* Form_waiting = nullptr;

namespace {

// The box's picture, an hourglass of our own, drawn here rather than shipped as a file.
QPixmap Hourglass(int side, qreal ratio)
{
    // Sized in device pixels but drawn in logical ones: side 40 at ratio 2 gives 80 by 80 pixels,
    // while the coordinates below still run from 0 to 40.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = side;
    const QColor wood(0x8a, 0x5a, 0x2b);
    const QColor glass(0x5b, 0x7d, 0xa8);
    const QColor sand(0xe0, 0xb0, 0x40);

    // The two bulbs, meeting at a narrow waist.
    QPainterPath bulbs;
    bulbs.moveTo(0.22 * s, 0.16 * s);
    bulbs.lineTo(0.78 * s, 0.16 * s);
    bulbs.cubicTo(0.78 * s, 0.36 * s, 0.54 * s, 0.44 * s, 0.53 * s, 0.5 * s);
    bulbs.cubicTo(0.54 * s, 0.56 * s, 0.78 * s, 0.64 * s, 0.78 * s, 0.84 * s);
    bulbs.lineTo(0.22 * s, 0.84 * s);
    bulbs.cubicTo(0.22 * s, 0.64 * s, 0.46 * s, 0.56 * s, 0.47 * s, 0.5 * s);
    bulbs.cubicTo(0.46 * s, 0.44 * s, 0.22 * s, 0.36 * s, 0.22 * s, 0.16 * s);
    p.fillPath(bulbs, QColor(0xe8, 0xf0, 0xfa));

    // Sand: what is left above, the heap below and the thread falling between.
    p.save();
    // The sand shapes are plain and wider than the glass in places; the clip cuts them to the
    // bulbs. It must be lifted before the boards, which lie outside the bulbs.
    p.setClipPath(bulbs);
    p.fillRect(QRectF(0, 0.3 * s, s, 0.2 * s), sand);
    QPainterPath heap;
    heap.moveTo(0.22 * s, 0.84 * s);
    heap.quadTo(0.5 * s, 0.6 * s, 0.78 * s, 0.84 * s);
    heap.closeSubpath();
    p.fillPath(heap, sand);
    p.fillRect(QRectF(0.49 * s, 0.5 * s, 0.02 * s, 0.24 * s), sand);
    p.restore();

    p.setPen(QPen(glass, qMax(1.0, 0.04 * s)));
    p.drawPath(bulbs);
    // The frame: a board at each end.
    p.setPen(Qt::NoPen);
    p.setBrush(wood);
    p.drawRoundedRect(QRectF(0.14 * s, 0.06 * s, 0.72 * s, 0.1 * s), 0.03 * s, 0.03 * s);
    p.drawRoundedRect(QRectF(0.14 * s, 0.84 * s, 0.72 * s, 0.1 * s), 0.03 * s, 0.03 * s);
    return pixmap;
}

} // namespace

TForm_waiting::TForm_waiting(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), ui(new Ui::TForm_waiting)
{
    ui->setupUi(this);
    ui->Image1->setPixmap(Hourglass(40, devicePixelRatio()));
    ui->Button_cancel->hide(); // shown for work that can be cancelled (PleaseWait)
}

TForm_waiting::~TForm_waiting()
{
    // Cleared so that a PleaseWait that outlives the box finds null instead of a deleted dialog.
    if (Form_waiting == this)
        Form_waiting = nullptr;
    delete ui;
}

void TForm_waiting::setText(const QString& text) { ui->StaticText1->setText(text); }

QString TForm_waiting::text() const { return ui->StaticText1->text(); }

PleaseWait::PleaseWait(const QString& text, std::function<void()> cancel)
{
    if (!Form_waiting)
        return;
    // An empty text keeps what the box last showed.
    if (!text.isEmpty())
        Form_waiting->setText(text);
    QPushButton* button = Form_waiting->findChild<QPushButton*>(QStringLiteral("Button_cancel"));
    // The button is shared by successive uses, so earlier connections go first; otherwise one
    // click would also call an older cancel.
    button->disconnect();
    button->setVisible(bool(cancel));
    button->setEnabled(true);
    if (cancel) {
        QObject::connect(button, &QPushButton::clicked, button, [button, cancel] {
            // Disabled before the call, so that a second click cannot cancel twice; the next
            // PleaseWait enables it again.
            button->setEnabled(false);
            cancel();
        });
    }
    // Set before show(), since Qt applies a changed modality only when a window is next shown.
    Form_waiting->setWindowModality(cancel ? Qt::ApplicationModal : Qt::NonModal);
    Form_waiting->show();
    Form_waiting->raise();
    // Painted now, because the blocking work that follows may keep the event loop from doing it.
    Form_waiting->repaint();
}

PleaseWait::~PleaseWait()
{
    if (!Form_waiting)
        return;
    Form_waiting->hide();
    // Also releases the stored cancel function, whose captures may not outlive the caller's scope.
    Form_waiting->findChild<QPushButton*>(QStringLiteral("Button_cancel"))->disconnect();
    Form_waiting->setWindowModality(Qt::NonModal);
}
