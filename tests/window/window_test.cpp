// The main window as the user first sees it: controls, fonts, tab order,
// focus, keys, scrolling, icon; the key table's state after construction;
// and the command line the program is started with.
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include "Unit1.h"
#include "form1.h"
#include "boxes.h"
#include "compared.h"
#include "keytable.h"
#include "qttestmain.h"
#include "startup.h"

class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void windowProperties();
  void placeFitsTheArea_data();
  void placeFitsTheArea();
  void opensWithinTheScreen();
  void controls_data();
  void controls();
  void radioItemsFollowTheLayoutRule();
  void noTextIsClipped();
  void fonts();
  void tabOrder();
  void focusOnExitAtStart();
  void enterAndEscInEditPressNothing();
  void exitClosesTheWindow();
  void scrollBarsWhenSmallerControlsStay();
  void inputPathAndReadingOptions();
  void comparedLine();
  void comparedLineWraps();
  void layoutFitsASmallScreen();
  void delimiterItemsInARowTakeEveryArrowKey();
  void keyTableInitialState();
  void programIcon();
  void commandLine_data();
  void commandLine();
  void commandLineBeforeToolkit_data();
  void commandLineBeforeToolkit();

 private:
  TForm1* form = nullptr;
  QWidget* control(const QString& name) const { return form->Canvas()->findChild<QWidget*>(name); }
};

void WindowTest::init() {
  form = NewForm1();
}

void WindowTest::cleanup() {
  DeleteForm1();
  form = nullptr;
}

void WindowTest::windowProperties() {
  QCOMPARE(form->windowTitle(), QString("Form1"));
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form));
  // The offscreen platform draws no frame: the outer size is the client size.
  QCOMPARE(form->frameGeometry(), QRect(345, 205, 870, 640));
}

void WindowTest::placeFitsTheArea_data() {
  QTest::addColumn<QRect>("outer");
  QTest::addColumn<QRect>("area");
  QTest::addColumn<QRect>("fitted");
  const QRect designed(345, 205, 870, 640);
  QTest::newRow("within the area: unchanged") << designed << QRect(0, 0, 1280, 1024) << designed;
  QTest::newRow("filling the area exactly: unchanged")
      << QRect(0, 0, 1280, 1024) << QRect(0, 0, 1280, 1024) << QRect(0, 0, 1280, 1024);
  QTest::newRow("past the right and bottom edges: moved back, not shrunk")
      << designed << QRect(0, 0, 1024, 768) << QRect(154, 128, 870, 640);
  QTest::newRow("before the left and top edges: moved in")
      << QRect(-50, -20, 400, 300) << QRect(0, 0, 1280, 1024) << QRect(0, 0, 400, 300);
  QTest::newRow("larger than the area both ways: shrunk to it")
      << designed << QRect(0, 0, 640, 512) << QRect(0, 0, 640, 512);
  QTest::newRow("wider only: shrunk in width, its top kept")
      << designed << QRect(0, 0, 800, 1024) << QRect(0, 205, 800, 640);
  QTest::newRow("an area below a panel on a second screen")
      << designed << QRect(1280, 30, 1024, 738) << QRect(1280, 128, 870, 640);
}

void WindowTest::placeFitsTheArea() {
  QFETCH(QRect, outer);
  QFETCH(QRect, area);
  QFETCH(QRect, fitted);
  QCOMPARE(FitInto(outer, area), fitted);
}

// The window opens at its designed place where that lies within the screen's
// available area, as on the 1280 x 1024 screen of these tests.  Run with a
// scale factor of 2, the screen is 640 x 512 and the window opens within it,
// shrunk no more than needed, and scrolling brings every control into view.
void WindowTest::opensWithinTheScreen() {
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form));
  const QRect designed(345, 205, 870, 640);
  const QRect area = form->screen()->availableGeometry();
  const QRect frame = form->frameGeometry();
  QVERIFY2(area.contains(frame), qPrintable(QString("frame %1,%2 %3x%4 within %5x%6")
                                                .arg(frame.x()).arg(frame.y()).arg(frame.width())
                                                .arg(frame.height()).arg(area.width()).arg(area.height())));
  if (area.contains(designed)) {
    QCOMPARE(frame, designed);
    return;
  }
  QCOMPARE(frame.size(), designed.size().boundedTo(area.size()));
  auto* scroller = form->findChild<QScrollArea*>();
  for (QWidget* control : form->Canvas()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (control->width() == 0) continue;  // an empty label
    const QPoint centre = control->geometry().center();
    scroller->ensureVisible(centre.x(), centre.y(), control->width() / 2 + 1, control->height() / 2 + 1);
    const QRect shown(control->mapTo(scroller->viewport(), QPoint(0, 0)), control->size());
    QVERIFY2(scroller->viewport()->rect().contains(shown), qPrintable(control->objectName()));
  }
}

