#include "stdctrls.h"

#include <QKeyEvent>
#include <QRadioButton>
#include <algorithm>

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
  resize(text.empty() ? 0 : sizeHint().width(), std::max(height(), fontMetrics().height()));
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
  connect(&group_, &QButtonGroup::buttonToggled, this, [this](QAbstractButton* button, bool on) {
    if (on) Select(button);
  });
  connect(&group_, &QButtonGroup::buttonClicked, this, [this] {
    if (OnClick) Dispatch([this] { OnClick(this); });
  });
}

void TRadioGroup::SetItems(const std::vector<std::string>& items) {
  for (QAbstractButton* button : Buttons()) delete button;
  for (const std::string& item : items) {
    auto* button = new QRadioButton(qtext(item), this);
    group_.addButton(button, static_cast<int>(group_.buttons().size()));
    button->show();
  }
  Arrange();
  SetItemIndex(0);
}

int TRadioGroup::ItemIndex() const { return group_.checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* button = group_.button(index)) button->setChecked(true);
}

QList<QAbstractButton*> TRadioGroup::Buttons() const { return group_.buttons(); }

void TRadioGroup::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  Arrange();
}

// With h the text height of the font and n items: each item (height - h - 5) / n
// high and width - 10 wide at left 8; the first at top h + 1 plus half the
// remainder of that division, the others directly below.
void TRadioGroup::Arrange() {
  const QList<QAbstractButton*> buttons = Buttons();
  if (buttons.isEmpty()) return;
  const int h = font().pixelSize() > 0 ? font().pixelSize() : fontMetrics().height();
  const int n = static_cast<int>(buttons.size());
  const int room = height() - h - 5;
  const int top = h + 1 + (room % n) / 2;
  for (int i = 0; i < n; ++i) buttons[i]->setGeometry(8, top + i * (room / n), width() - 10, room / n);
}

void TRadioGroup::Select(QAbstractButton* selected) {
  for (QAbstractButton* button : Buttons())
    button->setFocusPolicy(button == selected ? Qt::StrongFocus : Qt::ClickFocus);
}
