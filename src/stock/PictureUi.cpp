/*
 * Opens a goods picture in the viewer or copies it to a chosen file, doing nothing when the source
 * file is missing.
 */
#include "stock/PictureUi.h"

#include "common/DialogWidget.h"
#include "common/Msg.h"
#include "stock/StockPictures.h"
#include "stock/TForm_stock_detail.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

const char16_t PictureFileFilter[] = u"图片 (*.jpg *.jpeg *.bmp *.png *.ico *.wmf *.emf)";

void EnlargePicture(QWidget* owner, const QString& path)
{
    if (!QFileInfo(path).isFile())
        return;
    TForm_Picture viewer(owner);
    // FormShow works on this path, so it is set first; a false result means no dialog opens.
    viewer.PicturePath = path;
    if (viewer.FormShow())
        ExecDialog(viewer);
}

void SavePictureCopy(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return;
    const QString target = Msg::saveFileName(u"另存为"_s, path, QString::fromUtf16(PictureFileFilter));
    if (target.isEmpty())
        return;
    // Cancelling the file dialog ends silently, but declining to overwrite is reported to the
    // operator.
    if (QFileInfo::exists(target) && !Msg::confirmDestructive(u"目标目录存在同名文件，确定覆盖吗？"_s)) {
        Msg::info(u"保存操作被取消！"_s);
        return;
    }
    Msg::info(stock::CopyPictureFile(path, target) ? u"保存完毕！"_s : u"图片保存失败！"_s);
}
