/*
 * Backs the form's controls with Qt widgets: text is converted on its way in and out, and user
 * clicks reach the OnClick handlers through Dispatch. The handlers hang on Qt's clicked signals,
 * which changes made by the program do not raise. A label resizes itself when its caption or wrap
 * width changes. The radio group uses item indexes as button ids and lays its buttons out again on
 * new items, a new column count or a resize.
 */
#include "stdctrls.h"

#include <QKeyEvent>
#include <QRadioButton>
#include <algorithm>
#include <vector>

#include "dialogs.h"
#include "text.h"

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setAutoFillBackground(true);
}

// A text put in through QLabel::setText, bypassing SetCaption, wins over the
// one kept.
std::string TLabel::Caption() const { return text() == qtext(caption_) ? caption_ : stdtext(text()); }

void TLabel::SetCaption(const std::string& text) {
  caption_ = text;
  setText(qtext(text));
  Fit();
}

void TLabel::SetWrapWidth(int width) {
  wrap_ = width;
  setWordWrap(width > 0);
  setAlignment(width > 0 ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignLeft | Qt::AlignVCenter);
  Fit();
}

// On one line the height never shrinks, so a label made taller stays so; wrapped text sets its
// height anew each time.
void TLabel::Fit() {
  if (wrap_ == 0) {
    resize(text().isEmpty() ? 0 : sizeHint().width(), std::max(height(), fontMetrics().height()));
    return;
  }
  if (text().isEmpty()) {
    resize(0, std::max(height(), fontMetrics().height()));
    return;
  }
  int width = wrap_;
  for (const QString& word : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
    width = std::max(width, fontMetrics().horizontalAdvance(word) + 2 * margin() + 2);
  resize(width, std::max(heightForWidth(width), fontMetrics().height()));
}

void TLabel::SetSelectable(bool on) {
  setTextInteractionFlags(on ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard : Qt::NoTextInteraction);
}

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {}

std::string TEdit::Text() const { return stdtext(text()); }

void TEdit::SetText(const std::string& text) { setText(qtext(text)); }

bool TEdit::ReadOnly() const { return isReadOnly(); }

void TEdit::SetReadOnly(bool on) { setReadOnly(on); }

TButton::TButton(QWidget* parent) : QPushButton(parent) {
  // An auto-default button in a dialog could take Enter pressed in another field; keyPressEvent
  // gives Enter back to the button that has the focus.
  setAutoDefault(false);
  connect(this, &QPushButton::clicked, this, [this] {
    if (OnClick) Dispatch([this] { OnClick(this); });
  });
}

void TButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

TCheckBox::TCheckBox(QWidget* parent) : QCheckBox(parent) {
  connect(this, &QCheckBox::clicked, this, [this] {
    if (OnClick) Dispatch([this] { OnClick(this); });
  });
}

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent) {
  // The group reports the button going off as well as the one going on; only the latter moves the
  // tab stop. SetItemIndex raises this signal too, so the tab stop follows it.
  connect(&group_, &QButtonGroup::buttonToggled, this, [this](QAbstractButton* button, bool on) {
    if (on) Select(button);
  });
  connect(&group_, &QButtonGroup::buttonClicked, this, [this] {
    if (OnClick) Dispatch([this] { OnClick(this); });
  });
}

void TRadioGroup::SetItems(const std::vector<std::string>& items) {
  // Deleting a button also takes it out of the group, so the ids given below start again at 0.
  for (QAbstractButton* button : Buttons()) delete button;
  for (const std::string& item : items) {
    auto* button = new QRadioButton(qtext(item), this);
    button->installEventFilter(this);
    group_.addButton(button, static_cast<int>(group_.buttons().size()));
    // A child added to a parent already on screen stays hidden until shown.
    button->show();
  }
  Arrange();
  SetItemIndex(0);
}

int TRadioGroup::ItemIndex() const { return group_.checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
  // An index without a button changes nothing; with no items at all, ItemIndex gives -1.
  if (QAbstractButton* button = group_.button(index)) button->setChecked(true);
}

QList<QAbstractButton*> TRadioGroup::Buttons() const { return group_.buttons(); }

void TRadioGroup::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  Arrange();
}

bool TRadioGroup::eventFilter(QObject* watched, QEvent* event) {
  if (columns_ == 1 || event->type() != QEvent::KeyPress) return QGroupBox::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent*>(event)->key();
  const int step = key == Qt::Key_Down || key == Qt::Key_Right ? 1 : key == Qt::Key_Up || key == Qt::Key_Left ? -1 : 0;
  if (step == 0) return QGroupBox::eventFilter(watched, event);
  const QList<QAbstractButton*> buttons = Buttons();
  const auto at = buttons.indexOf(static_cast<QAbstractButton*>(watched));
  // At either end the key is swallowed and the selection stays. With 5 items in 2 columns, Down on
  // item 1 goes to item 2, the start of the next row.
  if (at >= 0 && at + step >= 0 && at + step < buttons.size()) {
    QAbstractButton* next = buttons[at + step];
    next->setFocus(Qt::OtherFocusReason);
    next->click();
  }
  return true;
}

void TRadioGroup::SetColumns(int columns) {
  columns_ = std::max(columns, 1);
  Arrange();
}

// With h the text height of the font and n items in one column: each item
// (height - h - 5) / n high and width - 10 wide at left 8; the first at top
// h + 1 plus half the remainder of that division, the others directly
// below.  In several columns, rows take the place of items, and each
// column is as wide as its widest item, with the width left over shared
// out between the columns.
void TRadioGroup::Arrange() {
  const QList<QAbstractButton*> buttons = Buttons();
  if (buttons.isEmpty()) return;
  // pixelSize() is -1 for a font sized in points.
  const int h = font().pixelSize() > 0 ? font().pixelSize() : fontMetrics().height();
  const int n = static_cast<int>(buttons.size());
  const int columns = std::min(columns_, n);
  // Rounded up: 5 items in 2 columns take 3 rows. With height 100 and h 12, room is 83, so rows
  // are 27 high and the first is at 13 + 2 / 2 = 14.
  const int rows = (n + columns - 1) / columns;
  const int room = height() - h - 5;
  const int top = h + 1 + (room % rows) / 2;
  if (columns == 1) {
    for (int i = 0; i < n; ++i) buttons[i]->setGeometry(8, top + i * (room / n), width() - 10, room / n);
    return;
  }
  std::vector<int> widths(static_cast<std::size_t>(columns), 0);
  for (int i = 0; i < n; ++i) {
    int& w = widths[static_cast<std::size_t>(i % columns)];
    w = std::max(w, buttons[i]->sizeHint().width());
  }
  int used = 0;
  for (const int w : widths) used += w;
  // Never negative: columns too wide for the frame keep their full widths and run past its edge.
  const int extra = std::max(0, width() - 10 - used) / columns;
  for (int i = 0, left = 8; i < n; ++i) {
    const int w = widths[static_cast<std::size_t>(i % columns)] + extra;
    buttons[i]->setGeometry(left, top + i / columns * (room / rows), w, room / rows);
    left = i % columns == columns - 1 ? 8 : left + w;
  }
}

void TRadioGroup::Select(QAbstractButton* selected) {
  // ClickFocus keeps the other buttons open to the mouse but out of the Tab order.
  for (QAbstractButton* button : Buttons())
    button->setFocusPolicy(button == selected ? Qt::StrongFocus : Qt::ClickFocus);
}
