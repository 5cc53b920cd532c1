// Test support for code that opens modal boxes: the message box, the error
// box and the file-open dialog.  CaptureBoxes() runs an action and records
// and answers every modal box that the action opens, so a test never hangs
// on a box and can check what the user saw.
//
//   const QList<Box> boxes = CaptureBoxes([&] { form.Button4->click(); });
//   QCOMPARE(boxes.size(), 1);
//   QCOMPARE(boxes[0].text, QString("Input-FIle open error"));
//
//   CaptureBoxes([&] { form.Button2->click(); }, ChooseFile("/tmp/x.csv"));
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

// What one modal box showed when it opened.
struct Box {
  QString kind;     // class name: "QMessageBox", "QFileDialog", ...
  QString caption;  // window title
  // Message boxes only:
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  Qt::TextFormat format = Qt::AutoText;
  QStringList buttons;    // button texts
  QString defaultButton;  // text of the default button, "" for none
  QString escapeButton;   // text of the button that Esc presses, "" for none
  QPoint offCentre;       // centre of the box minus centre of its screen
  // File dialogs only: the file it offers when it opens.
  QString offered;
};

// How a test answers a box; it must close the box.
using Answer = std::function<void(QWidget* box)>;

// Presses `key` on the control that has the focus in the box, as a user does:
// Qt::Key_Return for the default button, Qt::Key_Space for the focused one.
inline Answer PressKey(Qt::Key key) {
  return [key](QWidget* box) { QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, key); };
}

// Presses Esc: the escape button of a message box, Cancel of a dialog.
inline void Dismiss(QWidget* box) { PressKey(Qt::Key_Escape)(box); }

// Types `path` into a file dialog's name box and presses Enter, as a user does.
// The name box gets the focus first, as when a user types: only then does the
// dialog drop the file it offers from its list's selection, which would
// otherwise win over the typed name.
inline Answer ChooseFile(const QString& path) {
  return [path](QWidget* box) {
    QVERIFY(QTest::qWaitForWindowActive(box));
    auto* name = box->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(name);
    name->setFocus();
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
  };
}

inline Box Describe(QWidget* widget) {
  Box box;
  box.kind = QString::fromLatin1(widget->metaObject()->className());
  box.caption = widget->windowTitle();
  if (auto* m = qobject_cast<QMessageBox*>(widget)) {
    box.text = m->text();
    box.icon = m->icon();
    box.format = m->textFormat();
    for (QAbstractButton* b : m->buttons()) box.buttons << b->text();
    if (m->defaultButton()) box.defaultButton = m->defaultButton()->text();
    if (m->escapeButton()) box.escapeButton = m->escapeButton()->text();
    box.offCentre = m->frameGeometry().center() - m->screen()->geometry().center();
  }
  if (auto* d = qobject_cast<QFileDialog*>(widget)) box.offered = d->selectedFiles().value(0);
  return box;
}

// Runs `action`.  Each modal box that opens during it is recorded, then
// answered by `answer`.  Returns the boxes in the order in which they opened.
inline QList<Box> CaptureBoxes(const std::function<void()>& action, const Answer& answer = Dismiss) {
  QList<Box> boxes;
  QPointer<QWidget> answered;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box || box == answered || !box->isVisible()) return;
    answered = box;
    boxes << Describe(box);
    answer(box);
  });
  poll.start();
  action();
  return boxes;
}
