#include "forms.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QCursor>
#include <QEventLoop>
#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QStyleFactory>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <thread>

#include "text.h"

TApplication* Application = nullptr;

namespace {

// The surface that holds a form's controls at fixed places.  Its minimum size
// follows the area that the controls cover, so that the scroll area around it
// shows scroll bars when the window is smaller than that.
class Surface : public QWidget {
 public:
  explicit Surface(QWidget* parent) : QWidget(parent) { setAutoFillBackground(true); }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ChildAdded) static_cast<QChildEvent*>(e)->child()->installEventFilter(this);
    return QWidget::event(e);
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Resize || e->type() == QEvent::Move || e->type() == QEvent::Show) Fit();
    return QWidget::eventFilter(watched, e);
  }

 private:
  void Fit() {
    QRect area;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (!child->isWindow()) area |= child->geometry();
    setMinimumSize(area.right() + 1, area.bottom() + 1);
  }
};

QFont qfont(const FontDesc& font) {
  QFont f;
  f.setFamilies({QString::fromUtf8(font.face)});
  f.setPixelSize(font.pixels);
  return f;
}

std::vector<std::string> lines(const char* text) {
  std::vector<std::string> out;
  const std::string s = text ? text : "";
  for (std::size_t begin = 0, end = 0; begin < s.size(); begin = end + 1) {
    end = std::min(s.find('\n', begin), s.size());
    out.push_back(s.substr(begin, end - begin));
  }
  return out;
}

// Events by which a user acts on a window.
bool userinput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Gesture:
    case QEvent::GestureOverride:
    case QEvent::NativeGesture:
      return true;
    default:
      return false;
  }
}

// While it exists, every event of the application passes it first: user
// input is dropped, and a close request from the desktop (a spontaneous close
// event to a window) is refused, its window noted in `held`, and `onclose`
// called, at the first such request only.
class InputBarrier : public QObject {
 public:
  InputBarrier(std::vector<QPointer<QWidget>>& held, std::function<void()> onclose)
      : held_(held), onclose_(std::move(onclose)) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~InputBarrier() override { QCoreApplication::instance()->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (userinput(e->type())) return true;
    if (e->type() == QEvent::Close && e->spontaneous()) {
      auto* window = qobject_cast<QWidget*>(watched);
      if (window && window->isWindow()) {
        e->ignore();
        if (std::find(held_.begin(), held_.end(), window) == held_.end()) held_.emplace_back(window);
        if (!closing_) {
          closing_ = true;
          onclose_();
        }
        return true;
      }
    }
    return false;
  }

 private:
  std::vector<QPointer<QWidget>>& held_;
  const std::function<void()> onclose_;
  bool closing_ = false;
};

// The controls of `window` that take input: buttons, radio buttons among
// them, and edit boxes.
QList<QWidget*> inputcontrols(QWidget* window) {
  QList<QWidget*> controls;
  for (QWidget* w : window->findChildren<QWidget*>())
    if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)) controls << w;
  return controls;
}

}  // namespace

// The children are made in the body: making one sends this form an event,
// which must find every member initialised.
TForm::TForm(TComponent*) {
  canvas_ = new Surface(this);
  auto* scroller = new QScrollArea(this);
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setFocusPolicy(Qt::NoFocus);
  scroller->setWidgetResizable(true);
  scroller->setWidget(canvas_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroller);
}

void TForm::Close() { close(); }

void TForm::Frame(const char* caption, QRect outer, const FontDesc& font) {
  setWindowTitle(QString::fromUtf8(caption));
  setFont(qfont(font));
  // On a small screen, or with a large scale factor, the designed place may
  // reach past the screen; the scroll bars then give what the shrunk window
  // does not show.
  QScreen* screen = QGuiApplication::screenAt(outer.topLeft());
  if (!screen) screen = QGuiApplication::primaryScreen();
  outer_ = screen ? FitInto(outer, screen->availableGeometry()) : outer;
  move(outer_.topLeft());
  resize(outer_.size());
}

void TForm::Place(QWidget* control, const ControlProps& props) {
  control->setObjectName(QString::fromUtf8(props.name));
  if (props.font) control->setFont(qfont(*props.font));
  control->setGeometry(props.left, props.top, props.width, props.height);
  if (props.tab >= 0) tabs_.emplace_back(props.tab, control);
}

void TForm::Place(TLabel* label, const ControlProps& props) {
  Place(static_cast<QWidget*>(label), props);
  label->SetCaption(props.text);
}

void TForm::Place(TButton* button, const ControlProps& props) {
  Place(static_cast<QWidget*>(button), props);
  button->setText(QString::fromUtf8(props.text));
}

