#pragma once
// Reading and writing the window's controls by name in tests.
#include "shell/form1.h"

#include <QString>

#include <gtest/gtest.h>

namespace kx::test {

// The text a control shows (label caption, box text, "0"/"1" of a check box).
inline QString text(const Form1 &f, const QString &name, int index = -1)
{
    QWidget *w = f.control(name, index);
    return w ? boxText(w) : QStringLiteral("<missing>");
}

inline void set(Form1 &f, const QString &name, int index, const QString &value)
{
    QWidget *w = f.control(name, index);
    ASSERT_NE(w, nullptr) << name.toStdString() << "(" << index << ")";
    setBoxText(w, value);
}

} // namespace kx::test
