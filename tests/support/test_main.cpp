// One QApplication for the whole test program, offscreen unless told otherwise.
#include "support/headless.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    prepareHeadlessProcess();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Solvane"));
    return RUN_ALL_TESTS();
}
