#include "Unit1.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <string>

#include "compared.h"
#include "reading.h"

TForm1* Form1 = nullptr;

namespace {

// Japanese gothic faces from fonts-ipafont-gothic.  The window's face has
// half-width Latin letters, so that "DECENDING" fits its 135-pixel item.
const FontDesc kWindowFont{"IPAGothic", 20};
const FontDesc kTitleFont{"IPAPGothic", 27};
// The line of texts compared: a face (fonts-dejavu-core) whose backslash is
// one, where the Japanese faces draw that byte as a yen sign; characters it
// lacks come from the others.
const FontDesc kTextFont{"DejaVu Sans", 18};  // ESCAPE \'s caption too
// Label4 wraps to lines that end within a screen of 800 x 600.
constexpr int kTextWidth = 750;

using F = TForm1;

// The form description.  Positions and sizes are pixels in the client area;
// a label's width follows its text.  Tab: place in the tab order, -1 none.
const ControlDesc<F> kControls[] = {
    // member         name           left top  w    h   text          items                    font          tab click
    {&F::Label5,      {"Label5",      152, 48,  0,   27, "QUERNLOW",   nullptr,                 &kTitleFont,  -1}, nullptr},
    {&F::Button1,     {"Button1",      64, 88,  97,  33, "EXIT",       nullptr,                 nullptr,       0}, &F::Button1Click},
    {&F::Button2,     {"Button2",     168, 88,  137, 33, "INPUT-FILE", nullptr,                 nullptr,       1}, &F::Button2Click},
    {&F::Label1,      {"Label1",      312, 96,  0,   20, "input",      nullptr,                 &kWindowFont, -1}, nullptr},
    {&F::Button4,     {"Button4",      64, 128, 97,  33, "EXECUTE",    nullptr,                 nullptr,       2}, &F::Button4Click},
    {&F::Button3,     {"Button3",     176, 128, 129, 33, "CONTINUE",   nullptr,                 nullptr,       9}, &F::Button3Click},
    {&F::Label6,      {"Label6",       40, 176, 0,   20, "Key#",       nullptr,                 nullptr,      -1}, nullptr},
    {&F::Label7,      {"Label7",      104, 176, 0,   20, "Key Position", nullptr,               nullptr,      -1}, nullptr},
    {&F::Button5,     {"Button5",     576, 184, 97,  33, "ENTER",      nullptr,                 nullptr,       7}, &F::Button5Click},
    {&F::RadioGroup1, {"RadioGroup1", 232, 192, 161, 97, "Attribute",  "CHARACTER\nNUMERIC",    nullptr,       5}, nullptr},
    {&F::RadioGroup2, {"RadioGroup2", 408, 192, 145, 97, "Order",      "ASCENDING\nDECENDING",  nullptr,       6}, nullptr},
    {&F::Edit1,       {"Edit1",        32, 208, 65,  28, "1",          nullptr,                 nullptr,       3}, nullptr},
    {&F::Edit2,       {"Edit2",       144, 208, 49,  28, "1",          nullptr,                 nullptr,       4}, nullptr},
    {&F::Button6,     {"Button6",     576, 232, 97,  33, "ADD Key",    nullptr,                 nullptr,       8}, &F::Button6Click},
    {&F::Button7,     {"Button7",     576, 280, 97,  33, "DEL Key",    nullptr,                 nullptr,      10}, &F::Button7Click},
    {&F::Label10,     {"Label10",      24, 312, 0,   20, "",           nullptr,                 nullptr,      -1}, nullptr},
    {&F::Label11,     {"Label11",      24, 344, 0,   20, "",           nullptr,                 nullptr,      -1}, nullptr},
    {&F::Label12,     {"Label12",      24, 376, 0,   20, "",           nullptr,                 nullptr,      -1}, nullptr},
    {&F::Label13,     {"Label13",      24, 408, 0,   20, "",           nullptr,                 nullptr,      -1}, nullptr},
    {&F::Label14,     {"Label14",      24, 440, 0,   20, "",           nullptr,                 nullptr,      -1}, nullptr},
    {&F::Label15,     {"Label15",     336, 312, 0,   20, "",           nullptr,                 nullptr,      -1}, nullptr},
    {&F::Label16,     {"Label16",     336, 344, 0,   20, "",           nullptr,                 nullptr,      -1}, nullptr},
    {&F::Label17,     {"Label17",     336, 376, 0,   20, "",           nullptr,                 nullptr,      -1}, nullptr},
    {&F::Label18,     {"Label18",     336, 408, 0,   20, "",           nullptr,                 nullptr,      -1}, nullptr},
    {&F::Label19,     {"Label19",     336, 440, 0,   20, "",           nullptr,                 nullptr,      -1}, nullptr},
    {&F::Label3,      {"Label3",       32, 488, 0,   20, "",           nullptr,                 nullptr,      -1}, nullptr},
    {&F::Label4,      {"Label4",       32, 520, 0,   20, "",           nullptr,                 &kTextFont,   -1}, nullptr},
    // The reading options, in the room above the input path right of the
    // title, so that the whole layout fits a screen of 800 x 600.
    {&F::RadioGroup3, {"RadioGroup3", 320, 0,   470, 56, "DELIMITER", "COMMA ,\nSEMICOLON ;\nTAB\nBAR |", nullptr, 11}, &F::RadioGroup3Click},
    {&F::CheckBox1,   {"CheckBox1",   328, 58,  129, 30, "HEADER",     nullptr,                 nullptr,      12}, &F::CheckBox1Click},
    {&F::CheckBox2,   {"CheckBox2",   464, 58,  145, 30, "DECIMAL ,",  nullptr,                 nullptr,      13}, &F::CheckBox2Click},
    {&F::CheckBox3,   {"CheckBox3",   616, 58,  161, 30, "STANDARD CSV", nullptr,               nullptr,      14}, &F::CheckBox3Click},
    // Below them, right of CONTINUE: the escape byte of STANDARD CSV and
    // the place of empty keys.
    {&F::CheckBox4,   {"CheckBox4",   328, 124, 129, 30, "ESCAPE \\",   nullptr,                 &kTextFont,   15}, &F::CheckBox4Click},
    {&F::RadioGroup4, {"RadioGroup4", 464, 116, 326, 56, "NULLS",      "AS VALUES\nFIRST\nLAST", nullptr,       16}, &F::RadioGroup4Click},
    {&F::OpenDialog1, {"OpenDialog1",   0, 0,   0,   0,  "",           nullptr,                 nullptr,      -1}, nullptr},
};

const FormDesc<F> kForm1{"Form1", 345, 205, 870, 640, kWindowFont, kControls};

// The delimiters of RadioGroup3's items, in their order.
constexpr char kDelimiters[] = {',', ';', '\t', '|'};
constexpr int kTabItem = 2;
static_assert(kDelimiters[kTabItem] == '\t');
// The places of empty keys of RadioGroup4's items, in their order.
// (as the reading options word them: none, "first", "last").
constexpr const char* kNulls[] = {"", "first", "last"};
// The escape byte of ESCAPE \, which quoted text as many writers escape its quotes holds.
constexpr char kEscape = '\\';
static_assert(std::ranges::none_of(kDelimiters, [](char c) {
  return engine::whynotescape(kEscape, engine::Rules::Standard, c) != nullptr;
}));

// The window's check on `checker`: a close cancels the run under way, which
// then stops at its next read of a block (on each thread of a split check).
CheckEngine checkerengine(engine::Checker& checker) {
  return {[&checker](const char* path, int mode, const engine::Description& d) { return checker.run(path, mode, d); },
          &checker.progress(), [&checker] { checker.cancel(); }, [&checker] { checker.reset(); },
          [&checker](const char* path, int mode, const engine::Description& d, const SeqResult& r) {
            return comparedline(mode, path, d, r, checker.fault(), checker.surprises(), checker.readerror());
          },
          [&checker] { return checker.line(); }};
}

}  // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner), Engine(checkerengine(Check)) {
  Build(*this, kForm1);
  Label4->SetSelectable(true);  // so that the texts compared can be copied
  Label4->SetWrapWidth(kTextWidth);
  RadioGroup3->SetColumns(4);  // one row
  RadioGroup4->SetColumns(3);
}

