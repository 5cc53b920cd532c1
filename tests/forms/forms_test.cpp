// The platform layer: conversions, title rule, boxes, controls, click dispatch.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

#include <climits>

#include "boxes.h"
#include "forms.h"
#include "qttestmain.h"
#include "tempfiles.h"

namespace {

// A small form: two buttons, an edit box, a label, a radio group, a dialog.
class TTestForm : public TForm {
 public:
  // These pointers have no initialiser. The constructor's call to Build fills them through the
  // member pointers in kControls, so none may be read before that call returns.
  TButton* Boom;
  TButton* Count;
  TEdit* Edit;
  TLabel* Label;
  TRadioGroup* Group;
  TOpenDialog* Dialog;
  // Goes up by one per CountClick, so a test can tell one press from two or from none.
  int counted = 0;

  explicit TTestForm(TComponent* owner);
  // The caption changes first and the throw comes second, so a test can see that work done before
  // an exception stays done. "x" is a hex prefix with no digit behind it, which StrToInt refuses
  // with EConvertError.
  void BoomClick(TObject*) {
    Label->SetCaption("changed before the throw");
    StrToInt("x");
  }
  void CountClick(TObject*) { ++counted; }
};

const FontDesc kFont{"IPAGothic", 20};
using T = TTestForm;
// Each row pairs a member pointer with the control's description and a click handler, or nullptr
// for none. The last number in the description is the place in the tab order, -1 for controls
// outside it: Boom 0, Edit 1, Group 2, Count 3. The rows stand in another order on purpose of the
// tests: focus going from Boom to Edit shows that the number decides, not the row.
const ControlDesc<T> kControls[] = {
    {&T::Boom, {"Boom", 10, 10, 100, 33, "Boom", nullptr, nullptr, 0}, &T::BoomClick},
    {&T::Group, {"Group", 10, 60, 161, 97, "Pick", "first\nsecond", nullptr, 2}, nullptr},
    {&T::Count, {"Count", 200, 10, 100, 33, "Count", nullptr, nullptr, 3}, &T::CountClick},
    {&T::Edit, {"Edit", 200, 60, 80, 28, "text", nullptr, nullptr, 1}, nullptr},
    {&T::Label, {"Label", 10, 170, 0, 20, "label", nullptr, nullptr, -1}, nullptr},
    {&T::Dialog, {"Dialog", 0, 0, 0, 0, "", nullptr, nullptr, -1}, nullptr},
};
const FormDesc<T> kTestForm{"Test", 10, 10, 400, 300, kFont, kControls};

TTestForm::TTestForm(TComponent* owner) : TForm(owner) { Build(*this, kTestForm); }

}  // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the rows for
// the slot it is named after. Tests that need a form build their own TTestForm, so focus, captions
// and the press count do not carry over from one to the next.
class FormsTest : public QObject {
  Q_OBJECT

 private slots:
  void conversions_data();
  void conversions();
  void intToStr();
  void title_data();
  void title();
  void errorText_data();
  void errorText();
  void messageBox();
  void messageBoxClosesByKeys();
  void errorBox();
  void handlerExceptionLeavesFormUsable();
  void foreignExceptionShowsEmptyErrorBox();
  void enterAndSpacePressFocusedButton();
  void labelIsPlainTextSizedToIt();
  void labelCaptionKeepsEveryByte();
  void editSelectsAllOnTabEntry();
  void editReadOnly();
  void radioGroupTabStopsOnlySelectedItem();
  void radioGroupArrowKeysMoveSelection();
  void openDialogCancelKeepsName();
  void openDialogTakesNewNameAndOffersItAgain();
  void openDialogNonAsciiNameIsFileSystemName();
  void openDialogNameNotUtf8IsFileSystemName();
  void fileSystemName_data();
  void fileSystemName();
};