// Every control by name: kind, place, size and initial text.  A label's width
// follows its text (0 when empty); its height is at least the line height.
void WindowTest::controls_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QRect>("place");
  QTest::addColumn<QString>("text");
  auto row = [](const char* name, const char* kind, QRect place, const char* text) {
    QTest::newRow(name) << QString(kind) << place << QString::fromUtf8(text);
  };
  row("Label5", "TLabel", {152, 48, -1, 27}, "QUERNLOW");
  row("Button1", "TButton", {64, 88, 97, 33}, "EXIT");
  row("Button2", "TButton", {168, 88, 137, 33}, "INPUT-FILE");
  row("Label1", "TLabel", {312, 96, -1, 20}, "input");
  row("Button4", "TButton", {64, 128, 97, 33}, "EXECUTE");
  row("Button3", "TButton", {176, 128, 129, 33}, "CONTINUE");
  row("Label6", "TLabel", {40, 176, -1, 20}, "Key#");
  row("Label7", "TLabel", {104, 176, -1, 20}, "Key Position");
  row("Button5", "TButton", {576, 184, 97, 33}, "ENTER");
  row("RadioGroup1", "TRadioGroup", {232, 192, 161, 97}, "Attribute: CHARACTER, NUMERIC");
  row("RadioGroup2", "TRadioGroup", {408, 192, 145, 97}, "Order: ASCENDING, DECENDING");
  row("Edit1", "TEdit", {32, 208, 65, 28}, "1");
  row("Edit2", "TEdit", {144, 208, 49, 28}, "1");
  row("Button6", "TButton", {576, 232, 97, 33}, "ADD Key");
  row("Button7", "TButton", {576, 280, 97, 33}, "DEL Key");
  const char* keys[] = {"Label10", "Label11", "Label12", "Label13", "Label14",
                        "Label15", "Label16", "Label17", "Label18", "Label19"};
  for (int k = 0; k < 10; ++k) row(keys[k], "TLabel", {k < 5 ? 24 : 336, 312 + 32 * (k % 5), 0, 20}, "");
  row("Label3", "TLabel", {32, 488, 0, 20}, "");
  row("Label4", "TLabel", {32, 520, 0, 20}, "");
  row("RadioGroup3", "TRadioGroup", {320, 0, 470, 56}, "DELIMITER: COMMA ,, SEMICOLON ;, TAB, BAR |");
  row("CheckBox1", "TCheckBox", {328, 58, 129, 30}, "HEADER");
  row("CheckBox2", "TCheckBox", {464, 58, 145, 30}, "DECIMAL ,");
  row("CheckBox3", "TCheckBox", {616, 58, 161, 30}, "STANDARD CSV");
  row("CheckBox4", "TCheckBox", {328, 124, 129, 30}, "ESCAPE \\");
  row("RadioGroup4", "TRadioGroup", {464, 116, 326, 56}, "NULLS: AS VALUES, FIRST, LAST");
}

