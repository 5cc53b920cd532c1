// The controls of a form: labels, edit boxes, push buttons, check boxes,
// radio groups.
// Each is its Qt widget with the few operations the window's commands use.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

using TObject = QObject;     // the sender of an event
using TComponent = QObject;  // an owner

// One line of plain text, never markup.  Its width follows the text; its
// height is at least the line height of its font.  Or, with a wrap width,
// lines of that width, broken between words, the height following them;
// a word wider than that widens the label to it.
class TLabel : public QLabel {
 public:
  explicit TLabel(QWidget* parent);
  // The caption exactly as SetCaption got it, bytes that are not UTF-8
  // included; the label shows it as qtext() reads it.
  std::string Caption() const;
  void SetCaption(const std::string& text);
  // Whether the user can select the text with the mouse or the keyboard, to copy it.
  void SetSelectable(bool on);
  // Wraps the text to lines of `width` pixels; 0, as at the start: one line.
  void SetWrapWidth(int width);

 private:
  void Fit();
  std::string caption_;
  int wrap_ = 0;
};

// A single-line edit box; entering it with the keyboard selects the whole text.
class TEdit : public QLineEdit {
 public:
  explicit TEdit(QWidget* parent);
  std::string Text() const;
  void SetText(const std::string& text);
  bool ReadOnly() const;
  void SetReadOnly(bool on);  // the user cannot change the text; the program can
};

// A push button.  A click, Space, or Enter while it has the focus runs OnClick
// through Dispatch, so an exception from the handler ends in the error box.
class TButton : public QPushButton {
 public:
  explicit TButton(QWidget* parent);
  std::function<void(TObject* sender)> OnClick;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// A check box with its caption on the right.  A click, or Space while it has
// the focus, toggles it and then runs OnClick through Dispatch; SetChecked
// runs nothing.
class TCheckBox : public QCheckBox {
 public:
  explicit TCheckBox(QWidget* parent);
  bool Checked() const { return isChecked(); }
  void SetChecked(bool on) { setChecked(on); }
  std::function<void(TObject* sender)> OnClick;
};

// A frame with its caption on the top edge and radio buttons in one column.
// Exactly one item is selected at any time; only that item is a tab stop.
// When the user selects an item (a click, or an arrow key), OnClick runs
// through Dispatch; SetItemIndex runs nothing.
class TRadioGroup : public QGroupBox {
 public:
  explicit TRadioGroup(QWidget* parent);
  std::function<void(TObject* sender)> OnClick;
  // Replaces the items and selects the first.
  void SetItems(const std::vector<std::string>& items);
  int ItemIndex() const;  // 0-based index of the selected item
  void SetItemIndex(int index);
  QList<QAbstractButton*> Buttons() const;
  // Lays the items out in `columns` columns, row by row, each column as
  // wide as its widest item, the room left shared out between them; 1, as
  // at the start: one column, the items below each other.  In columns the
  // arrow keys go on reading the items in their order: Down and Right to
  // the next, Up and Left to the one before, selecting it as a click does.
  void SetColumns(int columns);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Arrange();
  void Select(QAbstractButton* button);
  QButtonGroup group_;
  int columns_ = 1;
};