// An integer text: optional blanks, sign, decimal digits or hex behind $ x X 0x 0X.
void FormsTest::conversions_data() {
  // In rows with valid false the value is a filler 0: conversions() compares it only for valid
  // rows.
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<bool>("valid");
  QTest::addColumn<int>("value");
  QTest::addRow("zero") << QByteArray("0") << true << 0;
  QTest::addRow("plain digits") << QByteArray("123") << true << 123;
  QTest::addRow("minus") << QByteArray("-123") << true << -123;
  QTest::addRow("plus") << QByteArray("+7") << true << 7;
  QTest::addRow("leading blanks") << QByteArray("   42") << true << 42;
  QTest::addRow("blanks before sign") << QByteArray("  -5") << true << -5;
  QTest::addRow("leading zeros") << QByteArray("007") << true << 7;
  QTest::addRow("largest") << QByteArray("2147483647") << true << INT_MAX;
  QTest::addRow("smallest") << QByteArray("-2147483648") << true << INT_MIN;
  // Twenty-one characters for the value 1, so the range cannot be judged by the length of the
  // text.
  QTest::addRow("many leading zeros") << QByteArray("000000000000000000001") << true << 1;
  // 2147483648 is refused here but accepted behind a minus in "smallest", so the limit depends on
  // the sign.
  QTest::addRow("one above largest") << QByteArray("2147483648") << false << 0;
  QTest::addRow("one below smallest") << QByteArray("-2147483649") << false << 0;
  QTest::addRow("far out of range") << QByteArray("99999999999999999999") << false << 0;
  QTest::addRow("empty") << QByteArray("") << false << 0;
  QTest::addRow("blanks alone") << QByteArray("   ") << false << 0;
  QTest::addRow("trailing blank") << QByteArray("12 ") << false << 0;
  QTest::addRow("blank inside") << QByteArray("1 2") << false << 0;
  QTest::addRow("blank after sign") << QByteArray("- 5") << false << 0;
  // Leading blanks may be skipped, but a tab does not count as one.
  QTest::addRow("leading tab") << QByteArray("\t5") << false << 0;
  QTest::addRow("letter behind") << QByteArray("1a") << false << 0;
  QTest::addRow("sign alone") << QByteArray("-") << false << 0;
  QTest::addRow("two signs") << QByteArray("+-1") << false << 0;
  QTest::addRow("decimal point") << QByteArray("1.0") << false << 0;
  QTest::addRow("exponent") << QByteArray("1e3") << false << 0;
  QTest::addRow("full-width digit") << QByteArray("\xef\xbc\x91") << false << 0;
  QTest::addRow("x") << QByteArray("x") << false << 0;
  QTest::addRow("hex dollar") << QByteArray("$1F") << true << 31;
  QTest::addRow("hex x") << QByteArray("x1f") << true << 31;
  QTest::addRow("hex X") << QByteArray("X10") << true << 16;
  QTest::addRow("hex 0x") << QByteArray("0x7FFFFFFF") << true << INT_MAX;
  QTest::addRow("hex 0X") << QByteArray("0X10") << true << 16;
  // The sign stands before the prefix: -$10 is -(1 * 16) = -16. The other order, 0x-1, is refused
  // below.
  QTest::addRow("hex negative") << QByteArray("-$10") << true << -16;
  QTest::addRow("hex smallest") << QByteArray("-0x80000000") << true << INT_MIN;
  QTest::addRow("hex behind blanks") << QByteArray("  $a") << true << 10;
  // 0x80000000 is 2147483648, one more than INT_MAX. It must not wrap round to INT_MIN, which is
  // written -0x80000000.
  QTest::addRow("hex out of range") << QByteArray("0x80000000") << false << 0;
  // For the same reason eight F digits are out of range and not -1.
  QTest::addRow("hex all ones") << QByteArray("$FFFFFFFF") << false << 0;
  QTest::addRow("hex prefix alone") << QByteArray("0x") << false << 0;
  QTest::addRow("dollar alone") << QByteArray("$") << false << 0;
  QTest::addRow("hex bad digit") << QByteArray("$G") << false << 0;
  QTest::addRow("blank after prefix") << QByteArray("$ A") << false << 0;
  QTest::addRow("sign after prefix") << QByteArray("0x-1") << false << 0;
}

