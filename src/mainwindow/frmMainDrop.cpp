// Files dropped on ListFiles. Not written yet: a drop does nothing.
#include "frmMain.h"

void frmMain::ListFiles_OLEDragDrop(const QMimeData &data)
{
    Q_UNUSED(data);
}
