// The check commands through the real buttons: INPUT-FILE with its dialog,
// EXECUTE and CONTINUE with the real engine on small files written here.
// Each row of one table is a sequence of steps; every step checks Label1,
// Label3 and the box it opens.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpontaneKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <atomic>
#include <stdexcept>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <semaphore>

#include "Unit1.h"
#include "form1.h"
#include "boxes.h"
#include "keytable.h"
#include "qttestmain.h"

// One thing the user does, and what it must show.
struct Step {
  enum Kind { Choose, Cancel, MakeDir, Execute, Continue, Delimiter, Header, Standard, Escape, Nulls } kind;
  QString file;     // Choose, MakeDir: a name in the fixture directory; Delimiter, Nulls: the item clicked
  QString label3;   // Execute, Continue: Label3 as the message box opens and after it
  QString message;  // Execute, Continue: the text of the one message box
  QString label4;   // Execute, Continue: Label4 after the box; a null string: not looked at
};
using Steps = QList<Step>;
Q_DECLARE_METATYPE(Steps)

// What a check has published at one stage of a long check, and what Label3
// must show for it ("" when it must keep the text it had before the check).
struct Stage {
  long long records;
  unsigned long long bytes, size;
  QString label3;
};
using Stages = QList<Stage>;
Q_DECLARE_METATYPE(Stages)
Q_DECLARE_METATYPE(SeqResult)

namespace {

Step choose(const QString& file) { return {Step::Choose, file, {}, {}, {}}; }
Step cancel() { return {Step::Cancel, {}, {}, {}, {}}; }
// The file dialog confirms no directory (Enter on one opens it), so a row
// that needs a directory in Label1 chooses a free name and creates it after.
Step makedir(const QString& file) { return {Step::MakeDir, file, {}, {}, {}}; }
Step delimiter(const QString& item) { return {Step::Delimiter, item, {}, {}, {}}; }
Step header() { return {Step::Header, {}, {}, {}, {}}; }  // a click on HEADER
Step standard() { return {Step::Standard, {}, {}, {}, {}}; }  // a click on STANDARD CSV
Step escape() { return {Step::Escape, {}, {}, {}, {}}; }  // a click on the ESCAPE check box
Step nulls(const QString& item) { return {Step::Nulls, item, {}, {}, {}}; }
Step execute(int records, const QString& message, const QString& label4 = {}) {
  return {Step::Execute, {}, QString("RECORDS=%1").arg(records), message, label4};
}
Step cont(int records, const QString& message, const QString& label4 = {}) {
  return {Step::Continue, {}, QString("RECORDS=%1").arg(records), message, label4};
}
// The same under the standard CSV rules, where Label3 also shows the line
// on which the record answered with starts.
Step onlines(Step s, int line) {
  s.label3 += QString(" LINE=%1").arg(line);
  return s;
}

QString describe(const Step& s) {
  switch (s.kind) {
    case Step::Choose: return "choose " + s.file;
    case Step::Cancel: return "cancel the dialog";
    case Step::MakeDir: return "make the directory " + s.file;
    case Step::Execute: return "EXECUTE";
    case Step::Continue: return "CONTINUE";
    case Step::Delimiter: return "click the delimiter " + s.file;
    case Step::Header: return "click HEADER";
    case Step::Standard: return "click STANDARD CSV";
    case Step::Escape: return "click ESCAPE \\";
    case Step::Nulls: return "click the NULLS item " + s.file;
  }
  return {};
}

QString caption(const TLabel* label) { return QString::fromStdString(label->Caption()); }

const QString kNonAscii = QString::fromUtf8("données-日本.csv");
// Four nested directories of 60 characters each: with the temp directory in
// front the path passes 259 characters.
const QString kLong = [] {
  QString p;
  for (char c : {'d', 'e', 'e', 'p'}) p += QString(60, QChar(c)) + '/';
  return p + "records.csv";
}();
// Names that are not UTF-8, as the file system holds them and as Qt reads
// them (U+FFFD for each bad sequence): the user types what Qt shows.
const QByteArray kLatin1Bytes = "caf\xE9.csv", kFFFEBytes = "\xFF\xFE.csv";
const QString kLatin1 = QFile::decodeName(kLatin1Bytes), kFFFE = QFile::decodeName(kFFFEBytes);

// A check that stands in for the engine and takes as long as the test wants:
// it publishes each stage's progress, then waits until the test lets it go
// on; after the last stage it answers `result`, or throws when `throws`.  A
// stop ends the wait at once and publishes no further stage.
class SteppedCheck {
 public:
  SteppedCheck(const Stages& stages, SeqResult result, bool throws = false)
      : stages_(stages), result_(result), throws_(throws) {}