void TForm1::SetInputPath(const std::string& path) {
  Label1->SetCaption(path);
  if (path.ends_with(".tsv") || path.ends_with(".tab")) RadioGroup3->SetItemIndex(kTabItem);
}

engine::Description TForm1::CheckDescription() const {
  // The settings as the reading options that every face reads (cli::Reading).
  cli::Reading reading;
  const int item = RadioGroup3->ItemIndex();
  reading.delimiter.assign(1, item >= 0 && item < static_cast<int>(std::size(kDelimiters)) ? kDelimiters[item]
                                                                                            : SEQ_DELIMITER);
  reading.header = CheckBox1->Checked();
  // A comma file's numbers with a decimal comma stand in double quotes:
  // unquoted, the comma would be the delimiter.
  reading.decimalcomma = reading.quotednumbers = CheckBox2->Checked();
  reading.csv = CheckBox3->Checked();
  // The escape byte is read only by the standard rules.
  if (CheckBox3->Checked() && CheckBox4->Checked()) reading.escape.assign(1, kEscape);
  const int nulls = RadioGroup4->ItemIndex();
  reading.nulls = nulls >= 0 && nulls < static_cast<int>(std::size(kNulls)) ? kNulls[nulls] : "";
  engine::Description d = Keys.description();
  std::string why;
  [[maybe_unused]] const bool usable = cli::describe(reading, d, why);
  assert(usable);  // every delimiter offered, and any setting of the boxes
  return d;
}

// Another delimiter, the header, the decimal comma, the standard rules, the
// escape byte or the place of empty keys turned on or off, ends
// the check under way, as choosing a file does: CONTINUE never reads on by
// other rules.
// The delimiter, HEADER, the rules and the escape byte also change the
// names of the keys' fields that the key labels show.
void TForm1::RadioGroup3Click(TObject*) {
  Engine.end();
  ShowColumnNames();
}

void TForm1::CheckBox1Click(TObject*) {
  Engine.end();
  ShowColumnNames();
}

void TForm1::CheckBox2Click(TObject*) { Engine.end(); }

void TForm1::CheckBox3Click(TObject*) {
  Engine.end();
  ShowColumnNames();
}

void TForm1::CheckBox4Click(TObject*) {
  Engine.end();
  ShowColumnNames();
}

void TForm1::RadioGroup4Click(TObject*) { Engine.end(); }
