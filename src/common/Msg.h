#pragma once
// The one gateway for message boxes, questions and the file and input dialogs. Windows and services
// call the functions of Msg; the program installs the widget gateway, tests a scripted one.
// Once the end of the program has been requested nothing is shown any more: boxes are skipped and
// questions and dialogs answer as cancelled.
// Nothing may be shown while a write transaction is open: debug builds throw DbError then (see
// CheckNoWriteTransaction in data/Db.h), since a waiting box would hold the data file locked.

#include <QString>
#include <optional>

class MessageGateway {
public:
    enum class Buttons { OkCancel, YesNo };
    // The answer Enter gives: a question whose yes destroys data defaults to Cancel or No.
    enum class Default { Yes, No };
    // Whether the save dialog itself asks before an existing file is chosen, or leaves it to its caller
    // (who replaces the file as its function says, or asks its own question).
    enum class Overwrite { DialogAsks, CallerDecides };

    virtual ~MessageGateway() = default;
    // A plain box with an OK button.
    virtual void information(const QString& caption, const QString& text) = 0;
    // True for OK or Yes.
    virtual bool question(const QString& caption, const QString& text, Buttons buttons, Default answer) = 0;
    // An empty text: cancelled.
    virtual QString openFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString saveFileName(const QString& caption, const QString& dir, const QString& filter,
                                 Overwrite overwrite) = 0;
    virtual std::optional<QString> inputText(const QString& caption, const QString& label,
                                             const QString& text) = 0;
    // A colour as 0xAARRGGBB; nothing when cancelled.
    virtual std::optional<unsigned> colour(const QString& caption, unsigned initial) = 0;
};

namespace Msg {

// The gateway in use; the caller keeps ownership. Without one, texts go to the standard error stream
// and questions answer as cancelled.
void InstallGateway(MessageGateway* gateway);

// The caption of plain boxes: "Quorvel" while the start-up configuration runs, the full application
// title afterwards.
void SetTitle(const QString& title);
QString Title();

inline const QString ConfirmCaption = QStringLiteral("请确认");

void info(const QString& text);
bool askOkCancel(const QString& text, const QString& caption = ConfirmCaption);
bool askYesNo(const QString& text, const QString& caption = ConfirmCaption);
// OK and Cancel for a question whose OK destroys data (emptying tables, replacing the data file,
// deleting a row): Cancel is the default answer, so an Enter typed on does not confirm it.
bool confirmDestructive(const QString& text, const QString& caption = ConfirmCaption);
// The same with 是 and 否, for the questions the system asks that way (cancelling a trade): 否 is the
// default answer.
bool confirmDestructiveYesNo(const QString& text, const QString& caption = ConfirmCaption);
QString openFileName(const QString& caption, const QString& dir = {}, const QString& filter = {});
QString saveFileName(const QString& caption, const QString& dir = {}, const QString& filter = {},
                     MessageGateway::Overwrite overwrite = MessageGateway::Overwrite::DialogAsks);
std::optional<QString> inputText(const QString& caption, const QString& label, const QString& text = {});
std::optional<unsigned> colour(const QString& caption, unsigned initial);

} // namespace Msg