void FormsTest::conversions() {
  QFETCH(QByteArray, text);
  QFETCH(bool, valid);
  QFETCH(int, value);
  const std::string s = text.toStdString();
  // No valid row has the value 99, so a result of 99 can only be the default. A new valid row with
  // that value would blur the two cases.
  QCOMPARE(StrToIntDef(s, 99), valid ? value : 99);
  if (valid) {
    QCOMPARE(StrToInt(s), value);
    return;
  }
  try {
    StrToInt(s);
    // Reached only if StrToInt returned. QFAIL records the failure and does not throw, so the
    // handler below cannot swallow it.
    QFAIL("StrToInt took a text that is not an integer");
  } catch (const EConvertError& e) {
    // The message quotes the text as given, blanks included, and has no full stop; ErrorText adds
    // that when the message is shown.
    QCOMPARE(e.Message(), "'" + s + "' は整数ではありません");
  }
}

void FormsTest::intToStr() {
  QCOMPARE(IntToStr(0), std::string("0"));
  QCOMPARE(IntToStr(10), std::string("10"));
  QCOMPARE(IntToStr(-1), std::string("-1"));
  // INT_MIN has no positive counterpart in int, so code that negates first and then writes the
  // digits would overflow here.
  QCOMPARE(IntToStr(INT_MIN), std::string("-2147483648"));
  QCOMPARE(IntToStr(INT_MAX), std::string("2147483647"));
}

// The rows expect four steps: drop the folders, cut at the first full stop, keep the first letter
// as it is, lower the rest. "/a/b/Quern.Low.Exe" becomes "Quern.Low.Exe", then "Quern".
void FormsTest::title_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("title");
  QTest::addRow("lower case name") << "/usr/bin/quernlow" << "quernlow";
  QTest::addRow("capitals lowered after the first") << "/opt/QUERNLOW" << "Quernlow";
  QTest::addRow("first letter kept in lower case") << "/opt/qUERN" << "quern";
  QTest::addRow("cut at the first full stop") << "/a/b/Quern.Low.Exe" << "Quern";
  // Fixes the order of the steps: cutting at the first full stop before dropping the folders would
  // leave "/dir".
  QTest::addRow("full stops in folders ignored") << "/dir.with.dots/prog" << "prog";
  QTest::addRow("no folder") << "PROG" << "Prog";
  // The cut falls at the very first character, so nothing is left and the title is empty.
  QTest::addRow("name starting with a full stop") << "/x/.hidden" << "";
  QTest::addRow("non-ASCII first letter kept") << "/x/ÄRGER" << "Ärger";
  QTest::addRow("non-ASCII letters lowered") << "/x/aÉCOLE.bin" << "aécole";
}

void FormsTest::title() {
  QFETCH(QString, path);
  QFETCH(QString, title);
  QCOMPARE(TitleFromPath(path), title);
}

// The rows follow the value of the last byte: above '.' (0x2E) a full stop is added, otherwise the
// message stays as it is. Blank, '!', ')', ',' and '-' all lie below '.', and an empty message has
// no last byte to judge.
void FormsTest::errorText_data() {
  QTest::addColumn<QByteArray>("message");
  QTest::addColumn<QByteArray>("shown");
  QTest::addRow("empty stays empty") << QByteArray("") << QByteArray("");
  QTest::addRow("letter gets a full stop") << QByteArray("abc") << QByteArray("abc.");
  QTest::addRow("digit gets a full stop") << QByteArray("code 7") << QByteArray("code 7.");
  // '/' is 0x2F, the first value above '.', so this row and "hyphen kept" (0x2D) sit on either
  // side of the limit.
  QTest::addRow("slash (above '.') gets one") << QByteArray("a/") << QByteArray("a/.");
  // The last byte of a multi-byte character is 0x80 or more. Compared as a signed char it would be
  // negative, count as below '.', and get no full stop.
  QTest::addRow("multi-byte character gets one") << QByteArray("日本") << QByteArray("日本.");
  QTest::addRow("full stop kept") << QByteArray("abc.") << QByteArray("abc.");
  QTest::addRow("blank kept") << QByteArray("abc ") << QByteArray("abc ");
  QTest::addRow("exclamation mark kept") << QByteArray("Stop!") << QByteArray("Stop!");
  QTest::addRow("parenthesis kept") << QByteArray("f(x)") << QByteArray("f(x)");
  QTest::addRow("hyphen kept") << QByteArray("a-") << QByteArray("a-");
  QTest::addRow("comma kept") << QByteArray("a,") << QByteArray("a,");
}

