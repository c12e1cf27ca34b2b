#pragma once
// Measuring aids for a window run, switched on by environment variables so
// the same build can be measured against itself (scripts/perf/):
//   SOLVANE_FULL_REDRAW=1       the view repaints the whole viewport every
//                               frame (30 per second), the comparison for
//                               the default minimal updates;
//   SOLVANE_FIRST_FRAME_EXIT=1  after the window's first frame is on screen,
//                               prints "first-frame-epoch-ns N" (wall clock)
//                               on standard error and ends the run;
//   SOLVANE_PAINT_LOG=1         prints once a second how many paints the
//                               viewport had and how much of it they covered.
// Without them nothing is attached.

class QGraphicsView;

namespace plat {

void attachPerfProbes(QGraphicsView* view);

} // namespace plat
