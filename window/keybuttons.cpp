// The key commands: ENTER, ADD Key, DEL Key.  The logic lives in keycmds.h;
// here the edit texts are converted and the answer is shown.
#include "keycmds.h"

#include "Unit1.h"
#include "compared.h"

namespace {

// Label10 shows key 1, up to Label19 for key 10.
TLabel* TForm1::* const keylabels[] = {&TForm1::Label10, &TForm1::Label11, &TForm1::Label12,
                                       &TForm1::Label13, &TForm1::Label14, &TForm1::Label15,
                                       &TForm1::Label16, &TForm1::Label17, &TForm1::Label18,
                                       &TForm1::Label19};

void present(TForm1& form, const KeyView& view) {
  if (view.labelslot >= 0) (form.*keylabels[view.labelslot])->SetCaption(view.labeltext);
  if (!view.edit1text.empty()) form.Edit1->SetText(view.edit1text);
  if (view.edit1 != KeyView::Edit1::Keep) form.Edit1->SetReadOnly(view.edit1 == KeyView::Edit1::ReadOnly);
  form.ShowColumnNames();
  if (!view.message.empty()) ShowMessage(view.message);
}

}  // namespace

// A key's label that shows anything shows its key (keycmds.h): that text,
// and the name after it.
void TForm1::ShowColumnNames() {
  const std::vector<std::string> names =
      CheckBox1->Checked() ? headerfields(Label1->Caption(), CheckDescription()) : std::vector<std::string>{};
  for (int slot = 0; slot < SEQ_MAX_KEYS; ++slot) {
    TLabel* label = this->*keylabels[slot];
    if (label->Caption().empty()) continue;
    std::string text = Keys.keylabel(slot);
    if (const auto field = static_cast<std::size_t>(Keys.keyptr[slot]); field < names.size() && !names[field].empty())
      text += "  (" + names[field] + ")";
    label->SetCaption(text);
  }
}

// The radio buttons' first items are CHARACTER and ASCENDING.
void TForm1::Button5Click(TObject*) {
  present(*this, enterkey(Keys, StrToIntDef(Edit1->Text(), 0), StrToIntDef(Edit2->Text(), 0),
                          RadioGroup1->ItemIndex() == 0 ? engine::Attr::Character : engine::Attr::Numeric,
                          RadioGroup2->ItemIndex() == 0 ? engine::Order::Ascending : engine::Order::Descending));
}

void TForm1::Button6Click(TObject*) { present(*this, addkey(Keys)); }

// A key number that is not an integer throws EConvertError, which the error
// box shows; nothing has changed by then.
void TForm1::Button7Click(TObject*) { present(*this, delkey(Keys, StrToInt(Edit1->Text()))); }
