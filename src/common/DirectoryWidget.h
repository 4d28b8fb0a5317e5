#pragma once
// A directory window's working parts: the list of names at the left, the name's edit and the three
// record buttons at the right, driven by a DirectorySpec (see DirectoryService.h). The windows
// (goods classes, units, shops, trade methods, customer classes …) lay the controls out in their .ui
// and hand them over.

#include "common/DirectoryService.h"
#include "common/RecordModeWidget.h"

#include <QObject>

class QAbstractButton;
class QLineEdit;
class QListWidget;

class DirectoryController : public QObject {
    Q_OBJECT

public:
    DirectoryController(DirectorySpec spec, QListWidget* list, QLineEdit* edit, QAbstractButton* newButton,
                        QAbstractButton* modifyButton, QAbstractButton* deleteButton, QWidget* window);

    // Reads the table again and selects the row with that id (or the first).
    void reload(qint64 selectId = 0);
    RecordMode* mode() const { return m_mode; }

private:
    qint64 currentId() const;
    void showCurrent();
    void save(RecordMode::Mode mode);
    void deleteCurrent();
    void editReturnPressed();

    DirectorySpec m_spec;
    QListWidget* m_list;
    QLineEdit* m_edit;
    QAbstractButton* m_newButton;
    QAbstractButton* m_modifyButton;
    RecordMode* m_mode;
    qint64 m_savedId = 0;
};