void WindowTest::controls() {
  QFETCH(QString, kind);
  QFETCH(QRect, place);
  QFETCH(QString, text);
  const QString name = QTest::currentDataTag();
  QWidget* w = control(name);
  QVERIFY2(w, "the control exists under its name");
  QRect expected = place;
  if (auto* label = dynamic_cast<TLabel*>(w)) {
    QCOMPARE(kind, QString("TLabel"));
    QCOMPARE(label->text(), text);
    expected.setWidth(text.isEmpty() ? 0 : label->sizeHint().width());
    expected.setHeight(std::max(place.height(), label->fontMetrics().height()));
    QVERIFY(expected.width() >= label->fontMetrics().horizontalAdvance(text));
  } else if (auto* button = dynamic_cast<TButton*>(w)) {
    QCOMPARE(kind, QString("TButton"));
    QCOMPARE(button->text(), text);
  } else if (auto* edit = dynamic_cast<TEdit*>(w)) {
    QCOMPARE(kind, QString("TEdit"));
    QCOMPARE(edit->text(), text);
    QVERIFY(!edit->ReadOnly());
  } else if (auto* group = dynamic_cast<TRadioGroup*>(w)) {
    QCOMPARE(kind, QString("TRadioGroup"));
    QStringList items;
    for (QAbstractButton* item : group->Buttons()) items << item->text();
    QCOMPARE(group->title() + ": " + items.join(", "), text);
    QCOMPARE(group->ItemIndex(), 0);
  } else if (auto* box = dynamic_cast<TCheckBox*>(w)) {
    QCOMPARE(kind, QString("TCheckBox"));
    QCOMPARE(box->text(), text);
    QVERIFY(!box->Checked());
  } else {
    QFAIL("unexpected kind of control");
  }
  QCOMPARE(w->geometry(), expected);
}

// With h = 20: items (97 - 25) / 2 = 36 high at tops 21 and 57, left 8,
// group width - 10 wide.
void WindowTest::radioItemsFollowTheLayoutRule() {
  for (const auto& [group, width] : {std::pair{form->RadioGroup1, 151}, std::pair{form->RadioGroup2, 135}}) {
    const QList<QAbstractButton*> items = group->Buttons();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0]->geometry(), QRect(8, 21, width, 36));
    QCOMPARE(items[1]->geometry(), QRect(8, 57, width, 36));
  }
}

// Each button, radio item and edit box fits what it shows in its own size.
void WindowTest::noTextIsClipped() {
  for (QAbstractButton* b : form->Canvas()->findChildren<QAbstractButton*>()) {
    QVERIFY2(b->sizeHint().width() <= b->width(), qPrintable(b->text() + " fits its width"));
    QVERIFY2(b->sizeHint().height() <= b->height(), qPrintable(b->text() + " fits its height"));
  }
  for (TEdit* e : {form->Edit1, form->Edit2}) QVERIFY(e->minimumSizeHint().height() <= e->height());
  for (QAbstractButton* item : form->RadioGroup2->Buttons()) {
    const int indicator = item->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, item) +
                          item->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, item);
    QVERIFY2(indicator + item->fontMetrics().horizontalAdvance(item->text()) <= 135, qPrintable(item->text()));
  }
}

void WindowTest::fonts() {
  QCOMPARE(form->font().pixelSize(), 20);
  QCOMPARE(QFontInfo(form->font()).family(), QString("IPAGothic"));
  QCOMPARE(form->Label5->font().pixelSize(), 27);
  QCOMPARE(QFontInfo(form->Label5->font()).family(), QString("IPAPGothic"));
  // The texts compared in a face that draws a backslash as one, not as the Japanese faces' yen sign.
  QCOMPARE(form->Label4->font().pixelSize(), 18);
  QCOMPARE(QFontInfo(form->Label4->font()).family(), QString("DejaVu Sans"));
  // So is the caption ESCAPE \.
  QCOMPARE(form->CheckBox4->font(), form->Label4->font());
  for (QWidget* w : form->Canvas()->findChildren<QWidget*>())
    if (w != form->Label5 && w != form->Label4 && w != form->CheckBox4) QCOMPARE(w->font().pixelSize(), 20);
}

// The name of the control that has the focus; a radio item stands for its group.
static QString focused() {
  QWidget* w = QApplication::focusWidget();
  if (w && dynamic_cast<TRadioGroup*>(w->parentWidget())) w = w->parentWidget();
  return w ? w->objectName() : QString("(none)");
}

void WindowTest::tabOrder() {
  form->show();
  QVERIFY(QTest::qWaitForWindowActive(form));
  QStringList visited{focused()};
  for (int i = 0; i < 17; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << focused();
  }
  QCOMPARE(visited, QStringList({"Button1", "Button2", "Button4", "Edit1", "Edit2", "RadioGroup1", "RadioGroup2",
                                 "Button5", "Button6", "Button3", "Button7", "RadioGroup3", "CheckBox1",
                                 "CheckBox2", "CheckBox3", "CheckBox4", "RadioGroup4", "Button1"}));
}