  engine::Progress progress;
  std::atomic<int> calls{0};
  std::atomic<int> published{0};  // stages published so far
  std::atomic<int> stops{0};
  std::atomic<bool> running{false};

  CheckEngine engine() {
    return {[this](const char*, int, const engine::Description&) { return run(); }, &progress,
            [this] {
              ++stops;
              go_.release();
            },
            [] {}, {}};
  }
  void next() { go_.release(); }
  void publish(const Stage& s) {
    progress.records = s.records;
    progress.bytes = s.bytes;
    progress.size = s.size;
  }

 private:
  SeqResult run() {
    if (++calls > 1) return result_;  // a second check, which must not happen, ends at once
    running = true;
    for (const Stage& s : stages_) {
      if (stops > 0) break;
      publish(s);
      ++published;
      if (!go_.try_acquire_for(std::chrono::seconds(10))) break;  // the test has failed: do not hang
    }
    running = false;
    if (throws_) throw std::runtime_error("the disk went away");
    return result_;
  }
  const Stages stages_;
  const SeqResult result_;
  const bool throws_;
  std::counting_semaphore<> go_{0};
};

// The controls that a check shows disabled: every button, radio buttons
// among them, and both edit boxes.
QList<QWidget*> inputControls(TForm1* form) {
  QList<QWidget*> controls;
  for (QWidget* w : form->findChildren<QWidget*>())
    if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)) controls << w;
  return controls;
}

// The names of those of `controls` that are enabled; a radio button by its text.
QStringList enabledOf(const QList<QWidget*>& controls) {
  QStringList names;
  for (QWidget* w : controls)
    if (w->isEnabled())
      names << (qobject_cast<QRadioButton*>(w) ? static_cast<QRadioButton*>(w)->text() : w->objectName());
  return names;
}

// A request from the desktop to close `form`, as the window system delivers it.
void desktopClose(QWidget* form) {
  QCloseEvent close;
  QSpontaneKeyEvent::setSpontaneous(&close);
  QApplication::instance()->notify(form->windowHandle(), &close);
}

}  // namespace

class CheckButtonsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();
  void sequences_data();
  void sequences();
  void longCheck_data();
  void longCheck();
  void progressOfTheProgramCheck();
  void errorBoxWhileTheControlsAreDisabled();
  void closeStopsTheCheck_data();
  void closeStopsTheCheck();
  void closeStopsTheProgramCheck();

 private:
  void write(const QString& name, const QByteArray& bytes);
  void run(const Step& step);
  QString path(const QString& name) const { return dir.filePath(name); }

  QTemporaryDir dir;
  QString oldcwd;
  TForm1* form = nullptr;
};

void CheckButtonsTest::write(const QString& name, const QByteArray& bytes) {
  QVERIFY(QDir(dir.path()).mkpath(QFileInfo(path(name)).path()));
  QFile f(path(name));
  QVERIFY(f.open(QIODevice::WriteOnly));
  QCOMPARE(f.write(bytes), bytes.size());
}

