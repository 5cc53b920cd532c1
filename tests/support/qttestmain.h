// main() for a Qt Test suite of the window or the layer: the application
// object is ours, so the boxes carry its title and the program icon is loaded.
#pragma once

#include <QTest>

#include "forms.h"

#define QUERNLOW_TEST_MAIN(TestClass)              \
  int main(int argc, char* argv[]) {               \
    TApplication application(argc, argv);         \
    TestClass test;                                \
    return QTest::qExec(&test, argc, argv);        \
  }
