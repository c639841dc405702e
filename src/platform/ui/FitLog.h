#pragma once

// The end-to-end suite's look at the running program's windows (a test seam, compiled in only
// with HOXLEY_TEST_HOOKS): with HOXLEY_TEST_FIT_LOG=<file>, each window that shows appends a line
// "shown <title>|<points>" with the application font's point size, then one line
// "misfit <title>|<widget>|<what>" for every control of it that lies outside its parent or does
// not show its text whole (ui::showsItsText). Without the variable, or in the program as shipped,
// nothing happens.
namespace ui {

void logWindowFitsFromEnvironment();

}  // namespace ui
