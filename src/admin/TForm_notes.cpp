/*
 * Shows the notes as a list of days beside an editor for the current one. The list holds only the
 * day and the note's number; showNote() reads the text from the database. Typing sets m_typed, and
 * post() writes the text before the user moves to another row, searches, prints, exports or
 * closes; a failed write stops that step. m_currentRow and m_currentId name the note in the
 * editor, with id 0 for one not stored yet. m_loading marks changes made by the code, so they are
 * not taken for typing.
 */
#include "admin/TForm_notes.h"
#include "ui_TForm_notes.h"

#include "common/FormUi.h"

#include "admin/Notes.h"
#include "admin/TForm_NotesSeting.h"
#include "common/DialogWidget.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/OwnerFile.h"
#include "common/Session.h"
#include "common/TextOnlyUi.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "reports/ReportRows.h"
#include "reports/TForm_PackageBill.h"
#include "reports/TemplateSources.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int IdRole = Qt::UserRole;

} // namespace

TForm_notes::TForm_notes(QWidget* parent) : QDialog(parent), ui(new Ui::TForm_notes)
{
    ui->setupUi(this);
    EnterPressesOnlyTheFocusedButton(this);
    // Saving is possible only once something was typed: the textChanged handler switches the
    // button on, showNote() and post() switch it off.
    ui->ToolButton5->setEnabled(false);

    // The popups are not part of the form: built here, named as the designer named them.
    suiPopupMenu2 = new QMenu(this);
    suiPopupMenu2->setObjectName(u"suiPopupMenu2"_s);
    QAction* n4 = suiPopupMenu2->addAction(u"设置字体"_s, this, &TForm_notes::N4Click);
    n4->setObjectName(u"N4"_s);
    QAction* n5 = suiPopupMenu2->addAction(u"设置背景颜色"_s, this, &TForm_notes::N5Click);
    n5->setObjectName(u"N5"_s);
    ui->ToolButton13->setMenu(suiPopupMenu2);
    ui->ToolButton13->setPopupMode(QToolButton::MenuButtonPopup);

    suiPopupMenu1 = new QMenu(this);
    suiPopupMenu1->setObjectName(u"suiPopupMenu1"_s);
    N1 = suiPopupMenu1->addAction(u"删除"_s, this, &TForm_notes::ToolButton2Click);
    N1->setObjectName(u"N1"_s);
    suiPopupMenu1->addSeparator();
    N2 = suiPopupMenu1->addAction(u"撤销提醒"_s, this, &TForm_notes::N2Click);
    N2->setObjectName(u"N2"_s);

    ui->DBGrid2->setColumnCount(1);
    ui->DBGrid2->horizontalHeader()->hide();
    ui->DBGrid2->verticalHeader()->hide();
    ui->DBGrid2->horizontalHeader()->setStretchLastSection(true);

    m_panel0 = new QLabel(ui->StatusBar1);
    m_panel1 = new QLabel(ui->StatusBar1);
    m_panel1->setTextFormat(Qt::PlainText); // the author as the books hold it
    m_panel0->setMinimumWidth(m_panel0->fontMetrics().horizontalAdvance(u" 总条目：000000 "_s));
    ui->StatusBar1->addWidget(m_panel0);
    ui->StatusBar1->addWidget(m_panel1, 1);

    connect(ui->ToolButton1, &QToolButton::clicked, this, &TForm_notes::ToolButton1Click);
    connect(ui->ToolButton5, &QToolButton::clicked, this, &TForm_notes::ToolButton5Click);
    connect(ui->ToolButton2, &QToolButton::clicked, this, &TForm_notes::ToolButton2Click);
    connect(ui->ToolButton10, &QToolButton::clicked, this, &TForm_notes::ToolButton10Click);
    connect(ui->ToolButton11, &QToolButton::clicked, this, &TForm_notes::ToolButton11Click);
    connect(ui->ToolButton7, &QToolButton::clicked, this, &TForm_notes::ToolButton7Click);
    connect(ui->ToolButton8, &QToolButton::clicked, this, &TForm_notes::ToolButton8Click);
    connect(ui->ToolButton13, &QToolButton::clicked, this, &TForm_notes::N4Click);
    connect(ui->ToolButton4, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->DBGrid2, &QTableWidget::currentCellChanged, this, [this](int row) { rowChanged(row); });
    connect(ui->DBGrid2, &QTableWidget::cellClicked, this, [this](int row) { cellClicked(row); });
    // A table reports this point in viewport coordinates, hence the mapping through viewport().
    // The entries are enabled for the current note just before the menu opens.
    connect(ui->DBGrid2, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        preparePopup();
        suiPopupMenu1->popup(ui->DBGrid2->viewport()->mapToGlobal(at));
    });
    connect(ui->DBMemo1, &QPlainTextEdit::textChanged, this, [this] {
        if (m_loading)
            return;
        m_typed = true;
        ui->ToolButton5->setEnabled(true);
    });
}