void CheckButtonsTest::initTestCase() {
  QVERIFY(dir.isValid());
  write("empty.csv", "");
  // Two keys: record 4 is out of order at key 2; record 5 becomes the new
  // base and 6 to 10 are in order.
  write("fault4.csv", "a,1\na,2\nb,1\nb,0\nc,1\nc,2\nd,1\nd,5\ne,0\ne,9\n");
  // Two keys: record 6 has one field.
  write("short6.csv", "a,1\na,2\na,3\nb,1\nb,2\nc\nc,1\nc,2\n");
  // Three keys: record 4 is out of order at key 3, record 6 has two fields.
  write("fault4short6.csv", "a,1,1\na,1,2\na,1,3\na,1,0\nb,1,1\nc,1\nc,1,1\nc,1,2\n");
  write("sorted.csv", "a,1\na,2\nb,0\n");
  // Sorted by both fields, when cut at semicolons and tabs and with the header passed over.
  write("people.csv", "name;age\nann;31\nbob;27\n");
  write("people.tsv", "ann\t31\nbob\t27\n");
  // By the standard CSV rules: record 1 spans lines 1 and 2, record 3 (line
  // 4) is out of order, and record 4 (line 5) opens a quote never closed.
  // By the window's own rules record 3, the line c,1, falls after y.
  write("quoted.csv", "a,\"x\ny\"\nc,1\nb,2\nd,\"open\n");
  write("open.csv", "a\nb\n\"c\n");  // record 3, on line 3, opens a quote
  // A quote escaped by a backslash, as many writers escape them: without the
  // escape byte the quotes of record 1 stay open to the end.
  write("escaped.csv", "\"a\\\"\"\nb\n");
  write("nulls.csv", "a\nb\n\"\"\n");  // an empty key last
  // fault4.csv in gzip, under a name that does not say so.
  QVERIFY(std::system(("gzip -c '" + path("fault4.csv") + "' > '" + path("fault4.dat") + "'").toLocal8Bit()) == 0);
  write(kNonAscii, "a,1\nb,1\nc,1\nd,1\ne,1\n");
  write(kLong, "a,1\nb,1\nc,1\nd,1\ne,1\nf,1\ng,1\n");
  QVERIFY(path(kLong).size() > 259);
  // QFile would write to the UTF-8 spelling of these names: write the bytes.
  const auto writeraw = [&](const QByteArray& name, const char* bytes) {
    std::FILE* f = std::fopen((QFile::encodeName(dir.path()) + '/' + name).constData(), "wb");
    QVERIFY(f != nullptr);
    std::fputs(bytes, f);
    std::fclose(f);
  };
  writeraw(kLatin1Bytes, "a,1\nb,1\na,2\nc,1\n");
  writeraw(kFFFEBytes, "a,1\nb,1\nc,1\nd,1\ne,1\nf,1\n");
  // An empty current directory: no file named input.
  QVERIFY(QDir(dir.path()).mkdir("cwd"));
  oldcwd = QDir::currentPath();
  QVERIFY(QDir::setCurrent(path("cwd")));
}

void CheckButtonsTest::cleanupTestCase() {
  QDir::setCurrent(oldcwd);
  // QTemporaryDir lists its files through Qt, which skips names that are not
  // UTF-8, and would leave these and so the directory behind.
  for (const QByteArray& name : {kLatin1Bytes, kFFFEBytes})
    std::remove((QFile::encodeName(dir.path()) + '/' + name).constData());
}

void CheckButtonsTest::init() {
  form = NewForm1();
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form));
}

void CheckButtonsTest::cleanup() {
  DeleteForm1();
  form = nullptr;
}

