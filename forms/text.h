// The layer's texts are std::string, read as UTF-8; Qt's are QString.  A
// layer text may hold bytes that are not UTF-8 (a path is the file system's
// bytes), and qtext shows each bad sequence as U+FFFD: such a text survives
// only as a std::string, never through qtext and back.
#pragma once

#include <QString>
#include <string>

inline QString qtext(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

inline std::string stdtext(const QString& s) { return s.toStdString(); }