TForm_notes::~TForm_notes() { delete ui; }

void TForm_notes::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (ui->DBGrid2->rowCount() == 0 && !m_newNote) {
        m_keyword.clear();
        ui->ToolButton7->setText(u"查找"_s);
        guarded([this] { applyLook(); });
        reload();
    }
}

void TForm_notes::applyLook()
{
    const notes::Look look = notes::ReadLook(MainDb());
    QPalette palette = ui->DBMemo1->palette();
    if (look.textColour)
        palette.setColor(QPalette::Text, *look.textColour);
    QFont font = ui->DBMemo1->font();
    if (look.family)
        font.setFamily(*look.family);
    if (look.pointSize)
        font.setPointSize(*look.pointSize);
    if (look.background)
        palette.setColor(QPalette::Base, *look.background);
    // The stored look can add these styles but not take them away: a memo font already bold stays
    // bold when look.bold is false. Family, size and colours are replaced only where a value is
    // stored.
    font.setBold(font.bold() || look.bold);
    font.setItalic(font.italic() || look.italic);
    font.setUnderline(font.underline() || look.underline);
    font.setStrikeOut(font.strikeOut() || look.strikeOut);
    ui->DBMemo1->setPalette(palette);
    ui->DBMemo1->setFont(font);
}

// Reads the list again under m_keyword and selects the note with selectId, or the first row if it
// is not there. A failed read returns before the grid is touched.
void TForm_notes::reload(qint64 selectId)
{
    QList<notes::Note> rows;
    if (!guarded([&] { rows = notes::NoteRows(MainDb(), m_keyword); }))
        return;
    m_loading = true;
    {
        // Rebuilding the rows moves the current cell. The signal is held back and showNote() is
        // called once at the end, when the list is complete.
        const QSignalBlocker block(ui->DBGrid2);
        ui->DBGrid2->setRowCount(0);
        ui->DBGrid2->setRowCount(int(rows.size()));
        int select = rows.isEmpty() ? -1 : 0;
        for (int i = 0; i < rows.size(); ++i) {
            auto* item = new QTableWidgetItem(rows[i].day);
            item->setTextAlignment(Qt::AlignCenter);
            item->setData(IdRole, rows[i].id);
            ui->DBGrid2->setItem(i, 0, item);
            if (rows[i].id == selectId)
                select = i;
        }
        if (select >= 0)
            ui->DBGrid2->setCurrentCell(select, 0);
    }
    m_loading = false;
    m_panel0->setText(u" 总条目："_s + QString::number(rows.size()));
    m_newNote = false;
    showNote(ui->DBGrid2->currentRow());
}

void TForm_notes::showNote(int row)
{
    m_currentRow = row;
    m_typed = false;
    ui->ToolButton5->setEnabled(false);
    std::optional<notes::Note> note;
    if (row >= 0 && ui->DBGrid2->item(row, 0))
        guarded([&] { note = notes::NoteById(MainDb(), ui->DBGrid2->item(row, 0)->data(IdRole).toLongLong()); });
    // No row, a failed read and a note no longer in the books end alike: id 0 and an empty editor.
    m_currentId = note ? note->id : 0;
    m_loading = true;
    ui->DBMemo1->setPlainText(note ? note->content : QString());
    m_loading = false;
    m_panel1->setText(note ? u" 作者："_s + note->author + u"，时间："_s + note->savedAt : QString());
}

void TForm_notes::rowChanged(int row)
{
    if (m_loading || row == m_currentRow)
        return;
    // The note being left is written first, as moving off a record posts it.
    const int leaving = m_currentRow;
    // If the write fails the selection goes back to the note being left, whose text is still in
    // the editor. The block keeps that step from calling rowChanged() again.
    if (!post()) {
        const QSignalBlocker block(ui->DBGrid2);
        ui->DBGrid2->setCurrentCell(leaving, 0);
        return;
    }
    // post() clears m_newNote when it writes, so here it is still set only if nothing was typed.
    // The new row sits at the top: going from it to row 3 removes row 0, and the wanted note is
    // now in row 2. Without the step down showNote() would load the note below it.
    if (m_newNote && leaving >= 0 && m_currentId == 0) {
        // A new note left without a word typed is dropped, not written empty.
        const QSignalBlocker block(ui->DBGrid2);
        ui->DBGrid2->removeRow(leaving);
        if (row > leaving)
            --row;
        m_panel0->setText(u" 总条目："_s + QString::number(ui->DBGrid2->rowCount()));
    }
    m_newNote = false;
    showNote(row);
}

