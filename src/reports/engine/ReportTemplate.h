#pragma once
// A report template: the page, the bands and the objects on them, in millimetres. Templates are JSON
// documents of ours, saved under the system's template file names (billout1.frf and the like) in the
// report folder; fixed band reports build the same structure in C++ (ReportBuilder.h).
//
// The file, UTF-8 JSON:
//   {"format": "quorvel-report", "version": 1, "title": "出库单",
//    "page": {"size": "A4", "width": 210, "height": 297, "orientation": "portrait",
//             "margins": {"left": 15, "top": 12, "right": 15, "bottom": 12}},
//    "bands": [{"kind": "masterData", "height": 7, "dataSource": "frDBDataSet3",
//               "objects": [{"type": "text", "name": "Memo_ID", "x": 0, "y": 0, "w": 90, "h": 6,
//                            "text": "[名称]", "font": {"family": "宋体", "size": 10, "bold": true},
//                            "align": "right", "valign": "center", "frame": "all", "format": "0.00"}]}]}
// Band kinds: title, pageHeader, columnHeader, masterData, detailHeader, detailData (with keyField and
// masterField), footer, summary, pageFooter; a band may say printWhenEmpty, keepTogether and, for
// label sheets, "labels": {"columns", "rows", "width", "columnGap", "rowGap"}. Object types: text,
// line (from x,y by w,h), rect, picture ("file" inside the report folder, or "data" in base64 PNG),
// barcode ("symbology": code128 or ean13, "showText"). Text objects may also carry wrap, stretch,
// color, fill, lineWidth and lineStyle (solid, dash, dot). Lengths are millimetres, font sizes points.
// "background": {"file"} or {"data"} is a picture of the pre-printed form the template is laid out on;
// the designer shows it over the whole paper, nothing prints it.

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace report {

// The marker of our template files; a file without it is refused.
inline constexpr char16_t TemplateFormat[] = u"quorvel-report";
inline constexpr int TemplateVersion = 1;

// What a template may hold. The largest paper a shop prints on is A3 (420 mm) and a courier's form is
// about 230 × 127 mm; 1 000 mm a side leaves room for long continuous forms while a page still draws
// and exports in moments. No length inside a template (band, object, gap) goes beyond it either.
inline constexpr double MaxPageSideMm = 1000;
// A busy bill has a few hundred objects, a courier form about thirty; 2 000 keeps every data row quick
// to lay out.
inline constexpr int MaxTemplateObjects = 2000;
// The pictures of a template together (its background included): a 300-dpi scan of an A3 form is
// 17 million pixels; more would cost hundreds of megabytes however small the file.
inline constexpr qint64 MaxTemplatePicturePixels = 50'000'000;
// The reasons given when a template goes beyond them.
QString PageTooLargeText();
QString TooManyObjectsText();
QString PicturesTooLargeText();

struct Margins {
    double left = 10, top = 10, right = 10, bottom = 10;
    bool operator==(const Margins&) const = default;
};

struct PageSetup {
    QString size = QStringLiteral("A4"); // A3, A4, A5, B5, Letter, or "Custom" with width and height
    double width = 210; // portrait width, mm
    double height = 297; // portrait height, mm
    bool landscape = false;
    Margins margins;

    // The paper as it lies: width and height swapped for landscape.
    QSizeF paperSize() const { return landscape ? QSizeF(height, width) : QSizeF(width, height); }
    // The printable body between the margins.
    QRectF body() const;
    // Sets size, width and height from a size name; false for an unknown name.
    bool setSizeName(const QString& name);
};

struct FontSpec {
    QString family = QStringLiteral("宋体");
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const FontSpec&) const = default;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };
enum class LineStyle { Solid, Dash, Dot };
enum class Symbology { Code128, Ean13 };

// Frame sides of a text object.
enum FrameSide : unsigned {
    FrameNone = 0,
    FrameLeft = 1,
    FrameTop = 2,
    FrameRight = 4,
    FrameBottom = 8,
    FrameAll = 15
};