void CheckButtonsTest::sequences_data() {
  QTest::addColumn<int>("keys");  // CHARACTER ascending keys on fields 1, 2, ...
  QTest::addColumn<Steps>("steps");
  const QString openError = "Input-FIle open error";
  const QString noError = "PROCESS COMPLETED WITH NO ERROR";
  const QString completed = "PROCESS COMPLETED";
  const QString noCheck = "ERROR CODE=1 RECORD=0 ERROR position=0";
  const QString fault4 = "ERROR: RECORD=4 key-position=2";

  // Every row starts in a window just opened, with no check ever started.
  QTest::newRow("CONTINUE before any EXECUTE has no check to go on with")
      << 2 << Steps{cont(0, noCheck)};
  QTest::newRow("EXECUTE with no file chosen and none named input fails to open, and CONTINUE has no check")
      << 2 << Steps{execute(0, openError), cont(0, noCheck)};
  QTest::newRow("an empty file completes with no records") << 2 << Steps{choose("empty.csv"), execute(0, noError)};
  QTest::newRow("a fault at record 4 key 2, then CONTINUE completes at record 10, and again with the same count")
      << 2 << Steps{choose("fault4.csv"), execute(4, fault4), cont(10, completed), cont(10, completed)};
  QTest::newRow("Label4 shows the texts compared at a fault, and a CONTINUE that completes clears it")
      << 2
      << Steps{choose("fault4.csv"), execute(4, fault4, "key 2 (field 2, CHARACTER, ASCENDING): 0 after 1"),
               cont(10, completed, "")};
  QTest::newRow("Label4 shows a short record's fields, under EXECUTE and under CONTINUE")
      << 3
      << Steps{choose("fault4short6.csv"), execute(4, "ERROR: RECORD=4 key-position=3"),
               cont(6, "ERROR CODE=2 RECORD=6 ERROR position=2", "too short: 2 fields, key 3 needs field 3: c, 1")};
  QTest::newRow("Label4 says why a file did not open, and EXECUTE on another clears it")
      << 2
      << Steps{choose("missing.csv"), execute(0, openError, "No such file or directory"), choose("sorted.csv"),
               execute(3, noError, "")};
  QTest::newRow("Label4 says that a directory is one")
      << 2 << Steps{choose("bdir"), makedir("bdir"), execute(0, openError, "Is a directory")};
  QTest::newRow("a CONTINUE with no check to continue leaves Label4 empty")
      << 2 << Steps{cont(0, noCheck, "")};
  QTest::newRow("CONTINUE after a check with no error completes again with the same count")
      << 2 << Steps{choose("sorted.csv"), execute(3, noError), cont(3, completed)};
  QTest::newRow("a short sixth record under EXECUTE, then CONTINUE completes")
      << 2
      << Steps{choose("short6.csv"), execute(6, "ERROR: RECORD=6 recoad length too short"), cont(8, completed)};
  QTest::newRow("a short sixth record met under CONTINUE shows the generic text with its field count")
      << 3
      << Steps{choose("fault4short6.csv"), execute(4, "ERROR: RECORD=4 key-position=3"),
               cont(6, "ERROR CODE=2 RECORD=6 ERROR position=2"), cont(8, completed)};
  QTest::newRow("another file chosen after a fault ends the check: CONTINUE has none, EXECUTE checks the new one")
      << 2
      << Steps{choose("fault4.csv"), execute(4, fault4), choose("sorted.csv"), cont(0, noCheck),
               execute(3, noError)};
  QTest::newRow("the same file chosen again after a fault ends its check too")
      << 2 << Steps{choose("fault4.csv"), execute(4, fault4), choose("fault4.csv"), cont(0, noCheck)};
  QTest::newRow("a cancelled dialog after a fault leaves the check for CONTINUE")
      << 2 << Steps{choose("fault4.csv"), execute(4, fault4), cancel(), cont(10, completed)};
  QTest::newRow("a gzip file is checked as the text it holds, whatever its name")
      << 2 << Steps{choose("fault4.dat"), execute(4, fault4), cont(10, completed)};
  QTest::newRow("the same EXECUTE twice starts over and shows the same count and message")
      << 2 << Steps{choose("fault4.csv"), execute(4, fault4), execute(4, fault4)};
  QTest::newRow("a cancelled dialog leaves input in Label1") << 2 << Steps{cancel(), execute(0, openError)};
  QTest::newRow("a cancelled dialog leaves the chosen file in Label1")
      << 2 << Steps{choose("sorted.csv"), cancel(), execute(3, noError)};
  QTest::newRow("a typed name of a file that does not exist goes into Label1 and fails to open")
      << 2 << Steps{choose("missing.csv"), execute(0, openError)};
  QTest::newRow("a directory fails to open")
      << 2 << Steps{choose("adir"), makedir("adir"), execute(0, openError)};
  QTest::newRow("a path with non-ASCII characters opens") << 2 << Steps{choose(kNonAscii), execute(5, noError)};
  QTest::newRow("a path longer than 259 characters opens") << 2 << Steps{choose(kLong), execute(7, noError)};
  QTest::newRow("a Latin-1 name that is not UTF-8 is checked byte for byte")
      << 2 << Steps{choose(kLatin1), execute(3, "ERROR: RECORD=3 key-position=1")};
  QTest::newRow("a name of the bytes FF FE is checked byte for byte")
      << 2 << Steps{choose(kFFFE), execute(6, noError), cont(6, completed)};
  QTest::newRow("a semicolon file with a header is short at its header line by the comma, in order by its rules")
      << 2
      << Steps{choose("people.csv"), execute(1, "ERROR: RECORD=1 recoad length too short"),
               delimiter("SEMICOLON ;"), header(), execute(3, noError)};
  QTest::newRow("a file named .tsv selects TAB") << 2 << Steps{choose("people.tsv"), execute(2, noError)};
  QTest::newRow("a file of another name after it keeps TAB")
      << 2 << Steps{choose("people.tsv"), choose("people.csv"), execute(1, "ERROR: RECORD=1 recoad length too short")};
  QTest::newRow("a delimiter clicked after a fault ends the check, even the one chosen already")
      << 2 << Steps{choose("fault4.csv"), execute(4, fault4), delimiter("COMMA ,"), cont(0, noCheck)};
  QTest::newRow("HEADER clicked after a fault ends the check, and the header line is then passed over")
      << 2
      << Steps{choose("fault4.csv"), execute(4, fault4), header(), cont(0, noCheck), execute(4, fault4),
               cont(10, completed)};
  QTest::newRow("STANDARD CSV clicked after a fault ends the check; by its rules records span lines, Label3 shows "
                "the line, and a quote never closed is an answer of its own")
      << 1
      << Steps{choose("quoted.csv"), execute(3, "ERROR: RECORD=3 key-position=1"), standard(), cont(0, noCheck),
               onlines(execute(3, "ERROR: RECORD=3 key-position=1", "key 1 (field 1, CHARACTER, ASCENDING): b after c"),
                       4),
               onlines(cont(4, "ERROR CODE=8 RECORD=4 ERROR position=0", "a quote opened here is never closed"), 5),
               standard(), execute(3, "ERROR: RECORD=3 key-position=1")};
  QTest::newRow("a quote never closed under EXECUTE has a message of its own")
      << 1
      << Steps{choose("open.csv"), standard(),
               onlines(execute(3, "ERROR: RECORD=3 quote never closed", "a quote opened here is never closed"), 3)};
  QTest::newRow("ESCAPE \\ clicked ends the check; under STANDARD CSV a backslash inside quotes makes the next "
                "byte text, and without STANDARD CSV it reads nothing")
      << 1
      << Steps{choose("escaped.csv"), standard(),
               onlines(execute(1, "ERROR: RECORD=1 quote never closed", "a quote opened here is never closed"), 1),
               escape(), cont(0, noCheck), onlines(execute(2, noError), 2), standard(), execute(2, noError)};
  QTest::newRow("a NULLS item clicked ends the check; LAST places an empty key after every other, FIRST before")
      << 1
      << Steps{choose("nulls.csv"), execute(3, "ERROR: RECORD=3 key-position=1"), nulls("LAST"), cont(0, noCheck),
               execute(3, noError), nulls("FIRST"), execute(3, "ERROR: RECORD=3 key-position=1"),
               nulls("AS VALUES"), execute(3, "ERROR: RECORD=3 key-position=1")};
}

