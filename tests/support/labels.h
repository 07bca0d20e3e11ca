#pragma once

#include <QString>
#include <gtest/gtest.h>

class QLabel;

// Checks of what a window's label shows.
namespace qs::test {

// Whether label shows text exactly: it holds that text and needs the room that a plain label
// of the same kind needs for it (a mnemonic "&" or rich text would change what is drawn).
::testing::AssertionResult showsAsItIs(const QLabel* label, const QString& text);

} // namespace qs::test
