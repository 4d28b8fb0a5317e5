// Sheets made to hurt: tiny files that unfold into millions of cells, strings or columns, and text
// files whose encoding or quotes are broken. Each is refused through the goods import window with
// "无法读取Excel文件" and the reason, nothing is written, and reading it holds little memory (counted
// by HeapPeak: the heap held at once, above what was held before) and takes little time. A sparse
// sheet that is not too big is read without filling the gaps.

#include "TestRegistry.h"
#include "HeapPeak.h"
#include "WorkTime.h"
#include "ImportFixtures.h"
#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "ShopFixture.h"

#include "common/Session.h"
#include "import/TForm_InputGoods.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr long long MB = 1024 * 1024;

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// An inline-string cell of the sheet XML.
QByteArray Cell(const QByteArray& ref, const QByteArray& text)
{
    return R"(<c r=")" + ref + R"(" t="inlineStr"><is><t>)" + text + "</t></is></c>";
}

// Writes the hostile file of the case into dir; its path (named so that its sheet is "货品").
QString Build(const QString& kind, const QTemporaryDir& dir)
{
    const QString xlsx = dir.filePath(u"货品.xlsx"_s);
    const QString csv = dir.filePath(u"货品.csv"_s);
    if (kind == u"xfd"_s) {
        // 2 000 rows, each with one cell in the last column a sheet has.
        lxw_workbook* wb = workbook_new(QFile::encodeName(xlsx).constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "货品");
        worksheet_write_string(ws, 0, 0, "编号", nullptr);
        for (lxw_row_t r = 1; r <= 2000; ++r)
            worksheet_write_string(ws, r, 16383, "x", nullptr);
        return workbook_close(wb) == LXW_NO_ERROR ? xlsx : QString();
    }
    if (kind == u"far rows"_s) {
        const QByteArray rows = R"(<row r="1">)" + Cell("A1", "编号") + R"(</row><row r="1048576">)"
            + Cell("A1048576", "G-01") + "</row>";
        return importtest::WriteZip(xlsx, importtest::WorkbookParts(u"货品"_s, rows)) ? xlsx : QString();
    }
    if (kind == u"long shared string"_s) {
        const QByteArray rows = R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)";
        const QByteArray strings = "<si><t>" + QByteArray(50 * MB, 'a') + "</t></si>";
        return importtest::WriteZip(xlsx, importtest::WorkbookParts(u"货品"_s, rows, strings)) ? xlsx : QString();
    }
    if (kind == u"many shared strings"_s) {
        // No count in <sst>: the reader learns how many there are only by reading them.
        const QByteArray rows = R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)";
        const QByteArray strings = QByteArray("<si/>").repeated(5'000'000);
        return importtest::WriteZip(xlsx, importtest::WorkbookParts(u"货品"_s, rows, strings)) ? xlsx : QString();
    }
    if (kind == u"xls declaring 65536 x 256"_s) {
        // Two cells written, then the sheet's DIMENSION record made to declare every cell a sheet has.
        const QString xls = dir.filePath(u"货品.xls"_s);
        if (!importtest::WriteXls(xls, u"货品"_s, {{u"编号"_s}, {u"G-01"_s}}))
            return {};
        QFile f(xls);
        if (!f.open(QIODevice::ReadWrite))
            return {};
        QByteArray bytes = f.readAll();
        const qsizetype at = bytes.indexOf(QByteArray("\x00\x02\x0e\x00", 4));
        if (at < 0)
            return {};
        const uchar dimension[14] = {0, 0, 0, 0, 0x00, 0x00, 0x01, 0x00, 0, 0, 0x00, 0x01, 0, 0};
        bytes.replace(at + 4, 14, QByteArray(reinterpret_cast<const char*>(dimension), 14));
        f.seek(0);
        return f.write(bytes) == bytes.size() ? xls : QString();
    }
    if (kind.startsWith(u"xls:"_s)) {
        // A workbook written by xlwt whose DIMENSION records are made as the case says.
        const QString xls = dir.filePath(u"货品.xls"_s);
        static const char* script = R"(
import struct, sys, xlwt
from xlwt import BIFFRecords
mode = sys.argv[2]
class Dimension(BIFFRecords.BiffRecord):
    _REC_ID = 0x0200
    def __init__(self, *args):
        if mode == 'dimension of 12 bytes':
            self._rec_data = struct.pack('<2L2H', 0, 65536, 0, 256)
        elif mode == 'dimension of 16 bytes':
            self._rec_data = struct.pack('<2L4H', 0, 65536, 0, 256, 0, 0)
        elif mode in ('2 sheets', '999 sheets', '1000 sheets', '2000 sheets', 'shared strings'):
            self._rec_data = struct.pack('<2L3H', 0, 2, 0, 1, 0)
        else:
            self._rec_data = struct.pack('<2L3H', 0, 1000, 0, 256, 0)
    def get(self):
        return b'' if mode.startswith('no dimension') else BIFFRecords.BiffRecord.get(self)
BIFFRecords.DimensionsRecord = Dimension
book = xlwt.Workbook(encoding='utf-8')
sheets = {'eight sheets': 8, 'no dimension, four sheets': 4, '2 sheets': 2, '999 sheets': 999, '1000 sheets': 1000,
          '2000 sheets': 2000}.get(mode, 1)
for i in range(sheets):
    sheet = book.add_sheet('货品' if i == 0 else 'S%d' % i)
    sheet.write(0, 0, '编号')
    sheet.write(1, 0, 'G-01')
    if mode.startswith('no dimension'):
        sheet.write(65535, 255, 'x')
book.save(sys.argv[1])
if mode == 'shared strings':
    # The SST record made to state 2^31 - 1 distinct texts.
    data = bytearray(open(sys.argv[1], 'rb').read())
    at = data.index(b'\x09\x08\x10\x00\x00\x06', 512)
    while struct.unpack_from('<H', data, at)[0] != 0xFC:
        at += 4 + struct.unpack_from('<H', data, at + 2)[0]
    struct.pack_into('<2L', data, at + 4, 0x7fffffff, 0x7fffffff)
    open(sys.argv[1], 'wb').write(data)
)";
        QProcess python;
        python.start(u"/usr/bin/python3"_s, {u"-c"_s, QString::fromUtf8(script), xls, kind.mid(4)});
        if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
            qWarning() << "python3-xlwt failed:" << python.readAllStandardError();
            return {};
        }
        return xls;
    }
    if (kind == u"csv of commas"_s)
        return WriteBytes(csv, "编号" + QByteArray(10 * MB, ',') + "\n") ? csv : QString();
    if (kind == u"too many rows"_s)
        return WriteBytes(csv, "编号\n" + QByteArray("G\n").repeated(100'001)) ? csv : QString();
    if (kind == u"too many cells"_s)
        return WriteBytes(csv, "编号\n" + (QByteArray("G") + QByteArray(100, ',') + "x\n").repeated(20'000))
            ? csv
            : QString();
    if (kind == u"broken gbk"_s)
        return WriteBytes(csv, ToGbk(u"编号,名称\nG-01,绿茶\nG-02,"_s) + "\xB9\x20" + ToGbk(u"红茶\nG-03,花茶\n"_s))
            ? csv
            : QString();
    if (kind == u"unbalanced quote"_s)
        return WriteBytes(csv, QByteArray("编号,名称\nG-01,\"绿茶\nG-02,红茶\n") + QByteArray("G-0x,花茶\n").repeated(50'000))
            ? csv
            : QString();
    return {};
}

} // namespace

class TestHostileSheets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { ResetModalDriver(); }

    void refusedCheaply_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // empty: the sheet is read
        QTest::addColumn<long long>("bound");
        // Reading a refused sheet stops at the first thing over a bound; what it holds by then is the
        // rows read so far, the parser's buffers, and at most a megabyte of one text.
        QTest::newRow("xlsx: a cell in column XFD on 2 000 rows") << u"xfd"_s << u"工作表超过256列"_s << 4 * MB;
        QTest::newRow("xlsx: rows 1 and 1 048 576 only") << u"far rows"_s << QString() << 4 * MB;
        QTest::newRow("xlsx: one shared string of 50 MB")
            << u"long shared string"_s << u"“xl/sharedStrings.xml”中有一段文字超过1MB"_s << 16 * MB;
        // A million shared strings are held before the bound is known to be passed (24 bytes each, and
        // their list grows by copying); as many empty cells of 20 000 rows before the cells' bound.
        QTest::newRow("xlsx: five million shared strings")
            << u"many shared strings"_s << u"共享字符串超过1000000个"_s << 64 * MB;
        // freexl sets aside 16 bytes for every cell a sheet declares as soon as it opens the sheet.
        QTest::newRow("xls: two cells, 65 536 × 256 declared")
            << u"xls declaring 65536 x 256"_s << u"工作表超过2000000个单元格（行数×列数）"_s << 4 * MB;
        // What freexl sets aside is counted as freexl reads the file, whatever its DIMENSION records
        // say or whether it has any, for all sheets together.
        QTest::newRow("xls: DIMENSION of 12 bytes declaring 65 536 × 256")
            << u"xls:dimension of 12 bytes"_s << u"工作表超过2000000个单元格（行数×列数）"_s << 4 * MB;
        QTest::newRow("xls: DIMENSION of 16 bytes declaring 65 536 × 256")
            << u"xls:dimension of 16 bytes"_s << u"工作表超过2000000个单元格（行数×列数）"_s << 4 * MB;
        QTest::newRow("xls: no DIMENSION, a cell at row 65 536, column 256")
            << u"xls:no dimension"_s << u"工作表超过2000000个单元格（行数×列数）"_s << 4 * MB;
        QTest::newRow("xls: four sheets without DIMENSION, each with a cell at row 65 536, column 256")
            << u"xls:no dimension, four sheets"_s << u"工作表超过2000000个单元格（行数×列数）"_s << 4 * MB;
        QTest::newRow("xls: eight sheets of 1 000 × 256 declared")
            << u"xls:eight sheets"_s << u"各工作表共超过2000000个单元格（行数×列数）"_s << 4 * MB;
        // freexl reads every sheet as it opens a workbook, and sets aside room for every shared string
        // the workbook states.
        QTest::newRow("xls: 2 sheets") << u"xls:2 sheets"_s << QString() << 4 * MB;
        QTest::newRow("xls: 999 sheets") << u"xls:999 sheets"_s << QString() << 16 * MB;
        QTest::newRow("xls: 1 000 sheets") << u"xls:1000 sheets"_s << QString() << 16 * MB;
        QTest::newRow("xls: 2 000 sheets") << u"xls:2000 sheets"_s << u"工作簿超过1000个工作表"_s << 4 * MB;
        QTest::newRow("xls: 2 147 483 647 shared strings stated")
            << u"xls:shared strings"_s << u"共享字符串超过1000000个"_s << 4 * MB;
        QTest::newRow("csv: 10 MB of commas") << u"csv of commas"_s << u"第1行超过256列"_s << 4 * MB;
        QTest::newRow("csv: 100 001 rows") << u"too many rows"_s << u"工作表超过100000行"_s << 24 * MB;
        QTest::newRow("csv: 20 000 rows of 101 columns")
            << u"too many cells"_s << u"工作表超过2000000个单元格（行数×列数）"_s << 64 * MB;
        QTest::newRow("csv: broken GBK on line 3")
            << u"broken gbk"_s << u"第3行的文字不是有效的UTF-8或GBK编码"_s << 4 * MB;
        QTest::newRow("csv: quote opened on line 2 and never closed")
            << u"unbalanced quote"_s << u"第2行的引号没有配对"_s << 4 * MB;
    }

    void refusedCheaply()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QFETCH(long long, bound);
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        QTemporaryDir dir;
        const QString path = Build(kind, dir);
        QVERIFY(!path.isEmpty());
        const auto before = shop.snapshot();

        TForm_InputGoods w;
        w.ExcelConnStr = path;
        w.SheetName = u"货品"_s;
        testsupport::WorkTime clock;
        const long long peak = testsupport::HeapPeak::of([&w] { w.FormShow(); });
        // A generous bound: each of these files is read or refused in well under a second in a release
        // build. The test build's slowest (five million shared strings) takes about 2 s of processor time
        // alone and took 7.6 s beside the whole suite on a machine loaded three times over, where each
        // page fault and cache miss costs more: the bound leaves room for that.
        qInfo("%s: %s, %lld bytes of heap at most", QTest::currentDataTag(), qPrintable(clock.describe()), peak);
        QVERIFY_WITHIN(clock, 30000, u"reading the sheet"_s);
        if (testsupport::HeapPeak::available())
            QVERIFY2(peak < bound, qPrintable(u"%1 bytes held reading the sheet"_s.arg(peak)));
        else
            qInfo("memory not measured: built without the address sanitizer");

        Child<QCheckBox>(&w, "suiCheckBox1")->setChecked(true);
        Child<QPushButton>(&w, "suiButton1")->click();
        if (reason.isEmpty()) {
            QCOMPARE(msg.infoTexts(), QStringList{u"成功导入：1条记录！"_s});
            QCOMPARE(Child<QComboBox>(&w, "ComboBox1")->count(), 1);
            QCOMPARE(shop.db().scalar(u"SELECT count(*) FROM 商品目录"_s).toInt(), 1);
            return;
        }
        QCOMPARE(msg.infoTexts(), (QStringList{u"无法读取Excel文件：%1\n%2"_s.arg(QDir::toNativeSeparators(path), reason),
                                               u"成功导入：0条记录！"_s}));
        QCOMPARE(shop.diff(before), QStringList());
    }
};

QUORVEL_TEST(hostilesheets, TestHostileSheets)
#include "tst_hostilesheets.moc"
