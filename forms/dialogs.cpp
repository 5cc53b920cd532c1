#include "dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "sysutils.h"
#include "text.h"

namespace {

std::string boxtitle;  // see SetBoxTitle

// A modal box with one OK button, captioned with the application title.
void Box(QMessageBox::Icon icon, const std::string& text) {
  QMessageBox box(icon, qtext(boxtitle), qtext(text), QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  box.exec();
}

}  // namespace

void SetBoxTitle(const std::string& title) { boxtitle = title; }

void ShowMessage(const std::string& text) { Box(QMessageBox::NoIcon, text); }

std::string ErrorText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

void ErrorBox(const std::string& message) { Box(QMessageBox::Critical, ErrorText(message)); }

void Dispatch(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const Exception& e) {
    ErrorBox(e.Message());
  } catch (...) {
    ErrorBox("");
  }
}

TOpenDialog::TOpenDialog(QObject* owner) : QObject(owner) {}

bool TOpenDialog::Execute() {
  QFileDialog dialog(qobject_cast<QWidget*>(parent()));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (!fileName_.isEmpty()) dialog.selectFile(fileName_);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  fileName_ = dialog.selectedFiles().first();
  return true;
}

std::string TOpenDialog::FileName() const { return QFile::encodeName(fileName_).toStdString(); }
