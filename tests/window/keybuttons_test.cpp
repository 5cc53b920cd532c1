// The key commands through the real controls: texts typed into Key# and Key
// Position, radio items clicked, ENTER, ADD Key and DEL Key pressed.  Each
// row is a short script; afterwards the row checks every box that opened,
// Edit1, the defined keys and the key labels.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "Unit1.h"
#include "form1.h"
#include "boxes.h"
#include "keytable.h"
#include "qttestmain.h"

class KeyButtonsTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void scripts_data();
  void scripts();
  void editedKeysAreWhatExecuteChecks_data();
  void editedKeysAreWhatExecuteChecks();
  void columnNamesWhileHeaderIsOn();

 private:
  QStringList perform(const QString& script);
  QString edit1() const;
  QStringList labels() const;
  TForm1* form = nullptr;
};

namespace {

// Replaces the text of `edit` as a user does: select all, erase, type.  A
// read-only box keeps its text.
void type(TEdit* edit, const QString& text) {
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, text);
}

void pick(TRadioGroup* group, int item) { group->Buttons().at(item)->click(); }

// A box as the row expects it: its text, after "[stop] " for the error box.
QString shown(const Box& box) {
  if (box.kind != "QMessageBox") return "[" + box.kind + "]";
  return (box.icon == QMessageBox::Critical ? "[stop] " : box.icon == QMessageBox::NoIcon ? "" : "[icon] ") +
         box.text;
}

// The defined keys, each as its position, C or N, and + or -: "2N- 1C+".
QString definedKeys(const KeyTable& t) {
  QStringList keys;
  for (int k = 0; k < t.keyctr; ++k)
    keys << QString("%1%2%3")
                .arg(t.keyptr[k] + 1)
                .arg(t.attr[k] == engine::Attr::Character ? 'C' : 'N')
                .arg(t.order[k] == engine::Order::Ascending ? '+' : '-');
  return keys.join(' ');
}

}  // namespace

void KeyButtonsTest::init() {
  form = NewForm1();
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form));
}

void KeyButtonsTest::cleanup() {
  DeleteForm1();
  form = nullptr;
}

// Edit1's text, with " read-only" behind it when the user cannot change it.
QString KeyButtonsTest::edit1() const {
  return QString::fromStdString(form->Edit1->Text()) + (form->Edit1->ReadOnly() ? " read-only" : "");
}

// The key labels that show a text, each as "Label1n text".
QStringList KeyButtonsTest::labels() const {
  const TLabel* all[] = {form->Label10, form->Label11, form->Label12, form->Label13, form->Label14,
                         form->Label15, form->Label16, form->Label17, form->Label18, form->Label19};
  QStringList shownLabels;
  for (int k = 0; k < 10; ++k)
    if (!all[k]->Caption().empty())
      shownLabels << QString("Label1%1 %2").arg(k).arg(QString::fromStdString(all[k]->Caption()));
  return shownLabels;
}

// Runs a script of words separated by blanks: "Key#=t" and "Pos=t" type t
// into Edit1 and Edit2 (t may be empty), CHARACTER, NUMERIC, ASCENDING and
// DECENDING click that radio item, ENTER, ADD and DEL press that button; a
// word followed by "*n" is done n times.  Returns the boxes that opened.
QStringList KeyButtonsTest::perform(const QString& script) {
  QStringList boxes;
  for (const QString& word : script.split(' ', Qt::SkipEmptyParts)) {
    const QString action = word.section('*', 0, 0);
    const int times = word.contains('*') ? word.section('*', 1).toInt() : 1;
    for (int i = 0; i < times; ++i) {
      TButton* button = nullptr;
      if (action.startsWith("Key#=")) type(form->Edit1, action.mid(5));
      else if (action.startsWith("Pos=")) type(form->Edit2, action.mid(4));
      else if (action == "CHARACTER" || action == "NUMERIC") pick(form->RadioGroup1, action == "NUMERIC");
      else if (action == "ASCENDING" || action == "DECENDING") pick(form->RadioGroup2, action == "DECENDING");
      else if (action == "ENTER") button = form->Button5;
      else if (action == "ADD") button = form->Button6;
      else if (action == "DEL") button = form->Button7;
      else qFatal("unknown word in a script: %s", qPrintable(word));
      if (button)
        for (const Box& box : CaptureBoxes([&] { button->click(); })) boxes << shown(box);
    }
  }
  return boxes;
}