void WindowTest::focusOnExitAtStart() {
  form->show();
  QVERIFY(QTest::qWaitForWindowActive(form));
  QCOMPARE(QApplication::focusWidget(), form->Button1);
}

// No button is the default or the cancel button; Enter on a focused button
// presses it.
void WindowTest::enterAndEscInEditPressNothing() {
  int pressed = 0;
  for (TButton* b : {form->Button1, form->Button2, form->Button3, form->Button4, form->Button5, form->Button6,
                     form->Button7})
    b->OnClick = [&pressed](TObject*) { ++pressed; };
  form->show();
  QVERIFY(QTest::qWaitForWindowActive(form));
  for (TEdit* edit : {form->Edit1, form->Edit2}) {
    edit->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) QTest::keyClick(edit, key);
  }
  QCOMPARE(pressed, 0);
  form->Button5->setFocus();
  QTest::keyClick(form->Button5, Qt::Key_Return);
  QCOMPARE(pressed, 1);
}

void WindowTest::exitClosesTheWindow() {
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form));
  QVERIFY(CaptureBoxes([&] { form->Button1->click(); }).isEmpty());
  QVERIFY(!form->isVisible());
}

void WindowTest::scrollBarsWhenSmallerControlsStay() {
  auto* scroller = form->findChild<QScrollArea*>();
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form));
  QVERIFY(!scroller->horizontalScrollBar()->isVisible());
  QVERIFY(!scroller->verticalScrollBar()->isVisible());
  const QRect del = form->Button7->geometry();
  form->resize(300, 200);
  QTRY_VERIFY(scroller->horizontalScrollBar()->isVisible());
  QVERIFY(scroller->verticalScrollBar()->isVisible());
  QCOMPARE(form->Button7->geometry(), del);
  QVERIFY(form->Canvas()->width() >= del.right() && form->Canvas()->height() >= form->Label3->geometry().bottom());
  form->Label3->SetCaption(std::string(200, 'W'));  // a long caption widens the scrolled area
  QVERIFY(form->Canvas()->width() >= form->Label3->geometry().right());
}

// The input path sets the delimiter to TAB for the names that say so, and
// leaves it as it is for any other; the Description carries both options.
void WindowTest::inputPathAndReadingOptions() {
  QCOMPARE(form->CheckDescription(), engine::Description().key(0));  // the initial key, comma, no header
  // In turn: a name that leaves the comma, two that select TAB, two that keep it.
  for (const auto& [name, tab] : {std::pair{"people.csv", false}, {"people.tsv", true}, {"people.tab", true},
                                  {"people.csv", true}, {"tsv", true}}) {
    form->SetInputPath(name);
    QCOMPARE(form->CheckDescription().delimiter, tab ? '\t' : ',');
    QCOMPARE(form->Label1->Caption(), std::string(name));
  }
  form->RadioGroup3->SetItemIndex(1);
  form->CheckBox1->SetChecked(true);
  form->SetInputPath("people.csv");
  const engine::Description d = form->CheckDescription();
  QCOMPARE(d.delimiter, ';');
  QVERIFY(d.header);
  QCOMPARE(d.numbers, engine::kPointDecimal);
  form->CheckBox2->SetChecked(true);
  QCOMPARE(form->CheckDescription().numbers, engine::kCommaDecimal);
  QCOMPARE(form->CheckDescription().rules, engine::Rules::Own);
  // ESCAPE \ gives the escape byte only to the standard rules, which read it.
  form->CheckBox4->SetChecked(true);
  QCOMPARE(form->CheckDescription().escape, '\0');
  form->CheckBox3->SetChecked(true);
  QCOMPARE(form->CheckDescription().rules, engine::Rules::Standard);
  QCOMPARE(form->CheckDescription().escape, '\\');
  QCOMPARE(form->CheckDescription().nulls, engine::Nulls::AsValues);
  for (const auto& [item, nulls] : {std::pair{1, engine::Nulls::First}, {2, engine::Nulls::Last}, {0, engine::Nulls::AsValues}}) {
    form->RadioGroup4->SetItemIndex(item);
    QVERIFY(form->CheckDescription().nulls == nulls);
  }
  form->RadioGroup3->SetItemIndex(0);
  form->SetInputPath("data.csv.tab");
  QCOMPARE(form->CheckDescription().delimiter, '\t');
}