// Does `step` and checks what the window shows afterwards.
void CheckButtonsTest::run(const Step& step) {
  const QString label1 = caption(form->Label1), label3 = caption(form->Label3);
  switch (step.kind) {
    case Step::Choose:
    case Step::Cancel: {
      const bool chosen = step.kind == Step::Choose;
      const QList<Box> boxes =
          CaptureBoxes([&] { form->Button2->click(); }, chosen ? ChooseFile(path(step.file)) : Answer(Dismiss));
      QCOMPARE(boxes.size(), 1);
      QCOMPARE(boxes[0].kind, QString("QFileDialog"));
      QCOMPARE(caption(form->Label1), chosen ? path(step.file) : label1);
      QCOMPARE(caption(form->Label3), label3);
      break;
    }
    case Step::MakeDir:
      QVERIFY(QDir(dir.path()).mkdir(step.file));
      break;
    case Step::Delimiter:
    case Step::Nulls: {
      QAbstractButton* item = nullptr;
      for (QAbstractButton* b : (step.kind == Step::Delimiter ? form->RadioGroup3 : form->RadioGroup4)->Buttons())
        if (b->text() == step.file) item = b;
      QVERIFY2(item, "the item is one of the group's");
      QTest::mouseClick(item, Qt::LeftButton);
      QVERIFY(item->isChecked());
      break;
    }
    case Step::Header:
    case Step::Standard:
    case Step::Escape: {
      TCheckBox* box = step.kind == Step::Header     ? form->CheckBox1
                       : step.kind == Step::Standard ? form->CheckBox3
                                                     : form->CheckBox4;
      const bool was = box->Checked();
      QTest::mouseClick(box, Qt::LeftButton);
      QCOMPARE(box->Checked(), !was);
      break;
    }
    case Step::Execute:
    case Step::Continue: {
      TButton* button = step.kind == Step::Execute ? form->Button4 : form->Button3;
      QStringList label3AtBox;
      bool busyAtBox = false;
      const QList<Box> boxes = CaptureBoxes([&] { button->click(); }, [&](QWidget* box) {
        label3AtBox << caption(form->Label3);
        busyAtBox = busyAtBox || QGuiApplication::overrideCursor() != nullptr;
        Dismiss(box);
      });
      QCOMPARE(boxes.size(), 1);
      QCOMPARE(boxes[0].kind, QString("QMessageBox"));
      QCOMPARE(boxes[0].icon, QMessageBox::NoIcon);
      QCOMPARE(boxes[0].text, step.message);
      QCOMPARE(label3AtBox, QStringList{step.label3});
      QVERIFY2(!busyAtBox, "the busy cursor is gone when the box opens");
      QCOMPARE(caption(form->Label3), step.label3);
      if (!step.label4.isNull()) QCOMPARE(caption(form->Label4), step.label4);
      QCOMPARE(caption(form->Label1), label1);
      QVERIFY(QGuiApplication::overrideCursor() == nullptr);
      break;
    }
  }
}

