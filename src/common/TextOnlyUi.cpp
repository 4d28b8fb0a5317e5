/*
 * Turns outside text into forms that tooltips and charts show literally.
 */
#include "common/TextOnlyUi.h"

#include <QTextDocument>

QString TextTip(const QString& text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

QString ChartText(const QString& text)
{
    return text.toHtmlEscaped();
}
