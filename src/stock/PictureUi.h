#pragma once
// The two picture commands every gallery of goods pictures offers: the enlarged view and "另存".

class QString;
class QWidget;

// The file types the picture dialogs offer: what the picture viewer shows, plus the metafiles old
// data may name (reading them says they cannot be shown).
extern const char16_t PictureFileFilter[];

// Shows the picture file in the viewer TForm_Picture, modal; nothing when the file does not exist.
void EnlargePicture(QWidget* owner, const QString& path);
// Copies the picture file to a file the operator chooses, asking before replacing one; nothing when
// the file does not exist or the dialog is cancelled.
void SavePictureCopy(const QString& path);