// The line below the record count, for answers that the window's files
// cannot easily give: numbers, descending keys, bytes to escape, a
// duplicate, a read error, and surprises after a fault.
void WindowTest::comparedLine() {
  engine::Description d;
  d.key(0).key(2, engine::Attr::Numeric, engine::Order::Descending);
  engine::Fault f;
  f.nkeys = 2;
  const auto put = [](char (&slot)[SEQ_FIELD_SIZE], unsigned char& len, std::string_view text) {
    std::copy(text.begin(), text.end(), slot);
    len = static_cast<unsigned char>(text.size());
  };
  put(f.base[0], f.baselen[0], "a");
  put(f.keys[0], f.keylen[0], "a");
  put(f.base[1], f.baselen[1], "8.1");
  put(f.keys[1], f.keylen[1], "9.5\x1b");
  engine::Surprises none, some;
  some.nonumber[1] = 2;
  some.firstnonumber[1] = 7;
  const auto line = [&](int mode, SeqResult r, const engine::Surprises& s, const std::string& why = {}) {
    return QString::fromStdString(comparedline(mode, "/nonexistent/x.csv", d, r, f, s, why));
  };
  QCOMPARE(line(SEQ_START, {SEQ_ORDER, 12, 2}, none),
           QString("key 2 (field 3, NUMERIC, DECENDING): 9.5\\x1b after 8.1"));
  QCOMPARE(line(SEQ_CONTINUE, {SEQ_DUPLICATE, 12, 2}, none), QString("duplicate by every key: a, 9.5\\x1b after a, 8.1"));
  // Valid UTF-8 as it is, a backslash and a quote too; a byte that is no character, a cut one, as \xHH.
  put(f.keys[0], f.keylen[0], "Wei\xc3\x9f\"a\\b\xff\xc3");
  QCOMPARE(line(SEQ_START, {SEQ_ORDER, 12, 1}, none),
           QString::fromUtf8("key 1 (field 1, CHARACTER, ASCENDING): Wei\xc3\x9f\"a\\b\\xff\\xc3 after a"));
  put(f.keys[0], f.keylen[0], "a");
  QCOMPARE(line(SEQ_CONTINUE, {SEQ_COMPLETED, 20, 0}, some),
           QString("warning: key 2 (field 3, NUMERIC) held no number in 2 records, which read as 0; the first is record 7"));
  QCOMPARE(line(SEQ_START, {SEQ_ORDER, 12, 2}, some).count("; warning: key 2 (field 3, NUMERIC) held no number"), 1);
  engine::Surprises open;
  open.firstopenquote = 12;
  QCOMPARE(line(SEQ_START, {SEQ_ORDER, 12, 2}, open),
           QString("key 2 (field 3, NUMERIC, DECENDING): 9.5\\x1b after 8.1; hint: record 12 ends inside quotes: "
                   "quoted text over several lines is read by STANDARD CSV"));
  QCOMPARE(line(SEQ_START, {SEQ_READ_ERROR, 5, 0}, some, "the file is shorter than at the start"),
           QString("read error: the file is shorter than at the start"));
  QCOMPARE(line(SEQ_START, {SEQ_OPEN_ERROR, 0, 0}, none), QString("No such file or directory"));
  QCOMPARE(line(SEQ_CONTINUE, {SEQ_OPEN_QUOTE, 4, 0}, some), QString("a quote opened here is never closed"));
  QCOMPARE(line(SEQ_START, {SEQ_BAD_KEYS, 0, 0}, some), QString());
  f.fields.count = 2;
  put(f.fields.text[0], f.fields.len[0], "b");
  put(f.fields.text[1], f.fields.len[1], "");
  f.nkeys = 0;
  QCOMPARE(line(SEQ_START, {SEQ_SHORT, 3, 2}, none), QString("too short: 2 fields, key 2 needs field 3: b, \"\""));
}

