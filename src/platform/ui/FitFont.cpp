#include "platform/ui/FitFont.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace ui {

namespace {

bool fits(const QFont &font, const QLabel *label)
{
    const QFontMetrics metrics(font);
    if (!label->wordWrap())
        return metrics.horizontalAdvance(label->text()) <= label->width();
    const QRect needed = metrics.boundingRect(QRect(0, 0, label->width(), 100000),
                                              Qt::TextWordWrap, label->text());
    return needed.height() <= label->height();
}

}  // namespace

void fitLabelsFont(const QList<QLabel *> &labels)
{
    if (labels.isEmpty())
        return;
    QFont font = labels.first()->parentWidget() ? labels.first()->parentWidget()->font()
                                                : labels.first()->font();
    const auto allFit = [&] {
        return std::all_of(labels.begin(), labels.end(),
                           [&](const QLabel *label) { return fits(font, label); });
    };
    while (font.pointSize() > 6 && !allFit())
        font.setPointSize(font.pointSize() - 1);
    for (QLabel *label : labels)
        label->setFont(font);
}

}  // namespace ui