void CheckButtonsTest::sequences() {
  QFETCH(int, keys);
  QFETCH(Steps, steps);
  QCOMPARE(caption(form->Label1), QString("input"));
  form->Keys.keyctr = keys;
  for (int k = 0; k < keys; ++k) form->Keys.keyptr[k] = k;
  for (qsizetype i = 0; i < steps.size(); ++i) {
    run(steps[i]);
    if (QTest::currentTestFailed())
      QFAIL(qPrintable(QString("at step %1: %2").arg(i + 1).arg(describe(steps[i]))));
  }
}

void CheckButtonsTest::longCheck_data() {
  QTest::addColumn<bool>("execute");  // EXECUTE, else CONTINUE
  QTest::addColumn<Stage>("before");  // the progress as the last check left it
  QTest::addColumn<Stages>("stages");
  QTest::addColumn<SeqResult>("result");
  QTest::addColumn<QString>("message");
  const Stage none{0, 0, 0, {}};
  QTest::newRow("records and whole percent read, never above 100, then the fault's count")
      << true << none
      << Stages{{1234567, 41'999, 100'000, "RECORDS=1234567 (41%)"},
                {2000000, 99'999, 100'000, "RECORDS=2000000 (99%)"},
                {2345678, 100'500, 100'000, "RECORDS=2345678 (100%)"}}
      << SeqResult{SEQ_ORDER, 2345678, 2} << "ERROR: RECORD=2345678 key-position=2";
  QTest::newRow("records alone where the file's size is unknown")
      << false << none << Stages{{5000, 90'000, 0, "RECORDS=5000"}, {9000, 160'000, 0, "RECORDS=9000"}}
      << SeqResult{SEQ_COMPLETED, 9000, 0} << "PROCESS COMPLETED";
  QTest::newRow("EXECUTE shows nothing of the check before until the new one has begun")
      << true << Stage{4, 40, 40, {}} << Stages{{4, 40, 40, ""}, {0, 0, 900, "RECORDS=0 (0%)"}}
      << SeqResult{SEQ_OPEN_ERROR, 0, 0} << "Input-FIle open error";
  QTest::newRow("CONTINUE shows at once where the check stands")
      << false << Stage{4, 40, 90, {}} << Stages{{4, 40, 90, "RECORDS=4 (44%)"}}
      << SeqResult{SEQ_SHORT, 6, 1} << "ERROR CODE=2 RECORD=6 ERROR position=1";
}

