#pragma once

#include <QWidget>

// The setup program's windows are laid out in twips, as the forms were drawn: 15 twips a pixel,
// the remainder dropped.
namespace installer {

inline int px(int twips)
{
    return twips / 15;
}

// Names a control and puts it at a place and size given in twips.
template <typename W>
W *place(W *widget, const char *name, int x, int y, int w, int h)
{
    widget->setObjectName(name);
    widget->setGeometry(px(x), px(y), px(w), px(h));
    return widget;
}

}  // namespace installer
