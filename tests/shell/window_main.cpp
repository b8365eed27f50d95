// The window tests run inside one QApplication that ends before the program
// does (a QApplication left to the exit handlers crashes on its way out).
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