// The line of texts compared wraps between words to the designed width, and
// widens to a word longer than that (which the window's scroll bars reach).
void WindowTest::comparedLineWraps() {
  TLabel* line = form->Label4;
  const int one = line->fontMetrics().height();
  line->SetCaption("short");
  QCOMPARE(line->width(), 750);
  QCOMPARE(line->height(), one);
  std::string words;
  for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
  line->SetCaption(words);
  QCOMPARE(line->width(), 750);
  QVERIFY(line->height() >= 2 * one);
  line->SetCaption("key 1: " + std::string(200, 'x'));
  QVERIFY(line->width() > 750);
  line->SetCaption("");
  QCOMPARE(line->width(), 0);
}

// On a screen of 800 x 600, with any usual frame, the whole layout shows
// with no scroll bar: no control reaches past x 790, and none but the
// wrapping line of texts compared past y 545, where that line's first
// line ends.
void WindowTest::layoutFitsASmallScreen() {
  std::string words;
  for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
  form->Label4->SetCaption(words);
  for (QWidget* w : form->Canvas()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w->isWindow()) continue;
    QVERIFY2(w->geometry().right() < 790, qPrintable(w->objectName()));
    const int bottom = w == form->Label4 ? w->y() + w->fontMetrics().height() : w->geometry().bottom();
    QVERIFY2(bottom < 545, qPrintable(w->objectName()));
  }
  form->Label4->SetCaption("");
}

// The DELIMITER items stand in one row; the arrow keys go through them in
// their order, Down and Up as well as Right and Left, and stop at the ends.
void WindowTest::delimiterItemsInARowTakeEveryArrowKey() {
  const QList<QAbstractButton*> items = form->RadioGroup3->Buttons();
  QCOMPARE(items[1]->y(), items[0]->y());
  QVERIFY(items[1]->x() > items[0]->geometry().right());
  form->RadioGroup3->SetItemIndex(0);
  int clicks = 0;
  const auto click = form->RadioGroup3->OnClick;
  form->RadioGroup3->OnClick = [&](TObject*) { ++clicks; };
  const std::pair<Qt::Key, int> steps[] = {{Qt::Key_Down, 1}, {Qt::Key_Right, 2}, {Qt::Key_Right, 3},
                                           {Qt::Key_Down, 3}, {Qt::Key_Up, 2}, {Qt::Key_Left, 1}};
  for (const auto& [key, index] : steps) {
    QTest::keyClick(items[form->RadioGroup3->ItemIndex()], key);
    QCOMPARE(form->RadioGroup3->ItemIndex(), index);
  }
  QCOMPARE(clicks, 5);  // each move selects as a click does; none past the end
  form->RadioGroup3->OnClick = click;
  form->RadioGroup3->SetItemIndex(0);
}

void WindowTest::keyTableInitialState() {
  form->Keys.keyctr = 4;  // another window's keys are not the new one's
  form->Keys.keyidx = 3;
  form->Keys.keyptr[2] = 9;
  form->Keys.attr[5] = engine::Attr::Numeric;
  form->Keys.order[9] = engine::Order::Descending;
  TForm1 fresh(Application);
  QCOMPARE(fresh.Keys.keyctr, 1);
  QCOMPARE(fresh.Keys.keyidx, 0);
  for (int slot = 0; slot < SEQ_MAX_KEYS; ++slot) {
    QCOMPARE(fresh.Keys.keyptr[slot], 0);
    QCOMPARE(fresh.Keys.attr[slot], engine::Attr::Character);
    QCOMPARE(fresh.Keys.order[slot], engine::Order::Ascending);
  }
}

// A 32 x 32 picture of at most 16 colours, for the application and the window.
void WindowTest::programIcon() {
  const QIcon icon = QApplication::windowIcon();
  QVERIFY(!icon.isNull());
  QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(32, 32)});
  const QImage image = icon.pixmap(32, 32).toImage();
  QSet<QRgb> colours;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (qAlpha(image.pixel(x, y)) == 255) colours.insert(image.pixel(x, y));
  QVERIFY(colours.size() > 2 && colours.size() <= 16);
  QCOMPARE(form->windowIcon().cacheKey(), icon.cacheKey());
}

