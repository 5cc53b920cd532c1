// Forms and the application object.  A form is built from a form description:
// one table that gives every control's kind, name, place, size, text, font,
// tab place and click handler.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "dialogs.h"
#include "stdctrls.h"
#include "sysutils.h"

struct FontDesc {
  const char* face;
  int pixels;  // character height in pixels, internal leading not counted
};

// How one control appears.  Positions are in the form's client area.
struct ControlProps {
  const char* name;
  int left, top, width, height;  // a label's width follows its text
  const char* text;              // caption or text; a radio group's caption
  const char* items;             // a radio group's items, separated by '\n'
  const FontDesc* font;          // nullptr: the form's font
  int tab;                       // place in the tab order; -1 for none
};

// One row of a form description for a form class F.  The member that
// receives the control also gives its kind.
template <class F>
struct ControlDesc {
  std::variant<TLabel* F::*, TButton* F::*, TEdit* F::*, TCheckBox* F::*, TRadioGroup* F::*, TOpenDialog* F::*>
      member;
  ControlProps props;
  void (F::*onClick)(TObject* sender);  // buttons, check boxes and radio groups; nullptr for none
};

template <class F>
struct FormDesc {
  const char* caption;
  int left, top, width, height;  // on the screen; the outer size, frame included
  FontDesc font;
  std::span<const ControlDesc<F>> controls;
};

// A window whose controls stand at fixed pixel places on a canvas; scroll bars
// appear when the window is smaller than the area that the controls cover.
class TForm : public QWidget {
 public:
  explicit TForm(TComponent* owner);
  void Close();  // closes the window; closing the main form ends Application->Run()
  QWidget* Canvas() const { return canvas_; }

 protected:
  // Creates the controls of `form` into the members of `self`, binds their
  // click handlers, and sets the caption, place, size, font and tab order.
  template <class F>
  void Build(F& self, const FormDesc<F>& form);
  bool event(QEvent* event) override;

 private:
  void Frame(const char* caption, QRect outer, const FontDesc& font);
  void Place(QWidget* control, const ControlProps& props);
  void Place(TLabel* label, const ControlProps& props);
  void Place(TButton* button, const ControlProps& props);
  void Place(TEdit* edit, const ControlProps& props);
  void Place(TCheckBox* box, const ControlProps& props);
  void Place(TRadioGroup* group, const ControlProps& props);
  void Place(TOpenDialog* dialog, const ControlProps& props);
  void Finish();
  void FitFrame();

  QRect outer_;                                 // wanted frame geometry
  bool framed_ = false;                         // the outer size has been fitted to a frame
  std::vector<std::pair<int, QWidget*>> tabs_;  // tab place, control
  QWidget* canvas_ = nullptr;
};

template <class F>
void TForm::Build(F& self, const FormDesc<F>& form) {
  Frame(form.caption, QRect(form.left, form.top, form.width, form.height), form.font);
  for (const ControlDesc<F>& row : form.controls) {
    std::visit(
        [&](auto member) {
          auto& slot = self.*member;
          slot = new std::remove_reference_t<decltype(*slot)>(Canvas());
          Place(slot, row.props);
          if constexpr (requires { slot->OnClick; })
            if (row.onClick) slot->OnClick = [&self, click = row.onClick](TObject* s) { (self.*click)(s); };
        },
        row.member);
  }
  Finish();
}

// `outer` when it lies within `area`; otherwise moved into `area`, and where
// it is wider or taller than `area`, shrunk to it as well.
QRect FitInto(const QRect& outer, const QRect& area);

// Long work on a thread of its own while the windows stay alive but closed to
// the user.  While Run() waits for the work, this thread goes on handling
// events under the busy cursor: windows repaint, the desktop gets its answers,
// timers fire.  No user input reaches any window meanwhile: clicks, keys,
// wheel turns, touches and drops are dropped, not kept for later, so nothing
// done while waiting takes effect afterwards.  The buttons (radio buttons
// among them) and edit boxes of every window show disabled from Run() on
// until the TBusy is destroyed, that is until after whatever its owner shows
// about the work's outcome; then each gets back the enabled state it had,
// and each window the control that had its focus.
//
// A request from the desktop to close a window during Run() (its close
// button, Alt+F4) is refused at once and calls `stop`, once, which must make
// the work return soon; Run() then answers Stopped, and the window closes
// when the TBusy is destroyed.  One TBusy runs at a time.
//
// The work's thread has one owner, Run(): it starts the thread and joins it
// before it returns, whatever happens meanwhile, the application quitting
// included.  Run() is the only call that waits for the work; `stop` and the
// destructor never do.
class TBusy {
 public:
  enum class Outcome {
    Finished,  // the work returned, or threw, with no close request
    Stopped,   // a close request told the work to stop; what it answered or threw is dropped
  };

  TBusy() = default;
  ~TBusy();  // enables the controls again, then closes the windows whose close was requested
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;

  // Runs `work` on a new thread and returns when it has ended; `tick` runs on
  // this thread every `interval` until then, and `stop` on this thread at the
  // first close request.  An exception that leaves `work` leaves Run() too,
  // unless the outcome is Stopped.
  Outcome Run(const std::function<void()>& work, const std::function<void()>& tick,
              std::chrono::milliseconds interval, const std::function<void()>& stop);

 private:
  std::vector<QPointer<QWidget>> held_;      // windows whose close was requested
  std::vector<QPointer<QWidget>> disabled_;  // controls disabled by Run()
  std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>> focus_;  // window, its focus control
};

// The application title for an executable path: what follows the last '/',
// cut at its first '.', every character after the first in lower case.
QString TitleFromPath(const QString& path);

// The application: its title, its icon (the resource ":/MAINICON" when the
// program has one), its forms and the event loop.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  ~TApplication() override;  // destroys the forms it created
  void Initialize() {}       // nothing to prepare: the constructor did it
  // Creates a form of class F into `place`; the first one becomes the main form.
  // When the constructor throws, `place` is null and the exception goes on.
  template <class F>
  void CreateForm(F*& place);
  // Shows the main form and handles events until it closes.
  void Run();
  void ShowException(const Exception& e) { ErrorBox(e.Message()); }
  const std::string& Title() const { return title_; }
  TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front(); }

 private:
  std::string title_;
  std::vector<TForm*> forms_;
};

extern TApplication* Application;

template <class F>
void TApplication::CreateForm(F*& place) {
  place = nullptr;
  place = new F(this);
  forms_.push_back(place);
}