// A check that takes long: the event loop runs all along (the test's own
// timer drives it), Label3 follows the check's progress, the busy cursor
// stays, and every button, radio button and edit box shows disabled until
// the box is dismissed; then each is as it was, Key# read-only included, and
// the focus is back on the button pressed.  Clicks and keys on EXECUTE,
// CONTINUE and EXIT made during the check do nothing during it and nothing
// after it: the box shows the check's message with the final count.
void CheckButtonsTest::longCheck() {
  QFETCH(bool, execute);
  QFETCH(Stage, before);
  QFETCH(Stages, stages);
  QFETCH(SeqResult, result);
  QFETCH(QString, message);
  SteppedCheck check(stages, result);
  check.publish(before);
  form->Engine = check.engine();
  const QString label3 = "RECORDS=77";
  form->Label3->SetCaption(label3.toStdString());
  form->Edit1->SetReadOnly(true);  // as after ADD Key
  TButton* pressed = execute ? form->Button4 : form->Button3;
  pressed->setFocus();
  const QList<QWidget*> controls = inputControls(form);
  QCOMPARE(controls.size(), 24);  // 7 buttons, 11 radio buttons, 4 check boxes, 2 edit boxes
  const QStringList enabled = enabledOf(controls);
  QCOMPARE(enabled.size(), controls.size());

  QStringList seen;  // Label3 at each stage
  QStringList enabledDuring;
  bool busy = true, acted = false;
  int paints = 0;
  QElapsedTimer since;
  int stage = 0;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (stage >= stages.size() || check.published.load() != stage + 1) return;
    if (!since.isValid()) since.start();
    const Stage& s = stages[stage];
    const QString shown = caption(form->Label3);
    if (s.label3.isEmpty() ? since.elapsed() < 350 : shown != s.label3) return;  // three ticks at least
    seen << shown;
    busy = busy && QGuiApplication::overrideCursor() != nullptr;
    enabledDuring << enabledOf(controls);
    if (!acted) {
      acted = true;
      for (TButton* b : {form->Button4, form->Button3, form->Button1}) {
        QTest::mouseClick(b, Qt::LeftButton);
        b->setFocus();
        QTest::keyClick(b, Qt::Key_Space);
        QTest::keyClick(b, Qt::Key_Return);
      }
    }
    since.invalidate();
    ++stage;
    check.next();
  });
  struct PaintCounter : QObject {
    int& n;
    explicit PaintCounter(int& count) : n(count) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++n;
      return false;
    }
  } counter(paints);
  form->Label3->installEventFilter(&counter);
  poll.start();

  QStringList label3AtBox, enabledAtBox;
  bool busyAtBox = true;
  int callsAtBox = 0;
  const QList<Box> boxes = CaptureBoxes([&] { pressed->click(); }, [&](QWidget* box) {
    label3AtBox << caption(form->Label3);
    enabledAtBox = enabledOf(controls);
    busyAtBox = QGuiApplication::overrideCursor() != nullptr;
    callsAtBox = check.calls;
    Dismiss(box);
  });
  poll.stop();
  QStringList wanted;
  for (const Stage& s : stages) wanted << (s.label3.isEmpty() ? label3 : s.label3);
  QCOMPARE(seen, wanted);
  QVERIFY2(busy, "the busy cursor shows during the check");
  QVERIFY2(paints > 0, "the window repaints during the check");
  QVERIFY2(enabledDuring.isEmpty(), qPrintable("enabled during the check: " + enabledDuring.join(", ")));
  QVERIFY2(enabledAtBox.isEmpty(), qPrintable("enabled under the box: " + enabledAtBox.join(", ")));
  QVERIFY(form->Label3->isEnabled());
  QCOMPARE(boxes.size(), 1);
  QCOMPARE(boxes[0].text, message);
  QCOMPARE(label3AtBox, QStringList{QString("RECORDS=%1").arg(result.records)});
  QVERIFY2(!busyAtBox, "the busy cursor is gone when the box opens");
  QCOMPARE(callsAtBox, 1);
  QCOMPARE(enabledOf(controls), enabled);
  QVERIFY2(form->Edit1->ReadOnly(), "Key# is read-only again");
  QVERIFY(!form->Edit2->ReadOnly());
  QCOMPARE(form->focusWidget(), static_cast<QWidget*>(pressed));
  QVERIFY(form->isVisible());
  QTest::qWait(50);  // nothing made during the check is replayed now
  QCOMPARE(check.calls.load(), 1);
  QCOMPARE(check.stops.load(), 0);
  QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

// The window's own check publishes the progress that Label3 shows: held at
// its end, a check of fault4.csv (read whole in one block) shows 4 records and
// all of the file read.
void CheckButtonsTest::progressOfTheProgramCheck() {
  QVERIFY(!CaptureBoxes([&] { form->Button2->click(); }, ChooseFile(path("fault4.csv"))).isEmpty());
  form->Keys.keyctr = 2;
  form->Keys.keyptr[1] = 1;
  std::binary_semaphore go{0};
  bool shown = false;
  const CheckEngine real = form->Engine;
  form->Engine.run = [&](const char* file, int mode, const engine::Description& d) {
    const SeqResult r = real.run(file, mode, d);
    (void)go.try_acquire_for(std::chrono::seconds(20));
    return r;
  };
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (shown || caption(form->Label3) != "RECORDS=4 (100%)") return;
    shown = true;
    go.release();
  });
  poll.start(10);
  const QList<Box> boxes = CaptureBoxes([&] { form->Button4->click(); });
  QVERIFY2(shown, "Label3 showed the check's progress");
  QCOMPARE(boxes.size(), 1);
  QCOMPARE(boxes[0].text, QString("ERROR: RECORD=4 key-position=2"));
  QCOMPARE(caption(form->Label3), QString("RECORDS=4"));
}

