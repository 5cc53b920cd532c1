// The boxes in which texts reach the user, and the file-open dialog.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

// The title that captions every message box and error box: the application
// object sets it to its own title when it starts.
void SetBoxTitle(const std::string& title);

// The message box: modal, captioned with the application title, `text` as
// plain text, no icon, one OK button that is both default and escape button,
// centred on the screen.  Returns when the box is closed.
void ShowMessage(const std::string& text);

// The text that the error box shows for an exception's message: the message
// with a "." added when it is not empty and its last byte, unsigned, is above
// '.'; otherwise the message unchanged.
std::string ErrorText(const std::string& message);

// The error box: modal, captioned with the application title, stop icon, one
// OK button, ErrorText(message) as plain text.  Returns when it is closed.
void ErrorBox(const std::string& message);

// Runs `handler`.  An exception that leaves it is shown in the error box: an
// Exception with its message, anything else with an empty text.  The guard
// around every button's click and around the program's start.
void Dispatch(const std::function<void()>& handler);

// The bytes by which the file system knows `path`, a path as Qt spells it.
// Qt reads a file name that is not valid UTF-8 with U+FFFD in place of each
// bad sequence, so encoding such a path back as UTF-8 names no existing file.
// When the encoded path does not exist and holds U+FFFD, each component that
// holds U+FFFD is looked up in its directory: if exactly one entry there
// reads as that component, its bytes are taken.  Every other component stays
// as encoded, so the name of a file that does not exist yet comes through as
// typed, and so does a name that two entries are read as.
std::string FileSystemName(const QString& path);

// The file-open dialog: no filter, no title of its own, any typed name taken
// (the file need not exist).  It keeps the name chosen last and offers it again.
class TOpenDialog : public QObject {
 public:
  explicit TOpenDialog(QObject* owner);
  // Shows the dialog modally.  True when the user confirmed a name, which is
  // then FileName(); false when cancelled, FileName() unchanged.
  bool Execute();
  // Full path of the name confirmed last, as the file system spells it
  // (FileSystemName of what the dialog returned); "" before any.
  std::string FileName() const;

 private:
  QString fileName_;  // as the dialog returned it, offered again
  std::string path_;  // FileSystemName(fileName_), taken when confirmed
};