void FormsTest::errorText() {
  QFETCH(QByteArray, message);
  QFETCH(QByteArray, shown);
  QCOMPARE(ErrorText(message.toStdString()), shown.toStdString());
}

void FormsTest::messageBox() {
  // The text holds a tag and an ampersand so that any reading as rich text would show up in the
  // checks below.
  const QList<Box> boxes = CaptureBoxes([] { ShowMessage("PROCESS COMPLETED <b>&x</b>"); });
  QCOMPARE(boxes.size(), 1);
  const Box& box = boxes[0];
  QCOMPARE(box.kind, QString("QMessageBox"));
  QCOMPARE(box.caption, QString::fromStdString(Application->Title()));
  // The title is also pinned as a literal, because the comparison before it would still hold if
  // Application and the box shared an unexpected one.
  QCOMPARE(box.caption, QString("forms_tests"));
  QCOMPARE(box.text, QString("PROCESS COMPLETED <b>&x</b>"));
  QCOMPARE(box.format, Qt::PlainText);
  QCOMPARE(box.icon, QMessageBox::NoIcon);
  QCOMPARE(box.buttons, QStringList{"OK"});
  QCOMPARE(box.defaultButton, QString("OK"));
  QCOMPARE(box.escapeButton, QString("OK"));
  // manhattanLength adds the horizontal and vertical distance. Halving odd sizes can cost a pixel
  // each way, hence the 2.
  QVERIFY2(box.offCentre.manhattanLength() <= 2, "the message box is centred on the screen");
}

void FormsTest::messageBoxClosesByKeys() {
  for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Space})
    QCOMPARE(CaptureBoxes([] { ShowMessage("text"); }, PressKey(key)).size(), 1);
}

void FormsTest::errorBox() {
  const QList<Box> boxes = CaptureBoxes([] { Application->ShowException(EConvertError("'<x>' は整数ではありません")); });
  QCOMPARE(boxes.size(), 1);
  QCOMPARE(boxes[0].caption, QString("forms_tests"));
  QCOMPARE(boxes[0].icon, QMessageBox::Critical);
  QCOMPARE(boxes[0].buttons, QStringList{"OK"});
  // The message ends in a multi-byte character, so it gets a full stop on its way to the box,
  // while "<x>" stays as written.
  QCOMPARE(boxes[0].text, QString("'<x>' は整数ではありません."));
  QCOMPARE(boxes[0].format, Qt::PlainText);
}

void FormsTest::handlerExceptionLeavesFormUsable() {
  TTestForm form(Application);
  form.show();
  // click() runs the handler before it returns, so the exception has to be caught and shown inside
  // this call.
  const QList<Box> boxes = CaptureBoxes([&] { form.Boom->click(); });
  QCOMPARE(boxes.size(), 1);
  QCOMPARE(boxes[0].icon, QMessageBox::Critical);
  QCOMPARE(boxes[0].text, QString("'x' は整数ではありません."));
  // Nothing is rolled back: the caption set before the throw remains.
  QCOMPARE(form.Label->Caption(), std::string("changed before the throw"));
  QVERIFY(form.isVisible());
  form.Count->click();
  QCOMPARE(form.counted, 1);
  // A second throw gets its own box, so catching works more than once on the same form.
  QCOMPARE(CaptureBoxes([&] { form.Boom->click(); }).size(), 1);
}

void FormsTest::foreignExceptionShowsEmptyErrorBox() {
  TTestForm form(Application);
  // Replaces the handler from the table. An int carries no message, so the box is expected with an
  // empty text, not with a lone full stop.
  form.Boom->OnClick = [](TObject*) { throw 42; };
  const QList<Box> boxes = CaptureBoxes([&] { form.Boom->click(); });
  QCOMPARE(boxes.size(), 1);
  QCOMPARE(boxes[0].icon, QMessageBox::Critical);
  QCOMPARE(boxes[0].text, QString(""));
}