// Writes the editor's text if it was typed in. True also means there was nothing to write; false
// means the write failed and the caller must stay on this note.
bool TForm_notes::post()
{
    if (!m_typed)
        return true;
    qint64 id = 0;
    const bool ok = guarded([&] { id = notes::SaveNote(MainDb(), CurrentSession(), m_currentId, ui->DBMemo1->toPlainText()); });
    if (!ok)
        return false;
    // Taken over at once, so that the next save of a new note passes its number instead of 0.
    m_currentId = id;
    m_typed = false;
    m_newNote = false;
    ui->ToolButton5->setEnabled(false);
    if (auto* item = m_currentRow >= 0 ? ui->DBGrid2->item(m_currentRow, 0) : nullptr) {
        item->setData(IdRole, id);
        // Day, author and time are read back as stored. A failure here does not change the result,
        // since the text is already written.
        guarded([&] {
            if (const auto note = notes::NoteById(MainDb(), id)) {
                item->setText(note->day);
                m_panel1->setText(u" 作者："_s + note->author + u"，时间："_s + note->savedAt);
            }
        });
    }
    return true;
}

bool TForm_notes::listEmpty() const { return ui->DBGrid2->rowCount() == 0; }

void TForm_notes::ToolButton1Click()
{
    if (!post())
        return;
    if (m_newNote && m_currentId == 0)
        return; // already on a new, empty note
    m_loading = true;
    {
        // Until post() stores the note, its row exists in the grid alone. With signals blocked
        // rowChanged() does not run, so the state that showNote() would set has to be set below.
        const QSignalBlocker block(ui->DBGrid2);
        ui->DBGrid2->insertRow(0);
        auto* item = new QTableWidgetItem;
        item->setData(IdRole, 0);
        ui->DBGrid2->setItem(0, 0, item);
        ui->DBGrid2->setCurrentCell(0, 0);
    }
    m_loading = false;
    m_newNote = true;
    m_currentRow = 0;
    m_currentId = 0;
    m_typed = false;
    m_loading = true;
    ui->DBMemo1->clear();
    m_loading = false;
    m_panel1->clear();
    m_panel0->setText(u" 总条目："_s + QString::number(ui->DBGrid2->rowCount()));
    ui->DBMemo1->setFocus();
}

void TForm_notes::ToolButton5Click() { post(); }

void TForm_notes::ToolButton2Click()
{
    if (listEmpty())
        return;
    if (!Msg::confirmDestructive(u"确定删除吗？"_s))
        return;
    const qint64 id = m_currentId;
    // A new note with id 0 has nothing in the books to delete; the reload alone drops its row.
    if (id > 0 && !guarded([&] { notes::DeleteNote(MainDb(), id); }))
        return;
    // If the reload fails, a flag left set would make the next post() write the deleted note's
    // text.
    m_typed = false;
    reload();
}

void TForm_notes::ToolButton10Click()
{
    // Printing reads the record from the database, so typed text is written first. An untouched
    // new note still has id 0 and is not printed.
    if (listEmpty() || !post() || m_currentId == 0)
        return;
    guarded([this] {
        const auto note = notes::NoteById(MainDb(), m_currentId);
        if (!note)
            return;
        TemplateDocument document;
        document.templateFile = u"notes.frf"_s;
        document.rows = reports::ReadRows(MainDb(), u"SELECT * FROM 记事本 WHERE 流水号=?"_s, {note->id},
                                          {u"记事本"_s});
        document.memos = templates::MemoTexts(document.templateFile, {u"作者："_s + note->author, u"日期："_s + note->day});
        TForm_PackageBill holder(this);
        holder.Print(7, document);
    });
}

void TForm_notes::ToolButton11Click()
{
    if (listEmpty() || !post() || m_currentId == 0)
        return;
    std::optional<notes::Note> note;
    if (!guarded([&] { note = notes::NoteById(MainDb(), m_currentId); }) || !note)
        return;
    // The export asks its own question about an existing file, once.
    const QString path = Msg::saveFileName(u"导出"_s, notes::ExportFileName(*note), u"*.txt"_s,
                                           MessageGateway::Overwrite::CallerDecides);
    if (path.isEmpty())
        return;
    // Both questions come before WriteOwnerFile, so a refusal at either leaves an existing file as
    // it was.
    if (QFileInfo::exists(path) && !Msg::askOkCancel(u"该文本已存在,是否覆盖?"_s))
        return;
    const QString text = ui->DBMemo1->toPlainText();
    if (!notes::FitsGbk(text)
        && !Msg::askOkCancel(u"记事中有文本文件的编码（GBK）写不出的字符，这些字符将写成“?”。是否继续导出?"_s))
        return;
    if (!WriteOwnerFile(path, notes::ExportBytes(text)))
        Msg::info(u"无法写入文件：%1"_s.arg(path));
}

