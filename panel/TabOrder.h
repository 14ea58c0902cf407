#pragma once

class QWidget;

// Tab moves through a form as its layouts place the controls: grid cells row
// by row, left to right, each container's controls before the next cell's.
// Rows and selectors added at run time get their place with the rest, which a
// list of tab stops in the form file could not give them.
class TabOrder
{
public:
    static void followLayout(QWidget* root);
};
