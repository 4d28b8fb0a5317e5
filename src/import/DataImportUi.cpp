#include "import/DataImportUi.h"

#include "common/PlaceholderWidget.h"

using namespace Qt::Literals::StringLiterals;

void OpenDataImport(QWidget* owner) { ShowPlaceholderDialog(u"TForm_dataInput"_s, u"数据导入"_s, owner); }