void FormsTest::enterAndSpacePressFocusedButton() {
  TTestForm form(Application);
  form.show();
  // Keyboard focus takes effect only in an active window, so the key tests wait for that before
  // they call setFocus.
  QVERIFY(QTest::qWaitForWindowActive(&form));
  form.Count->setFocus();
  QTest::keyClick(form.Count, Qt::Key_Return);
  // The keypad's Enter is a key code of its own in Qt, apart from Return, and needs its own check.
  QTest::keyClick(form.Count, Qt::Key_Enter, Qt::KeypadModifier);
  QTest::keyClick(form.Count, Qt::Key_Space);
  QCOMPARE(form.counted, 3);
  form.Edit->setFocus();
  QTest::keyClick(form.Edit, Qt::Key_Return);
  QTest::keyClick(form.Edit, Qt::Key_Escape);
  // Still 3: Return and Escape in the edit box must not press a button elsewhere on the form.
  QCOMPARE(form.counted, 3);
}

void FormsTest::labelIsPlainTextSizedToIt() {
  TTestForm form(Application);
  const QFontMetrics fm(form.Label->font());
  for (const std::string text : {"<b>a&amp;b</b> & <i>", "/tmp/a<b>&c.csv", "x"}) {
    form.Label->SetCaption(text);
    QCOMPARE(form.Label->Caption(), text);
    QCOMPARE(form.Label->textFormat(), Qt::PlainText);
    // A lower bound, since the label may add margins of its own. The tags count towards the width
    // because they are shown as characters.
    QVERIFY(form.Label->width() >= fm.horizontalAdvance(QString::fromStdString(text)));
    QVERIFY(form.Label->height() >= fm.height());
    QCOMPARE(form.Label->pos(), QPoint(10, 170));
  }
  // The loop ended with "x", so width 0 shows that the label shrinks as well as grows.
  form.Label->SetCaption("");
  QCOMPARE(form.Label->width(), 0);
}

void FormsTest::labelCaptionKeepsEveryByte() {
  TTestForm form(Application);
  std::string every;
  // Appending byte by byte keeps the zero byte at the front; built from a C string, the text would
  // end there.
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  for (const std::string& bytes : {std::string("caf\xE9.csv"), std::string("\xFF\xFE.csv"), every}) {
    form.Label->SetCaption(bytes);
    QCOMPARE(form.Label->Caption(), bytes);
  }
  form.Label->SetCaption("/tmp/caf\xE9.csv");
  QCOMPARE(form.Label->text(), QString::fromUtf8("/tmp/caf\uFFFD.csv"));  // shown as Qt reads it
  // This goes round SetCaption. Caption() must then follow the text now shown and not return the
  // bytes kept from the last SetCaption.
  form.Label->setText("set through Qt");
  QCOMPARE(form.Label->Caption(), std::string("set through Qt"));
}

void FormsTest::editSelectsAllOnTabEntry() {
  TTestForm form(Application);
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  form.Boom->setFocus();
  QTest::keyClick(form.Boom, Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), form.Edit);
  QCOMPARE(form.Edit->selectedText(), QString("text"));
  // All of "text" is selected, so typing replaces it. Without the selection the old text would
  // survive next to "new".
  QTest::keyClicks(form.Edit, "new");
  QCOMPARE(form.Edit->Text(), std::string("new"));
}

void FormsTest::editReadOnly() {
  TTestForm form(Application);
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  form.Edit->SetReadOnly(true);
  QVERIFY(form.Edit->ReadOnly());
  form.Edit->setFocus();
  QTest::keyClicks(form.Edit, "typed");
  QCOMPARE(form.Edit->Text(), std::string("text"));
  // Read-only stops the keyboard, not the program: SetText still changes the text.
  form.Edit->SetText("by the program");
  QCOMPARE(form.Edit->Text(), std::string("by the program"));
  form.Edit->SetReadOnly(false);
  QVERIFY(!form.Edit->ReadOnly());
}