// A check that throws shows the error box while the controls are still
// disabled; they come back after it.
void CheckButtonsTest::errorBoxWhileTheControlsAreDisabled() {
  SteppedCheck check({}, {}, true);
  form->Engine = check.engine();
  const QList<QWidget*> controls = inputControls(form);
  QStringList enabledAtBox{"not shown"};
  const QList<Box> boxes = CaptureBoxes([&] { form->Button4->click(); }, [&](QWidget* box) {
    enabledAtBox = enabledOf(controls);
    Dismiss(box);
  });
  QCOMPARE(boxes.size(), 1);
  QCOMPARE(boxes[0].icon, QMessageBox::Critical);
  QCOMPARE(enabledAtBox, QStringList{});
  QCOMPARE(enabledOf(controls).size(), controls.size());
}

void CheckButtonsTest::closeStopsTheCheck_data() {
  QTest::addColumn<bool>("execute");
  QTest::addColumn<bool>("throws");  // what the stopped check does: throws, else answers a read error
  QTest::newRow("EXECUTE stopped: its read error is not shown") << true << false;
  QTest::newRow("CONTINUE stopped: its read error is not shown") << false << false;
  QTest::newRow("a stopped check that throws: no error box either") << true << true;
}

// A close request from the desktop during a check stops it (the window
// calls the engine's stop once, and the check returns without waiting for
// the test), and the window closes with no box at all.
void CheckButtonsTest::closeStopsTheCheck() {
  QFETCH(bool, execute);
  QFETCH(bool, throws);
  SteppedCheck check({{10, 100, 1000, "RECORDS=10 (10%)"}, {20, 200, 1000, "RECORDS=20 (20%)"}},
                     {SEQ_READ_ERROR, 10, 0}, throws);
  form->Engine = check.engine();
  bool closed = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (closed || caption(form->Label3) != "RECORDS=10 (10%)") return;
    closed = true;
    desktopClose(form);
    desktopClose(form);  // a second request changes nothing
  });
  poll.start(10);
  QElapsedTimer took;
  took.start();
  const QList<Box> boxes = CaptureBoxes([&] { (execute ? form->Button4 : form->Button3)->click(); });
  QVERIFY(closed);
  QVERIFY2(took.elapsed() < 5000, "the check did not wait for the test to let it go on");
  QCOMPARE(check.stops.load(), 1);
  QCOMPARE(check.published.load(), 1);
  QCOMPARE(boxes.size(), 0);
  QVERIFY2(!form->isVisible(), "the window closed");
  QCOMPARE(caption(form->Label3), QString("RECORDS=10 (10%)"));
  QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

// The window's own check stops at a close request within a fraction of a
// second, even on a file it would read for hours: a sparse file of 1 TiB.
void CheckButtonsTest::closeStopsTheProgramCheck() {
  const QString big = path("big.csv");
  QVERIFY(std::system(("truncate -s 1T '" + big + "'").toLocal8Bit()) == 0);
  QVERIFY(!CaptureBoxes([&] { form->Button2->click(); }, ChooseFile(big)).isEmpty());
  QElapsedTimer sinceClose;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (sinceClose.isValid() || !caption(form->Label3).startsWith("RECORDS=")) return;
    sinceClose.start();
    desktopClose(form);
  });
  poll.start(10);
  const QList<Box> boxes = CaptureBoxes([&] { form->Button4->click(); });
  const qint64 took = sinceClose.isValid() ? sinceClose.elapsed() : -1;
  QFile::remove(big);
  QVERIFY2(took >= 0, "the check showed its progress");
  QVERIFY2(took < 1000, qPrintable(QString("the check ended %1 ms after the close request").arg(took)));
  QCOMPARE(boxes.size(), 0);
  QVERIFY(!form->isVisible());
}

QUERNLOW_TEST_MAIN(CheckButtonsTest)
#include "checkbuttons_test.moc"
