#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class FrmTips;
class QLabel;
class QWidget;
struct ProgramState;

// The tip of the day: the tip texts and the calls the rest of the program makes.

constexpr int32_t TipCount = 66;

// The tip at `index` (0 to 65). An index outside the table raises vb::Error 9.
QString GetTip(int32_t index);

// The index of a random draw: the generator is seeded from the time of day, its number in
// [0, 1) is multiplied by 65 and rounded, halves to even.
int16_t RandomTipIndex();

// Puts a random tip into the label's caption; every error is ignored.
void ShowRandomTip(QLabel *label);

// Shows the tip dialog modally with the main window as owner; `loaded` is the dialog a caller
// has already loaded (or null), `owner` gives the main window, loading it when needed. A
// dialog that closes itself during its load is not shown and nothing is reported.
void ShowTips(ProgramState &state, std::unique_ptr<FrmTips> &loaded,
              const std::function<QWidget *()> &owner);
