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

// The file-open dialog: no filter, no title of its own, any typed name taken
// (the file need not exist).  It keeps the name chosen last and offers it again.
class TOpenDialog : public QObject {
 public:
  explicit TOpenDialog(QObject* owner);
  // Shows the dialog modally.  True when the user confirmed a name, which is
  // then FileName(); false when cancelled, FileName() unchanged.
  bool Execute();
  std::string FileName() const;  // full path, as the file system spells it

 private:
  QString fileName_;
};