void FormsTest::radioGroupTabStopsOnlySelectedItem() {
  TTestForm form(Application);
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  const QList<QAbstractButton*> items = form.Group->Buttons();
  QCOMPARE(form.Group->ItemIndex(), 0);
  // Both items take a turn because the tab stop has to move with the selection. One Tab from the
  // edit box lands on the selected item, the next leaves the group for Count without visiting the
  // other item.
  for (int selected : {0, 1}) {
    form.Group->SetItemIndex(selected);
    QCOMPARE(form.Group->ItemIndex(), selected);
    form.Edit->setFocus();
    QTest::keyClick(form.Edit, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), items[selected]);
    QTest::keyClick(items[selected], Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.Count);
  }
  // The two bools add up to 1 only if exactly one item is checked.
  QCOMPARE(items[0]->isChecked() + items[1]->isChecked(), 1);
}

void FormsTest::radioGroupArrowKeysMoveSelection() {
  TTestForm form(Application);
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  const QList<QAbstractButton*> items = form.Group->Buttons();
  items[0]->setFocus();
  QTest::keyClick(items[0], Qt::Key_Down);
  QCOMPARE(form.Group->ItemIndex(), 1);
  QCOMPARE(QApplication::focusWidget(), items[1]);
  // Clicks 6 pixels from the left edge at half height, so the hit does not depend on how wide the
  // item's text is.
  QTest::mouseClick(items[0], Qt::LeftButton, {}, QPoint(6, items[0]->height() / 2));
  QCOMPARE(form.Group->ItemIndex(), 0);
}

void FormsTest::openDialogCancelKeepsName() {
  TTestForm form(Application);
  // Starts as true so that the false checked below must come from Execute.
  bool chosen = true;
  const QList<Box> boxes = CaptureBoxes([&] { chosen = form.Dialog->Execute(); });
  QCOMPARE(boxes.size(), 1);
  QCOMPARE(boxes[0].kind, QString("QFileDialog"));
  QVERIFY(!chosen);
  QCOMPARE(form.Dialog->FileName(), std::string());
}

void FormsTest::openDialogTakesNewNameAndOffersItAgain() {
  TTestForm form(Application);
  QTemporaryDir dir;
  const QString missing = dir.filePath("not-there.csv");
  bool chosen = false;
  CaptureBoxes([&] { chosen = form.Dialog->Execute(); }, ChooseFile(missing));
  QVERIFY(chosen);
  QCOMPARE(form.Dialog->FileName(), missing.toStdString());
  // No action is passed this time, so the dialog is cancelled: chosen goes back to false while the
  // name from the first run is kept.
  const QList<Box> again = CaptureBoxes([&] { chosen = form.Dialog->Execute(); });
  // value(0) gives a default Box for an empty list, so a dialog that did not appear fails the
  // comparison instead of indexing out of range.
  QCOMPARE(again.value(0).offered, missing);
  QVERIFY(!chosen);
  QCOMPARE(form.Dialog->FileName(), missing.toStdString());
}

void FormsTest::openDialogNonAsciiNameIsFileSystemName() {
  TTestForm form(Application);
  QTemporaryDir dir;
  const QString path = dir.filePath("ファイル é.csv");
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.close();
  CaptureBoxes([&] { form.Dialog->Execute(); }, ChooseFile(path));
  QCOMPARE(form.Dialog->FileName(), QFile::encodeName(path).toStdString());
  QVERIFY(QFile::exists(QFile::decodeName(form.Dialog->FileName().c_str())));
}

namespace {

// A directory of names that are not UTF-8, as bytes under the temp directory.
// QTemporaryDir lists through Qt, which skips such names and so could not
// remove them; the temp directory goes with rm -rf.
const std::string& rawdir() {
  // Built once, on the first call, and shared by the tests that use it. Adding a name here can
  // change what another row finds, since the lookups depend on which names read alike.
  static const std::string dir = [] {
    using testing_support::tempdir, testing_support::writefile;
    for (const char* name : {"caf\xE9.csv", "x\xE8.csv", "x\xE9.csv", "y\xE9.csv", "y\xEF\xBF\xBD.csv",
                             "\xFF\xFE.csv", "d\xE9j\xE0/in.csv", "d\xE9j\xE0/\xFF.csv"}) {
      const std::string n = name;
      // The folder must exist before a file goes into it. Two names share one folder, so the
      // second mkdir fails because it is already there, and the result is ignored.
      if (n.find('/') != std::string::npos) ::mkdir((tempdir() + "/" + n.substr(0, n.find('/'))).c_str(), 0700);
      writefile(n, n);
    }
    return tempdir();
  }();
  return dir;
}

}  // namespace