// Reads the current row's `args` as the program's command line and compares
// the outcome with its `action`, `path` and `error`.
static void comparestartup(ToolkitOptions toolkit) {
  QFETCH(QStringList, args);
  QFETCH(int, action);
  QFETCH(QString, path);
  QFETCH(QString, error);
  std::vector<std::string> texts{"quernlow"};
  for (const QString& a : args) texts.push_back(a.toStdString());
  std::vector<const char*> argv;
  for (const std::string& t : texts) argv.push_back(t.c_str());
  const Startup start = ReadStartup(static_cast<int>(argv.size()), argv.data(), toolkit);
  QCOMPARE(int(start.action), action);
  QCOMPARE(QString::fromStdString(start.path), path);
  QCOMPARE(QString::fromStdString(start.error), error);
}

void WindowTest::commandLine_data() {
  QTest::addColumn<QStringList>("args");  // after the program's name
  QTest::addColumn<int>("action");
  QTest::addColumn<QString>("path");   // Window
  QTest::addColumn<QString>("error");  // Refused
  const int window = Startup::Window, help = Startup::Help, version = Startup::Version, refused = Startup::Refused;
  QTest::newRow("no argument: the window with input") << QStringList{} << window << "" << "";
  QTest::newRow("a FILE is the input path as given") << QStringList{"data/a b.csv"} << window << "data/a b.csv" << "";
  QTest::newRow("- is a FILE like any other") << QStringList{"-"} << window << "-" << "";
  QTest::newRow("after -- a name that begins with - is a FILE") << QStringList{"--", "-x.csv"} << window << "-x.csv" << "";
  QTest::newRow("--help") << QStringList{"--help"} << help << "" << "";
  QTest::newRow("-h, whatever else is given") << QStringList{"a", "b", "--bad", "-h"} << help << "" << "";
  QTest::newRow("--version") << QStringList{"a.csv", "--version"} << version << "" << "";
  QTest::newRow("the first of --version and --help decides") << QStringList{"--version", "--help"} << version << "" << "";
  QTest::newRow("--help after -- is a FILE") << QStringList{"--", "--help"} << window << "--help" << "";
  QTest::newRow("an unknown option")
      << QStringList{"a.csv", "--bogus", "-q"} << refused << "" << "unrecognized option '--bogus'";
  QTest::newRow("two FILEs") << QStringList{"a.csv", "b.csv"} << refused << "" << "more than one FILE: 'b.csv'";
  QTest::newRow("an empty FILE") << QStringList{""} << refused << "" << "the FILE is empty";
}

// The command line: --help and --version win, then refusals, then the
// window with the FILE if one is given.
void WindowTest::commandLine() {
  comparestartup(ToolkitOptions::Taken);
}

void WindowTest::commandLineBeforeToolkit_data() {
  QTest::addColumn<QStringList>("args");  // after the program's name, the toolkit's options still there
  QTest::addColumn<int>("action");
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("error");
  const int window = Startup::Window, refused = Startup::Refused;
  QTest::newRow("the toolkit's options and their values are passed over")
      << QStringList{"-display", ":9", "a.csv", "--platform", "offscreen", "-reverse", "-style=fusion"} << window
      << "a.csv" << "";
  QTest::newRow("an unknown option is refused before the toolkit needs a display")
      << QStringList{"-display", ":9", "--bogus"} << refused << "" << "unrecognized option '--bogus'";
  QTest::newRow("two FILEs are refused before the toolkit needs a display")
      << QStringList{"a.csv", "b.csv"} << refused << "" << "more than one FILE: 'b.csv'";
  QTest::newRow("a toolkit option's value is not a FILE") << QStringList{"-geometry", "10x10", "a.csv"} << window
                                                            << "a.csv" << "";
  QTest::newRow("a toolkit option with no value left is refused")
      << QStringList{"a.csv", "-display"} << refused << "" << "unrecognized option '-display'";
  QTest::newRow("after -- a toolkit option's name is a FILE") << QStringList{"--", "-reverse"} << window
                                                                << "-reverse" << "";
}

// Read before the application object exists: the toolkit's options are
// passed over, and everything the window refuses is refused already.
void WindowTest::commandLineBeforeToolkit() {
  comparestartup(ToolkitOptions::Left);
}

QUERNLOW_TEST_MAIN(WindowTest)
#include "window_test.moc"
