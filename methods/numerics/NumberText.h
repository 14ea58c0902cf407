#pragma once

// Numbers as text the way QString formats them, but straight into a buffer:
// files of millions of numbers would spend most of their time in QString.
namespace NumberText {

// Longest text of one number: a sign, six digits, a point and "e-308".
constexpr int kMaxNumberLength = 16;

// QString::number(v, 'g', 6) in ASCII; returns the number of characters
// of the text at out (at most kMaxNumberLength). Out needs room for
// kMaxNumberLength characters: the bytes after the text may be written too.
int numberG6(double v, char* out);
// QString::arg(v, 10, 'g', 6): the same, right-aligned in 10 characters.
int number10(double v, char* out);

}  // namespace NumberText