enum class ObjectType { Text, Line, Rect, Picture, Barcode };

struct ReportObject {
    ObjectType type = ObjectType::Text;
    QString name;
    // Position inside the band. A line runs from (x, y) to (x + w, y + h).
    double x = 0, y = 0, w = 0, h = 0;

    // Text and bar code: the text, with field references and aggregates in [ ] (see Report.h). A text
    // given by setText is literal: nothing in it is evaluated.
    QString text;
    bool literal = false;
    FontSpec font;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    bool wrap = true;
    // The object grows downwards with its text, and its band with it (continuing on the next page
    // when it is longer than a page).
    bool stretch = false;
    unsigned frame = FrameNone;
    QString format; // numbers: "0.00" fixes the decimals; empty: the general form
    QColor color = Qt::black;
    QColor fill; // invalid: no fill

    // Line, rectangle and frame.
    double lineWidth = 0.2; // mm
    LineStyle lineStyle = LineStyle::Solid;

    // Picture: a file inside the report folder, or an image kept in the template.
    QString file;
    QImage image;
    bool keepAspect = true;

    // Bar code.
    Symbology symbology = Symbology::Code128;
    bool showText = true;

    QRectF rect() const { return QRectF(x, y, w, h); }
    bool operator==(const ReportObject&) const = default;
};

enum class BandKind {
    Title, // once, on the first page below the page header
    PageHeader, // at the top of every page
    ColumnHeader, // below the page header (and the title) on every page
    MasterData, // once per row of its data source (or a label sheet, see labels)
    DetailHeader, // before the detail rows of each master row
    DetailData, // once per detail row of the current master row
    Footer, // after the detail rows of each master row
    Summary, // once, after the last master row
    PageFooter, // at the bottom of every page
};

// A master band repeated across and down the page: label sheets.
struct LabelLayout {
    int columns = 1;
    int rows = 0; // per page; 0: as many as fit
    double width = 0; // of one label, mm; 0: the page body shared out among the columns
    double columnGap = 0;
    double rowGap = 0;
    bool active() const { return columns > 1 || rows > 0 || width > 0; }
};

struct Band {
    BandKind kind = BandKind::MasterData;
    double height = 10; // mm
    QString dataSource; // MasterData, DetailData: the name of the bound source (frDBDataSet1 …)
    QString keyField; // DetailData: the detail's field that links it to the master row
    QString masterField; // DetailData: the master's field; empty: the same name as keyField
    // MasterData: printed once with empty fields when the source has no rows. DetailData: one empty
    // line for a master row without detail rows.
    bool printWhenEmpty = false;
    // MasterData: a master row with its details and footer starts on a new page rather than being
    // split, when it fits on one page.
    bool keepTogether = false;
    LabelLayout labels; // MasterData only
    QList<ReportObject> objects;
};

struct ReportTemplate {
    QString title;
    PageSetup page;
    QList<Band> bands;
    // The scanned form under the layout (designer only): a file inside the report folder, or kept in
    // the template.
    QString backgroundFile;
    QImage background;

    const Band* band(BandKind kind) const;
    Band* band(BandKind kind);
    // Every object of every band; names are unique across the template.
    ReportObject* findObject(const QString& name);
    const ReportObject* findObject(const QString& name) const;
};

// Reads a template file. Throws AppError naming the file when it is missing, unreadable, of another
// format or damaged; nothing is returned half read.
ReportTemplate LoadTemplate(const QString& path);
// The same from the bytes of a file; `source` names it in messages.
ReportTemplate ParseTemplate(const QByteArray& bytes, const QString& source, const QString& folder = {});
QByteArray TemplateToJson(const ReportTemplate& t);
// Writes the template atomically; throws AppError when the file cannot be written.
void SaveTemplate(const ReportTemplate& t, const QString& path);

QString BandKindName(BandKind kind);

} // namespace report
