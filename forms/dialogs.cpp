#include "dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <optional>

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

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The one entry of directory `dir` (bytes; "" for the current directory)
// that Qt reads as `name`; nothing when none or several do.
std::optional<std::string> entryreadas(const std::string& dir, const QString& name) {
  const std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.empty() ? "." : dir.c_str()), ::closedir);
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* e = ::readdir(d.get())) {
    if (QFile::decodeName(e->d_name) != name) continue;
    if (found) return std::nullopt;
    found = e->d_name;
  }
  return found;
}

}  // namespace

std::string FileSystemName(const QString& path) {
  const std::string encoded = QFile::encodeName(path).toStdString();
  if (!path.contains(QChar::ReplacementCharacter) || exists(encoded)) return encoded;
  std::string resolved;  // the components done so far, each followed by '/'
  const QStringList parts = path.split('/');
  for (qsizetype i = 0; i < parts.size(); ++i) {
    // A name that holds U+FFFD as such is read as itself too, so it is one of
    // the entries found, and as the only one it is taken.
    std::string bytes = QFile::encodeName(parts[i]).toStdString();
    if (parts[i].contains(QChar::ReplacementCharacter)) bytes = entryreadas(resolved, parts[i]).value_or(bytes);
    resolved += bytes;
    if (i + 1 < parts.size()) resolved += '/';
  }
  return resolved;
}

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
  path_ = FileSystemName(fileName_);
  return true;
}

std::string TOpenDialog::FileName() const { return path_; }