void TForm::Place(TEdit* edit, const ControlProps& props) {
  Place(static_cast<QWidget*>(edit), props);
  edit->SetText(props.text);
}

void TForm::Place(TCheckBox* box, const ControlProps& props) {
  Place(static_cast<QWidget*>(box), props);
  box->setText(QString::fromUtf8(props.text));
}

void TForm::Place(TRadioGroup* group, const ControlProps& props) {
  Place(static_cast<QWidget*>(group), props);
  group->setTitle(QString::fromUtf8(props.text));
  group->SetItems(lines(props.items));
}

void TForm::Place(TOpenDialog* dialog, const ControlProps& props) {
  dialog->setObjectName(QString::fromUtf8(props.name));
}

// Chains the controls in tab order (a radio group by its items, of which only
// the selected one takes the focus by Tab) and gives the first the focus.
void TForm::Finish() {
  std::stable_sort(tabs_.begin(), tabs_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<QWidget*> chain;
  for (const auto& [tab, control] : tabs_) {
    if (auto* group = dynamic_cast<TRadioGroup*>(control))
      for (QAbstractButton* item : group->Buttons()) chain.push_back(item);
    else
      chain.push_back(control);
  }
  for (std::size_t i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
  if (!chain.empty()) chain.front()->setFocus();
}

// The description gives the outer size.  Once a window manager has put a
// frame around the window, the client area is shrunk by the frame's margins.
bool TForm::event(QEvent* e) {
  const bool handled = QWidget::event(e);
  if ((e->type() == QEvent::Move || e->type() == QEvent::Resize) && !framed_) FitFrame();
  return handled;
}

void TForm::FitFrame() {
  const QSize frame = frameGeometry().size() - geometry().size();
  if (frame.isNull()) return;
  framed_ = true;
  resize(outer_.size() - frame);
  move(outer_.topLeft());
}

QRect FitInto(const QRect& outer, const QRect& area) {
  if (area.isEmpty()) return outer;
  const QSize size = outer.size().boundedTo(area.size());
  const int left = std::clamp(outer.left(), area.left(), area.left() + area.width() - size.width());
  const int top = std::clamp(outer.top(), area.top(), area.top() + area.height() - size.height());
  return QRect(QPoint(left, top), size);
}

TBusy::~TBusy() {
  for (const QPointer<QWidget>& control : disabled_)
    if (control) control->setEnabled(true);
  for (const auto& [window, control] : focus_)
    if (window && control) control->setFocus();
  for (const QPointer<QWidget>& window : held_)
    if (window) window->close();
}

TBusy::Outcome TBusy::Run(const std::function<void()>& work, const std::function<void()>& tick,
                          std::chrono::milliseconds interval, const std::function<void()>& stop) {
  struct BusyCursor {
    BusyCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  } cursor;
  // Disabling the control that has the focus moves the focus on, so each
  // window's is noted first.  A control disabled already stays so after.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (QWidget* focus = window->focusWidget()) focus_.emplace_back(window, focus);
    for (QWidget* control : inputcontrols(window))
      if (!control->testAttribute(Qt::WA_Disabled)) {
        control->setEnabled(false);
        disabled_.emplace_back(control);
      }
  }
  bool stopped = false;
  InputBarrier barrier(held_, [&] {
    stopped = true;
    stop();
  });
  QEventLoop loop;
  QTimer ticker;
  ticker.setInterval(interval);
  QObject::connect(&ticker, &QTimer::timeout, tick);
  ticker.start();
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  // The loop ends early only when the application quits; the work is waited
  // for all the same.
  worker.join();
  ticker.stop();
  // Input that came in up to the end of the work is dropped as well.
  QCoreApplication::processEvents();
  if (stopped) return Outcome::Stopped;
  if (failure) std::rethrow_exception(failure);
  return Outcome::Finished;
}

QString TitleFromPath(const QString& path) {
  QString name = path.mid(path.lastIndexOf(u'/') + 1);
  name = name.left(name.indexOf(u'.'));
  if (name.isEmpty()) return name;
  const qsizetype first = name.front().isHighSurrogate() ? 2 : 1;
  return name.left(first) + name.mid(first).toLower();
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  Application = this;
  setStyle(QStyleFactory::create("Windows"));
  title_ = stdtext(TitleFromPath(applicationFilePath()));
  SetBoxTitle(title_);
  if (QFile::exists(":/MAINICON")) setWindowIcon(QIcon(":/MAINICON"));
}

TApplication::~TApplication() {
  for (auto form = forms_.rbegin(); form != forms_.rend(); ++form) delete *form;
  Application = nullptr;
}

void TApplication::Run() {
  if (TForm* main = MainForm()) main->show();
  exec();
}