void TForm_notes::ToolButton7Click()
{
    // The reload below refills the editor, so text not yet written would be lost.
    if (!post())
        return;
    // The caption is also the state: 查找 means the whole list is shown, 全部 that m_keyword filters
    // it, so the two must change together. Cancelling or an empty keyword leaves the list alone.
    if (ui->ToolButton7->text() == u"查找"_s) {
        const std::optional<QString> keyword = Msg::inputText(u"查找"_s, u"请输入要查找的关键词:  "_s, QString());
        if (!keyword || keyword->isEmpty())
            return;
        m_keyword = *keyword;
        ui->ToolButton7->setText(u"全部"_s);
    } else {
        m_keyword.clear();
        ui->ToolButton7->setText(u"查找"_s);
    }
    reload();
}

void TForm_notes::ToolButton8Click()
{
    // A new note has no number until it is written, and the reminder is kept with the number.
    if (listEmpty() || !post() || m_currentId == 0)
        return;
    TForm_NotesSeting dialog(this);
    dialog.NoteId = m_currentId;
    ExecDialog(dialog);
}

void TForm_notes::preparePopup()
{
    const bool any = !listEmpty();
    N1->setEnabled(any);
    // Stays false when the read fails, so revoking is offered only for a reminder known to be
    // pending.
    bool pending = false;
    if (any && m_currentId > 0)
        guarded([&] {
            const auto note = notes::NoteById(MainDb(), m_currentId);
            pending = note && notes::HasPendingReminder(*note);
        });
    N2->setEnabled(pending);
}

void TForm_notes::N2Click()
{
    if (m_currentId > 0)
        guarded([this] { notes::RevokeReminder(MainDb(), m_currentId); });
}

void TForm_notes::cellClicked(int row)
{
    if (row < 0 || !ui->DBGrid2->item(row, 0))
        return;
    guarded([&] {
        // The number comes from the clicked row, not from m_currentId, which stays with the note
        // being left when its write fails.
        const auto note = notes::NoteById(MainDb(), ui->DBGrid2->item(row, 0)->data(IdRole).toLongLong());
        // Another note's time must not linger as the hint of this one.
        ui->DBGrid2->setToolTip(note && note->reminderSet && !note->revoked ? TextTip(u"预约时间："_s + note->remindAt)
                                                                        : QString());
    });
}

void TForm_notes::N4Click()
{
    QFontDialog dialog(ui->DBMemo1->font(), this);
    dialog.setWindowTitle(u"设置字体"_s);
    if (ExecDialog(dialog) != QDialog::Accepted)
        return;
    const QFont font = dialog.selectedFont();
    // The platform's font dialog has no colour: the text colour is chosen right after it, as part of
    // the font (cancelling that keeps the colour the text has).
    QColor colour = ui->DBMemo1->palette().color(QPalette::Text);
    if (const std::optional<unsigned> chosen = Msg::colour(u"设置文字颜色"_s, colour.rgba()))
        colour = QColor::fromRgba(*chosen);
    // The editor takes the look before it is saved, so a failed save still leaves the choice on
    // screen.
    ui->DBMemo1->setFont(font);
    QPalette palette = ui->DBMemo1->palette();
    palette.setColor(QPalette::Text, colour);
    ui->DBMemo1->setPalette(palette);
    guarded([&] { notes::SaveFont(MainDb(), font, colour); });
}

void TForm_notes::N5Click()
{
    const QColor current = ui->DBMemo1->palette().color(QPalette::Base);
    const std::optional<unsigned> chosen = Msg::colour(u"设置背景颜色"_s, current.rgba());
    if (!chosen)
        return;
    const QColor colour = QColor::fromRgba(*chosen);
    QPalette palette = ui->DBMemo1->palette();
    palette.setColor(QPalette::Base, colour);
    ui->DBMemo1->setPalette(palette);
    guarded([&] { notes::SaveBackground(MainDb(), colour); });
}

QString TForm_notes::statusText(int panel) const { return panel == 0 ? m_panel0->text() : m_panel1->text(); }

// reject() and accept() both end in done(), so the close button, Esc and the window's own close
// pass through this check.
void TForm_notes::done(int result)
{
    // Whatever was typed is kept, as a save would keep it; a failed write keeps the notepad open.
    if (!post())
        return;
    QDialog::done(result);
}