void KeyButtonsTest::scripts_data() {
  QTest::addColumn<QString>("script");
  QTest::addColumn<QStringList>("boxes");
  QTest::addColumn<QString>("edit1");
  QTest::addColumn<QString>("keys");
  QTest::addColumn<QStringList>("labels");
  using L = QStringList;
  const QString twoKeys = "ADD Pos=2 ENTER";  // key 2 on field 2; Key# shows 2 and is editable again
  const L key2at2{"Label11 Key2=2 CHARACTER ASCENDING"};
  const QString asigned = "Key has already been asigned!";
  const QString range = "Key Position must be 1 to 100";

  // ENTER: which key the key number picks, and what becomes of Edit1.
  for (const char* text : {"0", "", "x"})
    QTest::addRow("ENTER with key number \"%s\" edits key 1 and Key# keeps its text", text)
        << twoKeys + " Key#=" + text + " Pos=3 ENTER" << L{} << QString(text) << "3C+ 2C+"
        << L{"Label10 Key1=3 CHARACTER ASCENDING"} + key2at2;
  QTest::newRow("ENTER with a key number above the count edits the last key")
      << twoKeys + " Key#=7 Pos=3 ENTER" << L{} << "7" << "1C+ 3C+" << L{"Label11 Key2=3 CHARACTER ASCENDING"};
  QTest::newRow("ENTER above the count after ADD and DEL edits key 1 and Key# stays read-only")
      << "ADD DEL Pos=4 ENTER" << L{} << "2 read-only" << "4C+" << L{"Label10 Key1=4 CHARACTER ASCENDING"};
  QTest::newRow("ENTER with the key number equal to the count makes Key# editable again")
      << twoKeys << L{} << "2" << "1C+ 2C+" << key2at2;
  QTest::newRow("ENTER reads Key Position as the platform does, hexadecimal included")
      << "Pos=$1F ENTER" << L{} << "1" << "31C+" << L{"Label10 Key1=31 CHARACTER ASCENDING"};

  // ENTER refused: the slot and its label stay as they were.
  QTest::newRow("a duplicate position is refused, the slot kept, and Key# still made editable")
      << "Pos=5 NUMERIC ENTER ADD Pos=5 DECENDING ENTER" << L{asigned} << "2" << "5N+ 1C+"
      << L{"Label10 Key1=5 NUMERIC   ASCENDING"};
  for (const char* text : {"0", "101", "x"})
    QTest::addRow("Key Position \"%s\" is refused and the slot kept", text)
        << QString("Pos=3 ENTER Pos=%1 NUMERIC ENTER").arg(text) << L{range} << "1" << "3C+"
        << L{"Label10 Key1=3 CHARACTER ASCENDING"};

  // ADD Key.
  QTest::newRow("ADD Key with three keys shows 4 read-only and leaves Label13 empty")
      << twoKeys + " ADD Pos=3 ENTER ADD" << L{} << "4 read-only" << "1C+ 2C+ 3C+ 1C+"
      << key2at2 + L{"Label12 Key3=3 CHARACTER ASCENDING"};
  QTest::newRow("ADD Key at ten keys adds none")
      << "ADD*9 ADD" << L{"No more than 10 keys"} << "10 read-only" << QString("1C+ ").repeated(10).trimmed()
      << L{};
  QTest::newRow("ADD Key brings a deleted key back with its old values and an empty label")
      << "ADD Pos=4 NUMERIC DECENDING ENTER DEL ADD" << L{} << "2 read-only" << "1C+ 4N-" << L{};

  // DEL Key: only the last key; the key number as typed.
  QTest::newRow("DEL Key on the last key empties its label and keeps Key#")
      << twoKeys + " DEL" << L{} << "2" << "1C+" << L{};
  QTest::newRow("DEL Key on another key does nothing")
      << twoKeys + " Key#=1 DEL" << L{} << "1" << "1C+ 2C+" << key2at2;
  QTest::newRow("DEL Key twice deletes one key")
      << twoKeys + " ADD Pos=3 ENTER DEL DEL" << L{} << "3" << "1C+ 2C+" << key2at2;
  QTest::newRow("DEL Key twice, then typing 2 deletes key 2")
      << twoKeys + " ADD Pos=3 ENTER DEL DEL Key#=2 DEL" << L{} << "2" << "1C+" << L{};
  QTest::newRow("DEL Key with x shows the conversion error and changes nothing")
      << "Pos=2 ENTER Key#=x DEL" << L{"[stop] 'x' は整数ではありません."} << "x" << "2C+"
      << L{"Label10 Key1=2 CHARACTER ASCENDING"};
  QTest::newRow("ENTER with no key defined defines key 1")
      << "DEL Pos=3 NUMERIC ENTER" << L{} << "1" << "3N+" << L{"Label10 Key1=3 NUMERIC   ASCENDING"};
  QTest::newRow("ENTER refused with no key defined defines none")
      << "DEL Pos=0 ENTER" << L{range} << "1" << "" << L{};
  QTest::newRow("DEL Key with no key defined does nothing, and ADD Key brings key 1 back")
      << "Pos=2 ENTER DEL Key#=0 DEL ADD" << L{} << "1 read-only" << "2C+" << L{};

  // The label texts.
  QTest::newRow("labels show CHARACTER, NUMERIC, ASCENDING and DECENDING")
      << "Pos=2 ENTER ADD Pos=3 NUMERIC ENTER ADD Pos=4 CHARACTER DECENDING ENTER ADD Pos=5 NUMERIC ENTER"
      << L{} << "4" << "2C+ 3N+ 4C- 5N-"
      << L{"Label10 Key1=2 CHARACTER ASCENDING", "Label11 Key2=3 NUMERIC   ASCENDING",
           "Label12 Key3=4 CHARACTER DECENDING", "Label13 Key4=5 NUMERIC   DECENDING"};
  QTest::newRow("key 10 on field 100 shows in Label19")
      << "ADD*9 Pos=100 NUMERIC DECENDING ENTER" << L{} << "10"
      << QString("1C+ ").repeated(9) + "100N-" << L{"Label19 Key10=100 NUMERIC   DECENDING"};
}

