/*
 * Encodes a text with libzint and turns the resulting rectangles into bars scaled to a unit
 * square, so the caller can stretch them to any box. Failures are reported through the error text
 * of the result, with no bars, rather than by an exception.
 */
#include "reports/engine/Barcode.h"

#include <zint.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace report {

BarcodeBars EncodeBarcode(Symbology symbology, const QString& data)
{
    BarcodeBars result;
    if (data.isEmpty()) {
        result.error = u"条码内容为空"_s;
        return result;
    }
    // The deleter frees the symbol on every return path, together with its vector, so the bars are
    // copied out before the end.
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), &ZBarcode_Delete);
    if (!symbol) {
        result.error = u"无法生成条码"_s;
        return result;
    }
    symbol->symbology = symbology == Symbology::Ean13 ? BARCODE_EANX : BARCODE_CODE128;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0; // the text is ours, in the object's font
    const QByteArray utf8 = data.toUtf8();
    // Only the length is checked here, since zint's EANX also takes shorter codes. With 12 digits
    // zint adds the check digit: 690123456789 becomes 6901234567892.
    if (symbology == Symbology::Ean13 && (data.size() < 12 || data.size() > 13)) {
        result.error = u"EAN-13条码须为12或13位数字：%1"_s.arg(data);
        return result;
    }
    const int rc
        = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()));
    // Codes below ZINT_ERROR are warnings, and the symbol is still usable.
    if (rc >= ZINT_ERROR) {
        result.error = u"无法生成条码“%1”：%2"_s.arg(data, QString::fromLatin1(symbol->errtxt));
        return result;
    }
    if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector) {
        result.error = u"无法生成条码“%1”：%2"_s.arg(data, QString::fromLatin1(symbol->errtxt));
        return result;
    }
    const zint_vector* vector = symbol->vector;
    const double width = vector->width;
    // The height is the lowest edge of any bar, so the longest bars end at exactly 1.
    double height = 0;
    for (const zint_vector_rect* r = vector->rectangles; r; r = r->next)
        height = std::max(height, double(r->y + r->height));
    if (width <= 0 || height <= 0) {
        result.error = u"无法生成条码“%1”"_s.arg(data);
        return result;
    }
    for (const zint_vector_rect* r = vector->rectangles; r; r = r->next)
        result.bars.append(QRectF(r->x / width, r->y / height, r->width / width, r->height / height));
    // Ordered left to right, whatever order zint lists them in.
    std::sort(result.bars.begin(), result.bars.end(), [](const QRectF& a, const QRectF& b) { return a.x() < b.x(); });
    result.text = QString::fromUtf8(reinterpret_cast<const char*>(symbol->text));
    if (result.text.isEmpty())
        result.text = data;
    return result;
}

} // namespace report
