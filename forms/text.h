// The layer's texts are UTF-8 std::string; Qt's are QString.  Qt 6 takes file
// names on Unix as UTF-8 too (QFile::encodeName), so a path held as a layer
// text is the name the file system knows.
#pragma once

#include <QString>
#include <string>

inline QString qtext(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

inline std::string stdtext(const QString& s) { return s.toStdString(); }