void KeyButtonsTest::scripts() {
  QFETCH(QString, script);
  QFETCH(QStringList, boxes);
  QFETCH(QString, edit1);
  QFETCH(QString, keys);
  QFETCH(QStringList, labels);
  QCOMPARE(perform(script), boxes);
  QCOMPARE(this->edit1(), edit1);
  QCOMPARE(definedKeys(form->Keys), keys);
  QCOMPARE(this->labels(), labels);
}

// What EXECUTE reports after a script of key commands: the keys the labels
// show are the keys the check uses.
void KeyButtonsTest::editedKeysAreWhatExecuteChecks_data() {
  QTest::addColumn<QString>("script");
  QTest::addColumn<QByteArray>("records");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("label3");
  // Only under key 1 on field 2, NUMERIC, descending is the third record the
  // first one out of order.
  QTest::newRow("key 1 on field 2, NUMERIC, descending")
      << "Pos=2 NUMERIC DECENDING ENTER" << QByteArray("a,10\nb,9\nc,10\n")
      << "ERROR: RECORD=3 key-position=1" << "RECORDS=3";
  QTest::newRow("key 1 deleted and entered again takes part")
      << "DEL Pos=1 ENTER" << QByteArray("b\na\n") << "ERROR: RECORD=2 key-position=1" << "RECORDS=2";
}

void KeyButtonsTest::editedKeysAreWhatExecuteChecks() {
  QFETCH(QString, script);
  QFETCH(QByteArray, records);
  QFETCH(QString, message);
  QFETCH(QString, label3);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString file = dir.filePath("keys.csv");
  QFile f(file);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(records);
  f.close();
  QCOMPARE(perform(script), QStringList{});
  CaptureBoxes([&] { form->Button2->click(); }, ChooseFile(file));
  QCOMPARE(QString::fromStdString(form->Label1->Caption()), file);
  const QList<Box> boxes = CaptureBoxes([&] { form->Button4->click(); });
  QCOMPARE(boxes.size(), 1);
  QCOMPARE(boxes[0].text, message);
  QCOMPARE(QString::fromStdString(form->Label3->Caption()), label3);
}

// With HEADER on, each key's label names its field as the file's first
// line gives it, by the delimiter chosen; with HEADER off, or past the
// header's fields, the label as the key commands made it.
void KeyButtonsTest::columnNamesWhileHeaderIsOn() {
  QTemporaryDir dir;
  const QString path = dir.filePath("people.csv");
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("id;Name;Betrag\n1;a;10\n");
  file.close();
  form->SetInputPath(path.toStdString());
  perform("Pos=3 NUMERIC DECENDING ENTER ADD Pos=2 CHARACTER ASCENDING ENTER ADD Pos=9 ENTER");
  const QStringList plain{"Label10 Key1=3 NUMERIC   DECENDING", "Label11 Key2=2 CHARACTER ASCENDING",
                          "Label12 Key3=9 CHARACTER ASCENDING"};
  QCOMPARE(labels(), plain);
  form->CheckBox1->click();  // HEADER on, by the comma: one field, "id;Name;Betrag"
  QCOMPARE(labels(), plain);
  pick(form->RadioGroup3, 1);  // SEMICOLON
  QCOMPARE(labels(), (QStringList{"Label10 Key1=3 NUMERIC   DECENDING  (Betrag)",
                                  "Label11 Key2=2 CHARACTER ASCENDING  (Name)", "Label12 Key3=9 CHARACTER ASCENDING"}));
  perform("Key#=2 Pos=1 ENTER Key#=3 DEL");
  QCOMPARE(labels(), (QStringList{"Label10 Key1=3 NUMERIC   DECENDING  (Betrag)",
                                  "Label11 Key2=1 CHARACTER ASCENDING  (id)"}));
  form->CheckBox1->click();  // HEADER off
  QCOMPARE(labels(), (QStringList{"Label10 Key1=3 NUMERIC   DECENDING", "Label11 Key2=1 CHARACTER ASCENDING"}));
}

QUERNLOW_TEST_MAIN(KeyButtonsTest)
#include "keybuttons_test.moc"