void FormsTest::openDialogNameNotUtf8IsFileSystemName() {
  TTestForm form(Application);
  const std::string raw = rawdir() + "/caf\xE9.csv";
  const QString shown = QFile::decodeName(raw.c_str());  // the name Qt reads, U+FFFD for \xE9
  // The dialog can only hand back the name with U+FFFD in it, so the byte \xE9 must be recovered
  // from what the directory holds.
  CaptureBoxes([&] { form.Dialog->Execute(); }, ChooseFile(shown));
  QCOMPARE(form.Dialog->FileName(), raw);
  // The dialog offers the name again as Qt reads it; confirming it finds the same file.
  bool chosen = false;
  const QList<Box> again = CaptureBoxes([&] { chosen = form.Dialog->Execute(); }, PressKey(Qt::Key_Return));
  QCOMPARE(again.value(0).offered, shown);
  QVERIFY(chosen);
  QCOMPARE(form.Dialog->FileName(), raw);
}

// Paths under a directory of names that are not UTF-8: what the dialog
// returns (as Qt reads the names) and the bytes FileSystemName must give.
void FormsTest::fileSystemName_data() {
  // Both columns are relative to rawdir(); fileSystemName() puts the directory in front.
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QByteArray>("bytes");
  const auto bad = [](const char* utf8) { return QString::fromUtf8(utf8); };
  QTest::newRow("a Latin-1 name") << bad("caf\uFFFD.csv") << QByteArray("caf\xE9.csv");
  QTest::newRow("two bad bytes") << bad("\uFFFD\uFFFD.csv") << QByteArray("\xFF\xFE.csv");
  QTest::newRow("a directory with a Latin-1 name")
      << bad("d\uFFFDj\uFFFD/in.csv") << QByteArray("d\xE9j\xE0/in.csv");
  QTest::newRow("a bad directory and a bad file name")
      << bad("d\uFFFDj\uFFFD/\uFFFD.csv") << QByteArray("d\xE9j\xE0/\xFF.csv");
  // The folder exists and is matched to its real bytes, but no file matches, so the last part
  // keeps U+FFFD as its UTF-8 bytes EF BF BD.
  QTest::newRow("a file yet to be made in a bad directory keeps its typed name")
      << bad("d\uFFFDj\uFFFD/new\uFFFD.csv") << QByteArray("d\xE9j\xE0/new\xEF\xBF\xBD.csv");
  // x\xE8.csv and x\xE9.csv both read as this name. Picking either would be a guess, so neither is
  // taken.
  QTest::newRow("two names read alike: the name stays as typed")
      << bad("x\uFFFD.csv") << QByteArray("x\xEF\xBF\xBD.csv");
  // y\xE9.csv reads the same as y\xEF\xBF\xBD.csv, but the second matches byte for byte, so here
  // there is no tie.
  QTest::newRow("a name that holds U+FFFD itself wins over one read so")
      << bad("y\uFFFD.csv") << QByteArray("y\xEF\xBF\xBD.csv");
  QTest::newRow("a missing name") << bad("z\uFFFD.csv") << QByteArray("z\xEF\xBF\xBD.csv");
  // The literal is split because 'e' is a hex digit and would otherwise be taken into the escape
  // \xA9.
  QTest::newRow("a UTF-8 name") << bad("données.csv") << QByteArray("donn\xC3\xA9" "es.csv");
}

void FormsTest::fileSystemName() {
  QFETCH(QString, typed);
  QFETCH(QByteArray, bytes);
  const std::string dir = rawdir();
  QCOMPARE(FileSystemName(QFile::decodeName(dir.c_str()) + '/' + typed), dir + '/' + bytes.toStdString());
}

// The .moc include has to stay below the class: Q_OBJECT is used in a .cpp here, and the generated
// code needs the full definition of FormsTest.
QUERNLOW_TEST_MAIN(FormsTest)
#include "forms_test.moc"
