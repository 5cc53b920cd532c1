// The check commands through the real buttons: INPUT-FILE with its dialog,
// EXECUTE and CONTINUE with the real engine on small files written here.
// Each row of one table is a sequence of steps; every step checks Label1,
// Label3 and the box it opens.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "Unit1.h"
#include "form1.h"
#include "boxes.h"
#include "keytable.h"
#include "qttestmain.h"

// One thing the user does, and what it must show.
struct Step {
  enum Kind { Choose, Cancel, MakeDir, Execute, Continue } kind;
  QString file;     // Choose, MakeDir: a name in the fixture directory
  QString label3;   // Execute, Continue: Label3 as the message box opens and after it
  QString message;  // Execute, Continue: the text of the one message box
};
using Steps = QList<Step>;
Q_DECLARE_METATYPE(Steps)

namespace {

Step choose(const QString& file) { return {Step::Choose, file, {}, {}}; }
Step cancel() { return {Step::Cancel, {}, {}, {}}; }
// The file dialog confirms no directory (Enter on one opens it), so a row
// that needs a directory in Label1 chooses a free name and creates it after.
Step makedir(const QString& file) { return {Step::MakeDir, file, {}, {}}; }
Step execute(int records, const QString& message) {
  return {Step::Execute, {}, QString("RECORDS=%1").arg(records), message};
}
Step cont(int records, const QString& message) {
  return {Step::Continue, {}, QString("RECORDS=%1").arg(records), message};
}

QString describe(const Step& s) {
  switch (s.kind) {
    case Step::Choose: return "choose " + s.file;
    case Step::Cancel: return "cancel the dialog";
    case Step::MakeDir: return "make the directory " + s.file;
    case Step::Execute: return "EXECUTE";
    case Step::Continue: return "CONTINUE";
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
  QTest::newRow("CONTINUE after a check with no error completes again with the same count")
      << 2 << Steps{choose("sorted.csv"), execute(3, noError), cont(3, completed)};
  QTest::newRow("a short sixth record under EXECUTE, then CONTINUE completes")
      << 2
      << Steps{choose("short6.csv"), execute(6, "ERROR: RECORD=6 recoad length too short"), cont(8, completed)};
  QTest::newRow("a short sixth record met under CONTINUE shows the generic text with its field count")
      << 3
      << Steps{choose("fault4short6.csv"), execute(4, "ERROR: RECORD=4 key-position=3"),
               cont(6, "ERROR CODE=2 RECORD=6 ERROR position=2"), cont(8, completed)};
  QTest::newRow("another file chosen after a fault: CONTINUE goes on in the first, EXECUTE checks the new one")
      << 2
      << Steps{choose("fault4.csv"), execute(4, fault4), choose("sorted.csv"), cont(10, completed),
               execute(3, noError)};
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
  keyctr = keys;
  for (int k = 0; k < keys; ++k) keyptr[k] = k;
  for (qsizetype i = 0; i < steps.size(); ++i) {
    run(steps[i]);
    if (QTest::currentTestFailed())
      QFAIL(qPrintable(QString("at step %1: %2").arg(i + 1).arg(describe(steps[i]))));
  }
}

QUERNLOW_TEST_MAIN(CheckButtonsTest)
#include "checkbuttons_test.moc"
